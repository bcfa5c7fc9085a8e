#include "platform/linux/XConnection.h"

#include <QTest>

#include <cstring>

// The X server's variable-length replies read from their bytes: whatever the bytes say, nothing
// is read outside the reply, and a reply that does not add up gives nothing rather than a guess.
class TestXReplies : public QObject
{
    Q_OBJECT

private slots:
    void systemCounters_data();
    void systemCounters();
    void masterKeyboard_data();
    void masterKeyboard();
};

namespace {

template <typename T> void put(QByteArray &bytes, T value)
{
    bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
}

void pad(QByteArray &bytes)
{
    while (bytes.size() % 4)
        bytes.append('\0');
}

// A reply's 32-byte head: type 1, its length in 4-byte units after the head, and a count at
// byte 8 of the given width.
template <typename Count> QByteArray reply(Count count, const QByteArray &body, int extraLength = 0)
{
    QByteArray bytes;
    put<uint8_t>(bytes, 1);
    put<uint8_t>(bytes, 0);
    put<uint16_t>(bytes, 7);
    put<uint32_t>(bytes, uint32_t(body.size() / 4 + extraLength));
    put<Count>(bytes, count);
    bytes.append(QByteArray(32 - bytes.size(), '\0'));
    return bytes + body;
}

QByteArray counter(quint32 id, const QByteArray &name, int nameLength = -1)
{
    QByteArray bytes;
    put<uint32_t>(bytes, id);
    put<uint64_t>(bytes, 1); // resolution
    put<uint16_t>(bytes, uint16_t(nameLength < 0 ? name.size() : nameLength));
    bytes.append(name);
    pad(bytes);
    return bytes;
}

// One device with classes of the given lengths (in 4-byte units, the class head included).
QByteArray device(uint16_t id, uint16_t type, const QByteArray &name, const std::vector<uint16_t> &classes = { 2 })
{
    QByteArray bytes;
    put<uint16_t>(bytes, id);
    put<uint16_t>(bytes, type);
    put<uint16_t>(bytes, 0); // attachment
    put<uint16_t>(bytes, uint16_t(classes.size()));
    put<uint16_t>(bytes, uint16_t(name.size()));
    put<uint8_t>(bytes, 1);
    put<uint8_t>(bytes, 0);
    bytes.append(name);
    pad(bytes);
    for (const uint16_t length : classes) {
        put<uint16_t>(bytes, 0); // type
        put<uint16_t>(bytes, length);
        bytes.append(QByteArray(qMax(0, length * 4 - 4), '\0'));
    }
    return bytes;
}

constexpr uint16_t masterPointer = 1, masterKeyboardType = 2, slavePointer = 3, slaveKeyboard = 4;

} // namespace

void TestXReplies::systemCounters_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names"); // "name=id", sorted

    // As Xvfb lists them: names of every length, so each entry is padded differently.
    const QByteArray xvfb = counter(1298, "DEVICEIDLETIME 3") + counter(1297, "DEVICEIDLETIME 2")
        + counter(62, "IDLETIME") + counter(61, "SERVERTIME");
    QTest::newRow("the server's list") << reply<uint32_t>(
        4, xvfb) << QStringList { "DEVICEIDLETIME 2=1297", "DEVICEIDLETIME 3=1298", "IDLETIME=62", "SERVERTIME=61" };
    QTest::newRow("fewer entries than counted")
        << reply<uint32_t>(9, counter(62, "IDLETIME")) << QStringList { "IDLETIME=62" };
    QTest::newRow("a name longer than the reply")
        << reply<uint32_t>(2, counter(62, "IDLETIME") + counter(5, "SHORT", 4000)) << QStringList { "IDLETIME=62" };
    QTest::newRow("a length that claims more than was read")
        << reply<uint32_t>(2, counter(62, "IDLETIME"), 0).left(40) << QStringList {};
    QTest::newRow("an entry cut short") << reply<uint32_t>(1, QByteArray(10, '\x7f')) << QStringList {};
    QTest::newRow("no head") << QByteArray(20, '\xff') << QStringList {};
}

void TestXReplies::systemCounters()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    // Exactly the reply's bytes, so that a read past them is caught by the sanitizer build.
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    const auto counters = XReplies::systemCounters(exact.data(), exact.size());
    QStringList found;
    for (auto it = counters.begin(); it != counters.end(); ++it)
        found.append(QString::fromLatin1(it.key()) + QLatin1Char('=') + QString::number(it.value()));
    found.sort();
    QCOMPARE(found, names);
}

void TestXReplies::masterKeyboard_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("keyboard"); // -1: none

    const QByteArray pointer = device(2, masterPointer, "Virtual core pointer", { 2, 7, 9 });
    const QByteArray keyboard = device(3, masterKeyboardType, "Virtual core keyboard", { 5 });
    QTest::newRow("core pointer and keyboard") << reply<uint16_t>(2, pointer + keyboard) << 3;
    QTest::newRow("the keyboard first, with slaves") << reply<uint16_t>(4,
        keyboard + device(5, slaveKeyboard, "Virtual core XTEST keyboard") + pointer
            + device(6, slavePointer, "Xvfb mouse", {}))
                                                     << 3;
    QTest::newRow("no keyboard") << reply<uint16_t>(1, pointer) << -1;
    QTest::newRow("two master keyboards")
        << reply<uint16_t>(3, pointer + keyboard + device(9, masterKeyboardType, "Second keyboard")) << -1;
    QTest::newRow("a class that claims more than the reply")
        << reply<uint16_t>(2, pointer + device(3, masterKeyboardType, "K", { 5 }).left(20)) << -1;
    QTest::newRow("a class of no length")
        << reply<uint16_t>(2, pointer + device(3, masterKeyboardType, "K", { 0 })) << -1;
    QTest::newRow("more devices than sent") << reply<uint16_t>(3, pointer + keyboard) << -1;
    QTest::newRow("a name longer than the reply")
        << reply<uint16_t>(1, device(3, masterKeyboardType, "K").left(12)) << -1;
}

void TestXReplies::masterKeyboard()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, keyboard);
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    const auto found = XReplies::masterKeyboard(exact.data(), exact.size());
    QCOMPARE(found ? int(*found) : -1, keyboard);
}

QTEST_GUILESS_MAIN(TestXReplies)
#include "TestXReplies.moc"
