/*
 * Pins down the JSON text form of BuddyMessage in both directions. Three table tests carry the
 * load: a message must survive toJson followed by fromJson, hand-written valid text must decode to
 * a given message, and malformed text must be refused with a reason. Two more tests check that
 * unset values leave no key behind and which kinds may travel unsealed. The tests share only
 * constant sample data, so they can run alone or in any order.
 */
#include "buddies/BuddyMessage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestBuddyMessage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: the one ending in _data fills the rows, then its namesake
    // runs once per row. Rename both together, or the test loses its rows.
    void roundTrip_data();
    void roundTrip();
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void writesNoAbsentValues();
    void onlyHandshakeTravelsPlain();
};

// Makes the type usable in a QVariant, which is how a test column holds a message and QFETCH gets
// it back. The macro has to stand at global scope, ahead of the first column that uses the type.
Q_DECLARE_METATYPE(BuddyMessage)

namespace {

using M = BuddyMessage;

// Sets the three optional fields (minutesLeft, task, costume) as well as the required ones, so a
// value lost on the way through JSON shows up as a difference.
BuddyStatus fullStatus()
{
    BuddyStatus status;
    status.id = QStringLiteral("A1B2");
    // Holds what JSON text most easily damages: a letter beyond ASCII, double quotes that need
    // escaping, a slash, and an emoji that takes two UTF-16 units in a QString.
    status.name = QString::fromUtf8("Zo\u00eb \"Z\" / \U0001F600");
    status.mood = QStringLiteral("focused");
    status.phase = QStringLiteral("focus");
    status.minutesLeft = 17;
    status.catches = 3;
    status.task = QStringLiteral("Write <b>report</b>");
    status.costume = QStringLiteral("santaHat");
    return status;
}

// Leaves minutesLeft, task, costume and catches untouched. The rows below compare it with text
// that says "caught":0, so they also rely on catches starting at 0.
BuddyStatus bareStatus()
{
    BuddyStatus status;
    status.id = QStringLiteral("C3");
    status.name = QStringLiteral("Kim");
    // The mood is plain text here, so a word that this program has no mood for must still pass
    // through unchanged.
    status.mood = QStringLiteral("whatever-new-mood");
    status.phase = QStringLiteral("idle");
    return status;
}

// Sixteen different bytes, so a swapped or dropped one is noticed. In Base64 they end in "u/w==",
// which brings in both a slash and double padding.
const QByteArray nonce = QByteArray::fromHex("00112233445566778899aabbccddeeff");

} // namespace

void TestBuddyMessage::roundTrip_data()
{
    QTest::addColumn<BuddyMessage>("message");
    // The byte arrays differ in length to vary the Base64 padding: 16 bytes end in two "=" signs,
    // while 65 bytes make 88 characters ending in one.
    QTest::newRow("hello") << M(
        M::Hello { QStringLiteral("g"), QStringLiteral("Guest"), nonce, true, 2, QByteArray(65, '\x04') });
    // The last field is the optional proof. This row and the next cover it unset and set, and the
    // comparison must tell the two apart.
    QTest::newRow("challenge of a pairing") << M(M::Challenge { nonce, QByteArray(65, '\x04'), std::nullopt });
    QTest::newRow("challenge of a rejoin") << M(M::Challenge { nonce, QByteArray(32, '\x09'), QByteArray(32, '\x0a') });
    // Builds one row per denial reason from allCases, so a reason added to that list is tested
    // without a change here.
    for (const BuddyDenial reason : allCases<BuddyDenial>())
        QTest::newRow(qPrintable(QStringLiteral("denied ") + toString(reason))) << M(M::Denied { reason });
    QTest::newRow("auth") << M(M::Auth { QStringLiteral("g"), QStringLiteral("Guest"), QByteArray(32, '\xfd') });
    QTest::newRow("welcome with proof") << M(
        M::Welcome { QStringLiteral("h"), QStringLiteral("Host"), QByteArray(32, '\xfe') });
    QTest::newRow("welcome without proof") << M(M::Welcome { QStringLiteral("h"), QStringLiteral("Host"), {} });
    QTest::newRow("roster") << M(M::Roster { { fullStatus(), bareStatus() } });
    // A roster without members is a valid message and must not be mistaken for one whose list is
    // missing.
    QTest::newRow("empty roster") << M(M::Roster {});
    QTest::newRow("status") << M(M::Status { fullStatus() });
    QTest::newRow("bare status") << M(M::Status { bareStatus() });
    QTest::newRow("left") << M(M::Left { QStringLiteral("g") });
    QTest::newRow("poke") << M(M::Poke { QStringLiteral("a"), QStringLiteral("b") });
    QTest::newRow("bye") << M(M::Bye {});
}

void TestBuddyMessage::roundTrip()
{
    QFETCH(BuddyMessage, message);
    const QByteArray json = message.toJson();
    // The output must be compact. Only the status and roster rows have spaces inside their values
    // (the name and the task of fullStatus), so a space in another kind could only come from
    // formatting.
    QVERIFY(!json.contains(' ') || message.kind() == M::Kind::status || message.kind() == M::Kind::roster);
    QString error;
    const auto decoded = BuddyMessage::fromJson(json, &error);
    // On failure the report shows the decoder's reason next to the JSON it was given, since the
    // row's name alone would not tell which side went wrong.
    QVERIFY2(decoded, qPrintable(error + QStringLiteral(": ") + QString::fromUtf8(json)));
    // This sees only the fields that the message's operator== compares. A new field has to be
    // added there too, or losing it in JSON would pass unnoticed.
    QVERIFY(*decoded == message);
}

// The texts are written by hand instead of being made by toJson. If writer and reader changed in
// step, roundTrip would still pass, but these rows would fail.
void TestBuddyMessage::accepted_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<BuddyMessage>("message");

    QTest::newRow("bye") << QByteArray(R"({"bye":{}})") << M(M::Bye {});
    // Only known message names count towards the one key allowed at the top, so "poke" next to
    // "extra" is fine, while "status" next to "poke" is refused further down.
    QTest::newRow("unknown top key ignored")
        << QByteArray(R"({"poke":{"from":"a","to":"b"},"extra":1})") << M(M::Poke { "a", "b" });
    QTest::newRow("unknown payload key ignored")
        << QByteArray(R"({"left":{"id":"x","why":null}})") << M(M::Left { "x" });
    // The empty share decodes to an empty byte array. It is present and therefore accepted, unlike
    // a hello that leaves the key out.
    QTest::newRow("keys in any order") << QByteArray(
        R"({"hello":{"share":"","version":2,"trusted":false,"nonce":"ABEiM0RVZneImaq7zN3u/w==","name":"G","id":"g"}})")
                                       << M(M::Hello { "g", "G", nonce, false, 2, {} });
    // Decoding takes a version of -7 as it stands: it checks that the number is whole, not that
    // the version is one this program speaks.
    QTest::newRow("any version") << QByteArray(
        R"({"hello":{"id":"g","name":"G","nonce":"","trusted":true,"version":-7,"share":"AQ=="}})")
                                 << M(M::Hello { "g", "G", {}, true, -7, QByteArray(1, '\x01') });
    QTest::newRow("welcome without proof")
        << QByteArray(R"({"welcome":{"hostID":"h","hostName":"H"}})") << M(M::Welcome { "h", "H", {} });
    // For an optional value null means the same as a missing key. A required one, such as the id
    // of "left", is refused when null.
    QTest::newRow("welcome with null proof")
        << QByteArray(R"({"welcome":{"hostID":"h","hostName":"H","proof":null}})") << M(M::Welcome { "h", "H", {} });
    // A key in a welcome is nothing this version reads: the buddy key is derived.
    QTest::newRow("welcome with a key of old")
        << QByteArray(R"({"welcome":{"hostID":"h","hostName":"H","buddyKey":"AAAA"}})")
        << M(M::Welcome { "h", "H", {} });
    QTest::newRow("challenge without proof") << QByteArray(R"({"challenge":{"nonce":"AQ==","share":"Ag=="}})")
                                             << M(M::Challenge { QByteArray(1, '\x01'), QByteArray(1, '\x02'), {} });
    // The payload of denied, status and roster sits under the key "_0", whereas the other kinds
    // name their fields directly.
    QTest::newRow("denied") << QByteArray(R"({"denied":{"_0":"wrongCode"}})")
                            << M(M::Denied { BuddyDenial::wrongCode });
    QTest::newRow("status without optionals") << QByteArray(
        R"({"status":{"_0":{"id":"C3","name":"Kim","mood":"whatever-new-mood","phase":"idle","caught":0}}})")
                                              << M(M::Status { bareStatus() });
    QTest::newRow("status with null optionals")
        << QByteArray(R"({"status":{"_0":{"id":"C3","name":"Kim","mood":"whatever-new-mood","phase":"idle","caught":0,)"
                      R"("minutesLeft":null,"task":null,"costume":null}}})")
        << M(M::Status { bareStatus() });
    BuddyStatus whole = bareStatus();
    whole.catches = 1000;
    // What counts is the value and not the spelling: 1e3 is the whole number 1000 and is taken,
    // while 2.5 is refused.
    QTest::newRow("whole number with a fraction part") << QByteArray(
        R"({"status":{"_0":{"id":"C3","name":"Kim","mood":"whatever-new-mood","phase":"idle","caught":1e3}}})")
                                                       << M(M::Status { whole });
    // Numbers beyond what a status can show are kept at the edge of the range; cleaning clamps
    // them further.
    BuddyStatus huge = bareStatus();
    huge.catches = std::numeric_limits<int>::max();
    huge.minutesLeft = std::numeric_limits<int>::min();
    // Two ranges are at work. A number must fit 64 bits to be accepted, and is then cut to the
    // range of int: 9223372036854775807 becomes 2147483647. One more, 9223372036854775808, is
    // refused in refused_data.
    QTest::newRow("64-bit numbers") << QByteArray(
        R"({"status":{"_0":{"id":"C3","name":"Kim","mood":"whatever-new-mood","phase":"idle",)"
        R"("caught":9223372036854775807,"minutesLeft":-9223372036854775808}}})")
                                    << M(M::Status { huge });
}

void TestBuddyMessage::accepted()
{
    QFETCH(QByteArray, json);
    QFETCH(BuddyMessage, message);
    QString error;
    const auto decoded = BuddyMessage::fromJson(json, &error);
    QVERIFY2(decoded, qPrintable(error));
    QVERIFY(*decoded == message);
}

// Each row breaks one rule and keeps the rest of its text valid where it can, so that the refusal
// comes from the rule in the row's name.
void TestBuddyMessage::refused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error"); // empty: any reason

    // Only the wrong number of message names has its wording fixed. The other rows leave the error
    // empty, so their texts may change freely.
    const QString keys = QStringLiteral("Invalid number of keys found, expected one.");
    const QByteArray hello = R"({"hello":{"id":"g","name":"G","nonce":"%1","trusted":true,"version":2,"share":""}})";
    const QByteArray status = R"({"status":{"_0":{"id":"C3","name":"Kim","mood":"m","phase":"idle",%1}}})";
    // The template is copied first because replace() edits in place. withFields("\"caught\":2.5"),
    // for example, yields a status that ends in "phase":"idle","caught":2.5.
    const auto withNonce = [&](const char *text) { return QByteArray(hello).replace("%1", text); };
    const auto withFields = [&](const char *text) { return QByteArray(status).replace("%1", text); };

    QTest::newRow("two cases") << QByteArray(R"({"status":{},"poke":{"from":"a","to":"b"}})") << keys;
    QTest::newRow("empty object") << QByteArray("{}") << keys;
    // Names are matched with their case, so "Bye" is an unknown key and the count of known ones is
    // zero.
    QTest::newRow("no case, other keys") << QByteArray(R"({"Bye":{}})") << keys;
    QTest::newRow("not an object") << QByteArray(R"(["bye"])") << QString();
    QTest::newRow("broken JSON") << QByteArray(R"({"bye":{})") << QString();
    QTest::newRow("truncated") << QByteArray(R"({"poke":{"from":"a","to)") << QString();
    QTest::newRow("trailing garbage") << QByteArray(R"({"bye":{}}x)") << QString();
    QTest::newRow("empty text") << QByteArray() << QString();
    // Even a message without fields needs an object as its payload; null and an array do not stand
    // in for it.
    QTest::newRow("bye without object") << QByteArray(R"({"bye":null})") << QString();
    QTest::newRow("bye as array") << QByteArray(R"({"bye":[]})") << QString();
    QTest::newRow("denied in lower case") << QByteArray(R"({"denied":{"_0":"wrongcode"}})") << QString();
    QTest::newRow("denied unknown") << QByteArray(R"({"denied":{"_0":"banned"}})") << QString();
    QTest::newRow("denied as number") << QByteArray(R"({"denied":{"_0":0}})") << QString();
    QTest::newRow("trusted as 1") << QByteArray(
        R"({"hello":{"id":"g","name":"G","nonce":"","share":"","trusted":1,"version":1}})")
                                  << QString();
    QTest::newRow("version with fraction")
        << QByteArray(R"({"hello":{"id":"g","name":"G","nonce":"","share":"","trusted":true,"version":1.5}})")
        << QString();
    QTest::newRow("version as text") << QByteArray(
        R"({"hello":{"id":"g","name":"G","nonce":"","share":"","trusted":true,"version":"1"}})")
                                     << QString();
    QTest::newRow("version missing") << QByteArray(
        R"({"hello":{"id":"g","name":"G","nonce":"","share":"","trusted":true}})")
                                     << QString();
    QTest::newRow("id as number") << QByteArray(R"({"left":{"id":5}})") << QString();
    QTest::newRow("id null") << QByteArray(R"({"left":{"id":null}})") << QString();
    // These rows demand strict Base64. "AAA*" has the right length and one bad character, "AAE"
    // lacks its "=", and "-_-_" uses the URL alphabet. A lenient decoder would skip or accept some
    // of them and return other bytes than were sent.
    QTest::newRow("nonce with bad character") << withNonce("AAA*") << QString();
    QTest::newRow("nonce without padding") << withNonce("AAE") << QString();
    QTest::newRow("nonce in URL alphabet") << withNonce("-_-_") << QString();
    // The doubled backslash leaves \n in the JSON text, which the parser turns into a real line
    // break inside the Base64 value.
    QTest::newRow("nonce with line break") << withNonce("AAAA\\nAAAA") << QString();
    QTest::newRow("nonce padding inside") << withNonce("AA==AAAA") << QString();
    QTest::newRow("welcome proof not Base64")
        << QByteArray(R"({"welcome":{"hostID":"h","hostName":"H","proof":"not base64!"}})") << QString();
    QTest::newRow("welcome proof as number")
        << QByteArray(R"({"welcome":{"hostID":"h","hostName":"H","proof":12}})") << QString();
    // The handshake of this version needs its shares and the guest's proof.
    QTest::newRow("hello without share") << QByteArray(
        R"({"hello":{"id":"g","name":"G","nonce":"","trusted":true,"version":2}})")
                                         << QString();
    QTest::newRow("challenge without share") << QByteArray(R"({"challenge":{"nonce":"AQ=="}})") << QString();
    QTest::newRow("challenge proof as text")
        << QByteArray(R"({"challenge":{"nonce":"AQ==","share":"AQ==","proof":"?"}})") << QString();
    QTest::newRow("auth without proof") << QByteArray(R"({"auth":{"id":"g","name":"G"}})") << QString();
    // "caught" is required, so neither a missing key nor null falls back to 0.
    QTest::newRow("status without caught") << withFields(R"("task":"t")") << QString();
    QTest::newRow("status with caught null") << withFields(R"("caught":null)") << QString();
    QTest::newRow("caught with fraction") << withFields(R"("caught":2.5)") << QString();
    QTest::newRow("caught beyond 64 bits") << withFields(R"("caught":9223372036854775808)") << QString();
    QTest::newRow("caught far beyond 64 bits") << withFields(R"("caught":1e300)") << QString();
    QTest::newRow("caught as text") << withFields(R"("caught":"3")") << QString();
    // An optional field may be missing or null, but once it has a value the type must fit; a bad
    // one is not quietly dropped.
    QTest::newRow("minutesLeft with fraction") << withFields(R"("caught":1,"minutesLeft":0.5)") << QString();
    QTest::newRow("task as number") << withFields(R"("caught":1,"task":7)") << QString();
    QTest::newRow("costume as bool") << withFields(R"("caught":1,"costume":true)") << QString();
    QTest::newRow("status missing mood") << QByteArray(
        R"({"status":{"_0":{"id":"C3","name":"Kim","phase":"idle","caught":0}}})")
                                         << QString();
    QTest::newRow("status not an object") << QByteArray(R"({"status":{"_0":"x"}})") << QString();
    QTest::newRow("roster not an array") << QByteArray(R"({"roster":{"_0":{}}})") << QString();
    // The first member is complete and the second has only an id. One bad member refuses the whole
    // roster, and no shortened list comes back.
    QTest::newRow("roster with one bad member")
        << QByteArray(R"({"roster":{"_0":[{"id":"a","name":"A","mood":"m","phase":"p","caught":0},{"id":"b"}]}})")
        << QString();
    QTest::newRow("poke missing to") << QByteArray(R"({"poke":{"from":"a"}})") << QString();
}

void TestBuddyMessage::refused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QString reason;
    QVERIFY(!BuddyMessage::fromJson(json, &reason));
    // A refusal must always explain itself. The string starts out empty, so text in it can only
    // come from fromJson.
    QVERIFY(!reason.isEmpty());
    if (!error.isEmpty())
        QCOMPARE(reason, error);
}

// Unset optionals must be left out, not written as null. roundTrip cannot see the difference,
// because the reader takes both.
void TestBuddyMessage::writesNoAbsentValues()
{
    QCOMPARE(M(M::Bye {}).toJson(), QByteArray(R"({"bye":{}})"));
    const QJsonObject welcome = QJsonDocument::fromJson(M(M::Welcome { "h", "H", {} }).toJson())
                                    .object()
                                    .value(QStringLiteral("welcome"))
                                    .toObject();
    QCOMPARE(welcome.keys(), QStringList({ QStringLiteral("hostID"), QStringLiteral("hostName") }));

    const QJsonObject status = QJsonDocument::fromJson(M(M::Status { bareStatus() }).toJson())
                                   .object()
                                   .value(QStringLiteral("status"))
                                   .toObject()
                                   .value(QStringLiteral("_0"))
                                   .toObject();
    // Sorted so that the comparison is about which keys exist and not about their order.
    QStringList written = status.keys();
    written.sort();
    QCOMPARE(written, QStringList({ "caught", "id", "mood", "name", "phase" }));

    // Version and share are not given, so the version checked below is the default that a hello
    // carries.
    const QByteArray hello = M(M::Hello { "g", "G", nonce, false }).toJson();
    // Looks at the raw bytes, which also fixes that the slash in the Base64 is written without a
    // backslash.
    QVERIFY(hello.contains(R"("nonce":"ABEiM0RVZneImaq7zN3u/w==")"));
    QVERIFY(hello.contains(R"("trusted":false)"));
    QVERIFY(hello.contains(R"("version":2)"));
    QVERIFY(!hello.contains(' '));
    QVERIFY(!hello.contains("null"));
}

// The messages are built empty, so the answer has to depend on the kind and not on the contents.
void TestBuddyMessage::onlyHandshakeTravelsPlain()
{
    QVERIFY(M(M::Hello {}).mayTravelPlain());
    QVERIFY(M(M::Challenge {}).mayTravelPlain());
    QVERIFY(M(M::Denied {}).mayTravelPlain());
    // The kinds are listed by hand: a new one is not checked until it is added here or above.
    for (const M &sealedOnly : { M(M::Auth {}), M(M::Welcome {}), M(M::Roster {}), M(M::Status {}), M(M::Left {}),
             M(M::Poke {}), M(M::Bye {}) })
        QVERIFY(!sealedOnly.mayTravelPlain());
}

// Creates a QCoreApplication without a GUI and runs the class. The .moc include is needed because
// a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestBuddyMessage)
#include "TestBuddyMessage.moc"
