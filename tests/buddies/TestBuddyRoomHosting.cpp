#include "buddies/BuddyRoom.h"
#include "buddies/BuddyWire.h"
#include "buddies/RoomRig.h"
#include "platform/BuddyConnection.h"
#include "platform/BuddyListener.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace RoomRig;
using Kind = BuddyMessage::Kind;

class TestBuddyRoomHosting : public QObject
{
    Q_OBJECT

private slots:
    void openAdvertisesAndCloseWithdraws();
    void openOnlyFromOffWhileEnabled();
    void openTrouble_data();
    void openTrouble();
    void nameClashKeepsTheRoom();
    void serviceNameIsNotForeseeable();
    void reopensOnItsPortWhenFree();
    void unlistedUntilPublished();
    void pairingByCode();
    void rosterLeadsWithTheHost();
    void trustedGuest();
    void trustedGuestRefused();
    void helloChecks_data();
    void helloChecks();
    void authStageChecks_data();
    void authStageChecks();
    void wrongCodesCountAndSlowPairing();
    void roomFull();
    void roomFullAtAuth();
    void rejoinReplacesTheOldLinkQuietly();
    void forgedStatusIsRelayedUnderTheSender();
    void pokesAreRewrittenByTheHost();
    void byeAndLeft();
    void strayFramesCutTheLink();
    void silentMembersAndStaleHandshakes();
    // A member's silence is measured on a clock that only goes forward: the wall clock set back
    // an hour keeps a silent member no longer.
    void silentMemberGoesWhateverTheWallClock();
    void heartbeatSendsOnChangeOrEvery15s();
    void lastWordsRetire();
    void pastTheLimitTheOldestWordIsCut();
    void closeRoomSaysByeToMembersOnly();
    void pendingHandshakesAreCapped();
    void logsTheRoomsEvents();
    void loopbackPairing();
};

namespace {

// A guest admitted by code, with the traffic of its join forgotten.
std::unique_ptr<RigGuest> admitted(Host &host, const QString &id, const QString &name)
{
    auto guest = std::make_unique<RigGuest>(host, id, name);
    if (!guest->joinByCode(host.room.joinCode()))
        return nullptr;
    guest->forget();
    return guest;
}

QString leftId(const RigGuest &guest)
{
    const auto *left = guest.last<BuddyMessage::Left>();
    return left ? left->id : QStringLiteral("(none)");
}

bool deniedWith(const RigGuest &guest, BuddyDenial reason)
{
    const auto *denied = guest.last<BuddyMessage::Denied>();
    return denied && denied->reason == reason;
}

} // namespace

void TestBuddyRoomHosting::openAdvertisesAndCloseWithdraws()
{
    Host host;
    QSignalSpy roles(&host.room, &BuddyRoom::roleChanged);
    QVERIFY(host.open());
    QCOMPARE(roles.count(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{4}$")).match(host.room.joinCode()).hasMatch());
    QVERIFY(host.room.listenerPort());
    QVERIFY(host.listener);

    const QList<FakeServiceAdvertisement *> ads = host.discovery.advertisements();
    QCOMPARE(ads.size(), 1);
    QCOMPARE(ads.first()->type(), QStringLiteral("_zy-buddy._tcp"));
    QCOMPARE(ads.first()->port(), *host.room.listenerPort());
    const QList<QPair<QString, QString>> txt { { QStringLiteral("id"), QStringLiteral("host-id") },
        { QStringLiteral("name"), QStringLiteral("Hosty") }, { QStringLiteral("v"), QStringLiteral("2") } };
    QCOMPARE(ads.first()->txt(), txt);
    QVERIFY(!host.room.problem());

    host.room.leave();
    QVERIFY(host.room.role() == BuddyRole::off());
    QCOMPARE(host.room.joinCode(), QString());
    QVERIFY(!host.room.listenerPort());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(host.discovery.advertisements().isEmpty());
    // A guest that arrives now is turned away.
    QVERIFY(!host.listener || host.listener->closes == 1);

    // Not advertised when not asked.
    QVERIFY(host.open(false));
    QVERIFY(host.discovery.advertisements().isEmpty());
}

void TestBuddyRoomHosting::openOnlyFromOffWhileEnabled()
{
    Host host;
    host.room.setEnabled(false);
    QVERIFY(!host.open());
    QCOMPARE(host.room.joinCode(), QString());
    QCOMPARE(host.discovery.advertiseCount(), 0);

    host.room.setEnabled(true);
    QVERIFY(host.open());
    const QString code = host.room.joinCode();
    host.room.setProblem(QStringLiteral("kept"));
    host.room.openRoom(true);
    QCOMPARE(host.room.joinCode(), code);
    QCOMPARE(host.discovery.advertiseCount(), 1);
    QCOMPARE(host.room.problem(), std::optional<QString>(QStringLiteral("kept")));

    host.room.closeRoom();
    host.room.setRole(BuddyRole::joined(QStringLiteral("h"), QStringLiteral("Lab")));
    host.room.openRoom(true);
    QVERIFY(host.room.role() == BuddyRole::joined(QStringLiteral("h"), QStringLiteral("Lab")));
    QCOMPARE(host.room.joinCode(), QString());
}

void TestBuddyRoomHosting::openTrouble_data()
{
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<int>("daemon");
    QTest::addColumn<bool>("hosting");
    QTest::addColumn<QString>("problem");

    const QString cannot = QStringLiteral("Couldn't open a room.");
    QTest::newRow("listener refused") << true << int(DiscoveryState::ready) << false << cannot;
    QTest::newRow("no daemon: stays open")
        << false << int(DiscoveryState::noDaemon) << true
        << QStringLiteral("ZU! can't reach the local network: the avahi-daemon service isn't running. Start it "
                          "with \u201Csystemctl enable --now avahi-daemon\u201D.");
    QTest::newRow("daemon refuses the advertisement") << false << int(DiscoveryState::failed) << false << cannot;
}

void TestBuddyRoomHosting::openTrouble()
{
    QFETCH(bool, refuse);
    QFETCH(int, daemon);
    QFETCH(bool, hosting);
    QFETCH(QString, problem);

    Host host;
    host.refuseListening = refuse;
    host.discovery.setDaemonState(DiscoveryState(daemon));
    QCOMPARE(host.open(), hosting);
    QCOMPARE(host.room.problem(), std::optional<QString>(problem));
    if (!hosting) {
        // A listener that could not be made leaves the freshly drawn code; a room that opened
        // and closed again forgets its code.
        if (refuse)
            QCOMPARE(host.room.joinCode().size(), 4);
        else
            QCOMPARE(host.room.joinCode(), QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(host.discovery.advertisements().isEmpty());
    }

    // The same, reported later by a daemon that answered first.
    if (refuse)
        return;
    Host later;
    QVERIFY(later.open());
    QPointer<FakeServiceAdvertisement> ad = later.discovery.advertisements().first();
    ad->setState(DiscoveryState(daemon));
    QCOMPARE(later.room.role() == BuddyRole::hosting(), hosting);
    QCOMPARE(later.room.problem(), std::optional<QString>(problem));
    // A failed advertisement closes the room from inside its own signal: it is withdrawn on the
    // next turn, not deleted under its feet.
    QVERIFY(ad);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(bool(ad), hosting);
    // A daemon back again does not take the line away; it stays until the next room.
    if (hosting) {
        ad->setState(DiscoveryState::ready);
        QCOMPARE(later.room.problem(), std::optional<QString>(problem));
    }
}

void TestBuddyRoomHosting::nameClashKeepsTheRoom()
{
    Host host;
    QVERIFY(host.open());
    FakeServiceAdvertisement *ad = host.discovery.advertisements().first();
    const QString first = ad->name();
    ad->collide();
    // Not Avahi's next name ("… #2"), which a stranger could have taken beforehand: one drawn anew.
    QVERIFY2(ad->name() != first + QStringLiteral(" #2"), qPrintable(ad->name()));
    QVERIFY2(ad->name() != first, qPrintable(ad->name()));
    QVERIFY(host.room.role() == BuddyRole::hosting());
    QVERIFY(!host.room.problem());
    QCOMPARE(host.discovery.advertiseCount(), 1);

    // Names that keep clashing are someone answering for each: the host is told why the room is
    // not listed, until it is, or until the room closes.
    const std::optional<QString> taken = BuddyRoom::nameTakenLine();
    for (int clash = 1; clash < BuddyRoom::clashesBeforeLine; ++clash) {
        QVERIFY(!host.room.problem());
        ad->collide();
    }
    QCOMPARE(host.room.problem(), taken);
    QVERIFY(host.room.unlisted());
    ad->setState(DiscoveryState::ready);
    QVERIFY(!host.room.problem());
    // Counted anew once listed.
    for (int clash = 0; clash < BuddyRoom::clashesBeforeLine - 1; ++clash)
        ad->collide();
    QVERIFY(!host.room.problem());
    ad->collide();
    QCOMPARE(host.room.problem(), taken);
    QVERIFY(host.room.role() == BuddyRole::hosting());
    host.room.closeRoom();
    QVERIFY(!host.room.problem());
}

// A stranger who takes the host's name, or any name derived from it, holds nothing: the room's
// service name is drawn at random for every opening, and the list reads the host's name from the
// TXT record.
void TestBuddyRoomHosting::serviceNameIsNotForeseeable()
{
    Host host;
    QStringList names;
    for (int opening = 0; opening < 3; ++opening) {
        QVERIFY(host.open());
        const FakeServiceAdvertisement *ad = host.discovery.advertisements().value(0);
        QVERIFY(ad);
        names.append(ad->name());
        QVERIFY2(!ad->name().contains(QStringLiteral("Hosty")), qPrintable(ad->name()));
        QVERIFY2(QRegularExpression(QStringLiteral("^Zy [0-9a-f]{16}$")).match(ad->name()).hasMatch(),
            qPrintable(ad->name()));
        QCOMPARE(ad->txt().value(1), qMakePair(QStringLiteral("name"), QStringLiteral("Hosty")));
        host.room.closeRoom();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
}

// The room opens again on the port it had, so a guest dialling where its key was last proved
// reaches it before any advert is heard; a port taken meanwhile gives way to a free one.
void TestBuddyRoomHosting::reopensOnItsPortWhenFree()
{
    Host host;
    host.room.setListenerMaker([] { return BuddyListener::create(); }, true);
    QVERIFY(host.open());
    const quint16 port = host.room.listenerPort().value_or(0);
    QVERIFY(port);
    host.room.closeRoom();
    QVERIFY(host.open());
    QCOMPARE(host.room.listenerPort().value_or(0), port);
    host.room.closeRoom();

    std::unique_ptr<BuddyListener> taker(BuddyListener::create());
    QVERIFY(taker->listen(port, true));
    QVERIFY(host.open());
    QVERIFY(host.room.listenerPort());
    QVERIFY(*host.room.listenerPort() != port);
    QCOMPARE(host.discovery.advertisements().last()->port(), *host.room.listenerPort());
}

// The room is on nobody's list until the daemon has published its name: the host is told so,
// again while a clash has it take another name, and no longer once it is listed.
void TestBuddyRoomHosting::unlistedUntilPublished()
{
    Host host;
    host.discovery.setDaemonState(DiscoveryState::waiting);
    QSignalSpy changes(&host.room, &BuddyRoom::unlistedChanged);
    QVERIFY(host.open());
    QVERIFY(host.room.unlisted());
    FakeServiceAdvertisement *ad = host.discovery.advertisements().first();
    ad->setState(DiscoveryState::ready);
    QVERIFY(!host.room.unlisted());
    ad->collide();
    QVERIFY(host.room.unlisted());
    ad->setState(DiscoveryState::ready);
    QVERIFY(!host.room.unlisted());
    ad->setState(DiscoveryState::noDaemon);
    QVERIFY(host.room.unlisted());
    QCOMPARE(changes.count(), 5);
    host.room.closeRoom();
    QVERIFY(!host.room.unlisted());

    // A room not advertised at all is not waiting for a list.
    QVERIFY(host.open(false));
    QVERIFY(!host.room.unlisted());
}

void TestBuddyRoomHosting::pairingByCode()
{
    Host host;
    QVERIFY(host.open());
    RigGuest guest(host, QStringLiteral("g1"), QStringLiteral("  Ana\u0007 "));
    QCOMPARE(host.room.pendingCount(), 1);
    QVERIFY(guest.joinByCode(host.room.joinCode()));

    QCOMPARE(guest.kinds(),
        (QStringList { QStringLiteral("challenge"), QStringLiteral("welcome"), QStringLiteral("roster") }));
    QCOMPARE(guest.receivedSealed, (QList<bool> { false, true, true }));
    const auto *welcome = guest.last<BuddyMessage::Welcome>();
    QCOMPARE(welcome->hostID, QStringLiteral("host-id"));
    QCOMPARE(welcome->hostName, QStringLiteral("Hosty"));
    // The host confirms the exchange; the buddy key is derived on both ends, never sent.
    QVERIFY(welcome->proof);
    QVERIFY(guest.exchange->peerProves(*welcome->proof));

    QCOMPARE(host.trust.buddies().size(), 1);
    QCOMPARE(host.trust.buddies().first().id, QStringLiteral("g1"));
    QCOMPARE(host.trust.buddies().first().name, BuddyStatus::cleanName(QStringLiteral("  Ana\u0007 ")));
    QCOMPARE(host.trust.key(QStringLiteral("g1")), guest.exchange->buddyKey());
    QCOMPARE(guest.exchange->buddyKey().size(), 32);

    QCOMPARE(host.room.memberCount(), 1);
    QCOMPARE(host.room.pendingCount(), 0);
    // No row until its first status.
    QVERIFY(host.room.buddies().isEmpty());
    QVERIFY(!guest.cut());
}

void TestBuddyRoomHosting::rosterLeadsWithTheHost()
{
    Host host;
    QVERIFY(host.open());
    host.tick();
    auto a = admitted(host, QStringLiteral("a"), QStringLiteral("Ana"));
    QVERIFY(a);
    a->send(BuddyMessage::Status { status(QStringLiteral("a"), QStringLiteral("Ana")) });
    auto b = admitted(host, QStringLiteral("b"), QStringLiteral("Bo"));
    QVERIFY(b);
    b->send(BuddyMessage::Status { status(QStringLiteral("b"), QStringLiteral("Bo")) });

    // A again, on a new connection: the roster leaves its own row out.
    RigGuest again(host, QStringLiteral("a"), QStringLiteral("Ana"));
    QVERIFY(again.joinByKey(*host.trust.key(QStringLiteral("a"))));
    const auto *roster = again.last<BuddyMessage::Roster>();
    QVERIFY(roster);
    QStringList ids;
    for (const BuddyStatus &member : roster->members)
        ids.append(member.id);
    QCOMPARE(ids, (QStringList { QStringLiteral("host-id"), QStringLiteral("b") }));
}

void TestBuddyRoomHosting::trustedGuest()
{
    Host host;
    const QByteArray key = BuddyKeys::newBuddyKey();
    host.trust.remember(QStringLiteral("g1"), QStringLiteral("Ana"), key);
    const TrustedBuddy before = host.trust.buddies().first();
    QVERIFY(host.open());
    host.advanceMs(60 * 1000);

    RigGuest guest(host, QStringLiteral("g1"), QStringLiteral("Ana B"));
    QVERIFY(guest.joinByKey(key));
    QVERIFY(!guest.last<BuddyMessage::Welcome>()->proof);
    // The challenge proved the host holds the key before anything sealed went out.
    const auto *challenge = guest.last<BuddyMessage::Challenge>();
    QVERIFY(challenge->proof && guest.exchange->peerProves(*challenge->proof));
    QCOMPARE(host.trust.buddies(), (QList<TrustedBuddy> { before }));
    QCOMPARE(host.room.memberCount(), 1);
    // A trusted join is no wrong code, and does not need the code.
    QCOMPARE(host.room.failedCodes(), 0);
}

void TestBuddyRoomHosting::trustedGuestRefused()
{
    Host host;
    host.trust.remember(QStringLiteral("known"), QStringLiteral("Ana"), BuddyKeys::newBuddyKey());
    QVERIFY(host.open());

    // Forgotten: refused before any challenge.
    RigGuest forgotten(host, QStringLiteral("stranger"), QStringLiteral("S"));
    forgotten.sendHello(true);
    QCOMPARE(forgotten.kinds(), (QStringList { QStringLiteral("denied") }));
    QVERIFY(deniedWith(forgotten, BuddyDenial::unknownBuddy));
    QVERIFY(forgotten.cut());

    // Remembered under another key: refused once its auth fails to open.
    RigGuest stale(host, QStringLiteral("known"), QStringLiteral("Ana"));
    stale.sendHello(true);
    QVERIFY(stale.last<BuddyMessage::Challenge>());
    QVERIFY(!stale.exchange->peerProves(stale.last<BuddyMessage::Challenge>()->proof.value_or(QByteArray())));
    QVERIFY(stale.answerChallenge());
    QCOMPARE(stale.kinds(), (QStringList { QStringLiteral("challenge"), QStringLiteral("denied") }));
    QVERIFY(deniedWith(stale, BuddyDenial::unknownBuddy));
    QVERIFY(stale.cut());
    QCOMPARE(host.room.failedCodes(), 0);
    QCOMPARE(host.room.memberCount(), 0);
    QCOMPARE(host.room.pendingCount(), 0);
}

void TestBuddyRoomHosting::helloChecks_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("nonceSize");
    QTest::addColumn<qint64>("version");
    QTest::addColumn<bool>("trusted");
    // "challenge", "denied" (then cut), or nothing (cut without a word).
    QTest::addColumn<QString>("answer");

    const QString challenge = QStringLiteral("challenge");
    const QString denied = QStringLiteral("denied");
    const qint64 ours = BuddyMessage::protocolVersion;
    QTest::newRow("the host's own id") << QStringLiteral("host-id") << 16 << ours << false << QString();
    QTest::newRow("empty id") << QString() << 16 << ours << false << QString();
    QTest::newRow("empty id, trusted") << QString() << 16 << ours << true << QString();
    QTest::newRow("15-byte nonce") << QStringLiteral("g") << 15 << ours << false << QString();
    QTest::newRow("16-byte nonce") << QStringLiteral("g") << 16 << ours << false << challenge;
    QTest::newRow("longer nonce") << QStringLiteral("g") << 40 << ours << false << challenge;
    // A version this copy does not speak is told so, whatever else the hello holds.
    QTest::newRow("version -1") << QStringLiteral("g") << 16 << qint64(-1) << false << denied;
    QTest::newRow("version 0") << QStringLiteral("g") << 16 << qint64(0) << false << denied;
    QTest::newRow("version 1") << QStringLiteral("g") << 16 << qint64(1) << false << denied;
    QTest::newRow("version 3, trusted") << QStringLiteral("g") << 16 << qint64(3) << true << denied;
    QTest::newRow("largest version") << QStringLiteral("g") << 16 << std::numeric_limits<qint64>::max() << false
                                     << denied;
    QTest::newRow("other version, empty id") << QString() << 16 << qint64(1) << false << denied;
}

void TestBuddyRoomHosting::helloChecks()
{
    QFETCH(QString, id);
    QFETCH(int, nonceSize);
    QFETCH(qint64, version);
    QFETCH(bool, trusted);
    QFETCH(QString, answer);

    Host host;
    QVERIFY(host.open());
    // A trusted hello's id is remembered, so that only the check under test can refuse it.
    const QByteArray key = BuddyKeys::newBuddyKey();
    if (trusted)
        host.trust.remember(id, QStringLiteral("G"), key);
    RigGuest guest(host, id, QStringLiteral("G"));
    guest.version = version;
    guest.sendHello(trusted, QByteArray(nonceSize, 'n'), trusted ? std::optional<QByteArray>(key) : std::nullopt);
    QCOMPARE(guest.cut(), answer != QStringLiteral("challenge"));
    QCOMPARE(guest.kinds(), answer.isEmpty() ? QStringList {} : QStringList { answer });
    if (answer == QStringLiteral("denied")) {
        QVERIFY(deniedWith(guest, BuddyDenial::otherVersion));
        QVERIFY(!guest.last<BuddyMessage::Challenge>());
    }
    QCOMPARE(host.room.pendingCount(), answer == QStringLiteral("challenge") ? 1 : 0);
}

void TestBuddyRoomHosting::authStageChecks_data()
{
    QTest::addColumn<int>("what");
    QTest::newRow("first message is not a hello") << 0;
    QTest::newRow("a second hello") << 1;
    QTest::newRow("a plain auth") << 2;
    QTest::newRow("an auth for another id") << 3;
    QTest::newRow("a status in place of the auth") << 4;
}

void TestBuddyRoomHosting::authStageChecks()
{
    QFETCH(int, what);
    Host host;
    QVERIFY(host.open());
    RigGuest guest(host, QStringLiteral("g"), QStringLiteral("G"));
    if (what == 0) {
        // A sealed frame before any hello cannot even be opened.
        guest.link->setKeys(BuddyKeys::derive("x", BuddyKeys::nonce(), BuddyKeys::nonce(), true));
        guest.send(BuddyMessage::Auth { QStringLiteral("g"), QStringLiteral("G"), {} });
        QVERIFY(guest.cut());
        QVERIFY(guest.received.isEmpty());
        return;
    }
    guest.sendHello(false);
    const auto *challenge = guest.last<BuddyMessage::Challenge>();
    QVERIFY(challenge);
    QVERIFY(guest.exchange->finish(challenge->share, guest.nonce, challenge->nonce));
    guest.link->setKeys(guest.exchange->keys());
    const QByteArray proof = guest.exchange->proof();
    switch (what) {
    case 1:
        guest.send(BuddyMessage::Hello {
            QStringLiteral("g"), QStringLiteral("G"), BuddyKeys::nonce(), false, 2, guest.exchange->share() });
        break;
    case 2: {
        // Written by hand: the link would seal an auth.
        const QByteArray json
            = BuddyMessage(BuddyMessage::Auth { QStringLiteral("g"), QStringLiteral("G"), proof }).toJson();
        guest.atHost->arrive(BuddyWire::frame(BuddyWire::Kind::plain, json));
        guest.pump();
        break;
    }
    case 3:
        guest.send(BuddyMessage::Auth { QStringLiteral("other"), QStringLiteral("G"), proof });
        break;
    case 4:
        guest.send(BuddyMessage::Status { status(QStringLiteral("g"), QStringLiteral("G")) });
        break;
    }
    QVERIFY(guest.cut());
    QCOMPARE(guest.kinds(), QStringList { QStringLiteral("challenge") });
    QCOMPARE(host.room.memberCount(), 0);
    QCOMPARE(host.room.pendingCount(), 0);
    QCOMPARE(host.room.failedCodes(), 0);
}

void TestBuddyRoomHosting::wrongCodesCountAndSlowPairing()
{
    Host host;
    QVERIFY(host.open());
    const QString first = host.room.joinCode();
    const QString wrong = first == QStringLiteral("0000") ? QStringLiteral("0001") : QStringLiteral("0000");
    QSignalSpy codes(&host.room, &BuddyRoom::joinCodeChanged);

    std::vector<std::unique_ptr<RigGuest>> guests;
    auto tryCode = [&](const QString &id, const QString &code) {
        guests.push_back(std::make_unique<RigGuest>(host, id, id));
        return guests.back()->joinByCode(code);
    };
    for (int i = 0; i < 4; ++i) {
        QVERIFY(!tryCode(QStringLiteral("w%1").arg(i), wrong));
        QVERIFY(deniedWith(*guests.back(), BuddyDenial::wrongCode));
        QVERIFY(guests.back()->cut());
        QCOMPARE(host.room.failedCodes(), i + 1);
    }
    // A success in between does not reset the count.
    QVERIFY(tryCode(QStringLiteral("ok"), first));
    QCOMPARE(host.room.failedCodes(), 4);
    QCOMPARE(codes.count(), 0);

    // The fifth: still told wrongCode; the code stays.
    QVERIFY(!tryCode(QStringLiteral("w4"), wrong));
    QVERIFY(deniedWith(*guests.back(), BuddyDenial::wrongCode));
    QCOMPARE(host.room.failedCodes(), 5);
    QCOMPARE(codes.count(), 0);
    const QString second = host.room.joinCode();
    QCOMPARE(second, first);

    // Pairing from that address now pauses for 10 s: even the right code gets no challenge,
    // and the guest is asked to try again later rather than told its code is wrong.
    QCOMPARE(host.room.pairingPausedUntil(defaultAddress), host.now().addSecs(10));
    RigGuest early(host, QStringLiteral("early"), QStringLiteral("E"));
    early.sendHello(false);
    QCOMPARE(early.kinds(), QStringList { QStringLiteral("denied") });
    QVERIFY(deniedWith(early, BuddyDenial::tryLater));
    QCOMPARE(host.room.failedCodes(), 5);
    // A remembered buddy is not held up.
    RigGuest trusted(host, QStringLiteral("ok"), QStringLiteral("Ok"));
    QVERIFY(trusted.joinByKey(*host.trust.key(QStringLiteral("ok"))));

    host.advanceMs(9999);
    RigGuest stillEarly(host, QStringLiteral("e2"), QStringLiteral("E"));
    stillEarly.sendHello(false);
    QVERIFY(deniedWith(stillEarly, BuddyDenial::tryLater));
    host.advanceMs(1);
    QVERIFY(!host.room.pairingPausedUntil(defaultAddress).isValid());
    RigGuest onTime(host, QStringLiteral("right"), QStringLiteral("R"));
    QVERIFY(onTime.joinByCode(second));

    // The next run of five pauses twice as long, and with the room's tenth wrong code pairing
    // waits for a new code; the code itself never changes by itself.
    QVERIFY(!host.room.pairingHeld());
    for (int i = 0; i < 5; ++i)
        QVERIFY(!tryCode(QStringLiteral("x%1").arg(i), wrong));
    QCOMPARE(codes.count(), 0);
    QCOMPARE(host.room.pairingPausedUntil(defaultAddress), host.now().addSecs(20));
    QCOMPARE(host.room.failedCodes(), BuddyRoom::wrongCodesPerCode);
    QVERIFY(host.room.pairingHeld());

    // A new room starts afresh.
    host.room.leave();
    QVERIFY(!host.room.pairingHeld());
    QVERIFY(host.open());
    QCOMPARE(host.room.failedCodes(), 0);
    RigGuest fresh(host, QStringLiteral("fresh"), QStringLiteral("F"));
    QVERIFY(fresh.joinByCode(host.room.joinCode()));
}

void TestBuddyRoomHosting::roomFull()
{
    Host host;
    QVERIFY(host.open());
    std::vector<std::unique_ptr<RigGuest>> members;
    for (int i = 0; i < BuddyRoom::roomSize; ++i) {
        members.push_back(admitted(host, QStringLiteral("m%1").arg(i), QStringLiteral("M")));
        QVERIFY(members.back());
    }
    RigGuest eighth(host, QStringLiteral("eighth"), QStringLiteral("E"));
    eighth.sendHello(false);
    QCOMPARE(eighth.kinds(), QStringList { QStringLiteral("denied") });
    QVERIFY(deniedWith(eighth, BuddyDenial::full));
    QVERIFY(eighth.cut());
    QCOMPARE(host.room.memberCount(), BuddyRoom::roomSize);
}

void TestBuddyRoomHosting::roomFullAtAuth()
{
    Host host;
    QVERIFY(host.open());
    std::vector<std::unique_ptr<RigGuest>> members;
    for (int i = 0; i < BuddyRoom::roomSize - 1; ++i)
        members.push_back(admitted(host, QStringLiteral("m%1").arg(i), QStringLiteral("M")));

    // Two guests pass the hello while one seat is left; the first auth takes the seat.
    RigGuest slow(host, QStringLiteral("slow"), QStringLiteral("S"));
    slow.sendHello(false);
    RigGuest quick(host, QStringLiteral("quick"), QStringLiteral("Q"));
    QVERIFY(quick.joinByCode(host.room.joinCode()));
    QCOMPARE(host.room.memberCount(), BuddyRoom::roomSize);

    QVERIFY(slow.answerChallenge());
    QCOMPARE(slow.kinds(), (QStringList { QStringLiteral("challenge"), QStringLiteral("denied") }));
    QVERIFY(deniedWith(slow, BuddyDenial::full));
    QVERIFY(slow.cut());
    QCOMPARE(host.room.memberCount(), BuddyRoom::roomSize);
    QVERIFY(!host.trust.key(QStringLiteral("slow")));
}

void TestBuddyRoomHosting::rejoinReplacesTheOldLinkQuietly()
{
    Host host;
    QVERIFY(host.open());
    std::vector<std::unique_ptr<RigGuest>> members;
    for (int i = 0; i < BuddyRoom::roomSize; ++i)
        members.push_back(admitted(host, QStringLiteral("m%1").arg(i), QStringLiteral("M")));
    members[0]->send(BuddyMessage::Status { status(QStringLiteral("m0"), QStringLiteral("M")) });
    members[1]->forget();

    // m0 again while the room is full: it passes, and its old link goes without a word.
    RigGuest again(host, QStringLiteral("m0"), QStringLiteral("M"));
    QVERIFY(again.joinByKey(*host.trust.key(QStringLiteral("m0"))));
    QVERIFY(members[0]->cut());
    QCOMPARE(host.room.memberCount(), BuddyRoom::roomSize);
    QVERIFY(!members[1]->last<BuddyMessage::Left>());
    QCOMPARE(host.room.buddies().size(), 1);

    // The new link is the member now: its status is taken, the old link is gone. (The relay's
    // pace is the member's, whichever link it uses.)
    host.advanceMs(BuddyRoom::relayIntervalMs);
    again.send(BuddyMessage::Status { status(QStringLiteral("m0"), QStringLiteral("M"), QStringLiteral("happy")) });
    QCOMPARE(host.room.buddies().first().status.mood, QStringLiteral("happy"));
    QVERIFY(members[1]->last<BuddyMessage::Status>());
}

void TestBuddyRoomHosting::forgedStatusIsRelayedUnderTheSender()
{
    Host host;
    QVERIFY(host.open());
    auto a = admitted(host, QStringLiteral("a"), QStringLiteral("Ana"));
    auto b = admitted(host, QStringLiteral("b"), QStringLiteral("Bo"));
    auto c = admitted(host, QStringLiteral("c"), QStringLiteral("Cy"));

    BuddyStatus forged = status(QStringLiteral("b"), QStringLiteral("Ana"));
    forged.task = QStringLiteral("write");
    a->send(BuddyMessage::Status { forged });

    QCOMPARE(host.room.buddies().size(), 1);
    QCOMPARE(host.room.buddies().first().status.id, QStringLiteral("a"));
    QCOMPARE(host.room.buddies().first().lastHeard, host.now());
    for (RigGuest *other : { b.get(), c.get() }) {
        const auto *relayed = other->last<BuddyMessage::Status>();
        QVERIFY(relayed);
        QCOMPARE(relayed->status.id, QStringLiteral("a"));
        QCOMPARE(relayed->status.task, std::optional<QString>(QStringLiteral("write")));
    }
    QVERIFY(!a->last<BuddyMessage::Status>());

    // A status claiming the host's id is the sender's too; refreshing keeps the row in place.
    b->send(BuddyMessage::Status { status(QStringLiteral("host-id"), QStringLiteral("Bo")) });
    host.advanceMs(1000);
    a->send(BuddyMessage::Status { status(QStringLiteral("a"), QStringLiteral("Ana"), QStringLiteral("happy")) });
    QCOMPARE(host.room.buddies().size(), 2);
    QCOMPARE(host.room.buddies().at(0).status.id, QStringLiteral("a"));
    QCOMPARE(host.room.buddies().at(0).status.mood, QStringLiteral("happy"));
    QCOMPARE(host.room.buddies().at(0).lastHeard, host.now());
    QCOMPARE(host.room.buddies().at(1).status.id, QStringLiteral("b"));
}

void TestBuddyRoomHosting::pokesAreRewrittenByTheHost()
{
    Host host;
    QVERIFY(host.open());
    auto a = admitted(host, QStringLiteral("a"), QStringLiteral("Ana"));
    auto b = admitted(host, QStringLiteral("b"), QStringLiteral("Bo"));
    auto c = admitted(host, QStringLiteral("c"), QStringLiteral("Cy"));

    a->send(BuddyMessage::Poke { QStringLiteral("b"), QStringLiteral("c") });
    QCOMPARE(c->received.size(), 1);
    QCOMPARE(*c->last<BuddyMessage::Poke>(), (BuddyMessage::Poke { QStringLiteral("a"), QStringLiteral("c") }));
    QVERIFY(b->received.isEmpty());

    // Nobody by that id: dropped, and the sender stays.
    a->send(BuddyMessage::Poke { QStringLiteral("a"), QStringLiteral("ghost") });
    QCOMPARE(b->received.size() + c->received.size(), 1);
    QVERIFY(!a->cut());
}

void TestBuddyRoomHosting::byeAndLeft()
{
    Host host;
    QVERIFY(host.open());
    auto a = admitted(host, QStringLiteral("a"), QStringLiteral("Ana"));
    auto b = admitted(host, QStringLiteral("b"), QStringLiteral("Bo"));
    a->send(BuddyMessage::Status { status(QStringLiteral("a"), QStringLiteral("Ana")) });
    b->send(BuddyMessage::Status { status(QStringLiteral("b"), QStringLiteral("Bo")) });
    QCOMPARE(host.room.buddies().size(), 2);

    // A member's left message means nothing from it.
    a->send(BuddyMessage::Left { QStringLiteral("b") });
    QVERIFY(!a->cut());
    QCOMPARE(host.room.buddies().size(), 2);

    b->forget();
    a->send(BuddyMessage::Bye {});
    QVERIFY(a->cut());
    QCOMPARE(host.room.memberCount(), 1);
    QCOMPARE(host.room.buddies().size(), 1);
    QCOMPARE(host.room.buddies().first().status.id, QStringLiteral("b"));
    QCOMPARE(b->received.size(), 1);
    QCOMPARE(leftId(*b), QStringLiteral("a"));
}

void TestBuddyRoomHosting::strayFramesCutTheLink()
{
    Host host;
    QVERIFY(host.open());
    auto a = admitted(host, QStringLiteral("a"), QStringLiteral("Ana"));
    auto b = admitted(host, QStringLiteral("b"), QStringLiteral("Bo"));
    // A plain frame from a member: cut, and the others hear it left.
    a->atHost->arrive(BuddyWire::frame(BuddyWire::Kind::plain,
        BuddyMessage(BuddyMessage::Hello { QStringLiteral("a"), QStringLiteral("A"), BuddyKeys::nonce(), false, 1 })
            .toJson()));
    host.pumpAll();
    QVERIFY(a->cut());
    QCOMPARE(leftId(*b), QStringLiteral("a"));

    // A member frame that does not open: cut as well.
    b->link->setKeys(BuddyKeys::derive("wrong", BuddyKeys::nonce(), BuddyKeys::nonce(), true));
    b->send(BuddyMessage::Status { status(QStringLiteral("b"), QStringLiteral("Bo")) });
    QVERIFY(b->cut());
    QCOMPARE(host.room.memberCount(), 0);
}

void TestBuddyRoomHosting::silentMembersAndStaleHandshakes()
{
    Host host;
    QVERIFY(host.open());
    auto quiet = admitted(host, QStringLiteral("quiet"), QStringLiteral("Q"));
    host.advanceMs(20 * 1000);
    auto talker = admitted(host, QStringLiteral("talker"), QStringLiteral("T"));
    RigGuest staleA(host, QStringLiteral("sa"), QStringLiteral("S"));
    RigGuest staleB(host, QStringLiteral("sb"), QStringLiteral("S"));
    staleA.sendHello(false);
    staleA.forget();
    staleB.sendHello(false);
    QCOMPARE(host.room.pendingCount(), 2);

    // Handshakes: exactly 10 s survives.
    host.advanceMs(10 * 1000);
    host.tick();
    QCOMPARE(host.room.pendingCount(), 2);
    // The quiet member, last heard 30 s ago, stays too.
    QCOMPARE(host.room.memberCount(), 2);

    // At 45.0 s of silence the member still stays.
    host.advanceMs(5 * 1000);
    talker->send(BuddyMessage::Status { status(QStringLiteral("talker"), QStringLiteral("T")) });
    host.advanceMs(10 * 1000 - 1);
    host.tick();
    // Both stale handshakes go in one heartbeat, though each close edits the table.
    QCOMPARE(host.room.pendingCount(), 0);
    QVERIFY(staleA.cut() && staleB.cut());
    QVERIFY(staleA.received.isEmpty());
    host.advanceMs(1);
    host.tick();
    QCOMPARE(host.room.memberCount(), 2);

    host.advanceMs(500);
    talker->forget();
    host.tick();
    host.pumpAll();
    QVERIFY(quiet->cut());
    QCOMPARE(host.room.memberCount(), 1);
    QCOMPARE(leftId(*talker), QStringLiteral("quiet"));
}

void TestBuddyRoomHosting::silentMemberGoesWhateverTheWallClock()
{
    Host host;
    QVERIFY(host.open());
    auto quiet = admitted(host, QStringLiteral("quiet"), QStringLiteral("Q"));
    host.clock.advance(-3600);
    host.advanceMs(BuddyRoom::silenceLimitMs);
    host.tick();
    QCOMPARE(host.room.memberCount(), 1);
    host.advanceMs(1);
    host.tick();
    host.pumpAll();
    QVERIFY(quiet->cut());
    QCOMPARE(host.room.memberCount(), 0);
}

void TestBuddyRoomHosting::heartbeatSendsOnChangeOrEvery15s()
{
    Host host;
    QVERIFY(host.open());
    auto a = admitted(host, QStringLiteral("a"), QStringLiteral("Ana"));
    auto statuses = [&a] {
        a->pump();
        int count = 0;
        for (const BuddyMessage &message : a->received)
            count += message.kind() == Kind::status;
        a->forget();
        return count;
    };
    host.tick();
    QCOMPARE(statuses(), 1);

    host.advanceMs(14900);
    host.tick();
    a->pump();
    QCOMPARE(statuses(), 0);
    host.advanceMs(100);
    host.tick();
    a->pump();
    QCOMPARE(statuses(), 1);

    // A countdown ticking over goes out at once.
    host.own.minutesLeft = 12;
    host.advanceMs(1000);
    host.tick();
    a->pump();
    QCOMPARE(statuses(), 1);

    // A new room sends at once, even the same status.
    host.room.leave();
    QVERIFY(host.open());
    auto b = admitted(host, QStringLiteral("b"), QStringLiteral("Bo"));
    host.tick();
    b->pump();
    QVERIFY(b->last<BuddyMessage::Status>());
    QCOMPARE(b->last<BuddyMessage::Status>()->status, host.own);
}

void TestBuddyRoomHosting::lastWordsRetire()
{
    Host host;
    QVERIFY(host.open());
    // The denial cannot leave yet: the link waits for it, reading nothing more.
    RigGuest slow(host, QStringLiteral("s"), QStringLiteral("S"));
    slow.holdHostWrites = true;
    slow.sendHello(true);
    QVERIFY(deniedWith(slow, BuddyDenial::unknownBuddy));
    QVERIFY(!slow.cut());
    QCOMPARE(host.room.retiringCount(), 1);
    host.advanceMs(4999);
    host.tick();
    QVERIFY(!slow.cut());
    host.advanceMs(1);
    host.tick();
    QVERIFY(slow.cut());
    QCOMPARE(host.room.retiringCount(), 0);

    // Once written it closes at once and leaves the set.
    RigGuest quick(host, QStringLiteral("q"), QStringLiteral("Q"));
    quick.holdHostWrites = true;
    quick.sendHello(true);
    QCOMPARE(host.room.retiringCount(), 1);
    quick.atHost->flush();
    QVERIFY(quick.cut());
    QCOMPARE(host.room.retiringCount(), 0);

    // The byes of a closed room are still waited for, then aborted.
    auto member = admitted(host, QStringLiteral("m"), QStringLiteral("M"));
    member->holdHostWrites = true;
    host.room.leave();
    member->pump();
    QVERIFY(member->last<BuddyMessage::Bye>());
    QVERIFY(!member->cut());
    QCOMPARE(host.room.retiringCount(), 1);
    host.advanceMs(5000);
    host.tick();
    QVERIFY(member->cut());
    QCOMPARE(host.room.retiringCount(), 0);
}

void TestBuddyRoomHosting::pastTheLimitTheOldestWordIsCut()
{
    Host host;
    QVERIFY(host.open());
    // Denials that cannot leave, one more than the room keeps waiting, each from an address of
    // its own and a moment after the one before; one in the middle leaves on its own first.
    std::vector<std::unique_ptr<RigGuest>> guests;
    const auto deny = [&host, &guests](int i) {
        auto guest = std::make_unique<RigGuest>(
            host, QStringLiteral("s%1").arg(i), QStringLiteral("S"), QStringLiteral("198.51.100.%1").arg(i % 250 + 1));
        guest->holdHostWrites = true;
        guest->sendHello(true);
        guests.push_back(std::move(guest));
        host.advanceMs(1);
    };
    for (int i = 0; i < BuddyRoom::retiringLimit; ++i)
        deny(i);
    QCOMPARE(host.room.retiringCount(), BuddyRoom::retiringLimit);
    guests[1]->atHost->flush();
    QVERIFY(guests[1]->cut());
    QCOMPARE(host.room.retiringCount(), BuddyRoom::retiringLimit - 1);
    for (int i = BuddyRoom::retiringLimit; i < BuddyRoom::retiringLimit + 3; ++i)
        deny(i);
    // The set is full again after the first new one: the next two cut the two that waited
    // longest, past the one that went.
    QCOMPARE(host.room.retiringCount(), BuddyRoom::retiringLimit);
    QVERIFY(guests[0]->cut());
    QVERIFY(guests[2]->cut());
    for (std::size_t i = 3; i < guests.size(); ++i)
        QVERIFY2(!guests[i]->cut(), qPrintable(QString::number(i)));
    // The rest are cut by their time, the oldest first.
    host.advanceMs(5000 - BuddyRoom::retiringLimit);
    host.tick();
    QVERIFY(guests[3]->cut());
    QVERIFY(!guests[4]->cut());
    host.advanceMs(BuddyRoom::retiringLimit + 3);
    host.tick();
    QCOMPARE(host.room.retiringCount(), 0);
}

void TestBuddyRoomHosting::closeRoomSaysByeToMembersOnly()
{
    Host host;
    QVERIFY(host.open());
    auto a = admitted(host, QStringLiteral("a"), QStringLiteral("Ana"));
    auto b = admitted(host, QStringLiteral("b"), QStringLiteral("Bo"));
    a->send(BuddyMessage::Status { status(QStringLiteral("a"), QStringLiteral("Ana")) });
    b->forget();
    RigGuest pending(host, QStringLiteral("p"), QStringLiteral("P"));
    pending.sendHello(false);
    pending.forget();

    host.room.closeRoom();
    a->pump();
    b->pump();
    pending.pump();
    for (RigGuest *member : { a.get(), b.get() }) {
        QCOMPARE(member->kinds(), QStringList { QStringLiteral("bye") });
        QCOMPARE(member->receivedSealed, QList<bool> { true });
        QVERIFY(member->cut());
    }
    QVERIFY(pending.received.isEmpty());
    QVERIFY(pending.cut());
    QCOMPARE(host.room.memberCount(), 0);
    QCOMPARE(host.room.pendingCount(), 0);
    QVERIFY(host.room.buddies().isEmpty());
    QCOMPARE(host.room.joinCode(), QString());

    // Not hosting: nothing to do.
    QSignalSpy roles(&host.room, &BuddyRoom::roleChanged);
    host.room.closeRoom();
    QCOMPARE(roles.count(), 0);
}

void TestBuddyRoomHosting::pendingHandshakesAreCapped()
{
    Host host;
    QVERIFY(host.open());
    std::vector<std::unique_ptr<RigGuest>> crowd;
    for (int i = 0; i < BuddyRoom::pendingLimit; ++i) {
        crowd.push_back(std::make_unique<RigGuest>(
            host, QStringLiteral("c%1").arg(i), QStringLiteral("C"), QStringLiteral("198.51.100.%1").arg(i + 1)));
    }
    QCOMPARE(host.room.pendingCount(), BuddyRoom::pendingLimit);
    // A newcomer from yet another address takes the seat of the oldest, which has said nothing.
    RigGuest early(host, QStringLiteral("early"), QStringLiteral("E"), QStringLiteral("203.0.113.9"));
    QVERIFY(!early.cut());
    QVERIFY(crowd.front()->cut());
    QCOMPARE(host.room.pendingCount(), BuddyRoom::pendingLimit);
    // One whose hello was answered is worth more than those that said nothing: the next newcomer
    // takes the next silent seat.
    early.sendHello(false);
    QVERIFY(early.last<BuddyMessage::Challenge>());
    RigGuest extra(host, QStringLiteral("extra"), QStringLiteral("E"));
    QVERIFY(!extra.cut());
    QVERIFY(!early.cut());
    QVERIFY(crowd.at(1)->cut());
    QCOMPARE(host.room.pendingCount(), BuddyRoom::pendingLimit);
    QVERIFY(early.answerChallenge());
    QVERIFY(early.last<BuddyMessage::Welcome>());
    QVERIFY(extra.joinByCode(host.room.joinCode()));
    QCOMPARE(host.room.pendingCount(), BuddyRoom::pendingLimit - 2);
}

void TestBuddyRoomHosting::logsTheRoomsEvents()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=true"));
    Host host;
    QTest::ignoreMessage(QtInfoMsg, "room opened");
    QVERIFY(host.open());
    QTest::ignoreMessage(QtInfoMsg, "buddy joined");
    auto a = admitted(host, QStringLiteral("a"), QStringLiteral("Ana"));
    QTest::ignoreMessage(QtInfoMsg, "buddy left");
    a->send(BuddyMessage::Bye {});
    QTest::ignoreMessage(QtInfoMsg, "room closed");
    host.room.leave();
}

void TestBuddyRoomHosting::loopbackPairing()
{
    // The real listener and sockets on 127.0.0.1.
    LoopbackHost host;
    QVERIFY(host.open());
    BuddyRoom &room = host.room;
    ManualClock &clock = host.clock;

    BuddyLink guest(BuddyConnection::create(QStringLiteral("127.0.0.1"), *room.listenerPort()), clock.elapsedMs());
    QList<BuddyMessage> received;
    const QByteArray nonce = BuddyKeys::nonce();
    BuddyExchange exchange
        = BuddyExchange::pairing(BuddyExchange::Role::guest, room.joinCode(), QStringLiteral("g"), room.id());
    guest.onReady = [&](BuddyLink *link) {
        link->send(
            BuddyMessage::Hello { QStringLiteral("g"), QStringLiteral("Guest"), nonce, false, 2, exchange.share() });
    };
    guest.onMessage = [&](BuddyLink *link, const BuddyMessage &message, bool) {
        received.append(message);
        if (const auto *challenge = message.as<BuddyMessage::Challenge>()) {
            QVERIFY(exchange.finish(challenge->share, nonce, challenge->nonce));
            link->setKeys(exchange.keys());
            link->send(BuddyMessage::Auth { QStringLiteral("g"), QStringLiteral("Guest"), exchange.proof() });
        }
    };
    bool closed = false;
    guest.onClose = [&](BuddyLink *) { closed = true; };
    guest.start();
    QTRY_COMPARE(received.size(), 3);
    QVERIFY(received.at(1).as<BuddyMessage::Welcome>());
    QCOMPARE(room.memberCount(), 1);

    guest.send(BuddyMessage::Status { status(QStringLiteral("g"), QStringLiteral("Guest")) });
    QTRY_COMPARE(room.buddies().size(), 1);

    // Closing the room: the bye arrives before the connection ends.
    room.leave();
    QTRY_VERIFY(closed);
    QVERIFY(received.last().as<BuddyMessage::Bye>());
    QCOMPARE(room.retiringCount(), 0);
}

QTEST_GUILESS_MAIN(TestBuddyRoomHosting)
#include "TestBuddyRoomHosting.moc"
