/*
 * Runs one end's half of a handshake, from its own key share to the session keys. A factory picks
 * pairing or rejoining, fixes the role and both ids, and computes the share to send. finish() then
 * takes the peer's share and both nonces, builds a transcript that both ends must reproduce byte
 * for byte, and derives from it a secret and two proofs. keys(), peerProves() and buddyKey() only
 * read what finish() left behind, so they come after it. A failed crypto step shows up as an empty
 * share or a false from finish().
 */
#include "buddies/BuddyKeysExchange.h"

#include "buddies/BuddyConstants.h"
#include "platform/Crypto.h"

#include <QtEndian>

#include <utility>

namespace {

// Fixed bytes of the handshake: every copy of Zy carries exactly these. The version in them
// matches the "v" of the rooms' advertisements.
constexpr QByteArrayView exchangeLabel("zy-buddies/2");
// The info strings differ so that outputs drawn for different purposes stay unrelated, even when
// the secret and salt behind them are the same. Changing one on a single end makes the two ends
// derive different values.
constexpr QByteArrayView codeInfo("zy-buddies/2 code");
constexpr QByteArrayView buddyKeyInfo("zy-buddies/2 buddy key");
constexpr QByteArrayView rejoinLabel("zy-buddies/2 rejoin");
constexpr QByteArrayView rejoinInfo("zy-buddies/2 rejoin keys");
constexpr int keyBytes = 32;
// 64 bits more than the order's size, so reducing them leaves no usable bias.
constexpr int wideScalarBytes = 40;

// The length in front keeps neighbouring fields apart: without it "ab" then "c" and "a" then "bc"
// would join to the same bytes. Little-endian is fixed here, so the result does not depend on the
// machine. An empty field still adds its eight zero bytes.
QByteArray lengthPrefixed(const QByteArray &bytes)
{
    QByteArray out(8, Qt::Uninitialized);
    qToLittleEndian<quint64>(quint64(bytes.size()), out.data());
    return out + bytes;
}

QByteArray random(int count)
{
    std::optional<QByteArray> bytes = Crypto::randomBytes(count);
    if (!bytes)
        qFatal("The system's random number generator failed");
    return *bytes;
}

// A secret scalar for SPAKE2: never zero, which would send the password blinding alone.
QByteArray randomScalar()
{
    for (;;) {
        QByteArray wide = random(wideScalarBytes);
        std::optional<QByteArray> scalar = Crypto::p256Reduce(wide);
        Crypto::wipe(wide);
        if (!scalar)
            return {};
        // A scalar counts as zero when each of its bytes is zero; then a new one is drawn. A
        // failed reduction returned empty above instead of looping.
        if (scalar->count('\0') != scalar->size())
            return *scalar;
    }
}

// Gathers the differences of all bytes before judging, so the time taken does not tell where the
// first mismatch lies. Two empty arrays count as different, so a proof that was never computed
// matches nothing.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size() || a.isEmpty())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

QByteArray BuddySpake2::pointM()
{
    return QByteArray::fromHex("02886e2f97ace46e55ba9dd7242579f2993b64e16ef3dcab95afd497333d8fa12f");
}

QByteArray BuddySpake2::pointN()
{
    return QByteArray::fromHex("03d8bbd6c639c62937b04d997f38c3770719c629d7014d49a24b4f98baa1292b49");
}

QByteArray BuddySpake2::transcript(const QByteArray &idA, const QByteArray &idB, const QByteArray &shareA,
    const QByteArray &shareB, const QByteArray &sharedPoint, const QByteArray &w)
{
    return lengthPrefixed(idA) + lengthPrefixed(idB) + lengthPrefixed(shareA) + lengthPrefixed(shareB)
        + lengthPrefixed(sharedPoint) + lengthPrefixed(w);
}

BuddySpake2::Schedule BuddySpake2::schedule(const QByteArray &transcript, const QByteArray &aad)
{
    QByteArray hash = Crypto::sha256(transcript);
    Schedule schedule;
    // The 32-byte hash splits into 16 bytes for the session secret and 16 for the confirmation
    // branch. The proofs come from ka alone, so sending them does not expose ke.
    schedule.ke = hash.left(16);
    schedule.ka = hash.mid(16);
    Crypto::wipe(hash);
    QByteArray confirmation = Crypto::hkdfSha256(schedule.ka, {}, QByteArrayLiteral("ConfirmationKeys") + aad, 32);
    schedule.kcA = confirmation.left(16);
    schedule.kcB = confirmation.mid(16);
    Crypto::wipe(confirmation);
    schedule.macA = Crypto::hmacSha256(schedule.kcA, transcript);
    schedule.macB = Crypto::hmacSha256(schedule.kcB, transcript);
    return schedule;
}

BuddyExchange::BuddyExchange(BuddyExchange &&other) noexcept = default;
BuddyExchange &BuddyExchange::operator=(BuddyExchange &&other) noexcept
{
    if (this != &other) {
        // Clears the secrets held so far before they are replaced. The self check above matters:
        // without it, assigning an object to itself would wipe the values it is about to keep.
        wipe();
        m_role = other.m_role;
        m_pairing = other.m_pairing;
        m_idA = std::move(other.m_idA);
        m_idB = std::move(other.m_idB);
        m_w = std::move(other.m_w);
        m_private = std::move(other.m_private);
        m_share = std::move(other.m_share);
        m_transcript = std::move(other.m_transcript);
        m_secret = std::move(other.m_secret);
        m_ownProof = std::move(other.m_ownProof);
        m_peerProof = std::move(other.m_peerProof);
        m_guestNonce = std::move(other.m_guestNonce);
        m_hostNonce = std::move(other.m_hostNonce);
    }
    return *this;
}

BuddyExchange::~BuddyExchange()
{
    wipe();
}

// The transcript is cleared along with the keys because a pairing transcript contains the shared
// point and the password scalar. Shares, nonces, ids and proofs are left alone.
void BuddyExchange::wipe()
{
    Crypto::wipe(m_w);
    Crypto::wipe(m_private);
    Crypto::wipe(m_secret);
    Crypto::wipe(m_transcript);
}

// Stretches the prefixed code to 40 bytes and reduces them to a scalar, so both ends get the same
// value from the same code: "0412" goes in as "zy-pair:0412". Any difference in the typed text,
// even a space, gives another scalar. Empty when a step fails.
QByteArray BuddyExchange::passwordScalar(const QString &code)
{
    QByteArray secret = BuddyKeys::secret(code);
    QByteArray wide = Crypto::hkdfSha256(secret, {}, codeInfo.toByteArray(), wideScalarBytes);
    Crypto::wipe(secret);
    const std::optional<QByteArray> w = wide.isEmpty() ? std::nullopt : Crypto::p256Reduce(wide);
    Crypto::wipe(wide);
    return w.value_or(QByteArray());
}

// Both ends must pass the same two ids in the same order, whichever role they play. The ids go
// into the transcript, so a mismatch makes the proofs disagree.
BuddyExchange BuddyExchange::pairing(Role role, const QString &code, const QString &guestID, const QString &hostID)
{
    return pairingWith(role, passwordScalar(code), randomScalar(), guestID.toUtf8(), hostID.toUtf8());
}

BuddyExchange BuddyExchange::pairingWith(
    Role role, const QByteArray &w, const QByteArray &scalar, const QByteArray &idA, const QByteArray &idB)
{
    BuddyExchange exchange;
    exchange.m_role = role;
    exchange.m_pairing = true;
    exchange.m_idA = idA;
    exchange.m_idB = idB;
    exchange.m_w = w;
    exchange.m_private = scalar;
    // Each role blinds its share with its own point, and finish() removes the peer's blinding with
    // the other one. Swapping them on one end only would break the agreement.
    const QByteArray blind = role == Role::guest ? BuddySpake2::pointM() : BuddySpake2::pointN();
    exchange.m_share = Crypto::spake2Share(scalar, w, blind).value_or(QByteArray());
    return exchange;
}

BuddyExchange BuddyExchange::rejoin(
    Role role, const QByteArray &buddyKey, const QString &guestID, const QString &hostID)
{
    QByteArray privateKey = random(Crypto::x25519Bytes);
    BuddyExchange exchange = rejoinWith(role, buddyKey, guestID, hostID, privateKey);
    Crypto::wipe(privateKey);
    return exchange;
}

BuddyExchange BuddyExchange::rejoinWith(
    Role role, const QByteArray &buddyKey, const QString &guestID, const QString &hostID, const QByteArray &privateKey)
{
    BuddyExchange exchange;
    exchange.m_role = role;
    exchange.m_pairing = false;
    exchange.m_idA = guestID.toUtf8();
    exchange.m_idB = hostID.toUtf8();
    exchange.m_w = buddyKey;
    exchange.m_private = privateKey;
    exchange.m_share = Crypto::x25519PublicKey(privateKey).value_or(QByteArray());
    return exchange;
}

bool BuddyExchange::finish(const QByteArray &peerShare, const QByteArray &guestNonce, const QByteArray &hostNonce)
{
    // One successful run per object: the private value is wiped at the end, so a second run would
    // have nothing to work with.
    if (m_share.isEmpty() || isFinished())
        return false;
    const bool guest = m_role == Role::guest;
    // Ordered by role, not by who is calling, so that both ends write the same transcript.
    const QByteArray &guestShare = guest ? m_share : peerShare;
    const QByteArray &hostShare = guest ? peerShare : m_share;
    m_guestNonce = guestNonce;
    m_hostNonce = hostNonce;

    if (m_pairing) {
        const QByteArray peerBlind = guest ? BuddySpake2::pointN() : BuddySpake2::pointM();
        // Only a share that is no point at all (or not in the uncompressed encoding) ends the
        // handshake here; every point goes on, a degenerate one with a secret nobody knows.
        if (peerShare.size() != Crypto::p256PointBytes)
            return false;
        std::optional<QByteArray> point = Crypto::spake2Key(m_private, m_w, peerBlind, peerShare);
        if (!point)
            return false;
        // The nonces are not in this transcript; they enter later as the salt in keys() and
        // buddyKey().
        m_transcript = BuddySpake2::transcript(m_idA, m_idB, guestShare, hostShare, *point, m_w);
        Crypto::wipe(*point);
        BuddySpake2::Schedule keys = BuddySpake2::schedule(m_transcript, exchangeLabel.toByteArray());
        m_ownProof = guest ? keys.macA : keys.macB;
        m_peerProof = guest ? keys.macB : keys.macA;
        m_secret = std::exchange(keys.ke, QByteArray());
        Crypto::wipe(keys.ka);
        Crypto::wipe(keys.kcA);
        Crypto::wipe(keys.kcB);
    } else {
        std::optional<QByteArray> shared = Crypto::x25519(m_private, peerShare);
        if (!shared)
            return false;
        m_transcript = lengthPrefixed(rejoinLabel.toByteArray()) + lengthPrefixed(m_idA) + lengthPrefixed(m_idB)
            + lengthPrefixed(guestNonce) + lengthPrefixed(hostNonce) + lengthPrefixed(guestShare)
            + lengthPrefixed(hostShare);
        // Both parts feed one derivation, so neither the remembered key nor the exchanged secret
        // is enough alone. The order must match on both ends.
        QByteArray input = m_w + *shared;
        Crypto::wipe(*shared);
        QByteArray okm
            = Crypto::hkdfSha256(input, Crypto::sha256(m_transcript), rejoinInfo.toByteArray(), 3 * keyBytes);
        Crypto::wipe(input);
        if (okm.size() != 3 * keyBytes)
            return false;
        // okm = session secret ‖ the guest's proof key ‖ the host's proof key, 32 bytes each.
        QByteArray guestProofKey = okm.mid(keyBytes, keyBytes);
        QByteArray hostProofKey = okm.mid(2 * keyBytes, keyBytes);
        const QByteArray guestProof = Crypto::hmacSha256(guestProofKey, m_transcript);
        const QByteArray hostProof = Crypto::hmacSha256(hostProofKey, m_transcript);
        Crypto::wipe(guestProofKey);
        Crypto::wipe(hostProofKey);
        m_ownProof = guest ? guestProof : hostProof;
        m_peerProof = guest ? hostProof : guestProof;
        m_secret = okm.left(keyBytes);
        Crypto::wipe(okm);
    }
    // This end's secrets are done with: only what the keys are made of stays.
    Crypto::wipe(m_private);
    Crypto::wipe(m_w);
    return !m_secret.isEmpty() && !m_ownProof.isEmpty();
}

// Call only after finish() has returned true; nothing is checked here. The secret is 16 bytes
// after a pairing and 32 after a rejoin, and the nonces make the keys differ per connection.
BuddyKeys BuddyExchange::keys() const
{
    return BuddyKeys::derive(m_secret, m_guestNonce, m_hostNonce, m_role == Role::guest);
}

bool BuddyExchange::peerProves(const QByteArray &proof) const
{
    return isFinished() && sameBytes(proof, m_peerProof);
}

QByteArray BuddyExchange::buddyKey() const
{
    // A rejoin yields no new buddy key: the one it started from stays in use.
    if (!m_pairing || !isFinished())
        return {};
    return Crypto::hkdfSha256(m_secret, m_guestNonce + m_hostNonce, buddyKeyInfo.toByteArray(), keyBytes);
}
