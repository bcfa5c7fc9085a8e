#pragma once

#include <QByteArray>

#include <optional>

// The primitives of Crypto.h on OpenSSL's libcrypto. They live in the network module
// (NetworkModule.h); the program reaches them through Crypto::.
namespace CryptoOpenSsl {

std::optional<QByteArray> randomBytes(int count);
std::optional<QByteArray> aeadSeal(
    const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &plaintext);
std::optional<QByteArray> aeadOpen(
    const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &sealed);
QByteArray hkdfSha256(const QByteArray &ikm, const QByteArray &salt, const QByteArray &info, int length);

} // namespace CryptoOpenSsl
