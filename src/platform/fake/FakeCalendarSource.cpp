/*
 * Logs each range asked for and filters the listed events by it.
 */
#include "platform/fake/FakeCalendarSource.h"

QList<CalendarEvent> FakeCalendarSource::events(const QDateTime &from, const QDateTime &to)
{
    fetches.append({ from, to });
    if (status != CalendarAuthorization::fullAccess)
        return {};
    QList<CalendarEvent> overlapping;
    for (const CalendarEvent &event : calendar) {
        // Both comparisons are strict: an event ending exactly at `from` is left out.
        if (event.start < to && event.end > from)
            overlapping.append(event);
    }
    return overlapping;
}
