/*
 * Drives BreakEngine one simulated second at a time and compares the reminders it gives with
 * expected lists. Two helpers feed active ticks and record each reminder as "continuous:level", so
 * expectations read as plain text. The tests cover the reminder schedule, postponing through
 * snooze, the effect of idle time, reset, and the prompt built from a level. An engine keeps its
 * count, next level and hold between calls, so later runs in a test continue where the earlier
 * ones stopped.
 */
#include "sensing/BreakEngine.h"

#include <QStringList>
#include <QTest>

class TestBreakEngine : public QObject
{
    Q_OBJECT

private slots:
    void marks_data();
    void marks();
    void remindersUnderConstantActivity_data();
    void remindersUnderConstantActivity();
    void postponing_data();
    void postponing();
    void idleStretches_data();
    void idleStretches();
    void longIdleForgetsPostponement();
    void breakStartsCountAgain();
    void reminderCardMinutes();
};

namespace {

// One active second, as the session engine calls it while the user gives input.
std::optional<int> activeTick(BreakEngine &engine, int thresholdMinutes)
{
    // The 1 is the time since the last input, not the step: a tick with 119 idle seconds also adds
    // just one second to the count.
    return engine.tick(true, 1, thresholdMinutes);
}

// Runs active ticks until continuous reaches `until`, noting "continuous:level" for each reminder.
QStringList runUntil(BreakEngine &engine, double until, int thresholdMinutes)
{
    // Nothing is reset here, so a second call carries on from the current count. The loop ends
    // only because active ticks raise that count.
    QStringList reminders;
    while (engine.continuous() < until) {
        // The condition asks whether the optional holds a value, so level 0, the first reminder,
        // is noted too. A reminder on the very tick that reaches the limit is included.
        if (const auto level = activeTick(engine, thresholdMinutes))
            reminders << QString::number(engine.continuous()) + QLatin1Char(':') + QString::number(*level);
    }
    return reminders;
}

} // namespace

void TestBreakEngine::marks_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("mark");

    // Base 3000 (50 minutes): then 10 minutes, then every 5.
    QTest::newRow("first") << 0 << 3000.0;
    QTest::newRow("second") << 1 << 3600.0;
    QTest::newRow("third") << 2 << 3900.0;
    QTest::newRow("fourth") << 3 << 4200.0;
    QTest::newRow("fifth") << 4 << 4500.0;
    // From the second mark on, each index adds 300 seconds: 3600 + 8 * 300 = 6000.
    QTest::newRow("tenth") << 9 << 6000.0;
    // Indexes below zero fall back to the first mark instead of giving an earlier one.
    QTest::newRow("negative index") << -1 << 3000.0;
}

void TestBreakEngine::marks()
{
    QFETCH(int, index);
    QFETCH(double, mark);
    QCOMPARE(BreakEngine::mark(index, 3000), mark);
}

void TestBreakEngine::remindersUnderConstantActivity_data()
{
    QTest::addColumn<int>("thresholdMinutes");
    QTest::addColumn<double>("until");
    QTest::addColumn<QString>("reminders");

    // Levels stop rising at 3, so the marks at 4500, 4800 and 5100 repeat it.
    QTest::newRow("50 minutes") << 50 << 5100.0 << "3000:0 3600:1 3900:2 4200:3 4500:3 4800:3 5100:3";
    QTest::newRow("25 minutes") << 25 << 3000.0 << "1500:0 2100:1 2400:2 2700:3 3000:3";
    // With a base of 0 the first mark has already passed when the first tick brings the count to
    // 1, hence "1:0". The later marks keep their usual distances from the base.
    QTest::newRow("no threshold") << 0 << 1500.0 << "1:0 600:1 900:2 1200:3 1500:3";
}

void TestBreakEngine::remindersUnderConstantActivity()
{
    QFETCH(int, thresholdMinutes);
    QFETCH(double, until);
    QFETCH(QString, reminders);

    BreakEngine engine;
    QCOMPARE(runUntil(engine, until, thresholdMinutes).join(QLatin1Char(' ')), reminders);
}

void TestBreakEngine::postponing_data()
{
    QTest::addColumn<double>("postponedAt");
    // Lists only the reminders after the postponement. One tick gives at most one reminder, so
    // when a hold ends with two marks passed, the second follows a tick later.
    QTest::addColumn<QString>("reminders");

    // "10 more minutes" right after the first reminder: the second mark ends the hold exactly.
    QTest::newRow("just after the first") << 3000.0 << "3600:1 3900:2 4200:3 4500:3";
    // The second mark falls inside the hold: it comes when the hold ends, the third right after.
    QTest::newRow("over a mark") << 3500.0 << "4100:1 4101:2 4200:3 4500:3";
    // Before the first reminder: the threshold passes while held.
    QTest::newRow("before the first") << 2900.0 << "3500:0 3600:1 3900:2 4200:3 4500:3";
}

void TestBreakEngine::postponing()
{
    QFETCH(double, postponedAt);
    QFETCH(QString, reminders);

    BreakEngine engine;
    QStringList seen = runUntil(engine, postponedAt, 50);
    engine.snooze();
    // The hold is measured in continuous seconds, not clock time: postponing at 3500 lasts until
    // the count is 4100.
    QCOMPARE(engine.snoozedUntil(), std::optional(postponedAt + 600));
    // Overwrites the reminders gathered before the postponement, which the expected lists leave
    // out.
    seen = runUntil(engine, 4500, 50);
    QCOMPARE(seen.join(QLatin1Char(' ')), reminders);
    // The hold is spent but stays until the next reset.
    QCOMPARE(engine.snoozedUntil(), std::optional(postponedAt + 600));
}

void TestBreakEngine::idleStretches_data()
{
    QTest::addColumn<double>("idle");
    QTest::addColumn<double>("continuousAfter");
    QTest::addColumn<int>("nextLevelAfter");

    // Input within two minutes still counts as work.
    QTest::newRow("119 s") << 119.0 << 3601.0 << 2;
    // A pause: nothing counts and nothing is forgotten.
    QTest::newRow("120 s") << 120.0 << 3600.0 << 2;
    QTest::newRow("299 s") << 299.0 << 3600.0 << 2;
    // Five minutes away forgets everything.
    QTest::newRow("300 s") << 300.0 << 0.0 << 0;
    QTest::newRow("an hour") << 3600.0 << 0.0 << 0;
}

void TestBreakEngine::idleStretches()
{
    QFETCH(double, idle);
    QFETCH(double, continuousAfter);
    QFETCH(int, nextLevelAfter);

    BreakEngine engine;
    runUntil(engine, 3600, 50);
    // Levels 0 and 1 were given at 3000 and 3600, so 2 is next, with its mark at 3900. None of the
    // single ticks below can reach it.
    QCOMPARE(engine.nextLevel(), 2);

    QVERIFY(!engine.tick(idle < 120, idle, 50));
    QCOMPARE(engine.continuous(), continuousAfter);
    QCOMPARE(engine.nextLevel(), nextLevelAfter);
}

void TestBreakEngine::longIdleForgetsPostponement()
{
    BreakEngine engine;
    runUntil(engine, 3000, 50);
    engine.snooze();
    // Idle values 120 to 299 all fall in the pause range, so 180 such ticks in a row must leave
    // both the count and the hold alone.
    for (double idle = 120; idle < 300; idle += 1)
        QVERIFY(!engine.tick(false, idle, 50));
    QCOMPARE(engine.continuous(), 3000.0);
    QVERIFY(engine.snoozedUntil());

    QVERIFY(!engine.tick(false, 300, 50));
    QVERIFY(!engine.snoozedUntil());
    // Had the hold until 3600 survived, the first reminder would come at 3600 instead of 3000.
    QCOMPARE(runUntil(engine, 3600, 50).join(QLatin1Char(' ')), QStringLiteral("3000:0 3600:1"));
}

void TestBreakEngine::breakStartsCountAgain()
{
    BreakEngine engine;
    // At 4300 four reminders have been given, so the reset has a count, a level and a hold to
    // clear.
    runUntil(engine, 4300, 50);
    engine.snooze();
    engine.reset();
    QCOMPARE(engine.continuous(), 0.0);
    QCOMPARE(engine.nextLevel(), 0);
    QVERIFY(!engine.snoozedUntil());
    QCOMPARE(runUntil(engine, 3000, 50).join(QLatin1Char(' ')), QStringLiteral("3000:0"));
}

void TestBreakEngine::reminderCardMinutes()
{
    BreakEngine engine;
    // Stops one second short so that the next tick, the one reaching 3000, returns the level to
    // the test.
    runUntil(engine, 2999, 50);
    const auto level = activeTick(engine, 50);
    QVERIFY(level);
    QVERIFY(engine.prompt(*level) == BreakPrompt::reminder(0, 50));
    // Minutes are rounded down: 3059 seconds still show 50, and one more tick makes 3060, which is
    // 51.
    runUntil(engine, 3059, 50);
    QCOMPARE(engine.continuousMinutes(), 50);
    activeTick(engine, 50);
    QCOMPARE(engine.continuousMinutes(), 51);
    // Prompts with the same minutes but different levels must not compare equal.
    QVERIFY(!(BreakPrompt::reminder(0, 50) == BreakPrompt::reminder(1, 50)));
    QVERIFY(BreakPrompt::sessionDone() == BreakPrompt::sessionDone());
    QVERIFY(!(BreakPrompt::sessionDone() == BreakPrompt::breakOver()));
}

QTEST_GUILESS_MAIN(TestBreakEngine)
#include "TestBreakEngine.moc"
