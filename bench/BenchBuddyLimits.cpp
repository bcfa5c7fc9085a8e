// What the room's limits cost on its busiest paths, with seven members on fake connections: a
// heartbeat (which also ends stale handshakes, passes on held statuses and forgets old pauses), a
// heartbeat that passes on a status a member sent too soon, one member's status relayed to the
// other six, and a connection arriving at a full table of handshakes.
#include "../tests/buddies/RoomRig.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

struct FullRoom
{
    FullRoom()
    {
        host.open();
        for (int i = 0; i < BuddyRoom::roomSize; ++i) {
            guests.push_back(std::make_unique<RoomRig::RigGuest>(host, QStringLiteral("member-%1").arg(i),
                QStringLiteral("Member"), QStringLiteral("192.0.2.%1").arg(i + 1)));
            guests.back()->joinByCode(host.room.joinCode());
            guests.back()->send(BuddyMessage::Status { RoomRig::status(guests.back()->id, QStringLiteral("Member")) });
        }
        host.own.minutesLeft = 25;
        host.tick();
        drop();
    }
    bool full() const { return host.room.memberCount() == BuddyRoom::roomSize; }
    // What the members would read: thrown away, as the network would take it.
    void drop()
    {
        for (const auto &guest : guests)
            guest->atHost->writes.clear();
    }

    RoomRig::Host host;
    std::vector<std::unique_ptr<RoomRig::RigGuest>> guests;
};

void heartbeatQuiet(benchmark::State &state)
{
    FullRoom room;
    if (!room.full())
        state.SkipWithError("the room did not fill");
    for (auto _ : state)
        room.host.tick();
}
BENCHMARK(heartbeatQuiet);

void heartbeatWithNewStatus(benchmark::State &state)
{
    FullRoom room;
    if (!room.full())
        state.SkipWithError("the room did not fill");
    int minutes = 25;
    for (auto _ : state) {
        room.host.own.minutesLeft = minutes = minutes == 25 ? 24 : 25;
        room.host.tick();
        room.drop();
    }
}
BENCHMARK(heartbeatWithNewStatus);

// A member sent a status within the relay interval of its last one: the heartbeat passes it on to
// the other six, besides the host's own new status to all seven. (The clock stands still, so no
// member falls silent and every status comes too soon.)
void heartbeatPassingOnAHeldStatus(benchmark::State &state)
{
    FullRoom room;
    if (!room.full())
        state.SkipWithError("the room did not fill");
    RoomRig::RigGuest &sender = *room.guests.front();
    BuddyStatus status = RoomRig::status(sender.id, QStringLiteral("Member"));
    int minutes = 25;
    for (auto _ : state) {
        state.PauseTiming();
        status.minutesLeft = minutes = minutes == 25 ? 24 : 25;
        sender.link->send(BuddyMessage::Status { status });
        sender.pump();
        room.drop();
        room.host.own.minutesLeft = minutes;
        state.ResumeTiming();
        room.host.tick();
    }
}
BENCHMARK(heartbeatPassingOnAHeldStatus);

// One status from a member: opened, read, cleaned, filed and sealed for the six others.
void relayOneStatus(benchmark::State &state)
{
    FullRoom room;
    if (!room.full())
        state.SkipWithError("the room did not fill");
    RoomRig::RigGuest &sender = *room.guests.front();
    BuddyStatus status = RoomRig::status(sender.id, QStringLiteral("Member"));
    int minutes = 25;
    for (auto _ : state) {
        state.PauseTiming();
        room.host.advanceMs(BuddyRoom::relayIntervalMs);
        status.minutesLeft = minutes = minutes == 25 ? 24 : 25;
        sender.link->send(BuddyMessage::Status { status });
        const QByteArray frame = sender.mine->writes.takeFirst();
        state.ResumeTiming();
        sender.atHost->arrive(frame);
        state.PauseTiming();
        room.drop();
        state.ResumeTiming();
    }
}
BENCHMARK(relayOneStatus);

// A seventeenth-and-more connection, each of the sixteen from an address of its own: the oldest
// idle one makes way, with `past` one past its first moments, without one still in them. Either
// way what every waiting connection has sent is read first.
void connectionAtAFullTable(benchmark::State &state)
{
    const bool past = state.range(0) != 0;
    RoomRig::Host host;
    host.open();
    std::vector<std::unique_ptr<RoomRig::RigGuest>> crowd;
    for (int i = 0; i < BuddyRoom::pendingLimit; ++i)
        crowd.push_back(std::make_unique<RoomRig::RigGuest>(
            host, QStringLiteral("c%1").arg(i), QStringLiteral("C"), QStringLiteral("198.51.100.%1").arg(i + 1)));
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (past)
            host.advanceMs(BuddyRoom::firstFrameGraceMs);
        state.ResumeTiming();
        host.listener->connect(QStringLiteral("203.0.113.%1").arg(next++ % 200 + 1));
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    if (host.room.pendingCount() != BuddyRoom::pendingLimit)
        state.SkipWithError("the table did not stay full");
}
BENCHMARK(connectionAtAFullTable)->ArgName("past")->Arg(1)->Arg(0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
