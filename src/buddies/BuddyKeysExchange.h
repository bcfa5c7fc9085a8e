#pragma once

#include "buddies/BuddyKeys.h"

#include <QByteArray>
#include <QString>

#include <optional>

// SPAKE2 (RFC 9382, suite P256-SHA256-HKDF-HMAC): the pieces the pairing by code is made of,
// open to the tests that pin them against the published vectors.
namespace BuddySpake2 {

// The suite's fixed points M (the guest's) and N (the host's), compressed.
QByteArray pointM();
QByteArray pointN();

// TT: each of A, B, pA, pB, K and w preceded by its length as 8 bytes, little-endian.
QByteArray transcript(const QByteArray &idA, const QByteArray &idB, const QByteArray &shareA, const QByteArray &shareB,
    const QByteArray &sharedPoint, const QByteArray &w);

struct Schedule
{
    QByteArray ke; // the shared secret, 16 bytes
    QByteArray ka;
    QByteArray kcA;
    QByteArray kcB;
    QByteArray macA; // A's confirmation, HMAC(KcA, TT)
    QByteArray macB; // B's confirmation, HMAC(KcB, TT)
};
// Ke ‖ Ka = SHA-256(TT); KcA ‖ KcB = HKDF(Ka, no salt, "ConfirmationKeys" ‖ aad); the MACs.
Schedule schedule(const QByteArray &transcript, const QByteArray &aad);

} // namespace BuddySpake2

// One end's half of a handshake: the key exchange that the hello and the challenge carry, the
// session keys it gives, and the proofs (key confirmation over the transcript) each end checks
// before trusting the other.
//
// Pairing by code: SPAKE2 with the guest as A and the host as B, the password scalar drawn from
// the code. A recording of the exchange gives nothing to test codes against; an active peer
// learns whether its guess was right only from the other end's key confirmation, which the host
// gives only after it has judged (and counted) the guest's. The buddy key both ends remember is
// derived from the exchange.
//
// Rejoining: an ephemeral X25519 exchange mixed with the remembered buddy key, so a key stolen
// later does not open recorded sessions, and only a host holding the key can make its proof.
class BuddyExchange
{
public:
    enum class Role { guest, host };

    static BuddyExchange pairing(Role role, const QString &code, const QString &guestID, const QString &hostID);
    static BuddyExchange rejoin(Role role, const QByteArray &buddyKey, const QString &guestID, const QString &hostID);
    // The same with this end's secret scalar or private key given, for tests and vectors.
    static BuddyExchange pairingWith(
        Role role, const QByteArray &w, const QByteArray &scalar, const QByteArray &idA, const QByteArray &idB);
    static BuddyExchange rejoinWith(Role role, const QByteArray &buddyKey, const QString &guestID,
        const QString &hostID, const QByteArray &privateKey);

    BuddyExchange(const BuddyExchange &) = delete;
    BuddyExchange &operator=(const BuddyExchange &) = delete;
    BuddyExchange(BuddyExchange &&other) noexcept;
    BuddyExchange &operator=(BuddyExchange &&other) noexcept;
    ~BuddyExchange();

    // The password scalar of a code (32 bytes).
    static QByteArray passwordScalar(const QString &code);

    bool isPairing() const { return m_pairing; }
    // This end's share, as it travels; empty when the crypto layer failed.
    const QByteArray &share() const { return m_share; }
    // Takes the peer's share and both nonces (the guest's first). False when the share is not a
    // valid encoding (pairing: not the 65-byte uncompressed form of a point of P-256; rejoining:
    // an X25519 key of small order): the handshake ends. A pairing share that is a point always
    // finishes; one that cancels the blinding leaves a secret nobody knows, so the proofs fail.
    bool finish(const QByteArray &peerShare, const QByteArray &guestNonce, const QByteArray &hostNonce);
    bool isFinished() const { return !m_secret.isEmpty(); }

    // After finish: this end's session keys, its proof, and whether the peer's proof is right
    // (compared in constant time).
    BuddyKeys keys() const;
    const QByteArray &proof() const { return m_ownProof; }
    bool peerProves(const QByteArray &proof) const;
    // After a finished pairing: the 32-byte buddy key both ends remember.
    QByteArray buddyKey() const;

    // What the vectors check.
    const QByteArray &transcript() const { return m_transcript; }
    const QByteArray &sharedSecret() const { return m_secret; }

private:
    BuddyExchange() = default;
    void wipe();

    Role m_role = Role::guest;
    bool m_pairing = true;
    QByteArray m_idA;
    QByteArray m_idB;
    QByteArray m_w; // pairing: the password scalar; rejoining: the buddy key
    QByteArray m_private; // pairing: the scalar x or y; rejoining: the X25519 private key
    QByteArray m_share;
    QByteArray m_transcript;
    QByteArray m_secret;
    QByteArray m_ownProof;
    QByteArray m_peerProof;
    QByteArray m_guestNonce;
    QByteArray m_hostNonce;
};
