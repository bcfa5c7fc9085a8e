/*
 * Turns the day history into a short list of sentences. insights() first asks hasEnoughData(),
 * then lets one helper per kind of line sum its counters, and each helper returns nothing when its
 * total is too small to mean much. The days come from window(), which hands out pointers into the
 * caller's map, so that map must stay unchanged while a window is in use. Additions of stored
 * counters go through plus(), because the numbers come from a file and may be extreme.
 */
#include "dayviews/Patterns.h"

#include "engine/Fmt.h"
#include "storage/DayKey.h"
#include "storage/LocalTime.h"

#include <array>
#include <cmath>
#include <limits>

namespace Patterns {

namespace {

// Both are in seconds, so stepping back a day means 24 hours and not one calendar day. The span
// below counts days.
constexpr qint64 day = 86400;
constexpr qint64 week = 7 * day;
constexpr int recentSpan = 14;

// Hand-edited files can hold any number; a sum pins at the end of the range instead of wrapping.
qint64 plus(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // Two numbers can overflow only when they have the same sign, so the sign of b alone tells
    // which end was passed: the maximum plus 1 stays at the maximum.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

// The hour a key names: an optional sign and ASCII digits, and only 0 to 23 ("07" and "+7" are
// 7). Anything else is not an hour the history writer could have meant.
std::optional<int> hourOf(const QString &key)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < key.size() && (key[i] == QLatin1Char('+') || key[i] == QLatin1Char('-'))) {
        negative = key[i] == QLatin1Char('-');
        ++i;
    }
    // Catches the empty key and a sign with nothing after it.
    if (i == key.size())
        return std::nullopt;
    // Cannot overflow: digits are added only while the value is at most 23, so it never exceeds
    // 239. "240" stops growing at 24 and is refused below.
    int value = 0;
    for (; i < key.size(); ++i) {
        const char16_t c = key[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Past 23 it can only stay out of range; the digits are still checked above.
        if (value <= 23)
            value = value * 10 + (c - u'0');
    }
    // "-0" still counts as hour 0, while "-7" is refused.
    if (value > 23 || (negative && value != 0))
        return std::nullopt;
    return value;
}

using HourTotals = std::array<qint64, 24>;

void addHours(HourTotals &totals, const QMap<QString, qint64> &hours)
{
    // Adds to what is already there, so callers start from zeroed totals and can pass several days
    // in turn. Keys that spell the same hour differently, such as "7" and "07", land in one slot.
    for (auto it = hours.cbegin(); it != hours.cend(); ++it) {
        if (const std::optional<int> hour = hourOf(it.key()))
            totals[*hour] = plus(totals[*hour], it.value());
    }
}

// The label with the largest total, the first in label order among equals.
template <typename Totals> std::optional<std::pair<QString, qint64>> largest(const Totals &totals)
{
    // Stays empty only for an empty map. The first entry is accepted whatever its value, even zero
    // or less, so callers must apply their own minimum.
    std::optional<std::pair<QString, qint64>> best;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        if (!best || it.value() > best->second)
            best = std::pair { it.key(), it.value() };
    }
    return best;
}

qint64 focusOver(const QList<WindowDay> &days)
{
    qint64 total = 0;
    for (const WindowDay &entry : days)
        total = plus(total, entry.stats->focusSeconds);
    return total;
}

std::optional<Insight> hourInsight(const QList<WindowDay> &recent)
{
    HourTotals drift {};
    for (const WindowDay &entry : recent)
        addHours(drift, entry.stats->hourDrift);
    // Starting at hour 0 and replacing it only on a strictly larger total makes the earliest hour
    // win a tie. With no drift at all hour 0 remains, and the 300-second minimum drops it.
    int worst = 0;
    for (int hour = 1; hour < 24; ++hour) {
        if (drift[hour] > drift[worst])
            worst = hour;
    }
    if (drift[worst] < 300)
        return std::nullopt;
    return Insight { QStringLiteral("hour"), QStringLiteral("clock"),
        QStringLiteral("You drift most around ") + clockText(worst) + QStringLiteral(".") };
}

std::optional<Insight> weekdayInsight(const QList<WindowDay> &recent, const QLocale &locale)
{
    // Monday is 1; a two-week window holds most weekdays twice.
    std::array<qint64, 8> focus {};
    // Eight slots let dayOfWeek(), which runs from 1 to 7, index directly; slot 0 stays unused.
    std::array<qint64, 8> drift {};
    for (const WindowDay &entry : recent) {
        const int weekday = entry.start.date().dayOfWeek();
        focus[weekday] = plus(focus[weekday], entry.stats->focusSeconds);
        drift[weekday] = plus(drift[weekday], entry.stats->driftSeconds);
    }
    int considered = 0;
    int roughest = 0;
    double roughestRatio = 0;
    for (int weekday = 1; weekday <= 7; ++weekday) {
        const qint64 total = plus(focus[weekday], drift[weekday]);
        // A weekday with under half an hour in total is left out, or a few minutes of pure drift
        // would count as the roughest day.
        if (total < 1800)
            continue;
        ++considered;
        // The share of time drifted: 5400 s of focus and 1800 s of drift give 1800 / 7200 = 0.25.
        const double ratio = double(drift[weekday]) / double(std::max<qint64>(total, 1));
        // The first weekday that qualifies is taken even with a ratio of 0; later ones must be
        // strictly worse, so a tie goes to the earlier weekday.
        if (roughest == 0 || ratio > roughestRatio) {
            roughest = weekday;
            roughestRatio = ratio;
        }
    }
    // "Roughest" needs at least two weekdays to compare, and a share above a tenth; exactly 0.1
    // gives no line.
    if (considered < 2 || roughestRatio <= 0.1)
        return std::nullopt;
    return Insight { QStringLiteral("weekday"), QStringLiteral("calendar"),
        locale.dayName(roughest, QLocale::LongFormat) + QStringLiteral("s are your roughest day.") };
}

std::optional<Insight> gatewayInsight(const QList<WindowDay> &recent)
{
    QMap<QString, qint64> counts;
    for (const WindowDay &entry : recent) {
        for (auto it = entry.stats->gateways.cbegin(); it != entry.stats->gateways.cend(); ++it)
            counts[it.key()] = plus(counts.value(it.key()), it.value());
    }
    // The minimum of three is on the sum over the window, so three days with one start each are
    // enough.
    const auto top = largest(counts);
    if (!top || top->second < 3)
        return std::nullopt;
    return Insight { QStringLiteral("gateway"), QStringLiteral("arrow.triangle.branch"),
        QStringLiteral("Drifts usually start from ") + top->first + QStringLiteral(".") };
}

std::optional<Insight> sinkInsight(const QList<WindowDay> &recent)
{
    QMap<QString, qint64> seconds;
    for (const WindowDay &entry : recent) {
        for (auto it = entry.stats->distractions.cbegin(); it != entry.stats->distractions.cend(); ++it)
            seconds[it.key()] = plus(seconds.value(it.key()), it->seconds);
    }
    // Here the sums are seconds, and ten minutes over the whole window is the least worth a line.
    const auto top = largest(seconds);
    if (!top || top->second < 600)
        return std::nullopt;
    return Insight { QStringLiteral("sink"), QStringLiteral("hourglass"),
        top->first + QStringLiteral(" took ") + Fmt::hm(top->second) + QStringLiteral(" in the last two weeks.") };
}

std::optional<Insight> bestInsight(const QMap<QString, DayStats> &days, const QDateTime &now, bool deepOnly)
{
    const std::optional<HourRange> range = bestHours(days, now, deepOnly);
    if (!range)
        return std::nullopt;
    const QString lead = deepOnly ? QStringLiteral("Deep work goes best") : QStringLiteral("Your focus holds best");
    return Insight { QStringLiteral("best"), QStringLiteral("sparkles"),
        lead + QStringLiteral(" ") + rangeText(*range) + QStringLiteral(".") };
}

std::optional<Insight> weekInsight(const QMap<QString, DayStats> &days, const QDateTime &now)
{
    const qint64 thisWeek = focusOver(window(days, 7, now));
    if (thisWeek <= 0)
        return std::nullopt;
    // This week reaches back six days from now and the earlier window ends seven days back, so the
    // two normally meet without sharing a day.
    const qint64 lastWeek = focusOver(window(days, 7, now.addSecs(-week)));
    QString text = Fmt::hm(thisWeek) + QStringLiteral(" focused this week");
    // Under half an hour last week, the percentage would be huge or a division by zero, so the
    // sentence ends without a comparison.
    if (lastWeek < 1800) {
        text += QStringLiteral(".");
    } else {
        // std::round takes halves away from zero: 12.5 → 13, −12.5 → −13.
        const double change = std::round((double(thisWeek) - double(lastWeek)) / double(lastWeek) * 100.0);
        // Converting a double outside the 64-bit range is undefined. The clamp keeps it inside,
        // and also keeps the negation below from overflowing.
        const qint64 percent = qint64(std::clamp(change, -9e18, 9e18));
        // 9000 s after 12000 s gives −25 and reads ", down 25%". No change reads ", up 0%".
        text += percent < 0 ? QStringLiteral(", down ") + QString::number(-percent)
                            : QStringLiteral(", up ") + QString::number(percent);
        text += QStringLiteral("% on last week.");
    }
    return Insight { QStringLiteral("week"), QStringLiteral("chart.bar"), text };
}

} // namespace

QList<WindowDay> window(const QMap<QString, DayStats> &days, int span, const QDateTime &endingAt)
{
    // Both ends are included, so a span of 14 steps back 13 days. A span of zero puts the first
    // day after the last, which yields an empty window.
    const QDate first = LocalTime::of(endingAt.addSecs(-(qint64(span) - 1) * day)).date();
    const QDate last = LocalTime::of(endingAt).date();
    QList<WindowDay> taken;
    if (!first.isValid() || !last.isValid() || first > last)
        return taken;
    // Day keys sort as their dates do, so only the keys between the two ends can be in it; a
    // long history costs no more than two weeks of it.
    const QString lastKey = DayKey::of(last);
    for (auto it = days.lowerBound(DayKey::of(first)); it != days.cend() && it.key() <= lastKey; ++it) {
        const std::optional<QDate> date = DayKey::parse(it.key());
        // A key can sort between the two ends as text without being a date, so each one is parsed
        // and checked again.
        if (!date || *date < first || *date > last)
            continue;
        taken.append(WindowDay { date->startOfDay(), &it.value() });
    }
    return taken;
}

bool hasEnoughData(const QMap<QString, DayStats> &days, const QDateTime &now)
{
    qint64 total = 0;
    int focusDays = 0;
    for (const WindowDay &entry : window(days, recentSpan, now)) {
        total = plus(total, plus(entry.stats->focusSeconds, entry.stats->driftSeconds));
        if (entry.stats->focusSeconds > 0)
            ++focusDays;
    }
    // Both conditions must hold: 3000 s of focus on one day and 600 s on another just pass, while
    // a long single day does not.
    return total >= 3600 && focusDays >= 2;
}

std::optional<HourRange> bestHours(const QMap<QString, DayStats> &days, const QDateTime &now, bool deep)
{
    HourTotals focus {};
    HourTotals drift {};
    for (const WindowDay &entry : window(days, recentSpan, now)) {
        addHours(focus, deep ? entry.stats->deepFocus : entry.stats->hourFocus);
        addHours(drift, deep ? entry.stats->deepDrift : entry.stats->hourDrift);
    }
    std::optional<HourRange> best;
    // Below any possible share of non-negative totals, so the first qualifying pair is taken even
    // when it holds no focus.
    double bestShare = -1.0;
    // Ends at 22 because each step also reads the next hour; 23 is never paired with 0.
    for (int hour = 0; hour < 23; ++hour) {
        const qint64 first = plus(focus[hour], drift[hour]);
        const qint64 second = plus(focus[hour + 1], drift[hour + 1]);
        if (first < 900 || second < 900)
            continue;
        // The two hours are pooled, so the busier one weighs more. With 2700 s focus and 900 s
        // drift, then 1800 s focus and no drift, the share is 4500 / 5400, about 0.83, not the
        // mean of 0.75 and 1.
        const double share = double(plus(focus[hour], focus[hour + 1])) / double(plus(first, second));
        if (share > bestShare) {
            bestShare = share;
            best = HourRange { hour, hour + 1 };
        }
    }
    return best;
}

QList<Insight> insights(const QMap<QString, DayStats> &days, const QDateTime &now, bool deepOnly, const QLocale &locale)
{
    QList<Insight> lines;
    if (!hasEnoughData(days, now))
        return lines;
    const QList<WindowDay> recent = window(days, recentSpan, now);
    // The order in this list is the order on the page. The last two helpers take the whole history
    // because they cut their own windows.
    for (const std::optional<Insight> &line : { hourInsight(recent), weekdayInsight(recent, locale),
             gatewayInsight(recent), sinkInsight(recent), bestInsight(days, now, deepOnly), weekInsight(days, now) }) {
        if (line)
            lines.append(*line);
    }
    return lines;
}

QString clockText(int hour)
{
    return Fmt::minuteOfDay(hour * 60);
}

QString rangeText(const HourRange &range)
{
    // The range ends when its second hour does, hence the + 1: hours 22 and 23 read "22:00–0:00".
    return clockText(range.first) + QStringLiteral("\u2013") + clockText(range.second + 1);
}

} // namespace Patterns
