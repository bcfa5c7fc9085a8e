/*
 * Checks two halves of one feature: Memory::facts, which condenses a label's day-by-day history
 * into a few facts, and Voice::memory, which words those facts as a remark or stays silent. The
 * history tests list days as offsets back from one fixed Tuesday, build a map of DayStats from
 * them and compare single facts. The remark tests skip that stage and fill MemoryFacts by hand,
 * and the last test runs both halves in sequence. The clock reading is built from local time, so
 * the time zone set in initTestCase has to be in place before now() is first called.
 */
#include "companion/Memory.h"
#include "companion/Voice.h"
#include "storage/DayKey.h"
#include "MetaTypes.h"

#include <QTest>

#include <ctime>

// Lets QTest carry MemoryFacts in a data column, as remarks_data() does; it has to stand outside
// the anonymous namespace and before the first use.
Q_DECLARE_METATYPE(MemoryFacts)

namespace {

// The braces and the %2 look like placeholders on purpose of the check: the expected remarks hold
// them unchanged apart from letter case, so a label that was itself expanded while being filled in
// would fail.
const QString label = QStringLiteral("y{task}ube %2");
// A Tuesday, late in the evening in New York: already Wednesday in UTC, so a date taken from the
// wrong clock shows up as the wrong weekday and the wrong day keys.
const QDate today(2024, 5, 14);
// A function rather than a constant, because the conversion uses the local time zone and a
// constant would be computed before initTestCase sets it. 21:30 on 14 May in New York is 01:30 UTC
// on 15 May.
QDateTime now()
{
    return QDateTime(today, QTime(21, 30)).toUTC();
}

// A day with a single entry. A count of 0 still inserts the entry, which is how a tally standing
// at 0 differs from a recorded day that lacks the label.
DayStats dayWith(const QString &name, qint64 count)
{
    DayStats day;
    day.distractions.insert(name, DistractionStat { .count = count, .seconds = 30 * count, .bundleID = std::nullopt });
    return day;
}

// A history by days before today: days with the label, recorded days without it, and days whose
// tally for the label stands at 0.
QMap<QString, DayStats> history(const QList<int> &hits, const QList<int> &without = {}, const QList<int> &zero = {})
{
    // Insertion replaces what a key already holds, so for an offset named in several lists the
    // later loop wins: a zero over a day without, a hit over both. Offsets in none of the lists
    // get no entry at all, which makes them unrecorded days.
    QMap<QString, DayStats> days;
    for (const int back : without)
        days.insert(DayKey::of(today.addDays(-back)), dayWith(QStringLiteral("news"), 2));
    for (const int back : zero)
        days.insert(DayKey::of(today.addDays(-back)), dayWith(label, 0));
    for (const int back : hits)
        days.insert(DayKey::of(today.addDays(-back)), dayWith(label, 1));
    return days;
}

// Both ends are included, so range(1, 14) gives 14 days; a start beyond the end gives an empty
// list.
QList<int> range(int from, int to)
{
    QList<int> days;
    for (int back = from; back <= to; ++back)
        days.append(back);
    return days;
}

// Today's tally is empty and the lost streak is 0, so only the weekday habit and the run of days
// can come out of the history. The C locale keeps weekday names in English whatever the machine's
// settings.
MemoryFacts factsFor(const QMap<QString, DayStats> &days, const QLocale &locale = QLocale::c())
{
    return Memory::facts(label, DayStats(), days, now(), 0, locale);
}

// The lost streak comes first and today's count second, unlike the order of the fields below. Both
// are qint64, so swapped arguments would still compile.
MemoryFacts made(qint64 streakLost, qint64 todayCount, std::optional<QString> habit, int daysInARow)
{
    return MemoryFacts {
        .todayCount = todayCount, .weekdayHabit = habit, .daysInARow = daysInARow, .streakLost = streakLost
    };
}

} // namespace

class TestMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this before the first test. Setting TZ alone may not reach a C library that has
    // already read it, hence tzset(). On a machine running in UTC the evening would otherwise fall
    // on the same date in both clocks, and a mix-up of the two would go unnoticed.
    void initTestCase()
    {
        qputenv("TZ", "America/New_York");
        tzset();
    }
    void ordinal_data();
    void ordinal();
    void todayOnly();
    void weekdayHabit_data();
    void weekdayHabit();
    void weekdayNameFollowsTheLocale();
    void daysInARow_data();
    void daysInARow();
    void remarks_data();
    void remarks();
    void fromHistoryToRemark();
};

void TestMemory::ordinal_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");

    // Words up to ten, digits with a suffix from 11 on.
    const QStringList words { QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third"),
        QStringLiteral("Fourth"), QStringLiteral("Fifth"), QStringLiteral("Sixth"), QStringLiteral("Seventh"),
        QStringLiteral("Eighth"), QStringLiteral("Ninth"), QStringLiteral("Tenth") };
    for (int n = 1; n <= 10; ++n)
        QTest::addRow("%d", n) << qint64(n) << words[n - 1];
    // Numbers ending in 11, 12 or 13 take "th" in any hundred, as in 111 and 1011, while 21, 101
    // and 1001 go by their last digit.
    const QList<std::pair<qint64, const char *>> numbers { { 11, "11th" }, { 12, "12th" }, { 13, "13th" },
        { 14, "14th" }, { 20, "20th" }, { 21, "21st" }, { 22, "22nd" }, { 23, "23rd" }, { 24, "24th" },
        { 100, "100th" }, { 101, "101st" }, { 102, "102nd" }, { 103, "103rd" }, { 111, "111th" }, { 112, "112th" },
        { 113, "113th" }, { 121, "121st" }, { 1011, "1011th" }, { 1001, "1001st" }, { 10000002, "10000002nd" } };
    for (const auto &[n, text] : numbers)
        QTest::addRow("%lld", n) << n << QString::fromLatin1(text);
    // A null QString compares equal to an empty one, so either result passes for counts below 1.
    QTest::newRow("0 has none") << qint64(0) << QString();
    QTest::newRow("negative has none") << qint64(-3) << QString();
}

void TestMemory::ordinal()
{
    QFETCH(qint64, count);
    QFETCH(QString, expected);
    QCOMPARE(Memory::ordinal(count), expected);
}

void TestMemory::todayOnly()
{
    // Three for the label and eight for another one: the expected count of 3 shows that tallies
    // are looked up by label and not summed.
    DayStats todayStats = dayWith(label, 3);
    todayStats.distractions.insert(
        QStringLiteral("news"), DistractionStat { .count = 8, .seconds = 0, .bundleID = std::nullopt });
    // The history's own copy of today is not what counts, and today is no earlier day.
    QMap<QString, DayStats> days;
    days.insert(DayKey::of(today), dayWith(label, 9));

    const MemoryFacts facts = Memory::facts(label, todayStats, days, now(), 7);
    // The 7 passes through as the lost streak. The 9 stored under today's key changes nothing: no
    // count of 9, no run of days, and no Tuesday habit although today is a Tuesday.
    QCOMPARE(facts, made(7, 3, std::nullopt, 0));
    QCOMPARE(Memory::facts(QStringLiteral("YouTube"), todayStats, days, now(), 0), made(0, 0, std::nullopt, 0));
    QCOMPARE(Memory::facts(label, DayStats(), {}, now(), 0), made(0, 0, std::nullopt, 0));
}

void TestMemory::weekdayHabit_data()
{
    QTest::addColumn<QList<int>>("hits");
    QTest::addColumn<QList<int>>("without");
    QTest::addColumn<QList<int>>("zero");
    QTest::addColumn<bool>("habit");

    // Tuesdays before today lie 7, 14, 21 and 28 days back.
    QTest::newRow("two of four Tuesdays, no other days")
        << QList<int> { 7, 14 } << QList<int> { 21, 28 } << QList<int> {} << true;
    // Here Tuesdays stand at 2 of 4 and the other days at 2 of 8, exactly a quarter, which is not
    // yet a habit. The next row adds one more recorded day without the label, making it 2 of 9,
    // and that tips the result.
    QTest::newRow("two of four Tuesdays, other days at a quarter")
        << QList<int> { 7, 14, 1, 2 } << QList<int> { 21, 28, 3, 4, 5, 6, 8, 9 } << QList<int> {} << false;
    QTest::newRow("two of four Tuesdays, other days under a quarter")
        << QList<int> { 7, 14, 1, 2 } << QList<int> { 21, 28, 3, 4, 5, 6, 8, 9, 10 } << QList<int> {} << true;
    // One hit out of one recorded Tuesday is a full share, yet a single hit is too few.
    QTest::newRow("one Tuesday is never a habit") << QList<int> { 7 } << QList<int> {} << QList<int> {} << false;
    // Tuesdays are 2 of 2 here and other days 1 of 2. If the missing Tuesdays 21 and 28 days back
    // counted as misses, this would equal the next row, where they are recorded and the habit
    // disappears.
    QTest::newRow("unrecorded Tuesdays are no days")
        << QList<int> { 7, 14, 1 } << QList<int> { 2 } << QList<int> {} << true;
    QTest::newRow("recorded Tuesdays without it are days")
        << QList<int> { 7, 14, 1 } << QList<int> { 2, 21, 28 } << QList<int> {} << false;
    QTest::newRow("a tally at 0 is no hit") << QList<int> { 7 } << QList<int> {} << QList<int> { 14 } << false;
    QTest::newRow("four weeks back still counts") << QList<int> { 21, 28 } << QList<int> {} << QList<int> {} << true;
    // All three offsets are Tuesdays, but only day 28 lies inside the four weeks, which leaves a
    // single hit.
    QTest::newRow("five weeks back does not") << QList<int> { 28, 35, 42 } << QList<int> {} << QList<int> {} << false;
    // Tuesdays at 4 of 4 stand out from nothing when the other days are at 24 of 24.
    QTest::newRow("every day alike") << range(1, 28) << QList<int> {} << QList<int> {} << false;
    QTest::newRow("never on a Tuesday") << QList<int> { 1, 2, 3, 8, 9 } << QList<int> { 7, 14 } << QList<int> {}
                                        << false;
    QTest::newRow("empty history") << QList<int> {} << QList<int> {} << QList<int> {} << false;
}

void TestMemory::weekdayHabit()
{
    QFETCH(QList<int>, hits);
    QFETCH(QList<int>, without);
    QFETCH(QList<int>, zero);
    QFETCH(bool, habit);
    const MemoryFacts facts = factsFor(history(hits, without, zero));
    // The optional type is spelled out in one branch so that the QString and std::nullopt have a
    // common type.
    QCOMPARE(facts.weekdayHabit, habit ? std::optional<QString>(QStringLiteral("Tuesday")) : std::nullopt);
}

void TestMemory::weekdayNameFollowsTheLocale()
{
    const auto days = history({ 7, 14 });
    // Two hits on two recorded Tuesdays make the habit certain, so the two comparisons differ only
    // in the locale that names the day.
    QCOMPARE(factsFor(days, QLocale(QLocale::German)).weekdayHabit, std::optional<QString>(QStringLiteral("Dienstag")));
    QCOMPARE(factsFor(days, QLocale(QLocale::English)).weekdayHabit, std::optional<QString>(QStringLiteral("Tuesday")));
}

void TestMemory::daysInARow_data()
{
    QTest::addColumn<QList<int>>("hits");
    QTest::addColumn<QList<int>>("without");
    QTest::addColumn<QList<int>>("zero");
    QTest::addColumn<int>("expected");

    // The run is counted backwards from yesterday, without today, and is capped at 14.
    QTest::newRow("twenty days stop at 14") << range(1, 20) << QList<int> {} << QList<int> {} << 14;
    QTest::newRow("exactly 14") << range(1, 14) << QList<int> {} << QList<int> {} << 14;
    QTest::newRow("13") << range(1, 13) << QList<int> {} << QList<int> {} << 13;
    QTest::newRow("yesterday only") << QList<int> { 1 } << QList<int> {} << QList<int> {} << 1;
    // Nine days in a row give 0, because the count starts at yesterday and that day is missing.
    QTest::newRow("gap yesterday") << range(2, 10) << QList<int> {} << QList<int> {} << 0;
    QTest::newRow("missing day ends the run") << QList<int> { 1, 2, 3, 5, 6 } << QList<int> {} << QList<int> {} << 3;
    QTest::newRow("recorded day without it ends the run")
        << QList<int> { 1, 2, 4 } << QList<int> { 3 } << QList<int> {} << 2;
    QTest::newRow("tally at 0 ends the run") << QList<int> { 1, 3 } << QList<int> {} << QList<int> { 2 } << 1;
    QTest::newRow("nothing before today") << QList<int> {} << QList<int> {} << QList<int> {} << 0;
}

void TestMemory::daysInARow()
{
    QFETCH(QList<int>, hits);
    QFETCH(QList<int>, without);
    QFETCH(QList<int>, zero);
    QFETCH(int, expected);
    QCOMPARE(factsFor(history(hits, without, zero)).daysInARow, expected);
}

// The rows fix the order of sentences: lost streak, today's count, then weekday habit or run of
// days. No row expects more than two sentences, and the earlier ones take precedence.
void TestMemory::remarks_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<MemoryFacts>("facts");
    QTest::addColumn<QString>("expected"); // empty: no remark

    using P = Personality;
    const std::optional<QString> tuesday = QStringLiteral("Tuesday");
    const auto none = std::nullopt;

    // Both values sit just below their limits: a streak is mentioned from 3 sessions and a count
    // from 2.
    QTest::newRow("nothing applies") << P::supportive << made(2, 1, none, 0) << QString();
    QTest::newRow("nothing at all") << P::deadpan << made(0, 0, none, 0) << QString();

    QTest::newRow("streak supportive") << P::supportive << made(3, 0, none, 0)
                                       << QStringLiteral("That was a 3-session clean streak. We'll start another.");
    QTest::newRow("streak paperclip") << P::paperclip << made(3, 0, none, 0)
                                      << QStringLiteral("That was a 3-session clean streak. We'll start another.");
    QTest::newRow("streak deadpan") << P::deadpan << made(12, 0, none, 0)
                                    << QStringLiteral("CLEAN STREAK OF 12 TERMINATED.");
    QTest::newRow("streak drill") << P::drillSergeant << made(4, 0, none, 0)
                                  << QStringLiteral("4 CLEAN SESSIONS. THROWN AWAY.");
    QTest::newRow("streak duchess") << P::duchess << made(4, 0, none, 0)
                                    << QStringLiteral("And there goes a 4-session streak. Pity.");
    // These personalities share one plain wording. The 1000 also shows that numbers are written
    // without a thousands separator.
    for (const P p : { P::passiveAggressive, P::gremlin, P::unhinged, P::grandpa })
        QTest::addRow("streak %s", qPrintable(toString(p)))
            << p << made(1000, 0, none, 0) << QStringLiteral("That ends a 1000-session clean streak.");

    // Only the first sentence is in capitals, label included; the second keeps its lower case.
    QTest::newRow("count gremlin") << P::gremlin << made(0, 2, none, 0)
                                   << QStringLiteral("SECOND Y{TASK}UBE %2 TODAY. i'm keeping count.");
    QTest::newRow("count gremlin 21") << P::gremlin << made(0, 21, none, 0)
                                      << QStringLiteral("21ST Y{TASK}UBE %2 TODAY. i'm keeping count.");
    QTest::newRow("count drill") << P::drillSergeant << made(0, 3, none, 0)
                                 << QStringLiteral("THIRD Y{TASK}UBE %2 TODAY, PRIVATE!");
    // Uses the bare number where the other voices use an ordinal.
    QTest::newRow("count deadpan") << P::deadpan << made(0, 3, none, 0)
                                   << QStringLiteral("Y{TASK}UBE %2 INCIDENT NO. 3 TODAY.");
    QTest::newRow("count duchess") << P::duchess << made(0, 10, none, 0)
                                   << QStringLiteral("Tenth y{task}ube %2 today.");
    QTest::newRow("count unhinged 112") << P::unhinged << made(0, 112, none, 0)
                                        << QStringLiteral("112th y{task}ube %2 today.");

    const QString hardDays = QStringLiteral("Tuesdays seem to be hard. That's okay.");
    QTest::newRow("habit supportive") << P::supportive << made(0, 0, tuesday, 0) << hardDays;
    QTest::newRow("habit paperclip") << P::paperclip << made(0, 0, tuesday, 0) << hardDays;
    QTest::newRow("habit deadpan") << P::deadpan << made(0, 0, tuesday, 0) << QStringLiteral("PATTERN: TUESDAY.");
    QTest::newRow("habit grandpa") << P::grandpa << made(0, 0, tuesday, 0)
                                   << QStringLiteral("Every Tuesday, kid. Like clockwork.");
    QTest::newRow("habit drill") << P::drillSergeant << made(0, 0, tuesday, 0) << QStringLiteral("EVERY TUESDAY!");
    // The weekday arrives already translated, so capitals are applied to whatever name the facts
    // hold.
    QTest::newRow("habit drill, other language")
        << P::drillSergeant << made(0, 0, QStringLiteral("mardi"), 0) << QStringLiteral("EVERY MARDI!");
    QTest::newRow("habit duchess") << P::duchess << made(0, 0, tuesday, 0) << QStringLiteral("A Tuesday habit, I see.");
    for (const P p : { P::passiveAggressive, P::gremlin, P::unhinged })
        QTest::addRow("habit %s", qPrintable(toString(p)))
            << p << made(0, 0, tuesday, 0) << QStringLiteral("It's a Tuesday thing, isn't it.");

    // The fact counts earlier days only, while the remark includes today: 2 becomes 3, and the
    // capped 14 becomes 15 in the next row.
    QTest::newRow("run grandpa") << P::grandpa << made(0, 0, none, 2) << QStringLiteral("3 days runnin' now.");
    QTest::newRow("run deadpan") << P::deadpan << made(0, 0, none, 14) << QStringLiteral("CONSECUTIVE DAYS: 15.");
    QTest::newRow("run duchess") << P::duchess << made(0, 0, none, 2) << QStringLiteral("3 days in a row now.");
    QTest::newRow("habit before run") << P::duchess << made(0, 0, tuesday, 5)
                                      << QStringLiteral("A Tuesday habit, I see.");
    QTest::newRow("yesterday") << P::gremlin << made(0, 0, none, 1) << QStringLiteral("Same as yesterday.");
    QTest::newRow("yesterday, once today")
        << P::supportive << made(0, 1, none, 1) << QStringLiteral("Same as yesterday.");
    QTest::newRow("yesterday deadpan") << P::deadpan << made(0, 1, none, 1) << QStringLiteral("ALSO LOGGED YESTERDAY.");
    // With only one earlier day the remark gives way to the count, although a lost streak may
    // stand beside it, as the last row shows.
    QTest::newRow("yesterday gives way to the count")
        << P::supportive << made(0, 2, none, 1) << QStringLiteral("Second y{task}ube %2 today.");

    QTest::newRow("streak and count leave out the habit")
        << P::supportive << made(5, 3, tuesday, 0)
        << QStringLiteral("That was a 5-session clean streak. We'll start another. Third y{task}ube %2 today.");
    QTest::newRow("streak and count leave out the run")
        << P::deadpan << made(3, 2, none, 4)
        << QStringLiteral("CLEAN STREAK OF 3 TERMINATED. Y{TASK}UBE %2 INCIDENT NO. 2 TODAY.");
    // A count of 1 yields no sentence, so the habit gets the second place.
    QTest::newRow("streak and habit") << P::drillSergeant << made(6, 1, tuesday, 0)
                                      << QStringLiteral("6 CLEAN SESSIONS. THROWN AWAY. EVERY TUESDAY!");
    // The streak of 2 is too short to mention, which leaves room for both the count and the run: 3
    // earlier days and today make 4.
    QTest::newRow("count and run") << P::grandpa << made(2, 2, none, 3)
                                   << QStringLiteral("Second y{task}ube %2 today. 4 days runnin' now.");
    QTest::newRow("streak and yesterday")
        << P::duchess << made(3, 0, none, 1)
        << QStringLiteral("And there goes a 3-session streak. Pity. Same as yesterday.");
}

void TestMemory::remarks()
{
    QFETCH(Personality, personality);
    QFETCH(MemoryFacts, facts);
    QFETCH(QString, expected);
    // The same text is expected with and without profanity, so these remarks must not depend on
    // that setting.
    for (const bool profanity : { false, true }) {
        const std::optional<QString> remark = Voice { personality, profanity }.memory(facts, label);
        // An empty expectation means no remark at all; an optional holding an empty string would
        // fail here.
        if (expected.isEmpty())
            QVERIFY2(!remark, qPrintable(remark.value_or(QString())));
        else
            QCOMPARE(remark, std::optional<QString>(expected));
    }
}

void TestMemory::fromHistoryToRemark()
{
    // Caught twice today, on two of the last three Tuesdays, on each of the last two days and on
    // no other day of the last fortnight.
    const QString youtube = QStringLiteral("YouTube");
    QMap<QString, DayStats> days;
    for (const int back : { 1, 2, 7, 14 })
        days.insert(DayKey::of(today.addDays(-back)), dayWith(youtube, 1));
    for (const int back : { 3, 4, 5, 6, 8, 9, 21 })
        days.insert(DayKey::of(today.addDays(-back)), dayWith(QStringLiteral("news"), 1));
    // Tuesdays come to 2 of 3 and other days to 2 of 8, enough for a habit. Days 1 and 2 form the
    // run, which day 3 ends.
    const MemoryFacts facts = Memory::facts(youtube, dayWith(youtube, 2), days, now(), 1, QLocale::c());
    QCOMPARE(facts, made(1, 2, QStringLiteral("Tuesday"), 2));
    const Voice voice { Personality::passiveAggressive, false };
    // The lost streak of 1 is too short to mention, so the count leads and the habit follows; the
    // run of two days is left out.
    QCOMPARE(voice.memory(facts, youtube),
        std::optional<QString>(QStringLiteral("Second YouTube today. It's a Tuesday thing, isn't it.")));
}

// Runs on QCoreApplication, so no display or platform plugin is needed.
QTEST_GUILESS_MAIN(TestMemory)
#include "TestMemory.moc"
