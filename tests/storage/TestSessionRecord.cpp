/*
 * Checks how ProgressStore::record turns a session into counters, streaks, day keys and trophies,
 * and how dayStreak reads the day list back. A test builds a SessionResult, mostly with the
 * session helper, hands it to a store, and compares the returned unlocks and store.file(). The
 * ScopedStorage is made before the first ProgressStore, so a second store made later reads what
 * the first one saved. Where a test needs a past, it fills a ProgressFile and passes it to setFile
 * instead of recording many sessions. Hours and dates are local, so initTestCase fixes the time
 * zone before the test functions run.
 */
#include "TestSupport.h"

#include "storage/DayKey.h"
#include "storage/ProgressStore.h"

#include <QSignalSpy>
#include <QTest>

#include <ctime>

namespace {

// A QDateTime built from a date and a time alone is in local time, so the moment it names depends
// on the zone set in initTestCase.
QDateTime local(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// A counted, clean, finished session of 25 minutes ending at `end`.
SessionResult session(const QDateTime &end, qint64 focused = 1500, qint64 caught = 0, bool finished = true)
{
    SessionResult result;
    result.focusedSeconds = focused;
    result.caught = caught;
    result.finished = finished;
    // The start is 1500 s before the end whatever focused says, so a 5400 s session still spans 25
    // minutes. Tests that check a start hour set startedAt themselves.
    result.startedAt = end.addSecs(-1500);
    result.endedAt = end;
    // The day totals are those of a day with this session alone. A test of a fuller day overwrites
    // them, as focusTrophies does.
    result.dayFocusSeconds = focused;
    result.dayCaught = caught;
    return result;
}

// Keeps the order of the unlocks, so comparing with a list also checks the order in which record
// returned them.
QStringList recordIds(const QList<Unlock> &unlocks)
{
    QStringList result;
    for (const Unlock &unlock : unlocks)
        result.append(unlock.id);
    return result;
}

// Day keys of `count` days running, ending with `last`.
QStringList daysEnding(const QDate &last, int count)
{
    QStringList keys;
    // Starts at the oldest day, so the keys rise: with last 2024-05-05 and count 6 they run from
    // 2024-04-30 to 2024-05-05.
    for (int back = count - 1; back >= 0; --back)
        keys.append(DayKey::of(last.addDays(-back)));
    return keys;
}

// A session from the helper that ends here starts at 11:35, far from midnight and outside the
// hours of nightOwl and earlyBird.
const QDateTime recordNoon = local(2024, 5, 6, 12);

} // namespace

// QTest runs each private slot as a test function. A slot whose name ends in _data fills the table
// for its partner, which then runs once for each row and fetches the columns by name.
class TestSessionRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void countingRule_data();
    void countingRule();
    void firstSession();
    void cleanStreak();
    void elevenTrophiesInOrder();
    void hourTrophies_data();
    void hourTrophies();
    void focusTrophies_data();
    void focusTrophies();
    void dayList();
    void momentsNotSet();
    void dayStreak();
    void dayStreakOfBadKeys_data();
    void dayStreakOfBadKeys();
    void dayStreakAcrossDaylightSaving();
};

// Runs once before the first test function. The two checks prove that the zone took hold, one hour
// ahead of UTC in January and two in July; if either fails, QTest skips the test functions.
void TestSessionRecord::initTestCase()
{
    // A zone with daylight saving, so day stepping and local hours are really exercised.
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read TZ again, since an earlier local time call may already have loaded
    // another zone.
    tzset();
    QCOMPARE(local(2024, 1, 15, 12).offsetFromUtc(), 3600);
    QCOMPARE(local(2024, 7, 15, 12).offsetFromUtc(), 7200);
}

// Two rules meet at 600 s. A session counts when it is finished or has 600 s of focus, but its day
// is added only from 600 s on. So 300 s finished moves the counters and leaves the day list empty.
void TestSessionRecord::countingRule_data()
{
    QTest::addColumn<bool>("finished");
    QTest::addColumn<qint64>("focused");
    QTest::addColumn<bool>("counts");
    QTest::addColumn<bool>("addsDay");

    QTest::newRow("unfinished, 599 s") << false << qint64(599) << false << false;
    QTest::newRow("unfinished, nothing") << false << qint64(0) << false << false;
    QTest::newRow("unfinished, 600 s") << false << qint64(600) << true << true;
    QTest::newRow("finished, 300 s") << true << qint64(300) << true << false;
    QTest::newRow("finished, 599 s") << true << qint64(599) << true << false;
    QTest::newRow("finished, 600 s") << true << qint64(600) << true << true;
}

void TestSessionRecord::countingRule()
{
    QFETCH(bool, finished);
    QFETCH(qint64, focused);
    QFETCH(bool, counts);
    QFETCH(bool, addsDay);
    // Declared before the store, so it is destroyed after it and the storage outlives its user.
    ScopedStorage storage;
    ProgressStore store;
    // A spy sees only signals sent after it was made, so it has to exist before record is called.
    QSignalSpy changes(&store, &ProgressStore::fileChanged);

    const QList<Unlock> earned = store.record(session(recordNoon, focused, 0, finished));

    // A session that does not count must leave no trace: no unlock, no changed field, no signal
    // and no file.
    if (!counts) {
        QVERIFY(earned.isEmpty());
        QCOMPARE(store.file(), ProgressFile());
        QCOMPARE(changes.count(), 0);
        QVERIFY(!storage.exists(QStringLiteral("progress.json")));
        return;
    }
    // No row has a catch, so a session that counts here is also clean and earns both trophies.
    QCOMPARE(recordIds(earned), QStringList({"first", "clean"}));
    QCOMPARE(store.file().completedTotal, 1);
    QCOMPARE(store.file().streak, 1);
    QCOMPARE(store.file().days, addsDay ? QStringList{"2024-05-06"} : QStringList());
    QVERIFY(changes.count() > 0);
    // A new store reads the file again, which shows that record saved its result and did not only
    // change memory.
    QCOMPARE(ProgressStore().file(), store.file());
}

void TestSessionRecord::firstSession()
{
    ScopedStorage storage;
    ProgressStore store;
    SessionResult result = session(local(2024, 5, 6, 14, 0));
    result.startedAt = local(2024, 5, 6, 13, 35);

    const QList<Unlock> earned = store.record(result);
    // Whole Unlock values are compared, so the moment is checked too: both trophies carry the end
    // of the session and no detail.
    QCOMPARE(earned,
        QList<Unlock>({Unlock{QStringLiteral("first"), result.endedAt, std::nullopt},
            Unlock{QStringLiteral("clean"), result.endedAt, std::nullopt}}));
    const ProgressFile &file = store.file();
    QCOMPARE(file.streak, 1);
    QCOMPARE(file.bestStreak, 1);
    QCOMPARE(file.cleanTotal, 1);
    QCOMPARE(file.completedTotal, 1);
    QCOMPARE(file.days, QStringList{"2024-05-06"});
    QCOMPARE(ProgressStore().file(), file);
}

void TestSessionRecord::cleanStreak()
{
    ScopedStorage storage;
    ProgressStore store;
    QDateTime end = recordNoon;
    // Moves the end on by an hour, then records. The nine calls end between 13:00 and 21:00 on one
    // day, so no day or hour trophy mixes into the expected lists.
    auto next = [&](qint64 caught = 0, qint64 focused = 1500, bool finished = true) {
        end = end.addSecs(3600);
        return store.record(session(end, focused, caught, finished));
    };

    QCOMPARE(recordIds(next()), QStringList({"first", "clean"}));
    QVERIFY(next().isEmpty());
    // hatTrick comes with the third clean session in a row; the second and the fourth bring
    // nothing.
    QCOMPARE(recordIds(next()), QStringList({"hatTrick"}));
    QVERIFY(next().isEmpty());
    QCOMPARE(store.file().streak, 4);
    QCOMPARE(store.file().bestStreak, 4);

    // A session that does not count leaves the streak alone.
    QVERIFY(next(0, 599, false).isEmpty());
    // Even two catches do not end the streak when the session is unfinished and below 600 s.
    QVERIFY(next(2, 599, false).isEmpty());
    next();
    QCOMPARE(store.file().streak, 5);

    // A catch ends the streak; the best streak and the clean total stay.
    QVERIFY(next(1).isEmpty());
    QCOMPARE(store.file().streak, 0);
    QCOMPARE(store.file().bestStreak, 5);
    QCOMPARE(store.file().cleanTotal, 5);
    // Five clean sessions and the caught one: a catch costs the streak, but the session still
    // counts as completed.
    QCOMPARE(store.file().completedTotal, 6);

    next();
    QCOMPARE(store.file().streak, 1);
    QCOMPARE(store.file().bestStreak, 5);
    QCOMPARE(store.file().cleanTotal, 6);
    QCOMPARE(ProgressStore().file(), store.file());
}

// One session earns eleven trophies. The preset counters stand one short, so streak and cleanTotal
// go from 9 to 10 and six days become seven. No trophy is unlocked in the preset file, so first
// and hatTrick are given now although the counters passed them long ago.
void TestSessionRecord::elevenTrophiesInOrder()
{
    ScopedStorage storage;
    ProgressStore store;
    ProgressFile file;
    file.streak = 9;
    file.bestStreak = 9;
    file.cleanTotal = 9;
    file.completedTotal = 20;
    file.days = daysEnding(QDate(2024, 5, 5), 6);
    store.setFile(file);

    SessionResult result = session(local(2024, 5, 6, 23, 30), 5400);
    result.startedAt = local(2024, 5, 6, 5, 0);
    result.dayFocusSeconds = 7200;

    const QList<Unlock> earned = store.record(result);
    QCOMPARE(recordIds(earned),
        QStringList({"first", "clean", "hatTrick", "untouchable", "cleanTen", "days3", "days7", "ironFocus", "spotless",
            "nightOwl", "earlyBird"}));
    for (const Unlock &unlock : earned) {
        QCOMPARE(unlock.at, result.endedAt);
        QVERIFY(!unlock.detail);
    }
    QCOMPARE(store.file().streak, 10);
    QCOMPARE(store.file().bestStreak, 10);
    QCOMPARE(store.file().cleanTotal, 10);
    QCOMPARE(store.file().completedTotal, 21);
    QCOMPARE(ProgressStore().file(), store.file());

    // Earned once: the same session again brings nothing new, yet the counters move.
    QVERIFY(store.record(result).isEmpty());
    QCOMPARE(store.file().streak, 11);
    QCOMPARE(store.file().unlocked.size(), 11);
}

// nightOwl goes by the end, from 23:00 up to but not including 04:00, so its window wraps over
// midnight. earlyBird goes by the start, from 04:00 up to but not including 07:00. Each edge has a
// row on both sides.
void TestSessionRecord::hourTrophies_data()
{
    QTest::addColumn<QString>("trophy");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("earned");

    const QString owl = QStringLiteral("nightOwl");
    QTest::newRow("ended 22:59") << owl << QTime(22, 59) << false;
    QTest::newRow("ended 23:00") << owl << QTime(23, 0) << true;
    QTest::newRow("ended 23:30") << owl << QTime(23, 30) << true;
    QTest::newRow("ended 00:00") << owl << QTime(0, 0) << true;
    QTest::newRow("ended 03:59") << owl << QTime(3, 59) << true;
    QTest::newRow("ended 04:00") << owl << QTime(4, 0) << false;
    QTest::newRow("ended 12:00") << owl << QTime(12, 0) << false;

    const QString bird = QStringLiteral("earlyBird");
    QTest::newRow("started 03:59") << bird << QTime(3, 59) << false;
    QTest::newRow("started 04:00") << bird << QTime(4, 0) << true;
    QTest::newRow("started 05:30") << bird << QTime(5, 30) << true;
    QTest::newRow("started 06:59") << bird << QTime(6, 59) << true;
    QTest::newRow("started 07:00") << bird << QTime(7, 0) << false;
}

void TestSessionRecord::hourTrophies()
{
    QFETCH(QString, trophy);
    QFETCH(QTime, time);
    QFETCH(bool, earned);
    ScopedStorage storage;
    ProgressStore store;

    // The hours are local: the moments are handed over in UTC, as the model's clock may give them.
    const QDateTime moment = QDateTime(QDate(2024, 7, 10), time).toUTC();
    SessionResult result = session(QDateTime(QDate(2024, 7, 10), QTime(12, 0)).toUTC());
    // The other moment moves along with the tested one, so the session stays 1500 s long.
    if (trophy == QLatin1String("nightOwl")) {
        result.endedAt = moment;
        result.startedAt = moment.addSecs(-1500);
    } else {
        result.startedAt = moment;
        result.endedAt = moment.addSecs(1500);
    }

    QCOMPARE(recordIds(store.record(result)).contains(trophy), earned);
    QCOMPARE(store.isUnlocked(trophy), earned);
}

void TestSessionRecord::focusTrophies_data()
{
    QTest::addColumn<qint64>("focused");
    QTest::addColumn<qint64>("caught");
    QTest::addColumn<qint64>("dayFocus");
    QTest::addColumn<qint64>("dayCaught");
    QTest::addColumn<QString>("trophy");
    QTest::addColumn<bool>("earned");

    const QString iron = QStringLiteral("ironFocus");
    QTest::newRow("iron: 5400 s clean") << qint64(5400) << qint64(0) << qint64(5400) << qint64(0) << iron << true;
    QTest::newRow("iron: 5399 s clean") << qint64(5399) << qint64(0) << qint64(5399) << qint64(0) << iron << false;
    QTest::newRow("iron: 5400 s, one catch") << qint64(5400) << qint64(1) << qint64(5400) << qint64(1) << iron << false;

    const QString spotless = QStringLiteral("spotless");
    QTest::newRow("spotless: short session, 7200 s day")
        << qint64(300) << qint64(0) << qint64(7200) << qint64(0) << spotless << true;
    QTest::newRow("spotless: 7199 s day")
        << qint64(1500) << qint64(0) << qint64(7199) << qint64(0) << spotless << false;
    QTest::newRow("spotless: a catch earlier today")
        << qint64(1500) << qint64(0) << qint64(9000) << qint64(1) << spotless << false;
    QTest::newRow("spotless: caught this session, day counted clean")
        << qint64(1500) << qint64(2) << qint64(7200) << qint64(0) << spotless << true;
}

void TestSessionRecord::focusTrophies()
{
    QFETCH(qint64, focused);
    QFETCH(qint64, caught);
    QFETCH(qint64, dayFocus);
    QFETCH(qint64, dayCaught);
    QFETCH(QString, trophy);
    QFETCH(bool, earned);
    ScopedStorage storage;
    ProgressStore store;

    SessionResult result = session(recordNoon, focused, caught);
    result.dayFocusSeconds = dayFocus;
    result.dayCaught = dayCaught;
    QCOMPARE(recordIds(store.record(result)).contains(trophy), earned);
}

void TestSessionRecord::dayList()
{
    ScopedStorage storage;
    ProgressStore store;

    // Twice on one day: the key once.
    store.record(session(local(2024, 5, 6, 9)));
    store.record(session(local(2024, 5, 6, 16)));
    QCOMPARE(store.file().days, QStringList{"2024-05-06"});

    // The key is the local date of the end, not the UTC one (00:30 in Berlin is 22:30 UTC the day before).
    store.record(session(local(2024, 5, 8, 0, 30).toUTC()));
    // The UTC date would have added 2024-05-07 instead.
    QCOMPARE(store.file().days, QStringList({"2024-05-06", "2024-05-08"}));

    // At the cap the oldest keys go.
    ProgressFile file;
    // Fills the list to its cap: 120 keys from 2 January to 30 April 2024.
    file.days = daysEnding(QDate(2024, 4, 30), 120);
    store.setFile(file);
    store.record(session(local(2024, 5, 6, 12)));
    const QStringList days = ProgressStore().file().days;
    QCOMPARE(days.size(), 120);
    // One key came in, so 2 January, 119 days before 30 April, went and the list now begins on 3
    // January.
    QCOMPARE(days.first(), DayKey::of(QDate(2024, 4, 30).addDays(-118)));
    QCOMPARE(days.last(), QStringLiteral("2024-05-06"));
}

void TestSessionRecord::momentsNotSet()
{
    ScopedStorage storage;
    ProgressStore store;
    // A result without times still counts, but names no day and no hour.
    SessionResult result;
    result.focusedSeconds = 1500;
    result.finished = true;
    QCOMPARE(recordIds(store.record(result)), QStringList({"first", "clean"}));
    // 1500 s would be enough to add a day, so the list is empty only because the end has no date.
    QVERIFY(store.file().days.isEmpty());
    QCOMPARE(store.file().completedTotal, 1);
}

void TestSessionRecord::dayStreak()
{
    ScopedStorage storage;
    ProgressStore store;
    ProgressFile file;
    file.days = {QStringLiteral("2024-05-04"), QStringLiteral("2024-05-05")};
    store.setFile(file);

    // A streak that ended yesterday still shows while today has nothing yet.
    QCOMPARE(store.dayStreak(QStringLiteral("2024-05-06")), 2);
    // Neither 7 May nor the day before it is in the list, so the run is over.
    QCOMPARE(store.dayStreak(QStringLiteral("2024-05-07")), 0);

    QCOMPARE(recordIds(store.record(session(local(2024, 5, 6, 15)))), QStringList({"first", "clean", "days3"}));
    QCOMPARE(store.dayStreak(QStringLiteral("2024-05-06")), 3);

    // A gap ends the run; order and repeats in the list do not matter.
    file.days = {QStringLiteral("2024-05-04"), QStringLiteral("2024-05-06"), QStringLiteral("2024-05-04")};
    store.setFile(file);
    QCOMPARE(store.dayStreak(QStringLiteral("2024-05-06")), 1);
    file.days = {QStringLiteral("2024-05-06"), QStringLiteral("2024-05-04"), QStringLiteral("2024-05-05"),
        QStringLiteral("2024-05-05")};
    store.setFile(file);
    QCOMPARE(store.dayStreak(QStringLiteral("2024-05-06")), 3);

    // Across a month and a year end.
    file.days = daysEnding(QDate(2025, 1, 2), 40);
    store.setFile(file);
    // The run goes back to 24 November 2024.
    QCOMPARE(store.dayStreak(QStringLiteral("2025-01-02")), 40);
}

// The last three rows resemble 6 May 2024, a day that is in the list the test builds, so a lenient
// reading of the key would find a streak of 5 instead of 0.
void TestSessionRecord::dayStreakOfBadKeys_data()
{
    QTest::addColumn<QString>("today");
    QTest::newRow("empty") << QString();
    QTest::newRow("thirteenth month") << QStringLiteral("2024-13-01");
    QTest::newRow("30 February") << QStringLiteral("2024-02-30");
    QTest::newRow("not padded") << QStringLiteral("2024-5-6");
    QTest::newRow("other form") << QStringLiteral("06.05.2024");
    QTest::newRow("trailing text") << QStringLiteral("2024-05-06x");
}

void TestSessionRecord::dayStreakOfBadKeys()
{
    QFETCH(QString, today);
    ScopedStorage storage;
    ProgressStore store;
    ProgressFile file;
    // Even a bad key present in the list gives no streak.
    file.days = daysEnding(QDate(2024, 5, 6), 5) << today;
    store.setFile(file);
    QCOMPARE(store.dayStreak(today), 0);
}

void TestSessionRecord::dayStreakAcrossDaylightSaving()
{
    ScopedStorage storage;
    ProgressStore store;
    ProgressFile file;

    // 31 March 2024 has 23 hours in Berlin, 27 October 2024 has 25.
    file.days = daysEnding(QDate(2024, 4, 2), 6);
    store.setFile(file);
    QCOMPARE(store.dayStreak(QStringLiteral("2024-04-02")), 6);
    // The later key, 2 April, is left out; 28 March to 1 April makes five.
    QCOMPARE(store.dayStreak(QStringLiteral("2024-04-01")), 5);

    file.days = daysEnding(QDate(2024, 10, 29), 5);
    store.setFile(file);
    QCOMPARE(store.dayStreak(QStringLiteral("2024-10-29")), 5);
    QCOMPARE(store.dayStreak(QStringLiteral("2024-10-30")), 5);

    // A week that runs through the short day earns the week trophy, recorded just after midnight.
    file = ProgressFile();
    file.days = daysEnding(QDate(2024, 3, 31), 6);
    store.setFile(file);
    // Starts at 23:45 on 31 March and ends at 00:10 on 1 April, which is still 31 March in UTC.
    // The local date of the end makes it the seventh day after 26 to 31 March.
    const QList<Unlock> earned = store.record(session(local(2024, 4, 1, 0, 10)));
    QVERIFY(recordIds(earned).contains(QStringLiteral("days7")));
    QCOMPARE(store.file().days.last(), QStringLiteral("2024-04-01"));
    QCOMPARE(store.dayStreak(QStringLiteral("2024-04-01")), 7);
}

// The moc include below is needed because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestSessionRecord)
#include "TestSessionRecord.moc"
