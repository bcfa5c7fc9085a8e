#pragma once

#include <QByteArray>
#include <QString>

// The session keys of one buddy connection, one per direction, and the random values a
// handshake needs. The secret behind them (the pairing secret or a remembered buddy key) and the
// keys themselves never travel on the wire.
struct BuddyKeys
{
    QByteArray send; // 32 bytes: seals what this end sends
    QByteArray receive; // 32 bytes: opens what this end receives

    bool operator==(const BuddyKeys &) const = default;

    // HKDF-SHA256 over the secret, salted with the guest's nonce then the host's (in that order
    // on both ends), once per direction word. The guest sends with the host-bound key, the host
    // with the guest-bound one, so each end's send is the other's receive.
    static BuddyKeys derive(
        const QByteArray &secret, const QByteArray &clientNonce, const QByteArray &serverNonce, bool isClient);

    // The pairing prefix followed by the code as typed: no trimming, no padding, no checks.
    static QByteArray secret(const QString &code);

    // 16 fresh random bytes for a handshake.
    static QByteArray nonce();
    // 32 fresh random bytes remembered by both ends after a pairing by code.
    static QByteArray newBuddyKey();
    // A fresh four-digit join code, "0000" to "9999", every code equally likely.
    static QString joinCode();
};
