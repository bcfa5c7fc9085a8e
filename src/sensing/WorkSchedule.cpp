/*
 * Reduces a moment to a local weekday and a minute of the day and tests both against the schedule.
 */
#include "sensing/WorkSchedule.h"

#include "storage/LocalTime.h"

bool WorkSchedule::isWorkTime(const QDateTime &moment) const
{
    if (!moment.isValid())
        return false;
    const QDateTime local = LocalTime::of(moment);
    if (!days.contains(weekday(local.date())))
        return false;
    const int minute = minuteOfDay(local);
    if (lunch && lunch->start <= minute && minute < lunch->end)
        return false;
    // Equal start and end land here and give an empty range, so no minute counts as work.
    if (end >= start)
        return start <= minute && minute < end;
    // With start 1320 and end 360, minute 1380 passes the first test and 300 the second.
    return minute >= start || minute < end;
}

int WorkSchedule::minuteOfDay(const QDateTime &moment)
{
    const QTime time = LocalTime::of(moment).time();
    if (!time.isValid())
        return 0;
    return time.hour() * 60 + time.minute();
}

int WorkSchedule::weekday(const QDate &date)
{
    if (!date.isValid())
        return 0;
    return date.dayOfWeek() % 7 + 1;
}
