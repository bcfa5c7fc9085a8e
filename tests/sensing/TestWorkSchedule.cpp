/*
 * Checks the arithmetic that decides whether a moment falls in working time: the weekday number,
 * the minute of the day, and the two combined with a lunch break. Weekdays run from 1 for Sunday
 * to 7 for Saturday, and times are minutes since local midnight. Intervals include their start and
 * exclude their end. The rows sit on those edges, since that is where an off-by-one would show.
 */
#include "sensing/WorkSchedule.h"

#include <QTest>

class TestWorkSchedule : public QObject
{
    Q_OBJECT

private slots:
    void weekdayStartsOnSunday_data();
    void weekdayStartsOnSunday();
    void minuteOfDay_data();
    void minuteOfDay();
    void minuteOfDayUsesLocalTime();
    void isWorkTime_data();
    void isWorkTime();
    void invalidMomentIsNeverWorkTime();
};

void TestWorkSchedule::weekdayStartsOnSunday_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("weekday");
    // 2 June 2024 was a Sunday.
    QTest::newRow("Sunday") << QDate(2024, 6, 2) << 1;
    QTest::newRow("Monday") << QDate(2024, 6, 3) << 2;
    QTest::newRow("Wednesday") << QDate(2024, 6, 5) << 4;
    QTest::newRow("Friday") << QDate(2024, 6, 7) << 6;
    QTest::newRow("Saturday") << QDate(2024, 6, 8) << 7;
    // 0 lies outside 1 to 7, so an invalid date cannot match a day listed in a schedule.
    QTest::newRow("invalid date") << QDate() << 0;
}

void TestWorkSchedule::weekdayStartsOnSunday()
{
    QFETCH(QDate, date);
    QFETCH(int, weekday);
    QCOMPARE(WorkSchedule::weekday(date), weekday);
}

void TestWorkSchedule::minuteOfDay_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("minute");
    QTest::newRow("midnight") << QTime(0, 0) << 0;
    // 9 * 60 + 30 = 570; the 59 seconds do not round up to 571.
    QTest::newRow("seconds are dropped") << QTime(9, 30, 59) << 570;
    QTest::newRow("last minute") << QTime(23, 59, 59) << 1439;
}

void TestWorkSchedule::minuteOfDay()
{
    QFETCH(QTime, time);
    QFETCH(int, minute);
    QCOMPARE(WorkSchedule::minuteOfDay(QDateTime(QDate(2024, 6, 3), time)), minute);
}

void TestWorkSchedule::minuteOfDayUsesLocalTime()
{
    // The model keeps moments in UTC; the schedule is about the user's wall clock.
    const QDateTime local(QDate(2024, 6, 3), QTime(9, 15));
    QCOMPARE(WorkSchedule::minuteOfDay(local.toUTC()), 555);
}

// 540 to 1050 is 09:00 to 17:30, and 1320 to 360 is 22:00 to 06:00. A start later than the end
// means the interval wraps past midnight, so a minute belongs to it when it is at least 1320 or
// below 360.
void TestWorkSchedule::isWorkTime_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("lunch");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<bool>("working");

    const QDate monday(2024, 6, 3);
    const QDate friday(2024, 6, 7);
    const QDate saturday(2024, 6, 8);
    const auto at = [](const QDate &date, int hour, int minute) { return QDateTime(date, QTime(hour, minute)); };

    QTest::newRow("day: at the start") << 540 << 1050 << false << at(monday, 9, 0) << true;
    QTest::newRow("day: a minute before") << 540 << 1050 << false << at(monday, 8, 59) << false;
    QTest::newRow("day: last minute") << 540 << 1050 << false << at(monday, 17, 29) << true;
    QTest::newRow("day: the end is not work") << 540 << 1050 << false << at(monday, 17, 30) << false;
    QTest::newRow("day: Saturday is off") << 540 << 1050 << false << at(saturday, 10, 0) << false;
    QTest::newRow("day: no lunch, noon works") << 540 << 1050 << false << at(monday, 12, 0) << true;

    QTest::newRow("lunch: starts at noon") << 540 << 1050 << true << at(monday, 12, 0) << false;
    QTest::newRow("lunch: last minute") << 540 << 1050 << true << at(monday, 12, 59) << false;
    QTest::newRow("lunch: over at one") << 540 << 1050 << true << at(monday, 13, 0) << true;

    QTest::newRow("night: late evening") << 1320 << 360 << false << at(monday, 23, 0) << true;
    QTest::newRow("night: at the start") << 1320 << 360 << false << at(monday, 22, 0) << true;
    QTest::newRow("night: early morning") << 1320 << 360 << false << at(monday, 5, 59) << true;
    QTest::newRow("night: the end is not work") << 1320 << 360 << false << at(monday, 6, 0) << false;
    QTest::newRow("night: before the start") << 1320 << 360 << false << at(monday, 21, 59) << false;
    QTest::newRow("night: Friday evening") << 1320 << 360 << false << at(friday, 23, 0) << true;
    // After midnight it is already Saturday, which is not a working day.
    QTest::newRow("night: Saturday morning") << 1320 << 360 << false << at(saturday, 2, 0) << false;

    // Equal start and end mean no working time at all, not a full 24 hours.
    QTest::newRow("empty day: at the start") << 600 << 600 << false << at(monday, 10, 0) << false;
    QTest::newRow("empty day: before") << 600 << 600 << false << at(monday, 9, 59) << false;
}

void TestWorkSchedule::isWorkTime()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, lunch);
    QFETCH(QDateTime, moment);
    QFETCH(bool, working);

    // Days 2 to 6 are Monday to Friday. Lunch stays empty unless the row asks for 12:00 to 13:00.
    WorkSchedule schedule{{2, 3, 4, 5, 6}, start, end, std::nullopt};
    if (lunch)
        schedule.lunch = WorkSchedule::Lunch{720, 780};
    QCOMPARE(schedule.isWorkTime(moment), working);
    // The same instant in UTC must give the same answer, so both the weekday and the minute have
    // to come from local time. Otherwise a late evening could land on the wrong day.
    QCOMPARE(schedule.isWorkTime(moment.toUTC()), working);
}

void TestWorkSchedule::invalidMomentIsNeverWorkTime()
{
    // The end is exclusive, so 1440 is needed to cover the last minute, 1439. The valid moment is
    // checked first to show that the schedule itself does not cause the refusal below.
    const WorkSchedule always{{1, 2, 3, 4, 5, 6, 7}, 0, 1440, std::nullopt};
    QVERIFY(always.isWorkTime(QDateTime(QDate(2024, 6, 3), QTime(0, 0))));
    QVERIFY(!always.isWorkTime(QDateTime()));
}

QTEST_GUILESS_MAIN(TestWorkSchedule)
#include "TestWorkSchedule.moc"
