// What a handshake costs: each end's share of the key exchange (SPAKE2 with a code, X25519 with
// a remembered key), and a whole pairing and a whole rejoin between two rooms over 127.0.0.1,
// counted in the process's CPU time (both ends run in this one process: per end is about half).
#include "../tests/buddies/RoomRig.h"
#include "buddies/BuddyKeysExchange.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

using Role = BuddyExchange::Role;

void pairingExchangePerEnd(benchmark::State &state)
{
    const BuddyExchange peer
        = BuddyExchange::pairing(Role::host, QStringLiteral("4821"), QStringLiteral("g"), QStringLiteral("h"));
    const QByteArray nonce(16, 'n');
    for (auto _ : state) {
        BuddyExchange guest
            = BuddyExchange::pairing(Role::guest, QStringLiteral("4821"), QStringLiteral("g"), QStringLiteral("h"));
        guest.finish(peer.share(), nonce, nonce);
        auto keys = guest.keys();
        auto key = guest.buddyKey();
        benchmark::DoNotOptimize(keys);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(pairingExchangePerEnd)->Unit(benchmark::kMicrosecond);

void rejoinExchangePerEnd(benchmark::State &state)
{
    const QByteArray key(32, 'k');
    const BuddyExchange peer = BuddyExchange::rejoin(Role::host, key, QStringLiteral("g"), QStringLiteral("h"));
    const QByteArray nonce(16, 'n');
    for (auto _ : state) {
        BuddyExchange guest = BuddyExchange::rejoin(Role::guest, key, QStringLiteral("g"), QStringLiteral("h"));
        guest.finish(peer.share(), nonce, nonce);
        auto keys = guest.keys();
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(rejoinExchangePerEnd)->Unit(benchmark::kMicrosecond);

// A guest room that joins the host's at 127.0.0.1, and runs the event loop until it is in.
bool joinOverLoopback(RoomRig::LoopbackHost &host, BuddyTrustStore &trust, const std::optional<QString> &code)
{
    BuddyRoom guest(QStringLiteral("bench-guest"), QStringLiteral("Guest"), false, &trust);
    guest.setClock(host.clock);
    guest.setLoopbackPlacesAllowed(true);
    guest.setEnabled(true);
    guest.join(NearbyRoom(host.room.id(), QStringLiteral("Hosty"), QStringLiteral("Hosty"), QStringLiteral("127.0.0.1"),
                   host.port()),
        code);
    QElapsedTimer waited;
    waited.start();
    while (guest.role().kind != BuddyRole::Kind::joined && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const bool joined = guest.role().kind == BuddyRole::Kind::joined;
    guest.leave();
    return joined;
}

void wholePairingOverLoopback(benchmark::State &state)
{
    RoomRig::LoopbackHost host;
    if (!host.open()) {
        state.SkipWithError("could not listen on 127.0.0.1");
        return;
    }
    for (auto _ : state) {
        // A guest that has never met the host: a pairing by code every time. The host forgets
        // the last one, since a pairing never replaces a buddy it remembers.
        host.trust.forget(QStringLiteral("bench-guest"));
        BuddyTrustStore trust(std::nullopt, host.clock);
        if (!joinOverLoopback(host, trust, host.room.joinCode())) {
            state.SkipWithError("the pairing did not finish");
            return;
        }
    }
}
BENCHMARK(wholePairingOverLoopback)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void wholeRejoinOverLoopback(benchmark::State &state)
{
    RoomRig::LoopbackHost host;
    BuddyTrustStore trust(std::nullopt, host.clock);
    if (!host.open() || !joinOverLoopback(host, trust, host.room.joinCode())) {
        state.SkipWithError("could not pair over 127.0.0.1");
        return;
    }
    for (auto _ : state) {
        if (!joinOverLoopback(host, trust, std::nullopt)) {
            state.SkipWithError("the rejoin did not finish");
            return;
        }
    }
}
BENCHMARK(wholeRejoinOverLoopback)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
