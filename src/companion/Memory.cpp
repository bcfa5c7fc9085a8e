/*
 * Finds patterns in the day history for one caught label and words them as a short remark.
 * Memory::facts gathers the numbers by looking up day keys backwards from the local date, and
 * Voice::memory turns them into sentences in the tone of the personality. The two share only the
 * MemoryFacts value, so the wording never touches the history itself. Remarks are collected in
 * order of importance and cut to two at the end.
 */
#include "companion/Memory.h"

#include "companion/LineTemplate.h"
#include "companion/Voice.h"
#include "sensing/WorkSchedule.h"
#include "storage/DayKey.h"
#include "storage/LocalTime.h"

#include <QStringList>

#include <array>

namespace {

// How far back the weekday habit looks: four of each weekday.
constexpr int habitLookBackDays = 28;
// Bounds the backward walk, so a longer run is still reported as 14.
constexpr int longestRun = 14;

// An entry whose count is 0 is treated like a missing one, so a label merely listed for a day is
// no hit.
bool hasLabel(const DayStats &day, const QString &label)
{
    const auto tally = day.distractions.constFind(label);
    return tally != day.distractions.constEnd() && tally->count >= 1;
}

// Whether the label keeps coming back on today's weekday: at least two hits on that weekday, on at
// least half of those recorded days, and clearly more often (by a quarter) than on other days.
// Days without a record are not days at all here. Compared in whole numbers so that a tie such as
// 1/2 against 1/4 + 1/4 stays a tie.
bool isWeekdayHabit(const QString &label, const QDate &today, const QMap<QString, DayStats> &days)
{
    const int weekday = WorkSchedule::weekday(today);
    qint64 sameDays = 0, sameHits = 0, otherDays = 0, otherHits = 0;
    // Starting at 1 leaves today out: the habit must already show in earlier days, and today's
    // catch cannot help to prove it.
    for (int back = 1; back <= habitLookBackDays; ++back) {
        const QDate date = today.addDays(-back);
        if (!date.isValid())
            continue;
        const auto record = days.constFind(DayKey::of(date));
        if (record == days.constEnd())
            continue;
        const bool hit = hasLabel(*record, label);
        if (WorkSchedule::weekday(date) == weekday) {
            ++sameDays;
            sameHits += hit ? 1 : 0;
        } else {
            ++otherDays;
            otherHits += hit ? 1 : 0;
        }
    }
    // Two hits are needed so that a single recorded day, 1 of 1, does not make a habit. The last
    // test is hits/days < 1/2 without a division: 2 of 4 passes, 2 of 5 does not.
    if (sameDays == 0 || sameHits < 2 || 2 * sameHits < sameDays)
        return false;
    // With no other days their rate is taken as 0, leaving sameHits/sameDays > 1/4. The general
    // formula below would compare 0 with 0 here and always say no.
    if (otherDays == 0)
        return 4 * sameHits > sameDays;
    // sameHits/sameDays > otherHits/otherDays + 1/4, times 4 · sameDays · otherDays.
    return 4 * sameHits * otherDays > 4 * otherHits * sameDays + sameDays * otherDays;
}

// Walks back from yesterday until a day lacks the label. Unlike in the weekday habit, a day
// without a record is not skipped but ends the run, so a day off breaks it.
int daysInARow(const QString &label, const QDate &today, const QMap<QString, DayStats> &days)
{
    int run = 0;
    for (QDate date = today.addDays(-1); run < longestRun && date.isValid(); date = date.addDays(-1)) {
        const auto record = days.constFind(DayKey::of(date));
        if (record == days.constEnd() || !hasLabel(*record, label))
            break;
        ++run;
    }
    return run;
}

} // namespace

namespace Memory {

QString ordinal(qint64 count)
{
    static const std::array<QString, 10> words = { QStringLiteral("First"), QStringLiteral("Second"),
        QStringLiteral("Third"), QStringLiteral("Fourth"), QStringLiteral("Fifth"), QStringLiteral("Sixth"),
        QStringLiteral("Seventh"), QStringLiteral("Eighth"), QStringLiteral("Ninth"), QStringLiteral("Tenth") };
    if (count <= 0)
        return {};
    if (count <= 10)
        return words[std::size_t(count - 1)];
    // 11, 12 and 13 take "th" in every hundred, so the last two digits are tested before the last
    // one: 112 gives "112th", but 122 gives "122nd".
    const qint64 lastTwo = count % 100;
    const char *suffix = "th";
    if (lastTwo < 11 || lastTwo > 13) {
        switch (count % 10) {
        case 1:
            suffix = "st";
            break;
        case 2:
            suffix = "nd";
            break;
        case 3:
            suffix = "rd";
            break;
        default:
            break;
        }
    }
    return QString::number(count) + QLatin1String(suffix);
}

MemoryFacts facts(const QString &label, const DayStats &today, const QMap<QString, DayStats> &days,
    const QDateTime &now, qint64 streakLost, const QLocale &locale)
{
    MemoryFacts result;
    // These two need no date, so they are filled in even when now is invalid and the history
    // cannot be searched.
    result.todayCount = today.distractions.value(label).count;
    result.streakLost = streakLost;

    // Today is the local date of now, the same date its day key names.
    const QDate date = LocalTime::of(now).date();
    if (!date.isValid())
        return result;
    if (isWeekdayHabit(label, date, days))
        result.weekdayHabit = locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
    result.daysInARow = daysInARow(label, date, days);
    return result;
}

} // namespace Memory

// Collects up to three remarks in a fixed order: the lost streak, today's count, then earlier
// days. Each has its own threshold, and when none is reached the result is nullopt rather than an
// empty text.
std::optional<QString> Voice::memory(const MemoryFacts &facts, const QString &label) const
{
    using P = Personality;
    QStringList remarks;

    // A streak of one or two clean sessions is too short to mention.
    if (facts.streakLost >= 3) {
        const LineValues values { .n = QString::number(facts.streakLost) };
        switch (personality) {
        case P::supportive:
        case P::paperclip:
            remarks.append(fillLine(u"That was a {n}-session clean streak. We'll start another.", values));
            break;
        case P::deadpan:
            remarks.append(fillLine(u"CLEAN STREAK OF {n} TERMINATED.", values));
            break;
        case P::drillSergeant:
            remarks.append(fillLine(u"{n} CLEAN SESSIONS. THROWN AWAY.", values));
            break;
        case P::duchess:
            remarks.append(fillLine(u"And there goes a {n}-session streak. Pity.", values));
            break;
        case P::passiveAggressive:
        case P::gremlin:
        case P::unhinged:
        case P::grandpa:
            remarks.append(fillLine(u"That ends a {n}-session clean streak.", values));
            break;
        }
    }

    // Speaks up from the second time today. A count of 3 and the label "chess" give "Third chess
    // today.", and the capital placeholders give "THIRD CHESS TODAY".
    if (facts.todayCount >= 2) {
        const LineValues values {
            .label = label, .n = QString::number(facts.todayCount), .ordinal = Memory::ordinal(facts.todayCount)
        };
        switch (personality) {
        case P::gremlin:
            remarks.append(fillLine(u"{ORDINAL} {LABEL} TODAY. i'm keeping count.", values));
            break;
        case P::drillSergeant:
            remarks.append(fillLine(u"{ORDINAL} {LABEL} TODAY, PRIVATE!", values));
            break;
        case P::deadpan:
            remarks.append(fillLine(u"{LABEL} INCIDENT NO. {n} TODAY.", values));
            break;
        default:
            remarks.append(fillLine(u"{ordinal} {label} today.", values));
            break;
        }
    }

    // At most one remark about earlier days: the weekday habit before a run before yesterday alone.
    if (facts.weekdayHabit) {
        const LineValues values { .day = *facts.weekdayHabit };
        switch (personality) {
        case P::supportive:
        case P::paperclip:
            remarks.append(fillLine(u"{day}s seem to be hard. That's okay.", values));
            break;
        case P::deadpan:
            remarks.append(fillLine(u"PATTERN: {DAY}.", values));
            break;
        case P::grandpa:
            remarks.append(fillLine(u"Every {day}, kid. Like clockwork.", values));
            break;
        case P::drillSergeant:
            remarks.append(fillLine(u"EVERY {DAY}!", values));
            break;
        case P::duchess:
            remarks.append(fillLine(u"A {day} habit, I see.", values));
            break;
        case P::passiveAggressive:
        case P::gremlin:
        case P::unhinged:
            remarks.append(fillLine(u"It's a {day} thing, isn't it.", values));
            break;
        }
    } else if (facts.daysInARow >= 2) {
        // Today counts as one of the days.
        const LineValues values { .n = QString::number(qint64(facts.daysInARow) + 1) };
        switch (personality) {
        case P::grandpa:
            remarks.append(fillLine(u"{n} days runnin' now.", values));
            break;
        case P::deadpan:
            remarks.append(fillLine(u"CONSECUTIVE DAYS: {n}.", values));
            break;
        default:
            remarks.append(fillLine(u"{n} days in a row now.", values));
            break;
        }
    } else if (facts.daysInARow == 1 && facts.todayCount < 2) {
        remarks.append(personality == P::deadpan ? QStringLiteral("ALSO LOGGED YESTERDAY.")
                                                 : QStringLiteral("Same as yesterday."));
    }

    if (remarks.isEmpty())
        return std::nullopt;
    // When all three remarks exist, the one about earlier days is dropped, because it was appended
    // last.
    return remarks.mid(0, 2).join(QLatin1Char(' '));
}
