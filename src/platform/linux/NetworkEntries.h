#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class BuddyConnection;
class BuddyListener;
class QObject;
class ServiceDiscovery;

// What the network module (libzy_network.so) hands the program: one table, asked for by the
// name networkEntriesSymbol. The program and the module are built together, so the table needs
// no version.
struct NetworkEntries
{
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
