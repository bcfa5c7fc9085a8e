#include "storage/LocalTime.h"

#include <QTest>

#include <ctime>

// The local wall clock of a moment, with the offset kept for a quarter hour, must agree with the
// C library's answer across daylight-saving changes, zones whose offsets are not whole hours, and
// a change of the TZ variable in between.
class TestLocalTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        qunsetenv("TZ");
        tzset();
    }
    void agreesWithTheLibrary_data();
    void agreesWithTheLibrary();
    void followsAChangedZone();
    void invalidStaysInvalid();
};

void TestLocalTime::agreesWithTheLibrary_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("from");

    // Every minute around the changes, so a kept offset that outlived its change shows.
    QTest::newRow("Berlin, clocks forward") << QByteArray("Europe/Berlin")
                                            << QDateTime(QDate(2026, 3, 29), QTime(0, 30), Qt::UTC);
    QTest::newRow("Berlin, clocks back") << QByteArray("Europe/Berlin")
                                         << QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC);
    QTest::newRow("New York, clocks forward") << QByteArray("America/New_York")
                                              << QDateTime(QDate(2026, 3, 8), QTime(6, 30), Qt::UTC);
    QTest::newRow("Lord Howe, half an hour back") << QByteArray("Australia/Lord_Howe")
                                                  << QDateTime(QDate(2026, 4, 4), QTime(14, 30), Qt::UTC);
    QTest::newRow("Kathmandu, quarter hours") << QByteArray("Asia/Kathmandu")
                                              << QDateTime(QDate(2026, 12, 14), QTime(18, 0), Qt::UTC);
    QTest::newRow("before 1970") << QByteArray("Europe/London")
                                 << QDateTime(QDate(1968, 2, 18), QTime(1, 30), Qt::UTC);
}

void TestLocalTime::agreesWithTheLibrary()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, from);
    qputenv("TZ", zone);
    tzset();
    for (int minute = 0; minute <= 120; ++minute) {
        const QDateTime moment = from.addSecs(minute * 60 + 7);
        const QDateTime expected = moment.toLocalTime();
        const QDateTime local = LocalTime::of(moment);
        QCOMPARE(local.toMSecsSinceEpoch(), moment.toMSecsSinceEpoch());
        QCOMPARE(local.date(), expected.date());
        QCOMPARE(local.time(), expected.time());
    }
}

void TestLocalTime::followsAChangedZone()
{
    const QDateTime moment(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);
    qputenv("TZ", "UTC");
    tzset();
    QCOMPARE(LocalTime::of(moment).time(), QTime(12, 0));
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    QCOMPARE(LocalTime::of(moment).time(), QTime(21, 0));
    QCOMPARE(LocalTime::of(moment).date(), QDate(2026, 12, 14));
}

void TestLocalTime::invalidStaysInvalid()
{
    QVERIFY(!LocalTime::of(QDateTime()).isValid());
}

QTEST_GUILESS_MAIN(TestLocalTime)
#include "TestLocalTime.moc"
