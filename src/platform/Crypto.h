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

// Overwrites the bytes in place so secrets do not linger in freed memory.
void wipe(QByteArray &bytes);

} // namespace Crypto
