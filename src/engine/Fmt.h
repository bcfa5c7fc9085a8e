#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

// The shared text formats for clocks and durations: the timer, the cards, the popover and the
// day views all say time the same way.
namespace Fmt {

// The timer: "04:07", or "1:05:09" from an hour on. Rounded up or down to whole seconds first;
// anything below zero shows as "00:00".
QString clock(double seconds, bool roundUp);
// Minutes, then hours and minutes: "2m", "1h 30m".
QString hm(qint64 seconds);
// A count and its noun, singular for one: count(1, "day", "days") is "1 day", count(0, …) "0 days".
QString count(qint64 count, QStringView singular, QStringView plural);
// A count of minutes, singular for one: "1 minute", "0 minutes", "25 minutes".
QString minutes(qint64 count);
// Seconds, then minutes and seconds, then hours and minutes: "45 sec", "1m 15s", "1h 2m".
QString shortText(qint64 seconds);
// A minute of the day on a 24-hour clock, no leading zero: 545 → "9:05"; minutes beyond the
// day (or before it) wrap round like a clock.
QString minuteOfDay(int minute);

// A time of day in the user's locale, short style, local time ("9:41 AM").
QString time(const QDateTime &moment);
// Weekday, month and day in the user's locale, in its order ("Mon, Dec 14", "Mo., 14. Dez.").
QString day(const QDate &date);
QString day(const QDateTime &moment);
// The QLocale::toString format behind day() for a locale; the English order when the locale
// data has none.
QString dayFormat(const QLocale &locale);

} // namespace Fmt
