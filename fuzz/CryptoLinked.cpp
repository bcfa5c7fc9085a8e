// The fuzzer links libcrypto itself: Crypto:: goes straight to the OpenSSL primitives instead of
// through the network module the program loads.
#include "platform/Crypto.h"
#include "platform/linux/CryptoOpenSsl.h"

// Forwards the Crypto functions one to one to CryptoOpenSsl, passing arguments and results through
// unchanged. Nothing is checked or kept here, so limits on keys, nonces and lengths are those the
// callee applies, and the calls need no order among themselves. Where the return type is optional,
// an empty optional reaches the caller as it came; the digest, HMAC and HKDF functions have no
// such way to report a failure.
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

// Input key, salt and info share one type, so swapping two of them would still compile and quietly
// derive other bytes.
QByteArray Crypto::hkdfSha256(const QByteArray &ikm, const QByteArray &salt, const QByteArray &info, int length)
{
    return CryptoOpenSsl::hkdfSha256(ikm, salt, info, length);
}

QByteArray Crypto::sha256(const QByteArray &data)
{
    return CryptoOpenSsl::sha256(data);
}

QByteArray Crypto::hmacSha256(const QByteArray &key, const QByteArray &data)
{
    return CryptoOpenSsl::hmacSha256(key, data);
}

std::optional<QByteArray> Crypto::p256Reduce(const QByteArray &bytes)
{
    return CryptoOpenSsl::p256Reduce(bytes);
}

std::optional<QByteArray> Crypto::spake2Share(const QByteArray &scalar, const QByteArray &w, const QByteArray &blind)
{
    return CryptoOpenSsl::spake2Share(scalar, w, blind);
}

// The peer's blind comes before its share; both are plain byte arrays, so the compiler cannot
// catch a mix-up.
std::optional<QByteArray> Crypto::spake2Key(
    const QByteArray &scalar, const QByteArray &w, const QByteArray &peerBlind, const QByteArray &peerShare)
{
    return CryptoOpenSsl::spake2Key(scalar, w, peerBlind, peerShare);
}

std::optional<QByteArray> Crypto::x25519PublicKey(const QByteArray &privateKey)
{
    return CryptoOpenSsl::x25519PublicKey(privateKey);
}

std::optional<QByteArray> Crypto::x25519(const QByteArray &privateKey, const QByteArray &peerPublic)
{
    return CryptoOpenSsl::x25519(privateKey, peerPublic);
}
