/*
 * Counts seconds of activity and returns a level when a reminder falls due. The caller runs tick
 * once a second, as each active call adds one. Reminder times and the snooze are measured on that
 * count, so a short pause holds both still.
 */
#include "sensing/BreakEngine.h"

#include <algorithm>
#include <array>
#include <cmath>

int BreakEngine::continuousMinutes() const
{
    return int(std::floor(m_continuous / 60));
}

double BreakEngine::mark(int n, double base)
{
    // The first repeat waits ten minutes, every later one five.
    static constexpr std::array<double, 4> offsets { 0, 600, 900, 1200 };
    if (n <= 0)
        return base;
    if (n < int(offsets.size()))
        return base + offsets[n];
    // For n = 4 this is base + 1200 + 300, 25 minutes past the threshold.
    return base + offsets.back() + double(n - 3) * 300;
}

std::optional<int> BreakEngine::tick(bool active, double idle, int thresholdMinutes)
{
    if (idle >= idleReset) {
        reset();
        return std::nullopt;
    }
    // A short pause (reading, a phone call) neither counts nor forgets.
    if (!active)
        return std::nullopt;
    m_continuous += 1;
    if (m_snoozedUntil && *m_snoozedUntil > m_continuous)
        return std::nullopt;
    if (m_continuous < mark(m_nextLevel, double(thresholdMinutes) * 60))
        return std::nullopt;
    // The level stops at 3, but m_nextLevel keeps rising because mark spaces later reminders by
    // it.
    const int level = std::min(m_nextLevel, highestLevel);
    ++m_nextLevel;
    return level;
}

void BreakEngine::reset()
{
    m_continuous = 0;
    m_nextLevel = 0;
    m_snoozedUntil.reset();
}

void BreakEngine::snooze()
{
    m_snoozedUntil = m_continuous + postponement;
}
