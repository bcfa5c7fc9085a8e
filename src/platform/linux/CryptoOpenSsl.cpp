#include "platform/linux/CryptoOpenSsl.h"

#include "platform/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <memory>

namespace {

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

struct KdfContextFree
{
    void operator()(EVP_KDF_CTX *context) const { EVP_KDF_CTX_free(context); }
};

// Fetched once: an implicit fetch on every frame would cost more than the sealing itself.
const EVP_CIPHER *chachaPoly()
{
    static EVP_CIPHER *const cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    return cipher;
}

EVP_KDF *hkdf()
{
    static EVP_KDF *const kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    return kdf;
}

const unsigned char *bytes(const QByteArray &array)
{
    return reinterpret_cast<const unsigned char *>(array.constData());
}

unsigned char *bytes(QByteArray &array)
{
    return reinterpret_cast<unsigned char *>(array.data());
}

// Prepares a context for one box: cipher, key, nonce (12 bytes is the cipher's default) and the
// associated data.
CipherContext begin(bool encrypt, const QByteArray &key, const QByteArray &nonce, const QByteArray &aad)
{
    if (key.size() != Crypto::aeadKeyBytes || nonce.size() != Crypto::aeadNonceBytes || !chachaPoly())
        return {};
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context
        || EVP_CipherInit_ex2(context.get(), chachaPoly(), bytes(key), bytes(nonce), encrypt ? 1 : 0, nullptr) != 1)
        return {};
    int written = 0;
    if (!aad.isEmpty() && EVP_CipherUpdate(context.get(), nullptr, &written, bytes(aad), int(aad.size())) != 1)
        return {};
    return context;
}

} // namespace

std::optional<QByteArray> CryptoOpenSsl::randomBytes(int count)
{
    QByteArray random(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(bytes(random), count) != 1)
        return std::nullopt;
    return random;
}

std::optional<QByteArray> CryptoOpenSsl::aeadSeal(
    const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &plaintext)
{
    const CipherContext context = begin(true, key, nonce, aad);
    if (!context)
        return std::nullopt;
    QByteArray sealed(plaintext.size() + Crypto::aeadTagBytes, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    if ((!plaintext.isEmpty()
            && EVP_CipherUpdate(context.get(), bytes(sealed), &written, bytes(plaintext), int(plaintext.size())) != 1)
        || EVP_CipherFinal_ex(context.get(), bytes(sealed) + written, &last) != 1 || written + last != plaintext.size()
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, Crypto::aeadTagBytes, bytes(sealed) + plaintext.size())
            != 1)
        return std::nullopt;
    return sealed;
}

std::optional<QByteArray> CryptoOpenSsl::aeadOpen(
    const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &sealed)
{
    if (sealed.size() < Crypto::aeadTagBytes)
        return std::nullopt;
    const CipherContext context = begin(false, key, nonce, aad);
    if (!context)
        return std::nullopt;
    const qsizetype length = sealed.size() - Crypto::aeadTagBytes;
    QByteArray tag = sealed.right(Crypto::aeadTagBytes);
    QByteArray plaintext(length, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    const bool opened
        = (length == 0 || EVP_CipherUpdate(context.get(), bytes(plaintext), &written, bytes(sealed), int(length)) == 1)
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, Crypto::aeadTagBytes, bytes(tag)) == 1
        && EVP_CipherFinal_ex(context.get(), bytes(plaintext) + written, &last) == 1 && written + last == length;
    if (!opened) {
        Crypto::wipe(plaintext);
        return std::nullopt;
    }
    return plaintext;
}

QByteArray CryptoOpenSsl::hkdfSha256(const QByteArray &ikm, const QByteArray &salt, const QByteArray &info, int length)
{
    if (!hkdf() || length <= 0)
        return {};
    std::unique_ptr<EVP_KDF_CTX, KdfContextFree> context(EVP_KDF_CTX_new(hkdf()));
    if (!context)
        return {};
    char digest[] = "SHA256";
    // OpenSSL wants non-const pointers in its parameter list; it only reads them.
    QByteArray key = ikm, saltBytes = salt, infoBytes = info;
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, key.data(), size_t(key.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltBytes.data(), size_t(saltBytes.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, infoBytes.data(), size_t(infoBytes.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray output(length, Qt::Uninitialized);
    const bool derived = EVP_KDF_derive(context.get(), bytes(output), size_t(length), parameters) == 1;
    Crypto::wipe(key);
    if (!derived)
        return {};
    return output;
}
