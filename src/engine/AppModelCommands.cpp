// Commands from outside the running program: zy:// links, automation actions and the desktop's
// Focus filter.

#include "engine/AppModel.h"

#include "storage/JarStore.h"
#include "storage/SettingsStore.h"

void AppModel::handle(const QUrl &url)
{
    // The paperclip is a guest, not a command: it answers to the surprises switch alone.
    if (ExternalCommand::isPaperclip(url)) {
        if (m_settings.surprises())
            summonPaperclip(PaperclipTip::found);
        return;
    }
    if (const auto command = ExternalCommand::fromUrl(url))
        perform(*command);
}

void AppModel::perform(const ExternalCommand &command)
{
    // Checked here rather than by each caller, so no way in from outside can forget it.
    if (!m_settings.allowAutomation())
        return;
    switch (command.kind) {
    case ExternalCommand::Kind::start:
        startSession(command.task, command.minutes.value_or(m_settings.defaultMinutes()), std::nullopt, std::nullopt,
            SessionOrigin::automation, std::nullopt);
        break;
    case ExternalCommand::Kind::go:
        startSession(QString(), 0, std::nullopt, std::nullopt, SessionOrigin::justGo, std::nullopt);
        break;
    case ExternalCommand::Kind::takeBreak:
        startBreak();
        break;
    case ExternalCommand::Kind::stop:
        if (m_phase == Phase::focus)
            endSession(true);
        else if (m_phase == Phase::rest)
            endBreak(false);
        break;
    case ExternalCommand::Kind::jar:
        m_jar->add(command.text);
        // Answered with the cue even when the jar found nothing to keep.
        play(SoundCue::captured);
        break;
    case ExternalCommand::Kind::open:
        if (m_statusItem)
            m_statusItem->open(Route::main);
        break;
    }
}

void AppModel::applyFocusFilter(bool workHours, bool quiet, bool quietByScriptOnly)
{
    const bool followed = m_settings.focusFilter();
    setFocusFilterWork(followed && workHours);
    setFocusFilterQuietByScript(followed && quiet && quietByScriptOnly);
    setFocusFilterQuiet(followed && quiet);
}
