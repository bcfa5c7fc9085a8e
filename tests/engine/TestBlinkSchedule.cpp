#include "engine/BlinkSchedule.h"

#include <QSet>
#include <QTest>

namespace {

// Steps until a blink is due, at most `limit` ticks; the tick it came on, or 0 for none.
int ticksUntilBlink(BlinkSchedule &schedule, int limit = 50)
{
    for (int tick = 1; tick <= limit; ++tick) {
        if (schedule.step())
            return tick;
    }
    return 0;
}

} // namespace

class TestBlinkSchedule : public QObject
{
    Q_OBJECT

private slots:
    // With the system's generator every wait is 4 to 8 whole ticks, and both ends come up.
    void randomWaitsAreFourToEightTicks()
    {
        BlinkSchedule schedule;
        schedule.schedule();
        QSet<int> seen;
        for (int blink = 0; blink < 2000; ++blink) {
            const int waited = ticksUntilBlink(schedule);
            QVERIFY2(waited >= 4 && waited <= 8, qPrintable(QString::number(waited)));
            seen.insert(waited);
        }
        QCOMPARE(seen, (QSet<int> { 4, 5, 6, 7, 8 }));
    }

    void drawnWaitInWholeTicks_data()
    {
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<int>("ticks");
        // The blink's own 140 ms come first, and a started tick counts whole.
        QTest::newRow("shortest") << 3500 << 4;
        QTest::newRow("last wait of four ticks") << 3860 << 4;
        QTest::newRow("first wait of five ticks") << 3861 << 5;
        QTest::newRow("middle") << 5500 << 6;
        QTest::newRow("last wait of seven ticks") << 6860 << 7;
        QTest::newRow("longest") << 7500 << 8;
    }
    // A blink comes on the drawn tick and not one before; then the next wait is drawn.
    void drawnWaitInWholeTicks()
    {
        QFETCH(int, waitMs);
        QFETCH(int, ticks);

        QList<std::pair<int, int>> asked;
        BlinkSchedule schedule([&](int low, int high) {
            asked.append({ low, high });
            return asked.size() == 1 ? waitMs : 3500;
        });
        QVERIFY(!schedule.isPending());
        QVERIFY(!schedule.step());
        schedule.schedule();
        QCOMPARE(schedule.ticksLeft(), ticks);
        QCOMPARE(asked, (QList<std::pair<int, int>> { { 3500, 7500 } }));

        for (int tick = 1; tick < ticks; ++tick)
            QVERIFY2(!schedule.step(), qPrintable(QStringLiteral("blinked on tick %1").arg(tick)));
        QVERIFY(schedule.step());
        QCOMPARE(asked.size(), 2);
        QCOMPARE(schedule.ticksLeft(), 4);
        QCOMPARE(ticksUntilBlink(schedule), 4);
    }

    void reduceMotion_data()
    {
        QTest::addColumn<int>("ticksBeforeSwitch");
        // -1: on before the schedule starts.
        QTest::newRow("on from the start") << -1;
        QTest::newRow("switched on while a blink is pending") << 0;
        QTest::newRow("switched on one tick before the blink") << 5;
    }
    void reduceMotion()
    {
        QFETCH(int, ticksBeforeSwitch);

        int draws = 0;
        BlinkSchedule schedule([&](int, int) {
            ++draws;
            return 5500; // six ticks
        });
        if (ticksBeforeSwitch < 0) {
            schedule.setReduceMotion(true);
            schedule.schedule();
            QCOMPARE(draws, 0);
        } else {
            schedule.schedule();
            for (int tick = 0; tick < ticksBeforeSwitch; ++tick)
                QVERIFY(!schedule.step());
            schedule.setReduceMotion(true);
        }
        QVERIFY(!schedule.isPending());
        QCOMPARE(ticksUntilBlink(schedule, 100), 0);
        const int drawsWhileReduced = draws;
        QVERIFY(drawsWhileReduced <= 1);

        // Back on, a whole fresh wait starts.
        schedule.setReduceMotion(false);
        QCOMPARE(draws, drawsWhileReduced + 1);
        QCOMPARE(ticksUntilBlink(schedule), 6);
    }

    // Switching reduce motion off before the schedule ever ran does not start it.
    void motionBackOnBeforeTheStartSchedulesNothing()
    {
        BlinkSchedule schedule([](int, int) { return 3500; });
        schedule.setReduceMotion(true);
        schedule.setReduceMotion(false);
        QVERIFY(!schedule.isPending());
        QCOMPARE(ticksUntilBlink(schedule), 0);
    }
};

QTEST_GUILESS_MAIN(TestBlinkSchedule)
#include "TestBlinkSchedule.moc"
