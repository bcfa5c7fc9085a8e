/*
 * Asks whether the user is still on the task and turns the answer into calls on the model. The
 * task and the minutes are fixed when the card is made, while the wording follows the settings
 * through refresh(). YES just dismisses the nudge; both links dismiss it first and then end the
 * session.
 */
#include "panels/CheckInCard.h"

#include "companion/views/InkButton.h"
#include "companion/views/Palette.h"
#include "engine/AppModel.h"
#include "panels/LinkRow.h"
#include "panels/NudgeActions.h"
#include "storage/SettingsStore.h"

#include <QVBoxLayout>

QString CheckInCard::headlineFor(Personality personality)
{
    switch (personality) {
    case Personality::deadpan:
        return QStringLiteral("STATUS CHECK.");
    case Personality::drillSergeant:
        return QStringLiteral("REPORT!");
    case Personality::supportive:
    case Personality::passiveAggressive:
    case Personality::gremlin:
    case Personality::unhinged:
    // These share the plain question below; they are listed rather than left to a default so that
    // a compiler can warn about a new personality.
    case Personality::grandpa:
    case Personality::duchess:
    case Personality::paperclip:
        break;
    }
    return QStringLiteral("STILL ON IT?");
}

CheckInCard::CheckInCard(AppModel &model, const QString &task, int minutes, QWidget *parent)
    : NudgeFrame(Mood::focused, QString(), QString(), Palette::paper(), std::nullopt, parent)
    , m_model(model)
    , m_task(task)
    , m_minutes(minutes)
{
    m_yes = new InkButton(QStringLiteral("YES"), Palette::ink(), Qt::white, 38, this);
    // The handlers here capture the model, not the card, so nothing in them touches the card once
    // the nudge is dismissed.
    connect(m_yes, &InkButton::clicked, this, [&model] { model.dismissNudge(); });
    NudgeActions::addRow(content(), m_yes, 14);

    m_links = new LinkRow({ { QStringLiteral("Switch task…"),
                                [&model] {
                                    // The session ends before the popover opens, so the main page
                                    // comes up with the old task already over.
                                    model.dismissNudge();
                                    model.endSession(false);
                                    NudgeActions::openPopover(model, Route::main);
                                } },
                              { QStringLiteral("Stop"),
                                  [&model] {
                                      model.dismissNudge();
                                      model.endSession(true);
                                  } } },
        this);
    content()->addWidget(m_links);

    connect(&model.settings(), &SettingsStore::settingChanged, this, &CheckInCard::refresh);
    refresh();
}

void CheckInCard::refresh()
{
    setHeadline(headlineFor(m_model.activePersonality()));
    setBodyText(NudgeActions::voice(m_model).checkInBody(m_task, m_minutes));
}
