/*
 * Checks an AEAD seal and open pair, HKDF-SHA256 and a random byte source against published
 * vectors and against input they have to refuse. The AEAD tests share one set of RFC 8439
 * constants: one test shows that they seal and open as published, and a data-driven one then
 * spoils a single input per row, so a refusal there comes from that change alone. A failed call
 * gives an empty optional, which must stay distinct from a successful result of no bytes.
 */
#include "platform/Crypto.h"

#include <QTest>

class TestCrypto : public QObject
{
    Q_OBJECT

private slots:
    void aeadMatchesRfc8439();
    void aeadRefusesWhatDoesNotVerify_data();
    void aeadRefusesWhatDoesNotVerify();
    void aeadRefusesWrongSizes();
    void hkdfMatchesRfc5869();
    void randomBytes();
};

namespace {

// The end is left out: range(0x80, 0xa0) gives the 32 bytes 0x80 to 0x9f, the length of one key.
QByteArray range(int from, int to)
{
    QByteArray bytes;
    for (int b = from; b < to; ++b)
        bytes.append(char(b));
    return bytes;
}

// RFC 8439, section 2.8.2.
const QByteArray rfcKey = range(0x80, 0xa0);
const QByteArray rfcNonce = QByteArray::fromHex("070000004041424344454647");
const QByteArray rfcAad = QByteArray::fromHex("50515253c0c1c2c3c4c5c6c7");
const QByteArray rfcPlaintext = "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
                                "future, sunscreen would be it.";
// 114 bytes of ciphertext, as long as the plaintext, followed by the 16-byte tag.
const QByteArray rfcSealed = QByteArray::fromHex(
    "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b"
    "1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc"
    "3ff4def08e4b7a9de576d26586cec64b6116"
    "1ae10b594f09e26a7e902ecbd0600691");

} // namespace

void TestCrypto::aeadMatchesRfc8439()
{
    // value_or() turns a refusal into an empty array, so a failed call shows up as a mismatch and
    // no empty optional is read.
    QCOMPARE(
        Crypto::aeadSeal(rfcKey, rfcNonce, rfcAad, rfcPlaintext).value_or(QByteArray()).toHex(), rfcSealed.toHex());
    QCOMPARE(Crypto::aeadOpen(rfcKey, rfcNonce, rfcAad, rfcSealed).value_or(QByteArray()), rfcPlaintext);
    // An empty message is a bare tag that still authenticates the associated data.
    const auto tagOnly = Crypto::aeadSeal(rfcKey, rfcNonce, rfcAad, {});
    QVERIFY(tagOnly && tagOnly->size() == Crypto::aeadTagBytes);
    // Compared as an optional: value_or(QByteArray()) would make a refusal look like this valid
    // empty message.
    QCOMPARE(Crypto::aeadOpen(rfcKey, rfcNonce, rfcAad, *tagOnly), std::optional<QByteArray>(QByteArray()));
    QVERIFY(!Crypto::aeadOpen(rfcKey, rfcNonce, QByteArray("other"), *tagOnly));
}

void TestCrypto::aeadRefusesWhatDoesNotVerify_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("nonce");
    QTest::addColumn<QByteArray>("aad");
    QTest::addColumn<QByteArray>("sealed");

    QByteArray otherKey = rfcKey;
    // One flipped bit, 0x9f to 0x9e, leaves the length right, so the refusal can't come from a
    // size check.
    otherKey[31] = char(otherKey[31] ^ 1);
    QByteArray otherNonce = rfcNonce;
    otherNonce[0] = char(otherNonce[0] ^ 0x80);
    QByteArray otherTag = rfcSealed;
    otherTag[otherTag.size() - 1] = char(otherTag[otherTag.size() - 1] ^ 1);
    QByteArray otherText = rfcSealed;
    otherText[0] = char(otherText[0] ^ 1);

    QTest::newRow("other key") << otherKey << rfcNonce << rfcAad << rfcSealed;
    QTest::newRow("other nonce") << rfcKey << otherNonce << rfcAad << rfcSealed;
    QTest::newRow("other associated data") << rfcKey << rfcNonce << rfcAad.left(11) << rfcSealed;
    QTest::newRow("changed tag") << rfcKey << rfcNonce << rfcAad << otherTag;
    QTest::newRow("changed ciphertext") << rfcKey << rfcNonce << rfcAad << otherText;
    QTest::newRow("cut short") << rfcKey << rfcNonce << rfcAad << rfcSealed.left(rfcSealed.size() - 1);
    // One byte less than a tag, so there is no complete tag to compare.
    QTest::newRow("shorter than a tag") << rfcKey << rfcNonce << rfcAad << rfcSealed.left(15);
}

void TestCrypto::aeadRefusesWhatDoesNotVerify()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, nonce);
    QFETCH(QByteArray, aad);
    QFETCH(QByteArray, sealed);
    QVERIFY(!Crypto::aeadOpen(key, nonce, aad, sealed));
}

void TestCrypto::aeadRefusesWrongSizes()
{
    // A 16-byte key in place of 32, an 8-byte nonce in place of 12, then a key one byte too long.
    QVERIFY(!Crypto::aeadSeal(rfcKey.left(16), rfcNonce, {}, "x"));
    QVERIFY(!Crypto::aeadSeal(rfcKey, rfcNonce.left(8), {}, "x"));
    QVERIFY(!Crypto::aeadOpen(rfcKey + "x", rfcNonce, rfcAad, rfcSealed));
}

void TestCrypto::hkdfMatchesRfc5869()
{
    // RFC 5869, test case 1.
    const QByteArray okm = Crypto::hkdfSha256(QByteArray(22, 0x0b), range(0x00, 0x0d), range(0xf0, 0xfa), 42);
    // 42 bytes are more than one 32-byte SHA-256 block, so the expansion has to run a second round
    // and cut it short.
    QCOMPARE(okm.toHex(),
        QByteArray("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));
}

void TestCrypto::randomBytes()
{
    const auto first = Crypto::randomBytes(32);
    const auto second = Crypto::randomBytes(32);
    QVERIFY(first && second);
    QCOMPARE(first->size(), 32);
    QVERIFY(*first != *second);
    // Asking for nothing succeeds with an empty array; it is not a failure.
    QCOMPARE(Crypto::randomBytes(0), std::optional<QByteArray>(QByteArray()));
}

QTEST_GUILESS_MAIN(TestCrypto)
#include "TestCrypto.moc"
