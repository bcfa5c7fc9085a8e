#pragma once

#include <functional>

// When the eyes blink next, counted in heartbeat ticks. A blink starts on the heartbeat's own
// wake-up rather than on a timer of its own, so an idle Zy wakes the processor once a second
// plus the blink's end. The wait after a blink is drawn from [waitMinMs, waitMaxMs] and counts
// whole ticks from the end of that blink: 4 to 8 ticks. While motion is to be reduced no blink
// is pending at all.
class BlinkSchedule
{
public:
    static constexpr int waitMinMs = 3500;
    static constexpr int waitMaxMs = 7500;
    static constexpr int lengthMs = 140;

    // A whole number from low to high, both ends possible.
    using Draw = std::function<int(int low, int high)>;

    // Without a draw the waits come from the system's random generator.
    explicit BlinkSchedule(Draw draw = {});
    void setDraw(Draw draw);

    // Starts the wait for the next blink (none while motion is reduced).
    void schedule();
    // One heartbeat. True when a blink is due on this tick; the wait for the next one starts.
    bool step();
    // Switched on, the pending blink is dropped; switched off again, a fresh wait starts if the
    // schedule was running.
    void setReduceMotion(bool reduce);

    bool isPending() const { return m_ticksLeft > 0; }
    // Ticks until the next blink; 0 when none is pending.
    int ticksLeft() const { return m_ticksLeft; }
    // The whole ticks a blink and the wait after it take.
    static int ticksFor(int waitMs) { return (lengthMs + waitMs + 999) / 1000; }

private:
    Draw m_draw;
    int m_ticksLeft = 0;
    bool m_running = false;
    bool m_reduceMotion = false;
};
