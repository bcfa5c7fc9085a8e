/*
 * Shows a nudge about a number of waiting thoughts, with a button that leads to the popover and a
 * link that only dismisses. The constructor gives the frame empty texts, builds the controls and
 * then calls refresh(), which writes the headline and body. Any settings change runs refresh()
 * again, while the count stays as given at construction.
 */
#include "panels/JarTimeCard.h"

#include "companion/views/InkButton.h"
#include "companion/views/Palette.h"
#include "engine/AppModel.h"
#include "panels/LinkRow.h"
#include "panels/NudgeActions.h"
#include "storage/SettingsStore.h"

#include <QVBoxLayout>

QString JarTimeCard::headlineFor(Personality personality)
{
    switch (personality) {
    case Personality::gremlin:
        return QStringLiteral("JAR TIME!!");
    case Personality::deadpan:
        return QStringLiteral("BACKLOG REVIEW.");
    // Named one by one instead of under a default, so a compiler that warns about unhandled enum
    // values points here when a personality is added.
    case Personality::supportive:
    case Personality::passiveAggressive:
    case Personality::unhinged:
    case Personality::grandpa:
    case Personality::drillSergeant:
    case Personality::duchess:
    case Personality::paperclip:
        break;
    }
    return QStringLiteral("JAR TIME.");
}

JarTimeCard::JarTimeCard(AppModel &model, int count, QWidget *parent)
    : NudgeFrame(Mood::cool, QString(), QString(), Palette::coolPaper(), std::nullopt, parent)
    , m_model(model)
    , m_count(count)
{
    m_open = new InkButton(QStringLiteral("OPEN THE JAR"), Palette::ink(), Qt::white, 38, this);
    // Capturing the reference parameter binds to the model itself, so the lambda stays valid after
    // the constructor returns, as long as the model lives.
    connect(m_open, &InkButton::clicked, this, [&model] {
        model.dismissNudge();
        NudgeActions::openPopover(model, Route::later);
    });
    NudgeActions::addRow(content(), m_open, 14);

    m_links = new LinkRow({ { QStringLiteral("Later"), [&model] { model.dismissNudge(); } } }, this);
    content()->addWidget(m_links);

    connect(&model.settings(), &SettingsStore::settingChanged, this, &JarTimeCard::refresh);
    refresh();
}

void JarTimeCard::refresh()
{
    setHeadline(headlineFor(m_model.activePersonality()));
    setBodyText(NudgeActions::voice(m_model).jarBody(m_count));
}
