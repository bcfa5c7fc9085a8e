#pragma once

#include "buddies/BuddyKeys.h"
#include "buddies/BuddyKeysExchange.h"
#include "buddies/BuddyLink.h"
#include "buddies/BuddyRoom.h"
#include "buddies/BuddyTrustStore.h"
#include "buddies/BuddyFixtures.h"
#include "platform/BuddyListener.h"
#include "platform/fake/FakeBuddyConnection.h"
#include "platform/fake/FakeBuddyListener.h"
#include "platform/fake/FakeServiceDiscovery.h"
#include "storage/Clock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QStringList>
#include <QTimeZone>
#include <QTimer>

#include <memory>

// Rooms on fakes for the room's tests: a hosting room whose listener, discovery and clock the
// test drives, and guests that speak the protocol through their own BuddyLink over a pair of
// fake connections. Nothing moves between the two ends until pump() is called.
namespace RoomRig {

// A member's status: the views' fixture's, so that a test may open both namespaces.
using BuddyFixtures::status;

struct RigGuest;

// Where guests connect from unless a test says otherwise.
inline const QString defaultAddress = QStringLiteral("192.0.2.10");

// A room on fakes; its clock and the `now` given to tick agree.
struct Host
{
    explicit Host(const QString &id = QStringLiteral("host-id"), const QString &name = QStringLiteral("Hosty"))
        : room(id, name, true, &trust)
    {
        room.setClock(clock);
        room.setListenerMaker([this] {
            auto *made = new FakeBuddyListener;
            made->refuse = refuseListening;
            listener = made;
            return made;
        });
        room.setServiceDiscovery(&discovery);
        room.setEnabled(true);
    }

    QDateTime now() const { return clock.now(); }
    void advanceMs(qint64 ms) { clock.set(clock.now().addMSecs(ms)); }
    // One heartbeat at the clock's time with the host's own status.
    void tick() { room.tick(own, clock.now()); }
    bool open(bool advertise = true)
    {
        room.openRoom(advertise);
        return room.role() == BuddyRole::hosting();
    }

    // Moves what every guest and the host wrote, until nothing is left to move.
    void pumpAll();

    ManualClock clock { QDateTime(QDate(2026, 12, 15), QTime(9, 0), QTimeZone::utc()) };
    BuddyTrustStore trust { std::nullopt, clock };
    FakeServiceDiscovery discovery;
    QPointer<FakeBuddyListener> listener;
    bool refuseListening = false;
    BuddyStatus own = status(QStringLiteral("host-id"), QStringLiteral("Hosty"));
    BuddyRoom room;
    QList<RigGuest *> guests;
};

// One guest talking to a Host: the host end of its connection belongs to the host's link, the
// guest end to the guest's own link.
struct RigGuest
{
    // `from`: the address the host sees the connection come from.
    RigGuest(Host &host, QString id, QString name, const QString &from = defaultAddress)
        : id(std::move(id))
        , name(std::move(name))
        , host(host)
    {
        atHost = host.listener->connect(from);
        mine = new FakeBuddyConnection;
        link = std::make_unique<BuddyLink>(mine, host.clock.elapsedMs());
        link->onMessage = [this](BuddyLink *, const BuddyMessage &message, bool sealed) {
            received.append(message);
            receivedSealed.append(sealed);
        };
        link->onUnreadable = [this](BuddyLink *) { ++unreadable; };
        link->start();
        host.guests.append(this);
    }
    ~RigGuest() { host.guests.removeOne(this); }

    // Moves what either end wrote to the other; the host's writes count as sent unless
    // holdHostWrites is set (a last word then waits, as on a slow network).
    void pump()
    {
        for (int round = 0; round < 8; ++round) {
            bool moved = false;
            if (atHost && !atHost->writes.isEmpty()) {
                const QList<QByteArray> writes = std::exchange(atHost->writes, {});
                for (const QByteArray &bytes : writes)
                    mine->arrive(bytes);
                if (!holdHostWrites && atHost)
                    atHost->flush();
                moved = true;
            }
            if (!mine->writes.isEmpty()) {
                const QList<QByteArray> writes = std::exchange(mine->writes, {});
                sent.append(writes);
                for (const QByteArray &bytes : writes) {
                    if (atHost && unreadByHost)
                        atHost->waiting.append(bytes);
                    else if (atHost)
                        atHost->arrive(bytes);
                }
                mine->flush();
                moved = true;
            }
            if (!moved)
                return;
        }
    }

    // The host has cut the connection (or dropped it).
    bool cut() const { return !atHost || atHost->cancelled; }

    // A hello that pairs with a code (the host's current one unless given) or rejoins with a key
    // (a random one unless given).
    void sendHello(bool trusted, const QByteArray &nonceBytes = BuddyKeys::nonce(),
        const std::optional<QByteArray> &secret = std::nullopt)
    {
        nonce = nonceBytes;
        const auto role = BuddyExchange::Role::guest;
        const QString hostID = host.room.id();
        exchange.emplace(trusted
                ? BuddyExchange::rejoin(role, secret.value_or(BuddyKeys::newBuddyKey()), id, hostID)
                : BuddyExchange::pairing(role, secret ? QString::fromUtf8(*secret) : host.room.joinCode(), id, hostID));
        link->send(BuddyMessage::Hello { id, name, nonce, trusted, version, exchange->share() });
        pump();
    }

    // Finishes the exchange with the host's challenge and sends the auth under its keys.
    bool answerChallenge()
    {
        const auto *challenge = last<BuddyMessage::Challenge>();
        if (!challenge || !exchange || !exchange->finish(challenge->share, nonce, challenge->nonce))
            return false;
        link->setKeys(exchange->keys());
        link->send(BuddyMessage::Auth { id, name, exchange->proof() });
        pump();
        return true;
    }

    // A whole join; true when a welcome came back.
    bool joinByCode(const QString &code)
    {
        sendHello(false, BuddyKeys::nonce(), code.toUtf8());
        return answerChallenge() && last<BuddyMessage::Welcome>();
    }
    bool joinByKey(const QByteArray &key)
    {
        sendHello(true, BuddyKeys::nonce(), key);
        return answerChallenge() && last<BuddyMessage::Welcome>();
    }

    // Sends, and lets the host's relays reach every guest.
    void send(const BuddyMessage &message)
    {
        link->send(message);
        host.pumpAll();
    }

    template <class T> const T *last() const
    {
        for (qsizetype i = received.size() - 1; i >= 0; --i) {
            if (const T *found = received.at(i).as<T>())
                return found;
        }
        return nullptr;
    }
    void forget()
    {
        received.clear();
        receivedSealed.clear();
    }

    // The case names of what arrived, in order.
    QStringList kinds() const
    {
        QStringList kinds;
        for (const BuddyMessage &message : received)
            kinds.append(QString::fromLatin1(EnumNames<BuddyMessage::Kind>::names[std::size_t(message.kind())]));
        return kinds;
    }

    QString id;
    QString name;
    Host &host;
    QPointer<FakeBuddyConnection> atHost;
    FakeBuddyConnection *mine = nullptr;
    std::unique_ptr<BuddyLink> link;
    QByteArray nonce;
    std::optional<BuddyExchange> exchange;
    QList<BuddyMessage> received;
    QList<bool> receivedSealed;
    // Every write of this guest's end, as the network carried it (a recording to replay).
    QList<QByteArray> sent;
    int unreadable = 0;
    bool holdHostWrites = false;
    // What this guest writes reaches the host's end but waits there unread (a busy host), until
    // the host reads what is waiting.
    bool unreadByHost = false;
    // What this guest's hello says it speaks.
    qint64 version = BuddyMessage::protocolVersion;
};

// A room that listens for real on 127.0.0.1 (advertised through a fake discovery), for
// conversations over sockets: guests connect to 127.0.0.1 at port().
struct LoopbackHost
{
    explicit LoopbackHost(const QString &id = QStringLiteral("host-id"), const QString &name = QStringLiteral("Hosty"))
        : room(id, name, true, &trust)
    {
        room.setClock(clock);
        room.setListenerMaker([] { return BuddyListener::create(); }, true);
        room.setServiceDiscovery(&discovery);
        room.setLoopbackPlacesAllowed(true);
        room.setEnabled(true);
    }

    bool open()
    {
        room.openRoom(true);
        return room.role() == BuddyRole::hosting() && room.listenerPort();
    }
    quint16 port() const { return room.listenerPort().value_or(0); }

    ManualClock clock;
    BuddyTrustStore trust { std::nullopt, clock };
    FakeServiceDiscovery discovery;
    BuddyRoom room;
};

// A room over real sockets on 127.0.0.1 that runs on the wall clock: its limits and the first
// moments of a connection are judged in real time, as in the program. Its heartbeat is tick().
struct LiveRoom
{
    LiveRoom(const QString &id, const QString &name)
        : own(status(id, name))
        , room(id, name, true, &trust)
    {
        room.setClock(Clock::system());
        room.setListenerMaker([] { return BuddyListener::create(); }, true);
        room.setServiceDiscovery(&discovery);
        // Its rooms are found on 127.0.0.1, where no room on the network can be.
        room.setLoopbackPlacesAllowed(true);
        room.setEnabled(true);
    }
    void tick() { room.tick(own, Clock::system().now()); }

    BuddyTrustStore trust { std::nullopt, Clock::system() };
    FakeServiceDiscovery discovery;
    BuddyStatus own;
    BuddyRoom room;
};

// Runs the event loop as the program does (waiting on its sockets, not in slices with sleeps in
// between) until `done` holds, looking every 10 ms; false after `limitMs`.
template <class Done> bool runUntil(Done done, qint64 limitMs)
{
    QEventLoop loop;
    QTimer look;
    QElapsedTimer clock;
    clock.start();
    bool held = done();
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        held = done();
        if (held || clock.elapsed() > limitMs)
            loop.quit();
    });
    if (!held) {
        look.start(10);
        loop.exec();
    }
    return held;
}

inline void Host::pumpAll()
{
    for (int round = 0; round < 4; ++round) {
        for (RigGuest *guest : QList<RigGuest *>(guests))
            guest->pump();
    }
}

} // namespace RoomRig
