/*
 * Asks for the day's first task and offers to start it, plan the day, put the question off or take
 * the day off. refresh() sets the wording, the button's state and the links. The constructor runs
 * it last, and changes to the settings, the plan file, the nudge text or the clock run it again.
 * The task text is shared through the model: the field is bound to it, and the button's state is
 * read from there, not from the field.
 */
#include "panels/MorningCard.h"

#include "companion/views/InkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "panels/LinkRow.h"
#include "panels/NudgeActions.h"
#include "panels/PaperField.h"
#include "storage/LocalTime.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

#include <QVBoxLayout>

QString MorningCard::question(Personality personality)
{
    switch (personality) {
    case Personality::gremlin:
        return QStringLiteral("what are we doing first. tell me. TELL ME.");
    case Personality::deadpan:
        return QStringLiteral("STATE FIRST TASK.");
    case Personality::grandpa:
        return QStringLiteral("What're we fixin' first?");
    case Personality::drillSergeant:
        return QStringLiteral("WHAT'S THE FIRST MISSION, PRIVATE?");
    case Personality::duchess:
        return QStringLiteral("And what's first on today's agenda, darling?");
    case Personality::supportive:
    case Personality::passiveAggressive:
    case Personality::unhinged:
    case Personality::paperclip:
        break;
    }
    return QStringLiteral("What's first?");
}

QString MorningCard::subtitle(
    Personality personality, const QString &tomorrowFirst, const std::optional<Breadcrumb> &pickUp)
{
    // A line of spaces is still a line left for today: it is tested as stored.
    if (!tomorrowFirst.isEmpty())
        return QStringLiteral("Yesterday you said you'd start with this. ") + question(personality);
    // Reached only when no first-thing line is left. A breadcrumb with the task "budget" then
    // gives, for supportive: Last time you left off at “budget”. What's first?
    if (pickUp)
        return QStringLiteral("Last time you left off at “") + pickUp->task + QStringLiteral("”. ")
            + question(personality);
    return question(personality);
}

MorningCard::MorningCard(AppModel &model, QWidget *parent)
    : NudgeFrame(Mood::idle, QString(), QString(), Palette::paper(), std::nullopt, parent)
    , m_model(model)
{
    m_field = new PaperField(QStringLiteral("e.g. budget bug 45"), 36, 13, this);
    // The binding copies the model's text into the field before it connects the two, so this first
    // fill writes nothing back.
    NudgeActions::bindNudgeText(m_field, model);
    connect(m_field, &PaperField::submitted, this, [&model] { model.morningStart(); });
    NudgeActions::addRow(content(), m_field, 12);

    m_start = new InkButton(QStringLiteral("START"), Palette::ink(), Qt::white, 38, this);
    connect(m_start, &InkButton::clicked, this, [&model] { model.morningStart(); });
    NudgeActions::addRow(content(), m_start, 10);

    // Starts empty on purpose: its titles then differ from any list refresh() builds, so the first
    // refresh always fills the row.
    m_links = new LinkRow({}, this);
    content()->addWidget(m_links);

    SettingsStore &settings = model.settings();
    connect(&settings, &SettingsStore::settingChanged, this, &MorningCard::refresh);
    connect(&model.plan(), &PlanStore::fileChanged, this, &MorningCard::refresh);
    connect(&model, &AppModel::nudgeTextChanged, this, &MorningCard::refresh);
    // The headline follows the clock past noon, only while the card is up.
    m_whileShown = new WhileShown(this, [this] { refresh(); });
    m_whileShown->follow(&model, &AppModel::nowChanged);
    // Must come after the controls are built, because refresh() uses the field, the button and the
    // links without a null test.
    refresh();
}

void MorningCard::refresh()
{
    const Personality personality = m_model.activePersonality();
    // The local hour, 0 to 23: 13:20 gives 13. Before the model has a time of its own, its clock
    // supplies it.
    const int hour = LocalTime::of(NudgeActions::now(m_model)).time().hour();
    setHeadline(NudgeActions::voice(m_model).morningHeadline(hour));
    setBodyText(subtitle(personality, m_model.settings().tomorrowFirst(), m_model.plan().pickUp()));
    // The placeholder is an example, not a name: the field is called by the card's question.
    m_field->setAccessibleName(question(personality));
    m_field->setAccessibleDescription(m_field->placeholderText());
    // Text of only spaces and tabs keeps the button off, while "budget bug 45" turns it on.
    m_start->setEnabled(!NudgeActions::blank(m_model.nudgeText()));

    QStringList titles;
    const bool planLink = m_model.settings().dailyPlan();
    if (planLink)
        titles << QStringLiteral("Plan my day");
    titles << QStringLiteral("Later") << QStringLiteral("Day off");
    // Each title always goes with the same action, so equal titles mean the row is already right.
    // Without this return every refresh, even one from the clock, would replace the links.
    // Switching the daily plan off cuts three titles to two and does rebuild them.
    if (m_links->titles() == titles)
        return;
    // With this local name the actions capture the model instead of the card, and the reference
    // outlives this call.
    AppModel &model = m_model;
    QList<LinkRow::Item> items;
    if (planLink) {
        items.append({ QStringLiteral("Plan my day"), [&model] {
                          model.dismissNudge();
                          NudgeActions::openPopover(model, Route::plan);
                      } });
    }
    // More than a dismissal: it also sets a quiet time of 1800 seconds and puts the workday
    // counters back to zero.
    items.append({ QStringLiteral("Later"), [&model] { NudgeActions::notNow(model); } });
    items.append({ QStringLiteral("Day off"), [&model] { model.takeDayOff(); } });
    m_links->setItems(items);
}
