#pragma once

#include "storage/HistoryFile.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

// One line of the patterns page: a symbol and a finished sentence. The id names the kind of
// line ("hour", "weekday", "gateway", "sink", "best", "week") and is unique within a list.
struct Insight
{
    QString id;
    QString symbol;
    QString text;

    bool operator==(const Insight &) const = default;
};

// What the day history says about the last two weeks. Pure functions of the history and of the
// moment they are given; nothing is kept between calls. Days are the local calendar days of the
// day keys; hours are local hours of the day.
//
// Sums over a hand-edited history saturate at the ends of the 64-bit range instead of wrapping,
// and hour keys outside 0–23 (or that are not decimal numbers) are passed over.
namespace Patterns {

// One day of a window: local midnight of the day its key names, and the day's counters (owned
// by the history handed in, which must outlive the window).
struct WindowDay
{
    QDateTime start;
    const DayStats *stats = nullptr;
};

// Best hours: the lower hour h and h + 1, both within 0…23.
using HourRange = std::pair<int, int>;

// The days from the local start of the day of `endingAt` − (span − 1) × 24 h up to `endingAt`,
// oldest first. The step back is in seconds, so across a clock change the window can start a
// day early or late near midnight. Keys that name no date are passed over.
QList<WindowDay> window(const QMap<QString, DayStats> &days, int span, const QDateTime &endingAt);

// At least an hour of focus and drift in the last 14 days, with focus on two days or more.
bool hasEnoughData(const QMap<QString, DayStats> &days, const QDateTime &now);

// Of each pair of adjacent hours with at least 900 s of focus plus drift in both (over the last
// 14 days), the one with the highest share of focus; the earlier pair on equal shares. With
// `deep` only the time booked as deep work counts. Nothing when no pair qualifies.
std::optional<HourRange> bestHours(const QMap<QString, DayStats> &days, const QDateTime &now, bool deep);

// The lines of the patterns page in their fixed order, each only when its bar is met; empty
// while there is not enough data. `locale` names the weekdays.
QList<Insight> insights(
    const QMap<QString, DayStats> &days, const QDateTime &now, bool deepOnly, const QLocale &locale = QLocale());

// An hour on the 24-hour clock, without leading zero: 9 → "9:00", 24 → "0:00".
QString clockText(int hour);
// "9:00–11:00" for the hours 9 and 10: from the first to the end of the second.
QString rangeText(const HourRange &range);

} // namespace Patterns
