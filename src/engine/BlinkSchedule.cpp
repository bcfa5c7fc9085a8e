/*
 * Counts heartbeats down to the next blink: schedule draws a wait, and step uses it up and starts
 * the next.
 */
#include "engine/BlinkSchedule.h"

#include <QRandomGenerator>

#include <utility>

BlinkSchedule::BlinkSchedule(Draw draw)
{
    setDraw(std::move(draw));
}

void BlinkSchedule::setDraw(Draw draw)
{
    if (draw)
        m_draw = std::move(draw);
    else
        m_draw = [](int low, int high) { return QRandomGenerator::global()->bounded(low, high + 1); };
}

void BlinkSchedule::schedule()
{
    m_running = true;
    m_ticksLeft = m_reduceMotion ? 0 : ticksFor(m_draw(waitMinMs, waitMaxMs));
}

bool BlinkSchedule::step()
{
    // With nothing pending the first test stops before the decrement; a count of 4 fires on the
    // fourth step.
    if (m_ticksLeft <= 0 || --m_ticksLeft > 0)
        return false;
    schedule();
    return true;
}

void BlinkSchedule::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    if (reduce)
        m_ticksLeft = 0;
    else if (m_running)
        schedule();
}
