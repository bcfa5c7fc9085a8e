// Ending and completing a focus session.

#include "engine/AppModel.h"

#include "companion/AmbientPlayer.h"
#include "companion/MediaInUse.h"
#include "companion/Notifier.h"
#include "companion/Voice.h"
#include "companion/VoiceLibrary.h"
#include "engine/Fmt.h"
#include "storage/HistoryStore.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

// An open-ended session this long counts as finished for the trophies; a clean session this
// long may be praised even when ended early.
constexpr qint64 openSessionFinishedSeconds = 600;
// "Another round" after so short an early end takes the default length instead.
constexpr int shortRoundMinutes = 5;
// The written praise is picked by a seed from 0 to this, exclusive.
constexpr int praiseSeeds = 1000;

} // namespace

void AppModel::endSession(bool wrapUp)
{
    if (m_phase != Phase::focus || !m_session)
        return;
    const FocusSession session = *m_session;
    finishOpenEpisode();
    m_ambientPlayer->stop(AmbientPlayer::fadeOutSeconds);
    sessionEnded(session, false);

    // Without breadcrumbs a named session has nothing to wrap up; an unnamed one still gets
    // the form, where it can be named.
    const bool wrapped = wrapUp && (m_settings.breadcrumbs() || session.task.isEmpty());
    if (wrapped)
        setLastCompleted(completed(session, true));
    setSession(std::nullopt);
    setPhase(wrapped ? Phase::complete : Phase::idle);
    setDriftLevel(DriftLevel::focused);
    closeIntervention();
    closeBreakPrompt();
    play(SoundCue::sessionEnd);
    m_history->saveIfNeeded();
    if (wrapped) {
        if (m_statusItem)
            m_statusItem->open(Route::main);
    } else if (m_statusItem) {
        m_statusItem->refresh();
    }
}

CompletedSession AppModel::completed(const FocusSession &session, bool endedEarly)
{
    setWrapUpSaved(false);
    CompletedSession done;
    done.task = session.task;
    if (endedEarly) {
        // Whole minutes, as the focused time is told: under a minute is 0, like "Focused 0m".
        // A clock set back before the start counts as no time.
        const qint64 elapsed = std::max<qint64>(0, session.startedAt.secsTo(m_now));
        done.minutes = int(elapsed / 60);
    } else {
        done.minutes = session.minutes;
    }
    done.focusedSeconds = session.focusedSeconds;
    done.caught = session.caught;
    done.step = session.step;
    done.kind = session.kind;
    done.origin = session.origin;
    done.planItemID = session.planItemID;
    done.contexts = session.contexts;
    done.endedEarly = endedEarly;
    return done;
}

void AppModel::completeSession()
{
    if (!m_session)
        return;
    const FocusSession session = *m_session;
    finishOpenEpisode();
    m_ambientPlayer->stop(AmbientPlayer::fadeOutSeconds);
    sessionEnded(session, true);
    setLastCompleted(completed(session, false));
    m_history->updateToday([](DayStats &day) { ++day.sessionsCompleted; });

    setSession(std::nullopt);
    setPhase(Phase::complete);
    setDriftLevel(DriftLevel::focused);
    closeIntervention();
    // The open popover already shows the completion screen.
    if (!m_statusItem || !m_statusItem->popoverShowing())
        presentBreakPrompt(BreakPrompt::sessionDone());
    play(SoundCue::sessionEnd);

    const QString task = session.task.isEmpty() ? QStringLiteral("No name yet") : session.task;
    notify(QStringLiteral("DONE."),
        Fmt::minutes(session.minutes) + QStringLiteral(" on \u201C") + task + QStringLiteral("\u201D."));
    m_history->saveIfNeeded();
}

void AppModel::anotherRound()
{
    if (m_lastCompleted && !m_lastCompleted->task.isEmpty()) {
        const CompletedSession last = *m_lastCompleted;
        const int minutes
            = last.endedEarly && last.minutes < shortRoundMinutes ? m_settings.defaultMinutes() : last.minutes;
        startSession(last.task, minutes, std::nullopt, last.kind, SessionOrigin::typed, last.planItemID);
        return;
    }
    setPhase(Phase::idle);
    refreshStatusItem();
}

void AppModel::presentBreakPrompt(const BreakPrompt &prompt)
{
    setBreakPrompt(prompt);
    setShownBreakPrompt(prompt);
    if (m_panels)
        m_panels->showBreakPrompt();
}

void AppModel::finishOpenEpisode()
{
    if (const auto event = m_detector.finish(RecoveryKind::onTheirOwn);
        event && event->kind == DriftEvent::Kind::recovered)
        record(event->episode, event->recovery);
}

void AppModel::sessionEnded(const FocusSession &session, bool finished)
{
    if (m_settings.achievements()) {
        const DayStats today = m_history->today();
        SessionResult result;
        result.focusedSeconds = session.focusedSeconds;
        result.caught = session.caught;
        result.finished = finished || (session.minutes == 0 && session.focusedSeconds >= openSessionFinishedSeconds);
        result.startedAt = session.startedAt;
        result.endedAt = m_now;
        result.dayFocusSeconds = today.focusSeconds;
        result.dayCaught = today.caught;
        setNewUnlocks(m_progress->record(result));
    }

    setPraiseLine(std::nullopt);
    m_praiseSpoken = false;
    // An answer about an earlier praise line must not land on this session's screen.
    const quint64 round = ++m_praiseRound;
    if (!m_settings.praise() || session.caught > 0
        || !(finished || session.focusedSeconds >= openSessionFinishedSeconds))
        return;

    const Voice voice { activePersonality(), m_settings.profanity() };
    const auto textPraise
        = [this, voice] { setPraiseLine(voice.praise(QRandomGenerator::global()->bounded(praiseSeeds))); };
    const bool onACall = m_settings.quietDuringCalls() && (MediaInUse::microphone() || MediaInUse::camera());
    if (voiceMode() != VoiceMode::off && !onACall) {
        if (const std::optional<VoiceLine> line = m_voices->nextPraise(activePersonality())) {
            // The caption shows only once the line is really heard; a line that never begins,
            // now or later, leaves the written praise.
            const auto told
                = [model = QPointer<AppModel>(this), round, caption = line->caption(), textPraise](bool started) {
                      if (!model || model->m_praiseRound != round || model->m_phase == Phase::focus)
                          return;
                      if (!started) {
                          textPraise();
                          return;
                      }
                      // Set before the line is announced: views pick the symbol as they redraw.
                      model->m_praiseSpoken = true;
                      model->setPraiseLine(caption);
                  };
            if (speak(*line, told))
                return;
        }
    }
    textPraise();
}

void AppModel::notify(const QString &title, const QString &body)
{
    if (!m_settings.notificationsEnabled())
        return;
    Notifier::post(title, body);
    emit notificationRequested(title, body);
}
