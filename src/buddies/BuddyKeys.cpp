#include "buddies/BuddyKeys.h"

#include "buddies/BuddyConstants.h"
#include "platform/Crypto.h"

#include <QtEndian>

namespace {

constexpr int keyBytes = 32;

QByteArray directionKey(const QByteArray &secret, const QByteArray &salt, QByteArrayView word)
{
    const QByteArray info = BuddyConstants::keyLabel.toByteArray() + word.toByteArray();
    return Crypto::hkdfSha256(secret, salt, info, keyBytes);
}

// A handshake cannot go on without randomness, and weaker bytes would make guessable keys;
// the system's generator failing is not something to carry on from.
QByteArray random(int count)
{
    std::optional<QByteArray> bytes = Crypto::randomBytes(count);
    if (!bytes)
        qFatal("The system's random number generator failed");
    return *bytes;
}

} // namespace

BuddyKeys BuddyKeys::derive(
    const QByteArray &secret, const QByteArray &clientNonce, const QByteArray &serverNonce, bool isClient)
{
    const QByteArray salt = clientNonce + serverNonce;
    QByteArray hostBound = directionKey(secret, salt, BuddyConstants::hostBoundWord);
    QByteArray guestBound = directionKey(secret, salt, BuddyConstants::guestBoundWord);
    if (isClient)
        return { std::move(hostBound), std::move(guestBound) };
    return { std::move(guestBound), std::move(hostBound) };
}

QByteArray BuddyKeys::secret(const QString &code)
{
    return BuddyConstants::pairingPrefix.toByteArray() + code.toUtf8();
}

QByteArray BuddyKeys::nonce()
{
    return random(16);
}

QByteArray BuddyKeys::newBuddyKey()
{
    return random(keyBytes);
}

QString BuddyKeys::joinCode()
{
    // 60,000 is the largest multiple of 10,000 below 65,536: drawing again above it keeps every
    // code equally likely (a plain remainder would favour 0000 to 5535).
    for (;;) {
        const QByteArray bytes = random(2);
        const quint16 drawn = qFromBigEndian<quint16>(bytes.constData());
        if (drawn < 60000)
            return QStringLiteral("%1").arg(drawn % 10000, 4, 10, QLatin1Char('0'));
    }
}
