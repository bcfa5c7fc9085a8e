/*
 * Checks that two ends holding one secret and the same two nonces derive matching keys, and that
 * the random nonces, keys and join codes have the right size and spread. Fixed nonces and known
 * results pin the derivation, then fresh nonces show that one end's send key is the other's
 * receive key and opens what it sealed. Both ends pass the guest's nonce first; only the last
 * argument of derive() tells them apart. Qt Test fills the rows for a slot from the _data slot
 * that shares its name.
 */
#include "buddies/BuddyConstants.h"
#include "buddies/BuddyKeys.h"
#include "buddies/BuddySeal.h"

#include <QSet>
#include <QTest>

#include <vector>

class TestBuddyKeys : public QObject
{
    Q_OBJECT

private slots:
    void goldenDerivation();
    void bothEndsMirror_data();
    void bothEndsMirror();
    void nonceOrderAndFreshnessMatter();
    void pairingSecret_data();
    void pairingSecret();
    void randomValues();
    void joinCodeIsFourDigits();
    void joinCodeIsUniform();
};

namespace {

// The end is exclusive: range(0x10, 0x20) gives the 16 bytes 10 to 1f, as long as a real nonce and
// sharing no byte with range(0x00, 0x10).
QByteArray range(int from, int to)
{
    QByteArray bytes;
    for (int b = from; b < to; ++b)
        bytes.append(char(b));
    return bytes;
}

const QByteArray clientNonce = range(0x00, 0x10);
const QByteArray serverNonce = range(0x10, 0x20);

} // namespace

// Pins the protocol's own constants: a copy built with any other label, prefix or word would
// derive these keys differently and could not talk to this one. Worked out independently of
// this code (HKDF-SHA256 written from RFC 5869 with a plain HMAC).
void TestBuddyKeys::goldenDerivation()
{
    QCOMPARE(BuddyConstants::keyLabel.toByteArray(), QByteArray("zy-buddies/1"));
    QCOMPARE(BuddyConstants::pairingPrefix.toByteArray(), QByteArray("zy-pair:"));
    QCOMPARE(BuddyConstants::hostBoundWord.toByteArray(), QByteArray("to-host"));
    QCOMPARE(BuddyConstants::guestBoundWord.toByteArray(), QByteArray("to-guest"));

    const QByteArray hostBound
        = QByteArray::fromHex("dc03fb7b69dd6f9c2ca7e45d64fe5fd4536b3caf3950bec90ea28e645c382bc6");
    const QByteArray guestBound
        = QByteArray::fromHex("3abc68adedd3de1a93161e4f7d4f5e0619325db8633095291534a8886d424a65");
    const QByteArray secret = BuddyKeys::secret(QStringLiteral("0427"));
    QCOMPARE(secret, QByteArray("zy-pair:0427"));

    // With true the keys are the guest's, so send is the to-host key; with false the same two keys
    // come back in swapped fields.
    const BuddyKeys guest = BuddyKeys::derive(secret, clientNonce, serverNonce, true);
    QCOMPARE(guest.send.toHex(), hostBound.toHex());
    QCOMPARE(guest.receive.toHex(), guestBound.toHex());
    const BuddyKeys host = BuddyKeys::derive(secret, clientNonce, serverNonce, false);
    QCOMPARE(host.send.toHex(), guestBound.toHex());
    QCOMPARE(host.receive.toHex(), hostBound.toHex());
}

void TestBuddyKeys::bothEndsMirror_data()
{
    QTest::addColumn<QByteArray>("secret");
    QTest::newRow("pairing secret") << BuddyKeys::secret(QStringLiteral("9031"));
    QTest::newRow("buddy key") << BuddyKeys::newBuddyKey();
    QTest::newRow("empty secret") << QByteArray();
}

void TestBuddyKeys::bothEndsMirror()
{
    QFETCH(QByteArray, secret);
    const QByteArray guestNonce = BuddyKeys::nonce();
    const QByteArray hostNonce = BuddyKeys::nonce();
    const BuddyKeys guest = BuddyKeys::derive(secret, guestNonce, hostNonce, true);
    const BuddyKeys host = BuddyKeys::derive(secret, guestNonce, hostNonce, false);
    QCOMPARE(guest.send.size(), 32);
    QCOMPARE(guest.send, host.receive);
    QCOMPARE(guest.receive, host.send);
    // A single key for both directions would pass the two mirror checks above, so it is ruled out
    // here.
    QVERIFY(guest.send != guest.receive);

    const auto sealed = BuddySeal::seal("hi", guest.send, 1);
    QVERIFY(sealed);
    QCOMPARE(BuddySeal::open(*sealed, host.receive)->plaintext, QByteArray("hi"));
    // host.send is the to-guest key, so a message sealed for the host must not open with it.
    QVERIFY(!BuddySeal::open(*sealed, host.send));
}

void TestBuddyKeys::nonceOrderAndFreshnessMatter()
{
    const QByteArray secret = BuddyKeys::secret(QStringLiteral("1234"));
    const BuddyKeys keys = BuddyKeys::derive(secret, clientNonce, serverNonce, true);
    // A host that put its own nonce first would share no key with any guest.
    const BuddyKeys swapped = BuddyKeys::derive(secret, serverNonce, clientNonce, false);
    QVERIFY(keys.send != swapped.receive);
    QVERIFY(keys.receive != swapped.send);
    // Two joins with the same code never share keys.
    const BuddyKeys again = BuddyKeys::derive(secret, BuddyKeys::nonce(), BuddyKeys::nonce(), true);
    QVERIFY(keys.send != again.send);
    // A wrong code derives keys that do not match.
    const BuddyKeys wrong
        = BuddyKeys::derive(BuddyKeys::secret(QStringLiteral("1235")), clientNonce, serverNonce, false);
    QVERIFY(keys.send != wrong.receive);
}

void TestBuddyKeys::pairingSecret_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("secret");
    QTest::newRow("leading zeros kept") << QStringLiteral("0042") << QByteArray("zy-pair:0042");
    QTest::newRow("without zeros is another secret") << QStringLiteral("42") << QByteArray("zy-pair:42");
    QTest::newRow("taken as typed") << QStringLiteral(" 12a") << QByteArray("zy-pair: 12a");
    // U+0661 and U+0662 are digits too, but they go in as their UTF-8 bytes d9 a1 d9 a2 and are
    // not turned into 12.
    QTest::newRow("UTF-8") << QString::fromUtf8("\u0661\u0662") << QByteArray("zy-pair:\xd9\xa1\xd9\xa2");
}

void TestBuddyKeys::pairingSecret()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, secret);
    QCOMPARE(BuddyKeys::secret(code), secret);
}

void TestBuddyKeys::randomValues()
{
    QCOMPARE(BuddyKeys::nonce().size(), 16);
    QCOMPARE(BuddyKeys::newBuddyKey().size(), 32);
    QVERIFY(BuddyKeys::nonce() != BuddyKeys::nonce());
    QVERIFY(BuddyKeys::newBuddyKey() != BuddyKeys::newBuddyKey());
}

void TestBuddyKeys::joinCodeIsFourDigits()
{
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString code = BuddyKeys::joinCode();
        QCOMPARE(code.size(), 4);
        for (const QChar c : code)
            QVERIFY(c >= u'0' && c <= u'9');
        seen.insert(code);
    }
    // 2000 uniform draws from 10,000 codes give about 1813 different ones, so 1500 leaves wide
    // room for chance yet catches a generator stuck in a small range.
    QVERIFY(seen.size() > 1500);
}

// A plain remainder of 16 random bits makes the codes 0000 to 5535 a sixth more likely than the
// rest; over 300,000 draws the two groups' averages differ by far less than that when uniform.
void TestBuddyKeys::joinCodeIsUniform()
{
    std::vector<int> counts(10000, 0);
    const int draws = 300000;
    // toInt() drops the leading zeros, so the code 0042 is counted at index 42.
    for (int i = 0; i < draws; ++i)
        ++counts[BuddyKeys::joinCode().toInt()];
    double low = 0;
    double high = 0;
    for (int code = 0; code < 10000; ++code)
        (code < 5536 ? low : high) += counts[code];
    // 65536 is 6 × 10,000 + 5536, so a plain remainder reaches each code below 5536 seven times
    // and the rest six, a ratio near 7/6 or 1.17. Uniform draws put about 30 on each code and move
    // the ratio by only about 0.004 around 1.
    const double ratio = (low / 5536) / (high / 4464);
    QVERIFY2(ratio > 0.96 && ratio < 1.04, qPrintable(QString::number(ratio)));
}

QTEST_GUILESS_MAIN(TestBuddyKeys)
#include "TestBuddyKeys.moc"
