/*
 * Checks the demo data that the screenshot run writes into the history, jar and plan stores. Each
 * test builds its own StagedModel, calls Snapshotter::seed, seedRoutine or both on its model, and
 * reads the stores back, so no test leans on another. Where both are called, seed goes first,
 * because the routine builds on the day that seed leaves. Expected times and day keys are worked
 * out from the staged clock, which keeps the results independent of the date on which the tests
 * run.
 */
#include "snapshots/StagedModel.h"
#include "snapshots/StagedRun.h"
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"

#include <QSignalSpy>
#include <QTest>

// The demo day of the screenshot run: what seed and seedRoutine leave in the stores.
class TestDemoData : public QObject
{
    Q_OBJECT

private slots:
    void seedGivesTodayRecentTasksAndJar();
    void seedReplacesWhatTheStoresHeld();
    void routineAddsNineEarlierDaysAndTodaysRoutineCounters();
    // Qt Test pairs this with the slot of the same name without _data, and runs that slot once for
    // each row added here.
    void earlierDaysFollowTheirDistance_data();
    void earlierDaysFollowTheirDistance();
    void routineWithoutTodayLeavesTodayAbsent();
    void earlierDayIsReplacedNotMerged();
    void planOffersTheDeepItemsAndTheBreadcrumb();
    void nothingIsLeftUnsaved();

private:
    static QString daysBack(StagedModel &staged, int days)
    {
        // Goes back in steps of 86400 seconds from the staged clock, so 0 gives today's key and 3
        // gives the key for 259200 seconds earlier. The cast makes the multiplication 64-bit.
        return HistoryStore::dayKey(staged.clock().now().addSecs(-qint64(days) * 86400));
    }
};

void TestDemoData::seedGivesTodayRecentTasksAndJar()
{
    StagedModel staged;
    AppModel &model = staged.model();
    const QDateTime now = staged.clock().now();
    Snapshotter::seed(model);

    const HistoryFile &history = model.history().file();
    // Comparing the whole key list also proves that seed adds no other day, and it makes the
    // first() below valid, since a failed QCOMPARE leaves the test at once.
    QCOMPARE(history.days.keys(), QStringList { HistoryStore::dayKey(now) });
    QCOMPARE(history.recentTasks,
        (QStringList { QStringLiteral("Fix the budget calculation bug"), QStringLiteral("Finish pitch deck"),
            QStringLiteral("Research ESP32 MQTT") }));

    const DayStats today = history.days.first();
    QCOMPARE(today.focusSeconds, 8040);
    QCOMPARE(today.driftSeconds, 0);
    QCOMPARE(today.sessionsStarted, 5);
    QCOMPARE(today.sessionsCompleted, 4);
    QCOMPARE(today.breaks, 3);
    QCOMPARE(today.escapes, 7);
    QCOMPARE(today.caught, 7);
    QCOMPARE(today.longestRabbitHole, 252);
    QCOMPARE(today.fastestRecovery, std::optional<qint64>(11));
    QCOMPARE(today.justChecking, 1);
    QCOMPARE(today.screenBreaks, 0);
    QCOMPARE(today.stuckMoments, 0);
    QVERIFY(today.hourFocus.isEmpty());
    // The ranking the day views show: most incidents first, ties by seconds.
    QStringList ranked;
    for (const RankedDistraction &row : today.topDistractions())
        ranked << row.label + QLatin1Char(' ') + QString::number(row.stat.count) + QLatin1Char('/')
                + QString::number(row.stat.seconds);
    // Hacker News and Slack both count 3, so the seconds decide: 190 goes before 95.
    QCOMPARE(ranked,
        (QStringList { QStringLiteral("Reddit 12/1122"), QStringLiteral("YouTube 5/640"), QStringLiteral("X 4/210"),
            QStringLiteral("Hacker News 3/190"), QStringLiteral("Slack 3/95") }));
    QCOMPARE(
        today.distractions.value(QStringLiteral("Slack")).bundleID, std::optional<QString>(QStringLiteral("slack")));
    // A missing entry would also give an empty bundleID here, but the ranking above has already
    // shown that Reddit is present.
    QCOMPARE(today.distractions.value(QStringLiteral("Reddit")).bundleID, std::nullopt);

    const QList<JarItem> &jar = model.jar().items();
    // The size has to be settled before the loop, which uses the jar's index to read the five
    // expected ages.
    QCOMPARE(jar.size(), 5);
    const QList<qint64> ago { 300, 1400, 2600, 4100, 6000 };
    for (int i = 0; i < jar.size(); ++i) {
        // secsTo counts from the item to now, so a positive number lies in the past. The ages grow
        // from 300 to 6000, which pins the order as newest first.
        QCOMPARE(jar[i].createdAt.secsTo(now), ago[i]);
        // Only the last and oldest item is done, which is why open() must return 4 of the 5
        // further down.
        QCOMPARE(jar[i].done, i == 4);
        QVERIFY(!jar[i].id.isNull());
    }
    QCOMPARE(jar.first().text, QStringLiteral("check new Raspberry Pi board"));
    // The name between these two fixed parts is left open here. The plan test compares it with the
    // name used in the plan.
    QVERIFY(jar.last().text.startsWith(QStringLiteral("reply to ")));
    QVERIFY(jar.last().text.endsWith(QStringLiteral(" about the thing")));
    QCOMPARE(model.jar().open().size(), 4);
}

void TestDemoData::seedReplacesWhatTheStoresHeld()
{
    StagedModel staged;
    AppModel &model = staged.model();
    // Both stores start with content that seed must drop: a day three back, a recent task and a
    // jar item.
    HistoryFile old;
    old.days.insert(daysBack(staged, 3), DayStats {});
    old.recentTasks = { QStringLiteral("Something from before") };
    model.history().setFile(old);
    model.jar().setItems(
        { JarItem { QUuid::createUuid(), QStringLiteral("old thought"), staged.clock().now(), false } });
    // The spies are attached after the old content is in place, so they count only the signals
    // that seed causes.
    QSignalSpy historyChanges(&model.history(), &HistoryStore::fileChanged);
    QSignalSpy jarChanges(&model.jar(), &JarStore::itemsChanged);

    Snapshotter::seed(model);

    QCOMPARE(model.history().file().days.keys(), QStringList { daysBack(staged, 0) });
    QVERIFY(!model.history().file().recentTasks.contains(QStringLiteral("Something from before")));
    QCOMPARE(model.jar().items().size(), 5);
    QVERIFY(std::none_of(model.jar().items().begin(), model.jar().items().end(),
        [](const JarItem &item) { return item.text == QStringLiteral("old thought"); }));
    // One assignment each, so one change each.
    QCOMPARE(historyChanges.size(), 1);
    QCOMPARE(jarChanges.size(), 1);
}

void TestDemoData::routineAddsNineEarlierDaysAndTodaysRoutineCounters()
{
    StagedModel staged;
    AppModel &model = staged.model();
    Snapshotter::seed(model);
    // This day and the jar below are copies taken between the two steps, to be compared with what
    // the stores hold after the routine.
    const DayStats seeded = model.history().today();
    const QList<JarItem> jar = model.jar().items();

    Snapshotter::seedRoutine(model);

    const HistoryFile &history = model.history().file();
    QStringList expected;
    // Counts down from 9 to 0 because the map returns its keys in ascending order, which puts the
    // oldest day first and today last.
    for (int back = 9; back >= 0; --back)
        expected << daysBack(staged, back);
    QCOMPARE(history.days.keys(), expected);
    QCOMPARE(history.recentTasks.size(), 3);
    QCOMPARE(history.recentTasks.first(), QStringLiteral("Fix the budget calculation bug"));

    // Today keeps everything seed gave it and gains only the two routine counters.
    DayStats today = model.history().today();
    QCOMPARE(today.screenBreaks, 1);
    QCOMPARE(today.stuckMoments, 2);
    // With the two new counters set back to zero, one comparison of the whole day covers every
    // other field the equality looks at.
    today.screenBreaks = 0;
    today.stuckMoments = 0;
    QVERIFY(today == seeded);
    QVERIFY(model.jar().items() == jar);
}

void TestDemoData::earlierDaysFollowTheirDistance_data()
{
    QTest::addColumn<int>("back");
    QTest::addColumn<qint64>("focus");
    // Focus is 11100 seconds for yesterday and 300 more for each further day: five days back gives
    // 11100 + 4 * 300 = 12300, nine days back 11100 + 8 * 300 = 13500.
    QTest::newRow("yesterday") << 1 << qint64(11100);
    QTest::newRow("two days back") << 2 << qint64(11400);
    QTest::newRow("five days back") << 5 << qint64(12300);
    QTest::newRow("nine days back") << 9 << qint64(13500);
}

void TestDemoData::earlierDaysFollowTheirDistance()
{
    QFETCH(int, back);
    QFETCH(qint64, focus);
    StagedModel staged;
    AppModel &model = staged.model();
    Snapshotter::seed(model);
    Snapshotter::seedRoutine(model);

    // value() gives a default day when the key is missing, so an absent day shows up as a wrong
    // focus figure on the next line.
    const DayStats day = model.history().file().days.value(daysBack(staged, back));
    QCOMPARE(day.focusSeconds, focus);
    QCOMPARE(day.driftSeconds, 1700);
    // The drift of the hour maps is the day's drift; their focus is the same every day.
    qint64 hourDrift = 0;
    for (qint64 seconds : day.hourDrift)
        hourDrift += seconds;
    // The sum is 1700. Hour 15 holds 1300 of it, as checked below, so the other hours share 400.
    QCOMPARE(hourDrift, day.driftSeconds);
    QCOMPARE(day.hourFocus.value(QStringLiteral("9")), 3000);
    QCOMPARE(day.hourFocus.value(QStringLiteral("15")), 1500);
    QCOMPARE(day.hourFocus.size(), 5);
    QCOMPARE(day.hourDrift.value(QStringLiteral("15")), 1300);
    QCOMPARE(day.deepFocus.value(QStringLiteral("10")), 2500);
    QCOMPARE(day.deepDrift.value(QStringLiteral("10")), 60);
    QCOMPARE(day.gateways, (QMap<QString, qint64> { { QStringLiteral("Slack"), 1 } }));
    // The two entries add up to 900 + 400 = 1300 seconds, less than the day's drift of 1700, so
    // the two figures must not be expected to match.
    QCOMPARE(day.distractions.size(), 2);
    QCOMPARE(day.distractions.value(QStringLiteral("Reddit")).count, 4);
    QCOMPARE(day.distractions.value(QStringLiteral("Reddit")).seconds, 900);
    QCOMPARE(day.distractions.value(QStringLiteral("YouTube")).seconds, 400);
    QCOMPARE(day.distractions.value(QStringLiteral("YouTube")).bundleID, std::nullopt);
    // Nothing else of the day happened.
    QCOMPARE(day.sessionsStarted, 0);
    QCOMPARE(day.caught, 0);
    QCOMPARE(day.breaks, 0);
    QCOMPARE(day.fastestRecovery, std::nullopt);
    QCOMPARE(day.screenBreaks, 0);
    QCOMPARE(day.stuckMoments, 0);
}

void TestDemoData::routineWithoutTodayLeavesTodayAbsent()
{
    StagedModel staged;
    AppModel &model = staged.model();
    // A history with a recent task but no days at all, set without calling seed, so the routine
    // finds no today to add its counters to.
    HistoryFile recentOnly;
    recentOnly.recentTasks = { QStringLiteral("Only a task") };
    model.history().setFile(recentOnly);

    Snapshotter::seedRoutine(model);

    const HistoryFile &history = model.history().file();
    QVERIFY(!history.days.contains(daysBack(staged, 0)));
    // The nine earlier days are still written, so only today depends on what was there before.
    QCOMPARE(history.days.size(), 9);
    QCOMPARE(history.recentTasks, QStringList { QStringLiteral("Only a task") });
    // The counters meant for today must not land on another day instead.
    for (const DayStats &day : history.days) {
        QCOMPARE(day.screenBreaks, 0);
        QCOMPARE(day.stuckMoments, 0);
    }
}

void TestDemoData::earlierDayIsReplacedNotMerged()
{
    StagedModel staged;
    AppModel &model = staged.model();
    Snapshotter::seed(model);
    HistoryFile history = model.history().file();
    // The day is filled both in fields the routine writes, such as focus and distractions, and in
    // one it leaves at zero, caught. A merge would therefore leave traces such as hour 8 or Mail.
    DayStats busy;
    busy.caught = 5;
    busy.focusSeconds = 99;
    busy.hourFocus = { { QStringLiteral("8"), 600 } };
    busy.distractions = { { QStringLiteral("Mail"), DistractionStat { 2, 30, std::nullopt } } };
    history.days.insert(daysBack(staged, 3), busy);
    // A day beyond the nine is not the routine's business.
    history.days.insert(daysBack(staged, 20), busy);
    model.history().setFile(history);

    Snapshotter::seedRoutine(model);

    const QMap<QString, DayStats> &days = model.history().file().days;
    const DayStats replaced = days.value(daysBack(staged, 3));
    const DayStats neighbour = days.value(daysBack(staged, 4));
    QCOMPARE(replaced.caught, 0);
    QVERIFY(!replaced.hourFocus.contains(QStringLiteral("8")));
    QVERIFY(!replaced.distractions.contains(QStringLiteral("Mail")));
    // Three days back is two steps beyond yesterday: 11100 + 600 = 11700, with nothing left of the
    // old 99.
    QCOMPARE(replaced.focusSeconds, 11100 + 300 * 2);
    // Apart from its focus seconds it is any other earlier day.
    DayStats same = replaced;
    // Focus is what differs between neighbouring days, 11700 here against 12000 four days back.
    // Once it is levelled, the whole days must be equal.
    same.focusSeconds = neighbour.focusSeconds;
    QVERIFY(same == neighbour);
    QVERIFY(days.value(daysBack(staged, 20)) == busy);
}

void TestDemoData::planOffersTheDeepItemsAndTheBreadcrumb()
{
    StagedModel staged;
    AppModel &model = staged.model();
    const QDateTime now = staged.clock().now();
    Snapshotter::seed(model);
    Snapshotter::seedRoutine(model);

    const PlanStore &plan = model.plan();
    // Three items in all, of which todayOpen() returns the two that are not done. The third is the
    // finished reply checked further down.
    QCOMPARE(plan.today().size(), 3);
    QStringList open;
    for (const PlanItem &item : plan.todayOpen()) {
        open << item.text;
        QVERIFY(item.kind == TaskKind::deep);
    }
    QCOMPARE(
        open, (QStringList { QStringLiteral("Fix the budget calculation bug"), QStringLiteral("Pricing page copy") }));
    QCOMPARE(plan.todayOpen().first().estimate, 45);
    QCOMPARE(plan.todayOpen().first().spent, 1900);

    const PlanItem reply = plan.today().last();
    QVERIFY(reply.done);
    QVERIFY(reply.kind == TaskKind::shallow);
    QCOMPARE(reply.spent, 1320);
    QVERIFY(reply.text.startsWith(QStringLiteral("Reply to ")));
    // The same colleague in the plan and in the jar.
    const QString colleague = reply.text.mid(QStringLiteral("Reply to ").size());
    // An empty name would still pass the prefix check above, so it is ruled out before the jar
    // text is built from it.
    QVERIFY(!colleague.isEmpty());
    QCOMPARE(
        model.jar().items().last().text, QStringLiteral("reply to ") + colleague + QStringLiteral(" about the thing"));

    QCOMPARE(plan.file().crumbs.size(), 1);
    const std::optional<Breadcrumb> crumb = plan.pickUp();
    // Must come before the lines below, because dereferencing an empty optional is undefined
    // behaviour.
    QVERIFY(crumb);
    QCOMPARE(crumb->task, QStringLiteral("Write the quarterly report"));
    QVERIFY(crumb->outcome == Outcome::partly);
    QCOMPARE(crumb->next, std::optional<QString>(QStringLiteral("Draft the risks section")));
    // Positive, so the breadcrumb was left one hour before the staged now.
    QCOMPARE(crumb->at.secsTo(now), 3600);
}

void TestDemoData::nothingIsLeftUnsaved()
{
    StagedModel staged;
    AppModel &model = staged.model();
    Snapshotter::seed(model);
    Snapshotter::seedRoutine(model);
    // Asked after both steps, because seedRoutine changes the history again after seed and also
    // fills the plan.
    QVERIFY(!model.history().hasUnsavedChanges());
    QVERIFY(!model.plan().hasUnsavedChanges());
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDemoData)
#include "TestDemoData.moc"
