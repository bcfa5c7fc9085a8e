// Starting a focus session, and the small card operations around it.

#include "engine/AppModel.h"

#include "companion/AmbientPlayer.h"
#include "companion/SoundPlayer.h"
#include "companion/Surprises.h"
#include "companion/VoiceLibrary.h"
#include "companion/VoicePlayer.h"
#include "sensing/ActivityWatcher.h"
#include "sensing/LearnedRules.h"
#include "sensing/QuickStart.h"
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/LocalTime.h"
#include "storage/PlanStore.h"
#include "storage/SettingRanges.h"
#include "storage/SettingsStore.h"

#include <QRandomGenerator>

namespace {

std::optional<QString> trimmedOrNothing(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

void AppModel::startSession(const QString &task, int minutes, const std::optional<QString> &step,
    const std::optional<TaskKind> &kind, SessionOrigin origin, const std::optional<QUuid> &planItemID)
{
    const QString trimmed = task.trimmed();
    if (trimmed.isEmpty() && origin != SessionOrigin::justGo)
        return;

    closeIntervention();
    closeBreakPrompt();
    dismissNudge();
    setNow(m_clock.now());

    FocusSession session;
    session.id = QUuid::createUuid();
    session.task = trimmed;
    // The start screen's draft can hold any number; every way in gets the bounds a link has.
    session.minutes = SettingRanges::sessionMinutes.clamp(minutes);
    session.startedAt = m_now;
    session.allowed = m_learned->contexts(trimmed);
    session.statusSeed = int(QRandomGenerator::global()->bounded(1000));
    session.step = step;
    session.origin = origin;
    // With the plan off a picked item is dropped; with it on a typed task finds its item.
    if (m_settings.dailyPlan() && !trimmed.isEmpty()) {
        session.planItemID = planItemID;
        if (!session.planItemID) {
            if (const auto match = m_plan->match(trimmed))
                session.planItemID = match->id;
        }
    }
    session.kind = kind;
    if (!session.kind) {
        if (const auto item = m_plan->item(session.planItemID))
            session.kind = item->kind;
    }
    session.honest = m_settings.surprises() && Surprises::isHonestTask(trimmed);

    // The session is published before the phase, so observers of the phase see it.
    setSession(session);
    setRest(std::nullopt);
    setPhase(Phase::focus);
    setRoute(Route::main);

    // A clean slate: a drift episode of a replaced session is dropped unrecorded.
    m_detector.reset();
    setDriftLevel(DriftLevel::focused);
    setRelevance(Relevance::neutral());
    setDistractionStreak(0);
    m_lastDistractionKey.reset();
    m_lastTask = trimmed.isEmpty() ? std::nullopt : std::optional<LastTask>(LastTask { trimmed, session.minutes });

    setDraftTask(QString());
    setDraftStep(QString());
    m_draftPlanItemID.reset();
    setWrapUpSaved(false);
    m_stuckFired = false;
    m_lastCheckIn = 0;
    setPraiseLine(std::nullopt);
    setNewUnlocks({});
    setMemoryLine(std::nullopt);
    m_research.reset();

    if (!trimmed.isEmpty())
        m_history->addRecentTask(trimmed);
    m_history->updateToday([](DayStats &day) { ++day.sessionsStarted; });
    m_workday.morningDay = HistoryStore::dayKey(m_now);
    keepWorkdayMarks();

    // The first look: where "Back to work" will return to.
    m_watcher->readTitles = m_settings.trackWindowTitles();
    m_watcher->readBrowser = m_settings.trackBrowserDomains();
    m_watcher->poll();
    setContext(m_watcher->current());
    setRestorePoint(m_watcher->makeRestorePoint());

    play(SoundCue::sessionStart);
    startAmbient();

    const int hour = LocalTime::of(m_now).time().hour();
    m_earlyStart = m_settings.achievements() && hour >= 4 && hour <= 6;

    if (m_statusItem) {
        m_statusItem->close();
        m_statusItem->refresh();
    }
    surprisesAtStart(session);
}

void AppModel::startFromDraft()
{
    const std::optional<QString> step = m_settings.askFirstStep() ? trimmedOrNothing(m_draftStep) : std::nullopt;
    const std::optional<TaskKind> kind = m_settings.taskKinds() ? m_draftKind : std::nullopt;
    const SessionOrigin origin = m_draftPlanItemID ? SessionOrigin::plan : SessionOrigin::typed;
    startSession(m_draftTask, m_draftMinutes, step, kind, origin, m_draftPlanItemID);
}

bool AppModel::captureStartsSession() const
{
    return m_settings.captureStarts() && (m_phase == Phase::idle || m_phase == Phase::complete);
}

bool AppModel::handleCapture(const QString &text)
{
    if (m_settings.surprises() && Surprises::summonsPaperclip(text)) {
        summonPaperclip(PaperclipTip::found);
        return false;
    }
    if (captureStartsSession()) {
        if (const auto parsed = QuickStart::parse(text, m_settings.defaultMinutes())) {
            startSession(
                parsed->task, parsed->minutes, std::nullopt, std::nullopt, SessionOrigin::capture, std::nullopt);
            return true;
        }
    }
    m_jar->add(text);
    // The cue sounds even when the jar ignored an empty text: the capture was still answered.
    play(SoundCue::captured);
    return false;
}

void AppModel::closeIntervention()
{
    setIntervention(std::nullopt);
    if (m_panels)
        m_panels->hideIntervention();
}

void AppModel::closeBreakPrompt()
{
    setBreakPrompt(std::nullopt);
    if (m_panels)
        m_panels->hideBreakPrompt();
}

void AppModel::dismissNudge()
{
    // With no nudge in force the panel is left alone entirely.
    if (!m_nudge)
        return;
    setNudge(std::nullopt);
    if (m_panels)
        m_panels->hideNudge();
}

void AppModel::play(SoundCue cue)
{
    const bool sessionCue = cue == SoundCue::sessionStart || cue == SoundCue::sessionEnd;
    if (sessionCue ? m_settings.sessionSounds() : m_settings.soundsEnabled())
        SoundPlayer::play(cue, activePersonality());
}

bool AppModel::speak(const VoiceLine &line, std::function<void(bool started)> started)
{
    const QString file = m_voices->recordingPath(line);
    if (file.isEmpty())
        return false;
    // The answer may come after the model is gone.
    const auto told
        = [model = QPointer<AppModel>(this), caption = line.caption(), started = std::move(started)](bool began) {
              if (!model)
                  return;
              if (began)
                  model->setSpokenLine(caption);
              if (started)
                  started(began);
          };
    return m_voicePlayer->play(file, m_settings.voiceVolume(), told);
}
