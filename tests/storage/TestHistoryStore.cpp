/*
 * Checks how HistoryStore books focus time, distractions and recent tasks under the clock's local
 * day, and when that history reaches history.json. A store reads its file while it is being
 * constructed, so a test prepares the ScopedStorage, and any file in it, before it creates the
 * store. Changes gather in memory and mark the store unsaved until saveIfNeeded() runs. The tests
 * therefore compare what file() and today() report, the unsaved flag, and what is really on disk,
 * which onDisk() parses without going through a store.
 */
#include "TestSupport.h"

#include "storage/DayKey.h"
#include "storage/HistoryStore.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Without a time zone argument QDateTime means local time, so the expected day keys hold in
// whatever zone the tests run.
QDateTime localTime(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// Midday is far from both midnights, so a shift of an hour or two cannot move it to another date.
// pruningKeepsSixtyDays relies on this.
const QDateTime noon = localTime(2024, 5, 14, 12, 0);

// Reads history.json apart from any store, so a test sees what was written and not what the store
// remembers. Text that does not parse to a JSON object gives nullopt.
std::optional<HistoryFile> onDisk(const ScopedStorage &storage)
{
    const QJsonDocument document = QJsonDocument::fromJson(storage.read("history.json"));
    return document.isObject() ? HistoryFile::fromJson(document.object()) : std::nullopt;
}

} // namespace

// Qt Test runs the private slots one by one as tests; recentTasks_data is not a test itself but
// feeds its rows to recentTasks.
class TestHistoryStore : public QObject
{
    Q_OBJECT

private slots:
    void freshStartIsEmpty()
    {
        ScopedStorage storage;
        ManualClock clock(noon);
        HistoryStore store(clock);
        QVERIFY(store.file().days.isEmpty());
        QVERIFY(store.file().recentTasks.isEmpty());
        // Asking for a day without bookings gives default stats and must not insert that day,
        // which the repeated isEmpty() check confirms. Otherwise merely looking at the history
        // would change it.
        QCOMPARE(store.today(), DayStats());
        QVERIFY(store.file().days.isEmpty());
        // Persisting is on by default, so the missing file at the end is due to there being
        // nothing to save.
        QVERIFY(store.persist());
        QVERIFY(!store.hasUnsavedChanges());
        store.saveIfNeeded();
        QVERIFY(!storage.exists("history.json"));
    }

    void dayKeysChangeAtLocalMidnight()
    {
        // 23:57 and 00:03 are six minutes apart yet get different keys: the local date decides,
        // not the distance in time.
        QCOMPARE(HistoryStore::dayKey(localTime(2024, 5, 14, 23, 57)), QStringLiteral("2024-05-14"));
        QCOMPARE(HistoryStore::dayKey(localTime(2024, 5, 15, 0, 3)), QStringLiteral("2024-05-15"));
        QCOMPARE(HistoryStore::dayKey(localTime(2024, 12, 31, 23, 59)), QStringLiteral("2024-12-31"));
        QCOMPARE(HistoryStore::dayKey(localTime(2025, 1, 1, 0, 0)), QStringLiteral("2025-01-01"));
        // Ties the store's key to DayKey::of, which the pruning test uses to build its file. If
        // the two formats drifted apart, bookings would land under keys that other code does not
        // look up.
        QCOMPARE(HistoryStore::dayKey(localTime(2024, 5, 14, 23, 57)), DayKey::of(localTime(2024, 5, 14, 23, 57)));
    }

    void bookingsFollowTheClockAcrossMidnight()
    {
        ScopedStorage storage;
        ManualClock clock(localTime(2024, 5, 14, 23, 58));
        HistoryStore store(clock);

        store.addFocusTime(1, false, clock.now());
        QCOMPARE(store.today().focusSeconds, 1);

        clock.set(localTime(2024, 5, 15, 0, 2));
        // Four minutes later today() is empty again, with no call to tell the store that the day
        // changed. The second booked before midnight stays under 2024-05-14.
        QCOMPARE(store.today(), DayStats());
        // The tick's time says 23 o'clock, but the day comes from the clock.
        store.addFocusTime(1, false, localTime(2024, 5, 14, 23, 59));
        QCOMPARE(store.file().days.size(), 2);
        QCOMPARE(store.file().days.value("2024-05-14").focusSeconds, 1);
        const DayStats today = store.file().days.value("2024-05-15");
        QCOMPARE(today.focusSeconds, 1);
        // The time passed in only picks the hour bucket, so 23:59 of the 14th lands in hour "23"
        // of the 15th.
        QCOMPARE(today.hourFocus, (QMap<QString, qint64> { { "23", 1 } }));
    }

    void focusTimeByHour()
    {
        ScopedStorage storage;
        ManualClock clock(noon);
        HistoryStore store(clock);
        QSignalSpy changed(&store, &HistoryStore::fileChanged);

        // Three single seconds at 9:10, 9:11 and 9:12 share the bucket "9". The five deep seconds
        // at 0:30 go to "0" in both hourFocus and deepFocus, which makes 3 + 5 = 8 in total.
        for (int i = 0; i < 3; ++i)
            store.addFocusTime(1, false, localTime(2024, 5, 14, 9, 10 + i));
        store.addFocusTime(5, true, localTime(2024, 5, 14, 0, 30));

        // One signal per booking, also when several fall into the same hour.
        QCOMPARE(changed.size(), 4);
        QVERIFY(store.hasUnsavedChanges());
        const DayStats day = store.today();
        QCOMPARE(day.focusSeconds, 8);
        // Hour keys carry no leading zero: "9" and "0", not "09" and "00". Padding them would
        // split the counts from those in files written before.
        QCOMPARE(day.hourFocus, (QMap<QString, qint64> { { "9", 3 }, { "0", 5 } }));
        QCOMPARE(day.deepFocus, (QMap<QString, qint64> { { "0", 5 } }));
        QCOMPARE(day.driftSeconds, 0);
    }

    void distractionTallies()
    {
        ScopedStorage storage;
        ManualClock clock(noon);
        HistoryStore store(clock);

        store.addDistractionTime("YouTube", 4, true, localTime(2024, 5, 14, 14, 0));
        DayStats day = store.today();
        // Time alone raises the seconds and leaves the incident count at 0 and the identifier
        // unset; only countIncident touches those two.
        QCOMPARE(day.distractions.value("YouTube"), (DistractionStat { 0, 4, std::nullopt }));
        QCOMPARE(day.driftSeconds, 4);
        QCOMPARE(day.hourDrift, (QMap<QString, qint64> { { "14", 4 } }));
        QCOMPARE(day.deepDrift, (QMap<QString, qint64> { { "14", 4 } }));

        // The three calls cover no origin at all, an origin equal to the label itself, and a
        // foreign origin. The first identifier given is kept, so org.other.Player does not replace
        // org.example.Tube.
        store.countIncident("YouTube", std::nullopt, std::nullopt);
        store.countIncident("YouTube", QStringLiteral("org.example.Tube"), QStringLiteral("YouTube"));
        store.countIncident("YouTube", QStringLiteral("org.other.Player"), QStringLiteral("Terminal"));
        store.addDistractionTime("YouTube", 2, false, localTime(2024, 5, 14, 15, 0));

        // The earlier copy does not follow the store, so the stats are fetched again. Expected are
        // 3 incidents and 4 + 2 = 6 seconds; the last two seconds were not deep, so they appear in
        // hourDrift under "15" but not in deepDrift.
        day = store.today();
        QCOMPARE(day.distractions.value("YouTube"), (DistractionStat { 3, 6, QStringLiteral("org.example.Tube") }));
        // Only the incident that came from another label opens a gateway.
        QCOMPARE(day.gateways, (QMap<QString, qint64> { { "Terminal", 1 } }));
        QCOMPARE(day.driftSeconds, 6);
        QCOMPARE(day.hourDrift, (QMap<QString, qint64> { { "14", 4 }, { "15", 2 } }));
        QCOMPARE(day.deepDrift, (QMap<QString, qint64> { { "14", 4 } }));
    }

    // A label that differs only in case counts as another label and so opens a gateway. Recent
    // tasks, by contrast, are matched without regard to case.
    void gatewayComparisonIsExact()
    {
        ScopedStorage storage;
        ManualClock clock(noon);
        HistoryStore store(clock);
        store.countIncident("YouTube", std::nullopt, QStringLiteral("youtube"));
        QCOMPARE(store.today().gateways, (QMap<QString, qint64> { { "youtube", 1 } }));
    }

    void updateTodayCreatesTheDayOnce()
    {
        ScopedStorage storage;
        ManualClock clock(noon);
        HistoryStore store(clock);
        QSignalSpy changed(&store, &HistoryStore::fileChanged);

        store.updateToday([](DayStats &day) { day.sessionsStarted += 1; });
        // The second call gets the entry the first one made, so sessionsStarted is still 1
        // afterwards and there is one day, not two. Each call announces a change of its own.
        store.updateToday([](DayStats &day) {
            day.escapes += 1;
            day.fastestRecovery = 9;
        });
        QCOMPARE(changed.size(), 2);
        QCOMPARE(store.file().days.size(), 1);
        QCOMPARE(store.today().sessionsStarted, 1);
        QCOMPARE(store.today().escapes, 1);
        QCOMPARE(store.today().fastestRecovery, std::optional<qint64>(9));
    }

    // Rows give the tasks in the order they are added and the list expected afterwards, newest
    // first and at most six long.
    void recentTasks_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("newest first") << QStringList { "a", "b" } << QStringList { "b", "a" };
        // The match ignores case, and the latest spelling replaces the earlier one.
        QTest::newRow("again in other case moves to front")
            << QStringList { "Write report", "inbox", "write REPORT" } << QStringList { "write REPORT", "inbox" };
        QTest::newRow("seventh drops the oldest")
            << QStringList { "1", "2", "3", "4", "5", "6", "7" } << QStringList { "7", "6", "5", "4", "3", "2" };
        // The store neither trims nor skips blank text, so a caller that wants clean names has to
        // tidy them before adding.
        QTest::newRow("kept as given, blanks included")
            << QStringList { "  padded ", "" } << QStringList { "", "  padded " };
        // With six tasks held, the old "3" has to go before the limit is applied: 6 5 4 2 1 plus a
        // new "3" in front makes six. Cutting first would lose "1".
        QTest::newRow("a repeat does not push anything out")
            << QStringList { "1", "2", "3", "4", "5", "6", "3" } << QStringList { "3", "6", "5", "4", "2", "1" };
    }

    void recentTasks()
    {
        QFETCH(QStringList, added);
        QFETCH(QStringList, expected);
        ScopedStorage storage;
        ManualClock clock(noon);
        HistoryStore store(clock);
        QSignalSpy changed(&store, &HistoryStore::fileChanged);
        for (const QString &task : added)
            store.addRecentTask(task);
        QCOMPARE(store.file().recentTasks, expected);
        // A repeat is announced like any other addition, so the signal count equals the number of
        // calls, not the length of the list.
        QCOMPARE(changed.size(), added.size());
        QVERIFY(store.hasUnsavedChanges());
        // Recent tasks belong to the file as a whole, so adding one must not create an entry for
        // today.
        QVERIFY(store.file().days.isEmpty());
    }

    void savesOnlyWhenSomethingChanged()
    {
        ScopedStorage storage;
        ManualClock clock(noon);
        {
            // The inner scope ends this store before the next one is built, so the reloaded values
            // can only come from the file.
            HistoryStore store(clock);
            store.addFocusTime(1, false, clock.now());
            store.addRecentTask("Write report");
            // Booking does not write by itself; the file appears with the first saveIfNeeded().
            QVERIFY(!storage.exists("history.json"));
            store.saveIfNeeded();
            QVERIFY(!store.hasUnsavedChanges());
            QCOMPARE(onDisk(storage), store.file());

            // A clean store leaves the file alone.
            storage.write("history.json", "sentinel");
            store.saveIfNeeded();
            QCOMPARE(storage.read("history.json"), QByteArray("sentinel"));
            // The next change makes the store write its whole history over the sentinel, so the
            // total is 1 + 1 = 2 and nothing is merged from the disk.
            store.addFocusTime(1, false, clock.now());
            store.saveIfNeeded();
            QCOMPARE(onDisk(storage)->days.value("2024-05-14").focusSeconds, 2);
        }
        HistoryStore reloaded(clock);
        QCOMPARE(reloaded.today().focusSeconds, 2);
        QCOMPARE(reloaded.file().recentTasks, QStringList { "Write report" });
        // Loading is not a change; a store that started out unsaved would rewrite its file at
        // every start.
        QVERIFY(!reloaded.hasUnsavedChanges());
    }

    void failedWriteIsTriedAgain()
    {
        ScopedStorage storage;
        ManualClock clock(noon);
        HistoryStore store(clock);
        store.addFocusTime(3, false, clock.now());

        // A folder where the file belongs makes the write fail, for root too.
        QVERIFY(QDir(storage.supportFolder()).mkdir("history.json"));
        store.saveIfNeeded();
        // A failed save has to leave the flag set, since the flag is what makes the next
        // saveIfNeeded() try again.
        QVERIFY(store.hasUnsavedChanges());

        QVERIFY(QDir(storage.path("history.json")).removeRecursively());
        store.saveIfNeeded();
        QVERIFY(!store.hasUnsavedChanges());
        // The retry needs no new booking: the three seconds were still in memory and are written
        // once the folder is gone.
        QCOMPARE(onDisk(storage)->days.value("2024-05-14").focusSeconds, 3);
    }

    void withoutPersistNothingIsWritten()
    {
        ScopedStorage storage;
        ManualClock clock(noon);
        HistoryStore store(clock);
        store.setPersist(false);
        store.addFocusTime(5, false, clock.now());
        store.saveIfNeeded();
        // With persisting off, the store counts as clean after saveIfNeeded() although nothing
        // reached the disk. The five seconds stay available in memory.
        QVERIFY(!store.hasUnsavedChanges());
        QVERIFY(!storage.exists("history.json"));
        QCOMPARE(store.today().focusSeconds, 5);

        // Switching it off again, or on while already on, owes the disk nothing.
        store.setPersist(false);
        QVERIFY(!store.hasUnsavedChanges());
    }

    void persistBackOnWritesWhatIsInMemory()
    {
        ScopedStorage storage;
        ManualClock clock(noon);
        HistoryStore store(clock);
        store.addFocusTime(5, false, clock.now());
        store.saveIfNeeded();

        // The model removes the file when the history is switched off.
        store.setPersist(false);
        Storage::deleteFile("history.json");
        store.addFocusTime(2, false, clock.now());
        store.saveIfNeeded();
        QVERIFY(!storage.exists("history.json"));

        // Switching from off to on marks the history unsaved without any new booking, because the
        // disk may lack what was gathered meanwhile. The save then holds 5 + 2 = 7 seconds,
        // including the five whose file was deleted.
        store.setPersist(true);
        QVERIFY(store.hasUnsavedChanges());
        store.saveIfNeeded();
        QCOMPARE(onDisk(storage)->days.value("2024-05-14").focusSeconds, 7);

        // Persisting is already on, so this is no switch and must not cause another write.
        store.setPersist(true);
        QVERIFY(!store.hasUnsavedChanges());
    }

    void disabledStorageWorksInMemoryOnly()
    {
        ScopedStorage storage;
        const QByteArray original = R"({"days":{"2024-05-14":{"breaks":4}},"recentTasks":["old"]})";
        storage.write("history.json", original);
        // Disabling has to come before the store is built, as the constructor does the loading.
        // The file holds an entry for the clock's own day, so an unwanted load would show up in
        // days.
        Storage::setDisabled(true);

        ManualClock clock(noon);
        HistoryStore store(clock);
        QVERIFY(store.file().days.isEmpty());
        store.addFocusTime(1, false, clock.now());
        store.addRecentTask("new");
        store.saveIfNeeded();
        QVERIFY(!store.hasUnsavedChanges());
        QCOMPARE(store.today().focusSeconds, 1);
        QCOMPARE(storage.read("history.json"), original);
        // A file that was skipped because storage is disabled must not be treated as unreadable
        // and moved away.
        QVERIFY(storage.setAside("history.json").isEmpty());

        // clear() normally removes the file, as the next test shows; with storage disabled it has
        // to leave the bytes as they are.
        store.clear();
        QCOMPARE(storage.read("history.json"), original);
    }

    void clearForgetsEverythingAndRemovesTheFile()
    {
        ScopedStorage storage;
        ManualClock clock(noon);
        HistoryStore store(clock);
        store.addFocusTime(1, false, clock.now());
        store.addRecentTask("x");
        store.saveIfNeeded();
        // This booking is still unsaved when clear() runs, so the test also covers that clear()
        // drops pending changes. Otherwise the later saveIfNeeded() would bring the file back.
        store.addFocusTime(1, false, clock.now());
        QVERIFY(storage.exists("history.json"));

        QSignalSpy changed(&store, &HistoryStore::fileChanged);
        store.clear();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(store.file(), HistoryFile());
        QVERIFY(!store.hasUnsavedChanges());
        QVERIFY(!storage.exists("history.json"));
        store.saveIfNeeded();
        QVERIFY(!storage.exists("history.json"));
    }

    // setFile() replaces the history and announces it once, but leaves the store clean, so saving
    // afterwards does not put the staged data on disk.
    void setFileDoesNotMarkUnsaved()
    {
        ScopedStorage storage;
        ManualClock clock(noon);
        HistoryStore store(clock);
        QSignalSpy changed(&store, &HistoryStore::fileChanged);
        HistoryFile demo;
        demo.days["2024-05-14"].focusSeconds = 3600;
        store.setFile(demo);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(store.today().focusSeconds, 3600);
        QVERIFY(!store.hasUnsavedChanges());
        store.saveIfNeeded();
        QVERIFY(!storage.exists("history.json"));
    }

    void pruningKeepsSixtyDays()
    {
        ScopedStorage storage;
        ManualClock clock(noon);
        // Counted in seconds, 60 days back from noon may land an hour off where the clocks
        // changed, but still on the same date, 2024-03-15. That day is the oldest one kept; one
        // day earlier is dropped.
        const QString kept = DayKey::of(noon.addSecs(-60 * 86400));
        const QString dropped = DayKey::of(noon.addSecs(-61 * 86400));
        const QString future = DayKey::of(noon.addDays(3));
        HistoryFile file;
        // Days ahead of the clock are kept as well, so a clock set back for a while does not cost
        // any history.
        for (const QString &key : { kept, dropped, future, QStringLiteral("2024-05-14") })
            file.days[key].breaks = 1;
        file.recentTasks = { "a" };
        const QByteArray bytes = Storage::encode(file.toJson()).value();
        storage.write("history.json", bytes);

        HistoryStore store(clock);
        QCOMPARE(store.file().days.keys(), QStringList({ kept, "2024-05-14", future }));
        QCOMPARE(kept, QStringLiteral("2024-03-15"));
        // Pruning alone writes nothing; the old day leaves the file at the next save.
        QVERIFY(!store.hasUnsavedChanges());
        QCOMPARE(storage.read("history.json"), bytes);
        // "a" is already the newest task, so the list stays the same, but the call marks the
        // history unsaved and thereby lets the pruned version be written.
        store.addRecentTask("a");
        store.saveIfNeeded();
        QCOMPARE(onDisk(storage)->days.keys(), QStringList({ kept, "2024-05-14", future }));
    }

    void loadThenSaveIsByteIdentical()
    {
        ScopedStorage storage;
        ManualClock clock(noon);
        HistoryFile file;
        DayStats day;
        day.focusSeconds = 90;
        day.fastestRecovery = 4;
        day.hourFocus = { { "9", 90 } };
        // One entry has an identifier and the other has none, so both forms of the optional field
        // have to survive loading and saving.
        day.distractions = { { "X", { 1, 2, QStringLiteral("org.x") } }, { "Y", { 0, 3, std::nullopt } } };
        file.days.insert("2024-05-13", day);
        // A day with nothing but default values has to come back too; dropping it would change the
        // bytes.
        file.days.insert("2024-05-14", DayStats());
        file.recentTasks = { "Write report", "inbox" };
        const QByteArray bytes = Storage::encode(file.toJson()).value();
        storage.write("history.json", bytes);

        HistoryStore store(clock);
        QCOMPARE(store.file(), file);
        // Naming the newest task again changes nothing but marks the history unsaved.
        store.addRecentTask("Write report");
        store.saveIfNeeded();
        QVERIFY(!store.hasUnsavedChanges());
        QCOMPARE(storage.read("history.json"), bytes);
    }

    // Here the folder is in place before the store starts, unlike in failedWriteIsTriedAgain.
    // Start-up renames it to history.json.unreadable-*, which frees the name, so the later save
    // succeeds.
    void unreadablePathIsKeptAside()
    {
        ScopedStorage storage;
        QVERIFY(QDir(storage.supportFolder()).mkdir("history.json"));
        ManualClock clock(noon);
        HistoryStore store(clock);
        QVERIFY(store.file().days.isEmpty());
        QCOMPARE(QDir(storage.supportFolder()).entryList({ "history.json.unreadable-*" }, QDir::Dirs).size(), 1);
        store.addRecentTask("x");
        store.saveIfNeeded();
        QVERIFY(!store.hasUnsavedChanges());
        QCOMPARE(onDisk(storage)->recentTasks, QStringList { "x" });
    }
};

// Starts the tests on a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestHistoryStore)
#include "TestHistoryStore.moc"
