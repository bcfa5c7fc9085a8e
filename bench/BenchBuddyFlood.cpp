// A room on 127.0.0.1 under a flood of connections from eight loopback addresses, 32 at once (a
// thread of this program plays the script): how long a remembered buddy's one-click rejoin from
// 127.0.0.1 takes, wall time from the click to the welcome, and how many flood connections a
// second the room takes in meanwhile. Without a flood for comparison.
#include "../tests/buddies/Flooder.h"
#include "../tests/buddies/RoomRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Runs the event loop until `done`, ticking both rooms once a second; false after `limitMs`.
template <class Done> bool runUntil(RoomRig::LiveRoom &host, RoomRig::LiveRoom &buddy, Done done, qint64 limitMs)
{
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        host.tick();
        buddy.tick();
    });
    heartbeat.start(1000);
    return RoomRig::runUntil(done, limitMs);
}

void rejoinDuringFlood(benchmark::State &state)
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    RoomRig::LiveRoom host(QStringLiteral("host-id"), QStringLiteral("Hosty"));
    host.room.openRoom(true);
    RoomRig::LiveRoom buddy(QStringLiteral("friend-id"), QStringLiteral("Friend"));
    const QByteArray key = BuddyKeys::newBuddyKey();
    host.trust.remember(QStringLiteral("friend-id"), QStringLiteral("Friend"), key);
    buddy.trust.remember(QStringLiteral("host-id"), QStringLiteral("Hosty"), key);
    const quint16 port = host.room.listenerPort().value_or(0);
    const NearbyRoom room(
        QStringLiteral("host-id"), QStringLiteral("Hosty"), QStringLiteral("Hosty"), QStringLiteral("127.0.0.1"), port);

    std::unique_ptr<Flooder> flooder;
    if (state.range(0) >= 0) {
        Flooder::Options options;
        options.port = port;
        options.kind = Flooder::Kind(state.range(0));
        options.limitMs = 10 * 60 * 1000;
        flooder = std::make_unique<Flooder>(options);
        flooder->start();
        runUntil(
            host, buddy, [&] { return flooder->connected() >= 200; }, 20000);
    }

    QElapsedTimer wall;
    wall.start();
    const qint64 floodBefore = flooder ? flooder->connected() : 0;
    int failed = 0;
    for (auto _ : state) {
        QElapsedTimer took;
        took.start();
        buddy.room.join(room);
        runUntil(
            host, buddy, [&] { return buddy.room.role().kind != BuddyRole::Kind::joining; }, 20000);
        state.SetIterationTime(double(took.nsecsElapsed()) / 1e9);
        if (buddy.room.role().kind != BuddyRole::Kind::joined)
            ++failed;
        buddy.room.leave();
        runUntil(
            host, buddy, [&] { return host.room.memberCount() == 0; }, 20000);
    }
    const double seconds = double(wall.elapsed()) / 1000.0;
    if (flooder) {
        state.counters["flood/s"] = double(flooder->connected() - floodBefore) / seconds;
        flooder->stop();
    }
    state.counters["failed"] = failed;
}
// -1: no flood; otherwise a Flooder::Kind.
BENCHMARK(rejoinDuringFlood)
    ->ArgName("flood")
    ->Arg(-1)
    ->Arg(int(Flooder::Kind::madeUpRejoins))
    ->Arg(int(Flooder::Kind::connectAndClose))
    ->Arg(int(Flooder::Kind::silent))
    ->Arg(int(Flooder::Kind::stalledPairings))
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
