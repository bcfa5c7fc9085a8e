#pragma once

#include "sensing/Relevance.h"
#include "storage/EnumNames.h"

#include <QDateTime>

#include <optional>

// How far the user has wandered off, from working to the last-resort card. Ordered: a higher
// raw value is a worse drift.
enum class DriftLevel { focused = 0, suspicious = 1, drifting = 2, caught = 3, intervention = 4, chaos = 5 };
template <> struct EnumNames<DriftLevel>
{
    static constexpr std::array names { "focused", "suspicious", "drifting", "caught", "intervention", "chaos" };
};
// Only 0 to 5 make a level.
std::optional<DriftLevel> driftLevelFromRaw(int raw);
inline int rawValue(DriftLevel level)
{
    return static_cast<int>(level);
}

// How a drift episode ended.
enum class RecoveryKind { onTheirOwn, backToWork, claimedRelevant };
template <> struct EnumNames<RecoveryKind>
{
    static constexpr std::array names { "onTheirOwn", "backToWork", "claimedRelevant" };
};

// The lowest score of each level above focused. One unit of score is one second on a
// distraction. Expected to rise in field order; without chaos the last-resort level is off.
struct DriftThresholds
{
    double suspicious = 0;
    double drifting = 0;
    double caught = 0;
    double intervention = 0;
    std::optional<double> chaos;

    bool operator==(const DriftThresholds &) const = default;

    // The level of a score; a score that is not a number counts as focused.
    DriftLevel level(double score) const;

    // The thresholds the settings ask for. A nag intensity of 0 is lenient, 1 is strict; the
    // delays are the seconds of distraction before the first hint and before the Caught card.
    static DriftThresholds fromSettings(
        double nagIntensity, double suspiciousDelay, double interventionDelay, bool chaosMode);
    // Short fixed thresholds for trying the cards out without waiting.
    static DriftThresholds debugFast(bool chaosMode);
};

// One stretch of drift, from the tick that left focused until the detector was finished.
struct DriftEpisode
{
    QDateTime startedAt;
    // Distracting ticks only; neutral ones do not count.
    int distractedSeconds = 0;
    // The first tick at caught or above.
    std::optional<QDateTime> caughtAt;
    DriftLevel peak = DriftLevel::focused;

    bool operator==(const DriftEpisode &) const = default;
};

// What a tick or a finish tells the session engine: the level rose, or an episode ended.
struct DriftEvent
{
    enum class Kind { escalated, recovered };
    Kind kind = Kind::escalated;
    DriftLevel level = DriftLevel::focused; // escalated only
    DriftEpisode episode; // recovered only
    RecoveryKind recovery = RecoveryKind::onTheirOwn; // recovered only

    static DriftEvent escalated(DriftLevel level) { return { Kind::escalated, level, {}, RecoveryKind::onTheirOwn }; }
    static DriftEvent recovered(const DriftEpisode &episode, RecoveryKind kind)
    {
        return { Kind::recovered, DriftLevel::focused, episode, kind };
    }
    // Only the payload of the case counts.
    bool operator==(const DriftEvent &other) const
    {
        if (kind != other.kind)
            return false;
        return kind == Kind::escalated ? level == other.level : episode == other.episode && recovery == other.recovery;
    }
};

// Turns the once-a-second verdicts into a drift score, a level and episodes. It decides
// nothing about cards or statistics: it only reports each rise and each end of an episode.
class DriftDetector
{
public:
    // Score steps of one tick.
    static constexpr double distractingStep = 1.0;
    static constexpr double neutralStep = 0.05;
    static constexpr double fastSwitchingExtra = 0.6;
    static constexpr int fastSwitchingCount = 8;
    static constexpr double relevantDrop = 6.0;

    double score() const { return m_score; }
    DriftLevel level() const { return m_level; }
    const std::optional<DriftEpisode> &episode() const { return m_episode; }
    const std::optional<QDateTime> &snoozeUntil() const { return m_snoozeUntil; }

    // One second of the session with the verdict just published and the application switches
    // of the last minute. Returns a rise of the level or the end of the episode, if any.
    std::optional<DriftEvent> tick(
        const Relevance &verdict, int switchesPerMinute, const DriftThresholds &thresholds, const QDateTime &now);
    // Ends the open episode the way the user ended it, and starts from zero.
    std::optional<DriftEvent> finish(RecoveryKind kind);
    // Holds the level at suspicious for the given seconds; when the time is up and the user is
    // still away from the task, the level jumps back to caught. The episode stays open.
    void snooze(double seconds, const DriftThresholds &thresholds, const QDateTime &now);
    // A fresh start for a new session; an open episode is dropped unreported.
    void reset();
    // The clock was set back by `ms`: the open episode and the snooze keep their length.
    void clockSteppedBack(qint64 ms);

private:
    double m_score = 0;
    DriftLevel m_level = DriftLevel::focused;
    std::optional<DriftEpisode> m_episode;
    std::optional<QDateTime> m_snoozeUntil;
};
