#include "sensing/DriftDetector.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

std::optional<DriftLevel> driftLevelFromRaw(int raw)
{
    if (raw < rawValue(DriftLevel::focused) || raw > rawValue(DriftLevel::chaos))
        return std::nullopt;
    return static_cast<DriftLevel>(raw);
}

DriftLevel DriftThresholds::level(double score) const
{
    // Every comparison with NaN is false, so a broken score falls through to focused.
    if (chaos && score >= *chaos)
        return DriftLevel::chaos;
    if (score >= intervention)
        return DriftLevel::intervention;
    if (score >= caught)
        return DriftLevel::caught;
    if (score >= drifting)
        return DriftLevel::drifting;
    if (score >= suspicious)
        return DriftLevel::suspicious;
    return DriftLevel::focused;
}

DriftThresholds DriftThresholds::fromSettings(
    double nagIntensity, double suspiciousDelay, double interventionDelay, bool chaosMode)
{
    const double factor = 1.6 - 1.1 * nagIntensity;
    DriftThresholds thresholds;
    thresholds.suspicious = suspiciousDelay * factor;
    // The Caught card always comes a little after the first hint, whatever the delays say.
    thresholds.caught = std::max(thresholds.suspicious + 5, interventionDelay * factor);
    thresholds.drifting = (thresholds.suspicious + thresholds.caught) / 2;
    thresholds.intervention = 2 * thresholds.caught;
    if (chaosMode)
        thresholds.chaos = 3 * thresholds.caught;
    return thresholds;
}

DriftThresholds DriftThresholds::debugFast(bool chaosMode)
{
    DriftThresholds thresholds { 3, 6, 10, 22, std::nullopt };
    if (chaosMode)
        thresholds.chaos = 34;
    return thresholds;
}

std::optional<DriftEvent> DriftDetector::tick(
    const Relevance &verdict, int switchesPerMinute, const DriftThresholds &thresholds, const QDateTime &now)
{
    const bool relevant = verdict.kind() == Relevance::Kind::relevant;
    const bool fastSwitching = switchesPerMinute >= fastSwitchingCount;

    // A snooze that ran out while the user is still elsewhere picks up where the card left off.
    if (m_snoozeUntil && now >= *m_snoozeUntil) {
        m_snoozeUntil.reset();
        if (!relevant)
            m_score = std::max(m_score, thresholds.caught);
    }

    switch (verdict.kind()) {
    case Relevance::Kind::relevant:
        // Back on the task after a card was shown: that is a recovery, not a slow wind-down.
        if (m_level >= DriftLevel::caught)
            return finish(RecoveryKind::onTheirOwn);
        m_score = std::max(0.0, m_score - relevantDrop);
        break;
    case Relevance::Kind::neutral:
        m_score += neutralStep + (fastSwitching ? fastSwitchingExtra : 0.0);
        break;
    case Relevance::Kind::distracting:
        m_score += distractingStep + (fastSwitching ? fastSwitchingExtra : 0.0);
        break;
    }

    if (m_snoozeUntil)
        m_score = std::min(m_score, thresholds.suspicious);

    const DriftLevel newLevel = thresholds.level(m_score);

    if (newLevel != DriftLevel::focused && !m_episode)
        m_episode = DriftEpisode { now, 0, std::nullopt, DriftLevel::focused };
    if (verdict.kind() == Relevance::Kind::distracting && m_episode)
        ++m_episode->distractedSeconds;

    if (newLevel > m_level) {
        m_level = newLevel;
        if (m_episode) {
            if (m_level >= DriftLevel::caught && !m_episode->caughtAt)
                m_episode->caughtAt = now;
            m_episode->peak = std::max(m_episode->peak, m_level);
        }
        return DriftEvent::escalated(m_level);
    }
    if (newLevel == DriftLevel::focused && m_level > DriftLevel::focused)
        return finish(RecoveryKind::onTheirOwn);
    // A fall that stays above focused is not news; the episode keeps its peak.
    m_level = newLevel;
    return std::nullopt;
}

std::optional<DriftEvent> DriftDetector::finish(RecoveryKind kind)
{
    const std::optional<DriftEpisode> episode = m_episode;
    reset();
    if (!episode)
        return std::nullopt;
    return DriftEvent::recovered(*episode, kind);
}

void DriftDetector::snooze(double seconds, const DriftThresholds &thresholds, const QDateTime &now)
{
    // A length that is not a number snoozes for nothing rather than for ever.
    const double length = std::isfinite(seconds) ? seconds : 0.0;
    m_snoozeUntil = now.addMSecs(qRound64(std::clamp(length, -1e12, 1e12) * 1000.0));
    m_score = std::min(m_score, thresholds.suspicious);
    m_level = thresholds.level(m_score);
}

void DriftDetector::reset()
{
    m_score = 0;
    m_level = DriftLevel::focused;
    m_episode.reset();
    m_snoozeUntil.reset();
}

void DriftDetector::clockSteppedBack(qint64 ms)
{
    if (m_episode) {
        m_episode->startedAt = m_episode->startedAt.addMSecs(-ms);
        if (m_episode->caughtAt)
            m_episode->caughtAt = m_episode->caughtAt->addMSecs(-ms);
    }
    if (m_snoozeUntil)
        m_snoozeUntil = m_snoozeUntil->addMSecs(-ms);
}
