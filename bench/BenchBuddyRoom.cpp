// What one heartbeat of a hosted room costs with seven members (the most a room admits), on fake
// connections: a quiet one (nothing to send, only the silence and handshake checks) and one whose
// status changed, which seals and queues a status message for every member.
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
            guests.push_back(std::make_unique<RoomRig::RigGuest>(
                host, QStringLiteral("member-%1").arg(i), QStringLiteral("Member")));
            guests.back()->joinByCode(host.room.joinCode());
            guests.back()->send(BuddyMessage::Status { RoomRig::status(guests.back()->id, QStringLiteral("Member")) });
        }
        host.own.minutesLeft = 25;
        host.tick();
        drop();
    }
    // What the members would read: thrown away, as the network would take it.
    void drop()
    {
        for (const auto &guest : guests)
            guest->atHost->writes.clear();
    }

    RoomRig::Host host;
    std::vector<std::unique_ptr<RoomRig::RigGuest>> guests;
};

void quietHeartbeat(benchmark::State &state)
{
    FullRoom room;
    if (room.host.room.memberCount() != BuddyRoom::roomSize)
        state.SkipWithError("the room did not fill");
    for (auto _ : state)
        room.host.tick();
}
BENCHMARK(quietHeartbeat);

void heartbeatWithNewStatus(benchmark::State &state)
{
    FullRoom room;
    if (room.host.room.memberCount() != BuddyRoom::roomSize)
        state.SkipWithError("the room did not fill");
    int minutes = 25;
    for (auto _ : state) {
        room.host.own.minutesLeft = minutes = minutes == 25 ? 24 : 25;
        room.host.tick();
        room.drop();
    }
}
BENCHMARK(heartbeatWithNewStatus);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
