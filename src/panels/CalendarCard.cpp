/*
 * Shows a nudge naming a calendar entry and its end time, with one button that accepts the session
 * and one link that ends it. Both dismiss the nudge through the model. The title and end time are
 * kept from construction, so refresh() can rebuild the text whenever a setting changes.
 */
#include "panels/CalendarCard.h"

#include "companion/views/InkButton.h"
#include "companion/views/Palette.h"
#include "engine/AppModel.h"
#include "engine/Fmt.h"
#include "panels/LinkRow.h"
#include "panels/NudgeActions.h"
#include "storage/SettingsStore.h"

#include <QVBoxLayout>

QString CalendarCard::headlineFor(Personality personality)
{
    return personality == Personality::deadpan ? QStringLiteral("SCHEDULED FOCUS.") : QStringLiteral("ON IT.");
}

QString CalendarCard::bodyFor(const QString &title, const QDateTime &until)
{
    // Joined with + rather than arg(), so a title holding “%1” comes out as it was typed.
    return QStringLiteral("Your calendar says “") + title + QStringLiteral("” until ") + Fmt::time(until)
        + QStringLiteral(". I'm watching.");
}

// The headline starts empty because it depends on the model's personality; the refresh() at the
// end fills it in.
CalendarCard::CalendarCard(AppModel &model, const QString &title, const QDateTime &until, QWidget *parent)
    : NudgeFrame(Mood::focused, QString(), bodyFor(title, until), Palette::paper(), std::nullopt, parent)
    , m_model(model)
    , m_title(title)
    , m_until(until)
{
    // The session the calendar started keeps running.
    m_good = new InkButton(QStringLiteral("GOOD"), Palette::ink(), Qt::white, 38, this);
    connect(m_good, &InkButton::clicked, this, [&model] { model.dismissNudge(); });
    NudgeActions::addRow(content(), m_good, 14);

    m_links = new LinkRow({ { QStringLiteral("Not this one"),
                              [&model] {
                                  // The nudge goes away first, then the session ends.
                                  model.dismissNudge();
                                  model.endSession(false);
                              } } },
        this);
    content()->addWidget(m_links);

    connect(&model.settings(), &SettingsStore::settingChanged, this, &CalendarCard::refresh);
    refresh();
}

void CalendarCard::refresh()
{
    setHeadline(headlineFor(m_model.activePersonality()));
    setBodyText(bodyFor(m_title, m_until));
}
