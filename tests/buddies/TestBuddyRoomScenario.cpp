#include "RoomRig.h"

#include "platform/BuddyConnection.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace RoomRig;

namespace {

QStringList ids(const QList<Buddy> &buddies)
{
    QStringList ids;
    for (const Buddy &buddy : buddies)
        ids.append(buddy.status.id);
    ids.sort();
    return ids;
}

const Buddy *row(const BuddyRoom &room, const QString &id)
{
    const auto &buddies = room.buddies();
    const auto found
        = std::find_if(buddies.cbegin(), buddies.cend(), [&id](const Buddy &buddy) { return buddy.status.id == id; });
    return found == buddies.cend() ? nullptr : &*found;
}

// A code that is not the room's.
QString wrongCode(const QString &code)
{
    return QStringLiteral("%1").arg((code.toInt() + 1) % 10000, 4, 10, QLatin1Char('0'));
}

// Another copy of the program on the same machine: its own room, trust and discovery, on the
// scenario's clock. It finds the host through its discovery, at 127.0.0.1.
struct Member
{
    Member(ManualClock &clock, const QString &id, const QString &name)
        : trust(std::nullopt, clock)
        , room(id, name, true, &trust)
        , own(status(id, name))
    {
        room.setClock(clock);
        room.setServiceDiscovery(&discovery);
        room.setLoopbackPlacesAllowed(true);
        room.setEnabled(true);
        room.updateBrowsing();
        QObject::connect(&room, &BuddyRoom::poked, &room, [this](const QString &by) { pokedBy.append(by); });
    }

    void see(const LoopbackHost &host)
    {
        const FakeServiceAdvertisement *advertised = host.discovery.advertisements().value(0);
        QVERIFY(advertised);
        DiscoveredService found;
        found.endpoint.name = advertised->name();
        found.endpoint.type = advertised->type();
        found.address = QStringLiteral("127.0.0.1");
        found.port = advertised->port();
        for (const auto &[key, value] : advertised->txt())
            found.txt.insert(key, value);
        discovery.setResults({ found });
    }
    NearbyRoom nearby() const { return room.nearby().value(0); }
    bool joined() const { return room.role().kind == BuddyRole::Kind::joined; }

    BuddyTrustStore trust;
    FakeServiceDiscovery discovery;
    BuddyRoom room;
    BuddyStatus own;
    QStringList pokedBy;
};

// A guest that speaks the protocol by hand over a real socket, to say what a well-behaved copy
// never would.
struct HandGuest
{
    HandGuest(LoopbackHost &host, const QString &id, const QString &name, const QString &code)
    {
        link = std::make_unique<BuddyLink>(
            BuddyConnection::create(QStringLiteral("127.0.0.1"), host.port()), host.clock.elapsedMs());
        const QByteArray nonce = BuddyKeys::nonce();
        exchange = std::make_shared<BuddyExchange>(
            BuddyExchange::pairing(BuddyExchange::Role::guest, code, id, host.room.id()));
        link->onReady = [=, this](BuddyLink *ready) {
            ready->send(BuddyMessage::Hello { id, name, nonce, false, 2, exchange->share() });
        };
        link->onMessage = [=, this](BuddyLink *from, const BuddyMessage &message, bool) {
            received.append(message);
            if (const auto *challenge = message.as<BuddyMessage::Challenge>()) {
                if (!exchange->finish(challenge->share, nonce, challenge->nonce))
                    return;
                from->setKeys(exchange->keys());
                from->send(BuddyMessage::Auth { id, name, exchange->proof() });
            } else if (message.as<BuddyMessage::Welcome>()) {
                welcomed = true;
            }
        };
        link->start();
    }

    std::unique_ptr<BuddyLink> link;
    std::shared_ptr<BuddyExchange> exchange;
    QList<BuddyMessage> received;
    bool welcomed = false;
};

} // namespace

// Three copies of the program and a hand-written guest in one room over 127.0.0.1: the whole
// road from finding the room to leaving it, with what the host must refuse on the way.
class TestBuddyRoomScenario : public QObject
{
    Q_OBJECT

private slots:
    void aRoomOverLoopback();
};

void TestBuddyRoomScenario::aRoomOverLoopback()
{
    LoopbackHost host;
    QVERIFY(host.open());
    QStringList hostPokedBy;
    connect(&host.room, &BuddyRoom::poked, this, [&](const QString &by) { hostPokedBy.append(by); });
    ManualClock &clock = host.clock;
    const BuddyStatus hostStatus = status(QStringLiteral("host-id"), QStringLiteral("Hosty"));
    std::vector<std::unique_ptr<Member>> members;
    auto beat = [&] {
        host.room.tick(hostStatus, clock.now());
        for (const auto &member : members)
            member->room.tick(member->own, clock.now());
    };
    auto member = [&](const QString &id, const QString &name) -> Member & {
        members.push_back(std::make_unique<Member>(clock, id, name));
        members.back()->see(host);
        return *members.back();
    };

    // Pairing by code: the first join asks for it, the typed code pairs, and both ends keep the
    // new key.
    Member &ana = member(QStringLiteral("ana-id"), QStringLiteral("Ana"));
    QCOMPARE(ana.room.nearby().size(), 1);
    QCOMPARE(ana.nearby().hostName, QStringLiteral("Hosty"));
    ana.room.join(ana.nearby());
    QVERIFY(ana.room.askingCode() == ana.nearby());
    ana.room.join(ana.nearby(), host.room.joinCode());
    QTRY_VERIFY(ana.joined());
    QVERIFY(ana.trust.key(QStringLiteral("host-id")));
    QCOMPARE(host.trust.key(QStringLiteral("ana-id")), ana.trust.key(QStringLiteral("host-id")));

    Member &ben = member(QStringLiteral("ben-id"), QStringLiteral("Ben"));
    ben.room.join(ben.nearby(), host.room.joinCode());
    QTRY_VERIFY(ben.joined());
    beat();
    QTRY_COMPARE(ids(host.room.buddies()), QStringList({ QStringLiteral("ana-id"), QStringLiteral("ben-id") }));
    QTRY_COMPARE(ids(ana.room.buddies()), QStringList({ QStringLiteral("ben-id"), QStringLiteral("host-id") }));
    QTRY_COMPARE(ids(ben.room.buddies()), QStringList({ QStringLiteral("ana-id"), QStringLiteral("host-id") }));

    // Five wrong codes: each is refused, then pairing from that address pauses for a while; the
    // code stays.
    const QString firstCode = host.room.joinCode();
    Member &cai = member(QStringLiteral("cai-id"), QStringLiteral("Cai"));
    for (int i = 0; i < BuddyRoom::wrongCodesPerAddress; ++i) {
        cai.room.join(cai.nearby(), wrongCode(firstCode));
        QTRY_VERIFY(cai.room.role() == BuddyRole::off());
        QCOMPARE(cai.room.problem(), std::optional<QString>(QStringLiteral("That's not the code. Try again.")));
    }
    QCOMPARE(host.room.joinCode(), firstCode);
    cai.room.join(cai.nearby(), host.room.joinCode());
    QTRY_VERIFY(cai.room.role() == BuddyRole::off());
    QCOMPARE(cai.room.problem(), std::optional<QString>(QStringLiteral("Too many tries. Try again in a moment.")));
    clock.advance(BuddyRoom::pairingPauseMs / 1000 + 1);
    beat();
    cai.room.join(cai.nearby(), host.room.joinCode());
    QTRY_VERIFY(cai.joined());

    // A guest that claims another's id in its status, and pokes in the host's name: the host
    // puts the id it admitted the guest under in both.
    HandGuest mal(host, QStringLiteral("mal-id"), QStringLiteral("Mal"), host.room.joinCode());
    QTRY_VERIFY(mal.welcomed);
    BuddyStatus forged = status(QStringLiteral("ana-id"), QStringLiteral("Mal"), QStringLiteral("glare"));
    mal.link->send(BuddyMessage::Status { forged });
    QTRY_VERIFY(row(ana.room, QStringLiteral("mal-id")) != nullptr);
    QCOMPARE(row(ana.room, QStringLiteral("mal-id"))->status.mood, QStringLiteral("glare"));
    QCOMPARE(row(host.room, QStringLiteral("ana-id"))->status.name, QStringLiteral("Ana"));
    QTRY_VERIFY(row(ben.room, QStringLiteral("mal-id")) != nullptr);
    mal.link->send(BuddyMessage::Poke { QStringLiteral("host-id"), QStringLiteral("ben-id") });
    QTRY_COMPARE(ben.pokedBy, QStringList { QStringLiteral("Mal") });

    // Pokes between guests, from the host and to the host.
    ana.room.poke(QStringLiteral("ben-id"));
    QTRY_COMPARE(ben.pokedBy, QStringList({ QStringLiteral("Mal"), QStringLiteral("Ana") }));
    host.room.poke(QStringLiteral("ana-id"));
    QTRY_COMPARE(ana.pokedBy, QStringList { QStringLiteral("Hosty") });
    ben.room.poke(QStringLiteral("host-id"));
    QTRY_COMPARE(hostPokedBy, QStringList { QStringLiteral("Ben") });

    // A full room: seven guests are in, the eighth is turned away.
    for (int i = host.room.memberCount(); i < BuddyRoom::roomSize; ++i) {
        Member &guest = member(QStringLiteral("g%1-id").arg(i), QStringLiteral("G%1").arg(i));
        guest.room.join(guest.nearby(), host.room.joinCode());
        QTRY_VERIFY(guest.joined());
    }
    QCOMPARE(host.room.memberCount(), BuddyRoom::roomSize);
    Member &late = member(QStringLiteral("late-id"), QStringLiteral("Late"));
    late.room.join(late.nearby(), host.room.joinCode());
    QTRY_VERIFY(late.room.problem().has_value());
    QCOMPARE(late.room.problem(), std::optional<QString>(QStringLiteral("Hosty's room is full.")));
    QVERIFY(late.room.role() == BuddyRole::off());

    // Leaving says bye; the others hear that the guest left.
    ben.room.leave();
    QVERIFY(ben.room.role() == BuddyRole::off());
    QTRY_VERIFY(!row(host.room, QStringLiteral("ben-id")));
    QTRY_VERIFY(!row(ana.room, QStringLiteral("ben-id")));

    // A paired guest comes back without a code.
    ana.room.leave();
    QTRY_VERIFY(!row(host.room, QStringLiteral("ana-id")));
    ana.room.join(ana.nearby());
    QVERIFY(!ana.room.askingCode());
    QTRY_VERIFY(ana.joined());
    QTRY_VERIFY(row(host.room, QStringLiteral("ana-id")) != nullptr);

    // Closing the room says bye to everyone in it.
    host.room.closeRoom();
    QTRY_VERIFY(ana.room.role() == BuddyRole::off());
    QCOMPARE(ana.room.problem(), std::optional<QString>(QStringLiteral("Hosty closed the room.")));
    QTRY_VERIFY(cai.room.role() == BuddyRole::off());
}

QTEST_GUILESS_MAIN(TestBuddyRoomScenario)
#include "TestBuddyRoomScenario.moc"
