/*
 * Checks the stored form of key combinations and of the map from actions to them: what is written
 * as JSON, what is read back, and which input is turned down. Reading gives an optional, and an
 * empty one stands for input that could not be read, so the tables pair each text with whether a
 * value must come out. The tests share no state and may run in any order.
 */
#include "app/KeyCombo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

// Qt Test calls each slot ending in _data first, then runs the slot of the same name once per row.
class TestKeyCombo : public QObject
{
    Q_OBJECT

private slots:
    void jsonForm();
    void strictReading_data();
    void strictReading();
    void equalityAndHash();
    void legacyPresets_data();
    void legacyPresets();
    void actionNames();
    void defaultsBindOnlyCapture();
    void shortcutMapReading_data();
    void shortcutMapReading();
};

namespace {

QJsonObject parse(const char *json)
{
    // Text that does not parse, or that holds an array, gives an empty object here, so a typo in a
    // literal shows up as a failed comparison and not as a parse error.
    return QJsonDocument::fromJson(json).object();
}

} // namespace

void TestKeyCombo::jsonForm()
{
    // JSON has no hexadecimal numbers: 0x800 is written as 2048.
    const KeyCombo combo{49, 0x800};
    QCOMPARE(combo.toJson(), parse(R"({"keyCode":49,"modifiers":2048})"));
    QCOMPARE(KeyCombo::fromJson(combo.toJson()), combo);
    // The whole unsigned range survives.
    const KeyCombo wide{0xFFFFFFFFu, 0x80000000u};
    // 0xFFFFFFFF is 4294967295, more than a signed 32-bit integer holds, so reading through an int
    // would lose it.
    QCOMPARE(KeyCombo::fromJson(wide.toJson()), wide);
}

void TestKeyCombo::strictReading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::newRow("both members") << QByteArray(R"({"keyCode":38,"modifiers":768})") << true;
    QTest::newRow("other member ignored") << QByteArray(R"({"keyCode":38,"modifiers":768,"label":"J"})") << true;
    QTest::newRow("no modifiers") << QByteArray(R"({"keyCode":38})") << false;
    QTest::newRow("no key code") << QByteArray(R"({"modifiers":768})") << false;
    // A member that is there but null must be refused like a missing one, not read as key code 0.
    QTest::newRow("null key code") << QByteArray(R"({"keyCode":null,"modifiers":768})") << false;
    QTest::newRow("key code as text") << QByteArray(R"({"keyCode":"38","modifiers":768})") << false;
    QTest::newRow("negative") << QByteArray(R"({"keyCode":-1,"modifiers":768})") << false;
    QTest::newRow("fraction") << QByteArray(R"({"keyCode":38.5,"modifiers":768})") << false;
    // 4294967296 is 2^32, one more than the largest value allowed; cut to 32 bits it would turn
    // into 0.
    QTest::newRow("beyond 32 bits") << QByteArray(R"({"keyCode":4294967296,"modifiers":768})") << false;
    QTest::newRow("modifiers as Boolean") << QByteArray(R"({"keyCode":38,"modifiers":true})") << false;
    QTest::newRow("an array") << QByteArray(R"([38,768])") << false;
}

void TestKeyCombo::strictReading()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // An array is passed on as an array. Calling object() on it would give an empty object, and
    // the row would then only test missing members again.
    const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    QCOMPARE(KeyCombo::fromJson(value).has_value(), readable);
}

void TestKeyCombo::equalityAndHash()
{
    QVERIFY(KeyCombo({49, 0x800}) == KeyCombo({49, 0x800}));
    // 0x1800 contains the bit 0x800, so the whole mask has to be compared, not just shared bits.
    QVERIFY(KeyCombo({49, 0x800}) != KeyCombo({49, 0x1800}));
    QVERIFY(KeyCombo({49, 0x800}) != KeyCombo({38, 0x800}));
    // Three entries leave two only if equal combinations also hash alike.
    const QSet<KeyCombo> set{{49, 0x800}, {49, 0x800}, {38, 0x800}};
    QCOMPARE(set.size(), 2);
}

void TestKeyCombo::legacyPresets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    // The values streamed into a row must have exactly the column's type, hence the u suffix on
    // the numbers below.
    QTest::addColumn<uint>("keyCode");
    QTest::addColumn<uint>("modifiers");
    QTest::newRow("optionSpace") << QStringLiteral("optionSpace") << true << 49u << 0x800u;
    QTest::newRow("controlOptionSpace") << QStringLiteral("controlOptionSpace") << true << 49u << 0x1800u;
    QTest::newRow("optionJ") << QStringLiteral("optionJ") << true << 38u << 0x800u;
    QTest::newRow("commandShiftJ") << QStringLiteral("commandShiftJ") << true << 38u << 0x300u;
    // Names match exactly: neither case nor surrounding blanks are evened out.
    QTest::newRow("lower case") << QStringLiteral("optionspace") << false << 0u << 0u;
    QTest::newRow("padded") << QStringLiteral(" optionJ") << false << 0u << 0u;
    QTest::newRow("empty") << QString() << false << 0u << 0u;
}

void TestKeyCombo::legacyPresets()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(uint, keyCode);
    QFETCH(uint, modifiers);
    const auto combo = KeyCombo::fromLegacyPreset(name);
    QCOMPARE(combo.has_value(), known);
    // Unknown names give an empty optional, which must not be dereferenced; the zeros in those
    // rows are only fillers.
    if (known)
        QCOMPARE(*combo, KeyCombo({keyCode, modifiers}));
}

void TestKeyCombo::actionNames()
{
    // The order counts, since each name is compared with the case at the same index.
    const QStringList names{"capture", "open", "jar", "today", "justGo", "takeBreak", "stop"};
    const auto cases = allCases<ShortcutAction>();
    // QCOMPARE leaves the function on failure, so a changed number of cases stops here before
    // names.at() can run past its end.
    QCOMPARE(cases.size(), std::size_t(7));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        QCOMPARE(toString(cases[i]), names.at(int(i)));
        QVERIFY(fromString<ShortcutAction>(names.at(int(i))) == cases[i]);
    }
    QVERIFY(!fromString<ShortcutAction>(u"Capture"));
    QVERIFY(!fromString<ShortcutAction>(u"break"));
}

void TestKeyCombo::defaultsBindOnlyCapture()
{
    ShortcutMap expected;
    expected.insert(ShortcutAction::capture, KeyCombo{49, 0x800});
    QCOMPARE(defaultShortcuts(), expected);
    QCOMPARE(shortcutsToJson(defaultShortcuts()), parse(R"({"capture":{"keyCode":49,"modifiers":2048}})"));
}

void TestKeyCombo::shortcutMapReading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("two actions") << QByteArray(R"({"capture":{"keyCode":49,"modifiers":2048},
        "stop":{"keyCode":1,"modifiers":4352}})")
                                 << true << QByteArray(R"({"capture":{"keyCode":49,"modifiers":2048},
        "stop":{"keyCode":1,"modifiers":4352}})");
    // An empty object reads as an empty map, which stays distinct from the empty optional for
    // unreadable input.
    QTest::newRow("empty means nothing bound") << QByteArray("{}") << true << QByteArray("{}");
    QTest::newRow("unknown action skipped") << QByteArray(R"({"capture":{"keyCode":49,"modifiers":2048},
        "break":{"keyCode":11,"modifiers":2048}})")
                                            << true << QByteArray(R"({"capture":{"keyCode":49,"modifiers":2048}})");
    QTest::newRow("wrong case skipped") << QByteArray(R"({"Capture":{"keyCode":49,"modifiers":2048}})") << true
                                        << QByteArray("{}");
    // The entry for open lacks its modifiers, and the valid one for capture is not kept either.
    QTest::newRow("bad combo fails all") << QByteArray(R"({"capture":{"keyCode":49,"modifiers":2048},
        "open":{"keyCode":49}})") << false
                                         << QByteArray();
    // A member that names no action must still hold a combo: the map reads as a whole.
    QTest::newRow("bad combo of unknown action") << QByteArray(R"({"capture":{"keyCode":49,"modifiers":2048},
        "break":"F5"})") << false << QByteArray();
    QTest::newRow("an array") << QByteArray("[]") << false << QByteArray();
}

void TestKeyCombo::shortcutMapReading()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QFETCH(QByteArray, expected);
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Malformed text in a row would otherwise become an empty array and pass wherever a refusal is
    // expected.
    QVERIFY(!document.isNull());
    const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    const auto map = shortcutsFromJson(value);
    QCOMPARE(map.has_value(), readable);
    // The map is compared in its written form, so skipped members must be absent from it too.
    if (readable)
        QCOMPARE(shortcutsToJson(*map), QJsonDocument::fromJson(expected).object());
}

QTEST_GUILESS_MAIN(TestKeyCombo)
#include "TestKeyCombo.moc"
