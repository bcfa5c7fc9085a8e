// The guest's side of a room against a scripted host: browsing, joining, denials, losing and
// rejoining the host, pokes.

#include "buddies/BuddyFixtures.h"
#include "buddies/BuddyKeys.h"
#include "buddies/BuddyKeysExchange.h"
#include "buddies/BuddyLink.h"
#include "buddies/BuddyRoom.h"
#include "buddies/BuddySeal.h"
#include "buddies/BuddyTrustStore.h"
#include "buddies/BuddyWire.h"
#include "platform/BuddyListener.h"
#include "platform/fake/FakeBuddyConnection.h"
#include "platform/fake/FakeServiceDiscovery.h"
#include "storage/Clock.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

const QDateTime joinStart(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
const QString hostID = QStringLiteral("host-id");
const QString hostKeyless = QStringLiteral("Lab");
const QByteArray rememberedKey(32, '\x07');

DiscoveredService service(const std::optional<QString> &id, const std::optional<QString> &name,
    const QString &serviceName, int interfaceIndex = 2)
{
    DiscoveredService found;
    found.endpoint = ServiceEndpoint { serviceName, QStringLiteral("_zy-buddy._tcp"), QStringLiteral("local"),
        interfaceIndex, false };
    found.address = QStringLiteral("fe80::23:a%zy-b");
    found.port = 4242;
    if (id)
        found.txt.insert(QStringLiteral("id"), *id);
    if (name)
        found.txt.insert(QStringLiteral("name"), *name);
    found.txt.insert(QStringLiteral("v"), QStringLiteral("2"));
    return found;
}

// The host's end of one connection the guest made: a link of its own over a fake connection, and
// a pump that carries what each side wrote to the other.
struct HostEnd
{
    explicit HostEnd(FakeBuddyConnection *guestSide)
        : guest(guestSide)
        , connection(new FakeBuddyConnection)
        , link(std::make_unique<BuddyLink>(connection, 0))
    {
        link->onMessage = [this](BuddyLink *, const BuddyMessage &message, bool sealed) {
            heard.append({ message, sealed });
        };
        // An auth under another secret: the host answers that in its own way.
        link->onUnreadable = [this](BuddyLink *) { ++unreadable; };
        link->start();
    }

    void pump()
    {
        bool moved = true;
        while (moved) {
            moved = false;
            while (guest && guestRead < guest->writes.size()) {
                connection->arrive(guest->writes.at(guestRead++));
                moved = true;
            }
            while (guest && hostRead < connection->writes.size()) {
                guest->arrive(connection->writes.at(hostRead++));
                moved = true;
            }
        }
    }

    // The guest's connection opens; its hello arrives.
    BuddyMessage::Hello open()
    {
        guest->becomeReady();
        pump();
        return heard.isEmpty() || !heard.constLast().first.as<BuddyMessage::Hello>()
            ? BuddyMessage::Hello {}
            : *heard.constLast().first.as<BuddyMessage::Hello>();
    }

    // Answers the hello with a challenge and sets the keys of the exchange: `secret` is the code
    // (pairing) or the key the host remembers (rejoin).
    void challenge(const BuddyMessage::Hello &hello, const QByteArray &secret, qsizetype nonceSize = 16)
    {
        const QByteArray hostNonce(nonceSize, '\x42');
        const auto role = BuddyExchange::Role::host;
        exchange = std::make_shared<BuddyExchange>(hello.trusted
                ? BuddyExchange::rejoin(role, secret, hello.id, hostID)
                : BuddyExchange::pairing(role, QString::fromUtf8(secret), hello.id, hostID));
        const bool finished = exchange->finish(hello.share, hello.nonce, hostNonce);
        link->send(BuddyMessage::Challenge { hostNonce, exchange->share(),
            hello.trusted ? std::optional<QByteArray>(exchange->proof()) : std::nullopt });
        if (finished)
            link->setKeys(exchange->keys());
        pump();
    }

    // The welcome of this handshake, with the host's confirmation after a pairing.
    BuddyMessage::Welcome welcome(const QString &name, const QString &id = hostID) const
    {
        return { id, name, exchange->isPairing() ? std::optional<QByteArray>(exchange->proof()) : std::nullopt };
    }

    void send(const BuddyMessage &message, bool thenClose = false)
    {
        link->send(message, thenClose);
        pump();
    }

    // Received, in order, how it came.
    QList<QPair<BuddyMessage, bool>> heard;
    QPointer<FakeBuddyConnection> guest;
    FakeBuddyConnection *connection;
    std::unique_ptr<BuddyLink> link;
    qsizetype guestRead = 0;
    qsizetype hostRead = 0;
    int unreadable = 0;
    std::shared_ptr<BuddyExchange> exchange;
};

// A guest room on fakes, browsing from the start.
struct JoiningGuest
{
    JoiningGuest()
        : clock(joinStart)
        , trust(std::nullopt, clock)
        , room(QStringLiteral("me"), QStringLiteral("Mia"), true, &trust)
    {
        room.setClock(clock);
        room.setServiceDiscovery(&discovery);
        room.setConnectionMaker([this](const QString &address, quint16 port) {
            auto *connection = new FakeBuddyConnection;
            dialled.append({ address, port });
            connections.append(connection);
            return connection;
        });
        // The discovery daemon is installed unless a test says otherwise.
        room.setDaemonCheck([] { return true; });
        // Rooms listed on 127.0.0.x and ::1 stand for rooms on the network.
        room.setLoopbackPlacesAllowed(true);
        // The guest's own machine, whatever the one running the test holds.
        room.setOwnAddresses([this] { return ownAddresses; });
        room.setEnabled(true);
        room.updateBrowsing();
    }

    NearbyRoom list(const QString &id = hostID, const QString &name = hostKeyless)
    {
        discovery.setResults({ service(id, name, name) });
        // Remembered rooms no advertisement lists have rows too.
        for (const NearbyRoom &nearby : room.nearby()) {
            if (nearby.hostID == id)
                return nearby;
        }
        return {};
    }

    // The host's end of the latest connection.
    HostEnd &host()
    {
        if (!end || end->guest != connections.constLast())
            end = std::make_unique<HostEnd>(connections.constLast());
        return *end;
    }

    // A join by code or key that goes through, with an empty roster.
    void joined(const std::optional<QString> &code = QStringLiteral("1234"))
    {
        room.join(list(), code);
        HostEnd &end = host();
        const BuddyMessage::Hello hello = end.open();
        end.challenge(hello, hello.trusted ? *trust.key(hostID) : code->toUtf8());
        end.send(end.welcome(hostKeyless));
        end.send(BuddyMessage::Roster { { BuddyFixtures::status(hostID, hostKeyless),
            BuddyFixtures::status(QStringLiteral("kim"), QStringLiteral("Kim")) } });
    }

    void advance(qint64 ms) { clock.set(clock.now().addMSecs(ms)); }
    void tick() { room.tick(BuddyFixtures::status(QStringLiteral("me"), QStringLiteral("Mia")), clock.now()); }

    ManualClock clock;
    BuddyTrustStore trust;
    FakeServiceDiscovery discovery;
    BuddyRoom room;
    QList<QPair<QString, quint16>> dialled;
    QList<QPointer<FakeBuddyConnection>> connections;
    std::unique_ptr<HostEnd> end;
    QStringList ownAddresses { QStringLiteral("127.0.0.1"), QStringLiteral("::1"), QStringLiteral("10.23.0.77"),
        QStringLiteral("fe80::77") };
};

// The same advertisement resolved at another address (another interface or IP version), or
// another service carrying the id, at a loopback address of its own.
DiscoveredService at(DiscoveredService found, const QString &address, const QString &serviceName = {})
{
    found.address = address;
    found.endpoint.ipv6 = address.contains(QLatin1Char(':'));
    if (!serviceName.isEmpty())
        found.endpoint.name = serviceName;
    return found;
}

// An IPv4-mapped address written with its IPv4 address (::ffff:10.9.0.1) as that address.
QString asIpv4(const QString &address)
{
    const QString mapped = QStringLiteral("::ffff:");
    return address.startsWith(mapped) && !address.mid(mapped.size()).contains(QLatin1Char(':'))
        ? address.mid(mapped.size())
        : address;
}

QStringList dialledAddresses(const QList<QPair<QString, quint16>> &dialled)
{
    QStringList addresses;
    for (const auto &[address, port] : dialled)
        addresses.append(address);
    return addresses;
}

const QString noAnswer = QStringLiteral("Lab's room didn't answer: it may be busy. Try again in a moment.");
const QString busyPairing
    = QStringLiteral("Lab's room is getting too many tries from the network. Type the code again in a moment.");

QStringList listed(const QList<NearbyRoom> &nearby)
{
    QStringList rooms;
    for (const NearbyRoom &room : nearby)
        rooms.append(room.hostID + QLatin1Char(':') + room.hostName);
    return rooms;
}

} // namespace

class TestBuddyRoomJoining : public QObject
{
    Q_OBJECT

private slots:
    void nearbyList_data();
    void nearbyList();
    void browsingFollowsRoleAndProblemLine();
    // A crowd of advertisements is resolved a few at a time: every browser is told the service
    // names remembered rooms last proved the key at, to resolve first.
    void browserResolvesRememberedPlacesFirst();
    void joinByCode();
    void trustedJoinUsesTheKey();
    void joinChecksTheRoleAndAsksForTheCode();
    void denials_data();
    void denials();
    // No place proved the key: the next click offers it again, a typed code pairs.
    void plainRefusalKeepsTheKeyOnOffer_data();
    void plainRefusalKeepsTheKeyOnOffer();
    void typedCodeToARoomThatRemembersUsRejoins();
    void sealedRefusalForgetsTheKey();
    void badHandshakeEndsTheJoin_data();
    void badHandshakeEndsTheJoin();
    void joinGivesUpAfterTenSeconds_data();
    void joinGivesUpAfterTenSeconds();
    // The guest's waits are measured on a clock that only goes forward: the wall clock set back
    // an hour lengthens neither a join nor the host's silence.
    void guestWaitsOutlastTheWallClockSetBack_data();
    void guestWaitsOutlastTheWallClockSetBack();
    void triesEveryAddressOfTheRoom_data();
    void triesEveryAddressOfTheRoom();
    void silentPlacesCostLittle_data();
    void silentPlacesCostLittle();
    void cutAddressIsTriedAgain_data();
    void cutAddressIsTriedAgain();
    void crowdOfLookAlikesCostsTheRealRoomLittle_data();
    void crowdOfLookAlikesCostsTheRealRoomLittle();
    // The room's machine restarted Zy: the room listens on a new port, a stranger's adverts point
    // at closed ports of the room's addresses, a flood has the room cut the first connections.
    void roomReopenedElsewhereIsReachedAtTheFirstClick_data();
    void roomReopenedElsewhereIsReachedAtTheFirstClick();
    // Anyone on the network can keep a room off every list: a remembered room that proved our
    // key keeps a row, which dials where it did.
    void rememberedRoomKeepsARowWhileNotListed();
    // Look-alikes answer at once without proving the key while the browser has still to resolve
    // the room's advertisement: the join waits for it and dials it.
    void roomListedDuringTheJoinIsDialled_data();
    void roomListedDuringTheJoinIsDialled();
    // Adverts may carry any address: only those a room on the local network can have are dialled.
    void onlyAddressesARoomCanHaveAreDialled_data();
    void onlyAddressesARoomCanHaveAreDialled();
    // A thousand adverts aimed at a third party that accepts and closes.
    void ownAddressesAreNotDialled_data();
    void ownAddressesAreNotDialled();
    void thirdPartyGetsAFewConnectionsAClick_data();
    void thirdPartyGetsAFewConnectionsAClick();
    // A place that gave no answer is resolved again: the room may have a new address.
    void placeWithoutAnswerIsResolvedAgain_data();
    void placeWithoutAnswerIsResolvedAgain();
    void provenPlaceGoesFirstListedOrNot_data();
    void provenPlaceGoesFirstListedOrNot();
    void typedCodeReachesTheRoomTheUserMeans_data();
    void typedCodeReachesTheRoomTheUserMeans();
    // Every place of the row refuses the code: then it is wrong.
    void codeRefusedByEveryPlaceIsWrong_data();
    void codeRefusedByEveryPlaceIsWrong();
    void roomThatMovedIsDialledAtItsNewAddressAtOnce();
    void roomThatProvedTheKeyIsDialledAgain_data();
    void roomThatProvedTheKeyIsDialledAgain();
    void noAddressAnswers_data();
    void noAddressAnswers();
    void pausedPairingSaysWhoseDoingItIs();
    void missingDaemonIsToldApart();
    void whileJoined();
    void memberListHoldsARoomAtMost_data();
    void memberListHoldsARoomAtMost();
    void lostHostIsRejoinedWithinTheWindow_data();
    void lostHostIsRejoinedWithinTheWindow();
    void byeAndLeave();
    void goodbyeWaitsFiveSecondsAtMost();
    void pokes();
    void receivedPokesAreShownOncePerFifteenSeconds();
    void overLoopback();
};

void TestBuddyRoomJoining::nearbyList_data()
{
    QTest::addColumn<QList<DiscoveredService>>("results");
    QTest::addColumn<QStringList>("expected");

    const auto none = std::nullopt;
    QTest::newRow("sorted by name, case-insensitive")
        << QList { service(QStringLiteral("z"), QStringLiteral("zeta"), QStringLiteral("z")),
               service(QStringLiteral("a"), QStringLiteral("Alpha"), QStringLiteral("a")),
               service(QStringLiteral("b"), QStringLiteral("beta"), QStringLiteral("b")) }
        << QStringList { "a:Alpha", "b:beta", "z:zeta" };
    QTest::newRow("one host on two interfaces is one room")
        << QList { service(QStringLiteral("h"), QStringLiteral("Lab"), QStringLiteral("Lab"), 2),
               service(QStringLiteral("h"), QStringLiteral("Lab"), QStringLiteral("Lab"), 3) }
        << QStringList { "h:Lab" };
    QTest::newRow("name missing: the service name")
        << QList { service(QStringLiteral("h"), none, QStringLiteral("Lab on desk")) }
        << QStringList { "h:Lab on desk" };
    QTest::newRow("name empty: the service name")
        << QList { service(QStringLiteral("h"), QString(), QStringLiteral("Lab on desk")) }
        << QStringList { "h:Lab on desk" };
    QTest::newRow("name of spaces: Buddy")
        << QList { service(QStringLiteral("h"), QStringLiteral("   "), QStringLiteral("Lab")) }
        << QStringList { "h:Buddy" };
    QTest::newRow("long name cut to 24, trimmed first") << QList {
        service(QStringLiteral("h"), QStringLiteral("  abcdefghijklmnopqrstuvwxyz1234"), QStringLiteral("x"))
    } << QStringList { "h:abcdefghijklmnopqrstuvw…" };
    QTest::newRow("no id, own id: not listed; empty id: listed")
        << QList { service(none, QStringLiteral("Anon"), QStringLiteral("Anon")),
               service(QStringLiteral("me"), QStringLiteral("Mia"), QStringLiteral("Mia")),
               service(QString(), QStringLiteral("Blank"), QStringLiteral("Blank")) }
        << QStringList { ":Blank" };
    QTest::newRow("markup stays text") << QList { service(QStringLiteral("h"), QStringLiteral("<b>Lab</b>"),
        QStringLiteral("x")) } << QStringList { "h:<b>Lab</b>" };
}

void TestBuddyRoomJoining::nearbyList()
{
    QFETCH(QList<DiscoveredService>, results);
    QFETCH(QStringList, expected);

    JoiningGuest guest;
    QCOMPARE(guest.discovery.browsers().size(), 1);
    QCOMPARE(guest.discovery.browsers().constFirst()->type(), QStringLiteral("_zy-buddy._tcp"));
    guest.discovery.setResults(results);
    QCOMPARE(listed(guest.room.nearby()), expected);
    // The join connects where the service resolved to.
    if (!guest.room.nearby().isEmpty()) {
        QCOMPARE(guest.room.nearby().constFirst().address, QStringLiteral("fe80::23:a%zy-b"));
        QCOMPARE(guest.room.nearby().constFirst().port, quint16(4242));
    }
    // A room that goes away leaves the list.
    guest.discovery.setResults({});
    QVERIFY(guest.room.nearby().isEmpty());
}

void TestBuddyRoomJoining::browsingFollowsRoleAndProblemLine()
{
    JoiningGuest guest;
    const QString blocked = QStringLiteral("ZU! can't reach the local network: the avahi-daemon service isn't running. "
                                           "Start it with \u201Csystemctl enable --now avahi-daemon\u201D.");
    guest.discovery.setDaemonState(DiscoveryState::noDaemon);
    QCOMPARE(guest.room.problem(), std::optional<QString>(blocked));
    guest.discovery.setDaemonState(DiscoveryState::ready);
    QCOMPARE(guest.room.problem(), std::nullopt);
    // Another line is not the browser's to clear.
    guest.discovery.setDaemonState(DiscoveryState::noDaemon);
    guest.room.setProblem(QStringLiteral("Something else."));
    guest.discovery.setDaemonState(DiscoveryState::ready);
    QCOMPARE(guest.room.problem(), std::optional<QString>(QStringLiteral("Something else.")));

    // Switched off: the browser goes and the list empties; a replaced browser's reports are
    // ignored.
    guest.list();
    QPointer<FakeServiceBrowser> old = guest.discovery.browsers().constFirst();
    guest.room.setEnabled(false);
    guest.room.updateBrowsing();
    QVERIFY(old.isNull());
    QVERIFY(guest.room.nearby().isEmpty());
    QVERIFY(!guest.room.isBrowsing());
    guest.room.setEnabled(true);
    guest.room.updateBrowsing();
    QCOMPARE(guest.discovery.browseCount(), 2);
    QCOMPARE(listed(guest.room.nearby()), QStringList { "host-id:Lab" });

    // A room that does not discover never browses.
    BuddyTrustStore trust(std::nullopt);
    BuddyRoom quiet(QStringLiteral("q"), QStringLiteral("Q"), false, &trust);
    quiet.setServiceDiscovery(&guest.discovery);
    quiet.setEnabled(true);
    quiet.updateBrowsing();
    QVERIFY(!quiet.isBrowsing());
}

void TestBuddyRoomJoining::browserResolvesRememberedPlacesFirst()
{
    JoiningGuest guest;
    QCOMPARE(guest.discovery.browsers().constLast()->preferred(), QStringList());
    guest.trust.remember(hostID, hostKeyless, rememberedKey);
    guest.trust.remember(QStringLiteral("kim"), QStringLiteral("Kim"), rememberedKey);
    guest.trust.remember(QStringLiteral("bo"), QStringLiteral("Bo"), rememberedKey);
    guest.trust.rememberPlace(
        QStringLiteral("kim"), RoomPlace { QStringLiteral("Kim's room"), QStringLiteral("10.23.0.3"), 4000 });
    // A rejoin proves the key at the room's place, which is remembered; the browser made once
    // the guest is out of the room again resolves both places first.
    guest.joined(std::nullopt);
    QCOMPARE(guest.room.role(), BuddyRole::joined(hostID, hostKeyless));
    QVERIFY(!guest.room.isBrowsing());
    guest.room.leave();
    QVERIFY(guest.room.isBrowsing());
    QCOMPARE(guest.discovery.browsers().constLast()->preferred(),
        (QStringList { hostKeyless, QStringLiteral("Kim's room") }));
}

void TestBuddyRoomJoining::joinByCode()
{
    JoiningGuest guest;
    guest.tick(); // the own status is known before the join
    const NearbyRoom lab = guest.list();
    guest.room.join(lab);
    // No key, no code: only the code is asked for.
    QCOMPARE(guest.room.askingCode(), std::optional<NearbyRoom>(lab));
    QVERIFY(guest.connections.isEmpty());

    guest.room.setProblem(QStringLiteral("old line"));
    guest.room.join(lab, QStringLiteral("0042"));
    QCOMPARE(guest.dialled, (QList<QPair<QString, quint16>> { { QStringLiteral("fe80::23:a%zy-b"), 4242 } }));
    QVERIFY(guest.room.role() == BuddyRole::joining(QStringLiteral("Lab")));
    QCOMPARE(guest.room.askingCode(), std::nullopt);
    QCOMPARE(guest.room.problem(), std::nullopt);
    QVERIFY(guest.room.isBrowsing()); // the lobby's list stays current while joining

    HostEnd &host = guest.host();
    const BuddyMessage::Hello hello = host.open();
    QCOMPARE(host.heard.size(), 1);
    QVERIFY(!host.heard.at(0).second);
    QCOMPARE(hello.id, QStringLiteral("me"));
    QCOMPARE(hello.name, QStringLiteral("Mia"));
    QCOMPARE(hello.nonce.size(), 16);
    QVERIFY(!hello.trusted);

    host.challenge(hello, QByteArrayLiteral("0042"));
    QCOMPARE(host.heard.size(), 2);
    QVERIFY(host.heard.at(1).second);
    const auto *auth = host.heard.at(1).first.as<BuddyMessage::Auth>();
    QVERIFY(auth);
    QCOMPARE(auth->id, QStringLiteral("me"));
    QCOMPARE(auth->name, QStringLiteral("Mia"));
    QVERIFY(host.exchange->peerProves(auth->proof));

    host.send(host.welcome(QStringLiteral("  Lab\n")));
    QVERIFY(guest.room.role() == BuddyRole::joined(hostID, QStringLiteral("Lab")));
    // Both ends derived the same buddy key; none travelled.
    QCOMPARE(guest.trust.key(hostID), std::optional<QByteArray>(host.exchange->buddyKey()));
    QVERIFY(!guest.room.isBrowsing());
    QVERIFY(guest.room.nearby().isEmpty());
    // The own status went out at once, sealed.
    QCOMPARE(host.heard.size(), 3);
    QVERIFY(host.heard.at(2).second);
    QCOMPARE(host.heard.at(2).first.as<BuddyMessage::Status>()->status.id, QStringLiteral("me"));

    // The roster without ourselves, the host first and marked.
    host.send(BuddyMessage::Roster { { BuddyFixtures::status(hostID, QStringLiteral("Lab")),
        BuddyFixtures::status(QStringLiteral("me"), QStringLiteral("Mia")),
        BuddyFixtures::status(QStringLiteral("kim"), QStringLiteral("  Kim  ")) } });
    const QList<Buddy> &buddies = guest.room.buddies();
    QCOMPARE(buddies.size(), 2);
    QCOMPARE(buddies.at(0).status.id, hostID);
    QVERIFY(buddies.at(0).isHost);
    QCOMPARE(buddies.at(1).status.name, QStringLiteral("Kim"));
    QVERIFY(!buddies.at(1).isHost);
}

void TestBuddyRoomJoining::trustedJoinUsesTheKey()
{
    JoiningGuest guest;
    guest.trust.remember(hostID, QStringLiteral("Lab"), rememberedKey);
    guest.room.join(guest.list());
    HostEnd &host = guest.host();
    const BuddyMessage::Hello hello = host.open();
    QVERIFY(hello.trusted);
    host.challenge(hello, rememberedKey);
    QCOMPARE(host.heard.size(), 2); // the auth opened under the remembered key
    QSignalSpy remembered(&guest.trust, &BuddyTrustStore::buddiesChanged);
    host.send(host.welcome(QStringLiteral("Lab")));
    QVERIFY(guest.room.role().kind == BuddyRole::Kind::joined);
    QCOMPARE(remembered.size(), 0);
    QCOMPARE(guest.trust.key(hostID), std::optional<QByteArray>(rememberedKey));
}

void TestBuddyRoomJoining::joinChecksTheRoleAndAsksForTheCode()
{
    JoiningGuest guest;
    const NearbyRoom lab = guest.list();
    guest.room.setEnabled(false);
    guest.room.join(lab, QStringLiteral("1234"));
    QVERIFY(guest.connections.isEmpty());
    QCOMPARE(guest.room.askingCode(), std::nullopt);
    guest.room.setEnabled(true);

    guest.room.join(lab, QStringLiteral("1234"));
    QCOMPARE(guest.connections.size(), 1);
    // While joining (and so joined), another join does nothing at all.
    guest.room.join(lab, QStringLiteral("1234"));
    guest.room.join(lab);
    QCOMPARE(guest.connections.size(), 1);
    QCOMPARE(guest.room.askingCode(), std::nullopt);
}

void TestBuddyRoomJoining::denials_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("asksCode");

    // A rejoin refused by a room that never proved our key: it may be a look-alike, and the
    // user hears so before typing a code there.
    const QString notProven
        = QStringLiteral("Lab's room didn't prove it knows you. Type the code only if it's on their screen now.");
    QTest::newRow("wrong code") << false << int(BuddyDenial::wrongCode) << "That's not the code. Try again." << true;
    QTest::newRow("wrong code on a key") << true << int(BuddyDenial::wrongCode) << notProven << true;
    QTest::newRow("unknown buddy") << true << int(BuddyDenial::unknownBuddy) << notProven << true;
    QTest::newRow("full") << false << int(BuddyDenial::full) << "Lab's room is full." << false;
    QTest::newRow("full, trusted") << true << int(BuddyDenial::full) << "Lab's room is full." << false;
    QTest::newRow("closed") << false << int(BuddyDenial::closed) << "Lab's room just closed." << false;
    // Pairing from this address is paused at the host: the code was not judged, so the guest is
    // asked to wait, never told the code is wrong, and the entry stays for the next try.
    // With no wrong code of this guest's own behind it, the pause is the room's (a flood, someone
    // guessing): the guest hears so (pausedPairingSaysWhoseDoingItIs for the other case).
    QTest::newRow("paused") << false << int(BuddyDenial::tryLater) << busyPairing << true;
    // A one-click rejoin typed no code.
    QTest::newRow("paused, trusted") << true << int(BuddyDenial::tryLater)
                                     << "Lab's room is getting too many tries from the network. Try again in a moment."
                                     << false;
    // The host keeps an earlier pairing under our id until it forgets it.
    QTest::newRow("already paired") << false << int(BuddyDenial::alreadyPaired)
                                    << "Lab still remembers an earlier pairing with you. Ask them to forget you in "
                                       "Settings, then type the code again."
                                    << true;
    // Only a copy that speaks another version of the handshake says this.
    const QString otherVersion = QStringLiteral("Lab's room runs a version of ZU! that this one can't talk to.");
    QTest::newRow("other version") << false << int(BuddyDenial::otherVersion) << otherVersion << false;
    QTest::newRow("other version, trusted") << true << int(BuddyDenial::otherVersion) << otherVersion << false;
}

void TestBuddyRoomJoining::denials()
{
    QFETCH(bool, trusted);
    QFETCH(int, reason);
    QFETCH(QString, problem);
    QFETCH(bool, asksCode);

    JoiningGuest guest;
    if (trusted)
        guest.trust.remember(hostID, QStringLiteral("Lab"), rememberedKey);
    const NearbyRoom lab = guest.list();
    // One click with the key, or the code typed.
    guest.room.join(lab, trusted ? std::nullopt : std::optional<QString>(QStringLiteral("1234")));
    HostEnd &host = guest.host();
    const BuddyMessage::Hello hello = host.open();
    QCOMPARE(hello.trusted, trusted);
    if (BuddyDenial(reason) == BuddyDenial::wrongCode) { // found out at the auth
        host.challenge(hello, QByteArray("whatever the host thinks"));
        // A rejoining guest sees the host's proof fail and sends nothing sealed.
        QCOMPARE(host.unreadable, trusted ? 0 : 1);
    }
    host.send(BuddyMessage::Denied { BuddyDenial(reason) }, true);

    QVERIFY(guest.room.role() == BuddyRole::off());
    QCOMPARE(guest.room.problem(), std::optional<QString>(problem));
    QCOMPARE(guest.room.askingCode(), asksCode ? std::optional<NearbyRoom>(lab) : std::nullopt);
    QVERIFY(guest.connections.constFirst()->cancelled);
    // A refusal in a plain frame removes no remembered key.
    QCOMPARE(guest.trust.key(hostID).has_value(), trusted);
    QVERIFY(guest.room.isBrowsing());
}

void TestBuddyRoomJoining::plainRefusalKeepsTheKeyOnOffer_data()
{
    QTest::addColumn<int>("answer");
    // Anyone on the network can answer a rejoin so: none of it proves the room knows the key.
    QTest::newRow("plain unknownBuddy") << 0;
    QTest::newRow("plain wrongCode") << 1;
    QTest::newRow("a challenge without proof") << 2;
    QTest::newRow("a challenge with a wrong key's proof") << 3;
}

void TestBuddyRoomJoining::plainRefusalKeepsTheKeyOnOffer()
{
    QFETCH(int, answer);
    JoiningGuest guest;
    guest.trust.remember(hostID, QStringLiteral("Lab"), rememberedKey);
    const NearbyRoom lab = guest.list();
    guest.room.join(lab);
    HostEnd &refusing = guest.host();
    const BuddyMessage::Hello first = refusing.open();
    QVERIFY(first.trusted);
    if (answer < 2) {
        refusing.send(BuddyMessage::Denied { answer == 0 ? BuddyDenial::unknownBuddy : BuddyDenial::wrongCode }, true);
    } else {
        const QByteArray nonce(16, 'n');
        BuddyExchange wrong
            = BuddyExchange::rejoin(BuddyExchange::Role::host, QByteArray(32, '\x66'), first.id, hostID);
        QVERIFY(wrong.finish(first.share, first.nonce, nonce));
        refusing.send(BuddyMessage::Challenge {
            nonce, wrong.share(), answer == 2 ? std::nullopt : std::optional<QByteArray>(wrong.proof()) });
    }
    QVERIFY(guest.room.role() == BuddyRole::off());
    QCOMPARE(guest.room.problem(),
        std::optional<QString>(
            QStringLiteral("Lab's room didn't prove it knows you. Type the code only if it's on their screen now.")));
    QCOMPARE(guest.room.askingCode(), std::optional<NearbyRoom>(lab));
    QCOMPARE(guest.trust.key(hostID), std::optional<QByteArray>(rememberedKey));

    // The next click offers the key again: nothing was set aside.
    guest.room.join(lab);
    QCOMPARE(guest.connections.size(), 2);
    QVERIFY(guest.host().open().trusted);
    guest.host().send(BuddyMessage::Denied { BuddyDenial::unknownBuddy }, true);
    QVERIFY(guest.room.role() == BuddyRole::off());

    // A typed code pairs (the host really forgot us), and the new key replaces the old one.
    guest.room.join(lab, QStringLiteral("7777"));
    HostEnd &host = guest.host();
    const BuddyMessage::Hello hello = host.open();
    QVERIFY(!hello.trusted);
    host.challenge(hello, QByteArrayLiteral("7777"));
    host.send(host.welcome(QStringLiteral("Lab")));
    QVERIFY(guest.room.role().kind == BuddyRole::Kind::joined);
    QCOMPARE(guest.trust.key(hostID), std::optional<QByteArray>(host.exchange->buddyKey()));
    QVERIFY(guest.trust.key(hostID) != std::optional<QByteArray>(rememberedKey));
    QCOMPARE(guest.trust.buddies().size(), 1);
}

void TestBuddyRoomJoining::typedCodeToARoomThatRemembersUsRejoins()
{
    // The code entry showed after a rejoin no place proved; the host still remembers us and
    // refuses a new pairing: the key it knows is offered at once instead.
    JoiningGuest guest;
    guest.trust.remember(hostID, QStringLiteral("Lab"), rememberedKey);
    const NearbyRoom lab = guest.list();
    guest.room.join(lab, QStringLiteral("7777"));
    HostEnd &pairing = guest.host();
    QVERIFY(!pairing.open().trusted);
    pairing.send(BuddyMessage::Denied { BuddyDenial::alreadyPaired }, true);
    QCOMPARE(guest.connections.size(), 2);
    QVERIFY(guest.room.role() == BuddyRole::joining(hostKeyless));
    HostEnd &host = guest.host();
    const BuddyMessage::Hello hello = host.open();
    QVERIFY(hello.trusted);
    host.challenge(hello, rememberedKey);
    host.send(host.welcome(hostKeyless));
    QVERIFY(guest.room.role() == BuddyRole::joined(hostID, hostKeyless));
    QCOMPARE(guest.room.problem(), std::nullopt);
    QCOMPARE(guest.trust.key(hostID), std::optional<QByteArray>(rememberedKey));
}

void TestBuddyRoomJoining::sealedRefusalForgetsTheKey()
{
    JoiningGuest guest;
    guest.trust.remember(hostID, QStringLiteral("Lab"), rememberedKey);
    const NearbyRoom lab = guest.list();
    guest.room.join(lab);
    HostEnd &host = guest.host();
    host.challenge(host.open(), rememberedKey);
    // Only the host that holds our key can seal this refusal.
    const auto sealed = BuddySeal::seal(
        BuddyMessage(BuddyMessage::Denied { BuddyDenial::unknownBuddy }).toJson(), host.link->keys()->send, 1);
    QVERIFY(sealed);
    guest.connections.constFirst()->arrive(BuddyWire::frame(BuddyWire::Kind::sealed, *sealed));
    QVERIFY(guest.room.role() == BuddyRole::off());
    QCOMPARE(guest.room.problem(),
        std::optional<QString>(QStringLiteral("Lab doesn't remember you. Type the code on their screen.")));
    QCOMPARE(guest.room.askingCode(), std::optional<NearbyRoom>(lab));
    QCOMPARE(guest.trust.key(hostID), std::nullopt);
}

void TestBuddyRoomJoining::badHandshakeEndsTheJoin_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("short host nonce") << 0;
    QTest::newRow("second challenge") << 1;
    QTest::newRow("welcome from another host") << 2;
    QTest::newRow("host hangs up") << 3;
    QTest::newRow("plain welcome is ignored, then the host hangs up") << 4;
}

void TestBuddyRoomJoining::badHandshakeEndsTheJoin()
{
    QFETCH(int, fault);
    JoiningGuest guest;
    guest.room.join(guest.list(), QStringLiteral("1234"));
    HostEnd &host = guest.host();
    const BuddyMessage::Hello hello = host.open();
    const QByteArray secret = QByteArrayLiteral("1234");
    switch (fault) {
    case 0:
        host.challenge(hello, secret, 15);
        break;
    case 1:
        host.challenge(hello, secret);
        host.send(BuddyMessage::Challenge { QByteArray(16, 'x') });
        break;
    case 2:
        host.challenge(hello, secret);
        host.send(host.welcome(QStringLiteral("Lab"), QStringLiteral("impostor")));
        QVERIFY(!guest.trust.key(QStringLiteral("impostor")));
        break;
    case 3:
        guest.connections.constFirst()->hangUp();
        break;
    case 4:
        // Only a welcome in a sealed frame counts; the link itself already drops a plain one.
        QVERIFY(guest.room.role().kind == BuddyRole::Kind::joining);
        guest.connections.constFirst()->hangUp();
        break;
    }
    // A room reached that hangs up without a word may only be busy: it is tried again until
    // the join's bound.
    for (int step = 0; step < 300 && guest.room.role().kind == BuddyRole::Kind::joining; ++step) {
        if (guest.connections.constLast() && !guest.connections.constLast()->cancelled) {
            guest.connections.constLast()->becomeReady();
            guest.connections.constLast()->hangUp();
        }
        guest.advance(100);
        guest.tick();
    }
    QVERIFY(guest.room.role() == BuddyRole::off());
    // A broken handshake is not a room to reach.
    QCOMPARE(guest.room.problem(),
        std::optional<QString>(fault >= 3 ? noAnswer : QStringLiteral("Couldn't reach Lab's room.")));
    QVERIFY(guest.connections.constFirst()->cancelled);
}

void TestBuddyRoomJoining::joinGivesUpAfterTenSeconds_data()
{
    QTest::addColumn<bool>("connects");
    QTest::addColumn<qint64>("limitMs");
    QTest::addColumn<QString>("problem");
    QTest::newRow("connected, silent") << true << BuddyRoom::placeLimitMs
                                       << QStringLiteral(
                                              "Lab's room didn't answer: it may be busy. Try again in a moment.");
    // An address the room has left: given up long before the silent room's limit.
    QTest::newRow("never connected") << false << BuddyRoom::connectLimitMs
                                     << QStringLiteral("Couldn't reach Lab's room.");
}

void TestBuddyRoomJoining::joinGivesUpAfterTenSeconds()
{
    QFETCH(bool, connects);
    QFETCH(qint64, limitMs);
    QFETCH(QString, problem);
    JoiningGuest guest;
    guest.room.join(guest.list(), QStringLiteral("1234"));
    if (connects)
        guest.connections.constFirst()->becomeReady();
    guest.advance(limitMs);
    guest.tick();
    QVERIFY(guest.room.role().kind == BuddyRole::Kind::joining);
    guest.advance(1);
    guest.tick();
    QVERIFY(guest.room.role() == BuddyRole::off());
    QCOMPARE(guest.room.problem(), std::optional<QString>(problem));
    QVERIFY(guest.connections.constFirst()->cancelled);
}

void TestBuddyRoomJoining::guestWaitsOutlastTheWallClockSetBack_data()
{
    QTest::addColumn<bool>("joined");
    QTest::addColumn<qint64>("limitMs");
    QTest::addColumn<QString>("problem");
    QTest::newRow("a rejoin's address that never answers")
        << false << BuddyRoom::connectLimitMs << QStringLiteral("Couldn't reach Lab's room.");
    QTest::newRow("the host's silence") << true << qint64(45 * 1000)
                                        << QStringLiteral("Lost Lab's room. I'll rejoin when it's back.");
}

void TestBuddyRoomJoining::guestWaitsOutlastTheWallClockSetBack()
{
    QFETCH(bool, joined);
    QFETCH(qint64, limitMs);
    QFETCH(QString, problem);
    JoiningGuest guest;
    if (joined) {
        guest.joined();
        // Not listed any more, else it would be rejoined at once.
        guest.discovery.setResults({});
    } else {
        guest.trust.remember(hostID, hostKeyless, rememberedKey);
        guest.room.join(guest.list());
    }
    guest.clock.advance(-3600);
    guest.tick();
    guest.advance(limitMs);
    guest.tick();
    QVERIFY(guest.room.role().kind != BuddyRole::Kind::off);
    guest.advance(1);
    guest.tick();
    QVERIFY(guest.room.role() == BuddyRole::off());
    QCOMPARE(guest.room.problem(), std::optional<QString>(problem));
}

namespace {

// How an address of the room fails a join.
enum class Fails { refused, blackHoled, silent, hangsUp };

void fail(FakeBuddyConnection *connection, Fails way)
{
    switch (way) {
    case Fails::refused:
        connection->hangUp();
        return;
    case Fails::blackHoled:
        return;
    case Fails::silent:
        connection->becomeReady();
        return;
    case Fails::hangsUp:
        connection->becomeReady();
        connection->hangUp();
        return;
    }
}

} // namespace

void TestBuddyRoomJoining::triesEveryAddressOfTheRoom_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<int>("fails");
    const QList<QPair<const char *, Fails>> ways { { "refused", Fails::refused }, { "black-holed", Fails::blackHoled },
        { "reached, silent", Fails::silent }, { "reached, hangs up", Fails::hangsUp } };
    for (const auto &[name, way] : ways) {
        QTest::addRow("code, first address %s", name) << false << int(way);
        QTest::addRow("key, first address %s", name) << true << int(way);
    }
}

void TestBuddyRoomJoining::triesEveryAddressOfTheRoom()
{
    QFETCH(bool, trusted);
    QFETCH(int, fails);
    JoiningGuest guest;
    if (trusted)
        guest.trust.remember(hostID, hostKeyless, rememberedKey);
    // One advertisement resolved over IPv6 (listed first, as Avahi lists it) and IPv4.
    const DiscoveredService lab = service(hostID, hostKeyless, hostKeyless);
    guest.discovery.setResults({ at(lab, QStringLiteral("::1")), at(lab, QStringLiteral("127.0.0.1")) });
    QCOMPARE(guest.room.nearby().size(), 1);
    const NearbyRoom listed = guest.room.nearby().constFirst();
    QVERIFY(listed.lookAlikes.isEmpty());
    QCOMPARE(listed.address, QStringLiteral("::1"));
    QCOMPARE(listed.moreAddresses, QStringList { QStringLiteral("127.0.0.1") });

    guest.room.join(listed, trusted ? std::nullopt : std::optional<QString>(QStringLiteral("1234")));
    QCOMPARE(dialledAddresses(guest.dialled), QStringList { QStringLiteral("::1") });
    const QPointer<FakeBuddyConnection> first = guest.connections.constFirst();
    fail(first, Fails(fails));
    // An address that has not answered in a moment does not hold up the next one.
    guest.advance(BuddyRoom::nextPlaceAfterMs);
    guest.tick();
    QCOMPARE(dialledAddresses(guest.dialled).mid(0, 2),
        (QStringList { QStringLiteral("::1"), QStringLiteral("127.0.0.1") }));
    QVERIFY(guest.room.role() == BuddyRole::joining(hostKeyless));

    HostEnd host(guest.connections.at(1));
    const BuddyMessage::Hello hello = host.open();
    QCOMPARE(hello.trusted, trusted);
    host.challenge(hello, trusted ? rememberedKey : QByteArrayLiteral("1234"));
    host.send(host.welcome(hostKeyless));
    QVERIFY(guest.room.role() == BuddyRole::joined(hostID, hostKeyless));
    QCOMPARE(guest.room.problem(), std::nullopt);
    // The addresses that did not answer are let go (one that hung up may have been dialled
    // again meanwhile), and nothing more is dialled once in.
    for (const QPointer<FakeBuddyConnection> &connection : std::as_const(guest.connections))
        QVERIFY(!connection || connection == guest.connections.at(1) || connection->cancelled);
    const qsizetype dialled = guest.dialled.size();
    guest.advance(BuddyRoom::placeLimitMs + 1);
    guest.tick();
    QCOMPARE(guest.dialled.size(), dialled);
    QVERIFY(guest.room.role().kind == BuddyRole::Kind::joined);
}

void TestBuddyRoomJoining::silentPlacesCostLittle_data()
{
    QTest::addColumn<bool>("connects");
    QTest::addColumn<qint64>("momentMs");
    // A room answers a hello within a round trip: a place that took the connection and says
    // nothing has the shorter moment.
    QTest::newRow("taking the connection") << true << BuddyRoom::silentAfterMs;
    QTest::newRow("never taking it") << false << BuddyRoom::nextPlaceAfterMs;
}

void TestBuddyRoomJoining::silentPlacesCostLittle()
{
    QFETCH(bool, connects);
    QFETCH(qint64, momentMs);
    // Three look-alikes that never say a word, listed before the real room: a one-click rejoin
    // reaches the real one after a short moment, not after each one's time limit.
    JoiningGuest guest;
    guest.trust.remember(hostID, hostKeyless, rememberedKey);
    const DiscoveredService real = service(hostID, hostKeyless, hostKeyless);
    guest.discovery.setResults({ at(real, QStringLiteral("127.0.0.2"), QStringLiteral("Lab #2")),
        at(real, QStringLiteral("127.0.0.3"), QStringLiteral("Lab #3")),
        at(real, QStringLiteral("127.0.0.4"), QStringLiteral("Lab #4")), at(real, QStringLiteral("127.0.0.1")) });
    QCOMPARE(guest.room.nearby().size(), 1);
    QCOMPARE(guest.room.nearby().constFirst().lookAlikes.size(), 3);

    const QDateTime clicked = guest.clock.now();
    guest.room.join(guest.room.nearby().constFirst());
    const QStringList places { QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"), QStringLiteral("127.0.0.4"),
        QStringLiteral("127.0.0.1") };
    // The heartbeat's clock moves in small steps; each silent place connects (or not) and says
    // nothing.
    while (guest.dialled.size() < places.size() && clicked.msecsTo(guest.clock.now()) < BuddyRoom::placeLimitMs) {
        if (connects && guest.connections.constLast()->writes.isEmpty())
            guest.connections.constLast()->becomeReady();
        guest.advance(10);
        guest.tick();
    }
    QCOMPARE(dialledAddresses(guest.dialled), places);
    // The first has a moment alone; the others go side by side.
    QCOMPARE(clicked.msecsTo(guest.clock.now()), momentMs);

    HostEnd &host = guest.host();
    host.challenge(host.open(), rememberedKey);
    host.send(host.welcome(hostKeyless));
    QVERIFY(guest.room.role() == BuddyRole::joined(hostID, hostKeyless));
    QCOMPARE(guest.room.problem(), std::nullopt);
    // The look-alikes heard a hello each and are let go.
    for (int i = 0; i < 3; ++i)
        QVERIFY(!guest.connections.at(i) || guest.connections.at(i)->cancelled);
}

void TestBuddyRoomJoining::cutAddressIsTriedAgain_data()
{
    QTest::addColumn<bool>("remembered");
    // A code typed for the row: empty for a one-click rejoin.
    QTest::addColumn<QString>("code");
    QTest::newRow("where the key was proved last time") << true << QString();
    // Anyone can advertise the room's id at any address: a place that never proved the key is
    // dialled once a click, so a click costs a third party there one connection.
    QTest::newRow("a place that never proved it") << false << QString();
    // A typed code goes to the row's own place only, which the user chose.
    QTest::newRow("a typed code") << false << QStringLiteral("1234");
}

void TestBuddyRoomJoining::cutAddressIsTriedAgain()
{
    QFETCH(bool, remembered);
    QFETCH(QString, code);
    // A room flooded with connections gives seats up without a word: the place that proved the
    // key last time (or the one a code was typed for) is dialled again a little later, each time
    // twice as late, while the join's bound lasts.
    JoiningGuest guest;
    guest.trust.remember(hostID, hostKeyless, rememberedKey);
    const NearbyRoom lab = guest.list();
    if (remembered)
        guest.trust.rememberPlace(hostID, RoomPlace { lab.endpoint, lab.address, lab.port });
    guest.room.join(lab, code.isEmpty() ? std::nullopt : std::optional<QString>(code));
    const QDateTime clicked = guest.clock.now();
    QList<qint64> dialledAt { 0 };
    while (guest.room.role().kind == BuddyRole::Kind::joining && clicked.msecsTo(guest.clock.now()) < 60 * 1000) {
        if (guest.connections.size() > dialledAt.size())
            dialledAt.append(clicked.msecsTo(guest.clock.now()));
        FakeBuddyConnection *latest = guest.connections.constLast();
        if (latest && !latest->cancelled) {
            latest->becomeReady();
            latest->hangUp();
        }
        guest.advance(10);
        guest.tick();
    }
    const qint64 step = BuddyRoom::nextPlaceAfterMs;
    const QList<qint64> expected = remembered || !code.isEmpty()
        ? QList<qint64> { 0, step, 3 * step, 7 * step, 15 * step, 31 * step }
        : QList<qint64> { 0 };
    QCOMPARE(dialledAt, expected);
    QCOMPARE(guest.room.problem(), std::optional<QString>(noAnswer));
    if (!remembered)
        return;

    // Cut once, then let in.
    guest.room.join(guest.list());
    const qsizetype before = guest.connections.size();
    guest.connections.constLast()->becomeReady();
    guest.connections.constLast()->hangUp();
    guest.advance(step);
    guest.tick();
    QCOMPARE(guest.connections.size(), before + 1);
    HostEnd &host = guest.host();
    host.challenge(host.open(), rememberedKey);
    host.send(host.welcome(hostKeyless));
    QVERIFY(guest.room.role() == BuddyRole::joined(hostID, hostKeyless));
}

namespace {

// What a guest remembers of where the real room proved its key last time.
enum class Remembered { nothing, thePlace, theAddress, theService };

} // namespace

void TestBuddyRoomJoining::crowdOfLookAlikesCostsTheRealRoomLittle_data()
{
    QTest::addColumn<int>("lookAlikes");
    // How many machines (addresses) the look-alikes are advertised from.
    QTest::addColumn<int>("machines");
    QTest::addColumn<bool>("listedFirst");
    // Look-alikes that take the connection and never answer, or that never take it.
    QTest::addColumn<bool>("blackHoled");
    QTest::addColumn<int>("remembered");
    const int nothing = int(Remembered::nothing);
    QTest::newRow("45 from one machine listed first") << 45 << 1 << true << false << nothing;
    QTest::newRow("45 from as many machines listed first") << 45 << 45 << true << false << nothing;
    QTest::newRow("1,000 from one machine listed first") << 1000 << 1 << true << false << nothing;
    // The worst: no memory of the room, and every look-alike on a machine of its own.
    QTest::newRow("1,000 from as many machines listed first") << 1000 << 1000 << true << false << nothing;
    QTest::newRow("1,000 black-holed listed first") << 1000 << 1000 << true << true << nothing;
    QTest::newRow("1,000 listed after the room") << 1000 << 1000 << false << false << nothing;
    QTest::newRow("1,000 listed first, the place remembered")
        << 1000 << 1000 << true << false << int(Remembered::thePlace);
    QTest::newRow("1,000 listed first, the room reopened on another port")
        << 1000 << 1000 << true << false << int(Remembered::theAddress);
    QTest::newRow("1,000 listed first, the room moved, its name remembered")
        << 1000 << 1000 << true << false << int(Remembered::theService);
}

void TestBuddyRoomJoining::crowdOfLookAlikesCostsTheRealRoomLittle()
{
    QFETCH(int, lookAlikes);
    QFETCH(int, machines);
    QFETCH(bool, listedFirst);
    QFETCH(bool, blackHoled);
    QFETCH(int, remembered);
    JoiningGuest guest;
    guest.trust.remember(hostID, hostKeyless, rememberedKey);
    const QString real = QStringLiteral("10.23.0.1");
    switch (Remembered(remembered)) {
    case Remembered::nothing:
        break;
    case Remembered::thePlace:
        guest.trust.rememberPlace(hostID, RoomPlace { hostKeyless, real, 4242 });
        break;
    case Remembered::theAddress:
        guest.trust.rememberPlace(hostID, RoomPlace { hostKeyless, real, 4000 });
        break;
    case Remembered::theService:
        guest.trust.rememberPlace(hostID, RoomPlace { hostKeyless, QStringLiteral("10.23.0.9"), 4000 });
        break;
    }
    const DiscoveredService lab = service(hostID, hostKeyless, hostKeyless);
    QList<DiscoveredService> crowd;
    for (int i = 0; i < lookAlikes; ++i) {
        const int machine = i % machines;
        DiscoveredService copy = at(lab,
            QStringLiteral("10.9.") + QString::number(machine / 250) + QLatin1Char('.')
                + QString::number(machine % 250 + 1),
            QStringLiteral("Lab #") + QString::number(i + 2));
        copy.port = quint16(5000 + i);
        crowd.append(copy);
    }
    const DiscoveredService room = at(lab, real);
    guest.discovery.setResults(listedFirst ? crowd + QList { room } : QList { room } + crowd);
    QCOMPARE(guest.room.nearby().size(), 1);
    QCOMPARE(guest.room.nearby().constFirst().lookAlikes.size(), lookAlikes);

    // A click dials a few dozen places at most; each later one dials first those earlier ones
    // did not, so past a larger crowd the user clicks again.
    const int clicksAllowed = lookAlikes / BuddyRoom::placesPerJoin + 1;
    QDateTime clicked;
    int clicks = 0;
    std::vector<std::unique_ptr<HostEnd>> hosts;
    qsizetype handled = 0;
    qsizetype mostOpen = 0;
    qsizetype dialledBefore = 0;
    // The places a click dialled that took the connection or never answered: the port the room had
    // before refuses at once, which costs the click none of its places.
    const auto counted = [&] {
        qsizetype places = 0;
        for (qsizetype i = dialledBefore; i < guest.dialled.size(); ++i)
            places += guest.dialled.at(i).first == real && guest.dialled.at(i).second != 4242 ? 0 : 1;
        return places;
    };
    while (clicks < clicksAllowed && guest.room.role().kind != BuddyRole::Kind::joined) {
        QVERIFY(guest.room.role() == BuddyRole::off());
        QVERIFY2(counted() <= BuddyRoom::placesPerJoin, qPrintable(QString::number(counted())));
        dialledBefore = guest.dialled.size();
        ++clicks;
        clicked = guest.clock.now();
        guest.room.join(guest.room.nearby().constFirst());
        while (guest.room.role().kind == BuddyRole::Kind::joining && clicked.msecsTo(guest.clock.now()) < 30 * 1000) {
            for (; handled < guest.connections.size(); ++handled) {
                FakeBuddyConnection *connection = guest.connections.at(handled);
                if (guest.dialled.at(handled) == qMakePair(real, quint16(4242))) {
                    hosts.push_back(std::make_unique<HostEnd>(connection));
                    HostEnd &host = *hosts.back();
                    host.challenge(host.open(), rememberedKey);
                    host.send(host.welcome(hostKeyless));
                } else if (guest.dialled.at(handled).first == real) {
                    // The port the room had before it reopened: nothing listens there.
                    connection->hangUp();
                } else if (!blackHoled) {
                    connection->becomeReady();
                }
            }
            // An earlier click's connections were all let go as it ended (looked at below).
            qsizetype open = 0;
            for (qsizetype i = dialledBefore; i < guest.connections.size(); ++i) {
                const QPointer<FakeBuddyConnection> &connection = guest.connections.at(i);
                open += connection && !connection->cancelled ? 1 : 0;
            }
            mostOpen = std::max(mostOpen, open);
            if (guest.room.role().kind != BuddyRole::Kind::joining)
                break;
            // Past its first second a click that has not got in only waits for the places it
            // dialled to run out of time: looked at every 100 ms rather than 10, which spares the
            // clicks before the last one nine tenths of their turns.
            guest.advance(clicked.msecsTo(guest.clock.now()) < 1000 ? 10 : 100);
            guest.tick();
        }
    }
    const qint64 tookMs = clicked.msecsTo(guest.clock.now());
    QVERIFY2(guest.room.role() == BuddyRole::joined(hostID, hostKeyless),
        qPrintable(guest.room.problem().value_or(QString())));
    QVERIFY2(counted() <= BuddyRoom::placesPerJoin, qPrintable(QString::number(counted())));
    // With the room's address remembered, listed first, or behind look-alikes from one machine,
    // one click. A remembered name proves nothing and counts for nothing.
    const bool addressRemembered
        = Remembered(remembered) == Remembered::thePlace || Remembered(remembered) == Remembered::theAddress;
    if (addressRemembered || !listedFirst || lookAlikes < BuddyRoom::placesPerJoin || machines == 1)
        QCOMPARE(clicks, 1);
    qInfo("in at click %d", clicks);
    // Look-alikes that take the connection and say nothing cost little more than the time to
    // connect: the real room past a thousand of them within half a second of the click that gets
    // in. Those that never take it have their whole first moments.
    QVERIFY2(tookMs < (blackHoled ? 3000 : 500), qPrintable(QString::number(tookMs)));
    QVERIFY2(mostOpen <= BuddyRoom::openAtOnce, qPrintable(QString::number(mostOpen)));
    // The room is dialled once, and first where it proved the key before (or shares the address
    // that did); the place remembered goes first whether listed or not.
    QCOMPARE(hosts.size(), std::size_t(1));
    if (addressRemembered || (!listedFirst && Remembered(remembered) == Remembered::nothing))
        QCOMPARE(guest.dialled.constFirst().first, real);
    if (Remembered(remembered) == Remembered::theService)
        QCOMPARE(guest.dialled.constFirst(), qMakePair(QStringLiteral("10.23.0.9"), quint16(4000)));
    // Look-alikes from one machine wait behind one another: the room comes second.
    if (machines == 1)
        QCOMPARE(guest.dialled.at(1).first, real);
    // No place is dialled twice in a click.
    const QList<QPair<QString, quint16>> lastClick = guest.dialled.mid(dialledBefore);
    const QSet<QPair<QString, quint16>> lastPlaces(lastClick.cbegin(), lastClick.cend());
    QCOMPARE(lastPlaces.size(), lastClick.size());
    // Every look-alike is let go; the place that proved the key is remembered for next time.
    for (const QPointer<FakeBuddyConnection> &connection : std::as_const(guest.connections))
        QVERIFY(!connection || connection == hosts.front()->guest || connection->cancelled);
    QCOMPARE(guest.trust.place(hostID), std::optional<RoomPlace>(RoomPlace { hostKeyless, real, 4242 }));
}

namespace {

// How a look-alike answers a rejoin's hello without proving the key.
enum class Unproven { unknownBuddy, wrongCode, challengeWithoutProof, wrongKeysProof };

void answerUnproven(HostEnd &end, const BuddyMessage::Hello &hello, Unproven answer)
{
    switch (answer) {
    case Unproven::unknownBuddy:
        end.send(BuddyMessage::Denied { BuddyDenial::unknownBuddy }, true);
        return;
    case Unproven::wrongCode:
        end.send(BuddyMessage::Denied { BuddyDenial::wrongCode }, true);
        return;
    case Unproven::challengeWithoutProof:
    case Unproven::wrongKeysProof: {
        const QByteArray nonce(16, 'n');
        BuddyExchange wrong
            = BuddyExchange::rejoin(BuddyExchange::Role::host, QByteArray(32, '\x66'), hello.id, hostID);
        wrong.finish(hello.share, hello.nonce, nonce);
        end.send(BuddyMessage::Challenge { nonce, wrong.share(),
            answer == Unproven::challengeWithoutProof ? std::nullopt : std::optional<QByteArray>(wrong.proof()) });
        return;
    }
    }
}

} // namespace

void TestBuddyRoomJoining::roomReopenedElsewhereIsReachedAtTheFirstClick_data()
{
    // A stranger's adverts of the room's id at closed ports of the room's first and second
    // address, listed before the room's own.
    QTest::addColumn<int>("atFirst");
    QTest::addColumn<int>("atSecond");
    // How many connections the room cuts without a word (a flood) before it answers one.
    QTest::addColumn<int>("cuts");
    QTest::newRow("60 + 20 stale adverts at its addresses") << 60 << 20 << 0;
    // More than a click dials: being refused, they cost the click none of its places either.
    QTest::newRow("60 stale adverts at each of its addresses") << 60 << 60 << 0;
    QTest::newRow("its first connection cut in a flood") << 0 << 0 << 1;
    QTest::newRow("60 stale adverts, then cut twice") << 60 << 0 << 2;
}

void TestBuddyRoomJoining::roomReopenedElsewhereIsReachedAtTheFirstClick()
{
    QFETCH(int, atFirst);
    QFETCH(int, atSecond);
    QFETCH(int, cuts);
    JoiningGuest guest;
    guest.trust.remember(hostID, hostKeyless, rememberedKey);
    const QString first = QStringLiteral("10.23.0.1");
    const QString second = QStringLiteral("fd23::1");
    // The key was proved at the first address, on the port the room had before.
    guest.trust.rememberPlace(hostID, RoomPlace { QStringLiteral("Zy 1"), first, 4000 });
    const DiscoveredService lab = service(hostID, hostKeyless, QStringLiteral("Zy 2"));
    QList<DiscoveredService> results;
    for (int i = 0; i < atFirst + atSecond; ++i) {
        DiscoveredService stale
            = at(lab, i < atFirst ? first : second, QStringLiteral("Zy stale ") + QString::number(i));
        stale.port = quint16(5000 + i);
        results.append(stale);
    }
    results.append(at(lab, first));
    if (atSecond > 0)
        results.append(at(lab, second));
    guest.discovery.setResults(results);
    QCOMPARE(guest.room.nearby().size(), 1);

    const QDateTime clicked = guest.clock.now();
    guest.room.join(guest.room.nearby().constFirst());
    std::unique_ptr<HostEnd> room;
    int cutsLeft = cuts;
    for (qsizetype handled = 0;
         guest.room.role().kind == BuddyRole::Kind::joining && clicked.msecsTo(guest.clock.now()) < 30 * 1000;) {
        for (; handled < guest.connections.size(); ++handled) {
            FakeBuddyConnection *connection = guest.connections.at(handled);
            if (!connection || guest.dialled.at(handled).second != 4242) {
                // Nothing listens there: refused at once.
                if (connection)
                    connection->hangUp();
            } else if (cutsLeft > 0) {
                --cutsLeft;
                connection->becomeReady();
                connection->hangUp();
            } else if (!room) {
                room = std::make_unique<HostEnd>(connection);
                room->challenge(room->open(), rememberedKey);
                room->send(room->welcome(hostKeyless));
            }
        }
        guest.advance(10);
        guest.tick();
    }
    QVERIFY2(guest.room.role() == BuddyRole::joined(hostID, hostKeyless),
        qPrintable(guest.room.problem().value_or(QStringLiteral("(no line)"))));
    QCOMPARE(guest.dialled.constFirst(), qMakePair(first, quint16(4000)));
    // The place is remembered for next time.
    QCOMPARE(guest.trust.place(hostID)->port, quint16(4242));
}

void TestBuddyRoomJoining::rememberedRoomKeepsARowWhileNotListed()
{
    JoiningGuest guest;
    const QString real = QStringLiteral("10.23.0.1");
    // Paired, but never let in anywhere yet: nothing to dial, no row.
    guest.trust.remember(hostID, hostKeyless, rememberedKey);
    QVERIFY(guest.room.nearby().isEmpty());
    // Once the key was proved at a place, the room keeps a row there while nothing lists it.
    guest.trust.rememberPlace(hostID, RoomPlace { QStringLiteral("Zy 1"), real, 4242 });
    guest.discovery.setResults({ service(QStringLiteral("kim"), QStringLiteral("Kim"), QStringLiteral("Zy 9")) });
    QCOMPARE(listed(guest.room.nearby()), (QStringList { "kim:Kim", "host-id:Lab" }));
    const NearbyRoom away = guest.room.nearby().constLast();
    QVERIFY(!away.listed);
    QVERIFY(guest.room.nearby().constFirst().listed);
    QCOMPARE(away.address, real);
    QCOMPARE(away.port, quint16(4242));

    // Its click dials there and gets in.
    guest.room.join(away);
    QCOMPARE(guest.dialled, (QList<QPair<QString, quint16>> { { real, 4242 } }));
    HostEnd &host = guest.host();
    host.challenge(host.open(), rememberedKey);
    host.send(host.welcome(hostKeyless));
    QVERIFY(guest.room.role() == BuddyRole::joined(hostID, hostKeyless));
    guest.room.leave();

    // Listed again: one row, the listed one.
    guest.discovery.setResults({ at(service(hostID, hostKeyless, QStringLiteral("Zy 2")), real) });
    QCOMPARE(listed(guest.room.nearby()), QStringList { "host-id:Lab" });
    QVERIFY(guest.room.nearby().constFirst().listed);
    // Not listed, after a loss: the row stays, but the room is not rejoined by itself, as nothing
    // says it is back.
    guest.joined(std::nullopt);
    QVERIFY(guest.room.role() == BuddyRole::joined(hostID, hostKeyless));
    const qsizetype dialled = guest.dialled.size();
    guest.discovery.setResults({});
    guest.connections.constLast()->hangUp();
    QVERIFY(guest.room.role() == BuddyRole::off());
    guest.discovery.setResults({});
    QCOMPARE(listed(guest.room.nearby()), QStringList { "host-id:Lab" });
    QCOMPARE(guest.dialled.size(), dialled);
    QVERIFY(guest.room.role() == BuddyRole::off());

    // Forgotten: the row goes.
    guest.trust.forget(hostID);
    QVERIFY(guest.room.nearby().isEmpty());
}

void TestBuddyRoomJoining::roomListedDuringTheJoinIsDialled_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("remembered");
    const QList<QPair<const char *, Unproven>> answers { { "plain unknownBuddy", Unproven::unknownBuddy },
        { "plain wrongCode", Unproven::wrongCode }, { "a challenge without proof", Unproven::challengeWithoutProof },
        { "a wrong key's proof", Unproven::wrongKeysProof } };
    for (const auto &[name, answer] : answers) {
        QTest::addRow("%s, the room's place remembered", name) << int(answer) << true;
        QTest::addRow("%s, nothing remembered", name) << int(answer) << false;
    }
}

void TestBuddyRoomJoining::roomListedDuringTheJoinIsDialled()
{
    QFETCH(int, answer);
    QFETCH(bool, remembered);
    JoiningGuest guest;
    guest.trust.remember(hostID, hostKeyless, rememberedKey);
    const QString real = QStringLiteral("10.23.0.1");
    const QString stranger = QStringLiteral("10.66.0.1");
    // The room proved the key as "Lab" last time; it reopened as "Lab #2" on a new port while a
    // stranger took the name, with a hundred more look-alikes of its own.
    if (remembered)
        guest.trust.rememberPlace(hostID, RoomPlace { hostKeyless, real, 4000 });
    const DiscoveredService lab = service(hostID, hostKeyless, hostKeyless);
    QList<DiscoveredService> crowd { at(lab, stranger) };
    for (int i = 0; i < 100; ++i) {
        DiscoveredService copy = at(lab, stranger, QStringLiteral("Lab #") + QString::number(i + 3));
        copy.port = quint16(5000 + i);
        crowd.append(copy);
    }
    guest.discovery.setResults(crowd);
    const QPointer<FakeServiceBrowser> browser = guest.discovery.browsers().constFirst();
    // The room's advertisement was heard and is still being resolved.
    browser->setUnresolvedCount(1);

    const QDateTime clicked = guest.clock.now();
    guest.room.join(guest.room.nearby().constFirst());
    std::vector<std::unique_ptr<HostEnd>> ends;
    bool roomOpen = true;
    const auto answerAll = [&] {
        while (ends.size() < std::size_t(guest.connections.size())) {
            ends.push_back(std::make_unique<HostEnd>(guest.connections.at(qsizetype(ends.size()))));
            HostEnd &end = *ends.back();
            const QPair<QString, quint16> dialled = guest.dialled.at(qsizetype(ends.size()) - 1);
            if (dialled == qMakePair(real, quint16(4242)) && roomOpen) {
                end.challenge(end.open(), rememberedKey);
                end.send(end.welcome(hostKeyless));
            } else if (dialled.first == real) {
                // The port the room had before it reopened, or the room closed.
                fail(guest.connections.at(qsizetype(ends.size()) - 1), Fails::refused);
            } else {
                answerUnproven(end, end.open(), Unproven(answer));
            }
        }
    };
    for (int step = 0; step < 200; ++step) {
        answerAll();
        guest.advance(10);
        guest.tick();
    }
    // Every look-alike dialled answered without proof; the join waits for the browser.
    QVERIFY2(
        guest.room.role() == BuddyRole::joining(hostKeyless), qPrintable(guest.room.problem().value_or(QString())));
    QCOMPARE(guest.room.problem(), std::nullopt);
    QVERIFY(!guest.dialled.isEmpty());
    QVERIFY(!guest.dialled.contains(qMakePair(real, quint16(4242))));
    // Where the key was proved last time is dialled first, listed or not.
    if (remembered)
        QCOMPARE(guest.dialled.constFirst(), qMakePair(real, quint16(4000)));

    // The room's advertisement resolved: dialled at once, and in.
    DiscoveredService room = at(lab, real, QStringLiteral("Lab #2"));
    guest.discovery.setResults(crowd + QList { room });
    browser->setUnresolvedCount(0);
    QCOMPARE(guest.dialled.constLast().first, real);
    answerAll();
    QVERIFY2(guest.room.role() == BuddyRole::joined(hostID, hostKeyless),
        qPrintable(guest.room.problem().value_or(QString())));
    QVERIFY(clicked.msecsTo(guest.clock.now()) < BuddyRoom::joinLimitMs);
    QCOMPARE(guest.trust.key(hostID), std::optional<QByteArray>(rememberedKey));
    QCOMPARE(guest.trust.place(hostID), std::optional<RoomPlace>(RoomPlace { QStringLiteral("Lab #2"), real, 4242 }));

    // With nothing left to resolve and the room closed, the same crowd ends the join within its
    // bound: the place that proved the key is dialled first though no advert lists it, and the
    // user reads that the room could not be reached.
    guest.room.leave();
    roomOpen = false;
    guest.discovery.setResults(crowd);
    const qsizetype lastClick = guest.dialled.size();
    guest.room.join(guest.room.nearby().constFirst());
    for (int step = 0; step < 50 && guest.room.role().kind == BuddyRole::Kind::joining; ++step) {
        answerAll();
        guest.advance(10);
        guest.tick();
    }
    QVERIFY(guest.room.role() == BuddyRole::off());
    QCOMPARE(guest.dialled.at(lastClick), qMakePair(real, quint16(4242)));
    QCOMPARE(guest.room.problem(), std::optional<QString>(QStringLiteral("Couldn't reach Lab's room.")));
}

void TestBuddyRoomJoining::onlyAddressesARoomCanHaveAreDialled_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("loopbackAllowed");
    QTest::addColumn<bool>("dialled");
    // Loopback: a service on the user's own machine.
    QTest::newRow("127.0.0.1") << "127.0.0.1" << 4242 << false << false;
    QTest::newRow("127.9.9.9") << "127.9.9.9" << 4242 << false << false;
    QTest::newRow("::1") << "::1" << 4242 << false << false;
    QTest::newRow("::ffff:127.0.0.1") << "::ffff:127.0.0.1" << 4242 << false << false;
    QTest::newRow("::ffff:7f00:1") << "::ffff:7f00:1" << 4242 << false << false;
    // Unspecified: this machine, or nothing.
    QTest::newRow("0.0.0.0") << "0.0.0.0" << 4242 << false << false;
    QTest::newRow("0.1.2.3") << "0.1.2.3" << 4242 << false << false;
    QTest::newRow("::") << "::" << 4242 << false << false;
    QTest::newRow("::ffff:0.0.0.0") << "::ffff:0.0.0.0" << 4242 << false << false;
    // Multicast and broadcast.
    QTest::newRow("224.0.0.251") << "224.0.0.251" << 4242 << false << false;
    QTest::newRow("ff02::fb") << "ff02::fb" << 4242 << false << false;
    QTest::newRow("ff02::fb%zy-b") << "ff02::fb%zy-b" << 4242 << false << false;
    QTest::newRow("::ffff:224.0.0.251") << "::ffff:224.0.0.251" << 4242 << false << false;
    QTest::newRow("255.255.255.255") << "255.255.255.255" << 4242 << false << false;
    QTest::newRow("port 0") << "10.23.0.1" << 0 << false << false;
    QTest::newRow("not a numeric address") << "lab.local" << 4242 << false << false;
    QTest::newRow("two gaps") << "fe80::1::2" << 4242 << false << false;
    // Read as octal or hex by some parsers: 127.0.0.1.
    QTest::newRow("0177.0.0.1") << "0177.0.0.1" << 4242 << false << false;
    QTest::newRow("0x7f.0.0.1") << "0x7f.0.0.1" << 4242 << false << false;
    QTest::newRow("127.1") << "127.1" << 4242 << false << false;
    // What a room on the network can have.
    QTest::newRow("10.23.0.1") << "10.23.0.1" << 4242 << false << true;
    QTest::newRow("fe80::23:a%zy-b") << "fe80::23:a%zy-b" << 4242 << false << true;
    QTest::newRow("2001:db8::5") << "2001:db8::5" << 4242 << false << true;
    QTest::newRow("::ffff:10.23.0.1") << "::ffff:10.23.0.1" << 4242 << false << true;
    // Tests and benchmarks that put their rooms on 127.0.0.1.
    QTest::newRow("127.0.0.1, loopback allowed") << "127.0.0.1" << 4242 << true << true;
    QTest::newRow("::1, loopback allowed") << "::1" << 4242 << true << true;
    QTest::newRow("::ffff:224.0.0.251, loopback allowed") << "::ffff:224.0.0.251" << 4242 << true << false;
    // IPv6 forms that stand for an IPv4 host, or carry an IPv4 address inside: the IPv4 rules hold,
    // and no translator makes a loopback address a room's.
    QTest::newRow("SIIT ::ffff:0:127.0.0.1") << "::ffff:0:127.0.0.1" << 4242 << true << false;
    QTest::newRow("SIIT ::ffff:0:224.0.0.251") << "::ffff:0:224.0.0.251" << 4242 << false << false;
    QTest::newRow("SIIT ::ffff:0:10.23.0.1") << "::ffff:0:10.23.0.1" << 4242 << false << true;
    QTest::newRow("NAT64 64:ff9b::127.0.0.1") << "64:ff9b::127.0.0.1" << 4242 << true << false;
    QTest::newRow("NAT64 64:ff9b::7f00:1") << "64:ff9b::7f00:1" << 4242 << false << false;
    QTest::newRow("NAT64 64:ff9b::0.0.0.1") << "64:ff9b::0.0.0.1" << 4242 << false << false;
    QTest::newRow("NAT64 64:ff9b::224.0.0.251") << "64:ff9b::224.0.0.251" << 4242 << false << false;
    QTest::newRow("NAT64 64:ff9b::10.23.0.1") << "64:ff9b::10.23.0.1" << 4242 << false << true;
    // NAT64 for local use: 127.0.0.1 after a /48 and after a /64 prefix; 10.23.0.1 after a /96.
    QTest::newRow("NAT64 /48 127.0.0.1") << "64:ff9b:1:7f00:0:100::" << 4242 << false << false;
    QTest::newRow("NAT64 /64 127.0.0.1") << "64:ff9b:1::7f:0:100:0" << 4242 << false << false;
    QTest::newRow("NAT64 /96 224.0.0.251") << "64:ff9b:1::e000:fb" << 4242 << false << false;
    QTest::newRow("NAT64 /96 10.23.0.1") << "64:ff9b:1::a17:1" << 4242 << false << true;
    QTest::newRow("6to4 of 127.0.0.1") << "2002:7f00:1::1" << 4242 << true << false;
    QTest::newRow("6to4 of 0.0.0.1") << "2002:0:1::1" << 4242 << false << false;
    QTest::newRow("6to4 of 224.0.0.251") << "2002:e000:fb::1" << 4242 << false << false;
    QTest::newRow("6to4 of 10.23.0.1") << "2002:a17:1::1" << 4242 << false << true;
}

void TestBuddyRoomJoining::onlyAddressesARoomCanHaveAreDialled()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(bool, loopbackAllowed);
    QFETCH(bool, dialled);
    QCOMPARE(BuddyRoom::isRoomPlace(address, quint16(port), loopbackAllowed), dialled);
    // A typed code, the key with the room at that address alone, and the key with a look-alike
    // at a fine address as well.
    for (const int way : { 0, 1, 2 }) {
        const bool trusted = way > 0;
        JoiningGuest guest;
        guest.room.setLoopbackPlacesAllowed(loopbackAllowed);
        if (trusted)
            guest.trust.remember(hostID, hostKeyless, rememberedKey);
        DiscoveredService lab = at(service(hostID, hostKeyless, hostKeyless), address);
        lab.port = quint16(port);
        const DiscoveredService other
            = at(service(hostID, hostKeyless, hostKeyless), QStringLiteral("10.23.0.9"), QStringLiteral("Lab #2"));
        guest.discovery.setResults(way == 2 ? QList { lab, other } : QList { lab });
        guest.room.join(
            guest.room.nearby().constFirst(), trusted ? std::nullopt : std::optional<QString>(QStringLiteral("1234")));
        guest.advance(BuddyRoom::nextPlaceAfterMs);
        guest.tick();
        // An IPv4-mapped address is dialled as its IPv4 address.
        const QString dialledAs = asIpv4(address);
        QCOMPARE(dialledAddresses(guest.dialled).contains(dialledAs), dialled);
        if (!dialled && way < 2) {
            // Nothing else to dial: said at once.
            QTRY_VERIFY(guest.room.role() == BuddyRole::off());
            QCOMPARE(guest.room.problem(), std::optional<QString>(QStringLiteral("Couldn't reach Lab's room.")));
            QVERIFY(guest.dialled.isEmpty());
        }
    }
}

void TestBuddyRoomJoining::ownAddressesAreNotDialled_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("dialled");
    // The guest's machine holds 10.23.0.77 and fe80::77 (the fixture's).
    QTest::newRow("own IPv4") << "10.23.0.77" << false;
    QTest::newRow("own IPv4, mapped") << "::ffff:10.23.0.77" << false;
    QTest::newRow("own link-local, with a scope") << "fe80::77%zy-b" << false;
    QTest::newRow("own link-local, spelled out") << "FE80:0:0::77%eth9" << false;
    QTest::newRow("a neighbour") << "10.23.0.78" << true;
    QTest::newRow("a neighbour's link-local") << "fe80::78%zy-b" << true;
}

void TestBuddyRoomJoining::ownAddressesAreNotDialled()
{
    QFETCH(QString, address);
    QFETCH(bool, dialled);
    // A typed code and a rejoin alike; the room's real place comes after the advert's.
    for (const bool trusted : { false, true }) {
        JoiningGuest guest;
        if (trusted)
            guest.trust.remember(hostID, hostKeyless, rememberedKey);
        const DiscoveredService lab = service(hostID, hostKeyless, hostKeyless);
        guest.discovery.setResults(
            { at(lab, address), at(lab, QStringLiteral("10.23.0.1"), QStringLiteral("Lab #2")) });
        guest.room.join(
            guest.room.nearby().constFirst(), trusted ? std::nullopt : std::optional<QString>(QStringLiteral("1234")));
        guest.advance(BuddyRoom::nextPlaceAfterMs);
        guest.tick();
        QCOMPARE(guest.dialled.size(), dialled ? 2 : 1);
        QCOMPARE(guest.dialled.constLast().first, QStringLiteral("10.23.0.1"));
    }
}

void TestBuddyRoomJoining::thirdPartyGetsAFewConnectionsAClick_data()
{
    QTest::addColumn<int>("addresses");
    // How the adverts write the address of one machine, in turn: "%1" stands for its IPv4
    // address, "%2" for that address as two groups of hex.
    QTest::addColumn<QStringList>("forms");
    // The room proved the key at the third party's address before, on another port: the places
    // there share a few tries again (the room may have reopened there), and the place itself has
    // its own.
    QTest::addColumn<bool>("provenThere");
    const QString plain = QStringLiteral("%1");
    // Each advert a port of one address (a machine with many services), or one of its own.
    QTest::newRow("1,000 places at one address") << 1 << QStringList { plain } << false;
    QTest::newRow("1,000 places at as many addresses") << 1000 << QStringList { plain } << false;
    // IPv4-mapped IPv6 is the same host.
    QTest::newRow("1,000 places at one address, half written mapped")
        << 1 << QStringList { plain, QStringLiteral("::ffff:%1") } << false;
    // Every address of a 6to4 /48 is routed to the IPv4 host it carries.
    QTest::newRow("1,000 places at one address and three of its 6to4 addresses")
        << 1
        << QStringList { plain, QStringLiteral("2002:%2::1"), QStringLiteral("2002:%2:1::2"),
               QStringLiteral("2002:%2:ffff:0:0:0:9") }
        << false;
    QTest::newRow("1,000 places at the address the key was proved at") << 1 << QStringList { plain } << true;
}

namespace {

// The IPv4 host a join counts an address of these tests as: a mapped or 6to4 address its IPv4 one.
QString hostOf(const QString &address)
{
    const QString ipv4 = asIpv4(address);
    if (!ipv4.startsWith(QLatin1String("2002:")))
        return ipv4;
    const QStringList groups = ipv4.split(QLatin1Char(':'));
    const uint high = groups.value(1).toUInt(nullptr, 16);
    const uint low = groups.value(2).toUInt(nullptr, 16);
    return QStringLiteral("%1.%2.%3.%4").arg(high >> 8).arg(high & 0xff).arg(low >> 8).arg(low & 0xff);
}

} // namespace

void TestBuddyRoomJoining::thirdPartyGetsAFewConnectionsAClick()
{
    QFETCH(int, addresses);
    QFETCH(QStringList, forms);
    QFETCH(bool, provenThere);
    JoiningGuest guest;
    guest.trust.remember(hostID, hostKeyless, rememberedKey);
    if (provenThere)
        guest.trust.rememberPlace(hostID, RoomPlace { hostKeyless, QStringLiteral("10.9.0.1"), 4000 });
    const DiscoveredService lab = service(hostID, hostKeyless, hostKeyless);
    QList<DiscoveredService> adverts;
    for (int i = 0; i < 1000; ++i) {
        const int machine = i % addresses;
        const int third = machine / 250;
        const int fourth = machine % 250 + 1;
        const QString ipv4 = QStringLiteral("10.9.%1.%2").arg(third).arg(fourth);
        const QString hex = QStringLiteral("a09:%1").arg(third << 8 | fourth, 0, 16);
        QString address = forms.at(i % forms.size());
        address.replace(QStringLiteral("%1"), ipv4).replace(QStringLiteral("%2"), hex);
        DiscoveredService copy = at(lab, address, QStringLiteral("Lab #") + QString::number(i + 2));
        copy.port = quint16(5000 + i);
        adverts.append(copy);
    }
    guest.discovery.setResults(adverts);
    QSet<QPair<QString, quint16>> earlier;
    for (int click = 0; click < 3; ++click) {
        const qsizetype before = guest.dialled.size();
        guest.room.join(guest.room.nearby().constFirst());
        // Each place takes the connection and closes it without a word.
        for (int step = 0; step < 3000 && guest.room.role().kind == BuddyRole::Kind::joining; ++step) {
            for (qsizetype i = before; i < guest.connections.size(); ++i) {
                FakeBuddyConnection *connection = guest.connections.at(i);
                if (connection && !connection->cancelled && connection->writes.isEmpty()) {
                    connection->becomeReady();
                    connection->hangUp();
                }
            }
            guest.advance(10);
            guest.tick();
        }
        QVERIFY(guest.room.role() == BuddyRole::off());
        const QList<QPair<QString, quint16>> dialled = guest.dialled.mid(before);
        // Counted by host: a mapped or 6to4 address is its IPv4 address.
        QHash<QString, int> perAddress;
        for (const auto &[address, port] : dialled)
            ++perAddress[hostOf(address)];
        const int tries = provenThere ? 2 * BuddyRoom::retriesPerAddress : 0;
        for (auto it = perAddress.cbegin(); it != perAddress.cend(); ++it)
            QVERIFY2(it.value() <= BuddyRoom::placesPerAddress + tries,
                qPrintable(it.key() + QLatin1Char(' ') + QString::number(it.value())));
        QVERIFY2(dialled.size() <= BuddyRoom::placesPerJoin + tries, qPrintable(QString::number(dialled.size())));
        if (provenThere) {
            // The place the key was proved at goes first at every click.
            QCOMPARE(dialled.constFirst(), qMakePair(QStringLiteral("10.9.0.1"), quint16(4000)));
            continue;
        }
        // Each once: a place cut without a word is not dialled again.
        const QSet<QPair<QString, quint16>> places(dialled.cbegin(), dialled.cend());
        QCOMPARE(places.size(), dialled.size());
        // A later click dials places the earlier ones did not.
        QVERIFY(!places.intersects(earlier));
        earlier.unite(places);
    }
}

void TestBuddyRoomJoining::placeWithoutAnswerIsResolvedAgain_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<int>("fails");
    const QList<QPair<const char *, Fails>> ways { { "refused", Fails::refused }, { "silent", Fails::silent },
        { "hangs up", Fails::hangsUp } };
    for (const auto &[name, way] : ways) {
        QTest::addRow("code, %s", name) << false << int(way);
        QTest::addRow("key, %s", name) << true << int(way);
    }
}

void TestBuddyRoomJoining::placeWithoutAnswerIsResolvedAgain()
{
    QFETCH(bool, trusted);
    QFETCH(int, fails);
    JoiningGuest guest;
    if (trusted)
        guest.trust.remember(hostID, hostKeyless, rememberedKey);
    // The room as it was resolved, over IPv6 and IPv4; it has a new IPv4 address since.
    const DiscoveredService lab = service(hostID, hostKeyless, hostKeyless);
    const QList<DiscoveredService> old { at(lab, QStringLiteral("fe80::23:a%zy-b")),
        at(lab, QStringLiteral("10.23.0.1")) };
    guest.discovery.setResults(old);
    const QPointer<FakeServiceBrowser> browser = guest.discovery.browsers().constFirst();
    browser->onResolveAgain = [browser](const QString &) { browser->setUnresolvedCount(1); };
    guest.room.join(
        guest.room.nearby().constFirst(), trusted ? std::nullopt : std::optional<QString>(QStringLiteral("1234")));
    // Neither address answers.
    qsizetype failed = 0;
    const auto anyOpen = [&guest] {
        return std::any_of(guest.connections.cbegin(), guest.connections.cend(),
            [](const QPointer<FakeBuddyConnection> &connection) { return connection && !connection->cancelled; });
    };
    for (int step = 0; step < 1200 && (guest.dialled.size() < 2 || anyOpen()); ++step) {
        for (; failed < guest.connections.size(); ++failed)
            fail(guest.connections.at(failed), Fails(fails));
        guest.advance(10);
        guest.tick();
    }
    QCOMPARE(guest.dialled.size(), 2);
    // The service is resolved again, once, and the join waits for the answer.
    QCOMPARE(browser->resolvedAgain(), QStringList { hostKeyless });
    QVERIFY2(
        guest.room.role() == BuddyRole::joining(hostKeyless), qPrintable(guest.room.problem().value_or(QString())));

    // The answer differs: the new address comes in as changed results and is dialled.
    guest.discovery.setResults({ old.first(), at(lab, QStringLiteral("10.23.0.7")) });
    browser->setUnresolvedCount(0);
    QCOMPARE(guest.dialled.constLast().first, QStringLiteral("10.23.0.7"));
    HostEnd &host = guest.host();
    const BuddyMessage::Hello hello = host.open();
    QCOMPARE(hello.trusted, trusted);
    host.challenge(hello, trusted ? rememberedKey : QByteArrayLiteral("1234"));
    QCOMPARE(browser->resolvedAgain(), QStringList { hostKeyless });
    host.send(host.welcome(hostKeyless));
    QVERIFY2(guest.room.role() == BuddyRole::joined(hostID, hostKeyless),
        qPrintable(guest.room.problem().value_or(QString())));
    // A joined room browses no more.
    QVERIFY(!browser);
}

void TestBuddyRoomJoining::provenPlaceGoesFirstListedOrNot_data()
{
    // Where the room's own advert stands: not on the network yet (its name still clashing), or
    // listed after the crowd.
    QTest::addColumn<bool>("listed");
    // How the look-alikes answer: never take the connection, or refuse the key at once.
    QTest::addColumn<bool>("refuse");
    QTest::newRow("not listed, look-alikes black-holed") << false << false;
    QTest::newRow("not listed, look-alikes refuse") << false << true;
    QTest::newRow("listed last, look-alikes black-holed") << true << false;
    QTest::newRow("listed last, look-alikes refuse") << true << true;
}

void TestBuddyRoomJoining::provenPlaceGoesFirstListedOrNot()
{
    QFETCH(bool, listed);
    QFETCH(bool, refuse);
    JoiningGuest guest;
    guest.trust.remember(hostID, hostKeyless, rememberedKey);
    const QString real = QStringLiteral("10.23.0.1");
    guest.trust.rememberPlace(hostID, RoomPlace { hostKeyless, real, 4242 });
    // A stranger holds the name the room proved the key under and every name the daemon would
    // give it after a clash, "Lab #2" to "Lab #1001", each at an address of its own.
    const DiscoveredService lab = service(hostID, hostKeyless, hostKeyless);
    QList<DiscoveredService> crowd;
    for (int i = 0; i < 1000; ++i) {
        DiscoveredService copy = at(lab,
            QStringLiteral("10.9.") + QString::number(i / 250) + QLatin1Char('.') + QString::number(i % 250 + 1),
            i == 0 ? hostKeyless : QStringLiteral("Lab #") + QString::number(i + 1));
        copy.port = quint16(5000 + i);
        crowd.append(copy);
    }
    guest.discovery.setResults(listed ? crowd + QList { at(lab, real, QStringLiteral("Lab #1002")) } : crowd);
    const QPointer<FakeServiceBrowser> browser = guest.discovery.browsers().constFirst();
    browser->setUnresolvedCount(listed ? 0 : 1);

    // Every click, the first place dialled is the one that proved the key.
    for (int click = 0; click < 3; ++click) {
        const qsizetype before = guest.dialled.size();
        guest.room.join(guest.room.nearby().constFirst());
        QCOMPARE(guest.dialled.value(before), qMakePair(real, quint16(4242)));
        if (click == 2)
            break;
        // The room is away for the first two: refused there; the crowd answers as it does.
        guest.connections.at(before)->hangUp();
        for (int step = 0; step < 3000 && guest.room.role().kind == BuddyRole::Kind::joining; ++step) {
            for (qsizetype i = before + 1; i < guest.connections.size(); ++i) {
                FakeBuddyConnection *connection = guest.connections.at(i);
                if (refuse && connection && !connection->cancelled && connection->writes.isEmpty()) {
                    connection->becomeReady();
                    HostEnd end(connection);
                    end.send(BuddyMessage::Denied { BuddyDenial::unknownBuddy }, true);
                }
            }
            browser->setUnresolvedCount(0);
            guest.advance(10);
            guest.tick();
        }
        QVERIFY(guest.room.role() == BuddyRole::off());
    }
    // Back: in at once, whatever the crowd.
    const QDateTime clicked = guest.clock.now();
    HostEnd &end = guest.host();
    end.challenge(end.open(), rememberedKey);
    end.send(end.welcome(hostKeyless));
    QVERIFY2(guest.room.role() == BuddyRole::joined(hostID, hostKeyless),
        qPrintable(guest.room.problem().value_or(QString())));
    QCOMPARE(clicked, guest.clock.now());
}

void TestBuddyRoomJoining::typedCodeReachesTheRoomTheUserMeans_data()
{
    // What the guest remembers of the room: where it proved the key, or nothing (a first pairing).
    QTest::addColumn<bool>("remembered");
    // The room's own advert: listed as a look-alike of the stranger's row, or not listed at all.
    QTest::addColumn<bool>("listed");
    // How the stranger that holds the row's name answers: silent, hangs up, a plain refusal
    // ("full", which a room could say), or a challenge of its own, after which it takes the code's
    // confirmation and says nothing more, refuses the code, or hangs up.
    QTest::addColumn<int>("stranger");
    const QList<QPair<const char *, int>> strangers { { "silent", 0 }, { "hangs up", 1 }, { "says full", 2 },
        { "challenges", 3 }, { "challenges, then refuses the code", 4 }, { "challenges, then hangs up", 5 } };
    for (const auto &[name, way] : strangers) {
        QTest::addRow("place remembered, room listed, stranger %s", name) << true << true << way;
        QTest::addRow("place remembered, room not listed, stranger %s", name) << true << false << way;
        QTest::addRow("nothing remembered, stranger %s", name) << false << true << way;
    }
}

void TestBuddyRoomJoining::typedCodeReachesTheRoomTheUserMeans()
{
    QFETCH(bool, remembered);
    QFETCH(bool, listed);
    QFETCH(int, stranger);
    JoiningGuest guest;
    const QString real = QStringLiteral("10.23.0.1");
    const QString evil = QStringLiteral("10.66.0.1");
    if (remembered) {
        guest.trust.remember(hostID, hostKeyless, rememberedKey);
        guest.trust.rememberPlace(hostID, RoomPlace { hostKeyless, real, 4242 });
    }
    // The stranger holds the name the room had, listed first; the room is "Lab #2".
    const DiscoveredService lab = service(hostID, hostKeyless, hostKeyless);
    QList<DiscoveredService> results { at(lab, evil) };
    for (int i = 0; i < 20; ++i) {
        DiscoveredService copy = at(lab, evil, QStringLiteral("Lab #") + QString::number(i + 3));
        copy.port = quint16(5000 + i);
        results.append(copy);
    }
    if (listed)
        results.append(at(lab, real, QStringLiteral("Lab #2")));
    guest.discovery.setResults(results);
    QCOMPARE(guest.room.nearby().constFirst().address, evil);

    // Nothing says the code is wrong while a place of the row is left.
    QStringList lines;
    connect(&guest.room, &BuddyRoom::problemChanged, this, [&] {
        if (guest.room.problem())
            lines.append(*guest.room.problem());
    });
    guest.room.join(guest.room.nearby().constFirst(), QStringLiteral("1234"));
    std::vector<std::unique_ptr<HostEnd>> strangers;
    HostEnd *room = nullptr;
    // A stranger that took the confirmation and stays silent has the place's whole time.
    const int steps = int(BuddyRoom::placeLimitMs / 10) + 100;
    for (int step = 0; step < steps && !room && guest.room.role().kind == BuddyRole::Kind::joining; ++step) {
        for (qsizetype i = qsizetype(strangers.size()) + (room ? 1 : 0); i < guest.connections.size(); ++i) {
            FakeBuddyConnection *connection = guest.connections.at(i);
            if (guest.dialled.at(i).first == real) {
                room = &guest.host();
                break;
            }
            strangers.push_back(std::make_unique<HostEnd>(connection));
            HostEnd &end = *strangers.back();
            switch (stranger) {
            case 0:
                connection->becomeReady();
                break;
            case 1:
                connection->becomeReady();
                connection->hangUp();
                break;
            case 2:
                end.open();
                end.send(BuddyMessage::Denied { BuddyDenial::full }, true);
                break;
            case 3:
            case 4:
            case 5:
                end.challenge(end.open(), QByteArrayLiteral("0000"));
                if (stranger == 4 && end.unreadable > 0)
                    end.send(BuddyMessage::Denied { BuddyDenial::wrongCode }, true);
                if (stranger == 5 && end.unreadable > 0)
                    connection->hangUp();
                break;
            }
        }
        if (room)
            break;
        guest.advance(10);
        guest.tick();
    }
    // The room the user means is dialled with the code: first where the key was proved, listed
    // or not, else in its turn among the row's places.
    QVERIFY2(room, qPrintable(guest.room.problem().value_or(QStringLiteral("(no line)"))));
    if (remembered)
        QCOMPARE(guest.dialled.constFirst(), qMakePair(real, quint16(4242)));
    const BuddyMessage::Hello hello = room->open();
    QVERIFY(!hello.trusted);
    room->challenge(hello, QByteArrayLiteral("1234"));
    room->send(room->welcome(hostKeyless));
    QVERIFY2(guest.room.role() == BuddyRole::joined(hostID, hostKeyless),
        qPrintable(guest.room.problem().value_or(QString())));
    QVERIFY2(!guest.room.askingCode() && !lines.contains(QStringLiteral("That's not the code. Try again.")),
        qPrintable(lines.join(u'\n')));
    // What the code cost: no stranger had the guest's key confirmation, the one thing that lets
    // it test a guess of the code, but the one that answered first when nothing told the room
    // apart.
    int confirmations = 0;
    for (const auto &end : strangers)
        confirmations += end->unreadable;
    QCOMPARE(confirmations, !remembered && stranger >= 3 ? 1 : 0);
}

void TestBuddyRoomJoining::codeRefusedByEveryPlaceIsWrong_data()
{
    // Addresses of a stranger listed before the room, each answering with a challenge and then
    // refusing the code, as the room does too.
    QTest::addColumn<int>("strangers");
    QTest::newRow("a stranger, then the room") << 1;
    // Past the confirmations a typed code may give, the code is not said to be wrong.
    QTest::newRow("a stranger at four addresses") << 4;
}

void TestBuddyRoomJoining::codeRefusedByEveryPlaceIsWrong()
{
    QFETCH(int, strangers);
    JoiningGuest guest;
    const DiscoveredService lab = service(hostID, hostKeyless, hostKeyless);
    QList<DiscoveredService> results;
    QStringList order;
    for (int i = 0; i < strangers; ++i) {
        order.append(QStringLiteral("10.66.0.") + QString::number(i + 1));
        results.append(at(lab, order.constLast(), QStringLiteral("Lab #") + QString::number(i + 3)));
    }
    results.append(at(lab, QStringLiteral("10.23.0.1"), QStringLiteral("Lab #2")));
    order.append(QStringLiteral("10.23.0.1"));
    guest.discovery.setResults(results);
    guest.room.join(guest.room.nearby().constFirst(), QStringLiteral("1234"));
    std::vector<std::unique_ptr<HostEnd>> ends;
    for (int step = 0; step < 1000 && guest.room.role().kind == BuddyRole::Kind::joining; ++step) {
        while (qsizetype(ends.size()) < guest.connections.size()) {
            ends.push_back(std::make_unique<HostEnd>(guest.connections.at(qsizetype(ends.size()))));
            HostEnd &end = *ends.back();
            end.challenge(end.open(), QByteArrayLiteral("4321"));
            if (end.unreadable > 0)
                end.send(BuddyMessage::Denied { BuddyDenial::wrongCode }, true);
        }
        guest.advance(10);
        guest.tick();
    }
    QVERIFY(guest.room.role() == BuddyRole::off());
    QVERIFY(guest.room.askingCode());
    // One place at a time, each address once.
    const qsizetype tried = std::min<qsizetype>(order.size(), BuddyRoom::confirmationsPerCode);
    QCOMPARE(dialledAddresses(guest.dialled), order.first(tried));
    QCOMPARE(guest.room.problem(),
        std::optional<QString>(order.size() <= BuddyRoom::confirmationsPerCode
                ? QStringLiteral("That's not the code. Try again.")
                : QStringLiteral("Lab's room didn't confirm the code: something else on the network may be "
                                 "answering for it. Type the code again.")));
}

void TestBuddyRoomJoining::roomThatMovedIsDialledAtItsNewAddressAtOnce()
{
    JoiningGuest guest;
    guest.trust.remember(hostID, hostKeyless, rememberedKey);
    const QString old = QStringLiteral("10.23.0.1");
    const QString moved = QStringLiteral("10.23.0.5");
    guest.trust.rememberPlace(hostID, RoomPlace { hostKeyless, old, 4242 });
    // The daemon still holds the old address; asked again, it finds the new one.
    const DiscoveredService lab = service(hostID, hostKeyless, hostKeyless);
    guest.discovery.setResults({ at(lab, old) });
    const QPointer<FakeServiceBrowser> browser = guest.discovery.browsers().constFirst();
    browser->onResolveAgain = [&](const QString &) { guest.discovery.setResults({ at(lab, moved) }); };
    const QDateTime clicked = guest.clock.now();
    guest.room.join(guest.room.nearby().constFirst());
    QCOMPARE(guest.dialled.constFirst().first, old);
    // The old address takes no connection: once its first moments pass, asked again, the new
    // address is dialled.
    for (int step = 0; step < 100 && guest.dialled.size() < 2; ++step) {
        guest.advance(10);
        guest.tick();
    }
    QCOMPARE(browser->resolvedAgain(), QStringList { hostKeyless });
    QCOMPARE(guest.dialled.constLast().first, moved);
    QVERIFY2(clicked.msecsTo(guest.clock.now()) <= BuddyRoom::nextPlaceAfterMs + 10,
        qPrintable(QString::number(clicked.msecsTo(guest.clock.now()))));
    HostEnd &end = guest.host();
    end.challenge(end.open(), rememberedKey);
    end.send(end.welcome(hostKeyless));
    QVERIFY2(guest.room.role() == BuddyRole::joined(hostID, hostKeyless),
        qPrintable(guest.room.problem().value_or(QString())));
    QCOMPARE(guest.trust.place(hostID), std::optional<RoomPlace>(RoomPlace { hostKeyless, moved, 4242 }));
}

void TestBuddyRoomJoining::roomThatProvedTheKeyIsDialledAgain_data()
{
    QTest::addColumn<int>("hangUps");
    QTest::addColumn<bool>("silentAfterProof");
    QTest::addColumn<QString>("problem");
    const QString notLetIn
        = QStringLiteral("Lab's room knows you but didn't let you in: it may be busy. Try again in a moment.");
    // A room flooded with rejoin hellos under the buddy's id gave its waiting seat up.
    QTest::newRow("hangs up once") << 1 << false << QString();
    QTest::newRow("hangs up three times") << 3 << false << QString();
    QTest::newRow("hangs up every time") << 100 << false << notLetIn;
    QTest::newRow("silent after its proof") << 0 << true << notLetIn;
}

void TestBuddyRoomJoining::roomThatProvedTheKeyIsDialledAgain()
{
    QFETCH(int, hangUps);
    QFETCH(bool, silentAfterProof);
    QFETCH(QString, problem);
    JoiningGuest guest;
    guest.trust.remember(hostID, hostKeyless, rememberedKey);
    const QDateTime clicked = guest.clock.now();
    guest.room.join(guest.list());
    std::vector<std::unique_ptr<HostEnd>> hosts;
    while (guest.room.role().kind == BuddyRole::Kind::joining && clicked.msecsTo(guest.clock.now()) < 60 * 1000) {
        if (hosts.size() < std::size_t(guest.connections.size())) {
            hosts.push_back(std::make_unique<HostEnd>(guest.connections.constLast()));
            HostEnd &host = *hosts.back();
            host.challenge(host.open(), rememberedKey);
            // The proof arrived and the auth went out.
            QVERIFY(!host.heard.isEmpty() && host.heard.constLast().first.as<BuddyMessage::Auth>());
            if (hangUps > 0) {
                --hangUps;
                guest.connections.constLast()->hangUp();
            } else if (!silentAfterProof) {
                host.send(host.welcome(hostKeyless));
            }
        }
        guest.advance(10);
        guest.tick();
    }
    if (problem.isEmpty()) {
        QVERIFY(guest.room.role() == BuddyRole::joined(hostID, hostKeyless));
        QCOMPARE(guest.room.problem(), std::nullopt);
    } else {
        QVERIFY(guest.room.role() == BuddyRole::off());
        QCOMPARE(guest.room.problem(), std::optional<QString>(problem));
        QVERIFY(clicked.msecsTo(guest.clock.now()) <= BuddyRoom::joinLimitMs);
    }
    // Only the room's own place was dialled, never asked for a code.
    for (const auto &[address, port] : std::as_const(guest.dialled))
        QCOMPARE(address, QStringLiteral("fe80::23:a%zy-b"));
    QCOMPARE(guest.room.askingCode(), std::nullopt);
}

void TestBuddyRoomJoining::noAddressAnswers_data()
{
    QTest::addColumn<QList<int>>("ways");
    QTest::addColumn<int>("lookAlikes");
    QTest::addColumn<QString>("problem");
    const QString unreachable = QStringLiteral("Couldn't reach Lab's room.");
    QTest::newRow("neither address reached")
        << QList { int(Fails::blackHoled), int(Fails::refused) } << 0 << unreachable;
    // Reached, then cut or silent: a room busy with a flood ends seats that way.
    QTest::newRow("one refused, one hangs up") << QList { int(Fails::refused), int(Fails::hangsUp) } << 0 << noAnswer;
    QTest::newRow("both silent") << QList { int(Fails::silent), int(Fails::silent) } << 0 << noAnswer;
    // However many places carry the id, the join has a bound.
    QTest::newRow("a hundred silent look-alikes")
        << QList { int(Fails::silent), int(Fails::silent) } << 100 << noAnswer;
}

void TestBuddyRoomJoining::noAddressAnswers()
{
    QFETCH(QList<int>, ways);
    QFETCH(int, lookAlikes);
    QFETCH(QString, problem);
    JoiningGuest guest;
    guest.trust.remember(hostID, hostKeyless, rememberedKey);
    const DiscoveredService lab = service(hostID, hostKeyless, hostKeyless);
    QList<DiscoveredService> results { at(lab, QStringLiteral("::1")), at(lab, QStringLiteral("127.0.0.1")) };
    for (int i = 0; i < lookAlikes; ++i)
        results.append(
            at(lab, QStringLiteral("127.0.1.") + QString::number(i), QStringLiteral("Lab #") + QString::number(i + 2)));
    guest.discovery.setResults(results);

    const QDateTime clicked = guest.clock.now();
    guest.room.join(guest.room.nearby().constFirst());
    qsizetype handled = 0;
    while (guest.room.role().kind == BuddyRole::Kind::joining && clicked.msecsTo(guest.clock.now()) < 60 * 1000) {
        for (; handled < guest.connections.size(); ++handled)
            fail(guest.connections.at(handled), Fails(ways.value(int(handled), int(Fails::silent))));
        guest.advance(100);
        guest.tick();
    }
    QVERIFY(guest.room.role() == BuddyRole::off());
    QCOMPARE(guest.room.problem(), std::optional<QString>(problem));
    // Every address of the room was tried; the key stays on offer.
    QVERIFY(dialledAddresses(guest.dialled).contains(QStringLiteral("127.0.0.1")));
    QCOMPARE(guest.room.askingCode(), std::nullopt);
    QVERIFY(clicked.msecsTo(guest.clock.now()) <= BuddyRoom::joinLimitMs + 100);
    for (const QPointer<FakeBuddyConnection> &connection : std::as_const(guest.connections))
        QVERIFY(!connection || connection->cancelled);
}

void TestBuddyRoomJoining::pausedPairingSaysWhoseDoingItIs()
{
    JoiningGuest guest;
    const NearbyRoom lab = guest.list();
    const auto refuse = [&](BuddyDenial reason) -> QString {
        guest.room.join(lab, QStringLiteral("1234"));
        guest.host().open();
        guest.host().send(BuddyMessage::Denied { reason }, true);
        if (guest.room.role() != BuddyRole::off())
            return QStringLiteral("(still joining)");
        return guest.room.problem().value_or(QString());
    };
    // Wrong codes of the guest's own, then a pause: its own doing.
    QCOMPARE(refuse(BuddyDenial::wrongCode), QStringLiteral("That's not the code. Try again."));
    QCOMPARE(refuse(BuddyDenial::tryLater), QStringLiteral("Too many tries. Try again in a moment."));
    // Long after the last wrong code (past the longest pause), a pause is the room's.
    guest.advance(BuddyRoom::pairingPauseMaxMs + 1);
    QCOMPARE(refuse(BuddyDenial::tryLater), busyPairing);
    QCOMPARE(guest.room.askingCode(), std::optional<NearbyRoom>(lab));
}

void TestBuddyRoomJoining::missingDaemonIsToldApart()
{
    JoiningGuest guest;
    // Asked on a thread of the room's own, which may outlive this test.
    const auto answer = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> &installed = *answer;
    guest.room.setDaemonCheck([answer] { return answer->load(); });
    const QString missing = QStringLiteral("ZU! can't reach the local network: the avahi-daemon service isn't "
                                           "installed. Install it with \u201Capt-get install avahi-daemon\u201D.");
    const QString stopped = QStringLiteral("ZU! can't reach the local network: the avahi-daemon service isn't "
                                           "running. Start it with \u201Csystemctl enable --now avahi-daemon\u201D.");
    guest.discovery.setDaemonState(DiscoveryState::noDaemon);
    QTRY_COMPARE(guest.room.problem(), std::optional<QString>(missing));
    guest.discovery.setDaemonState(DiscoveryState::ready);
    QCOMPARE(guest.room.problem(), std::nullopt);
    // Installed since: looked at again.
    installed = true;
    guest.discovery.setDaemonState(DiscoveryState::noDaemon);
    QTRY_COMPARE(guest.room.problem(), std::optional<QString>(stopped));
    // A look only replaces its own line.
    installed = false;
    guest.discovery.setDaemonState(DiscoveryState::ready);
    guest.discovery.setDaemonState(DiscoveryState::noDaemon);
    guest.room.setProblem(QStringLiteral("Something else."));
    QTest::qWait(100);
    QCOMPARE(guest.room.problem(), std::optional<QString>(QStringLiteral("Something else.")));
}

void TestBuddyRoomJoining::whileJoined()
{
    JoiningGuest guest;
    guest.joined();
    HostEnd &host = guest.host();
    guest.tick();
    host.pump();
    const qsizetype sent = host.heard.size();

    // Statuses update a row or add one; the host's new row is marked.
    BuddyStatus kim = BuddyFixtures::status(QStringLiteral("kim"), QStringLiteral("Kim"));
    kim.mood = QStringLiteral("happy");
    host.send(BuddyMessage::Status { kim });
    host.send(BuddyMessage::Status { BuddyFixtures::status(QStringLiteral("ola"), QStringLiteral("Ola")) });
    host.send(BuddyMessage::Status { BuddyFixtures::status(QStringLiteral("me"), QStringLiteral("Not me")) });
    QCOMPARE(guest.room.buddies().size(), 3);
    QCOMPARE(guest.room.buddies().at(1).status.mood, QStringLiteral("happy"));
    QVERIFY(!guest.room.buddies().at(2).isHost);
    host.send(BuddyMessage::Left { hostID });
    host.send(BuddyMessage::Status { BuddyFixtures::status(hostID, QStringLiteral("Lab")) });
    QVERIFY(guest.room.buddies().constLast().isHost);
    host.send(BuddyMessage::Left { QStringLiteral("kim") });
    QCOMPARE(guest.room.buddies().size(), 2);

    // The heartbeat resends an unchanged status after 15 s, not before.
    guest.advance(14900);
    guest.tick();
    host.pump();
    QCOMPARE(host.heard.size(), sent);
    guest.advance(100);
    guest.tick();
    host.pump();
    QCOMPARE(host.heard.size(), sent + 1);
    QVERIFY(host.heard.constLast().first.kind() == BuddyMessage::Kind::status);

    // The host was last heard at the start: 45 s of silence are borne, more drop it. (Its room
    // is no longer listed, else it would be rejoined at once.)
    guest.discovery.setResults({});
    guest.clock.set(joinStart.addSecs(45));
    guest.tick();
    QVERIFY(guest.room.role().kind == BuddyRole::Kind::joined);
    guest.advance(1);
    guest.tick();
    QVERIFY(guest.room.role() == BuddyRole::off());
    QCOMPARE(
        guest.room.problem(), std::optional<QString>(QStringLiteral("Lost Lab's room. I'll rejoin when it's back.")));
    QVERIFY(guest.room.buddies().isEmpty());
}

void TestBuddyRoomJoining::memberListHoldsARoomAtMost_data()
{
    QTest::addColumn<int>("rosterSize");
    QTest::addColumn<int>("newStatuses");
    QTest::newRow("a roster of 100 ids") << 100 << 0;
    QTest::newRow("statuses of 100 new ids") << 0 << 100;
    QTest::newRow("a full roster, then more ids") << 8 << 20;
}

void TestBuddyRoomJoining::memberListHoldsARoomAtMost()
{
    QFETCH(int, rosterSize);
    QFETCH(int, newStatuses);

    JoiningGuest guest;
    guest.joined();
    HostEnd &host = guest.host();
    QList<BuddyStatus> roster { BuddyFixtures::status(hostID, hostKeyless) };
    for (int i = 1; i < rosterSize; ++i)
        roster.append(BuddyFixtures::status(QStringLiteral("r%1").arg(i), QStringLiteral("R")));
    if (rosterSize > 0)
        host.send(BuddyMessage::Roster { roster });
    for (int i = 0; i < newStatuses; ++i)
        host.send(BuddyMessage::Status { BuddyFixtures::status(QStringLiteral("s%1").arg(i), QStringLiteral("S")) });

    const QList<Buddy> &rows = guest.room.buddies();
    QCOMPARE(rows.size(), BuddyRoom::rowsLimit);
    QCOMPARE(rows.size(), 8);
    QCOMPARE(rows.constFirst().status.id, hostID);
    QVERIFY(rows.constFirst().isHost);
    // Known rows still take their updates.
    BuddyStatus host2 = BuddyFixtures::status(hostID, hostKeyless);
    host2.mood = QStringLiteral("happy");
    host.send(BuddyMessage::Status { host2 });
    QCOMPARE(guest.room.buddies().constFirst().status.mood, QStringLiteral("happy"));
    // A seat that frees takes the next new id.
    host.send(BuddyMessage::Left { rows.constLast().status.id });
    host.send(BuddyMessage::Status { BuddyFixtures::status(QStringLiteral("late"), QStringLiteral("Late")) });
    QCOMPARE(guest.room.buddies().size(), 8);
    QCOMPARE(guest.room.buddies().constLast().status.id, QStringLiteral("late"));
}

void TestBuddyRoomJoining::lostHostIsRejoinedWithinTheWindow_data()
{
    QTest::addColumn<qint64>("afterMs");
    QTest::addColumn<bool>("keyKept");
    QTest::addColumn<bool>("rejoins");

    QTest::newRow("back after 5 min") << qint64(300000) << true << true;
    QTest::newRow("back just inside 600 s") << qint64(599999) << true << true;
    QTest::newRow("back at 600 s") << qint64(600000) << true << false;
    QTest::newRow("key forgotten") << qint64(1000) << false << false;
}

void TestBuddyRoomJoining::lostHostIsRejoinedWithinTheWindow()
{
    QFETCH(qint64, afterMs);
    QFETCH(bool, keyKept);
    QFETCH(bool, rejoins);

    JoiningGuest guest;
    guest.joined();
    guest.discovery.setResults({});
    guest.connections.constLast()->hangUp();
    QCOMPARE(
        guest.room.problem(), std::optional<QString>(QStringLiteral("Lost Lab's room. I'll rejoin when it's back.")));
    QVERIFY(guest.room.isBrowsing());
    if (!keyKept)
        guest.trust.forget(hostID);

    guest.advance(afterMs);
    guest.list();
    QCOMPARE(guest.connections.size(), rejoins ? 2 : 1);
    QVERIFY(guest.room.role() == (rejoins ? BuddyRole::joining(QStringLiteral("Lab")) : BuddyRole::off()));
    if (!rejoins)
        return;
    QCOMPARE(guest.room.problem(), std::nullopt);
    QVERIFY(guest.host().open().trusted);
    // That attempt fails; later reports do not try again.
    guest.connections.constLast()->hangUp();
    guest.list();
    QCOMPARE(guest.connections.size(), 2);
}

void TestBuddyRoomJoining::byeAndLeave()
{
    {
        JoiningGuest guest;
        guest.joined();
        guest.host().send(BuddyMessage::Bye {});
        QVERIFY(guest.room.role() == BuddyRole::off());
        QCOMPARE(guest.room.problem(), std::optional<QString>(QStringLiteral("Lab closed the room.")));
        QVERIFY(guest.room.buddies().isEmpty());
        guest.list();
        QCOMPARE(guest.connections.size(), 1); // no rejoin after a goodbye
    }
    {
        JoiningGuest guest;
        guest.joined();
        HostEnd &host = guest.host();
        const qsizetype heard = host.heard.size();
        guest.room.leave();
        host.pump();
        QCOMPARE(host.heard.size(), heard + 1);
        QVERIFY(host.heard.constLast().first.kind() == BuddyMessage::Kind::bye);
        QVERIFY(guest.room.role() == BuddyRole::off());
        QCOMPARE(guest.room.problem(), std::nullopt);
        // What the old link still carries changes nothing.
        guest.connections.constFirst()->flush();
        host.send(BuddyMessage::Status { BuddyFixtures::status(QStringLiteral("kim"), QStringLiteral("Kim")) });
        QVERIFY(guest.room.buddies().isEmpty());
        guest.connections.constFirst()->hangUp();
        QCOMPARE(guest.room.problem(), std::nullopt);
        guest.list();
        QCOMPARE(guest.connections.size(), 1); // leaving forgets the rejoin
    }
    {
        JoiningGuest guest;
        guest.room.join(guest.list(), QStringLiteral("1234"));
        guest.host().open();
        guest.room.leave();
        QVERIFY(guest.connections.constFirst()->cancelled);
        QCOMPARE(guest.host().heard.size(), 1); // only the hello: nothing is sent on leaving a join
        QCOMPARE(guest.room.problem(), std::nullopt);
    }
}

void TestBuddyRoomJoining::goodbyeWaitsFiveSecondsAtMost()
{
    // A host that never takes the goodbye does not keep the connection forever.
    JoiningGuest guest;
    guest.joined();
    const QPointer<FakeBuddyConnection> connection = guest.connections.constFirst();
    guest.room.leave();
    QVERIFY(guest.room.role() == BuddyRole::off());
    QVERIFY(connection && !connection->cancelled);
    guest.advance(4999);
    guest.tick();
    QVERIFY(connection && !connection->cancelled);
    guest.advance(1);
    guest.tick();
    QVERIFY(!connection || connection->cancelled);
}

void TestBuddyRoomJoining::pokes()
{
    JoiningGuest guest;
    QVERIFY(!guest.room.canPoke(QStringLiteral("kim"), guest.clock.now()));
    guest.joined();
    HostEnd &host = guest.host();
    const qsizetype heard = host.heard.size();
    QVERIFY(!guest.room.canPoke(QStringLiteral("me"), guest.clock.now()));
    guest.room.poke(QStringLiteral("kim"));
    host.pump();
    QCOMPARE(host.heard.size(), heard + 1);
    QVERIFY(host.heard.constLast().second);
    QVERIFY(host.heard.constLast().first
        == BuddyMessage(BuddyMessage::Poke { QStringLiteral("me"), QStringLiteral("kim") }));
    guest.advance(29900);
    QVERIFY(!guest.room.canPoke(QStringLiteral("kim"), guest.clock.now()));
    guest.room.poke(QStringLiteral("kim"));
    host.pump();
    QCOMPARE(host.heard.size(), heard + 1);
    QCOMPARE(guest.room.pokesSent().value(QStringLiteral("kim")), joinStart);
    guest.advance(100);
    QVERIFY(guest.room.canPoke(QStringLiteral("kim"), guest.clock.now()));
    guest.room.poke(QStringLiteral("kim"));
    host.pump();
    QCOMPARE(host.heard.size(), heard + 2);
}

void TestBuddyRoomJoining::receivedPokesAreShownOncePerFifteenSeconds()
{
    JoiningGuest guest;
    guest.joined();
    HostEnd &host = guest.host();
    QSignalSpy poked(&guest.room, &BuddyRoom::poked);
    const auto poke = [&](const QString &from, const QString &to = QStringLiteral("me")) {
        host.send(BuddyMessage::Poke { from, to });
    };

    poke(QStringLiteral("kim"), QStringLiteral("ola")); // for someone else
    poke(QStringLiteral("stranger")); // no row: nothing shown, nothing recorded
    QCOMPARE(poked.size(), 0);
    host.send(BuddyMessage::Status { BuddyFixtures::status(QStringLiteral("stranger"), QStringLiteral("Stranger")) });
    poke(QStringLiteral("stranger"));
    QCOMPARE(poked.size(), 1);

    poke(QStringLiteral("kim"));
    QCOMPARE(poked.size(), 2);
    QCOMPARE(poked.constLast().constFirst().toString(), QStringLiteral("Kim"));
    guest.advance(10000);
    poke(QStringLiteral("kim"));
    QCOMPARE(poked.size(), 2);
    guest.advance(4999);
    poke(QStringLiteral("kim"));
    QCOMPARE(poked.size(), 2);
    // The row's name at that moment.
    host.send(BuddyMessage::Status { BuddyFixtures::status(QStringLiteral("kim"), QStringLiteral("Kimberly")) });
    guest.advance(1);
    poke(QStringLiteral("kim"));
    QCOMPARE(poked.size(), 3);
    QCOMPARE(poked.constLast().constFirst().toString(), QStringLiteral("Kimberly"));
}

void TestBuddyRoomJoining::overLoopback()
{
    // A host of a few lines on a real socket: challenge, welcome with a new key, roster, then
    // it drops the connection.
    std::unique_ptr<BuddyListener> listener(BuddyListener::create());
    QVERIFY(listener->listen(0, true));
    QPointer<BuddyLink> hostSide;
    QByteArray guestNonce;
    const QByteArray hostNonce(16, '\x5a');
    std::optional<BuddyExchange> exchange;
    QObject::connect(listener.get(), &BuddyListener::incoming, listener.get(), [&](BuddyConnection *connection) {
        auto *link = new BuddyLink(connection, 0, listener.get());
        hostSide = link;
        link->onMessage = [&](BuddyLink *from, const BuddyMessage &message, bool) {
            if (const auto *hello = message.as<BuddyMessage::Hello>()) {
                guestNonce = hello->nonce;
                exchange.emplace(
                    BuddyExchange::pairing(BuddyExchange::Role::host, QStringLiteral("2468"), hello->id, hostID));
                QVERIFY(exchange->finish(hello->share, guestNonce, hostNonce));
                from->send(BuddyMessage::Challenge { hostNonce, exchange->share(), std::nullopt });
                from->setKeys(exchange->keys());
            } else if (message.as<BuddyMessage::Auth>()) {
                from->send(BuddyMessage::Welcome { hostID, QStringLiteral("Loop"), exchange->proof() });
                from->send(BuddyMessage::Roster { { BuddyFixtures::status(hostID, QStringLiteral("Loop")) } });
            }
        };
        link->start();
    });

    BuddyTrustStore trust(std::nullopt);
    BuddyRoom room(QStringLiteral("me"), QStringLiteral("Mia"), false, &trust);
    room.setLoopbackPlacesAllowed(true);
    room.setEnabled(true);
    room.join(NearbyRoom(hostID, QStringLiteral("Loop"), QStringLiteral("Loop"), QStringLiteral("127.0.0.1"),
                  listener->port()),
        QStringLiteral("2468"));
    QTRY_VERIFY(room.role().kind == BuddyRole::Kind::joined);
    QCOMPARE(trust.key(hostID), std::optional<QByteArray>(exchange->buddyKey()));
    QTRY_COMPARE(room.buddies().size(), 1);
    QVERIFY(room.buddies().constFirst().isHost);

    QVERIFY(hostSide);
    hostSide->close();
    QTRY_VERIFY(room.role() == BuddyRole::off());
    QCOMPARE(room.problem(), std::optional<QString>(QStringLiteral("Lost Loop's room. I'll rejoin when it's back.")));
}

QTEST_GUILESS_MAIN(TestBuddyRoomJoining)
#include "TestBuddyRoomJoining.moc"
