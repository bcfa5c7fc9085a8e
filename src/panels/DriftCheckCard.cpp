/*
 * Asks what a lingering visit is and offers four ways to answer, each handled by the model or by
 * NudgeActions. The label is fixed at construction; the time, the personality and the break length
 * are read again in refresh(). A settings change reaches refresh() through a plain connection, the
 * clock through WhileShown. The static functions build the texts from their arguments alone.
 */
#include "panels/DriftCheckCard.h"

#include "companion/views/InkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SoftButton.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "engine/Fmt.h"
#include "panels/LinkRow.h"
#include "panels/NudgeActions.h"
#include "storage/SettingsStore.h"

#include <QVBoxLayout>

QString DriftCheckCard::headlineFor(const QString &label, const QDateTime &now)
{
    // Only the label is put in upper case; the time stays as Fmt gives it.
    return label.toUpper() + QStringLiteral(" AT ") + Fmt::time(now) + QLatin1Char('?');
}

QString DriftCheckCard::bodyFor(Personality personality)
{
    switch (personality) {
    case Personality::supportive:
    case Personality::paperclip:
        return QStringLiteral("It's a work day. Are we working, or is this a break?");
    case Personality::passiveAggressive:
        return QStringLiteral("It's a work day. Just checking which one this is.");
    case Personality::gremlin:
        return QStringLiteral("WORK OR BREAK. PICK ONE. I'M WATCHING.");
    case Personality::deadpan:
        return QStringLiteral("WORK HOURS ACTIVE. CLASSIFY CURRENT ACTIVITY.");
    case Personality::unhinged:
        return QStringLiteral("It's a Tuesday. Or some day. Are we working?");
    case Personality::grandpa:
        return QStringLiteral("It's a work day, kid. Working or loafing?");
    case Personality::drillSergeant:
        return QStringLiteral("IT'S A DUTY DAY! WORKING OR ON LEAVE?");
    case Personality::duchess:
        return QStringLiteral("One does hope this is a sanctioned break.");
    }
    // Reached only by a value outside the cases above, and worded like the supportive line.
    return QStringLiteral("It's a work day. Are we working, or is this a break?");
}

QString DriftCheckCard::breakTitle(int minutes)
{
    return QStringLiteral("Break, ") + QString::number(minutes) + QStringLiteral(" min");
}

DriftCheckCard::DriftCheckCard(AppModel &model, const QString &label, QWidget *parent)
    : NudgeFrame(Mood::suspicious, QString(), QString(), Palette::paper(), std::nullopt, parent)
    , m_model(model)
    , m_label(label)
{
    m_working = new InkButton(QStringLiteral("WORKING ON…"), Palette::ink(), Qt::white, 38, this);
    // Captures the model rather than the card, so the steps after the dismissal do not depend on
    // the card still being there.
    connect(m_working, &InkButton::clicked, this, [&model] {
        // The guess is read before the card goes: dismissing must not lose it.
        const std::optional<QString> task = model.guess() ? std::optional<QString>(model.guess()->task) : std::nullopt;
        model.dismissNudge();
        // A guess that begins with "Work in " is not offered as a task: "Write the report" becomes
        // the draft, "Work in Editor" leaves the draft as it was. The draft is set before the
        // popover opens, so the main page can start from it.
        if (task && !task->startsWith(QStringLiteral("Work in ")))
            model.setDraftTask(*task);
        NudgeActions::openPopover(model, Route::main);
    });
    NudgeActions::addRow(content(), m_working, 14);

    m_break = new SoftButton(breakTitle(model.settings().breakLengthMinutes()), 34, Palette::card(), this);
    connect(m_break, &SoftButton::clicked, this, [&model] {
        // The nudge goes first, then the break begins. The length is not passed on; the number on
        // the button is just its title.
        model.dismissNudge();
        model.startBreak();
    });
    NudgeActions::addRow(content(), m_break, 8);

    m_links = new LinkRow({ { QStringLiteral("Done for today"), [&model] { model.takeDayOff(); } },
                              { QStringLiteral("Not now"), [&model] { NudgeActions::notNow(model); } } },
        this);
    content()->addWidget(m_links);

    connect(&model.settings(), &SettingsStore::settingChanged, this, &DriftCheckCard::refresh);
    m_whileShown = new WhileShown(this, [this] { refresh(); });
    m_whileShown->follow(&model, &AppModel::nowChanged);
    refresh();
}

void DriftCheckCard::refresh()
{
    setHeadline(headlineFor(m_label, NudgeActions::now(m_model)));
    setBodyText(bodyFor(m_model.activePersonality()));
    // The title was also set at construction, but the break length can change while the card is
    // up.
    m_break->setText(breakTitle(m_model.settings().breakLengthMinutes()));
}
