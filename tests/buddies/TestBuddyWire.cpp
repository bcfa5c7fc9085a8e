/*
 * Tests how messages are framed on a byte stream: frame() puts a length and a kind before a
 * payload, and nextFrame() takes one frame off the front of a buffer. A frame is a four-byte
 * big-endian length, one kind byte and the payload, and the length counts the kind byte as well.
 * nextFrame() answers with a frame, with nothing yet, or with a BuddyError. It shortens the buffer
 * just for a frame, so a reader appends what arrives and calls again until nothing more comes out.
 */
#include "buddies/BuddyWire.h"

#include <QTest>

class TestBuddyWire : public QObject
{
    Q_OBJECT

private slots:
    void frame_data();
    void frame();
    void nextFrame_data();
    void nextFrame();
    void waitsForTheWholeLargestFrame();
    void readsFramesOneAfterAnother();
    void oversizePayloadIsWrittenButRefused();
};

namespace {

// Names the three alternatives of BuddyWire::Next, so that a table row can say which one it
// expects.
enum class ReadOutcome { nothing, frame, bad };

QByteArray wireHex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

// Qt Test keeps table values in its meta-type system, so both enums are declared to it, outside
// any namespace and ahead of the first addColumn() that uses them.
Q_DECLARE_METATYPE(ReadOutcome)
Q_DECLARE_METATYPE(BuddyWire::Kind)

void TestBuddyWire::frame_data()
{
    QTest::addColumn<BuddyWire::Kind>("kind");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("written");

    // Three payload bytes and the kind byte give a length of 4; the 01 after it is the kind for
    // sealed.
    QTest::newRow("sealed, 3 bytes") << BuddyWire::Kind::sealed << wireHex("a1b2c3") << wireHex("0000000401a1b2c3");
    QTest::newRow("plain, empty") << BuddyWire::Kind::plain << QByteArray() << wireHex("0000000100");
    // 511 payload bytes and the kind make 512, written 00 00 02 00. The fifth byte is the kind for
    // plain. A length of two unequal bytes is needed to show the byte order.
    QTest::newRow("length is big-endian")
        << BuddyWire::Kind::plain << QByteArray(0x1ff, 'x') << wireHex("0000020000") + QByteArray(0x1ff, 'x');
}

void TestBuddyWire::frame()
{
    QFETCH(BuddyWire::Kind, kind);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, written);
    QCOMPARE(BuddyWire::frame(kind, payload), written);
}

// In rows that expect nothing or an error, kind and payload are fillers the test does not look at.
// What counts there is "left", which equals the whole buffer.
void TestBuddyWire::nextFrame_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<ReadOutcome>("outcome");
    QTest::addColumn<BuddyWire::Kind>("kind");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("left");

    const auto plain = BuddyWire::Kind::plain;
    const auto sealed = BuddyWire::Kind::sealed;
    QTest::newRow("empty") << QByteArray() << ReadOutcome::nothing << plain << QByteArray() << QByteArray();
    QTest::newRow("1 byte") << wireHex("00") << ReadOutcome::nothing << plain << QByteArray() << wireHex("00");
    QTest::newRow("3 bytes") << wireHex("000000") << ReadOutcome::nothing << plain << QByteArray() << wireHex("000000");
    // A length of 0 has no room even for the kind byte, so it is refused once the four length
    // bytes are there.
    QTest::newRow("length 0") << wireHex("00000000") << ReadOutcome::bad << plain << QByteArray() << wireHex("00000000");
    // 65537 is one more than the largest length. It is refused from the length alone, so a reader
    // does not go on collecting bytes for a frame it could not accept.
    QTest::newRow("length 65537 before any payload")
        << wireHex("00010001") << ReadOutcome::bad << plain << QByteArray() << wireHex("00010001");
    // 65536 is the largest length allowed: the kind and 65535 payload bytes. With 100 bytes there,
    // the answer is to wait, not an error.
    QTest::newRow("length at the limit, waiting") << wireHex("00010000") + QByteArray(100, 'x') << ReadOutcome::nothing
                                                  << plain << QByteArray() << wireHex("00010000") + QByteArray(100, 'x');
    QTest::newRow("plain, empty payload")
        << wireHex("0000000100") << ReadOutcome::frame << plain << QByteArray() << QByteArray();
    QTest::newRow("only the first frame consumed")
        << wireHex("0000000100ff") << ReadOutcome::frame << plain << QByteArray() << wireHex("ff");
    QTest::newRow("sealed") << wireHex("0000000301abcd") << ReadOutcome::frame << sealed << wireHex("abcd") << QByteArray();
    // The kind is judged only once the whole frame is there.
    QTest::newRow("bad kind, incomplete")
        << wireHex("0000000507") << ReadOutcome::nothing << plain << QByteArray() << wireHex("0000000507");
    // Length 5 covers the kind 07 and four payload bytes. Even a complete bad frame stays in the
    // buffer, so calling again would not get past it.
    QTest::newRow("bad kind, complete") << wireHex("000000050701020304") << ReadOutcome::bad << plain << QByteArray()
                                        << wireHex("000000050701020304");
    QTest::newRow("kind 2") << wireHex("0000000102") << ReadOutcome::bad << plain << QByteArray() << wireHex("0000000102");
    QTest::newRow("kind 255") << wireHex("00000001ff") << ReadOutcome::bad << plain << QByteArray() << wireHex("00000001ff");
    // With the top bit set the length is 2147483649, which would be negative as a signed 32-bit
    // number and slip under an upper limit.
    QTest::newRow("top length byte") << wireHex("8000000100") << ReadOutcome::bad << plain << QByteArray()
                                     << wireHex("8000000100");
}

void TestBuddyWire::nextFrame()
{
    QFETCH(QByteArray, buffer);
    QFETCH(ReadOutcome, outcome);
    QFETCH(BuddyWire::Kind, kind);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, left);

    // nextFrame() changes the buffer it is given. QFETCH has made a local copy, so the table row
    // stays as it was.
    const BuddyWire::Next next = BuddyWire::nextFrame(buffer);
    switch (outcome) {
    case ReadOutcome::nothing:
        QVERIFY(std::holds_alternative<std::monostate>(next));
        break;
    case ReadOutcome::bad:
        QVERIFY(std::holds_alternative<BuddyError>(next));
        break;
    case ReadOutcome::frame: {
        const auto *frame = std::get_if<BuddyWire::Frame>(&next);
        QVERIFY(frame);
        QVERIFY(frame->kind == kind);
        QCOMPARE(frame->payload, payload);
        break;
    }
    }
    // Compared as hex so that a failure prints readable bytes.
    QCOMPARE(buffer.toHex(), left.toHex());
}

void TestBuddyWire::waitsForTheWholeLargestFrame()
{
    const QByteArray payload(BuddyWire::maxPayload, 'p');
    const QByteArray whole = BuddyWire::frame(BuddyWire::Kind::plain, payload);
    // Four length bytes, one kind byte and 65535 of payload make 65540.
    QCOMPARE(whole.size(), 65540);
    // One byte short of the largest frame must still mean waiting, with the buffer untouched; the
    // missing byte then completes it.
    QByteArray buffer = whole.left(whole.size() - 1);
    QVERIFY(std::holds_alternative<std::monostate>(BuddyWire::nextFrame(buffer)));
    QCOMPARE(buffer.size(), whole.size() - 1);
    buffer.append(whole.right(1));
    const BuddyWire::Next next = BuddyWire::nextFrame(buffer);
    QVERIFY(std::holds_alternative<BuddyWire::Frame>(next));
    QCOMPARE(std::get<BuddyWire::Frame>(next).payload.size(), 65535);
    QVERIFY(buffer.isEmpty());
}

void TestBuddyWire::readsFramesOneAfterAnother()
{
    const QByteArray first = BuddyWire::frame(BuddyWire::Kind::plain, "one");
    const QByteArray second = BuddyWire::frame(BuddyWire::Kind::sealed, "two");
    const QByteArray third = BuddyWire::frame(BuddyWire::Kind::plain, "three");
    // Six bytes of the third frame are its length, its kind and the first letter of "three". The
    // header is complete but the payload is not.
    QByteArray buffer = first + second + third.left(6);

    BuddyWire::Next next = BuddyWire::nextFrame(buffer);
    QVERIFY(std::get<BuddyWire::Frame>(next) == (BuddyWire::Frame { BuddyWire::Kind::plain, "one" }));
    next = BuddyWire::nextFrame(buffer);
    QVERIFY(std::get<BuddyWire::Frame>(next) == (BuddyWire::Frame { BuddyWire::Kind::sealed, "two" }));
    QVERIFY(std::holds_alternative<std::monostate>(BuddyWire::nextFrame(buffer)));
    QCOMPARE(buffer, third.left(6));
}

void TestBuddyWire::oversizePayloadIsWrittenButRefused()
{
    // frame() does not check the size: 65536 bytes and the kind give length 65537, which
    // nextFrame() refuses. Whoever calls frame() has to keep to maxPayload.
    QByteArray buffer = BuddyWire::frame(BuddyWire::Kind::plain, QByteArray(65536, 'x'));
    QCOMPARE(buffer.left(4), wireHex("00010001"));
    QVERIFY(std::holds_alternative<BuddyError>(BuddyWire::nextFrame(buffer)));
}

QTEST_GUILESS_MAIN(TestBuddyWire)
#include "TestBuddyWire.moc"
