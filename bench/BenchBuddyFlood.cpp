// A room under a flood of connections (a thread of this program plays the script): how long a
// remembered buddy's one-click rejoin takes, wall time from the click to the welcome, how many
// rejoins failed and what the buddy read then, and how many flood connections a second the room
// takes in meanwhile. Floods of each kind from 8, 16 or 64 IPv4 loopback addresses, and, inside
// the network namespace of bench/buddy-flood-netns.sh, from one link-local address (the guest's
// own /64, as another machine on the same cable) and from many addresses of one /64. Without a
// flood for comparison.
//
// The room is listed as the discovery lists it: over IPv4 only for the IPv4 floods, and first
// over IPv6 link-local, then over IPv4, for the IPv6 ones (`listed` 1 keeps the first address
// alone, as a join that tried only that one).
#include "../tests/buddies/Flooder.h"
#include "../tests/buddies/RoomRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// The namespace's interface (bench/buddy-flood-netns.sh) and its addresses.
const char *const floodInterface = "zy-flood";
const QString roomLinkLocal = QStringLiteral("fe80::23:1%zy-flood");
const QString floodLinkLocal = QStringLiteral("fe80::23:2%zy-flood");
const QString roomUnique = QStringLiteral("fd23::1");

// Where a flood comes from.
enum class From { ipv4x8, ipv4x16, ipv4x64, linkLocalOne, oneSlash64 };
// -1: no flood; otherwise a Flooder::Kind.
constexpr int noFlood = -1;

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

// A room and a buddy that paired before.
struct Paired
{
    Paired()
    {
        const QByteArray key = BuddyKeys::newBuddyKey();
        host.trust.remember(QStringLiteral("friend-id"), QStringLiteral("Friend"), key);
        buddy.trust.remember(QStringLiteral("host-id"), QStringLiteral("Hosty"), key);
    }

    // One timed one-click rejoin (clicked again up to `clicks` times in all while it ends
    // without getting in), then the buddy leaves again; true when it got in.
    bool rejoin(benchmark::State &state, const NearbyRoom &room, qint64 limitMs, int clicks = 1)
    {
        QElapsedTimer took;
        took.start();
        for (int click = 0; click < clicks && buddy.room.role().kind != BuddyRole::Kind::joined; ++click) {
            buddy.room.join(room);
            runUntil(
                host, buddy, [&] { return buddy.room.role().kind != BuddyRole::Kind::joining; }, limitMs);
            clicked = click + 1;
        }
        state.SetIterationTime(double(took.nsecsElapsed()) / 1e9);
        const bool in = buddy.room.role().kind == BuddyRole::Kind::joined;
        if (!in)
            state.SetLabel(buddy.room.problem().value_or(QString()).toStdString());
        buddy.room.leave();
        runUntil(
            host, buddy, [&] { return host.room.memberCount() == 0; }, 20000);
        return in;
    }

    RoomRig::LiveRoom host { QStringLiteral("host-id"), QStringLiteral("Hosty") };
    RoomRig::LiveRoom buddy { QStringLiteral("friend-id"), QStringLiteral("Friend") };
    // The clicks the last rejoin took.
    int clicked = 0;
};

bool ipv6Flood(From from)
{
    return from == From::linkLocalOne || from == From::oneSlash64;
}

Flooder::Options floodOptions(From from, quint16 port)
{
    Flooder::Options options;
    options.port = port;
    switch (from) {
    case From::ipv4x8:
        options.addresses = 8;
        break;
    case From::ipv4x16:
        options.addresses = 16;
        break;
    case From::ipv4x64:
        options.addresses = 64;
        break;
    case From::linkLocalOne:
        // Another machine on the cable, at the rate a script there keeps up.
        options.sources = QStringList { floodLinkLocal };
        options.target = roomLinkLocal;
        options.perSecond = 80;
        break;
    case From::oneSlash64:
        for (int i = 0; i < 64; ++i)
            options.sources.append(QStringLiteral("fd23::") + QString::number(0x100 + i, 16));
        options.target = roomUnique;
        break;
    }
    return options;
}

void rejoinDuringFlood(benchmark::State &state)
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    const int kind = int(state.range(0));
    const auto from = From(state.range(1));
    const bool firstOnly = state.range(2) == 1;
    if (ipv6Flood(from) && ::if_nametoindex(floodInterface) == 0) {
        state.SkipWithError("IPv6 floods run inside bench/buddy-flood-netns.sh");
        return;
    }
    Paired pair;
    RoomRig::LiveRoom &host = pair.host;
    RoomRig::LiveRoom &buddy = pair.buddy;
    // Inside the namespace the room listens on every address, as the program does.
    if (ipv6Flood(from))
        host.room.setListenerMaker([] { return BuddyListener::create(); }, false);
    host.room.openRoom(true);
    const quint16 port = host.room.listenerPort().value_or(0);
    NearbyRoom room(QStringLiteral("host-id"), QStringLiteral("Hosty"), QStringLiteral("Hosty"),
        ipv6Flood(from) ? roomLinkLocal : QStringLiteral("127.0.0.1"), port);
    if (ipv6Flood(from) && !firstOnly)
        room.moreAddresses = QStringList { QStringLiteral("127.0.0.1") };
    // The buddy was in this room before: where it proved the key is remembered, the one place a
    // join dials again when the room gives its seat up in the flood.
    buddy.trust.rememberPlace(QStringLiteral("host-id"), RoomPlace { room.endpoint, room.address, room.port });

    std::unique_ptr<Flooder> flooder;
    if (kind != noFlood) {
        Flooder::Options options = floodOptions(from, port);
        options.kind = Flooder::Kind(kind);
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
    int unreachable = 0;
    for (auto _ : state) {
        if (pair.rejoin(state, room, 30000))
            continue;
        ++failed;
        if (buddy.room.problem() && buddy.room.problem()->startsWith(QStringLiteral("Couldn't reach")))
            ++unreachable;
    }
    const double seconds = double(wall.elapsed()) / 1000.0;
    if (flooder) {
        state.counters["flood/s"] = double(flooder->connected() - floodBefore) / seconds;
        flooder->stop();
    }
    state.counters["failed"] = failed;
    state.counters["unreachable"] = unreachable;
}

void floods(benchmark::internal::Benchmark *bench)
{
    bench->ArgNames({ "flood", "from", "listed" });
    bench->Args({ noFlood, int(From::ipv4x8), 0 });
    const QList<Flooder::Kind> kinds { Flooder::Kind::silent, Flooder::Kind::madeUpRejoins,
        Flooder::Kind::stalledPairings, Flooder::Kind::connectAndReset };
    for (const From from : { From::ipv4x8, From::ipv4x16, From::ipv4x64, From::linkLocalOne, From::oneSlash64 }) {
        for (const Flooder::Kind kind : kinds) {
            bench->Args({ int(kind), int(from), 0 });
            // The room's first address alone, as a join that tried only it.
            if (from == From::linkLocalOne)
                bench->Args({ int(kind), int(from), 1 });
        }
    }
    bench->Args({ int(Flooder::Kind::connectAndClose), int(From::ipv4x8), 0 });
}

BENCHMARK(rejoinDuringFlood)->Apply(floods)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// A one-click rejoin of a room whose id silent look-alikes advertise too, listed before the real
// room: each listens at a loopback address of its own (127.0.1.1 upwards) and never takes the
// connection, so the system completes it and nobody answers. `remembered` 0: the buddy has no
// memory of where the room proved its key (the worst case, every look-alike tried before the
// room; a click dials BuddyRoom::placesPerJoin places at most, so past more the buddy clicks
// again, as often as it takes, each click dialling first what the earlier ones did not); 1: it
// remembers the room's address with another port (the room reopened since).
void rejoinPastSilentLookAlikes(benchmark::State &state)
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    const int lookAlikes = int(state.range(0));
    const bool remembered = state.range(1) != 0;
    rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < rlim_t(lookAlikes + 1024) && limit.rlim_max >= rlim_t(lookAlikes + 1024)) {
        limit.rlim_cur = rlim_t(lookAlikes + 1024);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    Paired pair;
    pair.host.room.openRoom(true);
    const quint16 port = pair.host.room.listenerPort().value_or(0);
    std::vector<int> silent;
    NearbyRoom room(QStringLiteral("host-id"), QStringLiteral("Hosty"));
    for (int i = 0; i < lookAlikes; ++i) {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const QByteArray address = (QStringLiteral("127.0.") + QString::number(1 + i / 250) + QLatin1Char('.')
            + QString::number(i % 250 + 1))
                                       .toLatin1();
        sockaddr_in where {};
        where.sin_family = AF_INET;
        ::inet_pton(AF_INET, address.constData(), &where.sin_addr);
        socklen_t length = sizeof where;
        if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr *>(&where), sizeof where) != 0
            || ::listen(listener, 4) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr *>(&where), &length) != 0) {
            state.SkipWithError("a look-alike could not listen");
            return;
        }
        silent.push_back(listener);
        const NearbyPlace place { QStringLiteral("Hosty #") + QString::number(i + 2), QString::fromLatin1(address),
            ntohs(where.sin_port) };
        if (i == 0) {
            room.endpoint = place.endpoint;
            room.address = place.address;
            room.port = place.port;
        } else {
            room.lookAlikes.append(place);
        }
    }
    room.lookAlikes.append(NearbyPlace { QStringLiteral("Hosty"), QStringLiteral("127.0.0.1"), port });
    const QByteArray key = *pair.buddy.trust.key(QStringLiteral("host-id"));
    int failed = 0;
    int clicks = 0;
    for (auto _ : state) {
        // What the last rejoin remembered is replaced by what this case remembers.
        pair.buddy.trust.remember(QStringLiteral("host-id"), QStringLiteral("Hosty"), key);
        if (remembered) {
            pair.buddy.trust.rememberPlace(QStringLiteral("host-id"),
                RoomPlace { QStringLiteral("Hosty"), QStringLiteral("127.0.0.1"), quint16(port + 1) });
        }
        failed += pair.rejoin(state, room, 60000, lookAlikes / BuddyRoom::placesPerJoin + 1) ? 0 : 1;
        clicks += pair.clicked;
    }
    state.counters["failed"] = failed;
    state.counters["clicks"] = benchmark::Counter(clicks, benchmark::Counter::kAvgIterations);
    for (int listener : silent)
        ::close(listener);
}
BENCHMARK(rejoinPastSilentLookAlikes)
    ->ArgNames({ "lookAlikes", "remembered" })
    ->ArgsProduct({ { 3, 6, 45, 1000 }, { 0, 1 } })
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

// Rejoin hellos under the buddy's own id, `perSecond` in all (0: as fast as the room takes them),
// never answered, once the buddy has been in from 127.0.0.1 (so its key was last proved from
// there); `from` 0: from the two addresses its Zy uses (127.0.0.1, which the buddy joins from,
// and 127.0.0.2); 1: from two others (127.0.0.2 and 127.0.0.3); 2: from 1,100 others (127.1.x.y),
// more than the room counts rejoin turns for. `madeUp` 1: under an id nobody remembers instead,
// which costs no key work, for comparison. The CPU time of the room's thread per second of wall
// time over three seconds of the flood alone, then how long the buddy's one-click rejoin takes
// and how many fail.
void rejoinFromItsOwnAddresses(benchmark::State &state)
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    Paired pair;
    pair.host.room.openRoom(true);
    const quint16 port = pair.host.room.listenerPort().value_or(0);
    const NearbyRoom room(
        QStringLiteral("host-id"), QStringLiteral("Hosty"), QStringLiteral("Hosty"), QStringLiteral("127.0.0.1"), port);
    pair.buddy.trust.rememberPlace(QStringLiteral("host-id"), RoomPlace { room.endpoint, room.address, room.port });
    pair.buddy.room.join(room);
    runUntil(
        pair.host, pair.buddy, [&] { return pair.buddy.room.role().kind != BuddyRole::Kind::joining; }, 30000);
    if (pair.buddy.room.role().kind != BuddyRole::Kind::joined) {
        state.SkipWithError("the first rejoin failed");
        return;
    }
    pair.buddy.room.leave();
    runUntil(
        pair.host, pair.buddy, [&] { return pair.host.room.memberCount() == 0; }, 20000);
    Flooder::Options options;
    options.port = port;
    options.kind = state.range(1) == 1 ? Flooder::Kind::madeUpRejoins : Flooder::Kind::buddysRejoins;
    switch (state.range(2)) {
    case 0:
        options.sources = QStringList { QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2") };
        break;
    case 1:
        options.sources = QStringList { QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3") };
        break;
    default:
        for (int i = 0; i < 1100; ++i) {
            options.sources.append(
                QStringLiteral("127.1.") + QString::number(i / 250) + QLatin1Char('.') + QString::number(i % 250 + 1));
        }
        break;
    }
    options.perSecond = int(state.range(0));
    options.limitMs = 10 * 60 * 1000;
    Flooder flooder(options);
    flooder.start();
    runUntil(
        pair.host, pair.buddy, [&] { return flooder.connected() >= (options.perSecond ? 40 : 2000); }, 20000);

    const auto threadCpu = [] {
        timespec now {};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    QElapsedTimer wall;
    wall.start();
    const qint64 floodBefore = flooder.connected();
    const double cpuBefore = threadCpu();
    runUntil(
        pair.host, pair.buddy, [] { return false; }, 3000);
    const double seconds = double(wall.elapsed()) / 1000.0;
    state.counters["cpu%"] = 100.0 * (threadCpu() - cpuBefore) / seconds;
    state.counters["flood/s"] = double(flooder.connected() - floodBefore) / seconds;
    int failed = 0;
    for (auto _ : state)
        failed += pair.rejoin(state, room, 30000) ? 0 : 1;
    state.counters["failed"] = failed;
    flooder.stop();
}
BENCHMARK(rejoinFromItsOwnAddresses)
    ->ArgNames({ "perSecond", "madeUp", "from" })
    ->Args({ 40, 0, 0 })
    ->Args({ 400, 0, 0 })
    ->Args({ 1000, 0, 0 })
    ->Args({ 0, 0, 0 })
    ->Args({ 0, 1, 0 })
    ->Args({ 200, 0, 1 })
    ->Args({ 1000, 0, 1 })
    ->Args({ 0, 0, 1 })
    ->Args({ 0, 0, 2 })
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

// A first pairing by code (a guest that never paired) while pairing hellos left unanswered come
// from `addresses` loopback addresses other than the guest's, `perSecond` in all (0: as fast as
// the room takes them): how many pairings get in, and how long each took from the typed code to
// the welcome. Each pairing is forgotten on both sides before the next.
void pairingDuringFlood(benchmark::State &state)
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    RoomRig::LiveRoom host { QStringLiteral("host-id"), QStringLiteral("Hosty") };
    RoomRig::LiveRoom guest { QStringLiteral("new-id"), QStringLiteral("New") };
    host.room.openRoom(true);
    const quint16 port = host.room.listenerPort().value_or(0);
    const NearbyRoom room(
        QStringLiteral("host-id"), QStringLiteral("Hosty"), QStringLiteral("Hosty"), QStringLiteral("127.0.0.1"), port);
    Flooder::Options options;
    options.port = port;
    options.kind = Flooder::Kind::stalledPairings;
    options.addresses = int(state.range(0));
    options.perSecond = int(state.range(1));
    options.limitMs = 10 * 60 * 1000;
    Flooder flooder(options);
    flooder.start();
    runUntil(
        host, guest, [&] { return flooder.connected() >= (options.perSecond ? 50 : 2000); }, 20000);

    QElapsedTimer wall;
    wall.start();
    const qint64 floodBefore = flooder.connected();
    int failed = 0;
    for (auto _ : state) {
        // A code is typed a while after the last: the guest's address has its turns again.
        state.PauseTiming();
        runUntil(
            host, guest, [] { return false; }, 1100);
        state.ResumeTiming();
        QElapsedTimer took;
        took.start();
        guest.room.join(room, host.room.joinCode());
        runUntil(
            host, guest, [&] { return guest.room.role().kind != BuddyRole::Kind::joining; }, 30000);
        state.SetIterationTime(double(took.nsecsElapsed()) / 1e9);
        if (guest.room.role().kind != BuddyRole::Kind::joined) {
            ++failed;
            state.SetLabel(guest.room.problem().value_or(QString()).toStdString());
        }
        guest.room.leave();
        runUntil(
            host, guest, [&] { return host.room.memberCount() == 0; }, 20000);
        host.trust.forget(QStringLiteral("new-id"));
        guest.trust.forget(QStringLiteral("host-id"));
    }
    state.counters["flood/s"] = double(flooder.connected() - floodBefore) / (double(wall.elapsed()) / 1000.0);
    state.counters["failed"] = failed;
    flooder.stop();
}
BENCHMARK(pairingDuringFlood)
    ->ArgNames({ "addresses", "perSecond" })
    ->Args({ 1, 20 })
    ->Args({ 1, 50 })
    ->Args({ 1, 0 })
    ->Args({ 3, 0 })
    ->Args({ 4, 0 })
    ->Args({ 8, 0 })
    ->Args({ 8, 50 })
    ->Args({ 64, 0 })
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

// A guest that never paired types the code (one try each, each pairing forgotten on both sides
// before the next, at moments spread over the bursts' rhythm) while every 1.003 s two pairing
// hellos from each of four loopback addresses and one from a fifth come at once, never answered.
// The label has each code's time from the click, or "waited" for one the room asked to wait.
void pairingPastBursts(benchmark::State &state)
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    RoomRig::LiveRoom host { QStringLiteral("host-id"), QStringLiteral("Hosty") };
    RoomRig::LiveRoom guest { QStringLiteral("new-id"), QStringLiteral("New") };
    host.room.openRoom(true);
    const quint16 port = host.room.listenerPort().value_or(0);
    const NearbyRoom room(
        QStringLiteral("host-id"), QStringLiteral("Hosty"), QStringLiteral("Hosty"), QStringLiteral("127.0.0.1"), port);
    PairingBursts::Options options;
    options.port = port;
    for (int i = 0; i < 4; ++i)
        options.sources << QStringLiteral("127.0.0.%1").arg(10 + i) << QStringLiteral("127.0.0.%1").arg(10 + i);
    options.sources << QStringLiteral("127.0.0.14");
    options.everyMs = 1003;
    options.limitMs = 10 * 60 * 1000;
    PairingBursts bursts(options);
    bursts.start();
    // Under way: the room asks pairing hellos to wait, and a few bursts have gone by since.
    runUntil(
        host, guest,
        [&] { return host.room.problem().value_or(QString()).endsWith(QStringLiteral("until it stops.")); }, 30000);
    const qint64 since = bursts.bursts();
    runUntil(
        host, guest, [&] { return bursts.bursts() >= since + 3; }, 30000);

    int failed = 0;
    int typed = 0;
    QStringList took;
    for (auto _ : state) {
        state.PauseTiming();
        runUntil(
            host, guest, [] { return false; }, 1100 + 173 * (typed++ % 6));
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        guest.room.join(room, host.room.joinCode());
        runUntil(
            host, guest, [&] { return guest.room.role().kind != BuddyRole::Kind::joining; }, 30000);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        const bool in = guest.room.role().kind == BuddyRole::Kind::joined;
        took.append(in ? QString::number(clock.elapsed()) : QStringLiteral("waited"));
        if (!in)
            ++failed;
        guest.room.leave();
        runUntil(
            host, guest, [&] { return host.room.memberCount() == 0; }, 20000);
        host.trust.forget(QStringLiteral("new-id"));
        guest.trust.forget(QStringLiteral("host-id"));
    }
    state.SetLabel(took.join(QLatin1Char(' ')).toStdString() + " ms");
    state.counters["failed"] = failed;
    state.counters["hellos/s"] = double(bursts.sent()) / (double(bursts.bursts()) * 1.003);
    bursts.stop();
}
BENCHMARK(pairingPastBursts)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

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
