// What one sealed buddy frame costs: sealing and opening a 1 KB payload, and a whole status
// message from JSON through the seal into a frame and back, as the link does per message.
#include "buddies/BuddyKeys.h"
#include "buddies/BuddyMessage.h"
#include "buddies/BuddySeal.h"
#include "buddies/BuddyWire.h"

#include <benchmark/benchmark.h>

namespace {

// Three timings share one set of keys, which the first call to keys() derives and the process then
// keeps. One set plays both ends: what is sealed with its send key is opened with that same key,
// so no second, mirrored set is needed. The first two cases time the seal alone, the last the
// whole way out and back.
const BuddyKeys &keys()
{
    static const BuddyKeys derived
        = BuddyKeys::derive(BuddyKeys::newBuddyKey(), BuddyKeys::nonce(), BuddyKeys::nonce(), true);
    return derived;
}

void sealOneKilobyte(benchmark::State &state)
{
    const QByteArray payload(1024, 'x');
    // Raised before each use, so the first seal gets 1 and no number comes twice within one call.
    quint64 seq = 0;
    for (auto _ : state) {
        auto sealed = BuddySeal::seal(payload, keys().send, ++seq);
        benchmark::DoNotOptimize(sealed);
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(sealOneKilobyte);

void openOneKilobyte(benchmark::State &state)
{
    // Sealed before the loop, so that only opening is timed; each pass opens these same bytes.
    const QByteArray sealed = *BuddySeal::seal(QByteArray(1024, 'x'), keys().send, 1);
    for (auto _ : state) {
        auto opened = BuddySeal::open(sealed, keys().send);
        benchmark::DoNotOptimize(opened);
    }
    state.SetBytesProcessed(state.iterations() * 1024);
}
BENCHMARK(openOneKilobyte);

void statusThroughTheWire(benchmark::State &state)
{
    BuddyStatus status { QStringLiteral("6F1C2A9E-1111-4B4B-9C9C-0123456789AB"), QStringLiteral("Ada"),
        QStringLiteral("focused"), QStringLiteral("focus"), 17, 3, QStringLiteral("Quarterly report"), {} };
    const BuddyMessage message = BuddyMessage::Status { status };
    quint64 seq = 0;
    for (auto _ : state) {
        QByteArray buffer
            = BuddyWire::frame(BuddyWire::Kind::sealed, *BuddySeal::seal(message.toJson(), keys().send, ++seq));
        // std::get throws unless a whole frame came back.
        const auto frame = std::get<BuddyWire::Frame>(BuddyWire::nextFrame(buffer));
        auto decoded = BuddyMessage::fromJson(BuddySeal::open(frame.payload, keys().send)->plaintext);
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(statusThroughTheWire);

} // namespace

BENCHMARK_MAIN();
