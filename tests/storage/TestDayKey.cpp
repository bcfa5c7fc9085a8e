/*
 * Checks the conversion between dates and day keys such as "2026-12-14", in both directions.
 * Formatting is tried around midnight, across month and year ends, and with years of unusual size;
 * parsing is tried with valid and malformed text. The time zone is fixed before the first case,
 * because the key of a moment depends on the local day.
 */
#include "storage/DayKey.h"

#include <QTest>

#include <ctime>

class TestDayKey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Berlin is one hour ahead of UTC in December, so 00:03 on the 15th is 23:03 UTC on the
        // 14th, which lets a case tell the local day from the UTC day.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void keysFollowTheLocalDate();
    void keysSortAsDates();
    void keysOfEveryYear_data();
    void keysOfEveryYear();
    void parse_data();
    void parse();
};

void TestDayKey::keysFollowTheLocalDate()
{
    const QDateTime beforeMidnight(QDate(2026, 12, 14), QTime(23, 57));
    const QDateTime afterMidnight = beforeMidnight.addSecs(6 * 60);
    QCOMPARE(DayKey::of(beforeMidnight), QStringLiteral("2026-12-14"));
    QCOMPARE(DayKey::of(afterMidnight), QStringLiteral("2026-12-15"));
    // The same instant given in UTC is still filed under the local day.
    QCOMPARE(DayKey::of(afterMidnight.toUTC()), QStringLiteral("2026-12-15"));
    QCOMPARE(DayKey::of(QDate(987, 1, 2)), QStringLiteral("0987-01-02"));
}

void TestDayKey::keysSortAsDates()
{
    // Without padding, "2026-9-30" would sort after "2026-10-1" as text.
    QVERIFY(DayKey::of(QDate(2026, 9, 30)) < DayKey::of(QDate(2026, 10, 1)));
    QVERIFY(DayKey::of(QDate(2025, 12, 31)) < DayKey::of(QDate(2026, 1, 1)));
}

void TestDayKey::keysOfEveryYear_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("key");
    QTest::newRow("year one") << QDate(1, 1, 1) << "0001-01-01";
    QTest::newRow("two-digit parts") << QDate(2026, 10, 31) << "2026-10-31";
    QTest::newRow("zeros inside the year") << QDate(2005, 9, 9) << "2005-09-09";
    QTest::newRow("last four-digit year") << QDate(9999, 12, 31) << "9999-12-31";
    QTest::newRow("five-digit year") << QDate(10000, 1, 1) << "10000-01-01";
    // The minus sign counts towards the width of four, so -44 becomes "-044".
    QTest::newRow("before the era") << QDate(-44, 3, 15) << "-044-03-15";
}

void TestDayKey::keysOfEveryYear()
{
    QFETCH(QDate, date);
    QFETCH(QString, key);
    QCOMPARE(DayKey::of(date), key);
}

void TestDayKey::parse_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QDate>("date");
    QTest::newRow("plain") << "2026-03-29" << QDate(2026, 3, 29);
    QTest::newRow("leap day") << "2024-02-29" << QDate(2024, 2, 29);
    QTest::newRow("no leap day") << "2025-02-29" << QDate();
    QTest::newRow("month 13") << "2026-13-01" << QDate();
    QTest::newRow("unpadded") << "2026-3-29" << QDate();
    QTest::newRow("empty") << "" << QDate();
    // Has the right length and dashes, so only a check of the characters themselves refuses it.
    QTest::newRow("signs") << "+026-03-29" << QDate();
}

void TestDayKey::parse()
{
    QFETCH(QString, key);
    QFETCH(QDate, date);
    // An empty optional becomes the invalid QDate() that the refused rows expect.
    QCOMPARE(DayKey::parse(key).value_or(QDate()), date);
}

QTEST_GUILESS_MAIN(TestDayKey)
#include "TestDayKey.moc"
