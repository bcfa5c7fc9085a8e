/*
 * Implements random bytes, authenticated encryption, key derivation, hashing and elliptic-curve
 * steps on OpenSSL, with QByteArray in and out. Nothing is kept between calls but the cipher, the
 * KDF and the curve group, which are looked up once and then shared. Sealing and opening both
 * start in begin(); the two SPAKE2 functions decode their inputs with scalar() and point(),
 * multiply with multiplied() and write the result with encoded(). Temporary OpenSSL objects sit in
 * unique_ptrs, so an early return frees them. Failure comes back as nullopt, or as an empty array
 * from the hash, HMAC and HKDF functions.
 */
#include "platform/linux/CryptoOpenSsl.h"

#include "platform/Crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/obj_mac.h>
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
    // The static is initialised once, even with several threads calling, and is not freed. A
    // failed fetch stays null for the run, which is why begin() tests it.
    static EVP_CIPHER *const cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    return cipher;
}

EVP_KDF *hkdf()
{
    // A failed fetch stays null here too, and hkdfSha256() then returns an empty array.
    static EVP_KDF *const kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    return kdf;
}

const unsigned char *bytes(const QByteArray &array)
{
    return reinterpret_cast<const unsigned char *>(array.constData());
}

// For output buffers: data() detaches first, so writing through the pointer cannot reach another
// QByteArray that shared the bytes.
unsigned char *bytes(QByteArray &array)
{
    return reinterpret_cast<unsigned char *>(array.data());
}

// Prepares a context for one box: cipher, key, nonce (12 bytes is the cipher's default) and the
// associated data.
CipherContext begin(bool encrypt, const QByteArray &key, const QByteArray &nonce, const QByteArray &aad)
{
    // OpenSSL takes the key and the nonce as bare pointers and would read past the end of a
    // shorter array, so the sizes are checked first.
    if (key.size() != Crypto::aeadKeyBytes || nonce.size() != Crypto::aeadNonceBytes || !chachaPoly())
        return {};
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context
        || EVP_CipherInit_ex2(context.get(), chachaPoly(), bytes(key), bytes(nonce), encrypt ? 1 : 0, nullptr) != 1)
        return {};
    int written = 0;
    // With a null output pointer the bytes count as associated data: covered by the tag but not
    // encrypted. This has to come after the init and before the first byte of the message.
    if (!aad.isEmpty() && EVP_CipherUpdate(context.get(), nullptr, &written, bytes(aad), int(aad.size())) != 1)
        return {};
    return context;
}

struct BigNumberFree
{
    // Overwrites the number before freeing it, as it may be a secret scalar.
    void operator()(BIGNUM *number) const { BN_clear_free(number); }
};
using BigNumber = std::unique_ptr<BIGNUM, BigNumberFree>;

struct NumberContextFree
{
    void operator()(BN_CTX *context) const { BN_CTX_free(context); }
};
using NumberContext = std::unique_ptr<BN_CTX, NumberContextFree>;

struct PointFree
{
    // Points are overwritten as well: the blinding and the shared point depend on secrets.
    void operator()(EC_POINT *point) const { EC_POINT_clear_free(point); }
};
using Point = std::unique_ptr<EC_POINT, PointFree>;

struct KeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

struct KeyContextFree
{
    void operator()(EVP_PKEY_CTX *context) const { EVP_PKEY_CTX_free(context); }
};

// The one group that all the P-256 code here shares. It is null if OpenSSL could not make it, so
// the functions that take bytes from outside test it before use.
const EC_GROUP *p256()
{
    static EC_GROUP *const group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
    return group;
}

// A scalar of the group: exactly 32 bytes, below the order.
BigNumber scalar(const QByteArray &bytes)
{
    if (bytes.size() != Crypto::p256ScalarBytes || !p256())
        return {};
    BigNumber number(BN_bin2bn(reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()), nullptr));
    // A value at or above the order is refused, not reduced, so a scalar has just one accepted
    // encoding. Longer or larger input goes through p256Reduce() first. The order belongs to the
    // group and must not be freed.
    if (!number || BN_cmp(number.get(), EC_GROUP_get0_order(p256())) >= 0)
        return {};
    return number;
}

// A point of the curve, compressed or not; OpenSSL refuses bytes off the curve.
Point point(const QByteArray &bytes, BN_CTX *context)
{
    if (!p256())
        return {};
    Point decoded(EC_POINT_new(p256()));
    // The point at infinity has a valid one-byte encoding that OpenSSL decodes, so it needs its
    // own test. Any multiple of it is again infinity, whatever the scalar.
    if (!decoded
        || EC_POINT_oct2point(p256(), decoded.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
               size_t(bytes.size()), context)
            != 1
        || EC_POINT_is_at_infinity(p256(), decoded.get()))
        return {};
    return decoded;
}

// A share as it travels: only the 65-byte uncompressed encoding (0x04 ‖ x ‖ y) of a point of the
// curve. OpenSSL would also take the compressed and the hybrid (0x06, 0x07) forms of the same point,
// so anyone on the path could rewrite an honest share into another form that is still accepted.
Point sharePoint(const QByteArray &bytes, BN_CTX *context)
{
    if (bytes.size() != Crypto::p256PointBytes || bytes.at(0) != '\x04')
        return {};
    return point(bytes, context);
}

// Writes the 65-byte uncompressed form, the one sharePoint() takes. Infinity has no x and y to
// write, so it gives nullopt.
std::optional<QByteArray> encoded(const EC_POINT *point, BN_CTX *context)
{
    if (EC_POINT_is_at_infinity(p256(), point))
        return std::nullopt;
    QByteArray bytes(Crypto::p256PointBytes, Qt::Uninitialized);
    if (EC_POINT_point2oct(p256(), point, POINT_CONVERSION_UNCOMPRESSED,
            reinterpret_cast<unsigned char *>(bytes.data()), size_t(bytes.size()), context)
        != size_t(Crypto::p256PointBytes))
        return std::nullopt;
    return bytes;
}

// factor·base, one point at a time: OpenSSL's single-point multiplication runs in constant time,
// its several-point one does not.
Point multiplied(const EC_POINT *base, const BIGNUM *factor, BN_CTX *context)
{
    // EC_POINT_mul adds up n·G and m·q, where G is the group's generator. With a null base the
    // factor goes in as n and the product is factor·G; with a base it goes in as m and n stays
    // null, so only one product is computed.
    Point product(EC_POINT_new(p256()));
    if (!product
        || EC_POINT_mul(p256(), product.get(), base ? nullptr : factor, base, base ? factor : nullptr, context) != 1)
        return {};
    return product;
}

} // namespace

std::optional<QByteArray> CryptoOpenSsl::randomBytes(int count)
{
    QByteArray random(count, Qt::Uninitialized);
    // A count of 0 gives an empty array, which is a success and not a failure.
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
    // The ciphertext comes first and the tag after it. ChaCha20 is a stream cipher, so the
    // ciphertext is as long as the plaintext: 5 bytes and a 16-byte tag make 21.
    QByteArray sealed(plaintext.size() + Crypto::aeadTagBytes, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    // The tag exists only once EVP_CipherFinal_ex has run, and the || chain keeps that order. An
    // empty plaintext skips the update, and the tag then covers the associated data alone.
    if ((!plaintext.isEmpty()
            && EVP_CipherUpdate(context.get(), bytes(sealed), &written, bytes(plaintext), int(plaintext.size())) != 1)
        || EVP_CipherFinal_ex(context.get(), bytes(sealed) + written, &last) != 1 || written + last != plaintext.size()
        || EVP_CIPHER_CTX_ctrl(
               context.get(), EVP_CTRL_AEAD_GET_TAG, Crypto::aeadTagBytes, bytes(sealed) + plaintext.size())
            != 1)
        return std::nullopt;
    return sealed;
}

std::optional<QByteArray> CryptoOpenSsl::aeadOpen(
    const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &sealed)
{
    // Without this test the length below would be negative.
    if (sealed.size() < Crypto::aeadTagBytes)
        return std::nullopt;
    const CipherContext context = begin(false, key, nonce, aad);
    if (!context)
        return std::nullopt;
    // Undoes the layout of aeadSeal(): 21 sealed bytes are 5 of ciphertext and 16 of tag.
    const qsizetype length = sealed.size() - Crypto::aeadTagBytes;
    QByteArray tag = sealed.right(Crypto::aeadTagBytes);
    QByteArray plaintext(length, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    // The tag has to be set before EVP_CipherFinal_ex, which compares it. Until that call succeeds
    // the decrypted bytes are unverified and must not leave this function.
    const bool opened
        = (length == 0 || EVP_CipherUpdate(context.get(), bytes(plaintext), &written, bytes(sealed), int(length)) == 1)
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, Crypto::aeadTagBytes, bytes(tag)) == 1
        && EVP_CipherFinal_ex(context.get(), bytes(plaintext) + written, &last) == 1 && written + last == length;
    if (!opened) {
        // A wrong key, nonce, associated data or tag ends here, and the unverified bytes are wiped
        // before the buffer goes back to the heap.
        Crypto::wipe(plaintext);
        return std::nullopt;
    }
    return plaintext;
}

// Runs extract and expand in one derive call. An empty result means failure or a length of 0 or
// less. HKDF with SHA-256 yields at most 255 · 32 = 8160 bytes, and asking for more fails.
QByteArray CryptoOpenSsl::hkdfSha256(const QByteArray &ikm, const QByteArray &salt, const QByteArray &info, int length)
{
    if (!hkdf() || length <= 0)
        return {};
    std::unique_ptr<EVP_KDF_CTX, KdfContextFree> context(EVP_KDF_CTX_new(hkdf()));
    if (!context)
        return {};
    // A writable array because the parameter takes a char pointer; the size 0 passed with it makes
    // OpenSSL measure the string.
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
    // Taking key.data() gave the copy a buffer of its own, so this wipes the copy and leaves the
    // caller's ikm as it was. It runs before the result is looked at, so a failed derivation wipes
    // it too.
    Crypto::wipe(key);
    if (!derived)
        return {};
    return output;
}

QByteArray CryptoOpenSsl::sha256(const QByteArray &data)
{
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), bytes(digest), &length, EVP_sha256(), nullptr) != 1
        || length != 32)
        return {};
    return digest;
}

// Returns the 32-byte code, or an empty array if OpenSSL fails, so a caller has to check for empty
// before comparing codes.
QByteArray CryptoOpenSsl::hmacSha256(const QByteArray &key, const QByteArray &data)
{
    QByteArray mac(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.constData(), int(key.size()), bytes(data), size_t(data.size()), bytes(mac), &length)
        || length != 32)
        return {};
    return mac;
}

std::optional<QByteArray> CryptoOpenSsl::p256Reduce(const QByteArray &input)
{
    NumberContext context(BN_CTX_new());
    BigNumber number(BN_bin2bn(bytes(input), int(input.size()), nullptr));
    BigNumber reduced(BN_new());
    // Reads the input as one big-endian number of any length and takes the remainder, from 0 to
    // the order minus 1. An input of order + 5 gives 5.
    if (!p256() || !context || !number || !reduced
        || BN_nnmod(reduced.get(), number.get(), EC_GROUP_get0_order(p256()), context.get()) != 1)
        return std::nullopt;
    QByteArray output(Crypto::p256ScalarBytes, Qt::Uninitialized);
    // Pads with zeros on the left to the full width: 5 becomes 31 zero bytes and then 0x05, a form
    // scalar() accepts.
    if (BN_bn2binpad(reduced.get(), bytes(output), int(output.size())) != Crypto::p256ScalarBytes)
        return std::nullopt;
    return output;
}

// Computes x·G + w·blind, where x is scalarBytes. The peer takes w·blind off again in spake2Key(),
// which works only with the same w and the same blind.
std::optional<QByteArray> CryptoOpenSsl::spake2Share(
    const QByteArray &scalarBytes, const QByteArray &w, const QByteArray &blind)
{
    NumberContext context(BN_CTX_new());
    const BigNumber x = scalar(scalarBytes);
    const BigNumber password = scalar(w);
    if (!context || !x || !password)
        return std::nullopt;
    const Point blindPoint = point(blind, context.get());
    if (!blindPoint)
        return std::nullopt;
    const Point own = multiplied(nullptr, x.get(), context.get());
    const Point blinding = multiplied(blindPoint.get(), password.get(), context.get());
    Point share(EC_POINT_new(p256()));
    if (!own || !blinding || !share || EC_POINT_add(p256(), share.get(), own.get(), blinding.get(), context.get()) != 1)
        return std::nullopt;
    return encoded(share.get(), context.get());
}

// Computes x·(peerShare − w·peerBlind). If the peer made its share from a scalar y with the same
// w, the bracket is y·G and both sides reach x·y·G. With another w the call still succeeds but the
// two sides get different points.
std::optional<QByteArray> CryptoOpenSsl::spake2Key(
    const QByteArray &scalarBytes, const QByteArray &w, const QByteArray &peerBlind, const QByteArray &peerShare)
{
    NumberContext context(BN_CTX_new());
    const BigNumber x = scalar(scalarBytes);
    const BigNumber password = scalar(w);
    if (!context || !x || !password)
        return std::nullopt;
    const Point blindPoint = point(peerBlind, context.get());
    // The peer's share must have the strict encoding, while the blind above may also be
    // compressed.
    const Point share = sharePoint(peerShare, context.get());
    if (!blindPoint || !share)
        return std::nullopt;
    // A random point, made on every call so that every share costs the same work: it stands in
    // when the share minus the blinding is the identity (a share of w·peerBlind). The result is
    // then a secret nobody knows, and the handshake fails at key confirmation like a wrong code,
    // instead of telling the sender its w was the right one.
    BigNumber randomFactor(BN_new());
    if (!randomFactor || BN_priv_rand_range(randomFactor.get(), EC_GROUP_get0_order(p256())) != 1
        || BN_is_zero(randomFactor.get()))
        return std::nullopt;
    const Point standIn = multiplied(nullptr, randomFactor.get(), context.get());
    Point blinding = multiplied(blindPoint.get(), password.get(), context.get());
    Point unblinded(EC_POINT_new(p256()));
    // Subtraction is done by inverting the blinding in place and adding it, so blinding no longer
    // holds w·peerBlind after this.
    if (!standIn || !blinding || !unblinded || EC_POINT_invert(p256(), blinding.get(), context.get()) != 1
        || EC_POINT_add(p256(), unblinded.get(), share.get(), blinding.get(), context.get()) != 1)
        return std::nullopt;
    const bool degenerate = EC_POINT_is_at_infinity(p256(), unblinded.get());
    if (degenerate && EC_POINT_copy(unblinded.get(), standIn.get()) != 1)
        return std::nullopt;
    const Point key = multiplied(unblinded.get(), x.get(), context.get());
    if (!key)
        return std::nullopt;
    return encoded(key.get(), context.get());
}

std::optional<QByteArray> CryptoOpenSsl::x25519PublicKey(const QByteArray &privateKey)
{
    if (privateKey.size() != Crypto::x25519Bytes)
        return std::nullopt;
    const Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytes(privateKey), size_t(privateKey.size())));
    QByteArray publicKey(Crypto::x25519Bytes, Qt::Uninitialized);
    // Holds the buffer's size on the way in and the number of bytes written on the way out.
    size_t length = size_t(publicKey.size());
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), bytes(publicKey), &length) != 1
        || length != size_t(Crypto::x25519Bytes))
        return std::nullopt;
    return publicKey;
}

std::optional<QByteArray> CryptoOpenSsl::x25519(const QByteArray &privateKey, const QByteArray &peerPublic)
{
    if (privateKey.size() != Crypto::x25519Bytes || peerPublic.size() != Crypto::x25519Bytes)
        return std::nullopt;
    const Key own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytes(privateKey), size_t(privateKey.size())));
    const Key peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytes(peerPublic), size_t(peerPublic.size())));
    if (!own || !peer)
        return std::nullopt;
    std::unique_ptr<EVP_PKEY_CTX, KeyContextFree> context(EVP_PKEY_CTX_new(own.get(), nullptr));
    QByteArray shared(Crypto::x25519Bytes, Qt::Uninitialized);
    size_t length = size_t(shared.size());
    // The order is fixed: init, then the peer's key, then the derivation.
    if (!context || EVP_PKEY_derive_init(context.get()) != 1 || EVP_PKEY_derive_set_peer(context.get(), peer.get()) != 1
        || EVP_PKEY_derive(context.get(), bytes(shared), &length) != 1 || length != size_t(Crypto::x25519Bytes))
        return std::nullopt;
    // A peer key of small order gives all zeros: nothing secret would go into the keys.
    static const QByteArray zeros(Crypto::x25519Bytes, '\0');
    if (CRYPTO_memcmp(shared.constData(), zeros.constData(), size_t(shared.size())) == 0)
        return std::nullopt;
    return shared;
}
