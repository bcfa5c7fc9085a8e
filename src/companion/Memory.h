#pragma once

#include "storage/HistoryFile.h"

#include <QDateTime>
#include <QLocale>
#include <QMap>
#include <QString>

#include <optional>

// What the day history says about the distraction just caught; Voice::memory words it.
struct MemoryFacts
{
    // How often the label was counted today (0 when never).
    qint64 todayCount = 0;
    // Today's weekday name when the label is a habit of this weekday.
    std::optional<QString> weekdayHabit;
    // Days directly before today, without a gap, that had the label; 0 … 14.
    int daysInARow = 0;
    // The clean-session streak this catch ended, as the caller gave it.
    qint64 streakLost = 0;

    bool operator==(const MemoryFacts &) const = default;
};

namespace Memory {

// "First" … "Tenth" for 1 … 10, then "11th", "21st", "22nd", "23rd", "111th" and so on;
// the empty text for 0 (and for negative counts, which have no ordinal).
QString ordinal(qint64 count);

// The facts for one catch of a label. today is today's record, days the whole history by day key;
// now fixes today (its local date) and its weekday. Weekday names come from the locale.
MemoryFacts facts(const QString &label, const DayStats &today, const QMap<QString, DayStats> &days,
    const QDateTime &now, qint64 streakLost, const QLocale &locale = QLocale());

} // namespace Memory
