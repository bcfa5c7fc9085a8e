/*
 * Checks how AllowedWindow is turned into JSON and read back. One test sends a built value through
 * toJson and fromJson, another starts from fixed JSON and expects the identical object again. The
 * data-driven test takes that same fixed object, alters one member per row, and expects fromJson
 * to give either a value or an empty optional.
 */
#include "sensing/AllowedWindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

class TestAllowedWindow : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void writesExactlyItsFiveMembers();
    void strictReading_data();
    void strictReading();
};

namespace {

QJsonObject complete()
{
    return QJsonDocument::fromJson(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","target":"domain:youtube.com",
        "label":"YouTube","start":720,"end":780})")
        .object();
}

} // namespace

void TestAllowedWindow::roundTrip()
{
    // The start (1200) is larger than the end (90) on purpose: such a window must survive reading
    // without being refused or having its ends swapped.
    const AllowedWindow window{
        QUuid::createUuid(), QStringLiteral("*"), QStringLiteral("Anything distracting"), 1200, 90};
    const auto back = AllowedWindow::fromJson(window.toJson());
    QVERIFY(back);
    QCOMPARE(*back, window);
    // Equal values must hash alike, or lookups in a QSet or QHash would miss them.
    QCOMPARE(qHash(*back), qHash(window));
}

void TestAllowedWindow::writesExactlyItsFiveMembers()
{
    const auto window = AllowedWindow::fromJson(complete());
    QVERIFY(window);
    // Comparing whole objects catches extra members as well as the id's spelling. QUuid's default
    // text is lower case in braces, while the expected id is upper case without them.
    QCOMPARE(window->toJson(), complete());
}

void TestAllowedWindow::strictReading_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("readable");

    const QJsonValue missing(QJsonValue::Undefined);
    QTest::newRow("all five") << QString() << QJsonValue() << true;
    QTest::newRow("extra member ignored") << QStringLiteral("note") << QJsonValue(QStringLiteral("x")) << true;
    QTest::newRow("lower-case id") << QStringLiteral("id")
                                   << QJsonValue(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff")) << true;
    QTest::newRow("no label") << QStringLiteral("label") << missing << false;
    QTest::newRow("null label") << QStringLiteral("label") << QJsonValue(QJsonValue::Null) << false;
    QTest::newRow("no id") << QStringLiteral("id") << missing << false;
    QTest::newRow("id in braces") << QStringLiteral("id")
                                  << QJsonValue(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")) << false;
    QTest::newRow("id not a UUID") << QStringLiteral("id") << QJsonValue(QStringLiteral("slot-1")) << false;
    QTest::newRow("target a number") << QStringLiteral("target") << QJsonValue(3) << false;
    QTest::newRow("start as text") << QStringLiteral("start") << QJsonValue(QStringLiteral("720")) << false;
    QTest::newRow("start a fraction") << QStringLiteral("start") << QJsonValue(720.5) << false;
    QTest::newRow("no end") << QStringLiteral("end") << missing << false;
    // 1e12 is a whole number but exceeds the int maximum of 2147483647, so it must be refused
    // rather than cut down.
    QTest::newRow("end beyond int") << QStringLiteral("end") << QJsonValue(1e12) << false;
}

void TestAllowedWindow::strictReading()
{
    QFETCH(QString, member);
    QFETCH(QJsonValue, value);
    QFETCH(bool, readable);

    QJsonObject object = complete();
    // A row without a member name tests the untouched object; its null value is then never used.
    if (!member.isEmpty()) {
        if (value.isUndefined())
            object.remove(member);
        else
            object.insert(member, value);
    }
    QCOMPARE(AllowedWindow::fromJson(object).has_value(), readable);
    // An array is refused even when its only element is a readable object.
    QVERIFY(!AllowedWindow::fromJson(QJsonValue(QJsonArray{complete()})));
}

QTEST_GUILESS_MAIN(TestAllowedWindow)
#include "TestAllowedWindow.moc"
