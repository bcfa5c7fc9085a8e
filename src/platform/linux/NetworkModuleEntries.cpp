// The entry table of the network module (libzy_network.so). OpenSSL's libcrypto, Qt Network and
// Avahi's client library come with this module, loaded when the buddies first need them, not
// when Zy starts. NetworkModule finds and loads it.
#include "platform/linux/BuddyConnectionTcp.h"
#include "platform/linux/BuddyListenerTcp.h"
#include "platform/linux/CryptoOpenSsl.h"
#include "platform/linux/NetworkEntries.h"
#include "platform/linux/ServiceDiscoveryAvahi.h"

namespace {

const NetworkEntries entries {
    networkEntriesVersion,
    &CryptoOpenSsl::randomBytes,
    &CryptoOpenSsl::aeadSeal,
    &CryptoOpenSsl::aeadOpen,
    &CryptoOpenSsl::hkdfSha256,
    &CryptoOpenSsl::sha256,
    &CryptoOpenSsl::hmacSha256,
    &CryptoOpenSsl::p256Reduce,
    &CryptoOpenSsl::spake2Share,
    &CryptoOpenSsl::spake2Key,
    &CryptoOpenSsl::x25519PublicKey,
    &CryptoOpenSsl::x25519,
    [](const QString &host, quint16 port, QObject *parent) -> BuddyConnection * {
        return new BuddyConnectionTcp(host, port, parent);
    },
    [](QObject *parent) -> BuddyListener * { return new BuddyListenerTcp(parent); },
    []() -> ServiceDiscovery * { return new ServiceDiscoveryAvahi; },
};

} // namespace

extern "C" Q_DECL_EXPORT const NetworkEntries *zyNetworkEntries()
{
    return &entries;
}
