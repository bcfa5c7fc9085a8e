/*
 * Checks the Patterns functions that turn a map of day keys and DayStats into short sentences
 * about when focus holds and when it drifts. The tables sit right at the limits, often one second
 * or one day to either side, so a shifted limit fails in a row whose name says which. Three of the
 * tables carry an Edit, a function the test body applies to a fresh history before it calls
 * Patterns with the fixed moment `wednesday`. No history is shared between rows. The time zone has
 * to be pinned before day keys are read as local days, which initTestCase does first.
 */
#include "dayviews/Patterns.h"

#include <QTest>

#include <ctime>
#include <functional>
#include <limits>

using History = QMap<QString, DayStats>;
using Edit = std::function<void(History &)>;
// Lets an Edit be a cell of a test table, since addColumn and QFETCH move values as meta types.
// The macro specialises a Qt template, so it must stand at global scope, outside the unnamed
// namespace and ahead of the first use.
Q_DECLARE_METATYPE(Edit)

namespace {

// A Wednesday afternoon; the day keys below are counted back from it.
const QDateTime wednesday(QDate(2026, 3, 11), QTime(15, 0), Qt::UTC);

// Sets the day totals alone. Hour maps, gateways and distractions keep their defaults, so a row
// that needs them has to fill them in itself.
DayStats focused(qint64 focus, qint64 drift = 0)
{
    DayStats day;
    day.focusSeconds = focus;
    day.driftSeconds = drift;
    return day;
}

// Just enough to say anything: an hour of focus over Tuesday and Wednesday, and nothing that
// passes any bar but the week's.
History enough()
{
    // 1800 + 1800 is exactly 3600 s over exactly two focus days. A row that takes away one second
    // or one day therefore falls under the bar at once, and a row that only adds hours or names
    // tests its own limit.
    return { { QStringLiteral("2026-03-10"), focused(1800) }, { QStringLiteral("2026-03-11"), focused(1800) } };
}

// Finds a line by id, so a row can check one kind of insight while the same history brings out
// others beside it.
QString textOf(const QList<Insight> &lines, const QString &id)
{
    for (const Insight &line : lines) {
        if (line.id == id)
            return line.text;
    }
    // A missing line comes back as a null string, which compares equal to the "" that the tables
    // use for "no such line".
    return QString();
}

} // namespace

// Qt Test finds the private slots by name and runs each test once per row of the slot with the
// same name plus _data. Renaming one of such a pair without the other leaves QFETCH with no table
// to read.
class TestPatterns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void window_data();
    void window();
    void enoughData_data();
    void enoughData();
    void bestHours_data();
    void bestHours();
    void insightLines_data();
    void insightLines();
    void insightsComeInTheirOrder();
    void notEnoughMeansNoLinesEvenWithBestHours();
    void clockText_data();
    void clockText();
};

void TestPatterns::initTestCase()
{
    // Day keys are local days: pin the zone so the keys above mean what they say.
    qputenv("TZ", "UTC");
    // Makes the C library read TZ again, so it has to follow the qputenv. `wednesday` was built
    // before main ran, but it names Qt::UTC itself and doesn't depend on this.
    tzset();
}

void TestPatterns::window_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("span");
    QTest::addColumn<QDateTime>("endingAt");
    QTest::addColumn<QStringList>("taken");

    // One second into the day on purpose: 13 times 24 hours back is 00:00:01 on 24 February, later
    // than that day's start. Comparing moments instead of dates would lose the oldest day of the
    // window.
    const QDateTime afterMidnight(QDate(2026, 3, 9), QTime(0, 0, 1), Qt::UTC);
    QTest::newRow("14 days just after midnight: 13 back in, 14 back out") << QStringList { "2026-02-23", "2026-02-24",
        "2026-03-09" } << 14 << afterMidnight << QStringList { "2026-02-24", "2026-03-09" };
    // Seen from 9 March, the 10th is tomorrow, and 30 February doesn't exist. A lenient parser
    // would take "2026-3-08" and "2026-03-08x" for 8 March and list that day more than once.
    QTest::newRow("tomorrow and keys that are no day are passed over")
        << QStringList { "2026-03-10", "2026-03-08", "2026-3-08", "2026-02-30", "2026-03-08x", "" } << 14
        << afterMidnight << QStringList { "2026-03-08" };
    QTest::newRow("oldest first") << QStringList { "2026-03-11", "2026-03-05", "2026-03-08" } << 7 << wednesday
                                  << QStringList { "2026-03-05", "2026-03-08", "2026-03-11" };
    // Seven days before `wednesday` is 4 March, so a span of 7 runs from 26 February to 4 March
    // with both ends in. 25 February is a day too old and 5 March is already the future.
    QTest::newRow("a week back from a week ago")
        << QStringList { "2026-02-25", "2026-02-26", "2026-03-04", "2026-03-05" } << 7 << wednesday.addDays(-7)
        << QStringList { "2026-02-26", "2026-03-04" };
    QTest::newRow("span 1 is today alone")
        << QStringList { "2026-03-10", "2026-03-11" } << 1 << wednesday << QStringList { "2026-03-11" };
}

void TestPatterns::window()
{
    QFETCH(QStringList, keys);
    QFETCH(int, span);
    QFETCH(QDateTime, endingAt);
    QFETCH(QStringList, taken);

    History history;
    for (const QString &key : keys)
        history.insert(key, focused(60));
    QStringList got;
    QDateTime previous;
    for (const Patterns::WindowDay &entry : Patterns::window(history, span, endingAt)) {
        // Strictly rising starts rule out a wrong order and a day listed twice. The first entry
        // passes because a default QDateTime is invalid.
        QVERIFY(!previous.isValid() || previous < entry.start);
        previous = entry.start;
        got << entry.start.date().toString(Qt::ISODate);
        // An entry starts at local midnight, whatever the time of day in endingAt.
        QCOMPARE(entry.start.time(), QTime(0, 0));
    }
    QCOMPARE(got, taken);
}

void TestPatterns::enoughData_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("expected");

    QTest::newRow("empty history") << Edit([](History &h) { h.clear(); }) << false;
    QTest::newRow("3600 s over two focus days") << Edit([](History &) {}) << true;
    // 1800 + 1799 = 3599 s, one second short, with both days still counting as focus days.
    QTest::newRow("3599 s over two focus days")
        << Edit([](History &h) { h[QStringLiteral("2026-03-11")].focusSeconds = 1799; }) << false;
    // 1 + 3000 + 599 = 3600 s. One second of focus is enough to make Tuesday a focus day, and its
    // drift fills up the hour.
    QTest::newRow("drift counts towards the hour") << Edit([](History &h) {
        h[QStringLiteral("2026-03-10")] = focused(1, 3000);
        h[QStringLiteral("2026-03-11")] = focused(599);
    }) << true;
    // The total is still 3600 s, but Tuesday now holds drift alone. Two days must have focus of
    // their own, so the sum by itself doesn't carry it.
    QTest::newRow("all focus on one day")
        << Edit([](History &h) { h[QStringLiteral("2026-03-10")] = focused(0, 1800); }) << false;
    // Tuesday goes out as its replacement comes in. Were it left in, the history would pass
    // whether or not the new day counted; the same holds for the two rows after this one.
    QTest::newRow("tomorrow does not count") << Edit([](History &h) {
        h.remove(QStringLiteral("2026-03-10"));
        h[QStringLiteral("2026-03-12")] = focused(1800);
    }) << false;
    QTest::newRow("14 days back does not count") << Edit([](History &h) {
        h.remove(QStringLiteral("2026-03-10"));
        h[QStringLiteral("2026-02-25")] = focused(1800);
    }) << false;
    // The 14 days ending on 11 March begin on 26 February, so this is the oldest day that counts
    // and the row before it is the first that doesn't.
    QTest::newRow("13 days back counts") << Edit([](History &h) {
        h.remove(QStringLiteral("2026-03-10"));
        h[QStringLiteral("2026-02-26")] = focused(1800);
    }) << true;
    // Summed with wrapping, two huge days would go negative and say "not enough".
    QTest::newRow("huge hand-edited days saturate") << Edit([](History &h) {
        h[QStringLiteral("2026-03-10")] = focused(std::numeric_limits<qint64>::max());
        h[QStringLiteral("2026-03-11")] = focused(std::numeric_limits<qint64>::max());
    }) << true;
}

void TestPatterns::enoughData()
{
    QFETCH(Edit, edit);
    QFETCH(bool, expected);
    // Built anew for each row, because the edit changes it in place.
    History history = enough();
    edit(history);
    QCOMPARE(Patterns::hasEnoughData(history, wednesday), expected);
}

void TestPatterns::bestHours_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("deep");
    QTest::addColumn<int>("lower"); // -1 for none

    using Hours = QMap<QString, qint64>;
    // Builds an edit that fills one day's focus and drift maps. It captures by value since the
    // edit runs in the test body, after this function and its locals are gone.
    const auto on = [](const QString &key, Hours focus, Hours drift, bool deep = false) {
        return Edit([=](History &h) {
            DayStats &day = h[key];
            (deep ? day.deepFocus : day.hourFocus) = focus;
            (deep ? day.deepDrift : day.hourDrift) = drift;
        });
    };
    QTest::newRow("no hours") << Edit([](History &) {}) << false << -1;
    // The 900 s bar is on focus and drift together, hour by hour. Hour 10 has drift alone and
    // still qualifies, so 9 and 10 form a pair.
    QTest::newRow("900 s in both hours") << on("2026-03-11", { { "9", 900 } }, { { "10", 900 } }) << false << 9;
    QTest::newRow("899 s in one of them") << on("2026-03-11", { { "9", 900 } }, { { "10", 899 } }) << false << -1;
    // Hour 9 reaches its bar only as 450 s of focus on one day plus 450 s of drift on another, so
    // sums have to run over the whole window before the bar is applied.
    QTest::newRow("summed over days") << Edit([](History &h) {
        h[QStringLiteral("2026-03-01")].hourFocus = { { "9", 450 }, { "10", 900 } };
        h[QStringLiteral("2026-03-11")].hourDrift = { { "9", 450 } };
    }) << false << 9;
    // The pair from 9 has 1800 s of focus in 2700 s, a share of about 0.67. The pair from 14 has
    // 3600 in 3600, a share of 1, and wins.
    QTest::newRow("higher share wins") << on(
        "2026-03-11", { { "9", 900 }, { "10", 900 }, { "14", 1800 }, { "15", 1800 } }, { { "9", 900 } })
                                       << false << 14;
    // Both pairs have a share of 1. The keys are strings, and as text "14" sorts before "3", so
    // taking the earlier pair means comparing hours as numbers.
    QTest::newRow("equal shares: the earlier pair")
        << on("2026-03-11", { { "14", 900 }, { "15", 900 }, { "3", 900 }, { "4", 900 } }, {}) << false << 3;
    // The last pair a day can have; there is no pair of 23 and 0.
    QTest::newRow("22 and 23") << on("2026-03-11", { { "22", 1000 }, { "23", 1000 } }, {}) << false << 22;
    // Both kinds of map hold a valid pair, so reading the wrong one would answer 9 instead of 13.
    QTest::newRow("deep uses the deep maps") << Edit([](History &h) {
        h[QStringLiteral("2026-03-11")].hourFocus = { { "9", 900 }, { "10", 900 } };
        h[QStringLiteral("2026-03-11")].deepFocus = { { "13", 900 }, { "14", 900 } };
    }) << true << 13;
    QTest::newRow("a zero-padded or signed key is still its hour")
        << on("2026-03-11", { { "07", 900 }, { "+8", 900 } }, {}) << false << 7;
    // Only 23, 0 and 8 are hours here, and no two of them are neighbours. Each bad key would make
    // a pair if let in: 24 beside 23, -1 beside 0, or "7h" read as 7 beside 8.
    QTest::newRow("keys that are no hour of the day are passed over") << on("2026-03-11",
        { { "24", 900 }, { "-1", 900 }, { "23", 900 }, { "0", 900 }, { "7h", 900 }, { "", 900 }, { " 8", 900 },
            { "8", 900 }, { "+", 900 }, { "99999999999999999999", 900 } },
        {}) << false << -1;
    QTest::newRow("days out of the window are passed over")
        << on("2026-02-25", { { "9", 900 }, { "10", 900 } }, {}) << false << -1;
    QTest::newRow("tomorrow is passed over") << on("2026-03-12", { { "9", 900 }, { "10", 900 } }, {}) << false << -1;
    // Added with wrapping, twice the largest number is -2, which is under the 900 s bar, and no
    // range would come out.
    QTest::newRow("huge values saturate instead of wrapping") << Edit([](History &h) {
        const qint64 huge = std::numeric_limits<qint64>::max();
        h[QStringLiteral("2026-03-10")].hourFocus = { { "5", huge }, { "6", huge } };
        h[QStringLiteral("2026-03-11")].hourFocus = { { "5", huge }, { "6", huge } };
    }) << false << 5;
}

void TestPatterns::bestHours()
{
    QFETCH(Edit, edit);
    QFETCH(bool, deep);
    QFETCH(int, lower);
    // Starts empty and not from enough(): bestHours has its own bar for each hour and doesn't ask
    // for an hour of data overall. The edits create the days they touch through operator[].
    History history;
    edit(history);
    const std::optional<Patterns::HourRange> range = Patterns::bestHours(history, wednesday, deep);
    if (lower < 0) {
        QCOMPARE(range, std::nullopt);
    } else {
        // Has to come before the range is read. QVERIFY leaves the function when it fails, so an
        // empty optional is never dereferenced.
        QVERIFY(range.has_value());
        QCOMPARE(range->first, lower);
        QCOMPARE(range->second, lower + 1);
    }
}

void TestPatterns::insightLines_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("deepOnly");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text"); // empty: no such line

    const auto day = [](const char *key) { return QString::fromLatin1(key); };
    // Changes only the hour map and leaves the focus from enough() in place, so the history still
    // has enough data and the hour line hangs on its own 300 s limit.
    const auto drift = [=](QMap<QString, qint64> hours) {
        return Edit([=](History &h) { h[day("2026-03-11")].hourDrift = hours; });
    };
    QTest::newRow("hour: 300 s") << drift({ { "15", 300 } }) << false << "hour"
                                 << "You drift most around 15:00.";
    QTest::newRow("hour: 299 s") << drift({ { "15", 299 } }) << false << "hour"
                                 << "";
    // As strings "15" comes before "9", so keeping the first key met in the map would name the
    // wrong hour.
    QTest::newRow("hour: equal totals keep the earlier hour")
        << drift({ { "15", 400 }, { "9", 400 } }) << false << "hour"
        << "You drift most around 9:00.";
    // Hour 14 has 200 + 200 = 400 s over two days and beats the 300 s of hour 16, though on
    // Wednesday alone hour 16 leads.
    QTest::newRow("hour: summed over days") << Edit([=](History &h) {
        h[day("2026-03-10")].hourDrift = { { "14", 200 } };
        h[day("2026-03-11")].hourDrift = { { "14", 200 }, { "16", 300 } };
    }) << false << "hour"
                                            << "You drift most around 14:00.";
    QTest::newRow("hour: not a real hour") << drift({ { "24", 5000 } }) << false << "hour"
                                           << "";
    QTest::newRow("hour: deep only still reads all drift") << drift({ { "15", 300 } }) << true << "hour"
                                                           << "You drift most around 15:00.";

    // Wednesday drifts 1800 of 3600 s, a ratio of 0.5, against none on Tuesday. The limit for a
    // weekday is on focus and drift together.
    QTest::newRow("weekday: roughest of two")
        << Edit([=](History &h) { h[day("2026-03-11")] = focused(1800, 1800); }) << false << "weekday"
        << "Wednesdays are your roughest day.";
    // Wednesday has 1000 + 800 = 1800 s, right on the limit. Monday's 1000 s is below it and stays
    // out of the comparison.
    QTest::newRow("weekday: exactly 1800 s counts") << Edit([=](History &h) {
        h[day("2026-03-10")] = focused(1800);
        h[day("2026-03-11")] = focused(1000, 800);
        h[day("2026-03-09")] = focused(1000);
    }) << false << "weekday"
                                                    << "Wednesdays are your roughest day.";
    // Tuesday misses the limit by one second. Wednesday is then alone, and a roughest day needs a
    // second weekday to be compared with.
    QTest::newRow("weekday: only one weekday has enough") << Edit([=](History &h) {
        h[day("2026-03-10")] = focused(1799);
        h[day("2026-03-11")] = focused(1000, 1000);
    }) << false << "weekday"
                                                          << "";
    // 200 of 2000 s is 0.1 exactly, and the ratio has to be above that for a line.
    QTest::newRow("weekday: a ratio of exactly 0.1")
        << Edit([=](History &h) { h[day("2026-03-11")] = focused(1800, 200); }) << false << "weekday"
        << "";
    // The two Tuesdays make 400 s of drift in 2200, about 0.18, ahead of Wednesday's 300 in 2100,
    // about 0.14. Without the older Tuesday it would be 100 in 1900, and Wednesday would win.
    QTest::newRow("weekday: the same weekday of two weeks adds up") << Edit([=](History &h) {
        h[day("2026-03-10")] = focused(1800, 100);
        h[day("2026-03-03")] = focused(0, 300); // too little alone, enough added to the other Tuesday
        h[day("2026-03-11")] = focused(1800, 300);
    }) << false << "weekday"
                                                                    << "Tuesdays are your roughest day.";

    // Slack's count is split over two days so that it has to be summed. Mail stays at 2, under the
    // limit of 3, and must not produce a line of its own.
    const auto gateways = [=](qint64 first, qint64 second) {
        return Edit([=](History &h) {
            h[day("2026-03-10")].gateways = { { "Slack", first } };
            h[day("2026-03-11")].gateways = { { "Slack", second }, { "Mail", 2 } };
        });
    };
    QTest::newRow("gateway: 3 over two days") << gateways(2, 1) << false << "gateway"
                                              << "Drifts usually start from Slack.";
    QTest::newRow("gateway: 2") << gateways(1, 1) << false << "gateway"
                                << "";

    const auto sink = [=](qint64 seconds) {
        return Edit([=](History &h) {
            DistractionStat stat;
            stat.count = 1;
            stat.seconds = seconds;
            h[day("2026-03-11")].distractions = { { "YouTube", stat } };
        });
    };
    QTest::newRow("sink: 600 s") << sink(600) << false << "sink"
                                 << "YouTube took 10m in the last two weeks.";
    QTest::newRow("sink: 599 s") << sink(599) << false << "sink"
                                 << "";
    // 12000 s is 3 × 3600 + 1200, so 3h 20m; from an hour on, the text has both parts.
    QTest::newRow("sink: hours") << sink(12000) << false << "sink"
                                 << "YouTube took 3h 20m in the last two weeks.";

    // The deep hours differ from the hours of all work, so the text shows which maps were read.
    // Without them, deepOnly gives no line and doesn't fall back to all work.
    const auto hours = [=](bool deep) {
        return Edit([=](History &h) {
            h[day("2026-03-11")].hourFocus = { { "9", 900 }, { "10", 900 } };
            if (deep)
                h[day("2026-03-11")].deepFocus = { { "22", 900 }, { "23", 900 } };
        });
    };
    QTest::newRow("best: all work") << hours(false) << false << "best"
                                    << "Your focus holds best 9:00\u201311:00.";
    QTest::newRow("best: deep work") << hours(true) << true << "best"
                                     << "Deep work goes best 22:00\u20130:00.";
    QTest::newRow("best: none") << hours(false) << true << "best"
                                << "";

    const auto weeks = [=](qint64 thisWeek, qint64 lastWeek) {
        return Edit([=](History &h) {
            h.clear();
            // The 2000 s of drift only lift the history over the hour it needs: weeks(1000, 2000)
            // has 3000 s of focus and would say nothing otherwise. The week line counts focus, so
            // the drift doesn't show in it.
            h[day("2026-03-10")] = focused(thisWeek / 2, 2000);
            h[day("2026-03-11")] = focused(thisWeek - thisWeek / 2);
            h[day("2026-03-03")] = focused(lastWeek);
        });
    };
    // With 1799 s last week the comparison is left out; from 1800 s on it would be made.
    QTest::newRow("week: last week under half an hour") << weeks(3600, 1799) << false << "week"
                                                        << "1h 0m focused this week.";
    QTest::newRow("week: no change") << weeks(2000, 2000) << false << "week"
                                     << "33m focused this week, up 0% on last week.";
    QTest::newRow("week: down 50%") << weeks(1000, 2000) << false << "week"
                                    << "16m focused this week, down 50% on last week.";
    // 250 more on 2000 is 12.5%, shown as 13. The duration is cut and not rounded: 2250 s is 37.5
    // minutes, shown as 37m.
    QTest::newRow("week: up 12.5% rounds away from zero") << weeks(2250, 2000) << false << "week"
                                                          << "37m focused this week, up 13% on last week.";
    // -12.5% also becomes 13 and not 12, so halves round by size, whatever the sign.
    QTest::newRow("week: down 12.5% rounds away from zero") << weeks(1750, 2000) << false << "week"
                                                            << "29m focused this week, down 13% on last week.";
    QTest::newRow("week: up 25%") << weeks(12000, 9600) << false << "week"
                                  << "3h 20m focused this week, up 25% on last week.";
    // 3600 s over two days is enough data, so the line is missing because this week has no focus
    // and not because the whole history was turned down.
    QTest::newRow("week: nothing this week") << Edit([=](History &h) {
        h.clear();
        h[day("2026-03-02")] = focused(1800);
        h[day("2026-03-03")] = focused(1800);
    }) << false << "week"
                                             << "";
}

void TestPatterns::insightLines()
{
    QFETCH(Edit, edit);
    QFETCH(bool, deepOnly);
    QFETCH(QString, id);
    QFETCH(QString, text);
    History history = enough();
    edit(history);
    // The locale is passed in so that the expected English weekday names don't depend on the
    // machine.
    const QList<Insight> lines = Patterns::insights(history, wednesday, deepOnly, QLocale(QLocale::English));
    QCOMPARE(textOf(lines, id), text);
    // Checked on every row, whichever line it is about: an id appears at most once in a list,
    // which textOf also leans on when it stops at the first match.
    QSet<QString> ids;
    for (const Insight &line : lines) {
        QVERIFY2(!ids.contains(line.id), qPrintable(line.id));
        ids.insert(line.id);
    }
}

void TestPatterns::insightsComeInTheirOrder()
{
    // One history that passes every line's limit at once. Focus is 3000 + 1800 = 4800 s, hence 1h
    // 20m, and with no days from last week the week line has no comparison.
    History history;
    DayStats tuesday = focused(3000, 300);
    tuesday.hourFocus = { { "9", 900 }, { "10", 900 } };
    DayStats wednesdayStats = focused(1800, 1800);
    wednesdayStats.hourDrift = { { "15", 1800 } };
    wednesdayStats.gateways = { { "Slack", 4 } };
    DistractionStat stat;
    stat.seconds = 1800;
    wednesdayStats.distractions = { { "Reddit", stat } };
    history[QStringLiteral("2026-03-10")] = tuesday;
    history[QStringLiteral("2026-03-11")] = wednesdayStats;

    const QList<Insight> lines = Patterns::insights(history, wednesday, false, QLocale(QLocale::English));
    const QList<Insight> expected {
        { "hour", "clock", "You drift most around 15:00." },
        { "weekday", "calendar", "Wednesdays are your roughest day." },
        { "gateway", "arrow.triangle.branch", "Drifts usually start from Slack." },
        { "sink", "hourglass", "Reddit took 30m in the last two weeks." },
        { "best", "sparkles", "Your focus holds best 9:00\u201311:00." },
        { "week", "chart.bar", "1h 20m focused this week." },
    };
    // Compares the whole list, so a swapped order or an extra line fails here even where the rows
    // of insightLines would still pass.
    QCOMPARE(lines, expected);
}

void TestPatterns::notEnoughMeansNoLinesEvenWithBestHours()
{
    History history;
    // 10800 s in all, three times the hour needed, but on a single day. bestHours answers all the
    // same, while insights gives an empty list: enough data is a gate in front of all lines, the
    // best hours included.
    DayStats day = focused(7200, 3600);
    day.hourFocus = { { "9", 3600 }, { "10", 3600 } };
    day.hourDrift = { { "11", 3600 } };
    history[QStringLiteral("2026-03-11")] = day;
    QVERIFY(Patterns::bestHours(history, wednesday, false).has_value());
    QVERIFY(!Patterns::hasEnoughData(history, wednesday));
    QCOMPARE(Patterns::insights(history, wednesday, false), QList<Insight>());
    QCOMPARE(Patterns::insights(History(), wednesday, false), QList<Insight>());
}

void TestPatterns::clockText_data()
{
    QTest::addColumn<int>("lower");
    QTest::addColumn<QString>("range");
    QTest::newRow("morning") << 9 << "9:00\u201311:00";
    QTest::newRow("midnight") << 0 << "0:00\u20132:00";
    QTest::newRow("late evening wraps") << 22 << "22:00\u20130:00";
}

void TestPatterns::clockText()
{
    QFETCH(int, lower);
    QFETCH(QString, range);
    // The range holds the two hours themselves, both included, and the text ends where the second
    // one ends: {9, 10} reads 9:00 to 11:00. For {22, 23} that end is 24, written as 0:00.
    QCOMPARE(Patterns::rangeText({ lower, lower + 1 }), range);
}

// Patterns needs no window, so a core application will do and the test runs without a display. The
// moc output is included below because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestPatterns)
#include "TestPatterns.moc"
