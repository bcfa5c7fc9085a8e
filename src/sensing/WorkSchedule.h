#pragma once

#include <QDate>
#include <QDateTime>
#include <QSet>

#include <optional>

// The working week as the work-hours settings describe it: which weekdays, and the minutes of
// the day between which the user works, with an optional lunch break. Times are local.
struct WorkSchedule
{
    struct Lunch
    {
        int start = 0;
        int end = 0;
        bool operator==(const Lunch &) const = default;
    };

    // Weekday numbers, 1 = Sunday … 7 = Saturday (the numbering stored in the settings).
    QSet<int> days;
    // Minutes after midnight; an end before the start means the working day runs past midnight.
    int start = 0;
    int end = 0;
    std::optional<Lunch> lunch;

    bool operator==(const WorkSchedule &) const = default;

    // Whether the moment, in local time, lies inside working hours. The weekday is always the
    // moment's own day, also for the part of an overnight working day after midnight.
    bool isWorkTime(const QDateTime &moment) const;

    // Hour × 60 + minute of the moment in local time, 0 … 1439.
    static int minuteOfDay(const QDateTime &moment);

    // The one place where Qt's weekday numbering (1 = Monday … 7 = Sunday) becomes ours
    // (1 = Sunday … 7 = Saturday). 0 for an invalid date.
    static int weekday(const QDate &date);
};
