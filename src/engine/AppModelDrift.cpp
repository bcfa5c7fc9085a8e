// Drift events: the companion's answer as the user wanders off, and the booking of episodes.

#include "engine/AppModel.h"

#include "companion/AmbientPlayer.h"
#include "companion/MediaInUse.h"
#include "companion/Memory.h"
#include "companion/Voice.h"
#include "companion/VoiceLibrary.h"
#include "companion/VoicePlayer.h"
#include "sensing/Domains.h"
#include "storage/HistoryStore.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

#include <algorithm>
#include <array>

namespace {

// The preview's stand-in distraction.
const QString previewHost = QStringLiteral("reddit.com");
constexpr int previewStreak = 134;

SoundCue cueFor(InterventionKind kind)
{
    switch (kind) {
    case InterventionKind::strong:
        return SoundCue::strong;
    case InterventionKind::chaos:
        return SoundCue::chaos;
    case InterventionKind::caught:
    case InterventionKind::restore:
        break;
    }
    return SoundCue::caught;
}

} // namespace

void AppModel::handle(const DriftEvent &event)
{
    if (event.kind == DriftEvent::Kind::recovered) {
        record(event.episode, event.recovery);
        setDriftLevel(DriftLevel::focused);
        duckAmbient(DriftLevel::focused);
        if (m_intervention)
            closeIntervention();
        return;
    }

    setDriftLevel(event.level);
    duckAmbient(event.level);
    switch (event.level) {
    case DriftLevel::focused:
    case DriftLevel::suspicious:
        break;
    case DriftLevel::drifting:
        if (m_panels)
            m_panels->flashHint();
        break;
    case DriftLevel::caught:
        if (m_session) {
            FocusSession session = *m_session;
            ++session.caught;
            setSession(session);
        }
        m_history->updateToday([](DayStats &day) { ++day.caught; });
        noteCatch();
        present(InterventionKind::caught);
        alert(SoundCue::caught);
        break;
    case DriftLevel::intervention:
        present(InterventionKind::strong);
        alert(SoundCue::strong);
        break;
    case DriftLevel::chaos:
        present(InterventionKind::chaos);
        alert(SoundCue::chaos);
        break;
    }
}

void AppModel::present(InterventionKind kind)
{
    // A card never shows over an open popover.
    if (m_statusItem && m_statusItem->popoverShowing())
        m_statusItem->close();
    dismissNudge();
    setSpokenLine(std::nullopt);
    setIntervention(kind);
    setShownIntervention(kind);
    if (m_panels)
        m_panels->showIntervention();
}

void AppModel::alert(SoundCue cue)
{
    const VoiceMode mode = voiceMode();
    if (mode == VoiceMode::off) {
        play(cue);
        return;
    }
    // A line is never cut off or talked over, not even by the cue.
    if (m_voicePlayer->isPlaying())
        return;
    // On a call the cue is quiet enough; a voice is not.
    if (m_settings.quietDuringCalls() && (MediaInUse::microphone() || MediaInUse::camera())) {
        play(cue);
        return;
    }
    // A line that does not begin, at once or later, leaves the catch to the cue.
    const std::optional<VoiceLine> line = m_voices->next(activePersonality(), mode);
    const auto notStarted = [model = QPointer<AppModel>(this), cue](bool started) {
        if (model && !started)
            model->play(cue);
    };
    if (!line || !speak(*line, notStarted))
        play(cue);
}

void AppModel::noteCatch()
{
    const QString label = currentLabel();
    const bool firstCatch = m_session && m_session->caught == 1;
    // Only the catch that ends a streak mentions it; the streak itself is reset at the session's end.
    const qint64 streak = m_progress->file().streak;
    const qint64 streakLost = m_settings.achievements() && firstCatch && streak >= 3 ? streak : 0;
    const Voice voice { activePersonality(), m_settings.profanity() };

    setMemoryLine(std::nullopt);
    if (m_settings.rememberThings()) {
        const MemoryFacts facts = Memory::facts(label, m_history->today(), m_history->file().days, m_now, streakLost);
        setMemoryLine(voice.memory(facts, label));
    } else if (streakLost > 0) {
        // A lost streak is worth saying even to someone who did not ask to be remembered.
        MemoryFacts facts;
        facts.streakLost = streakLost;
        setMemoryLine(voice.memory(facts, label));
    }
    if (const auto line = tenthCatchLine(label))
        setMemoryLine(*line);

    if (m_settings.stakes()) {
        m_progress->noteCatch(m_history->today().caught, m_settings.stakeLimitInForce(), m_settings.stakeForfeit(),
            HistoryStore::dayKey(m_clock.now()));
    }
}

void AppModel::record(const DriftEpisode &episode, RecoveryKind kind)
{
    const QDateTime now = m_clock.now();
    // The trophies look at every episode, before the day decides whether it counts.
    episodeAchievements(episode, kind, now);
    // Saying it was relevant is no escape; a wobble without a distracted second is nothing.
    if (kind == RecoveryKind::claimedRelevant)
        return;
    if (episode.distractedSeconds <= 0 && rawValue(episode.peak) < rawValue(DriftLevel::caught))
        return;
    m_history->updateToday([&](DayStats &day) {
        ++day.escapes;
        day.longestRabbitHole = std::max<qint64>(day.longestRabbitHole, episode.distractedSeconds);
        if (episode.caughtAt) {
            const qint64 recovery = std::max<qint64>(1, episode.caughtAt->secsTo(now));
            if (!day.fastestRecovery || *day.fastestRecovery > recovery)
                day.fastestRecovery = recovery;
            day.recoveryTotal += recovery;
            day.recoveryCount += 1;
        }
    });
}

void AppModel::testDrive(InterventionKind kind)
{
    if (m_phase != Phase::focus) {
        setRelevance(Relevance::distracting(Domains::prettyName(previewHost), QStringLiteral("domain:") + previewHost));
        setDistractionStreak(previewStreak);
    }
    present(kind);
    alert(cueFor(kind));
}
