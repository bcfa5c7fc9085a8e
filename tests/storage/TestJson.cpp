/*
 * Checks how dates, UUIDs and integers pass between JSON text and C++ values, and how a reader
 * over a JSON object records failure. The table-driven tests pair a function that fills rows with
 * one that fetches a row and checks whether the conversion yields a value exactly when the row
 * says so. The tests share no state.
 */
#include "storage/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

class TestJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void datesAreWholeSecondsInUtc();
    // Qt Test runs dateText() once for each row added by dateText_data(), pairing them by the
    // suffix; column names must equal the QFETCH variable names.
    void dateText_data();
    void dateText();
    void uuidText_data();
    void uuidText();
    void integers_data();
    void integers();
    void readerTellsMissingFromNullFromWrongType();
};

void TestJson::datesAreWholeSecondsInUtc()
{
    // 14:05:07.640 at one hour ahead of UTC must be written as 13:05:07Z: the 640 ms are dropped,
    // not rounded up to second 08.
    const QDateTime local = QDateTime(QDate(2026, 3, 1), QTime(14, 5, 7, 640), Qt::OffsetFromUTC, 3600);
    QCOMPARE(Json::fromDate(local), QStringLiteral("2026-03-01T13:05:07Z"));
    const auto back = Json::toDate(Json::fromDate(local));
    QVERIFY(back);
    QCOMPARE(*back, Json::wholeSeconds(local));
    QCOMPARE(back->time().msec(), 0);
}

void TestJson::dateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("utc") << "2026-12-14T05:34:49Z" << true;
    QTest::newRow("offset") << "2026-12-14T06:34:49+01:00" << true;
    QTest::newRow("fraction") << "2026-12-14T05:34:49.250Z" << false;
    QTest::newRow("no zone") << "2026-12-14T05:34:49" << false;
    QTest::newRow("date only") << "2026-12-14" << false;
    QTest::newRow("month 13") << "2026-13-14T05:34:49Z" << false;
    QTest::newRow("empty") << "" << false;
}

void TestJson::dateText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(Json::toDate(text).has_value(), valid);
}

void TestJson::uuidText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("upper") << "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" << true;
    QTest::newRow("lower") << "e621e1f8-c36c-495a-93fc-0c247a3e6e5f" << true;
    QTest::newRow("braces") << "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}" << false;
    // The last group has 11 digits instead of 12.
    QTest::newRow("short") << "E621E1F8-C36C-495A-93FC-0C247A3E6E5" << false;
    QTest::newRow("not hex") << "G621E1F8-C36C-495A-93FC-0C247A3E6E5F" << false;
}

void TestJson::uuidText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto id = Json::toUuid(text);
    QCOMPARE(id.has_value(), valid);
    // A mismatch has already returned through QCOMPARE, so id holds a value here. Lower-case input
    // must come back in upper case.
    if (valid)
        QCOMPARE(Json::fromUuid(*id), text.toUpper());
}

void TestJson::integers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("zero") << QByteArray("[0]") << true << qint64(0);
    QTest::newRow("negative") << QByteArray("[-42]") << true << qint64(-42);
    // This is 2^53 + 1, which a double cannot hold; a detour through double would give
    // 9007199254740992.
    QTest::newRow("large") << QByteArray("[9007199254740993]") << true << qint64(9007199254740993LL);
    QTest::newRow("fraction") << QByteArray("[1.5]") << false << qint64(0);
    QTest::newRow("text") << QByteArray("[\"3\"]") << false << qint64(0);
    QTest::newRow("bool") << QByteArray("[true]") << false << qint64(0);
    QTest::newRow("too large") << QByteArray("[1e30]") << false << qint64(0);
}

void TestJson::integers()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);
    QFETCH(qint64, expected);
    // QJsonDocument holds an array or an object, so each value is wrapped in a one-element array.
    const QJsonValue value = QJsonDocument::fromJson(json).array().at(0);
    const auto number = Json::toInteger(value);
    QCOMPARE(number.has_value(), valid);
    if (valid)
        QCOMPARE(*number, expected);
}

void TestJson::readerTellsMissingFromNullFromWrongType()
{
    const QJsonObject object = QJsonDocument::fromJson(R"({"n": 3, "null": null, "s": "x"})").object();
    {
        // Each block makes a new reader, so a failed ok() can be put down to the one read before
        // it.
        JsonReader reader(object);
        QCOMPARE(reader.integer(QStringLiteral("n")), 3);
        QCOMPARE(reader.integerOr(QStringLiteral("missing"), 7), 7);
        // A null member takes the fallback just as a missing one does, and neither counts as a
        // failure.
        QCOMPARE(reader.integerOr(QStringLiteral("null"), 7), 7);
        QVERIFY(!reader.optionalString(QStringLiteral("null")));
        QVERIFY(reader.ok());
    }
    {
        JsonReader reader(object);
        reader.integer(QStringLiteral("missing"));
        QVERIFY(!reader.ok());
    }
    {
        JsonReader reader(object);
        reader.string(QStringLiteral("null")); // null where a value is required
        QVERIFY(!reader.ok());
    }
    {
        JsonReader reader(object);
        reader.integerOr(QStringLiteral("s"), 0); // present with the wrong type
        QVERIFY(!reader.ok());
    }
    // A value that is not an object fails the reader before anything is read.
    QVERIFY(!JsonReader(QJsonValue(3)).ok());
}

QTEST_GUILESS_MAIN(TestJson)
#include "TestJson.moc"
