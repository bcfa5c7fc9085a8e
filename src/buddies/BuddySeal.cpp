/*
 * Turns a message and its sequence number into one self-describing buffer and back, with both
 * directions relying on the same field offsets.
 */
#include "buddies/BuddySeal.h"

#include "platform/Crypto.h"

#include <QtEndian>

std::optional<QByteArray> BuddySeal::seal(const QByteArray &payload, const QByteArray &key, quint64 seq)
{
    QByteArray header(8, Qt::Uninitialized);
    qToBigEndian<quint64>(seq, header.data());
    const std::optional<QByteArray> nonce = Crypto::randomBytes(Crypto::aeadNonceBytes);
    if (!nonce)
        return std::nullopt;
    const std::optional<QByteArray> box = Crypto::aeadSeal(key, *nonce, header, payload);
    if (!box)
        return std::nullopt;
    QByteArray sealed;
    // A 5-byte payload gives 8 + 12 + 5 + 16 = 41 bytes; open() slices at 0, 8 and 20, so this
    // order must match.
    sealed.reserve(overhead + payload.size());
    sealed.append(header).append(*nonce).append(*box);
    return sealed;
}

std::optional<BuddySeal::Opened> BuddySeal::open(const QByteArray &data, const QByteArray &key)
{
    // Keeps the slices below in range; exactly 36 bytes passes, as an empty plaintext.
    if (data.size() < overhead)
        return std::nullopt;
    const QByteArray header = data.first(8);
    const QByteArray nonce = data.sliced(8, Crypto::aeadNonceBytes);
    std::optional<QByteArray> plaintext = Crypto::aeadOpen(key, nonce, header, data.sliced(8 + Crypto::aeadNonceBytes));
    if (!plaintext)
        return std::nullopt;
    // The seq is handed out only once the tag has vouched for it.
    return Opened { qFromBigEndian<quint64>(header.constData()), std::move(*plaintext) };
}
