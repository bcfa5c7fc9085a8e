#pragma once

#include <optional>

// The card of the break panel: a reminder that a break is due (at an escalation level, after
// so many minutes of continuous work), the end of a timed session, or the end of a break.
struct BreakPrompt
{
    enum class Kind { reminder, sessionDone, breakOver };
    Kind kind = Kind::sessionDone;
    int level = 0; // reminder only
    int minutes = 0; // reminder only

    static BreakPrompt reminder(int level, int minutes) { return { Kind::reminder, level, minutes }; }
    static BreakPrompt sessionDone() { return { Kind::sessionDone, 0, 0 }; }
    static BreakPrompt breakOver() { return { Kind::breakOver, 0, 0 }; }
    // The level and minutes tell reminders apart; the other cards are equal by their kind.
    bool operator==(const BreakPrompt &other) const
    {
        return kind == other.kind && (kind != Kind::reminder || (level == other.level && minutes == other.minutes));
    }
};

// Decides when to remind the user to take a break: counts seconds of continuous activity,
// forgets them after five minutes without input, and reminds at the user's threshold and
// then at growing intervals with a rising level.
class BreakEngine
{
public:
    static constexpr double idleReset = 300;
    static constexpr double postponement = 600;
    static constexpr int highestLevel = 3;

    double continuous() const { return m_continuous; }
    int nextLevel() const { return m_nextLevel; }
    std::optional<double> snoozedUntil() const { return m_snoozedUntil; }
    // Whole minutes of continuous work, as the reminder card says them.
    int continuousMinutes() const;

    // The value of continuous() at which reminder n is due, for base = threshold minutes × 60.
    static double mark(int n, double base);

    // One second of the session. Returns the level (0 to 3) of a reminder due now, if any.
    std::optional<int> tick(bool active, double idle, int thresholdMinutes);
    // A break was taken: count from zero, first reminder at the threshold again.
    void reset();
    // "10 more minutes": hold reminders for ten more minutes of activity.
    void snooze();
    // The reminder card for a level that tick() returned.
    BreakPrompt prompt(int level) const { return BreakPrompt::reminder(level, continuousMinutes()); }

private:
    double m_continuous = 0;
    int m_nextLevel = 0;
    std::optional<double> m_snoozedUntil;
};
