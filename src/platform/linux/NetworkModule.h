#pragma once

#include <QStringList>

// The buddies' network side (libcrypto, Qt Network, Avahi's client library) is a library of its
// own, loaded on first use so that a start with buddies off does not pay for it. Crypto::,
// BuddyConnection::create, BuddyListener::create and ServiceDiscovery::create reach it through
// here. It is looked for beside the program (as in the build folder) and in ../lib/zy from the
// program (as installed); the tests and benchmarks also look in the build folder (BuildTree.h).
// ZY_NETWORK_MODULE names the one file to use instead.
//
// Without the module: random bytes come from the kernel, sealing, opening and key derivation
// give nothing, a connection ends at once, there is no listener, and discovery reports
// noDaemon, so the buddies show their usual problem line. That is said once in the log.
namespace NetworkModule {

QStringList candidates();
// Whether the module is loaded, loading it if it has not been tried yet.
bool available();

} // namespace NetworkModule
