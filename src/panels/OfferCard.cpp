/*
 * Builds the offer card's controls once and rewrites its changing text in refresh(). The
 * constructor stacks the countdown row, the accept button and the two links in the frame's
 * content, then ties refresh() to setting changes and to the model's clock. Each refresh reads
 * personality, settings and display time anew from the model, so the card keeps no countdown state
 * of its own. Reaching zero starts nothing here; the card only draws the number.
 */
#include "panels/OfferCard.h"

#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "panels/LinkRow.h"
#include "panels/NudgeActions.h"
#include "storage/SettingsStore.h"

#include <QVBoxLayout>

#include <cmath>

// Three personalities have a headline of their own; the others are listed so that they share the
// one at the end, and a new enumerator can draw a compiler warning.
QString OfferCard::headlineFor(Personality personality)
{
    switch (personality) {
    case Personality::gremlin:
        return QStringLiteral("OOH. WORKING?");
    case Personality::deadpan:
        return QStringLiteral("WORK DETECTED.");
    case Personality::drillSergeant:
        return QStringLiteral("ON DUTY?");
    case Personality::supportive:
    case Personality::passiveAggressive:
    case Personality::unhinged:
    case Personality::grandpa:
    case Personality::duchess:
    case Personality::paperclip:
        break;
    }
    return QStringLiteral("WORKING?");
}

int OfferCard::secondsLeft(int lifetime, const QDateTime &shownAt, const QDateTime &now)
{
    // Milliseconds keep the fraction until the cut: with a lifetime of 20 and 4.3 seconds gone,
    // 15.7 are left and the result is 15. After 25 seconds, -5 becomes 0.
    const double elapsed = double(shownAt.msecsTo(now)) / 1000.0;
    const double left = std::trunc(double(lifetime) - elapsed);
    return left < 0 ? 0 : int(left);
}

QString OfferCard::countdownText(int seconds)
{
    return QStringLiteral("Starting by myself in ") + QString::number(seconds)
        + QStringLiteral("s unless you say otherwise.");
}

// The frame starts with an empty headline and body; the refresh() that ends the constructor fills
// both.
OfferCard::OfferCard(AppModel &model, const TaskGuess &guess, QWidget *parent)
    : NudgeFrame(Mood::focused, QString(), QString(), Palette::paper(), std::nullopt, parent)
    , m_model(model)
    , m_guess(guess)
{
    // The line and the gap above it come and go together.
    m_countdownRow = new QWidget(this);
    auto *countdownLayout = new QVBoxLayout(m_countdownRow);
    countdownLayout->setContentsMargins(0, 8, 0, 0);
    countdownLayout->setSpacing(0);
    m_countdown = new QLabel(m_countdownRow);
    m_countdown->setTextFormat(Qt::PlainText);
    m_countdown->setFont(Fonts::ui(11.5, QFont::Medium));
    QPalette ink = m_countdown->palette();
    ink.setColor(QPalette::WindowText, Palette::ink());
    m_countdown->setPalette(ink);
    countdownLayout->addWidget(m_countdown);
    content()->addWidget(m_countdownRow);

    m_watch = new InkButton(QStringLiteral("YES, WATCH ME"), Palette::ink(), Qt::white, 38, this);
    connect(m_watch, &InkButton::clicked, this, [&model] { model.acceptOffer(); });
    NudgeActions::addRow(content(), m_watch, 14);

    // The click comes long after the constructor's argument may be gone, so the lambda captures
    // this copy by value.
    const QString task = guess.task;
    m_links = new LinkRow({ { QStringLiteral("Something else…"),
                                [&model, task] {
                                    model.dismissNudge();
                                    // A bare "Work in …" guess names no task worth typing.
                                    if (!task.startsWith(QStringLiteral("Work in ")))
                                        model.setDraftTask(task);
                                    // The draft is set before the popover opens, so the text is
                                    // already in the model by then.
                                    NudgeActions::openPopover(model, Route::main);
                                } },
                              { QStringLiteral("Not now"), [&model] { NudgeActions::notNow(model); } } },
        this);
    content()->addWidget(m_links);

    connect(&model.settings(), &SettingsStore::settingChanged, this, &OfferCard::refresh);
    m_whileShown = new WhileShown(this, [this] { refresh(); });
    m_whileShown->follow(&model, &AppModel::nowChanged);
    // This first call must stay last, since refresh() writes to the countdown label and row
    // created above.
    refresh();
}

void OfferCard::refresh()
{
    setHeadline(headlineFor(m_model.activePersonality()));
    setBodyText(NudgeActions::voice(m_model).offerBody(m_guess.task));
    const std::optional<QDateTime> shownAt = m_model.nudgeShownAt();
    // Both are needed: the setting alone gives no moment to count from.
    const bool counting = m_model.settings().autoStartOffers() && shownAt.has_value();
    if (counting) {
        const int left
            = secondsLeft(AppModel::nudgeTimeout(m_model.shownNudge()), *shownAt, NudgeActions::now(m_model));
        m_countdown->setText(countdownText(left));
    }
    // When not counting, the label keeps its old text, but hiding the row takes it and its gap out
    // of the layout.
    m_countdownRow->setVisible(counting);
}
