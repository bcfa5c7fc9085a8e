#pragma once

#include <QByteArray>

#include <optional>

// Authenticated encryption of one message for a sealed frame: seq (8 bytes, big-endian, also the
// associated data), a fresh 12-byte nonce, the ciphertext and the 16-byte ChaCha20-Poly1305 tag.
// Stateless: the link keeps the keys and judges the sequence numbers.
namespace BuddySeal {

// A sealed payload is this much longer than its plaintext.
constexpr qsizetype overhead = 8 + 12 + 16;

struct Opened
{
    quint64 seq = 0;
    QByteArray plaintext;
};

// Nothing when the key is not 32 bytes or the primitive fails.
std::optional<QByteArray> seal(const QByteArray &payload, const QByteArray &key, quint64 seq);

// Nothing when the data is too short or does not verify under the key (a changed seq included).
std::optional<Opened> open(const QByteArray &data, const QByteArray &key);

} // namespace BuddySeal
