/*
 * Declares free functions that take raw bytes and check their sizes where the algorithm fixes
 * them. Those returning an optional give nullopt on bad input or an OpenSSL failure; the three
 * returning a plain QByteArray give an empty one.
 */
#pragma once

#include <QByteArray>

#include <optional>

// The primitives of Crypto.h on OpenSSL's libcrypto. They live in the network module
// (NetworkModule.h); the program reaches them through Crypto::.
namespace CryptoOpenSsl {

std::optional<QByteArray> randomBytes(int count);
std::optional<QByteArray> aeadSeal(
    const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &plaintext);
// Needs the same key, nonce and associated data as aeadSeal(), or it gives nullopt.
std::optional<QByteArray> aeadOpen(
    const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &sealed);
QByteArray hkdfSha256(const QByteArray &ikm, const QByteArray &salt, const QByteArray &info, int length);
QByteArray sha256(const QByteArray &data);
QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);
std::optional<QByteArray> p256Reduce(const QByteArray &bytes);
std::optional<QByteArray> spake2Share(const QByteArray &scalar, const QByteArray &w, const QByteArray &blind);
std::optional<QByteArray> spake2Key(
    const QByteArray &scalar, const QByteArray &w, const QByteArray &peerBlind, const QByteArray &peerShare);
std::optional<QByteArray> x25519PublicKey(const QByteArray &privateKey);
std::optional<QByteArray> x25519(const QByteArray &privateKey, const QByteArray &peerPublic);

} // namespace CryptoOpenSsl
