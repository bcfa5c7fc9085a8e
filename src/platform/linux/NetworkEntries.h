#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

class BuddyConnection;
class BuddyListener;
class QObject;
class ServiceDiscovery;

// What the network module (libzy_network.so) hands the program: one table, asked for by the
// name networkEntriesSymbol. A module left by another install may have a table of another
// layout, so the table starts with networkEntriesVersion and the program uses no table that
// starts otherwise. The field is as wide as a pointer: a table without it starts with a
// function's address, which is never a small number. Raise the version with every change to
// the table, and to the virtual functions of the interfaces whose objects it makes (a module
// built against fewer of them would be called where it has none).
inline constexpr quint64 networkEntriesVersion = 5;

struct NetworkEntries
{
    quint64 version;
    std::optional<QByteArray> (*randomBytes)(int count);
    std::optional<QByteArray> (*aeadSeal)(
        const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &plaintext);
    std::optional<QByteArray> (*aeadOpen)(
        const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &sealed);
    QByteArray (*hkdfSha256)(const QByteArray &ikm, const QByteArray &salt, const QByteArray &info, int length);
    QByteArray (*sha256)(const QByteArray &data);
    QByteArray (*hmacSha256)(const QByteArray &key, const QByteArray &data);
    std::optional<QByteArray> (*p256Reduce)(const QByteArray &bytes);
    std::optional<QByteArray> (*spake2Share)(const QByteArray &scalar, const QByteArray &w, const QByteArray &blind);
    std::optional<QByteArray> (*spake2Key)(
        const QByteArray &scalar, const QByteArray &w, const QByteArray &peerBlind, const QByteArray &peerShare);
    std::optional<QByteArray> (*x25519PublicKey)(const QByteArray &privateKey);
    std::optional<QByteArray> (*x25519)(const QByteArray &privateKey, const QByteArray &peerPublic);
    BuddyConnection *(*connectTo)(const QString &host, quint16 port, QObject *parent);
    BuddyListener *(*listener)(QObject *parent);
    ServiceDiscovery *(*discovery)();
};

inline constexpr char networkEntriesSymbol[] = "zyNetworkEntries";
