/*
 * Checks the text that the Fmt functions make from seconds, moments and days. The duration tests
 * are table driven: Qt Test runs a slot once for each row added by the slot of the same name
 * ending in _data, and QFETCH reads that row's columns by name. The time and day tests swap the
 * process-wide default QLocale, because the Fmt calls take no locale argument, and put the former
 * one back afterwards.
 */
#include "engine/Fmt.h"

#include <QLocale>
#include <QTest>

#include <limits>

class TestFmt : public QObject
{
    Q_OBJECT

private slots:
    void clock_data();
    void clock();
    void hm_data();
    void hm();
    void shortText_data();
    void shortText();
    void timeAndDayFollowTheLocale();
    void dayInTheLocalesOrder_data();
    void dayInTheLocalesOrder();
};

void TestFmt::clock_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("roundUp");
    QTest::addColumn<QString>("text");

    // Rounding has to come before the split into fields so that it can carry: 59.2 rounded up is
    // 60, shown as 01:00, and 3599.5 becomes 3600 and gains an hour field.
    QTest::newRow("59.2 up") << 59.2 << true << "01:00";
    QTest::newRow("59.8 down") << 59.8 << false << "00:59";
    QTest::newRow("3599.5 up") << 3599.5 << true << "1:00:00";
    QTest::newRow("3599.5 down") << 3599.5 << false << "59:59";
    QTest::newRow("negative") << -12.0 << false << "00:00";
    // Rounding -0.4 up gives a negative zero in floating point, which must print without a sign.
    QTest::newRow("tiny negative up") << -0.4 << true << "00:00";
    QTest::newRow("zero") << 0.0 << true << "00:00";
    QTest::newRow("04:07") << 247.0 << false << "04:07";
    // 3909 is 3600 + 5 × 60 + 9. The hours have no leading zero, the fields after them keep two
    // digits.
    QTest::newRow("1:05:09") << 3909.0 << false << "1:05:09";
    QTest::newRow("ten hours") << 36000.0 << false << "10:00:00";
    QTest::newRow("hundred hours") << 360000.0 << true << "100:00:00";
    // NaN and infinity have no integer value and converting them unguarded is undefined in C++, so
    // they are expected to read as zero.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << true << "00:00";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << true << "00:00";
}

void TestFmt::clock()
{
    QFETCH(double, seconds);
    QFETCH(bool, roundUp);
    QFETCH(QString, text);
    QCOMPARE(Fmt::clock(seconds, roundUp), text);
}

void TestFmt::hm_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");

    // Minutes are cut, not rounded: 59 seconds is 0m and 3599 is 59m. The qint64 casts are needed
    // because a value's type must match its column's.
    QTest::newRow("59") << qint64(59) << "0m";
    QTest::newRow("125") << qint64(125) << "2m";
    QTest::newRow("3599") << qint64(3599) << "59m";
    QTest::newRow("3600") << qint64(3600) << "1h 0m";
    QTest::newRow("5400") << qint64(5400) << "1h 30m";
    QTest::newRow("7260") << qint64(7260) << "2h 1m";
    QTest::newRow("negative") << qint64(-30) << "0m";
}

void TestFmt::hm()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(Fmt::hm(seconds), text);
}

void TestFmt::shortText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << qint64(0) << "0 sec";
    QTest::newRow("45") << qint64(45) << "45 sec";
    QTest::newRow("59") << qint64(59) << "59 sec";
    // From a minute on the seconds stand beside the minutes, and from an hour on they are dropped:
    // 3725 is 1h 2m with 5 seconds left out.
    QTest::newRow("60") << qint64(60) << "1m 0s";
    QTest::newRow("75") << qint64(75) << "1m 15s";
    QTest::newRow("3599") << qint64(3599) << "59m 59s";
    QTest::newRow("3600") << qint64(3600) << "1h 0m";
    QTest::newRow("3725") << qint64(3725) << "1h 2m";
}

void TestFmt::shortText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(Fmt::shortText(seconds), text);
}

void TestFmt::timeAndDayFollowTheLocale()
{
    // A default-constructed QLocale takes the current default, so this holds what is put back at
    // the end.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime moment(QDate(2026, 12, 14), QTime(9, 41), Qt::LocalTime);
    // Looking for the digits alone leaves the AM mark and the kind of space before it open.
    QVERIFY(Fmt::time(moment).contains(QStringLiteral("9:41")));
    QCOMPARE(Fmt::day(QDate(2026, 12, 14)), QStringLiteral("Mon, Dec 14"));
    // A moment given in UTC must read as its local day: at UTC+10, 9:41 is still 23:41 of the day
    // before in UTC.
    QCOMPARE(Fmt::day(moment.toUTC()), QStringLiteral("Mon, Dec 14"));

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(Fmt::time(moment), QStringLiteral("09:41"));
    // The C locale has no clock of its own; its short format would show seconds.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(Fmt::time(moment), QStringLiteral("9:41"));
    QLocale::setDefault(before);
}

void TestFmt::dayInTheLocalesOrder_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");

    // 14 December 2026 is a Monday.
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "Mon, Dec 14";
    QTest::newRow("en_GB: the day first") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "Mon, 14 Dec";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "Mo., 14. Dez.";
    QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << QStringLiteral("lun. 14 déc.");
    QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan) << QStringLiteral("12月14日(月)");
    QTest::newRow("pt_BR: a quoted word") << QLocale(QLocale::Portuguese, QLocale::Brazil) << "seg., 14 de dez.";
    // The C locale has no language of its own: the fixed English order.
    QTest::newRow("C") << QLocale::c() << "Mon, Dec 14";
}

void TestFmt::dayInTheLocalesOrder()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);

    const QLocale before;
    QLocale::setDefault(locale);
    const QString fromDate = Fmt::day(QDate(2026, 12, 14));
    const QString fromMoment = Fmt::day(QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::LocalTime).toUTC());
    // Asked again, the remembered layout gives the same text.
    const QString again = Fmt::day(QDate(2026, 12, 14));
    // Restored before the comparisons, because a failing QCOMPARE leaves the slot at once and the
    // next rows would start with the wrong default.
    QLocale::setDefault(before);

    QCOMPARE(fromDate, text);
    QCOMPARE(fromMoment, text);
    QCOMPARE(again, text);
}

QTEST_GUILESS_MAIN(TestFmt)
#include "TestFmt.moc"
