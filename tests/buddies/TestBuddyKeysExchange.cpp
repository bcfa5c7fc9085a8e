// The handshake's key exchange: SPAKE2 pinned to the published vectors, X25519 to RFC 7748's,
// and what each end of a pairing or a rejoin derives and proves.

#include "buddies/BuddyKeysExchange.h"
#include "buddies/BuddySeal.h"
#include "platform/Crypto.h"

#include <QTest>

using Role = BuddyExchange::Role;

// The tests go from the outside in: published vectors for the primitives and key schedule, then
// whole exchanges between two ends, then shares that must be refused or must lead nowhere, and
// last the byte layout rebuilt by hand. A change to a label, a field order or a length should fail
// bothHandshakesFollowTheWrittenWire even where both ends still agree with each other.
class TestBuddyKeysExchange : public QObject
{
    Q_OBJECT

private slots:
    void spake2MatchesRfc9382_data();
    void spake2MatchesRfc9382();
    void x25519MatchesRfc7748();
    void pairingAgreesOnlyOnTheSameCode_data();
    void pairingAgreesOnlyOnTheSameCode();
    void badSharesEndTheExchange_data();
    void badSharesEndTheExchange();
    void degenerateSharesFinishWithASecretNobodyKnows_data();
    void degenerateSharesFinishWithASecretNobodyKnows();
    void bothHandshakesFollowTheWrittenWire();
    void rejoinAgreesOnlyOnTheSameKey();
    void rejoinKeysAreFreshEachTime();
    void passwordScalars();
};

namespace {

// fromHex() skips characters that are not hex digits, so a slip in a vector shows up as a shorter
// value in a later comparison, not as an error here.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// One finished pair of ends.
struct Ends
{
    BuddyExchange guest;
    BuddyExchange host;
    // True when both finish() calls took the other's share. It says nothing about matching
    // secrets: ends with different codes or keys finish as well, and only the proofs tell them
    // apart.
    bool finished = false;
};

// Runs a whole pairing in memory. Both ends get the names and the nonces in the same order, guest
// first, whatever their own role; the order is part of what they derive from.
Ends paired(const QString &guestCode, const QString &hostCode)
{
    Ends ends { BuddyExchange::pairing(Role::guest, guestCode, QStringLiteral("guest"), QStringLiteral("host")),
        BuddyExchange::pairing(Role::host, hostCode, QStringLiteral("guest"), QStringLiteral("host")) };
    const QByteArray guestNonce(16, 'g'), hostNonce(16, 'h');
    // Each end has its share before it finishes, so neither waits for the other. The results are
    // kept in two variables because joining the calls with && would skip the guest's finish()
    // whenever the host's failed.
    const bool hostDone = ends.host.finish(ends.guest.share(), guestNonce, hostNonce);
    const bool guestDone = ends.guest.finish(ends.host.share(), guestNonce, hostNonce);
    ends.finished = hostDone && guestDone;
    return ends;
}

// The same run as paired(), but starting from a remembered key on each side instead of a typed
// code. The nonces are fixed here too, so any difference between two runs comes from the ephemeral
// shares.
Ends rejoined(const QByteArray &guestKey, const QByteArray &hostKey)
{
    Ends ends { BuddyExchange::rejoin(Role::guest, guestKey, QStringLiteral("guest"), QStringLiteral("host")),
        BuddyExchange::rejoin(Role::host, hostKey, QStringLiteral("guest"), QStringLiteral("host")) };
    const QByteArray guestNonce(16, 'g'), hostNonce(16, 'h');
    const bool hostDone = ends.host.finish(ends.guest.share(), guestNonce, hostNonce);
    const bool guestDone = ends.guest.finish(ends.host.share(), guestNonce, hostNonce);
    ends.finished = hostDone && guestDone;
    return ends;
}

// Whether what one end seals, the other opens.
bool talk(const Ends &ends)
{
    // Only the guest-to-host direction is tried. A failed seal leaves opened without a value, so
    // it counts as not talking instead of being dereferenced.
    const auto sealed = BuddySeal::seal("hello", ends.guest.keys().send, 1);
    const auto opened = sealed ? BuddySeal::open(*sealed, ends.host.keys().receive) : std::nullopt;
    return opened && opened->plaintext == "hello";
}

} // namespace

// The columns keep the RFC's names. The scalars w, x and y are 32 bytes; pA, pB and K are 65-byte
// uncompressed points, 04 followed by both coordinates; Ke, KcA and KcB are 16 bytes and the two
// MACs cA and cB 32. Values must be streamed in the order the columns are added, while the test
// fetches them by name.
void TestBuddyKeysExchange::spake2MatchesRfc9382_data()
{
    QTest::addColumn<QByteArray>("idA");
    QTest::addColumn<QByteArray>("idB");
    QTest::addColumn<QByteArray>("w");
    QTest::addColumn<QByteArray>("x");
    QTest::addColumn<QByteArray>("pA");
    QTest::addColumn<QByteArray>("y");
    QTest::addColumn<QByteArray>("pB");
    QTest::addColumn<QByteArray>("K");
    QTest::addColumn<QByteArray>("Ke");
    QTest::addColumn<QByteArray>("KcA");
    QTest::addColumn<QByteArray>("KcB");
    QTest::addColumn<QByteArray>("cA");
    QTest::addColumn<QByteArray>("cB");

    // RFC 9382, Appendix B: SPAKE2-P256-SHA256-HKDF-HMAC, no associated data.
    QTest::newRow("A server, B client")
        << QByteArray("server") << QByteArray("client")
        << hex("2ee57912099d31560b3a44b1184b9b4866e904c49d12ac5042c97dca461b1a5f")
        << hex("43dd0fd7215bdcb482879fca3220c6a968e66d70b1356cac18bb26c84a78d729")
        << hex("04a56fa807caaa53a4d28dbb9853b9815c61a411118a6fe516a8798434751470f9010153ac33d0d5f2047ffdb1a3e42c9b4e6be"
               "662766e1eeb4116988ede5f912c")
        << hex("dcb60106f276b02606d8ef0a328c02e4b629f84f89786af5befb0bc75b6e66be")
        << hex("0406557e482bd03097ad0cbaa5df82115460d951e3451962f1eaf4367a420676d09857ccbc522686c83d1852abfa8ed6e4a115"
               "5cf8f1543ceca528afb591a1e0b7")
        << hex("0412af7e89717850671913e6b469ace67bd90a4df8ce45c2af19010175e37eed69f75897996d539356e2fa6a406d528501f907"
               "e04d97515fbe83db277b715d3325")
        << hex("0e0672dc86f8e45565d338b0540abe69") << hex("00c12546835755c86d8c0db7851ae86f")
        << hex("a9fa3406c3b781b93d804485430ca27a")
        << hex("58ad4aa88e0b60d5061eb6b5dd93e80d9c4f00d127c65b3b35b1b5281fee38f0")
        << hex("d3e2e547f1ae04f2dbdbf0fc4b79f8ecff2dff314b5d32fe9fcef2fb26dc459b");
    // An empty name still takes its place in the transcript as a length of zero, eight zero bytes
    // with nothing after them. Leaving the field out would change the hash, and with it every key
    // of this row.
    QTest::newRow("A empty, B client")
        << QByteArray() << QByteArray("client")
        << hex("0548d8729f730589e579b0475a582c1608138ddf7054b73b5381c7e883e2efae")
        << hex("403abbe3b1b4b9ba17e3032849759d723939a27a27b9d921c500edde18ed654b")
        << hex("04a897b769e681c62ac1c2357319a3d363f610839c4477720d24cbe32f5fd85f44fb92ba966578c1b712be6962498834078262"
               "caa5b441ecfa9d4a9485720e918a")
        << hex("903023b6598908936ea7c929bd761af6039577a9c3f9581064187c3049d87065")
        << hex("04e0f816fd1c35e22065d5556215c097e799390d16661c386e0ecc84593974a61b881a8c82327687d0501862970c64565560cb"
               "5671f696048050ca66ca5f8cc7fc")
        << hex("048f83ec9f6e4f87cc6f9dc740bdc2769725f923364f01c84148c049a39a735ebda82eac03e00112fd6a5710682767cff5361f"
               "7e819e53d8d3c3a2922e0d837aa6")
        << hex("642f05c473c2cd79909f9a841e2f30a7") << hex("c6be376fc7cd1301fd0a13adf3e7bffd")
        << hex("b7243f4ae60440a49b3f8cab3c1fba07")
        << hex("47d29e6666af1b7dd450d571233085d7a9866e4d49d2645e2df975489521232b")
        << hex("3313c5cefc361d27fb16847a91c2a73b766ffa90a4839122a9b70a2f6bd1d6df");
    // With both names empty the transcript opens with sixteen zero bytes, the two lengths, before
    // the length of pA.
    QTest::newRow("A empty, B empty")
        << QByteArray() << QByteArray() << hex("7bf46c454b4c1b25799527d896508afd5fc62ef4ec59db1efb49113063d70cca")
        << hex("8cef65df64bb2d0f83540c53632de911b5b24b3eab6cc74a97609fd659e95473")
        << hex("04a65b367a3f613cf9f0654b1b28a1e3a8a40387956c8ba6063e8658563890f46ca1ef6a676598889fc28de2950ab8120b79a5"
               "ef1ea4c9f44bc98f585634b46d66")
        << hex("d7a66f64074a84652d8d623a92e20c9675c61cb5b4f6a0063e4648a2fdc02d53")
        << hex("04589f13218822710d98d8b2123a079041052d9941b9cf88c6617ddb2fcc0494662eea8ba6b64692dc318250030c6af045cb73"
               "8bc81ba35b043c3dcb46adf6f58d")
        << hex("041a3c03d51b452537ca2a1fea6110353c6d5ed483c4f0f86f4492ca3f378d40a994b4477f93c64d928edbbcd3e85a7c709b7e"
               "a73ee97986ce3d1438e135543772")
        << hex("fc6374762ba5cf11f4b2caa08b2cd1b9") << hex("5dbd2f477166b7fb6d61febbd77a5563")
        << hex("7689b4654407a5faeffdc8f18359d8a3")
        << hex("dfb4db8d48ae5a675963ea5e6c19d98d4ea028d8e898dad96ea19a80ade95dca")
        << hex("d0f0609d1613138d354f7e95f19fb556bf52d751947241e8c7118df5ef0ae175");
}

void TestBuddyKeysExchange::spake2MatchesRfc9382()
{
    QFETCH(QByteArray, idA);
    QFETCH(QByteArray, idB);
    QFETCH(QByteArray, w);
    QFETCH(QByteArray, x);
    QFETCH(QByteArray, pA);
    QFETCH(QByteArray, y);
    QFETCH(QByteArray, pB);
    QFETCH(QByteArray, K);
    QFETCH(QByteArray, Ke);
    QFETCH(QByteArray, KcA);
    QFETCH(QByteArray, KcB);
    QFETCH(QByteArray, cA);
    QFETCH(QByteArray, cB);

    // The shares, from each end's scalar.
    BuddyExchange a = BuddyExchange::pairingWith(Role::guest, w, x, idA, idB);
    // The guest plays the RFC's A and the host its B, whatever the row calls them. pairingWith()
    // takes w and the end's own scalar ready made, which is what lets the shares be compared with
    // published ones.
    BuddyExchange b = BuddyExchange::pairingWith(Role::host, w, y, idA, idB);
    QCOMPARE(a.share().toHex(), pA.toHex());
    QCOMPARE(b.share().toHex(), pB.toHex());

    // The shared point, from either side.
    QCOMPARE(Crypto::spake2Key(x, w, BuddySpake2::pointN(), pB).value_or(QByteArray()).toHex(), K.toHex());
    QCOMPARE(Crypto::spake2Key(y, w, BuddySpake2::pointM(), pA).value_or(QByteArray()).toHex(), K.toHex());

    // The key schedule and the confirmations.
    const QByteArray tt = BuddySpake2::transcript(idA, idB, pA, pB, K, w);
    // The associated data is empty, as in the vectors. It goes into the confirmation keys, so cA
    // and cB can only be compared with this schedule and not with what proof() returns below.
    const BuddySpake2::Schedule schedule = BuddySpake2::schedule(tt, {});
    QCOMPARE(schedule.ke.toHex(), Ke.toHex());
    QCOMPARE(schedule.kcA.toHex(), KcA.toHex());
    QCOMPARE(schedule.kcB.toHex(), KcB.toHex());
    QCOMPARE(schedule.macA.toHex(), cA.toHex());
    QCOMPARE(schedule.macB.toHex(), cB.toHex());

    // Each end's exchange comes to the same transcript and secret; its confirmations carry
    // our associated data, so they are checked against each other.
    const QByteArray guestNonce(16, '1'), hostNonce(16, '2');
    QVERIFY(a.finish(pB, guestNonce, hostNonce));
    QVERIFY(b.finish(pA, guestNonce, hostNonce));
    // The transcript built above without any nonce has to match, so in a pairing the nonces stay
    // out of it. They enter later, as the salt of the session keys and the buddy key.
    QCOMPARE(a.transcript().toHex(), tt.toHex());
    QCOMPARE(b.transcript().toHex(), tt.toHex());
    QCOMPARE(a.sharedSecret().toHex(), Ke.toHex());
    QVERIFY(b.peerProves(a.proof()));
    QVERIFY(a.peerProves(b.proof()));
    // Each role makes its proof with its own confirmation key, so an end that is sent its own
    // proof back does not take it for the peer's.
    QVERIFY(a.proof() != b.proof());
}

void TestBuddyKeysExchange::x25519MatchesRfc7748()
{
    // RFC 7748, section 6.1.
    const QByteArray alicePrivate = hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const QByteArray alicePublic = hex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    const QByteArray bobPrivate = hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    const QByteArray bobPublic = hex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    const QByteArray shared = hex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    QCOMPARE(Crypto::x25519PublicKey(alicePrivate).value_or(QByteArray()).toHex(), alicePublic.toHex());
    QCOMPARE(Crypto::x25519PublicKey(bobPrivate).value_or(QByteArray()).toHex(), bobPublic.toHex());
    QCOMPARE(Crypto::x25519(alicePrivate, bobPublic).value_or(QByteArray()).toHex(), shared.toHex());
    QCOMPARE(Crypto::x25519(bobPrivate, alicePublic).value_or(QByteArray()).toHex(), shared.toHex());
    // A point of small order gives all zeros, which is refused; so are wrong sizes.
    QVERIFY(!Crypto::x25519(alicePrivate, QByteArray(32, '\0')));
    QVERIFY(!Crypto::x25519(alicePrivate, bobPublic.left(31)));
    QVERIFY(!Crypto::x25519PublicKey(alicePrivate.left(31)));
}

// Codes are compared as text, not as numbers. 42 and 0042 differ, and the last row spells 0042 in
// Arabic-Indic digits, whose UTF-8 bytes are others than those of the ASCII digits.
void TestBuddyKeysExchange::pairingAgreesOnlyOnTheSameCode_data()
{
    QTest::addColumn<QString>("guestCode");
    QTest::addColumn<QString>("hostCode");
    QTest::addColumn<bool>("agree");
    QTest::newRow("same code") << QStringLiteral("0042") << QStringLiteral("0042") << true;
    QTest::newRow("one digit off") << QStringLiteral("0043") << QStringLiteral("0042") << false;
    QTest::newRow("leading zero left out") << QStringLiteral("42") << QStringLiteral("0042") << false;
    QTest::newRow("digits of another script")
        << QStringLiteral("\u0660\u0660\u0664\u0662") << QStringLiteral("0042") << false;
}

void TestBuddyKeysExchange::pairingAgreesOnlyOnTheSameCode()
{
    QFETCH(QString, guestCode);
    QFETCH(QString, hostCode);
    QFETCH(bool, agree);

    const Ends ends = paired(guestCode, hostCode);
    // Finishing succeeds even when the codes differ, since a share looks the same whichever code
    // blinded it. The mismatch first shows in the proofs, so a caller has to check peerProves()
    // before relying on the keys.
    QVERIFY(ends.finished);
    QCOMPARE(ends.guest.share().size(), Crypto::p256PointBytes);
    QCOMPARE(ends.host.peerProves(ends.guest.proof()), agree);
    QCOMPARE(ends.guest.peerProves(ends.host.proof()), agree);
    QCOMPARE(talk(ends), agree);
    QCOMPARE(ends.guest.buddyKey() == ends.host.buddyKey(), agree);
    QCOMPARE(ends.guest.buddyKey().size(), 32);
    // Each direction has a key of its own, and the buddy key is none of them.
    const BuddyKeys keys = ends.guest.keys();
    QVERIFY(keys.send != keys.receive);
    QVERIFY(ends.guest.buddyKey() != keys.send && ends.guest.buddyKey() != keys.receive);
    // A proof is never empty, so an empty one proves nothing.
    QVERIFY(!ends.host.peerProves(QByteArray()));
}

void TestBuddyKeysExchange::badSharesEndTheExchange_data()
{
    QTest::addColumn<bool>("pairing");
    QTest::addColumn<QByteArray>("share");
    // Supplies a well-formed share for the rows below to spoil one property at a time.
    BuddyExchange sample
        = BuddyExchange::pairing(Role::guest, QStringLiteral("1234"), QStringLiteral("g"), QStringLiteral("h"));
    QByteArray offCurve = sample.share();
    // Byte 64 is the last byte of Y. An X on the curve goes with only two values, Y and p - Y, so
    // changing the lowest bit of Y leaves the curve while length and first byte stay right.
    offCurve[64] = char(offCurve.at(64) ^ 1);
    QTest::newRow("empty") << true << QByteArray();
    QTest::newRow("point off the curve") << true << offCurve;
    QByteArray hybrid = sample.share();
    // The hybrid form starts with 06 for an even Y and 07 for an odd one, then holds both
    // coordinates like the uncompressed form. The low bit of the last byte picks the right one.
    hybrid[0] = char(0x06 | (hybrid.at(64) & 1));
    QTest::newRow("compressed point") << true << BuddySpake2::pointM();
    // The same point as the sample's share, in the hybrid form OpenSSL would also read.
    QTest::newRow("hybrid encoding") << true << hybrid;
    QByteArray wrongParity = hybrid;
    // Turns 06 into 07 or back, so the first byte contradicts the Y that follows it.
    wrongParity[0] = char(hybrid.at(0) ^ 1);
    QTest::newRow("hybrid encoding, other parity") << true << wrongParity;
    // A single zero byte is the standard encoding of the point at infinity.
    QTest::newRow("point at infinity") << true << QByteArray(1, '\0');
    // The bytes are fixed, not drawn. Length, first byte and coordinate range are all fine, so
    // only the curve equation can refuse this share.
    QTest::newRow("random 65 bytes") << true << (QByteArray(1, '\x04') + QByteArray(64, '\x5a'));
    QTest::newRow("X25519 of small order") << false << QByteArray(32, '\0');
    QTest::newRow("X25519 too short") << false << QByteArray(31, '\x09');
}

void TestBuddyKeysExchange::badSharesEndTheExchange()
{
    QFETCH(bool, pairing);
    QFETCH(QByteArray, share);
    BuddyExchange host = pairing
        ? BuddyExchange::pairing(Role::host, QStringLiteral("1234"), QStringLiteral("g"), QStringLiteral("h"))
        : BuddyExchange::rejoin(Role::host, QByteArray(32, 'k'), QStringLiteral("g"), QStringLiteral("h"));
    // The refusal can only be about the share: a wrong code or key would still let finish()
    // succeed. Afterwards the end stays unfinished and accepts no proof, not even one of the right
    // length.
    QVERIFY(!host.finish(share, QByteArray(16, 'g'), QByteArray(16, 'h')));
    QVERIFY(!host.isFinished());
    QVERIFY(!host.peerProves(QByteArray(32, '\0')));
}

void TestBuddyKeysExchange::degenerateSharesFinishWithASecretNobodyKnows_data()
{
    QTest::addColumn<bool>("hostSide");
    QTest::newRow("the host gets w·M") << true;
    QTest::newRow("the guest gets w·N") << false;
}

void TestBuddyKeysExchange::degenerateSharesFinishWithASecretNobodyKnows()
{
    QFETCH(bool, hostSide);
    // A share of exactly w·M (w·N towards the guest) cancels the blinding: the end that takes it
    // goes on as for any point, with a secret that differs every time and matches no one's.
    const QString code = QStringLiteral("0042");
    const QByteArray w = BuddyExchange::passwordScalar(code);
    const QByteArray blind = hostSide ? BuddySpake2::pointM() : BuddySpake2::pointN();
    // With a scalar of zero the term 0·G drops out and the share is the blinding alone, w·M or
    // w·N.
    const QByteArray share
        = Crypto::spake2Share(QByteArray(Crypto::p256ScalarBytes, '\0'), w, blind).value_or(QByteArray());
    // Makes sure the helper gave a proper uncompressed point; an empty share would be refused for
    // its form and the degenerate case would not be reached.
    QCOMPARE(share.size(), Crypto::p256PointBytes);
    QCOMPARE(share.at(0), '\x04');

    const Role role = hostSide ? Role::host : Role::guest;
    BuddyExchange one = BuddyExchange::pairing(role, code, QStringLiteral("g"), QStringLiteral("h"));
    // The scalar is 1, so two and three send identical shares and would reach identical secrets
    // from identical input. Any difference between them has to arise inside finish(). The first
    // end draws its own scalar through the normal pairing().
    BuddyExchange two
        = BuddyExchange::pairingWith(role, w, QByteArray(31, '\0') + '\x01', QByteArray("g"), QByteArray("h"));
    BuddyExchange three
        = BuddyExchange::pairingWith(role, w, QByteArray(31, '\0') + '\x01', QByteArray("g"), QByteArray("h"));
    for (BuddyExchange *end : { &one, &two, &three }) {
        // Unlike the badly encoded shares of the previous test, this one is an ordinary point on
        // the curve. Only the result is degenerate: 1·(w·M - w·M) is the point at infinity.
        QVERIFY(end->finish(share, QByteArray(16, 'g'), QByteArray(16, 'h')));
        QVERIFY(!end->proof().isEmpty());
    }
    // Even with the same scalar, nonces and share, the secret is new each time.
    QVERIFY(two.sharedSecret() != three.sharedSecret());
    QVERIFY(two.proof() != three.proof());
    // The sender knows w and the share, and so could compute what an identity result would give:
    // (share − w·blind) = O means nothing usable, and the proofs it could make fail.
    const QByteArray identityTranscript = BuddySpake2::transcript(QByteArray("g"), QByteArray("h"),
        hostSide ? share : two.share(), hostSide ? two.share() : share, QByteArray(1, '\0'), w);
    // Uses the associated data of a real pairing; with any other, the guess would fail for the
    // wrong label and prove nothing about the secret.
    const BuddySpake2::Schedule guessed = BuddySpake2::schedule(identityTranscript, QByteArray("zy-buddies/2"));
    // A host checks the guest's MAC, macA, and a guest checks the host's, macB.
    QVERIFY(!two.peerProves(hostSide ? guessed.macA : guessed.macB));
    QVERIFY(!two.peerProves(QByteArray(32, '\0')));
}

// Worked out from docs/buddies.md ("The whole wire, byte by byte") with the primitives alone.
void TestBuddyKeysExchange::bothHandshakesFollowTheWrittenWire()
{
    // Puts an 8-byte little-endian length before the bytes: a 16-byte nonce gets 10 and seven
    // zeros, a 65-byte share 41 and seven zeros. Without lengths, the names ana and bo would run
    // together just like an and abo. The quint64 cast keeps shifts of up to 56 bits defined.
    const auto lp = [](const QByteArray &bytes) {
        QByteArray length(8, '\0');
        for (int i = 0; i < 8; ++i)
            length[i] = char((quint64(bytes.size()) >> (8 * i)) & 0xff);
        return length + bytes;
    };
    const QByteArray guestNonce(16, 'g'), hostNonce(16, 'h');
    // Gives the guest's view, the to-host key as send and the to-guest key as receive, so it is
    // compared only with the guest's keys(). These labels say zy-buddies/1 while the exchange's
    // own say zy-buddies/2; the two are separate strings on the wire.
    const auto sessionKeys = [&](const QByteArray &secret) {
        return BuddyKeys { Crypto::hkdfSha256(secret, guestNonce + hostNonce, "zy-buddies/1to-host", 32),
            Crypto::hkdfSha256(secret, guestNonce + hostNonce, "zy-buddies/1to-guest", 32) };
    };

    // Rejoin.
    const QByteArray buddyKey(32, '\x07');
    const QByteArray guestPrivate(32, '\x21'), hostPrivate(32, '\x42');
    BuddyExchange guest = BuddyExchange::rejoinWith(Role::guest, buddyKey, "ana", "bo", guestPrivate);
    BuddyExchange host = BuddyExchange::rejoinWith(Role::host, buddyKey, "ana", "bo", hostPrivate);
    QVERIFY(host.finish(guest.share(), guestNonce, hostNonce));
    QVERIFY(guest.finish(host.share(), guestNonce, hostNonce));
    const QByteArray z = *Crypto::x25519(guestPrivate, *Crypto::x25519PublicKey(hostPrivate));
    // A rejoin's transcript begins with its own tag and includes both nonces, which a pairing's
    // does not. Names, nonces and shares each go guest first.
    const QByteArray tt = lp("zy-buddies/2 rejoin") + lp("ana") + lp("bo") + lp(guestNonce) + lp(hostNonce)
        + lp(guest.share()) + lp(host.share());
    // The remembered key and the X25519 result together are the input, 64 bytes, and the
    // transcript's hash is the salt. The 96 bytes that come out are cut in three: 0 to 31 the
    // secret for the session keys, 32 to 63 the guest's proof key, 64 to 95 the host's.
    const QByteArray okm = Crypto::hkdfSha256(buddyKey + z, Crypto::sha256(tt), "zy-buddies/2 rejoin keys", 96);
    QCOMPARE(guest.transcript(), tt);
    QCOMPARE(guest.proof(), Crypto::hmacSha256(okm.mid(32, 32), tt));
    QCOMPARE(host.proof(), Crypto::hmacSha256(okm.mid(64, 32), tt));
    QCOMPARE(guest.keys(), sessionKeys(okm.left(32)));

    // Pairing.
    const QByteArray w = *Crypto::p256Reduce(Crypto::hkdfSha256("zy-pair:0042", {}, "zy-buddies/2 code", 40));
    QCOMPARE(BuddyExchange::passwordScalar(QStringLiteral("0042")), w);
    const QByteArray x = *Crypto::p256Reduce(QByteArray(40, '\x11'));
    const QByteArray y = *Crypto::p256Reduce(QByteArray(40, '\x22'));
    BuddyExchange a = BuddyExchange::pairingWith(Role::guest, w, x, "ana", "bo");
    BuddyExchange b = BuddyExchange::pairingWith(Role::host, w, y, "ana", "bo");
    QCOMPARE(a.share(), *Crypto::spake2Share(x, w, BuddySpake2::pointM()));
    QVERIFY(b.finish(a.share(), guestNonce, hostNonce));
    QVERIFY(a.finish(b.share(), guestNonce, hostNonce));
    // Computed from the host's side, which has to give the same point as the guest's.
    const QByteArray k = *Crypto::spake2Key(y, w, BuddySpake2::pointM(), a.share());
    QCOMPARE(k.size(), 65);
    // K and w are both in here, so a pairing's transcript is itself secret and must not be logged
    // or sent, unlike a rejoin's, which holds no key.
    const QByteArray pairingTT = lp("ana") + lp("bo") + lp(a.share()) + lp(b.share()) + lp(k) + lp(w);
    QCOMPARE(a.transcript(), pairingTT);
    const QByteArray hash = Crypto::sha256(pairingTT);
    const QByteArray confirmation
        = Crypto::hkdfSha256(hash.mid(16), {}, QByteArray("ConfirmationKeys") + "zy-buddies/2", 32);
    QCOMPARE(a.proof(), Crypto::hmacSha256(confirmation.left(16), pairingTT));
    QCOMPARE(b.proof(), Crypto::hmacSha256(confirmation.mid(16), pairingTT));
    QCOMPARE(a.keys(), sessionKeys(hash.left(16)));
    // Same secret and salt as the session keys; the label alone sets the buddy key apart from
    // them.
    QCOMPARE(a.buddyKey(), Crypto::hkdfSha256(hash.left(16), guestNonce + hostNonce, "zy-buddies/2 buddy key", 32));
}

void TestBuddyKeysExchange::rejoinAgreesOnlyOnTheSameKey()
{
    const QByteArray key(32, '\x07');
    const Ends same = rejoined(key, key);
    QVERIFY(same.finished);
    QCOMPARE(same.guest.share().size(), Crypto::x25519Bytes);
    QVERIFY(same.guest.peerProves(same.host.proof()));
    QVERIFY(same.host.peerProves(same.guest.proof()));
    QVERIFY(talk(same));
    // Rejoins derive no new buddy key.
    QVERIFY(same.guest.buddyKey().isEmpty());

    // A host holding another key cannot make the proof the guest checks.
    const Ends other = rejoined(key, QByteArray(32, '\x08'));
    // Both ends still agree on the X25519 result, which does not depend on the remembered key, so
    // finishing works. The key joins in afterwards and makes both proofs and session keys differ.
    QVERIFY(other.finished);
    QVERIFY(!other.guest.peerProves(other.host.proof()));
    QVERIFY(!other.host.peerProves(other.guest.proof()));
    QVERIFY(!talk(other));
}

void TestBuddyKeysExchange::rejoinKeysAreFreshEachTime()
{
    // The same key and the same nonces: the ephemeral exchange alone makes the session keys new,
    // so the remembered key by itself opens no recorded session.
    const QByteArray key(32, '\x07');
    const Ends first = rejoined(key, key);
    const Ends second = rejoined(key, key);
    QVERIFY(first.guest.keys().send != second.guest.keys().send);
    QVERIFY(first.guest.share() != second.guest.share());
    // Takes the same nonces and the guest's role, so this is the to-host key that would result if
    // the remembered key were used directly.
    const BuddyKeys fromKeyAlone = BuddyKeys::derive(key, QByteArray(16, 'g'), QByteArray(16, 'h'), true);
    QVERIFY(fromKeyAlone.send != first.guest.keys().send);
}

void TestBuddyKeysExchange::passwordScalars()
{
    const QByteArray w = BuddyExchange::passwordScalar(QStringLiteral("0042"));
    QCOMPARE(w.size(), Crypto::p256ScalarBytes);
    // Both ends work w out on their own from the typed code, so it has to come out the same each
    // time.
    QCOMPARE(BuddyExchange::passwordScalar(QStringLiteral("0042")), w);
    QVERIFY(BuddyExchange::passwordScalar(QStringLiteral("0043")) != w);
    QVERIFY(BuddyExchange::passwordScalar(QStringLiteral("42")) != w);
    // Two pairings with one code share nothing on the wire.
    BuddyExchange one
        = BuddyExchange::pairing(Role::guest, QStringLiteral("0042"), QStringLiteral("g"), QStringLiteral("h"));
    BuddyExchange two
        = BuddyExchange::pairing(Role::guest, QStringLiteral("0042"), QStringLiteral("g"), QStringLiteral("h"));
    // The code gives both the same w, so the difference comes from the random scalar each pairing
    // draws for itself.
    QVERIFY(one.share() != two.share());
}

// The macro defines main(), so these tests build into a program of their own, with no GUI needed
// to run them.
QTEST_GUILESS_MAIN(TestBuddyKeysExchange)
#include "TestBuddyKeysExchange.moc"
