// A hosted room against a stranger on the same network: idle connections, guesses and replays
// from one address, a code drawn anew under handshakes in flight, floods of statuses and pokes,
// a member that does not read, oversized plain frames. Every test plays the attacker's side.

#include "buddies/BuddyLink.h"
#include "buddies/BuddyRoom.h"
#include "buddies/BuddySeal.h"
#include "buddies/BuddyWire.h"
#include "buddies/RoomRig.h"
#include "platform/BuddyListener.h"
#include "platform/Crypto.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <functional>
#include <numeric>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace RoomRig;

class TestBuddyRoomLimits : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void idleConnectionsDoNotKeepAnHonestJoinOut_data();
    void idleConnectionsDoNotKeepAnHonestJoinOut();
    void oneAddressHoldsAFewSeatsAtMost();
    void seatsCountByTheAddressItself();
    void floodSharesSeatsByAddress_data();
    void floodSharesSeatsByAddress();
    void rememberedBuddyGetsInUnderAFlood_data();
    void rememberedBuddyGetsInUnderAFlood();
    void rejoinsUnderABuddysIdAreBounded();
    void rejoinWhoseAuthIsInIsNeverClosed_data();
    void rejoinWhoseAuthIsInIsNeverClosed();
    void buddysOwnAddressesLeaveItItsTurn();
    void provenAddressKeepsItsTurn_data();
    void provenAddressKeepsItsTurn();
    void provenAddressRejoinsMakeWayOnlyForTheirOwn();
    void hostsLineSaysWhoStillGetsIn_data();
    void hostsLineSaysWhoStillGetsIn();
    void rejoinTurnTableStaysWithinItsLimit();
    void slowRejoinKeepsItsSeat();
    void helloOnItsWayIsReadFirst();
    void listenerTakesAFewConnectionsPerTurn();
    void pairingWaitsItsTurnInAFlood();
    void pairingTurnsAreSharedByAddress_data();
    void pairingTurnsAreSharedByAddress();
    void pairingTurnsStayFairOverTime_data();
    void pairingTurnsStayFairOverTime();
    void firstFrameMustComeSoon_data();
    void firstFrameMustComeSoon();
    void oversizedHelloIsCutAtItsHeader();

    void everyPointGetsTheSameAnswer_data();
    void everyPointGetsTheSameAnswer();
    void wrongCodesPauseOnlyTheirAddress_data();
    void wrongCodesPauseOnlyTheirAddress();
    void guessesInFlightAreBounded();
    void manyAddressesGetTenGuessesPerCode();
    void newCodeEndsHandshakesOnTheOldOne();
    void pauseKeys_data();
    void pauseKeys();
    void ipv6AddressesCountByTheirPrefix();
    void pauseTableKeepsEveryPausedAddress();
    void pairingCannotDisplaceARememberedBuddy();

    void statusesAndPokesAreRelayedAFewTimesASecond();
    void floodToAMemberThatDoesNotReadIsCut();
};

namespace {

QString attackerAddress(int i)
{
    return QStringLiteral("198.51.100.%1").arg(i + 1);
}

const QString honestAddress = QStringLiteral("203.0.113.7");

// The host's line during a flood: what pairing hellos and rejoins under remembered ids met.
using Rejoins = BuddyRoom::FloodedRejoins;
std::optional<QString> floodLine(bool pairing, Rejoins rejoins = Rejoins::none)
{
    const QString flooding = QStringLiteral("Something on the network is flooding your room with connections. ");
    switch (rejoins) {
    case Rejoins::none:
        return flooding
            + (pairing ? QStringLiteral(
                   "Buddies who paired before still get in; pairing by code may not get through until it stops.")
                       : QStringLiteral("Buddies who paired before still get in."));
    case Rejoins::elsewhere:
        return flooding
            + (pairing ? QStringLiteral("Buddies who paired before still get in from where they last joined; pairing "
                                        "by code may not get through until it stops.")
                       : QStringLiteral("Buddies who paired before still get in from where they last joined."));
    case Rejoins::provenAddress:
        return flooding
            + (pairing ? QStringLiteral(
                   "Buddies who paired before and pairing by code may not get through until it stops.")
                       : QStringLiteral("Buddies who paired before may not get in until it stops."));
    }
    return std::nullopt;
}

std::unique_ptr<RigGuest> limitsAdmitted(Host &host, const QString &id, const QString &from = defaultAddress)
{
    auto guest = std::make_unique<RigGuest>(host, id, id, from);
    if (!guest->joinByCode(host.room.joinCode()))
        return nullptr;
    guest->forget();
    return guest;
}

QString otherCode(const QString &code)
{
    return code == QStringLiteral("0000") ? QStringLiteral("0001") : QStringLiteral("0000");
}

const BuddyMessage::Denied *denial(const RigGuest &guest)
{
    return guest.last<BuddyMessage::Denied>();
}

bool limitsDeniedWith(const RigGuest &guest, BuddyDenial reason)
{
    const auto *denied = denial(guest);
    return denied && denied->reason == reason;
}

QByteArray helloFrame(const QString &id, qsizetype payloadSize = 0)
{
    // A pairing hello as a guest sends it, with a share of its own (the code does not matter here).
    const QByteArray share
        = BuddyExchange::pairing(BuddyExchange::Role::guest, QStringLiteral("0000"), id, QStringLiteral("host"))
              .share();
    QByteArray json = BuddyMessage(BuddyMessage::Hello { id, id, QByteArray(16, 'n'), false, 2, share }).toJson();
    if (payloadSize > 0) {
        // Padded with a member the reader passes over, to exactly the size asked for.
        const qsizetype fill = payloadSize - json.size() - 9;
        json = json.chopped(1) + ",\"pad\":\"" + QByteArray(fill, 'x') + "\"}";
    }
    return BuddyWire::frame(BuddyWire::Kind::plain, json);
}

int statusesFrom(const RigGuest &guest, const QString &id)
{
    return int(std::count_if(guest.received.cbegin(), guest.received.cend(), [&id](const BuddyMessage &message) {
        const auto *status = message.as<BuddyMessage::Status>();
        return status && status->status.id == id;
    }));
}

} // namespace

void TestBuddyRoomLimits::cleanup()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestBuddyRoomLimits::idleConnectionsDoNotKeepAnHonestJoinOut_data()
{
    QTest::addColumn<int>("crowd");
    QTest::addColumn<bool>("oneAddress");
    QTest::addColumn<bool>("crowdSaysHello");
    QTest::addColumn<bool>("oneClick");

    for (const bool oneClick : { false, true }) {
        const char *how = oneClick ? ", one click" : ", by code";
        QTest::addRow("16 idle, 16 addresses%s", how) << 16 << false << false << oneClick;
        QTest::addRow("24 idle, 24 addresses%s", how) << 24 << false << false << oneClick;
        QTest::addRow("20 idle, one address%s", how) << 20 << true << false << oneClick;
        QTest::addRow("16 stalled after hello%s", how) << 16 << false << true << oneClick;
    }
}

void TestBuddyRoomLimits::idleConnectionsDoNotKeepAnHonestJoinOut()
{
    QFETCH(int, crowd);
    QFETCH(bool, oneAddress);
    QFETCH(bool, crowdSaysHello);
    QFETCH(bool, oneClick);

    Host host;
    QVERIFY(host.open());
    const QByteArray key = BuddyKeys::newBuddyKey();
    if (oneClick)
        host.trust.remember(QStringLiteral("honest"), QStringLiteral("Honest"), key);

    // The attacker keeps `crowd` connections open, and each time it looks, opens a new one for
    // each it finds cut.
    std::vector<std::unique_ptr<RigGuest>> attackers(crowd);
    int made = 0;
    const auto open = [&](int i) {
        attackers[i] = std::make_unique<RigGuest>(host, QStringLiteral("mal-%1").arg(made++), QStringLiteral("Mal"),
            oneAddress ? attackerAddress(0) : attackerAddress(i));
        if (crowdSaysHello)
            attackers[i]->sendHello(false);
    };
    const auto renew = [&] {
        QList<int> cut;
        for (int i = 0; i < crowd; ++i) {
            if (attackers[i]->cut())
                cut.append(i);
        }
        for (const int i : std::as_const(cut))
            open(i);
    };
    for (int i = 0; i < crowd; ++i)
        open(i);
    QCOMPARE(host.room.pendingCount(), oneAddress ? BuddyRoom::pendingPerAddress : BuddyRoom::pendingLimit);
    // They have sat there a moment by the time the guest comes: longer than a guest's hello or
    // auth takes.
    host.advanceMs(std::max(BuddyRoom::firstFrameGraceMs, BuddyRoom::authGraceMs));

    // The honest guest connects and says hello; the attacker renews what it lost before the
    // guest's answer goes out, and again after.
    RigGuest honest(host, QStringLiteral("honest"), QStringLiteral("Honest"), honestAddress);
    QVERIFY(!honest.cut());
    // Room was made: the table did not grow past its size.
    QVERIFY(host.room.pendingCount() <= BuddyRoom::pendingLimit);
    honest.sendHello(oneClick, BuddyKeys::nonce(), oneClick ? std::optional<QByteArray>(key) : std::nullopt);
    QVERIFY(honest.last<BuddyMessage::Challenge>());
    renew();
    QVERIFY(honest.answerChallenge());
    QVERIFY(honest.last<BuddyMessage::Welcome>());
    QCOMPARE(host.room.memberCount(), 1);
    renew();
    QVERIFY(host.room.pendingCount() <= BuddyRoom::pendingLimit);
    QVERIFY(!honest.cut());

    // Idle connections go soon by themselves; the member stays.
    host.advanceMs(BuddyRoom::firstFrameLimitMs + 1);
    host.tick();
    if (!crowdSaysHello)
        QCOMPARE(host.room.pendingCount(), 0);
    QCOMPARE(host.room.memberCount(), 1);
}

void TestBuddyRoomLimits::oneAddressHoldsAFewSeatsAtMost()
{
    Host host;
    QVERIFY(host.open());
    std::vector<std::unique_ptr<RigGuest>> many;
    const auto connect = [&] {
        many.push_back(std::make_unique<RigGuest>(
            host, QStringLiteral("m%1").arg(many.size()), QStringLiteral("M"), attackerAddress(0)));
    };
    // Past its four, each newcomer of an address makes its oldest silent seat go.
    for (int i = 0; i < 6; ++i)
        connect();
    QCOMPARE(host.room.pendingCount(), BuddyRoom::pendingPerAddress);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(many[i]->cut(), i < 2);
    // A seat that said its hello is worth more than its silent newcomers: they make way for
    // each other.
    many[2]->sendHello(false);
    QVERIFY(many[2]->last<BuddyMessage::Challenge>());
    for (int i = 0; i < 4; ++i)
        connect();
    QCOMPARE(host.room.pendingCount(), BuddyRoom::pendingPerAddress);
    QVERIFY(!many[2]->cut());
    for (int i = 3; i < 7; ++i)
        QVERIFY(many[i]->cut());
    for (int i = 7; i < 10; ++i)
        QVERIFY(!many[i]->cut());
    // Another address is not touched by that.
    RigGuest other(host, QStringLiteral("o"), QStringLiteral("O"), honestAddress);
    QCOMPARE(host.room.pendingCount(), BuddyRoom::pendingPerAddress + 1);
    QVERIFY(!many.back()->cut());
    QVERIFY(other.joinByCode(host.room.joinCode()));
}

void TestBuddyRoomLimits::seatsCountByTheAddressItself()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    Host host;
    QVERIFY(host.open());
    // Addresses of one /64 are one network, not one machine: each has its own seats.
    std::vector<std::unique_ptr<RigGuest>> prefix;
    for (int i = 0; i < 6; ++i) {
        prefix.push_back(std::make_unique<RigGuest>(
            host, QStringLiteral("v%1").arg(i), QStringLiteral("V"), QStringLiteral("2001:db8:1:2::%1").arg(i + 1)));
    }
    QCOMPARE(host.room.pendingCount(), 6);
    QCOMPARE(host.room.problem(), std::nullopt);
    // One link-local address keeps opening connections beside a guest's: it holds its four
    // seats, the guest's is another, and the host hears of the flood though the table never
    // fills.
    RigGuest guest(host, QStringLiteral("g"), QStringLiteral("G"), QStringLiteral("fe80::1c2b:3dff:fe4a:5b6c"));
    std::vector<std::unique_ptr<RigGuest>> flood;
    for (int i = 0; i < 20; ++i) {
        flood.push_back(std::make_unique<RigGuest>(
            host, QStringLiteral("f%1").arg(i), QStringLiteral("F"), QStringLiteral("fe80::bad")));
    }
    QCOMPARE(host.room.pendingCount(), 6 + 1 + BuddyRoom::pendingPerAddress);
    QVERIFY(!guest.cut());
    QCOMPARE(host.room.problem(), floodLine(false));
    QVERIFY(guest.joinByCode(host.room.joinCode()));
}

namespace {

enum class Flood { silent, halfHellos, stalledPairings, madeUpRejoins, buddysOwnId, connectAndClose };

// Where a flood comes from: IPv4 addresses of the network, link-local addresses beside the
// guest's own, or addresses of the guest's own /64.
enum class Network { ipv4, linkLocal, guestsPrefix };

QString guestAddress(Network network)
{
    switch (network) {
    case Network::ipv4:
        return honestAddress;
    case Network::linkLocal:
        return QStringLiteral("fe80::1c2b:3dff:fe4a:5b6c");
    case Network::guestsPrefix:
        return QStringLiteral("2001:db8:7:7:1c2b:3dff:fe4a:5b6c");
    }
    return {};
}

QString floodAddress(Network network, int i)
{
    switch (network) {
    case Network::ipv4:
        return attackerAddress(i);
    case Network::linkLocal:
        return QStringLiteral("fe80::bad:%1").arg(i + 1, 0, 16);
    case Network::guestsPrefix:
        return QStringLiteral("2001:db8:7:7::bad:%1").arg(i + 1, 0, 16);
    }
    return {};
}

QByteArray rejoinHelloFrame(const QString &id)
{
    const QByteArray share
        = BuddyExchange::rejoin(BuddyExchange::Role::guest, BuddyKeys::newBuddyKey(), id, QStringLiteral("host-id"))
              .share();
    return BuddyWire::frame(BuddyWire::Kind::plain,
        BuddyMessage(BuddyMessage::Hello { id, id, BuddyKeys::nonce(), true, 2, share }).toJson());
}

} // namespace

void TestBuddyRoomLimits::floodSharesSeatsByAddress_data()
{
    QTest::addColumn<int>("flood");
    QTest::addColumn<bool>("oneClick");

    for (const bool oneClick : { true, false }) {
        const char *how = oneClick ? ", one click" : ", by code";
        QTest::addRow("silent connections%s", how) << int(Flood::silent) << oneClick;
        QTest::addRow("half a hello each%s", how) << int(Flood::halfHellos) << oneClick;
        // (A pairing during a flood of pairings waits its turn: pairingWaitsItsTurnInAFlood.)
        if (oneClick)
            QTest::addRow("pairings stalled after hello%s", how) << int(Flood::stalledPairings) << oneClick;
        QTest::addRow("rejoins under made-up ids%s", how) << int(Flood::madeUpRejoins) << oneClick;
    }
}

void TestBuddyRoomLimits::floodSharesSeatsByAddress()
{
    QFETCH(int, flood);
    QFETCH(bool, oneClick);

    Host host;
    QVERIFY(host.open());
    const QByteArray key = BuddyKeys::newBuddyKey();
    if (oneClick)
        host.trust.remember(QStringLiteral("honest"), QStringLiteral("Honest"), key);

    // Eight addresses open connection after connection, a millisecond apart, each doing what
    // its kind of flood does; those the host has cut are let go.
    std::vector<std::unique_ptr<RigGuest>> crowd;
    int made = 0;
    const auto wave = [&](int count) {
        for (int i = 0; i < count; ++i) {
            host.advanceMs(1);
            auto guest = std::make_unique<RigGuest>(
                host, QStringLiteral("mal-%1").arg(made), QStringLiteral("Mal"), attackerAddress(made % 8));
            ++made;
            switch (Flood(flood)) {
            case Flood::silent:
                break;
            case Flood::halfHellos:
                guest->atHost->arrive(helloFrame(guest->id).chopped(1));
                break;
            case Flood::stalledPairings:
                guest->sendHello(false);
                break;
            case Flood::madeUpRejoins:
                guest->sendHello(true);
                break;
            case Flood::buddysOwnId:
            case Flood::connectAndClose:
                QFAIL("not a row of this table");
            }
            crowd.push_back(std::move(guest));
        }
        crowd.erase(
            std::remove_if(crowd.begin(), crowd.end(), [](const auto &guest) { return guest->cut(); }), crowd.end());
        QVERIFY(host.room.pendingCount() <= BuddyRoom::pendingLimit);
    };
    wave(32);

    // The guest connects; the flood goes on while its hello is on its way, and while it answers
    // the challenge.
    RigGuest honest(host, QStringLiteral("honest"), QStringLiteral("Honest"), honestAddress);
    wave(64);
    QVERIFY(!honest.cut());
    honest.sendHello(oneClick, BuddyKeys::nonce(), oneClick ? std::optional<QByteArray>(key) : std::nullopt);
    QVERIFY(honest.last<BuddyMessage::Challenge>());
    wave(64);
    QVERIFY(!honest.cut());
    QVERIFY(honest.answerChallenge());
    QVERIFY(honest.last<BuddyMessage::Welcome>());
    QCOMPARE(host.room.memberCount(), 1);
    // Eight addresses share the seats; none holds more than its share.
    QVERIFY(host.room.pendingCount() <= BuddyRoom::pendingLimit);

    // Rejoins under ids nobody remembers give their seats up at once: the table never fills.
    if (Flood(flood) == Flood::madeUpRejoins) {
        QCOMPARE(host.room.problem(), std::nullopt);
        return;
    }
    // The host's line says so, until the flood has been over a while.
    QCOMPARE(host.room.problem(), floodLine(false));
    crowd.clear();
    host.advanceMs(BuddyRoom::floodQuietMs / 2);
    host.tick();
    QCOMPARE(host.room.problem(), floodLine(false));
    host.advanceMs(BuddyRoom::floodQuietMs / 2 + 1);
    host.tick();
    QCOMPARE(host.room.problem(), std::nullopt);
}

void TestBuddyRoomLimits::rememberedBuddyGetsInUnderAFlood_data()
{
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("network");
    QTest::addColumn<int>("flood");
    QTest::addColumn<int>("paceMs");
    QTest::addColumn<bool>("oneClick");

    const auto row = [](const char *name, int addresses, Network network, Flood flood, int paceMs, bool oneClick) {
        QTest::addRow("%s%s", name, oneClick ? "" : ", by code")
            << addresses << int(network) << int(flood) << paceMs << oneClick;
    };
    // A connection a millisecond keeps every seat younger than 200 ms.
    for (const bool oneClick : { true, false }) {
        row("16 addresses, silent", 16, Network::ipv4, Flood::silent, 1, oneClick);
        row("64 addresses, silent, seats kept younger than 200 ms", 64, Network::ipv4, Flood::silent, 1, oneClick);
        row("one link-local address beside the guest's, 50 a second", 1, Network::linkLocal, Flood::silent, 20,
            oneClick);
        row("8 link-local addresses", 8, Network::linkLocal, Flood::silent, 1, oneClick);
    }
    row("16 addresses, pairing hellos", 16, Network::ipv4, Flood::stalledPairings, 1, true);
    row("64 addresses, silent, 50 a second", 64, Network::ipv4, Flood::silent, 20, true);
    row("64 addresses, half a hello each", 64, Network::ipv4, Flood::halfHellos, 1, true);
    row("64 addresses, pairing hellos", 64, Network::ipv4, Flood::stalledPairings, 1, true);
    row("64 addresses, rejoins under made-up ids", 64, Network::ipv4, Flood::madeUpRejoins, 1, true);
    row("8 addresses, rejoins under the buddy's id", 8, Network::ipv4, Flood::buddysOwnId, 1, true);
    row("64 addresses, connect and close", 64, Network::ipv4, Flood::connectAndClose, 1, true);
    row("254 addresses, silent", 254, Network::ipv4, Flood::silent, 1, true);
    row("one link-local address beside the guest's, 1,000 a second", 1, Network::linkLocal, Flood::silent, 1, true);
    row("8 link-local addresses, pairing hellos", 8, Network::linkLocal, Flood::stalledPairings, 1, true);
    row("64 addresses of the guest's /64, silent", 64, Network::guestsPrefix, Flood::silent, 1, true);
    row("64 addresses of the guest's /64, pairing hellos", 64, Network::guestsPrefix, Flood::stalledPairings, 1, true);
}

void TestBuddyRoomLimits::rememberedBuddyGetsInUnderAFlood()
{
    QFETCH(int, addresses);
    QFETCH(int, network);
    QFETCH(int, flood);
    QFETCH(int, paceMs);
    QFETCH(bool, oneClick);
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));

    Host host;
    QVERIFY(host.open());
    // A buddy that paired before, or one that pairs now with the code on the screen.
    const QByteArray key = BuddyKeys::newBuddyKey();
    if (oneClick)
        host.trust.remember(QStringLiteral("honest"), QStringLiteral("Honest"), key);

    // One connection every `paceMs`, each from the next flood address, doing what its kind of
    // flood does; the heartbeat runs every second of the clock, and connections the host has cut
    // are let go. The flood never reads what the host answers: only the host's end of each
    // connection is there.
    const QByteArray pairingHello = helloFrame(QStringLiteral("mal"));
    const QByteArray madeUpHello = rejoinHelloFrame(QStringLiteral("mal"));
    const QByteArray buddysHello = rejoinHelloFrame(QStringLiteral("honest"));
    std::vector<QPointer<FakeBuddyConnection>> crowd;
    int made = 0;
    qint64 sinceTick = 0;
    std::function<void()> guestsTurn;
    const auto wave = [&](int count) {
        for (int i = 0; i < count; ++i) {
            if (guestsTurn)
                guestsTurn();
            host.advanceMs(paceMs);
            sinceTick += paceMs;
            if (sinceTick >= 1000) {
                sinceTick = 0;
                host.tick();
            }
            const QPointer<FakeBuddyConnection> atHost
                = host.listener->connect(floodAddress(Network(network), made++ % addresses));
            if (atHost) {
                switch (Flood(flood)) {
                case Flood::silent:
                    break;
                case Flood::halfHellos:
                    atHost->arrive(pairingHello.chopped(1));
                    break;
                case Flood::stalledPairings:
                    atHost->arrive(pairingHello);
                    break;
                case Flood::madeUpRejoins:
                    atHost->arrive(madeUpHello);
                    break;
                case Flood::buddysOwnId:
                    atHost->arrive(buddysHello);
                    break;
                case Flood::connectAndClose:
                    atHost->hangUp();
                    break;
                }
            }
            crowd.push_back(atHost);
        }
        crowd.erase(
            std::remove_if(crowd.begin(), crowd.end(), [](const auto &atHost) { return !atHost || atHost->cancelled; }),
            crowd.end());
        // Links the room let go are deleted as the event loop would, so they do not pile up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return host.room.pendingCount() <= BuddyRoom::pendingLimit;
    };
    // The flood has been going on a while (longer than an auth may take) when the guest comes.
    QVERIFY(wave(int(2 * BuddyRoom::authGraceMs / paceMs)));

    // What the guest sends reaches the host's end and waits there until the host reads it: at
    // the next connection that finds the table crowded, or on the host's own turn. A few flood
    // connections come before its hello, more before its auth and its welcome.
    RigGuest honest(host, QStringLiteral("honest"), QStringLiteral("Honest"), guestAddress(Network(network)));
    honest.unreadByHost = true;
    QVERIFY(wave(8));
    QVERIFY(!honest.cut());
    honest.sendHello(oneClick, BuddyKeys::nonce(), oneClick ? key : host.room.joinCode().toUtf8());
    // Under hellos under its own id, a rejoin waiting for its auth goes once four newer ones have
    // had their challenges (and as fast as they come, the room's budget gives them many a
    // second): there the guest answers its challenge at once, within a flood connection.
    bool answered = false;
    if (Flood(flood) == Flood::buddysOwnId) {
        guestsTurn = [&] {
            honest.pump();
            if (!answered && honest.last<BuddyMessage::Challenge>())
                answered = honest.answerChallenge();
        };
    }
    const auto hostsTurn = [&] {
        QVERIFY(wave(64));
        QVERIFY(!honest.cut());
        honest.atHost->readWaiting();
        honest.pump();
    };
    hostsTurn();
    QVERIFY2(honest.last<BuddyMessage::Challenge>(), qPrintable(honest.kinds().join(QLatin1Char(','))));
    QVERIFY(answered || honest.answerChallenge());
    hostsTurn();
    QVERIFY(honest.last<BuddyMessage::Welcome>());
    QCOMPARE(host.room.memberCount(), 1);

    // The host's line says what is going on whenever the flood is being cut, also when the table
    // never fills; what is answered at once (unknown ids) or goes by itself cuts nothing.
    // Hellos under the buddy's id asked to wait, its key not proved from anywhere in this room:
    // the line does not say it still gets in.
    const bool cut = Flood(flood) != Flood::madeUpRejoins && Flood(flood) != Flood::connectAndClose;
    QCOMPARE(host.room.problem(),
        cut ? floodLine(Flood(flood) == Flood::stalledPairings,
            Flood(flood) == Flood::buddysOwnId ? Rejoins::provenAddress : Rejoins::none)
            : std::nullopt);
}

void TestBuddyRoomLimits::rejoinsUnderABuddysIdAreBounded()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    Host host;
    QVERIFY(host.open());
    const QByteArray key = BuddyKeys::newBuddyKey();
    host.trust.remember(QStringLiteral("honest"), QStringLiteral("Honest"), key);

    // Eight addresses send rejoin hellos under the buddy's id, which is no secret, as fast as
    // they can, 400 in 400 ms: each address gets its own few key exchanges, and the room's budget
    // beyond them is shared out once it runs short, each address getting at most its fair share
    // of a second's worth, one of them perhaps the id's one turn after a quiet spell; the rest are
    // asked to wait without any key work, and those waiting for their auth under the id are never
    // more than a few.
    std::vector<std::unique_ptr<RigGuest>> crowd;
    QList<int> challenged(8);
    for (int i = 0; i < 400; ++i) {
        host.advanceMs(1);
        crowd.push_back(
            std::make_unique<RigGuest>(host, QStringLiteral("honest"), QStringLiteral("Mal"), attackerAddress(i % 8)));
        crowd.back()->sendHello(true);
        if (crowd.back()->last<BuddyMessage::Challenge>())
            ++challenged[i % 8];
        else
            QVERIFY(limitsDeniedWith(*crowd.back(), BuddyDenial::tryLater));
        QVERIFY(host.room.pendingCount() <= BuddyRoom::rejoinsPerBuddy);
    }
    const int share = std::max(BuddyRoom::rejoinsPerAddressPerSecond, BuddyRoom::rejoinExchangesPerSecond / 8);
    for (const int count : std::as_const(challenged)) {
        QVERIFY2(
            count >= BuddyRoom::rejoinsPerAddressPerSecond && count <= share + 1, qPrintable(QString::number(count)));
    }
    QVERIFY(std::accumulate(challenged.cbegin(), challenged.cend(), 0) <= 8 * share + 1);
    // Its key was never proved in this room: the line does not say it still gets in.
    QCOMPARE(host.room.problem(), floodLine(false, Rejoins::provenAddress));

    // Under the ids of four remembered buddies, from sixty-four more addresses: rejoins waiting
    // for their auth never hold more than half the table.
    for (int i = 0; i < 4; ++i)
        host.trust.remember(QStringLiteral("b%1").arg(i), QStringLiteral("B"), BuddyKeys::newBuddyKey());
    for (int i = 0; i < 64; ++i) {
        host.advanceMs(1);
        crowd.push_back(std::make_unique<RigGuest>(
            host, QStringLiteral("b%1").arg(i % 4), QStringLiteral("Mal"), attackerAddress(8 + i)));
        crowd.back()->sendHello(true);
        QVERIFY(host.room.pendingCount() <= BuddyRoom::pendingLimit / 2);
    }

    // The buddy itself, from its own address, gets its exchange and gets in, as often as it
    // comes: a rejoin that proved its key takes no turn.
    std::vector<std::unique_ptr<RigGuest>> visits;
    for (int i = 0; i < 3 * BuddyRoom::rejoinsPerAddressPerSecond; ++i) {
        visits.push_back(
            std::make_unique<RigGuest>(host, QStringLiteral("honest"), QStringLiteral("Honest"), honestAddress));
        QVERIFY(visits.back()->joinByKey(key));
    }
    QCOMPARE(host.room.memberCount(), 1);
}

void TestBuddyRoomLimits::rejoinWhoseAuthIsInIsNeverClosed_data()
{
    QTest::addColumn<bool>("underItsOwnId");
    QTest::newRow("four hellos under its own id") << true;
    QTest::newRow("eight hellos under other buddies' ids") << false;
}

void TestBuddyRoomLimits::rejoinWhoseAuthIsInIsNeverClosed()
{
    QFETCH(bool, underItsOwnId);
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    Host host;
    QVERIFY(host.open());
    const QByteArray key = BuddyKeys::newBuddyKey();
    host.trust.remember(QStringLiteral("honest"), QStringLiteral("Honest"), key);
    for (int i = 0; i < BuddyRoom::pendingLimit / 2; ++i)
        host.trust.remember(QStringLiteral("b%1").arg(i), QStringLiteral("B"), BuddyKeys::newBuddyKey());
    // The buddy's hello was answered, and its auth has reached the host, which has not read it yet.
    RigGuest honest(host, QStringLiteral("honest"), QStringLiteral("Honest"), honestAddress);
    honest.sendHello(true, BuddyKeys::nonce(), key);
    QVERIFY(honest.last<BuddyMessage::Challenge>());
    honest.unreadByHost = true;
    QVERIFY(honest.answerChallenge());
    QVERIFY(!honest.last<BuddyMessage::Welcome>());

    // Then, from other addresses, enough rejoin hellos to make the oldest waiting rejoin go: under
    // its id, or under the ids of other buddies.
    const int count = underItsOwnId ? BuddyRoom::rejoinsPerBuddy : BuddyRoom::pendingLimit / 2;
    std::vector<std::unique_ptr<RigGuest>> crowd;
    for (int i = 0; i < count; ++i) {
        host.advanceMs(1);
        const QString id = underItsOwnId ? QStringLiteral("honest") : QStringLiteral("b%1").arg(i);
        crowd.push_back(std::make_unique<RigGuest>(host, id, QStringLiteral("Mal"), attackerAddress(i)));
        crowd.back()->sendHello(true);
        QVERIFY(crowd.back()->last<BuddyMessage::Challenge>());
    }
    // Its auth was read before a rejoin was chosen to go: it is in.
    QVERIFY(!honest.cut());
    honest.pump();
    QVERIFY2(honest.last<BuddyMessage::Welcome>(), qPrintable(honest.kinds().join(QLatin1Char(','))));
    QCOMPARE(host.room.memberCount(), 1);
}

void TestBuddyRoomLimits::buddysOwnAddressesLeaveItItsTurn()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    Host host;
    QVERIFY(host.open());
    const QByteArray key = BuddyKeys::newBuddyKey();
    host.trust.remember(QStringLiteral("honest"), QStringLiteral("Honest"), key);

    // Rejoin hellos under the buddy's id, twenty a second from each of the two addresses its Zy
    // uses (someone able to send from them), never answered.
    const QStringList own { honestAddress, QStringLiteral("fe80::1c2b:3dff:fe4a:5b6c") };
    const QByteArray forged = rejoinHelloFrame(QStringLiteral("honest"));
    std::vector<std::unique_ptr<RigGuest>> crowd;
    int made = 0;
    qint64 sinceTick = 0;
    const auto flood = [&](qint64 ms) {
        for (qint64 spent = 0; spent < ms; spent += 25) {
            host.advanceMs(25);
            if ((sinceTick += 25) >= 1000) {
                sinceTick = 0;
                host.tick();
            }
            auto guest = std::make_unique<RigGuest>(
                host, QStringLiteral("honest"), QStringLiteral("Mal"), own.at(made++ % own.size()));
            if (guest->atHost)
                guest->atHost->arrive(forged);
            crowd.push_back(std::move(guest));
        }
        crowd.erase(
            std::remove_if(crowd.begin(), crowd.end(), [](const auto &guest) { return guest->cut(); }), crowd.end());
    };
    flood(2000);

    // The buddy's own clicks from either address get their key exchange and get in, every time.
    for (int i = 0; i < 8; ++i) {
        flood(475);
        RigGuest visit(host, QStringLiteral("honest"), QStringLiteral("Honest"), own.at(i % own.size()));
        QVERIFY2(visit.joinByKey(key),
            qPrintable(QString::number(i) + QLatin1Char(' ') + visit.kinds().join(QLatin1Char(','))));
    }
    QCOMPARE(host.room.memberCount(), 1);
}

void TestBuddyRoomLimits::provenAddressKeepsItsTurn_data()
{
    QTest::addColumn<int>("everyMs");
    QTest::addColumn<int>("burst");
    QTest::addColumn<bool>("tableFull");
    QTest::addColumn<bool>("afterQuiet");

    struct Rate
    {
        const char *name;
        int everyMs;
        int burst;
    };
    // Each step sends `burst` hellos in turn from the two addresses; the last is faster than the
    // room takes connections over sockets.
    for (const Rate rate : { Rate { "50 a second from each", 20, 2 }, Rate { "1,000 a second from each", 1, 2 },
             Rate { "8,000 a second from each", 1, 16 } }) {
        for (const bool tableFull : { false, true }) {
            for (const bool afterQuiet : { false, true }) {
                QTest::addRow("%s%s%s", rate.name, tableFull ? ", address table full" : "",
                    afterQuiet ? ", flood starting after a quiet spell" : "")
                    << rate.everyMs << rate.burst << tableFull << afterQuiet;
            }
        }
    }
}

void TestBuddyRoomLimits::provenAddressKeepsItsTurn()
{
    QFETCH(int, everyMs);
    QFETCH(int, burst);
    QFETCH(bool, tableFull);
    QFETCH(bool, afterQuiet);
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    Host host;
    QVERIFY(host.open());

    // The buddy pairs by code from its address: the pairing proves the key from there.
    const QString id = QStringLiteral("honest");
    QByteArray key;
    {
        RigGuest pairing(host, id, QStringLiteral("Honest"), honestAddress);
        QVERIFY(pairing.joinByCode(host.room.joinCode()));
        key = pairing.exchange->buddyKey();
    }
    QCOMPARE(host.room.provenAddress(id), std::optional<QString>(honestAddress));

    // Rejoin hellos under the buddy's id from two other addresses (its other one, say, and
    // another), never answered; with the table of addresses whose rejoin turns are counted kept
    // full by hellos under its id from as many more.
    // Each hello comes with its connection, as a script sends it, and is read on the host's next
    // turn if nothing read it before.
    const QStringList sources { attackerAddress(0), attackerAddress(1) };
    const QByteArray forged = rejoinHelloFrame(id);
    const auto send = [&](const QString &from) {
        const QPointer<FakeBuddyConnection> connection = host.listener->connect(from, forged);
        if (connection)
            connection->readWaiting();
    };
    int made = 0;
    qint64 sinceTick = 0;
    const auto flood = [&](qint64 ms) {
        for (qint64 spent = 0; spent < ms; spent += everyMs) {
            host.advanceMs(everyMs);
            if ((sinceTick += everyMs) >= 1000) {
                sinceTick = 0;
                host.tick();
            }
            for (int i = 0; i < burst; ++i)
                send(sources.at(made++ % sources.size()));
            // Links the room let go are deleted as the event loop would, so they do not pile up.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    const auto fillTable = [&] {
        for (int i = 0; i < BuddyRoom::pauseTableLimit; ++i)
            send(QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256));
    };
    // The flood has gone on for a whole second of the heartbeat's when the first click comes:
    // every budget of the second is spent, and the clicks come 300 ms into a second, then 605
    // and 910, and 215 ms into the next, after the heartbeat gave the budgets back.
    if (!afterQuiet)
        flood(1000);

    // The buddy's clicks from where its key was last proved: each gets its key exchange, and its
    // rejoin, waiting for its auth while the flood goes on for a few more milliseconds (a loaded
    // guest, a slow network), is never the one that makes way. After a quiet spell each click
    // meets the same: a second one shows the first left nothing in its way.
    const int visits = afterQuiet ? 2 : 4;
    for (int visit = 0; visit < visits; ++visit) {
        if (afterQuiet) {
            host.advanceMs(BuddyRoom::rejoinQuietMs + 1000);
            host.tick();
            sinceTick = 0;
        }
        flood(afterQuiet ? 1 : 300);
        if (tableFull) {
            // Filled anew once the heartbeat has forgotten the addresses of the second before.
            if (host.room.rejoinTurnCount() < BuddyRoom::pauseTableLimit)
                fillTable();
            QCOMPARE(host.room.rejoinTurnCount(), BuddyRoom::pauseTableLimit);
        }
        const QString at = QStringLiteral("visit ") + QString::number(visit) + QStringLiteral(": ");
        RigGuest honest(host, id, QStringLiteral("Honest"), honestAddress);
        honest.sendHello(true, BuddyKeys::nonce(), key);
        QVERIFY2(honest.last<BuddyMessage::Challenge>(), qPrintable(at + honest.kinds().join(QLatin1Char(','))));
        flood(5);
        QVERIFY2(!honest.cut(), qPrintable(at + QStringLiteral("cut before its auth came")));
        QVERIFY(honest.answerChallenge());
        QVERIFY2(honest.last<BuddyMessage::Welcome>(), qPrintable(at + honest.kinds().join(QLatin1Char(','))));
    }
    QCOMPARE(host.room.memberCount(), 1);
    // The host's line, once anything was cut, says who still gets in.
    if (host.room.problem())
        QCOMPARE(*host.room.problem(), *floodLine(false, Rejoins::elsewhere));

    // Forgotten, the buddy's address goes with it.
    host.trust.forget(id);
    QCOMPARE(host.room.provenAddress(id), std::nullopt);
}

void TestBuddyRoomLimits::provenAddressRejoinsMakeWayOnlyForTheirOwn()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    Host host;
    QVERIFY(host.open());
    const QByteArray key = BuddyKeys::newBuddyKey();
    host.trust.remember(QStringLiteral("honest"), QStringLiteral("Honest"), key);
    {
        RigGuest visit(host, QStringLiteral("honest"), QStringLiteral("Honest"), honestAddress);
        QVERIFY(visit.joinByKey(key));
    }
    // Hellos under the buddy's id, each sent with its connection; true when it got a challenge.
    const QByteArray forged = rejoinHelloFrame(QStringLiteral("honest"));
    std::vector<QPointer<FakeBuddyConnection>> sent;
    const auto send = [&](const QString &from) {
        host.advanceMs(1);
        sent.emplace_back(host.listener->connect(from, forged));
        if (sent.back())
            sent.back()->readWaiting();
        return sent.back() && !sent.back()->cancelled && !sent.back()->writes.isEmpty();
    };
    const auto cut
        = [](const QPointer<FakeBuddyConnection> &connection) { return !connection || connection->cancelled; };

    // Rejoins from where the buddy's key was proved (the buddy, or hellos sent from its address)
    // wait for their auth; a newer one from there makes the oldest go once they would take all of
    // their address's seats, so its next connection always finds one.
    for (int i = 0; i < BuddyRoom::pendingPerAddress; ++i)
        QVERIFY(send(honestAddress));
    QVERIFY(cut(sent.front()));
    const std::vector<QPointer<FakeBuddyConnection>> proven(sent.begin() + 1, sent.end());
    for (const auto &connection : proven)
        QVERIFY(!cut(connection));

    // Hellos under the id from elsewhere, however many, never make them go: they make way among
    // themselves.
    for (int i = 0; i < 16; ++i)
        QVERIFY(send(attackerAddress(i)));
    for (const auto &connection : proven)
        QVERIFY(!cut(connection));
    QCOMPARE(host.room.problem().value_or(QString()), *floodLine(false, Rejoins::provenAddress));
}

void TestBuddyRoomLimits::hostsLineSaysWhoStillGetsIn_data()
{
    QTest::addColumn<QString>("floodFrom");
    QTest::addColumn<bool>("proved");
    QTest::addColumn<bool>("pairingToo");
    QTest::addColumn<int>("rejoins");

    const QString other = attackerAddress(0);
    for (const bool pairingToo : { false, true }) {
        const char *pairing = pairingToo ? ", and pairing hellos" : "";
        QTest::addRow("rejoin hellos from elsewhere than where the key was proved%s", pairing)
            << other << true << pairingToo << int(Rejoins::elsewhere);
        QTest::addRow("rejoin hellos from where the key was proved%s", pairing)
            << honestAddress << true << pairingToo << int(Rejoins::provenAddress);
        QTest::addRow("rejoin hellos under an id not proved here%s", pairing)
            << other << false << pairingToo << int(Rejoins::provenAddress);
    }
}

void TestBuddyRoomLimits::hostsLineSaysWhoStillGetsIn()
{
    QFETCH(QString, floodFrom);
    QFETCH(bool, proved);
    QFETCH(bool, pairingToo);
    QFETCH(int, rejoins);
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    Host host;
    QVERIFY(host.open());
    const QByteArray key = BuddyKeys::newBuddyKey();
    host.trust.remember(QStringLiteral("honest"), QStringLiteral("Honest"), key);
    if (proved) {
        RigGuest visit(host, QStringLiteral("honest"), QStringLiteral("Honest"), honestAddress);
        QVERIFY(visit.joinByKey(key));
    }

    // Rejoin hellos under the buddy's id from one address, faster than its turns, then pairing
    // hellos from another (asked to wait once a flood is seen).
    const QByteArray forged = rejoinHelloFrame(QStringLiteral("honest"));
    const QByteArray pairingHello = helloFrame(QStringLiteral("mal"));
    const auto send = [&](const QString &from, const QByteArray &hello) {
        const QPointer<FakeBuddyConnection> connection = host.listener->connect(from, hello);
        if (connection)
            connection->readWaiting();
    };
    for (int i = 0; i < 400; ++i) {
        host.advanceMs(1);
        send(floodFrom, forged);
        if (pairingToo)
            send(attackerAddress(1), pairingHello);
    }
    QCOMPARE(host.room.problem().value_or(QString()), *floodLine(pairingToo, Rejoins(rejoins)));

    // The line goes once the flood has been over long enough.
    host.advanceMs(BuddyRoom::floodQuietMs + 1000);
    host.tick();
    QCOMPARE(host.room.problem(), std::nullopt);
}

void TestBuddyRoomLimits::rejoinTurnTableStaysWithinItsLimit()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    Host host;
    QVERIFY(host.open());
    const QByteArray friendKey = BuddyKeys::newBuddyKey();
    host.trust.remember(QStringLiteral("honest"), QStringLiteral("Honest"), BuddyKeys::newBuddyKey());
    host.trust.remember(QStringLiteral("friend"), QStringLiteral("Friend"), friendKey);

    // Rejoin hellos under a buddy's id from as many addresses as the table of turns holds, all in
    // one second.
    const QByteArray forged = rejoinHelloFrame(QStringLiteral("honest"));
    for (int i = 0; i < BuddyRoom::pauseTableLimit; ++i) {
        FakeBuddyConnection *connection
            = host.listener->connect(QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256));
        QVERIFY(connection);
        connection->arrive(forged);
    }
    QCOMPARE(host.room.rejoinTurnCount(), BuddyRoom::pauseTableLimit);

    // One more address is not counted: it has the id's one turn after a quiet spell, and the next
    // is asked to try again in a moment.
    RigGuest first(host, QStringLiteral("honest"), QStringLiteral("Mal"), QStringLiteral("10.9.9.8"));
    first.sendHello(true);
    QVERIFY2(first.last<BuddyMessage::Challenge>(), qPrintable(first.kinds().join(QLatin1Char(','))));
    RigGuest late(host, QStringLiteral("honest"), QStringLiteral("Mal"), QStringLiteral("10.9.9.9"));
    late.sendHello(true);
    QVERIFY(limitsDeniedWith(late, BuddyDenial::tryLater));
    QCOMPARE(host.room.rejoinTurnCount(), BuddyRoom::pauseTableLimit);
    // A buddy whose id had no rejoin lately still gets its key exchange, from a new address too.
    RigGuest friendly(host, QStringLiteral("friend"), QStringLiteral("Friend"), QStringLiteral("10.9.9.10"));
    QVERIFY(friendly.joinByKey(friendKey));
    QVERIFY(host.room.rejoinTurnCount() <= BuddyRoom::pauseTableLimit);

    // Once their second is over the addresses are forgotten.
    host.advanceMs(1000);
    host.tick();
    QCOMPARE(host.room.rejoinTurnCount(), 0);
}

void TestBuddyRoomLimits::slowRejoinKeepsItsSeat()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    Host host;
    QVERIFY(host.open());
    const QByteArray key = BuddyKeys::newBuddyKey();
    host.trust.remember(QStringLiteral("honest"), QStringLiteral("Honest"), key);
    // The buddy's hello was answered; its auth is slow to come (a slow network, a busy guest).
    RigGuest honest(host, QStringLiteral("honest"), QStringLiteral("Honest"), honestAddress);
    honest.sendHello(true, BuddyKeys::nonce(), key);
    QVERIFY(honest.last<BuddyMessage::Challenge>());
    host.advanceMs(BuddyRoom::handshakeLimitMs / 2);
    // Meanwhile 64 addresses open connection after connection: none of them makes it go.
    std::vector<std::unique_ptr<RigGuest>> crowd;
    for (int i = 0; i < 256; ++i) {
        host.advanceMs(1);
        crowd.push_back(std::make_unique<RigGuest>(
            host, QStringLiteral("m%1").arg(i), QStringLiteral("M"), attackerAddress(i % 64)));
    }
    QVERIFY(!honest.cut());
    QVERIFY(honest.answerChallenge());
    QVERIFY(honest.last<BuddyMessage::Welcome>());
}

void TestBuddyRoomLimits::listenerTakesAFewConnectionsPerTurn()
{
    std::unique_ptr<BuddyListener> listener(BuddyListener::create());
    QVERIFY(listener);
    QVERIFY(listener->listen(0, true));
    int handed = 0;
    QObject::connect(listener.get(), &BuddyListener::incoming, listener.get(), [&handed](BuddyConnection *connection) {
        ++handed;
        delete connection;
    });
    // Forty connections the system has made before the program looks.
    constexpr int count = 40;
    std::vector<int> sockets;
    const auto closeAll = qScopeGuard([&sockets] {
        for (const int fd : sockets)
            ::close(fd);
    });
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(listener->port());
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        sockets.push_back(fd);
        QCOMPARE(::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to), 0);
    }
    // Each turn of the event loop hands over a few of them, never all at once.
    int most = 0;
    QElapsedTimer waited;
    waited.start();
    while (handed < count && waited.elapsed() < 20000) {
        const int before = handed;
        QCoreApplication::processEvents();
        most = std::max(most, handed - before);
    }
    QCOMPARE(handed, count);
    QVERIFY2(most <= BuddyListener::acceptsPerTurn, qPrintable(QString::number(most)));
}

void TestBuddyRoomLimits::helloOnItsWayIsReadFirst()
{
    Host host;
    QVERIFY(host.open());
    const QByteArray key = BuddyKeys::newBuddyKey();
    host.trust.remember(QStringLiteral("honest"), QStringLiteral("Honest"), key);
    // The guest came first; its hello has reached the host's end, but a busy host has not read
    // it yet.
    RigGuest honest(host, QStringLiteral("honest"), QStringLiteral("Honest"), honestAddress);
    honest.unreadByHost = true;
    honest.sendHello(true, BuddyKeys::nonce(), key);
    QVERIFY(honest.received.isEmpty());
    // Connections from fifteen more addresses fill the table and sit there.
    std::vector<std::unique_ptr<RigGuest>> idle;
    for (int i = 0; i < BuddyRoom::pendingLimit - 1; ++i) {
        idle.push_back(
            std::make_unique<RigGuest>(host, QStringLiteral("i%1").arg(i), QStringLiteral("I"), attackerAddress(i)));
    }
    host.advanceMs(BuddyRoom::firstFrameGraceMs);

    // One more finds the table full: the hello is read before a seat is chosen, so the oldest
    // connection that has said nothing makes way, not the guest.
    RigGuest newcomer(host, QStringLiteral("n"), QStringLiteral("N"), attackerAddress(40));
    QVERIFY(!newcomer.cut());
    QVERIFY(!honest.cut());
    QVERIFY(idle.front()->cut());
    honest.unreadByHost = false;
    honest.pump();
    QVERIFY(honest.last<BuddyMessage::Challenge>());
    QVERIFY(honest.answerChallenge());
    QVERIFY(honest.last<BuddyMessage::Welcome>());
}

void TestBuddyRoomLimits::pairingWaitsItsTurnInAFlood()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    Host host;
    QVERIFY(host.open());
    const QByteArray key = BuddyKeys::newBuddyKey();
    host.trust.remember(QStringLiteral("friend"), QStringLiteral("Friend"), key);
    // Sixty-four addresses keep sending pairing hellos and never answer the challenge. The
    // first sixteen fill the table; the others are cut while those wait for their auths.
    std::vector<std::unique_ptr<RigGuest>> crowd;
    const auto wave = [&] {
        int challenged = 0;
        for (int i = 0; i < 64; ++i) {
            crowd.push_back(std::make_unique<RigGuest>(
                host, QStringLiteral("mal-%1").arg(crowd.size()), QStringLiteral("Mal"), attackerAddress(i)));
            crowd.back()->sendHello(false);
            if (crowd.back()->last<BuddyMessage::Challenge>())
                ++challenged;
        }
        return challenged;
    };
    QCOMPARE(wave(), BuddyRoom::pendingLimit);
    // Past the time an auth takes they make way; from the first cut on only a few a second get
    // a key exchange, the rest are asked to try again in a moment.
    host.advanceMs(BuddyRoom::authGraceMs);
    QCOMPARE(wave(), BuddyRoom::floodPairingsPerSecond);
    QVERIFY(limitsDeniedWith(*crowd.back(), BuddyDenial::tryLater));

    // A guest pairing now is asked to try again in a moment, and the host's line says that a
    // typed code may not get through; a remembered buddy rejoins meanwhile.
    RigGuest pairing(host, QStringLiteral("new"), QStringLiteral("New"), honestAddress);
    pairing.sendHello(false);
    QVERIFY(limitsDeniedWith(pairing, BuddyDenial::tryLater));
    QCOMPARE(host.room.failedCodes(), 0);
    QCOMPARE(host.room.problem(), floodLine(true));
    RigGuest friendly(host, QStringLiteral("friend"), QStringLiteral("Friend"), QStringLiteral("203.0.113.8"));
    QVERIFY(friendly.joinByKey(key));

    // The next second has turns again.
    host.advanceMs(1000);
    RigGuest again(host, QStringLiteral("new"), QStringLiteral("New"), honestAddress);
    QVERIFY(again.joinByCode(host.room.joinCode()));
    QCOMPARE(host.room.memberCount(), 2);
}

void TestBuddyRoomLimits::pairingTurnsAreSharedByAddress_data()
{
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("paceMs");
    QTest::newRow("one address, 50 a second") << 1 << 20;
    QTest::newRow("one address, 1,000 a second") << 1 << 1;
    QTest::newRow("three addresses, 1,000 a second") << 3 << 1;
    // Together they can take every turn of the second: those asked to wait share all but a few.
    QTest::newRow("four addresses, 1,000 a second") << 4 << 1;
    QTest::newRow("eight addresses, 1,000 a second") << 8 << 1;
    QTest::newRow("sixty-four addresses, 1,000 a second") << 64 << 1;
}

void TestBuddyRoomLimits::pairingTurnsAreSharedByAddress()
{
    QFETCH(int, addresses);
    QFETCH(int, paceMs);
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    Host host;
    QVERIFY(host.open());

    // Pairing hellos left unanswered from a few addresses, one every `paceMs`, each sent with its
    // connection (so a host that reads the waiting connections finds it), the heartbeat running
    // every second of the clock.
    const QByteArray hello = helloFrame(QStringLiteral("mal"));
    int made = 0;
    qint64 sinceTick = 0;
    const auto flood = [&](qint64 ms) {
        for (qint64 spent = 0; spent < ms; spent += paceMs) {
            host.advanceMs(paceMs);
            if ((sinceTick += paceMs) >= 1000) {
                sinceTick = 0;
                host.tick();
            }
            if (FakeBuddyConnection *connection = host.listener->connect(attackerAddress(made++ % addresses), hello))
                connection->readWaiting();
            // Links the room let go are deleted as the event loop would, so they do not pile up.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    // A code typed as the flood begins may be asked to wait (the flood's addresses have had no
    // turn yet either); being asked once does not make its address one of the flood's.
    flood(100);
    const bool early = limitsAdmitted(host, QStringLiteral("early"), honestAddress) != nullptr;
    flood(1900);
    QVERIFY2(
        host.room.problem() == floodLine(true), qPrintable(host.room.problem().value_or(QStringLiteral("(none)"))));

    // A code typed from another address gets its challenge and pairs, wherever in the flood's
    // second it comes.
    std::vector<std::unique_ptr<RigGuest>> paired;
    for (int i = 0; i < 3; ++i) {
        flood(300 + 250 * i);
        paired.push_back(limitsAdmitted(host, QStringLiteral("new-%1").arg(i), honestAddress));
        QVERIFY2(paired.back(), qPrintable(QString::number(i)));
    }
    QCOMPARE(host.room.memberCount(), 3 + int(early));
    QCOMPARE(host.room.failedCodes(), 0);
}

void TestBuddyRoomLimits::pairingTurnsStayFairOverTime_data()
{
    QTest::addColumn<int>("everyMs");
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("eachSends");
    QTest::addColumn<int>("alone");
    // Bursts of pairing hellos left unanswered, each hello with its connection: `eachSends` from
    // each of `addresses` addresses and one from each of `alone` more, every `everyMs`.
    QTest::newRow("two from each of four and one more, every 1.003 s") << 1003 << 4 << 2 << 1;
    QTest::newRow("two from each of four and one more, every second exactly") << 1000 << 4 << 2 << 1;
    QTest::newRow("two from each of four and one more, every 1.001 s") << 1001 << 4 << 2 << 1;
    QTest::newRow("two from each of four and one more, every 0.5 s") << 500 << 4 << 2 << 1;
    QTest::newRow("two from each of four and one more, every 2 s") << 2000 << 4 << 2 << 1;
    QTest::newRow("two from each of three and two more, every 1.003 s") << 1003 << 3 << 2 << 2;
    QTest::newRow("one from each of eight, every 1.003 s") << 1003 << 8 << 1 << 0;
    QTest::newRow("three from each of four, every 1.003 s") << 1003 << 4 << 3 << 0;
}

void TestBuddyRoomLimits::pairingTurnsStayFairOverTime()
{
    QFETCH(int, everyMs);
    QFETCH(int, addresses);
    QFETCH(int, eachSends);
    QFETCH(int, alone);
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    Host host;
    QVERIFY(host.open());

    const QByteArray hello = helloFrame(QStringLiteral("mal"));
    qint64 atMs = 0;
    qint64 burstAtMs = 0;
    qint64 tickAtMs = 1000;
    // The clock moves to `untilMs`, the bursts and the heartbeat (every second) coming on time.
    const auto playUntil = [&](qint64 untilMs) {
        while (std::min(burstAtMs, tickAtMs) <= untilMs) {
            const bool burst = burstAtMs <= tickAtMs;
            const qint64 nextMs = burst ? burstAtMs : tickAtMs;
            host.advanceMs(nextMs - atMs);
            atMs = nextMs;
            if (!burst) {
                host.tick();
                tickAtMs += 1000;
                continue;
            }
            burstAtMs += everyMs;
            for (int sent = 0; sent < eachSends; ++sent) {
                for (int i = 0; i < addresses; ++i) {
                    if (FakeBuddyConnection *connection = host.listener->connect(attackerAddress(i), hello))
                        connection->readWaiting();
                }
            }
            for (int i = 0; i < alone; ++i) {
                if (FakeBuddyConnection *connection = host.listener->connect(attackerAddress(addresses + i), hello))
                    connection->readWaiting();
            }
        }
        host.advanceMs(untilMs - atMs);
        atMs = untilMs;
    };
    playUntil(3 * everyMs + 10);
    QVERIFY2(host.room.problem() == floodLine(false) || host.room.problem() == floodLine(true),
        qPrintable(host.room.problem().value_or(QStringLiteral("(none)"))));

    // A code typed from an address that has had no turn, right after a burst, between two, and
    // right before the next, gets its challenge within a few seconds, typed again each second
    // as a user would after "… Type the code again in a moment.". A pairing that proved the code
    // leaves its address as it was: the next code typed there gets its turn as well.
    constexpr int tries = 3;
    const QList<qint64> phases { 1, everyMs / 2, everyMs - 2 };
    for (int typed = 0; typed < phases.size(); ++typed) {
        // The next burst's time plus the phase: past the burst that comes next.
        playUntil(burstAtMs + phases.at(typed));
        QStringList saw;
        std::unique_ptr<RigGuest> guest;
        for (int attempt = 0; attempt < tries && !guest; ++attempt) {
            if (attempt > 0)
                playUntil(atMs + 1000);
            guest = limitsAdmitted(host, QStringLiteral("new-%1-%2").arg(typed).arg(attempt), honestAddress);
            saw.append(QStringLiteral("%1 ms after a burst: %2")
                           .arg(atMs - (burstAtMs - everyMs))
                           .arg(guest ? QStringLiteral("in") : QStringLiteral("asked to wait")));
        }
        QVERIFY2(guest, qPrintable(QStringLiteral("code %1: ").arg(typed + 1) + saw.join(QStringLiteral("; "))));
    }
    QCOMPARE(host.room.memberCount(), int(phases.size()));
    QCOMPARE(host.room.failedCodes(), 0);
}

void TestBuddyRoomLimits::firstFrameMustComeSoon_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("cutSoon");
    // The wall clock is set back an hour once the connection came: a seat still ages.
    QTest::addColumn<bool>("clockBack");

    const QByteArray hello = helloFrame(QStringLiteral("g"));
    QTest::newRow("nothing") << QByteArray() << true << false;
    QTest::newRow("a length only") << hello.left(4) << true << false;
    QTest::newRow("all but the last byte of a hello") << hello.chopped(1) << true << false;
    QTest::newRow("a whole hello") << hello << false << false;
    QTest::newRow("nothing, the clock set back") << QByteArray() << true << true;
    QTest::newRow("a whole hello, the clock set back") << hello << false << true;
}

void TestBuddyRoomLimits::firstFrameMustComeSoon()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, cutSoon);
    QFETCH(bool, clockBack);

    Host host;
    QVERIFY(host.open());
    RigGuest guest(host, QStringLiteral("g"), QStringLiteral("G"));
    if (!bytes.isEmpty())
        guest.atHost->arrive(bytes);
    QVERIFY(!guest.cut());
    if (clockBack) {
        host.clock.advance(-3600);
        host.tick();
        QVERIFY(!guest.cut());
    }

    host.advanceMs(BuddyRoom::firstFrameLimitMs);
    host.tick();
    QVERIFY(!guest.cut());
    host.advanceMs(1);
    host.tick();
    QCOMPARE(guest.cut(), cutSoon);
    // A handshake that did start still has the whole handshake's time, and no more.
    host.advanceMs(BuddyRoom::handshakeLimitMs - BuddyRoom::firstFrameLimitMs);
    host.tick();
    QVERIFY(guest.cut());
    QCOMPARE(host.room.pendingCount(), 0);
}

void TestBuddyRoomLimits::oversizedHelloIsCutAtItsHeader()
{
    Host host;
    QVERIFY(host.open());
    // A 65,540-byte frame holding a valid hello: the first five bytes are enough to refuse it.
    const QByteArray frame = helloFrame(QStringLiteral("big"), BuddyWire::maxPayload);
    QCOMPARE(frame.size(), 65540);
    RigGuest guest(host, QStringLiteral("big"), QStringLiteral("B"));
    guest.atHost->arrive(frame.left(5));
    QVERIFY(guest.cut());
    QCOMPARE(host.room.pendingCount(), 0);

    // Whole, in one piece: the same.
    RigGuest whole(host, QStringLiteral("big"), QStringLiteral("B"));
    whole.atHost->arrive(frame);
    QVERIFY(whole.cut());
    QVERIFY(whole.received.isEmpty());
    QCOMPARE(host.room.pendingCount(), 0);
}

namespace {

// What a stranger may put in a pairing hello's share.
enum class ShareKind {
    validRightCode,
    validOtherCode,
    blindingOfRightCode,
    blindingOfOtherCode,
    pointM,
    pointN,
    generator,
    hybrid,
    compressed,
    notAPoint
};

QByteArray scalarOf(int value)
{
    QByteArray bytes(Crypto::p256ScalarBytes, '\0');
    bytes[Crypto::p256ScalarBytes - 1] = char(value);
    return bytes;
}

// scalar·G + w·blind, as it travels.
QByteArray point(const QByteArray &scalar, const QByteArray &w, const QByteArray &blind)
{
    return Crypto::spake2Share(scalar, w, blind).value_or(QByteArray());
}

QByteArray shareOf(ShareKind kind, const QString &code)
{
    const QByteArray zero = scalarOf(0);
    const QByteArray valid
        = BuddyExchange::pairing(BuddyExchange::Role::guest, code, QStringLiteral("s"), QStringLiteral("host-id"))
              .share();
    QByteArray bytes = valid;
    switch (kind) {
    case ShareKind::validRightCode:
    case ShareKind::validOtherCode:
        return valid;
    case ShareKind::blindingOfRightCode:
        return point(zero, BuddyExchange::passwordScalar(code), BuddySpake2::pointM());
    case ShareKind::blindingOfOtherCode:
        return point(zero, BuddyExchange::passwordScalar(otherCode(code)), BuddySpake2::pointM());
    case ShareKind::pointM:
        return point(zero, scalarOf(1), BuddySpake2::pointM());
    case ShareKind::pointN:
        return point(zero, scalarOf(1), BuddySpake2::pointN());
    case ShareKind::generator:
        return point(scalarOf(1), zero, BuddySpake2::pointM());
    case ShareKind::hybrid:
        bytes[0] = char(0x06 | (valid.at(64) & 1));
        return bytes;
    case ShareKind::compressed:
        return QByteArray(1, char(0x02 | (valid.at(64) & 1))) + valid.mid(1, 32);
    case ShareKind::notAPoint:
        bytes[64] = char(bytes.at(64) ^ 1);
        return bytes;
    }
    return {};
}

} // namespace

void TestBuddyRoomLimits::everyPointGetsTheSameAnswer_data()
{
    QTest::addColumn<int>("kindNumber");
    QTest::addColumn<bool>("challenged");
    QTest::addColumn<int>("counted");

    QTest::newRow("a valid share, the room's code") << int(ShareKind::validRightCode) << true << 0;
    QTest::newRow("a valid share, another code") << int(ShareKind::validOtherCode) << true << 1;
    QTest::newRow("w(the room's code)·M") << int(ShareKind::blindingOfRightCode) << true << 1;
    QTest::newRow("w(another code)·M") << int(ShareKind::blindingOfOtherCode) << true << 1;
    QTest::newRow("M") << int(ShareKind::pointM) << true << 1;
    QTest::newRow("N") << int(ShareKind::pointN) << true << 1;
    QTest::newRow("the generator") << int(ShareKind::generator) << true << 1;
    QTest::newRow("hybrid encoding of a valid share") << int(ShareKind::hybrid) << false << 0;
    QTest::newRow("compressed encoding of a valid share") << int(ShareKind::compressed) << false << 0;
    QTest::newRow("not a point") << int(ShareKind::notAPoint) << false << 0;
}

void TestBuddyRoomLimits::everyPointGetsTheSameAnswer()
{
    QFETCH(int, kindNumber);
    const auto kind = ShareKind(kindNumber);
    QFETCH(bool, challenged);
    QFETCH(int, counted);

    Host host;
    QVERIFY(host.open());
    const QString code = host.room.joinCode();
    const QByteArray share = shareOf(kind, code);
    QVERIFY(!share.isEmpty());

    // A stranger that hangs up after the host's answer: what it saw must not depend on the code,
    // and nothing is counted.
    const auto answerTo = [&](const QByteArray &bytes, const QString &id) {
        RigGuest guest(host, id, QStringLiteral("S"), attackerAddress(0));
        guest.link->send(BuddyMessage::Hello { id, QStringLiteral("S"), BuddyKeys::nonce(), false, 2, bytes });
        guest.pump();
        const auto *challenge = guest.last<BuddyMessage::Challenge>();
        // Every challenge has one shape: a nonce, a 65-byte share, no proof.
        const QString shape = challenge ? QStringLiteral("%1 %2 %3")
                                              .arg(challenge->nonce.size())
                                              .arg(challenge->share.size())
                                              .arg(bool(challenge->proof))
                                        : QString();
        return QStringList { guest.kinds().join(QLatin1Char(',')), shape,
            guest.cut() ? QStringLiteral("cut") : QString() };
    };
    const QStringList seen = answerTo(share, QStringLiteral("s1"));
    QCOMPARE(seen,
        challenged ? QStringList({ QStringLiteral("challenge"), QStringLiteral("16 65 0"), QString() })
                   : QStringList({ QString(), QString(), QStringLiteral("cut") }));
    if (kind == ShareKind::blindingOfRightCode)
        QCOMPARE(seen, answerTo(shareOf(ShareKind::blindingOfOtherCode, code), QStringLiteral("s2")));
    QCOMPARE(host.room.failedCodes(), 0);

    // The stranger that goes on to an auth: an honest one with the valid shares, one under keys
    // of its own making otherwise. Whatever came of it is judged as a code.
    RigGuest guest(host, QStringLiteral("s3"), QStringLiteral("S"), attackerAddress(1));
    if (kind == ShareKind::validRightCode || kind == ShareKind::validOtherCode) {
        guest.sendHello(
            false, BuddyKeys::nonce(), (kind == ShareKind::validRightCode ? code : otherCode(code)).toUtf8());
        QVERIFY(guest.answerChallenge());
    } else {
        guest.link->send(BuddyMessage::Hello { guest.id, guest.name, BuddyKeys::nonce(), false, 2, share });
        guest.pump();
        QCOMPARE(bool(guest.last<BuddyMessage::Challenge>()), challenged);
        guest.link->setKeys(BuddyKeys { BuddyKeys::newBuddyKey(), BuddyKeys::newBuddyKey() });
        guest.link->send(BuddyMessage::Auth { guest.id, guest.name, QByteArray(32, 'p') });
        guest.pump();
    }
    QCOMPARE(host.room.failedCodes(), counted);
    QCOMPARE(limitsDeniedWith(guest, BuddyDenial::wrongCode), counted == 1);
    QCOMPARE(host.room.memberCount(), kind == ShareKind::validRightCode ? 1 : 0);
}

void TestBuddyRoomLimits::wrongCodesPauseOnlyTheirAddress_data()
{
    QTest::addColumn<bool>("replay");
    QTest::newRow("wrong codes") << false;
    QTest::newRow("a recorded pairing replayed") << true;
}

void TestBuddyRoomLimits::wrongCodesPauseOnlyTheirAddress()
{
    QFETCH(bool, replay);

    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=true"));
    Host host;
    QVERIFY(host.open());

    // A pairing on the network, recorded by the attacker.
    auto recorded = limitsAdmitted(host, QStringLiteral("ana"), honestAddress);
    QVERIFY(recorded);
    const QList<QByteArray> recording = recorded->sent;
    QVERIFY(!recording.isEmpty());

    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^codes are being guessed")));
    std::vector<std::unique_ptr<RigGuest>> tries;
    for (int i = 0; i < BuddyRoom::wrongCodesPerAddress; ++i) {
        tries.push_back(
            std::make_unique<RigGuest>(host, QStringLiteral("ana"), QStringLiteral("Ana"), attackerAddress(0)));
        RigGuest &attacker = *tries.back();
        if (replay) {
            for (const QByteArray &bytes : recording) {
                if (attacker.atHost)
                    attacker.atHost->arrive(bytes);
                attacker.pump();
            }
        } else {
            QVERIFY(!attacker.joinByCode(otherCode(host.room.joinCode())));
        }
        QVERIFY(attacker.cut());
        QVERIFY(!attacker.last<BuddyMessage::Welcome>());
    }
    QCOMPARE(host.room.memberCount(), 1);

    // That address waits; the host hears of it, and the guest there is asked to wait, never told
    // the code is wrong.
    QVERIFY(host.room.pairingPausedUntil(attackerAddress(0)).isValid());
    QCOMPARE(host.room.problem(),
        std::optional<QString>(QStringLiteral("Someone is guessing your code. Their next tries have to wait.")));
    RigGuest paused(host, QStringLiteral("p"), QStringLiteral("P"), attackerAddress(0));
    paused.sendHello(false);
    QVERIFY(limitsDeniedWith(paused, BuddyDenial::tryLater));
    QVERIFY(!paused.last<BuddyMessage::Challenge>());

    // Anyone else pairs at once with the code on the screen.
    QVERIFY(!host.room.pairingPausedUntil(honestAddress).isValid());
    RigGuest bo(host, QStringLiteral("bo"), QStringLiteral("Bo"), attackerAddress(1));
    QVERIFY(bo.joinByCode(host.room.joinCode()));
    QCOMPARE(host.room.memberCount(), 2);
}

void TestBuddyRoomLimits::guessesInFlightAreBounded()
{
    Host host;
    QVERIFY(host.open());
    const QString wrong = otherCode(host.room.joinCode());

    // One address opens sixteen pairings before answering any: only four are kept.
    std::vector<std::unique_ptr<RigGuest>> inFlight;
    for (int i = 0; i < BuddyRoom::pendingLimit; ++i) {
        inFlight.push_back(
            std::make_unique<RigGuest>(host, QStringLiteral("m%1").arg(i), QStringLiteral("M"), attackerAddress(0)));
        inFlight.back()->sendHello(false, BuddyKeys::nonce(), wrong.toUtf8());
    }
    int judged = 0;
    for (const auto &guest : inFlight) {
        guest->answerChallenge();
        if (limitsDeniedWith(*guest, BuddyDenial::wrongCode))
            ++judged;
        QVERIFY(!guest->last<BuddyMessage::Welcome>());
    }
    QCOMPARE(judged, BuddyRoom::pendingPerAddress);

    // The run's fifth wrong code pauses the address; its guesses still in flight are not judged.
    std::vector<std::unique_ptr<RigGuest>> more;
    for (int i = 0; i < 3; ++i) {
        more.push_back(
            std::make_unique<RigGuest>(host, QStringLiteral("n%1").arg(i), QStringLiteral("N"), attackerAddress(0)));
        // The first guesses wrong; the others hold the code that is right as they say hello.
        more.back()->sendHello(false, BuddyKeys::nonce(), (i == 0 ? wrong : host.room.joinCode()).toUtf8());
    }
    QVERIFY(more[0]->answerChallenge());
    QVERIFY(limitsDeniedWith(*more[0], BuddyDenial::wrongCode));
    QVERIFY(host.room.pairingPausedUntil(attackerAddress(0)).isValid());
    for (int i = 1; i < 3; ++i) {
        more[i]->pump();
        QVERIFY(limitsDeniedWith(*more[i], BuddyDenial::tryLater));
        QVERIFY(more[i]->cut());
        // Even the right code admits nobody now.
        more[i]->answerChallenge();
        QVERIFY(!more[i]->last<BuddyMessage::Welcome>());
    }
    QCOMPARE(host.room.memberCount(), 0);
}

void TestBuddyRoomLimits::manyAddressesGetTenGuessesPerCode()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    Host host;
    QVERIFY(host.open());
    const QString code = host.room.joinCode();
    const QByteArray key = BuddyKeys::newBuddyKey();
    host.trust.remember(QStringLiteral("friend"), QStringLiteral("Friend"), key);

    // An honest guest is between its hello and its auth, with the code on the screen.
    RigGuest honest(host, QStringLiteral("honest"), QStringLiteral("Honest"), honestAddress);
    honest.sendHello(false);
    QVERIFY(honest.last<BuddyMessage::Challenge>());

    // A guesser with 240 addresses, IPv4 and IPv6 in many /64s, one guess from each.
    std::vector<std::unique_ptr<RigGuest>> guesses;
    int judged = 0;
    for (int i = 0; i < 240; ++i) {
        const QString from = i % 2 ? attackerAddress(i / 2) : QStringLiteral("2001:db8:%1::1").arg(i, 0, 16);
        guesses.push_back(std::make_unique<RigGuest>(host, QStringLiteral("g%1").arg(i), QStringLiteral("G"), from));
        RigGuest &guess = *guesses.back();
        guess.sendHello(false, BuddyKeys::nonce(),
            QStringLiteral("%1").arg((code.toInt() + 1 + i) % 10000, 4, 10, QLatin1Char('0')).toUtf8());
        if (guess.last<BuddyMessage::Challenge>())
            guess.answerChallenge();
        if (limitsDeniedWith(guess, BuddyDenial::wrongCode))
            ++judged;
        QVERIFY(!guess.last<BuddyMessage::Welcome>());
    }
    // Ten were judged; the rest were asked to wait, unjudged.
    QCOMPARE(judged, BuddyRoom::wrongCodesPerCode);
    QCOMPARE(host.room.failedCodes(), BuddyRoom::wrongCodesPerCode);
    QVERIFY(host.room.pairingHeld());
    QCOMPARE(host.room.joinCode(), code);
    QCOMPARE(host.room.problem(),
        std::optional<QString>(QStringLiteral(
            "Someone is guessing your code. Pairing is paused: draw a new code when your buddy is ready.")));

    // The right code admits nobody while pairing is held: neither the handshake that was in
    // flight nor a new one, which gets no challenge at all.
    honest.pump();
    QVERIFY(limitsDeniedWith(honest, BuddyDenial::tryLater));
    honest.answerChallenge();
    QVERIFY(!honest.last<BuddyMessage::Welcome>());
    RigGuest lucky(host, QStringLiteral("lucky"), QStringLiteral("L"), QStringLiteral("192.0.2.200"));
    lucky.sendHello(false);
    QVERIFY(limitsDeniedWith(lucky, BuddyDenial::tryLater));
    QVERIFY(!lucky.last<BuddyMessage::Challenge>());
    QCOMPARE(host.room.memberCount(), 0);

    // A remembered buddy rejoins with one click all the same.
    RigGuest buddy(host, QStringLiteral("friend"), QStringLiteral("Friend"), QStringLiteral("192.0.2.201"));
    QVERIFY(buddy.joinByKey(key));
    QCOMPARE(host.room.memberCount(), 1);

    // The host draws a new code when its buddy is ready: pairing goes on.
    host.room.drawNewCode();
    QVERIFY(!host.room.pairingHeld());
    QCOMPARE(host.room.failedCodes(), 0);
    QCOMPARE(host.room.problem(), std::optional<QString>());
    RigGuest again(host, QStringLiteral("honest"), QStringLiteral("Honest"), honestAddress);
    QVERIFY(again.joinByCode(host.room.joinCode()));
    QCOMPARE(host.room.memberCount(), 2);
}

void TestBuddyRoomLimits::newCodeEndsHandshakesOnTheOldOne()
{
    Host host;
    QVERIFY(host.open());
    const QString first = host.room.joinCode();

    // A handshake holds keys from the first code when the host draws a new one.
    RigGuest holder(host, QStringLiteral("h"), QStringLiteral("H"), honestAddress);
    holder.sendHello(false);
    QVERIFY(holder.last<BuddyMessage::Challenge>());
    do
        host.room.drawNewCode();
    while (host.room.joinCode() == first);

    // The handshake on the old code ended: a right guess of a replaced code admits nobody.
    holder.pump();
    QVERIFY(limitsDeniedWith(holder, BuddyDenial::wrongCode));
    QVERIFY(holder.cut());
    holder.answerChallenge();
    QVERIFY(!holder.last<BuddyMessage::Welcome>());
    QCOMPARE(host.room.memberCount(), 0);
    // Ending it counted nothing.
    QCOMPARE(host.room.failedCodes(), 0);

    // The new code pairs.
    RigGuest next(host, QStringLiteral("n"), QStringLiteral("N"), honestAddress);
    QVERIFY(next.joinByCode(host.room.joinCode()));
}

void TestBuddyRoomLimits::pauseKeys_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("key");
    QTest::newRow("IPv4") << "192.0.2.1"
                          << "192.0.2.1";
    QTest::newRow("IPv6, all groups") << "2001:db8:1:2:3:4:5:6"
                                      << "2001:db8:1:2::/64";
    QTest::newRow("IPv6, same /64") << "2001:db8:1:2::9"
                                    << "2001:db8:1:2::/64";
    QTest::newRow("IPv6, leading zeros") << "2001:0db8:0001:0002::1"
                                         << "2001:db8:1:2::/64";
    QTest::newRow("IPv6, zeros in the prefix") << "2001:db8::1"
                                               << "2001:db8:0:0::/64";
    QTest::newRow("IPv6, a dotted tail") << "64:ff9b:1:2::192.0.2.1"
                                         << "64:ff9b:1:2::/64";
    QTest::newRow("link-local") << "fe80::23:b"
                                << "fe80:0:0:0::/64";
    QTest::newRow("with a scope") << "fe80::23:b%zy-a"
                                  << "fe80:0:0:0::/64";
    QTest::newRow("loopback") << "::1"
                              << "0:0:0:0::/64";
    QTest::newRow("not an address") << "1:2:3"
                                    << "1:2:3";
    QTest::newRow("a group too big") << "12345::1"
                                     << "12345::1";
}

void TestBuddyRoomLimits::pauseKeys()
{
    QFETCH(QString, address);
    QFETCH(QString, key);
    QCOMPARE(BuddyRoom::pauseKey(address), key);
}

void TestBuddyRoomLimits::ipv6AddressesCountByTheirPrefix()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    Host host;
    QVERIFY(host.open());
    // Five wrong codes from five addresses of one /64 pause the whole /64.
    std::vector<std::unique_ptr<RigGuest>> tries;
    for (int i = 0; i < BuddyRoom::wrongCodesPerAddress; ++i) {
        tries.push_back(std::make_unique<RigGuest>(
            host, QStringLiteral("v%1").arg(i), QStringLiteral("V"), QStringLiteral("2001:db8:7:7::%1").arg(i + 1)));
        QVERIFY(!tries.back()->joinByCode(otherCode(host.room.joinCode())));
        QVERIFY(limitsDeniedWith(*tries.back(), BuddyDenial::wrongCode));
    }
    QVERIFY(host.room.pairingPausedUntil(QStringLiteral("2001:db8:7:7:abcd::1")).isValid());
    RigGuest sameNetwork(host, QStringLiteral("s"), QStringLiteral("S"), QStringLiteral("2001:db8:7:7::99"));
    sameNetwork.sendHello(false);
    QVERIFY(limitsDeniedWith(sameNetwork, BuddyDenial::tryLater));
    // The next /64 is another peer.
    RigGuest nextNetwork(host, QStringLiteral("n"), QStringLiteral("N"), QStringLiteral("2001:db8:7:8::1"));
    QVERIFY(nextNetwork.joinByCode(host.room.joinCode()));
}

void TestBuddyRoomLimits::pauseTableKeepsEveryPausedAddress()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    Host host;
    QVERIFY(host.open());
    // A wrong code from an address, as a script sends it: a hello with a share, and an auth
    // sealed under keys of its own, the same bytes each time.
    const QByteArray share = BuddyExchange::pairing(
        BuddyExchange::Role::guest, QStringLiteral("0000"), QStringLiteral("x"), host.room.id())
                                 .share();
    const std::optional<QByteArray> sealedAuth = BuddySeal::seal(
        BuddyMessage(BuddyMessage::Auth { QStringLiteral("x"), QStringLiteral("X"), QByteArray(32, 'p') }).toJson(),
        BuddyKeys::newBuddyKey(), 1);
    QVERIFY(sealedAuth);
    const QByteArray auth = BuddyWire::frame(BuddyWire::Kind::sealed, *sealedAuth);
    // What the host wrote on a connection since last asked, as the guest reads it.
    const auto answers = [](FakeBuddyConnection &atHost) {
        QByteArray stream;
        for (const QByteArray &bytes : std::exchange(atHost.writes, {}))
            stream += bytes;
        atHost.flush();
        QList<BuddyMessage> read;
        while (true) {
            const BuddyWire::Next next = BuddyWire::nextFrame(stream);
            const auto *frame = std::get_if<BuddyWire::Frame>(&next);
            if (!frame)
                return read;
            if (frame->kind != BuddyWire::Kind::plain)
                continue;
            if (std::optional<BuddyMessage> message = BuddyMessage::fromJson(frame->payload))
                read.append(*message);
        }
    };
    const auto guess = [&](const QString &from) {
        const QByteArray hello = BuddyWire::frame(BuddyWire::Kind::plain,
            BuddyMessage(
                BuddyMessage::Hello { QStringLiteral("x"), QStringLiteral("X"), BuddyKeys::nonce(), false, 2, share })
                .toJson());
        const QPointer<FakeBuddyConnection> atHost = host.listener->connect(from, hello);
        if (!atHost)
            return false;
        atHost->readWaiting();
        const QList<BuddyMessage> challenged = atHost ? answers(*atHost) : QList<BuddyMessage>();
        if (challenged.size() != 1 || !challenged.front().as<BuddyMessage::Challenge>() || !atHost)
            return false;
        atHost->arrive(auth);
        const QList<BuddyMessage> judged = atHost ? answers(*atHost) : QList<BuddyMessage>();
        const auto *denied = judged.isEmpty() ? nullptr : judged.back().as<BuddyMessage::Denied>();
        return denied && denied->reason == BuddyDenial::wrongCode;
    };
    const auto address = [](int i) { return QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256); };

    // The host draws a new code each time pairing is held, until the table is full of pauses.
    for (int a = 0; a < BuddyRoom::pauseTableLimit; ++a) {
        for (int i = 0; i < BuddyRoom::wrongCodesPerAddress; ++i) {
            if (host.room.pairingHeld())
                host.room.drawNewCode();
            QVERIFY(guess(address(a)));
        }
        QVERIFY(host.room.pairingPausedUntil(address(a)).isValid());
        // Links the room let go are deleted as the event loop would, so they do not pile up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCOMPARE(host.room.pausedAddressCount(), BuddyRoom::pauseTableLimit);
    if (host.room.pairingHeld())
        host.room.drawNewCode();

    // A newcomer is held rather than a paused address freed.
    RigGuest newcomer(host, QStringLiteral("n"), QStringLiteral("N"), QStringLiteral("10.2.0.1"));
    newcomer.sendHello(false);
    QVERIFY(limitsDeniedWith(newcomer, BuddyDenial::tryLater));
    for (int a = 0; a < BuddyRoom::pauseTableLimit; ++a)
        QVERIFY(host.room.pairingPausedUntil(address(a)).isValid());
    QCOMPARE(host.room.pausedAddressCount(), BuddyRoom::pauseTableLimit);

    // Once the pauses are over, a wrong code from a newcomer makes room by forgetting the
    // address that guessed longest ago, and the right code pairs.
    host.advanceMs(BuddyRoom::pairingPauseMs + 1);
    QVERIFY(guess(QStringLiteral("10.2.0.1")));
    QCOMPARE(host.room.pausedAddressCount(), BuddyRoom::pauseTableLimit);
    RigGuest later(host, QStringLiteral("l"), QStringLiteral("L"), QStringLiteral("10.2.0.2"));
    QVERIFY(later.joinByCode(host.room.joinCode()));
}

void TestBuddyRoomLimits::pairingCannotDisplaceARememberedBuddy()
{
    Host host;
    QVERIFY(host.open());
    const QByteArray key = BuddyKeys::newBuddyKey();
    host.trust.remember(QStringLiteral("ana"), QStringLiteral("Ana"), key);
    RigGuest ana(host, QStringLiteral("ana"), QStringLiteral("Ana"), honestAddress);
    QVERIFY(ana.joinByKey(key));
    QCOMPARE(host.room.memberCount(), 1);

    // A stranger who has the code pairs under Ana's id: refused after the code was judged right,
    // so nothing is counted; Ana's key, row and link stay.
    RigGuest mal(host, QStringLiteral("ana"), QStringLiteral("Mal"), attackerAddress(0));
    QVERIFY(!mal.joinByCode(host.room.joinCode()));
    QVERIFY(limitsDeniedWith(mal, BuddyDenial::alreadyPaired));
    QCOMPARE(host.trust.key(QStringLiteral("ana")), std::optional<QByteArray>(key));
    QCOMPARE(host.trust.buddies().size(), 1);
    QCOMPARE(host.room.memberCount(), 1);
    QVERIFY(!ana.cut());
    QCOMPARE(host.room.failedCodes(), 0);
    QCOMPARE(host.room.problem(),
        std::optional<QString>(QStringLiteral("A new pairing as Ana was refused: Ana is already remembered. If it's "
                                              "really them, forget Ana in Settings, then they type the code again.")));
    // A wrong code under that id is a wrong code like any other: it says nothing of the id.
    RigGuest guess(host, QStringLiteral("ana"), QStringLiteral("Mal"), attackerAddress(1));
    QVERIFY(!guess.joinByCode(otherCode(host.room.joinCode())));
    QVERIFY(limitsDeniedWith(guess, BuddyDenial::wrongCode));
    QCOMPARE(host.room.failedCodes(), 1);
    // Ana still rejoins with one click.
    RigGuest again(host, QStringLiteral("ana"), QStringLiteral("Ana"), honestAddress);
    QVERIFY(again.joinByKey(key));

    // Once the host has forgotten Ana, the pairing goes on and the new key is remembered.
    host.trust.forget(QStringLiteral("ana"));
    RigGuest anew(host, QStringLiteral("ana"), QStringLiteral("Ana"), honestAddress);
    QVERIFY(anew.joinByCode(host.room.joinCode()));
    QCOMPARE(host.trust.key(QStringLiteral("ana")), std::optional<QByteArray>(anew.exchange->buddyKey()));
}

void TestBuddyRoomLimits::statusesAndPokesAreRelayedAFewTimesASecond()
{
    Host host;
    QVERIFY(host.open());
    auto ana = limitsAdmitted(host, QStringLiteral("ana"));
    auto bo = limitsAdmitted(host, QStringLiteral("bo"));
    QVERIFY(ana && bo);
    bo->forget();

    // A burst of ten: the first goes on at once, the others wait and only the last of them
    // follows, with the next heartbeat.
    for (int minutes = 1; minutes <= 10; ++minutes) {
        BuddyStatus mine = status(QStringLiteral("ana"), QStringLiteral("Ana"));
        mine.minutesLeft = minutes;
        ana->send(BuddyMessage::Status { mine });
    }
    QCOMPARE(statusesFrom(*bo, QStringLiteral("ana")), 1);
    QCOMPARE(host.room.buddies().value(0).status.minutesLeft, std::optional<int>(1));
    host.advanceMs(1000);
    host.tick();
    host.pumpAll();
    QCOMPARE(statusesFrom(*bo, QStringLiteral("ana")), 2);
    const auto lastFromAna = [&bo] {
        for (qsizetype i = bo->received.size() - 1; i >= 0; --i) {
            const auto *status = bo->received.at(i).as<BuddyMessage::Status>();
            if (status && status->status.id == QStringLiteral("ana"))
                return status->status.minutesLeft;
        }
        return std::optional<int>();
    };
    QCOMPARE(lastFromAna(), std::optional<int>(10));
    QCOMPARE(host.room.buddies().value(0).status.minutesLeft, std::optional<int>(10));
    // Nothing held back any more.
    host.advanceMs(1000);
    host.tick();
    host.pumpAll();
    QCOMPARE(statusesFrom(*bo, QStringLiteral("ana")), 2);
    // One a second, as an honest member sends them, goes on at once.
    BuddyStatus later = status(QStringLiteral("ana"), QStringLiteral("Ana"));
    later.minutesLeft = 11;
    ana->send(BuddyMessage::Status { later });
    QCOMPARE(statusesFrom(*bo, QStringLiteral("ana")), 3);

    // Pokes in a burst: one goes on, the rest are dropped; after the interval the next one passes.
    bo->forget();
    for (int i = 0; i < 5; ++i)
        ana->send(BuddyMessage::Poke { QStringLiteral("ana"), QStringLiteral("bo") });
    QCOMPARE(bo->kinds(), QStringList { QStringLiteral("poke") });
    host.advanceMs(BuddyRoom::relayIntervalMs);
    ana->send(BuddyMessage::Poke { QStringLiteral("ana"), QStringLiteral("bo") });
    QCOMPARE(bo->kinds(), QStringList({ QStringLiteral("poke"), QStringLiteral("poke") }));
}

void TestBuddyRoomLimits::floodToAMemberThatDoesNotReadIsCut()
{
    Host host;
    QVERIFY(host.open());
    auto ana = limitsAdmitted(host, QStringLiteral("ana"));
    auto bo = limitsAdmitted(host, QStringLiteral("bo"));
    QVERIFY(ana && bo);
    // Bo stops reading: nothing the host writes to it leaves any more.
    host.guests.removeOne(bo.get());

    qint64 most = 0;
    int sent = 0;
    // Far more than the cap, at a pace the relay lets through.
    while (sent < 4000 && !bo->cut()) {
        host.advanceMs(BuddyRoom::relayIntervalMs);
        BuddyStatus flood = status(QStringLiteral("ana"), QStringLiteral("Ana"));
        flood.minutesLeft = sent % 1000;
        flood.task = QString(80, QLatin1Char('t'));
        ana->send(BuddyMessage::Status { flood });
        ++sent;
        QCoreApplication::processEvents();
        if (bo->atHost)
            most = std::max(most, bo->atHost->unsent());
    }
    QVERIFY2(bo->cut(), qPrintable(QStringLiteral("%1 bytes wait for a member that does not read").arg(most)));
    QVERIFY(most <= BuddyLink::unsentLimit);
    QVERIFY(most > BuddyLink::unsentLimit / 2);
    // The host lets it go as any member that left; the one that reads stays.
    QCOMPARE(host.room.memberCount(), 1);
    host.pumpAll();
    QCOMPARE(ana->last<BuddyMessage::Left>() ? ana->last<BuddyMessage::Left>()->id : QString(), QStringLiteral("bo"));
    QVERIFY(!ana->cut());
}

QTEST_GUILESS_MAIN(TestBuddyRoomLimits)
#include "TestBuddyRoomLimits.moc"
