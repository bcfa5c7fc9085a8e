/*
 * Checks the key combination type: its JSON form, its names for display, its objections to
 * unsuitable shortcuts, and its making from key events. A combo is a stored key code plus a
 * modifier mask, where 0x100 is Ctrl, 0x200 Shift, 0x800 Alt and 0x1000 Super. Stored key codes
 * and X key codes are two separate numberings, joined by KeyPositions; a layout tells what text
 * the key at an X key code types. The layout given to KeyCombo::setLayout outlives a test, so
 * tests that need one set it first and cleanup() clears it afterwards.
 */
#include "storage/KeyCombo.h"

#include "platform/KeyboardLayout.h"
#include "platform/fake/FakeKeyboardLayout.h"
#include "platform/linux/KeyboardLayoutXkb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

// Qt Test runs the slots in the order declared, and a test with a _data partner once per row. It
// treats cleanup() as a hook rather than a test and calls it after each of those runs.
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
    void cleanup();
    void displayAndKeys_data();
    void displayAndKeys();
    void problems_data();
    void problems();
    void reservedNeedsTheExactMask();
    void keyNamesOnLayouts_data();
    void keyNamesOnLayouts();
    void keyNamesFallBack_data();
    void keyNamesFallBack();
    void positionsBothWays();
    void positionsOfKnownKeys_data();
    void positionsOfKnownKeys();
    void carbonMask_data();
    void carbonMask();
    void fromKeyEvent_data();
    void fromKeyEvent();
};

namespace {

// Lets expected JSON be compared as an object, so member order and white space in the literal do
// not matter. Text that does not parse gives an empty object.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

void TestKeyCombo::jsonForm()
{
    // 0x800 is 2048 in decimal, the form in which the mask appears in the JSON.
    const KeyCombo combo{49, 0x800};
    QCOMPARE(combo.toJson(), parse(R"({"keyCode":49,"modifiers":2048})"));
    QCOMPARE(KeyCombo::fromJson(combo.toJson()), combo);
    // The whole unsigned range survives.
    const KeyCombo wide{0xFFFFFFFFu, 0x80000000u};
    // Both numbers exceed the largest signed 32-bit value, 2147483647, so reading through a signed
    // int would lose them.
    QCOMPARE(KeyCombo::fromJson(wide.toJson()), wide);
}

void TestKeyCombo::strictReading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::newRow("both members") << QByteArray(R"({"keyCode":38,"modifiers":768})") << true;
    // Extra members are tolerated, while a missing, null or mistyped keyCode or modifiers makes
    // the whole combo unreadable.
    QTest::newRow("other member ignored") << QByteArray(R"({"keyCode":38,"modifiers":768,"label":"J"})") << true;
    QTest::newRow("no modifiers") << QByteArray(R"({"keyCode":38})") << false;
    QTest::newRow("no key code") << QByteArray(R"({"modifiers":768})") << false;
    QTest::newRow("null key code") << QByteArray(R"({"keyCode":null,"modifiers":768})") << false;
    QTest::newRow("key code as text") << QByteArray(R"({"keyCode":"38","modifiers":768})") << false;
    QTest::newRow("negative") << QByteArray(R"({"keyCode":-1,"modifiers":768})") << false;
    QTest::newRow("fraction") << QByteArray(R"({"keyCode":38.5,"modifiers":768})") << false;
    // 4294967296 is 2^32, one more than the largest key code that fits; cutting it to 32 bits
    // would turn it into 0, a real key code (A).
    QTest::newRow("beyond 32 bits") << QByteArray(R"({"keyCode":4294967296,"modifiers":768})") << false;
    QTest::newRow("modifiers as Boolean") << QByteArray(R"({"keyCode":38,"modifiers":true})") << false;
    QTest::newRow("an array") << QByteArray(R"([38,768])") << false;
}

void TestKeyCombo::strictReading()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Calling object() on an array document would give an empty object, so the array row is passed
    // on as an array to test that case itself.
    const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    QCOMPARE(KeyCombo::fromJson(value).has_value(), readable);
}

void TestKeyCombo::equalityAndHash()
{
    QVERIFY(KeyCombo({49, 0x800}) == KeyCombo({49, 0x800}));
    QVERIFY(KeyCombo({49, 0x800}) != KeyCombo({49, 0x1800}));
    QVERIFY(KeyCombo({49, 0x800}) != KeyCombo({38, 0x800}));
    // The repeated combo must collapse into one entry, which needs equal combos to have equal
    // hashes as well as to compare equal.
    const QSet<KeyCombo> set{{49, 0x800}, {49, 0x800}, {38, 0x800}};
    QCOMPARE(set.size(), 2);
}

void TestKeyCombo::legacyPresets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<uint>("keyCode");
    QTest::addColumn<uint>("modifiers");
    QTest::newRow("optionSpace") << QStringLiteral("optionSpace") << true << 49u << 0x800u;
    QTest::newRow("controlOptionSpace") << QStringLiteral("controlOptionSpace") << true << 49u << 0x1800u;
    QTest::newRow("optionJ") << QStringLiteral("optionJ") << true << 38u << 0x800u;
    // The old name says command, but the mask is 0x100 + 0x200, which is shown as Ctrl+Shift.
    QTest::newRow("commandShiftJ") << QStringLiteral("commandShiftJ") << true << 38u << 0x300u;
    // Preset names must match exactly: a change of case or a leading space makes them unknown. The
    // zeros in these rows are fillers that legacyPresets() does not compare.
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
    if (known)
        QCOMPARE(*combo, KeyCombo({keyCode, modifiers}));
}

void TestKeyCombo::actionNames()
{
    // The names stand in the order in which allCases() lists the actions, because the loop pairs
    // the two by index. A new action needs its name at the same place here and a new count below.
    const QStringList names{"capture", "open", "jar", "today", "justGo", "takeBreak", "stop"};
    const auto cases = allCases<ShortcutAction>();
    // On a mismatch QCOMPARE leaves the test, so names.at() in the loop cannot run past the end of
    // the list.
    QCOMPARE(cases.size(), std::size_t(7));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        QCOMPARE(toString(cases[i]), names.at(int(i)));
        QVERIFY(fromString<ShortcutAction>(names.at(int(i))) == cases[i]);
    }
    // Names are case-sensitive, and "break" is not a short form of "takeBreak".
    QVERIFY(!fromString<ShortcutAction>(u"Capture"));
    QVERIFY(!fromString<ShortcutAction>(u"break"));
}

void TestKeyCombo::defaultsBindOnlyCapture()
{
    ShortcutMap expected;
    // 0x900 is 0x800 + 0x100, Alt and Ctrl, and is written as 2304 in the JSON.
    expected.insert(ShortcutAction::capture, KeyCombo{49, 0x900});
    QCOMPARE(defaultShortcuts(), expected);
    QCOMPARE(shortcutsToJson(defaultShortcuts()), parse(R"({"capture":{"keyCode":49,"modifiers":2304}})"));
    // The default must be one the desktops leave free.
    QCOMPARE(defaultShortcuts().value(ShortcutAction::capture).display(), QStringLiteral("Ctrl+Alt+Space"));
    // An empty string means that problem() has no objection to the combo.
    QCOMPARE(defaultShortcuts().value(ShortcutAction::capture).problem(), QString());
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
    // An empty object is a valid map, distinct from a failed read, so a user can have every
    // shortcut unbound.
    QTest::newRow("empty means nothing bound") << QByteArray("{}") << true << QByteArray("{}");
    // The unknown member is dropped from the result, so writing the map back leaves "break" out.
    QTest::newRow("unknown action skipped") << QByteArray(R"({"capture":{"keyCode":49,"modifiers":2048},
        "break":{"keyCode":11,"modifiers":2048}})")
                                            << true << QByteArray(R"({"capture":{"keyCode":49,"modifiers":2048}})");
    QTest::newRow("wrong case skipped") << QByteArray(R"({"Capture":{"keyCode":49,"modifiers":2048}})") << true
                                        << QByteArray("{}");
    // One combo without modifiers makes the whole read fail, even though "capture" is well formed;
    // no partial map is returned.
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
    // Guards the table itself: a typing error in a row's JSON would otherwise arrive as an empty
    // array and let the unreadable rows pass for the wrong reason.
    QVERIFY(!document.isNull());
    const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    const auto map = shortcutsFromJson(value);
    QCOMPARE(map.has_value(), readable);
    // The map is compared through its JSON form, so the rows can state the expected result as
    // text. Rows that are not readable have no map to look into.
    if (readable)
        QCOMPARE(shortcutsToJson(*map), QJsonDocument::fromJson(expected).object());
}

namespace {

// A US keyboard's letters and digits at their X key codes, enough for the combo tables.
std::shared_ptr<FakeKeyboardLayout> usLetters()
{
    // The keys of this table are X key codes, not stored ones. For J, stored code 38 maps to X key
    // code 44, which types "j" here and is shown as "J".
    auto layout = std::make_shared<FakeKeyboardLayout>();
    layout->characters = {{24, "q"}, {25, "w"}, {44, "j"}, {45, "k"}, {46, "l"}, {28, "t"}, {40, "d"}, {12, "3"},
        {49, "`"}, {21, "="}};
    return layout;
}

} // namespace

void TestKeyCombo::cleanup()
{
    // Without this, the layout of one row would still name the keys in the next test, including
    // tests that set none, such as defaultsBindOnlyCapture().
    KeyCombo::setLayout(nullptr);
}

void TestKeyCombo::displayAndKeys_data()
{
    QTest::addColumn<uint>("keyCode");
    QTest::addColumn<uint>("modifiers");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("the capture default") << 49u << 0x900u << "Ctrl+Alt+Space" << QStringList{"Ctrl", "Alt", "Space"};
    QTest::newRow("Alt alone") << 49u << 0x800u << "Alt+Space" << QStringList{"Alt", "Space"};
    // 0x1B00 is 0x1000 + 0x800 + 0x200 + 0x100, all four modifiers. They are listed as Ctrl, Alt,
    // Shift, Super, which is not the order of their bits.
    QTest::newRow("all four in fixed order")
        << 38u << 0x1B00u << "Ctrl+Alt+Shift+Super+J" << QStringList{"Ctrl", "Alt", "Shift", "Super", "J"};
    QTest::newRow("Super and Shift") << 38u << 0x1200u << "Shift+Super+J" << QStringList{"Shift", "Super", "J"};
    QTest::newRow("a function key alone") << 96u << 0u << "F5" << QStringList{"F5"};
    QTest::newRow("Print with Shift") << 105u << 0x200u << "Shift+Print" << QStringList{"Shift", "Print"};
    QTest::newRow("Tab in words") << 48u << 0x800u << "Alt+Tab" << QStringList{"Alt", "Tab"};
    QTest::newRow("Return") << 36u << 0x900u << "Ctrl+Alt+Enter" << QStringList{"Ctrl", "Alt", "Enter"};
    // The main and keypad Enter keys have different stored codes, 36 and 76, and must stay
    // distinguishable on screen.
    QTest::newRow("keypad Enter") << 76u << 0x100u << "Ctrl+Keypad Enter" << QStringList{"Ctrl", "Keypad Enter"};
    QTest::newRow("backspace") << 51u << 0x900u << "Ctrl+Alt+Backspace" << QStringList{"Ctrl", "Alt", "Backspace"};
    QTest::newRow("forward delete") << 117u << 0x900u << "Ctrl+Alt+Delete" << QStringList{"Ctrl", "Alt", "Delete"};
    QTest::newRow("page down") << 121u << 0x800u << "Alt+Page Down" << QStringList{"Alt", "Page Down"};
    QTest::newRow("arrows stay arrows") << 123u << 0x900u << "Ctrl+Alt+←" << QStringList{"Ctrl", "Alt", "←"};
    // Bits beyond the four modifiers (a hand-edited map) show nothing.
    QTest::newRow("odd bits") << 49u << (0x900u | 0x1u | 0x400u | 0x80000000u) << "Ctrl+Alt+Space"
                              << QStringList{"Ctrl", "Alt", "Space"};
    QTest::newRow("only odd bits") << 49u << 0x2000u << "Space" << QStringList{"Space"};
    // 0x10031 has the low 16 bits 0x31, which is 49, the code of Space. It must be shown by its
    // full number, 65585, and not be cut down to Space.
    QTest::newRow("a wide key code") << 0x10031u << 0x800u << "Alt+Key 65585" << QStringList{"Alt", "Key 65585"};
    QTest::newRow("the widest key code") << 0xFFFFFFFFu << 0u << "Key 4294967295" << QStringList{"Key 4294967295"};
}

void TestKeyCombo::displayAndKeys()
{
    QFETCH(uint, keyCode);
    QFETCH(uint, modifiers);
    QFETCH(QString, display);
    QFETCH(QStringList, keys);
    // Letter rows need a layout: J is not a fixed name but comes from what the key types.
    KeyCombo::setLayout(usLetters());
    const KeyCombo combo{keyCode, modifiers};
    QCOMPARE(combo.display(), display);
    QCOMPARE(combo.keys(), keys);
}

void TestKeyCombo::problems_data()
{
    QTest::addColumn<uint>("keyCode");
    QTest::addColumn<uint>("modifiers");
    QTest::addColumn<QString>("problem");

    // Shared by the rows whose combo has no Ctrl, Alt or Super and whose key is not a function
    // key.
    const QString typing = QStringLiteral("Add Ctrl, Alt or Super so ordinary typing still works.");
    // Held by the desktops.
    QTest::newRow("Alt+Space") << 49u << 0x800u << "The desktop already uses Alt+Space.";
    QTest::newRow("Alt+Tab") << 48u << 0x800u << "The desktop already uses Alt+Tab.";
    // The row is named Shift+Alt+Tab, but the message uses the display order, with Alt before
    // Shift. The mask is 0x800 + 0x200.
    QTest::newRow("Shift+Alt+Tab") << 48u << 0xA00u << "The desktop already uses Alt+Shift+Tab.";
    QTest::newRow("Alt+F4") << 118u << 0x800u << "The desktop already uses Alt+F4.";
    QTest::newRow("Super+L") << 37u << 0x1000u << "The desktop already uses Super+L.";
    QTest::newRow("Ctrl+Alt+Delete") << 117u << 0x900u << "The desktop already uses Ctrl+Alt+Delete.";
    QTest::newRow("Ctrl+Alt+T") << 17u << 0x900u << "The desktop already uses Ctrl+Alt+T.";
    // Print is refused even without modifiers, so this check must come before the one that lets
    // keys such as F16 stand alone.
    QTest::newRow("Print") << 105u << 0u << "The desktop already uses Print.";
    QTest::newRow("Shift+Print") << 105u << 0x200u << "The desktop already uses Shift+Print.";
    QTest::newRow("Ctrl+Alt+Shift+Super+Print") << 105u << 0x1B00u
                                                << "The desktop already uses Ctrl+Alt+Shift+Super+Print.";
    QTest::newRow("Super+Space") << 49u << 0x1000u << "The desktop already uses Super+Space.";
    QTest::newRow("Super+Tab") << 48u << 0x1000u << "The desktop already uses Super+Tab.";
    // Xorg's virtual terminals.
    QTest::newRow("Ctrl+Alt+F1") << 122u << 0x900u << "The desktop already uses Ctrl+Alt+F1.";
    QTest::newRow("Ctrl+Alt+F7") << 98u << 0x900u << "The desktop already uses Ctrl+Alt+F7.";
    QTest::newRow("Ctrl+Alt+F12") << 111u << 0x900u << "The desktop already uses Ctrl+Alt+F12.";
    // 0xB00 adds Shift (0x200) to Ctrl+Alt, and the match is on the exact mask, so the combo is
    // free.
    QTest::newRow("Ctrl+Alt+Shift+F1 is not a terminal switch") << 122u << 0xB00u << "";
    // Terminal switching is tested at F1, F7 and F12; F16 lies outside that range and stays free
    // with the same modifiers.
    QTest::newRow("Ctrl+Alt+F16 is not a terminal switch") << 106u << 0x900u << "";
    // Function keys with any modifiers, or none.
    QTest::newRow("F16 alone") << 106u << 0u << "";
    QTest::newRow("Ctrl+F5") << 96u << 0x100u << "";
    QTest::newRow("Alt+F5") << 96u << 0x800u << "";
    // Plain typing.
    QTest::newRow("Space") << 49u << 0u << typing;
    // Shift does not count as enough, because Shift with a key is still ordinary typing.
    QTest::newRow("Shift+Space") << 49u << 0x200u << typing;
    // The mask is not zero, but it holds none of the four modifier bits, so the combo is judged as
    // a bare J.
    QTest::newRow("odd bits only") << 38u << 0x80000000u << typing;
    // Ctrl alone belongs to the applications.
    QTest::newRow("Ctrl+K") << 40u << 0x100u << "Ctrl+K belongs to other apps. Add Alt, Super or Shift.";
    QTest::newRow("Ctrl+Q") << 12u << 0x100u << "Ctrl+Q belongs to other apps. Add Alt, Super or Shift.";
    // 0x100501 is 0x100000 + 0x400 + 0x100 + 0x1. Of these only 0x100 is a modifier, so the result
    // is the same as for plain Ctrl+K.
    QTest::newRow("Ctrl+K with odd bits") << 40u << 0x100501u
                                          << "Ctrl+K belongs to other apps. Add Alt, Super or Shift.";
    // Fine.
    QTest::newRow("Ctrl+Alt+Space") << 49u << 0x900u << "";
    // Ctrl becomes acceptable as soon as a second modifier joins it, even Shift, which is not
    // enough by itself.
    QTest::newRow("Ctrl+Shift+K") << 40u << 0x300u << "";
    QTest::newRow("Alt+J") << 38u << 0x800u << "";
    QTest::newRow("Super+J") << 38u << 0x1000u << "";
    QTest::newRow("Ctrl+Alt+Q") << 12u << 0x900u << "";
}

void TestKeyCombo::problems()
{
    QFETCH(uint, keyCode);
    QFETCH(uint, modifiers);
    QFETCH(QString, problem);
    // The messages contain the combo's display name, so the letters in them depend on this layout.
    KeyCombo::setLayout(usLetters());
    QCOMPARE(KeyCombo({keyCode, modifiers}).problem(), problem);
}

void TestKeyCombo::reservedNeedsTheExactMask()
{
    const QList<KeyCombo> &reserved = KeyCombo::reserved();
    // Equal sizes mean that no combo is listed twice, since a set drops duplicates.
    QCOMPARE(QSet<KeyCombo>(reserved.cbegin(), reserved.cend()).size(), reserved.size());
    for (const KeyCombo &combo : reserved) {
        // Every listed combo must also be refused by problem(), so the list and the verdict cannot
        // drift apart.
        QVERIFY2(!combo.problem().isEmpty(), qPrintable(combo.display()));
        // Only the four modifier bits, so that a stored mask with more is never taken for one.
        QCOMPARE(combo.modifiers & ~0x1B00u, 0u);
        // 0x4000 is outside 0x1B00, so this differs from the listed combo by a bit that names no
        // modifier. The list lookup must compare the raw mask and miss it.
        const KeyCombo odd{combo.keyCode, combo.modifiers | 0x4000u};
        QVERIFY(!reserved.contains(odd));
    }
    // One modifier more or fewer is another combination.
    QVERIFY(KeyCombo({48, 0x800}).problem().startsWith("The desktop"));
    // 0xB00 is Ctrl+Alt+Shift. Alt+Tab and Alt+Shift+Tab are taken, but adding Ctrl to the latter
    // gives a free combo.
    QCOMPARE(KeyCombo({48, 0xB00}).problem(), QString());
    QCOMPARE(KeyCombo({49, 0x900}).problem(), QString());
    // Adding Ctrl to the taken Alt+F4 does not free it, because Ctrl+Alt+F4 switches terminals;
    // adding Shift as well does.
    QCOMPARE(KeyCombo({118, 0x900}).problem(), QStringLiteral("The desktop already uses Ctrl+Alt+F4."));
    QCOMPARE(KeyCombo({118, 0xB00}).problem(), QString());
}

void TestKeyCombo::keyNamesOnLayouts_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<uint>("keyCode");
    QTest::addColumn<QString>("name");

    QTest::newRow("us letter") << "us" << 38u << "J";
    QTest::newRow("us digit") << "us" << 20u << "3";
    QTest::newRow("us grave") << "us" << 50u << "`";
    QTest::newRow("us slash") << "us" << 44u << "/";
    QTest::newRow("us ISO key") << "us" << 10u << "<";
    QTest::newRow("us Space from the table") << "us" << 49u << "Space";
    // A stored code stands for a place on the keyboard, not for a letter. Code 16 is the key that
    // types Y on a US layout and Z on a German one.
    QTest::newRow("de letter moves") << "de" << 16u << "Z";
    // Code 0 is the place of A on a US keyboard, where a French one has Q. Zero is a real key code
    // here, not a mark for "no key".
    QTest::newRow("fr letter moves") << "fr" << 0u << "Q";
    // Dead keys are named by the accent on their key cap.
    QTest::newRow("de dead circumflex") << "de" << 50u << "^";
    QTest::newRow("de dead acute") << "de" << 24u << "\u00B4";
    QTest::newRow("fr dead circumflex") << "fr" << 33u << "^";
    QTest::newRow("ch dead circumflex") << "ch" << 24u << "^";
    QTest::newRow("ch dead diaeresis") << "ch" << 30u << "\u00A8";
    // A Cyrillic or Greek layout first: keys are named from the Latin layout behind it.
    QTest::newRow("ru,us letter") << "ru,us" << 38u << "J";
    QTest::newRow("ru,us digit") << "ru,us" << 20u << "3";
    QTest::newRow("gr,us letter") << "gr,us" << 12u << "Q";
    QTest::newRow("us,ru letter") << "us,ru" << 38u << "J";
    // With no Latin layout at all the first one names the keys.
    QTest::newRow("ru alone") << "ru" << 38u << "О";
}

void TestKeyCombo::keyNamesOnLayouts()
{
    QFETCH(QString, layout);
    QFETCH(uint, keyCode);
    QFETCH(QString, name);
    std::shared_ptr<const KeyboardLayout> xkb = KeyboardLayoutXkb::fromNames(layout);
    // fromNames() gives null when the layout cannot be loaded. The row is then skipped instead of
    // failed, as the layout data belongs to the system and not to the program.
    if (!xkb)
        QSKIP("no xkb layout data on this system (xkb-data)");
    KeyCombo::setLayout(xkb);
    QCOMPARE(KeyCombo::name(keyCode), name);
}

void TestKeyCombo::keyNamesFallBack_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<uint>("keyCode");
    QTest::addColumn<QString>("name");

    QTest::newRow("lower case goes up") << "j" << 38u << "J";
    QTest::newRow("upper-cased without a locale") << "i" << 34u << "I";
    QTest::newRow("padded") << " k\n" << 40u << "K";
    // When the typed text is empty or nothing but white space, the name falls back to "Key" and
    // the stored code in decimal.
    QTest::newRow("nothing typed") << "" << 38u << "Key 38";
    QTest::newRow("only white space") << " \t" << 38u << "Key 38";
    // The layout types "x" for every X key code, so the fallback shows that stored code 52 has no
    // X key code at all.
    QTest::newRow("a code the keyboard lacks") << "x" << 52u << "Key 52";
    QTest::newRow("beyond the table") << "x" << 128u << "Key 128";
    QTest::newRow("16 bits") << "x" << 0xFFFFu << "Key 65535";
    // 0x10026 has the low 16 bits 0x26, which is 38, the code of J. The full value must be looked
    // up, or this would be named J.
    QTest::newRow("wider than 16 bits, same low bits as J") << "j" << 0x10026u << "Key 65574";
    // F1 has a fixed name that is tried before the layout, so the "x" is not used.
    QTest::newRow("function key beats the layout") << "x" << 122u << "F1";
}

void TestKeyCombo::keyNamesFallBack()
{
    QFETCH(QString, typed);
    QFETCH(uint, keyCode);
    QFETCH(QString, name);
    auto layout = std::make_shared<FakeKeyboardLayout>();
    // Every X key code types the same text, so only the position table decides.
    for (quint32 x = 0; x < 256; ++x)
        layout->characters.insert(x, typed);
    KeyCombo::setLayout(layout);
    QCOMPARE(KeyCombo::name(keyCode), name);

    // No layout at all.
    KeyCombo::setLayout(nullptr);
    QCOMPARE(KeyCombo::name(38), QStringLiteral("Key 38"));
}

void TestKeyCombo::positionsBothWays()
{
    int mapped = 0;
    // The bound lies beyond the highest code with a position, so the part where nothing maps is
    // covered too.
    for (quint32 stored = 0; stored < 300; ++stored) {
        const auto x = KeyPositions::xKeyCode(stored);
        if (!x)
            continue;
        ++mapped;
        // X key codes start at 8 and fit in one byte; a position outside 8 to 255 could not come
        // from a real key.
        QVERIFY2(*x >= 8 && *x < 256, qPrintable(QString::number(stored)));
        QCOMPARE(KeyPositions::storedKeyCode(*x), stored);
    }
    // The opposite direction catches what the first loop cannot: an X key code that leads to a
    // stored code whose own position is a different key.
    for (quint32 x = 0; x < 600; ++x) {
        if (const auto stored = KeyPositions::storedKeyCode(x))
            QCOMPARE(KeyPositions::xKeyCode(*stored), x);
    }
    // Keeps the loops from passing idly: if xKeyCode() found nothing, their checks would not run
    // at all.
    QVERIFY(mapped > 100);
    QVERIFY(!KeyPositions::xKeyCode(0xFFFFFFFFu));
    QVERIFY(!KeyPositions::storedKeyCode(0xFFFFFFFFu));
    QVERIFY(!KeyPositions::storedKeyCode(0));
}

void TestKeyCombo::positionsOfKnownKeys_data()
{
    // The round trips above would still pass if two keys were swapped in both directions, so these
    // rows pin actual pairs. The numberings overlap and are easy to mix up: 38 is J as a stored
    // code but A as an X key code, and 49 is Space in one and grave in the other.
    QTest::addColumn<uint>("stored");
    QTest::addColumn<uint>("x");
    QTest::newRow("A") << 0u << 38u;
    QTest::newRow("S") << 1u << 39u;
    QTest::newRow("Q") << 12u << 24u;
    QTest::newRow("J") << 38u << 44u;
    QTest::newRow("Z") << 6u << 52u;
    QTest::newRow("1") << 18u << 10u;
    QTest::newRow("0") << 29u << 19u;
    QTest::newRow("grave") << 50u << 49u;
    QTest::newRow("Space") << 49u << 65u;
    QTest::newRow("Return") << 36u << 36u;
    QTest::newRow("Tab") << 48u << 23u;
    QTest::newRow("Backspace") << 51u << 22u;
    QTest::newRow("Escape") << 53u << 9u;
    QTest::newRow("Delete") << 117u << 119u;
    QTest::newRow("F1") << 122u << 67u;
    QTest::newRow("F12") << 111u << 96u;
    QTest::newRow("Print") << 105u << 107u;
    QTest::newRow("Left") << 123u << 113u;
    QTest::newRow("Up") << 126u << 111u;
    QTest::newRow("keypad Enter") << 76u << 104u;
}

void TestKeyCombo::positionsOfKnownKeys()
{
    QFETCH(uint, stored);
    QFETCH(uint, x);
    QCOMPARE(KeyPositions::xKeyCode(stored), std::optional<quint32>(x));
    QCOMPARE(KeyPositions::storedKeyCode(x), std::optional<quint32>(stored));
}

void TestKeyCombo::carbonMask_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("held");
    QTest::addColumn<uint>("mask");
    QTest::newRow("none") << Qt::KeyboardModifiers() << 0u;
    QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier) << 0x100u;
    QTest::newRow("Alt") << Qt::KeyboardModifiers(Qt::AltModifier) << 0x800u;
    QTest::newRow("Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0x200u;
    QTest::newRow("Super") << Qt::KeyboardModifiers(Qt::MetaModifier) << 0x1000u;
    QTest::newRow("all") << (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier) << 0x1B00u;
    // Qt reports the keypad and group flags along with the modifiers; they must add no bits, so
    // just 0x100 for Ctrl remains.
    QTest::newRow("keypad and group ignored")
        << (Qt::ControlModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier) << 0x100u;
}

void TestKeyCombo::carbonMask()
{
    QFETCH(Qt::KeyboardModifiers, held);
    QFETCH(uint, mask);
    QCOMPARE(KeyCombo::carbon(held), mask);
    // A mask has symbols to show exactly when it is not zero, which ties symbols() to the bits
    // that carbon() produces.
    QCOMPARE(KeyCombo::symbols(KeyCombo::carbon(held)).isEmpty(), mask == 0);
}

void TestKeyCombo::fromKeyEvent_data()
{
    QTest::addColumn<uint>("xKeyCode");
    QTest::addColumn<Qt::KeyboardModifiers>("held");
    QTest::addColumn<bool>("made");
    QTest::addColumn<uint>("keyCode");
    QTest::addColumn<uint>("modifiers");
    // X key code 65 becomes stored code 49, and Ctrl and Alt become 0x100 + 0x800 = 0x900.
    QTest::newRow("Ctrl+Alt+Space") << 65u << (Qt::ControlModifier | Qt::AltModifier) << true << 49u << 0x900u;
    QTest::newRow("Super+J") << 44u << Qt::KeyboardModifiers(Qt::MetaModifier) << true << 38u << 0x1000u;
    QTest::newRow("F5") << 71u << Qt::KeyboardModifiers() << true << 96u << 0u;
    // 255 is a possible X key code but has no stored counterpart, so no combo is made, whatever is
    // held.
    QTest::newRow("a key with no place") << 255u << Qt::KeyboardModifiers(Qt::AltModifier) << false << 0u << 0u;
    QTest::newRow("beyond X key codes") << 70000u << Qt::KeyboardModifiers(Qt::AltModifier) << false << 0u << 0u;
}

void TestKeyCombo::fromKeyEvent()
{
    QFETCH(uint, xKeyCode);
    QFETCH(Qt::KeyboardModifiers, held);
    QFETCH(bool, made);
    QFETCH(uint, keyCode);
    QFETCH(uint, modifiers);
    const auto combo = KeyCombo::fromKeyEvent(xKeyCode, held);
    QCOMPARE(combo.has_value(), made);
    // When no combo is made, the row's zeros are not compared; 0 with no modifiers would itself be
    // a valid combo, the A key.
    if (made)
        QCOMPARE(*combo, KeyCombo({keyCode, modifiers}));
}

// Runs without a GUI application: the fake layouts and xkb need no display. The moc output is
// included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestKeyCombo)
#include "TestKeyCombo.moc"
