/*
 * Closes the day with a summary, a field for tomorrow's line and a few ways out. The static
 * functions turn a personality, the day's numbers or the plan into text; refresh() feeds them from
 * the model's stores and rebuilds the links when their set changes. It runs at the end of the
 * constructor and again when the settings, the history or the plan report a change. The button and
 * the Return key both go through the model's clockOut().
 */
#include "panels/EndOfDayCard.h"

#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/Palette.h"
#include "engine/AppModel.h"
#include "engine/Fmt.h"
#include "panels/CardAccessibility.h"
#include "panels/LinkRow.h"
#include "panels/NudgeActions.h"
#include "panels/PaperField.h"
#include "storage/HistoryStore.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

#include <QVBoxLayout>

QString EndOfDayCard::headlineFor(Personality personality)
{
    switch (personality) {
    case Personality::gremlin:
        return QStringLiteral("DONE!! GO!!");
    case Personality::deadpan:
        return QStringLiteral("SHIFT COMPLETE.");
    case Personality::grandpa:
        return QStringLiteral("QUITTIN' TIME.");
    case Personality::drillSergeant:
        return QStringLiteral("DISMISSED!");
    case Personality::duchess:
        return QStringLiteral("THAT WILL DO.");
    case Personality::supportive:
    case Personality::passiveAggressive:
    case Personality::unhinged:
    case Personality::paperclip:
        // Leaves the switch for the shared headline below.
        break;
    }
    return QStringLiteral("YOU'RE DONE.");
}

QString EndOfDayCard::bodyFor(Personality personality)
{
    switch (personality) {
    case Personality::passiveAggressive:
        return QStringLiteral("Close the laptop. Leave tomorrow-you a note first.");
    case Personality::gremlin:
    case Personality::unhinged:
        return QStringLiteral("Leave tomorrow-you one line. Then stop.");
    case Personality::deadpan:
        return QStringLiteral("LOG TOMORROW'S FIRST TASK. THEN POWER DOWN.");
    case Personality::grandpa:
        return QStringLiteral("Write down tomorrow's first chore, then go sit on the porch.");
    case Personality::drillSergeant:
        return QStringLiteral("WRITE TOMORROW'S FIRST ORDER. THEN GET OUT.");
    case Personality::duchess:
        return QStringLiteral("A line for tomorrow, then off you go.");
    case Personality::supportive:
    case Personality::paperclip:
        break;
    }
    return QStringLiteral("That's the day. Leave yourself one line for tomorrow.");
}

QString EndOfDayCard::statsLine(const DayStats &today)
{
    QString line = QStringLiteral("Focused ") + Fmt::hm(today.focusSeconds) + QStringLiteral(" · ")
        + QString::number(today.sessionsStarted) + QStringLiteral(" session");
    // The plural goes with every count but one: "0 sessions", "1 session", "2 sessions".
    if (today.sessionsStarted != 1)
        line += QLatin1Char('s');
    return line + QStringLiteral(" · caught ") + QString::number(today.caught) + QStringLiteral("×");
}

std::optional<QString> EndOfDayCard::planLine(bool dailyPlan, const QList<PlanItem> &today)
{
    // No line at all when the daily plan is off or has no items for today, so "0 of 0" cannot
    // appear. With five items, three of them done, it reads "Plan: 3 of 5 done".
    if (!dailyPlan || today.isEmpty())
        return std::nullopt;
    const qsizetype done = std::count_if(today.begin(), today.end(), [](const PlanItem &item) { return item.done; });
    return QStringLiteral("Plan: ") + QString::number(done) + QStringLiteral(" of ") + QString::number(today.size())
        + QStringLiteral(" done");
}

EndOfDayCard::EndOfDayCard(AppModel &model, QWidget *parent)
    : NudgeFrame(Mood::tired, QString(), QString(), Palette::coolPaper(), std::nullopt, parent)
    , m_model(model)
{
    auto *stats = new QWidget(this);
    auto *statsLayout = new QVBoxLayout(stats);
    statsLayout->setContentsMargins(0, 0, 0, 0);
    statsLayout->setSpacing(2);
    QPalette ink = palette();
    ink.setColor(QPalette::WindowText, Palette::ink());
    // Walks over the addresses of the two members, so both labels are created and styled alike and
    // assigned in place. They sit in the layout in this order, the stats above the plan.
    for (QLabel **label : { &m_stats, &m_plan }) {
        *label = new QLabel(stats);
        (*label)->setTextFormat(Qt::PlainText);
        (*label)->setFont(Fonts::ui(12, QFont::DemiBold));
        (*label)->setPalette(ink);
        statsLayout->addWidget(*label);
    }
    NudgeActions::addRow(content(), stats, 10);

    m_field = new PaperField(QStringLiteral("Tomorrow, first thing…"), 36, 13, this);
    // clockOut() is passed no text, so the field is tied to the model here, before either way of
    // clocking out is connected.
    NudgeActions::bindNudgeText(m_field, model);
    // Return clocks out exactly as the button does.
    connect(m_field, &PaperField::submitted, this, [&model] { model.clockOut(); });
    NudgeActions::addRow(content(), m_field, 12);

    m_clockOut = new InkButton(QStringLiteral("CLOCK OUT"), Palette::ink(), Qt::white, 38, this);
    connect(m_clockOut, &InkButton::clicked, this, [&model] { model.clockOut(); });
    NudgeActions::addRow(content(), m_clockOut, 10);

    // Starts without items; the first refresh() puts them in.
    m_links = new LinkRow({}, this);
    content()->addWidget(m_links);

    connect(&model.settings(), &SettingsStore::settingChanged, this, &EndOfDayCard::refresh);
    connect(&model.history(), &HistoryStore::fileChanged, this, &EndOfDayCard::refresh);
    connect(&model.plan(), &PlanStore::fileChanged, this, &EndOfDayCard::refresh);
    refresh();
}

void EndOfDayCard::refresh()
{
    const Personality personality = m_model.activePersonality();
    setHeadline(headlineFor(personality));
    setBodyText(bodyFor(personality));
    m_stats->setText(statsLine(m_model.history().today()));
    // Taken from the label's text, so it must come after setText() to match what is drawn.
    m_stats->setAccessibleName(CardAccessibility::spoken(m_stats->text()));
    const std::optional<QString> plan = planLine(m_model.settings().dailyPlan(), m_model.plan().today());
    m_plan->setText(plan.value_or(QString()));
    // Hidden when there is no plan line, so the label takes no room under the stats.
    m_plan->setVisible(plan.has_value());

    const bool receipt = m_model.settings().receipt();
    QStringList titles;
    if (receipt)
        titles << QStringLiteral("Print my receipt");
    titles << QStringLiteral("30 more minutes");
    // Settings, history and plan changes all lead here, and most leave the links as they are;
    // comparing the titles first avoids replacing them each time. The titles stand for the actions
    // too, so a new link has to be added both to this list and to the items below, in the same
    // order.
    if (m_links->titles() == titles)
        return;
    // A local name for the model, so the handlers capture the model itself and not the card, which
    // may be gone after dismissNudge().
    AppModel &model = m_model;
    QList<LinkRow::Item> items;
    if (receipt) {
        items.append({ QStringLiteral("Print my receipt"), [&model] {
                          // The nudge is dismissed before the receipt page opens in the popover.
                          model.dismissNudge();
                          NudgeActions::openPopover(model, Route::receipt);
                      } });
    }
    items.append({ QStringLiteral("30 more minutes"), [&model] { model.keepWorking(); } });
    m_links->setItems(items);
}
