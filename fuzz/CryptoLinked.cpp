// The fuzzer links libcrypto itself: Crypto:: goes straight to the OpenSSL primitives instead of
// through the network module the program loads.
#include "platform/Crypto.h"
#include "platform/linux/CryptoOpenSsl.h"

std::optional<QByteArray> Crypto::randomBytes(int count)
{
    return CryptoOpenSsl::randomBytes(count);
}

std::optional<QByteArray> Crypto::aeadSeal(
    const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &plaintext)
{
    return CryptoOpenSsl::aeadSeal(key, nonce, aad, plaintext);
}

std::optional<QByteArray> Crypto::aeadOpen(
    const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &sealed)
{
    return CryptoOpenSsl::aeadOpen(key, nonce, aad, sealed);
}

QByteArray Crypto::hkdfSha256(const QByteArray &ikm, const QByteArray &salt, const QByteArray &info, int length)
{
    return CryptoOpenSsl::hkdfSha256(ikm, salt, info, length);
}
