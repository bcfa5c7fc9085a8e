#pragma once

#include <QByteArray>

#include <optional>

// The few cryptographic primitives the buddy wire needs. Only the implementation behind this
// header sees the crypto library.
namespace Crypto {

constexpr int aeadKeyBytes = 32;
constexpr int aeadNonceBytes = 12;
constexpr int aeadTagBytes = 16;

// `count` bytes from the system's cryptographically secure generator, or nothing when it fails.
std::optional<QByteArray> randomBytes(int count);

// ChaCha20-Poly1305 (RFC 8439 AEAD): the ciphertext, as long as the plaintext, followed by the
// 16-byte tag. Nothing when the key or nonce has the wrong size or the primitive fails.
std::optional<QByteArray> aeadSeal(
    const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &plaintext);

// The plaintext of ciphertext ‖ tag, or nothing when the tag does not verify; unverified
// plaintext is wiped and never handed out.
std::optional<QByteArray> aeadOpen(
    const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &sealed);

// HKDF with SHA-256 (RFC 5869, extract then expand): `length` bytes of output key material.
// Empty only when the library fails, which never happens for lengths up to 8160.
QByteArray hkdfSha256(const QByteArray &ikm, const QByteArray &salt, const QByteArray &info, int length);

// SHA-256 of the data, and HMAC-SHA256 (RFC 2104) of the data under the key: 32 bytes each.
QByteArray sha256(const QByteArray &data);
QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);

// The elliptic-curve arithmetic of SPAKE2 (RFC 9382) on NIST P-256. Scalars are 32 bytes,
// big-endian, below the group order; points travel uncompressed (65 bytes, 0x04 ‖ x ‖ y).
constexpr int p256ScalarBytes = 32;
constexpr int p256PointBytes = 65;
// Big-endian bytes of any length reduced modulo the group order, as a 32-byte scalar.
std::optional<QByteArray> p256Reduce(const QByteArray &bytes);
// scalar·G + w·blind: a party's share, where blind is its own constant point (M or N).
std::optional<QByteArray> spake2Share(const QByteArray &scalar, const QByteArray &w, const QByteArray &blind);
// scalar·(peerShare − w·peerBlind): the shared point. Nothing when the peer's share is not the
// 65-byte uncompressed encoding of a point of the curve. When peerShare − w·peerBlind is the
// identity, a random point stands in for it: the result is a secret nobody can know, reached with
// the same work, so such a share gets the answer any other point gets.
std::optional<QByteArray> spake2Key(
    const QByteArray &scalar, const QByteArray &w, const QByteArray &peerBlind, const QByteArray &peerShare);

// X25519 (RFC 7748): 32-byte private and public keys. The shared secret is refused when it is all
// zeros (the peer sent a point of small order).
constexpr int x25519Bytes = 32;
std::optional<QByteArray> x25519PublicKey(const QByteArray &privateKey);
std::optional<QByteArray> x25519(const QByteArray &privateKey, const QByteArray &peerPublic);

// Overwrites the bytes in place so secrets do not linger in freed memory.
void wipe(QByteArray &bytes);

} // namespace Crypto
