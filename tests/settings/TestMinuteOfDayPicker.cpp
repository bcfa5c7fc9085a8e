/*
 * Checks the conversions between minutes after midnight and clock times, and which changes to the
 * picker are announced. The conversions are called without a picker, one table row at a time. The
 * last test uses a real picker to tell a value set by the program from a time the user picks.
 */
#include "settings/MinuteOfDayPicker.h"

#include <QSignalSpy>
#include <QTest>

class TestMinuteOfDayPicker : public QObject
{
    Q_OBJECT

private slots:
    void timesOfDay_data();
    void timesOfDay();
    void showingAnnouncesNothingPickingWrites();
};

void TestMinuteOfDayPicker::timesOfDay_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("british");

    QTest::newRow("midnight") << 0 << QTime(0, 0) << "00:00";
    // 8 * 60 + 5 = 485; the hour keeps its leading zero in the text.
    QTest::newRow("five past eight") << 485 << QTime(8, 5) << "08:05";
    QTest::newRow("half past five") << 1050 << QTime(17, 30) << "17:30";
    QTest::newRow("last minute") << 1439 << QTime(23, 59) << "23:59";
}

// Minutes after midnight to a clock time and back, and as the locale writes the time.
void TestMinuteOfDayPicker::timesOfDay()
{
    QFETCH(int, minutes);
    QFETCH(QTime, time);
    QFETCH(QString, british);
    QCOMPARE(MinuteOfDayPicker::timeOf(minutes), time);
    QCOMPARE(MinuteOfDayPicker::minutesOf(time), minutes);
    QCOMPARE(MinuteOfDayPicker::formatted(minutes, QLocale(QLocale::English, QLocale::UnitedKingdom)), british);
    // The C locale's short format has seconds; the picker shows none.
    QCOMPARE(MinuteOfDayPicker::formatted(minutes, QLocale::c()), british);
}

void TestMinuteOfDayPicker::showingAnnouncesNothingPickingWrites()
{
    MinuteOfDayPicker picker;
    // The spy is attached before setMinutes, so a signal sent by merely showing a value would be
    // counted.
    QSignalSpy edits(&picker, &MinuteOfDayPicker::minutesEdited);
    picker.setMinutes(1050);
    QCOMPARE(picker.time(), QTime(17, 30));
    QCOMPARE(edits.count(), 0);
    // setTime stands in for the user's edit: it must announce once, carrying the new minutes.
    picker.setTime(QTime(8, 5));
    QCOMPARE(edits.count(), 1);
    QCOMPARE(edits.at(0).at(0).toInt(), 485);
    QCOMPARE(picker.minutes(), 485);
}

QTEST_MAIN(TestMinuteOfDayPicker)
#include "TestMinuteOfDayPicker.moc"
