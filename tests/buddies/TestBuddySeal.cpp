/*
 * Pins down the byte layout of a sealed message and the cases in which opening must fail. A
 * message is sealed under a 32-byte key with a sequence number, and opening returns both the
 * number and the text. The layout is checked once by taking the parts out by hand and opening them
 * with the bare cipher, so a change made to seal and open alike would still be noticed.
 */
#include "buddies/BuddySeal.h"
#include "platform/Crypto.h"

#include <QTest>

class TestBuddySeal : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void sequenceIsBigEndian_data();
    void sequenceIsBigEndian();
    void freshNonceEachTime();
    void everyChangedByteIsRefused();
    void refusesShortDataAndOtherKeys();
};

namespace {

const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
// Has the right length, so a refusal comes from its content and not from its size.
const QByteArray otherKey = QByteArray(32, 'k');

} // namespace

void TestBuddySeal::layout()
{
    const auto empty = BuddySeal::seal({}, key, 7);
    QVERIFY(empty);
    // An empty message leaves just the overhead: 8 bytes of sequence, 12 of nonce and 16 of tag
    // make 36.
    QCOMPARE(empty->size(), 36);

    // seq ‖ nonce ‖ ciphertext ‖ tag, with seq as the associated data: another reader that
    // knows only the layout can open it.
    const QByteArray message = "{\"bye\":{}}";
    const auto sealed = BuddySeal::seal(message, key, 42);
    QVERIFY(sealed);
    QCOMPARE(sealed->size(), message.size() + 36);
    // Bytes 0 to 7 are the sequence, 8 to 19 the nonce, and the ciphertext with its tag starts at
    // 20. A failed open becomes an empty array, which cannot equal the message.
    QCOMPARE(
        Crypto::aeadOpen(key, sealed->mid(8, 12), sealed->left(8), sealed->mid(20)).value_or(QByteArray()), message);

    const auto opened = BuddySeal::open(*sealed, key);
    QVERIFY(opened);
    QCOMPARE(opened->seq, quint64(42));
    QCOMPARE(opened->plaintext, message);
}

void TestBuddySeal::sequenceIsBigEndian_data()
{
    QTest::addColumn<quint64>("seq");
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("1") << quint64(1) << QByteArray::fromHex("0000000000000001");
    // 258 is 0x0102, two different low bytes, so a swapped byte order would show.
    QTest::newRow("258") << quint64(258) << QByteArray::fromHex("0000000000000102");
    QTest::newRow("largest") << ~quint64(0) << QByteArray::fromHex("ffffffffffffffff");
}

void TestBuddySeal::sequenceIsBigEndian()
{
    QFETCH(quint64, seq);
    QFETCH(QByteArray, header);
    const auto sealed = BuddySeal::seal("x", key, seq);
    QVERIFY(sealed);
    QCOMPARE(sealed->left(8).toHex(), header.toHex());
    QCOMPARE(BuddySeal::open(*sealed, key)->seq, seq);
}

void TestBuddySeal::freshNonceEachTime()
{
    const auto first = BuddySeal::seal("same", key, 5);
    const auto second = BuddySeal::seal("same", key, 5);
    QVERIFY(first && second);
    QVERIFY(*first != *second);
    // Key, text and sequence are equal, so the difference must come from the nonce. Using one
    // nonce twice under the same key would break the cipher's protection.
    QVERIFY(first->mid(8, 12) != second->mid(8, 12));
    QCOMPARE(BuddySeal::open(*first, key)->plaintext, QByteArray("same"));
    QCOMPARE(BuddySeal::open(*second, key)->plaintext, QByteArray("same"));
}

void TestBuddySeal::everyChangedByteIsRefused()
{
    const auto sealed = BuddySeal::seal("{\"poke\":{\"from\":\"a\",\"to\":\"b\"}}", key, 3);
    QVERIFY(sealed);
    for (qsizetype i = 0; i < sealed->size(); ++i) {
        // Flips the lowest and then the highest bit of each byte, which covers sequence, nonce,
        // ciphertext and tag in turn.
        for (const char flip : { char(0x01), char(0x80) }) {
            QByteArray tampered = *sealed;
            tampered[i] = char(tampered[i] ^ flip);
            if (BuddySeal::open(tampered, key))
                QFAIL(qPrintable(QStringLiteral("byte %1 changed and still opened").arg(i)));
        }
    }
    // Extra data at the end is refused too, not cut off and ignored.
    QVERIFY(!BuddySeal::open(*sealed + 'x', key));
}

void TestBuddySeal::refusesShortDataAndOtherKeys()
{
    const auto empty = BuddySeal::seal({}, key, 1);
    QVERIFY(empty);
    // Shows that 36 bytes are enough, so the refusal of 35 below is down to the one missing byte.
    QVERIFY(BuddySeal::open(*empty, key));
    QVERIFY(!BuddySeal::open(empty->left(35), key));
    QVERIFY(!BuddySeal::open(QByteArray(), key));
    QVERIFY(!BuddySeal::open(*empty, otherKey));
    // A key one byte short already fails when sealing.
    QVERIFY(!BuddySeal::seal("x", key.left(31), 1));
}

QTEST_GUILESS_MAIN(TestBuddySeal)
#include "TestBuddySeal.moc"
