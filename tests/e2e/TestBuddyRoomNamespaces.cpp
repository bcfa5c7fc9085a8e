// Rooms between two machines for real: run-netns.sh makes two network namespaces on one veth pair,
// each with its own bus and avahi-daemon, and this binary plays every program in them: a host's
// room, a guest's room, a stranger's machine and a third party, each a real BuddyRoom (or
// listener) with the system's discovery and sockets, through the network module. Started by
// CTest, it runs itself again through the rig; the rig then starts it in a side with a mode
// (--host, --guest, --stranger, --third-party, --point), where it is a small program driven by
// lines on stdin that tells what happens on stdout. Exits with 77 (a skip) where the machine
// cannot make namespaces.

#include "NetnsHelpers.h"
#include "buddies/BuddyKeys.h"
#include "buddies/BuddyKeysExchange.h"
#include "buddies/BuddyLink.h"
#include "buddies/BuddyRoom.h"
#include "buddies/BuddyTrustStore.h"
#include "platform/BuddyConnection.h"
#include "platform/BuddyListener.h"
#include "platform/Crypto.h"
#include "platform/ServiceDiscovery.h"
#include "storage/Clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QNetworkInterface>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace Netns;

namespace {

const QString serviceType = QStringLiteral("_zy-buddy._tcp");

BuddyStatus ownStatus(const QString &id, const QString &name)
{
    BuddyStatus status;
    status.id = id;
    status.name = name;
    status.mood = QStringLiteral("focused");
    status.phase = QStringLiteral("focus");
    return status;
}

// A room of the system's listener and discovery, its heartbeat once a second as in the program,
// remembering in memory only: in its own store, or in one that outlives it.
struct LiveRoom
{
    LiveRoom(const QString &id, const QString &name, BuddyTrustStore *remembering = nullptr)
        : own(ownStatus(id, name))
        , room(id, name, true, remembering ? remembering : &trust)
    {
        room.setClock(Clock::system());
        room.setEnabled(true);
        room.tick(own, Clock::system().now());
        QObject::connect(&heartbeat, &QTimer::timeout, &room, [this] { room.tick(own, Clock::system().now()); });
        heartbeat.start(1000);
    }

    BuddyTrustStore trust { std::nullopt, Clock::system() };
    BuddyStatus own;
    BuddyRoom room;
    QTimer heartbeat;
};

// --host NAME ID: a room that "open" opens, advertised ("code CODE", "port PORT", "advert ready
// SERVICE" once published, under the name it has then, and "listed after T ms" from the
// opening), and "close" closes ("closed"); "members IDS" whenever they change. "restart" plays
// the program started again ("restarted"): a room made anew, which remembers the buddies (as
// buddies.json does) and nothing else, its port included.
int hostMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    BuddyTrustStore remembered { std::nullopt, Clock::system() };
    std::unique_ptr<LiveRoom> host;
    const auto start = [&] {
        host = std::make_unique<LiveRoom>(args.value(3), args.value(2), &remembered);
        BuddyRoom &room = host->room;
        QObject::connect(&room, &BuddyRoom::buddiesChanged, &app, [&room] {
            QStringList ids;
            for (const Buddy &buddy : room.buddies())
                ids.append(buddy.status.id);
            say(QStringLiteral("members ") + ids.join(u' '));
        });
        QObject::connect(&room, &BuddyRoom::problemChanged, &app, [&room] {
            if (room.problem())
                say(QStringLiteral("problem ") + *room.problem());
        });
    };
    start();
    onCommand([&](const QString &command) {
        BuddyRoom &room = host->room;
        if (command == QLatin1String("restart")) {
            host.reset();
            start();
            say(QStringLiteral("restarted"));
        } else if (command == QLatin1String("open")) {
            room.openRoom(true);
            ServiceAdvertisement *advertisement = room.advertisement();
            if (room.role().kind != BuddyRole::Kind::hosting || !advertisement) {
                say(QStringLiteral("cannot open"));
                return;
            }
            say(QStringLiteral("code ") + room.joinCode());
            say(QStringLiteral("port ") + QString::number(room.listenerPort().value_or(0)));
            QElapsedTimer opened;
            opened.start();
            auto published = [advertisement, opened] {
                if (advertisement->state() != DiscoveryState::ready)
                    return;
                say(QStringLiteral("advert ready ") + advertisement->name());
                say(QStringLiteral("listed after ") + QString::number(opened.elapsed()) + QStringLiteral(" ms"));
            };
            QObject::connect(advertisement, &ServiceAdvertisement::stateChanged, &app, published);
            published();
        } else if (command == QLatin1String("close")) {
            room.closeRoom();
            say(QStringLiteral("closed"));
        } else if (command == QLatin1String("quit")) {
            app.quit();
        }
    });
    return app.exec();
}

// --guest NAME ID: a room that browses. Tells "nearby HOST places N" (the advertisements carrying
// that host's id) when that changes and "gone HOST" when none is left (a remembered room keeps
// its row, unlisted, which "join HOST" clicks), "joined HOST in T ms"
// (from the command), "off", "problem TEXT" and "asking code". Commands: "pair HOST CODE", "join
// HOST" (one click), "leave", "key HOST" ("key HOST yes|no").
int guestMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    LiveRoom guest(args.value(3), args.value(2));
    BuddyRoom &room = guest.room;
    room.updateBrowsing();
    QHash<QString, qsizetype> told;
    QObject::connect(&room, &BuddyRoom::nearbyChanged, &app, [&] {
        QHash<QString, qsizetype> now;
        for (const NearbyRoom &nearby : room.nearby())
            if (nearby.listed)
                now.insert(nearby.hostID, 1 + nearby.lookAlikes.size());
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (told.value(it.key()) != it.value())
                say(QStringLiteral("nearby ") + it.key() + QStringLiteral(" places ") + QString::number(it.value()));
        for (auto it = told.cbegin(); it != told.cend(); ++it)
            if (!now.contains(it.key()))
                say(QStringLiteral("gone ") + it.key());
        told = now;
    });
    QElapsedTimer clicked;
    QObject::connect(&room, &BuddyRoom::roleChanged, &app, [&] {
        const BuddyRole &role = room.role();
        if (role.kind == BuddyRole::Kind::joined)
            say(QStringLiteral("joined ") + role.hostID + QStringLiteral(" in ") + QString::number(clicked.elapsed())
                + QStringLiteral(" ms"));
        else if (role.kind == BuddyRole::Kind::off)
            say(QStringLiteral("off"));
    });
    QObject::connect(&room, &BuddyRoom::problemChanged, &app, [&room] {
        if (room.problem())
            say(QStringLiteral("problem ") + *room.problem());
    });
    QObject::connect(&room, &BuddyRoom::askingCodeChanged, &app, [&room] {
        if (room.askingCode())
            say(QStringLiteral("asking code"));
    });
    onCommand([&](const QString &command) {
        const QStringList words = command.split(u' ');
        const QString verb = words.value(0);
        if (verb == QLatin1String("pair") || verb == QLatin1String("join")) {
            const auto found = std::find_if(room.nearby().cbegin(), room.nearby().cend(),
                [&](const NearbyRoom &nearby) { return nearby.hostID == words.value(1); });
            if (found == room.nearby().cend()) {
                say(QStringLiteral("no room ") + words.value(1));
                return;
            }
            clicked.start();
            room.join(*found, verb == QLatin1String("pair") ? std::optional<QString>(words.value(2)) : std::nullopt);
        } else if (verb == QLatin1String("leave")) {
            room.leave();
        } else if (verb == QLatin1String("key")) {
            say(QStringLiteral("key ") + words.value(1)
                + (room.trust().key(words.value(1)) ? QStringLiteral(" yes") : QStringLiteral(" no")));
        } else if (command == QLatin1String("quit")) {
            app.quit();
        }
    });
    return app.exec();
}

// --stranger COUNT ID NAME: a stranger's machine that took a room's name: a service under NAME
// itself and COUNT look-alikes under the names Avahi would rename NAME to, "NAME #2", "NAME #3",
// …, all carrying the room's id, each on a
// listener of its own that answers a rejoin hello with a challenge made under a key it does not
// have (so it proves nothing), and a typed code's hello with a challenge made under a code it
// guesses, taking the guest's key confirmation (its auth, which tests the guess) and answering it
// with a plain refusal of the code. Says "holding SERVICE" for the first one's name and "stranger
// ready" once all are published; "hellos" says "hellos N", the rejoin hellos answered so far, and
// "confirmations" says "confirmations N", the typed codes' auths it took.
int strangerMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.value(2).toInt();
    const QString id = args.value(3);
    const QString name = args.value(4);
    const QByteArray notTheKey = Crypto::randomBytes(32).value_or(QByteArray(32, '\x5a'));
    std::unique_ptr<ServiceDiscovery> discovery = ServiceDiscovery::create();
    std::vector<std::unique_ptr<BuddyListener>> listeners;
    std::vector<std::unique_ptr<ServiceAdvertisement>> adverts;
    int hellos = 0;
    int confirmations = 0;
    int published = 0;
    for (int i = 0; i <= count; ++i) {
        listeners.emplace_back(BuddyListener::create());
        BuddyListener *listener = listeners.back().get();
        if (!listener->listen(0)) {
            say(QStringLiteral("cannot listen"));
            return 2;
        }
        QObject::connect(listener, &BuddyListener::incoming, &app, [&](BuddyConnection *connection) {
            auto *link = new BuddyLink(connection, 0, &app);
            // The auth of a typed code: sealed under keys of the stranger's guess, it opens only
            // when the guess was the code; either way the code is refused, in a plain frame.
            const auto refuseCode = [&confirmations](BuddyLink *on) {
                if (!on->keys() || on->isClosing() || on->isClosed())
                    return;
                ++confirmations;
                on->send(BuddyMessage::Denied { BuddyDenial::wrongCode }, true);
            };
            link->onUnreadable = refuseCode;
            link->onMessage = [&, refuseCode](BuddyLink *on, const BuddyMessage &message, bool) {
                if (message.kind() == BuddyMessage::Kind::auth) {
                    refuseCode(on);
                    return;
                }
                const auto *hello = message.as<BuddyMessage::Hello>();
                if (!hello)
                    return;
                if (!hello->trusted) {
                    const QString guess
                        = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(10000), 4, 10, QLatin1Char('0'));
                    auto exchange = BuddyExchange::pairing(BuddyExchange::Role::host, guess, hello->id, id);
                    const QByteArray hostNonce = BuddyKeys::nonce();
                    if (!exchange.finish(hello->share, hello->nonce, hostNonce)) {
                        on->close();
                        return;
                    }
                    on->setKeys(exchange.keys());
                    on->send(BuddyMessage::Challenge { hostNonce, exchange.share(), std::nullopt });
                    return;
                }
                ++hellos;
                auto exchange = BuddyExchange::rejoin(BuddyExchange::Role::host, notTheKey, hello->id, id);
                const QByteArray hostNonce = BuddyKeys::nonce();
                if (!exchange.finish(hello->share, hello->nonce, hostNonce)) {
                    on->close();
                    return;
                }
                on->send(BuddyMessage::Challenge { hostNonce, exchange.share(), exchange.proof() });
            };
            link->onClose = [](BuddyLink *closed) { closed->deleteLater(); };
            link->start();
        });
        const QString serviceName = i == 0 ? name : name + QStringLiteral(" #") + QString::number(i + 1);
        adverts.push_back(discovery->advertise(serviceName, serviceType, listener->port(),
            { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
                { QStringLiteral("v"), QStringLiteral("2") } }));
        QObject::connect(adverts.back().get(), &ServiceAdvertisement::stateChanged, &app, [&](DiscoveryState state) {
            if (state == DiscoveryState::ready && ++published == count + 1) {
                say(QStringLiteral("holding ") + adverts.front()->name());
                say(QStringLiteral("stranger ready"));
            }
        });
    }
    onCommand([&](const QString &command) {
        if (command == QLatin1String("hellos"))
            say(QStringLiteral("hellos ") + QString::number(hellos));
        else if (command == QLatin1String("confirmations"))
            say(QStringLiteral("confirmations ") + QString::number(confirmations));
        else if (command == QLatin1String("quit"))
            app.quit();
    });
    const int status = app.exec();
    adverts.clear();
    return status;
}

// --third-party COUNT [AVOID]: a machine that is no room: COUNT listeners on every address, each
// taking a connection and closing it at once, counted in all, none on port AVOID. Says "ports P1
// P2 …"; "count" says "connections N".
int thirdPartyMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = app.arguments().value(2).toInt();
    // The port held while the others are drawn, so that none of them is it, and let go then.
    QTcpServer avoided;
    if (const quint16 avoid = quint16(app.arguments().value(3).toUInt()))
        avoided.listen(QHostAddress::Any, avoid);
    std::vector<std::unique_ptr<QTcpServer>> servers;
    QStringList ports;
    qint64 connections = 0;
    for (int i = 0; i < count; ++i) {
        auto &server = servers.emplace_back(std::make_unique<QTcpServer>());
        if (!server->listen(QHostAddress::Any, 0))
            return 2;
        QTcpServer *listening = server.get();
        QObject::connect(listening, &QTcpServer::newConnection, &app, [listening, &connections] {
            while (QTcpSocket *socket = listening->nextPendingConnection()) {
                ++connections;
                socket->close();
                socket->deleteLater();
            }
        });
        ports.append(QString::number(server->serverPort()));
    }
    avoided.close();
    say(QStringLiteral("ports ") + ports.join(u' '));
    onCommand([&](const QString &command) {
        if (command == QLatin1String("count")) {
            // Connections the system has made and this program has not taken yet are counted now:
            // on a loaded machine they could wait past the next click and be counted with it.
            for (auto &server : servers) {
                while (server->waitForNewConnection(0)) { }
            }
            say(QStringLiteral("connections ") + QString::number(connections));
            return;
        }
        if (command == QLatin1String("quit"))
            app.quit();
    });
    return app.exec();
}

// A name of a DNS message at `at` (labels, or a pointer to them), in lower case; at moves past
// it. Empty when it does not read.
QString dnsName(const QByteArray &message, qsizetype &at)
{
    QStringList labels;
    qsizetype read = at;
    bool jumped = false;
    for (int hops = 0; hops < 16 && read < message.size();) {
        const auto length = quint8(message.at(read));
        if (length == 0) {
            if (!jumped)
                at = read + 1;
            return labels.join(u'.').toLower();
        }
        if ((length & 0xc0) == 0xc0) {
            if (read + 1 >= message.size())
                return {};
            if (!jumped)
                at = read + 2;
            jumped = true;
            read = qsizetype((length & 0x3f) << 8 | quint8(message.at(read + 1)));
            ++hops;
            continue;
        }
        if (read + 1 + length > message.size())
            return {};
        labels.append(QString::fromUtf8(message.mid(read + 1, length)));
        read += 1 + length;
    }
    return {};
}

void putDnsName(QByteArray &message, const QString &name)
{
    for (const QString &label : name.split(u'.')) {
        const QByteArray bytes = label.toUtf8();
        message.append(char(bytes.size()));
        message.append(bytes);
    }
    message.append('\0');
}

void putShort(QByteArray &message, quint16 value)
{
    message.append(char(value >> 8));
    message.append(char(value & 0xff));
}

// --claimer: a stranger of a few dozen lines of plain UDP on the link that answers every probe of
// a buddy room's service name with a record of its own for that name, as if it held it: the
// room's daemon takes each such answer for a clash and the room another name, which is answered
// again. Says "claiming" once it listens; "claims" says "claims N", the probes answered.
int claimerMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QUdpSocket socket;
    const QHostAddress group(QStringLiteral("224.0.0.251"));
    const QNetworkInterface link = QNetworkInterface::interfaceFromName(qEnvironmentVariable("ZY_NETNS_IF_A"));
    if (!socket.bind(QHostAddress::AnyIPv4, 5353, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)
        || !socket.joinMulticastGroup(group, link)) {
        say(QStringLiteral("cannot listen"));
        return 2;
    }
    socket.setMulticastInterface(link);
    int claims = 0;
    QObject::connect(&socket, &QUdpSocket::readyRead, &app, [&] {
        while (socket.hasPendingDatagrams()) {
            QByteArray message(qsizetype(socket.pendingDatagramSize()), '\0');
            socket.readDatagram(message.data(), message.size());
            if (message.size() < 12)
                continue;
            const auto word = [&message](qsizetype at) {
                return quint16(quint8(message.at(at)) << 8 | quint8(message.at(at + 1)));
            };
            // A probe: a query that brings the records it would publish in its authority section.
            if ((word(2) & 0x8000) != 0 || word(8) == 0)
                continue;
            qsizetype at = 12;
            QStringList names;
            for (int question = 0; question < word(4) && at < message.size(); ++question) {
                const QString name = dnsName(message, at);
                at += 4;
                if (name.endsWith(QLatin1String("._zy-buddy._tcp.local")) && !names.contains(name))
                    names.append(name);
            }
            if (names.isEmpty())
                continue;
            QByteArray answer;
            putShort(answer, 0);
            putShort(answer, 0x8400);
            putShort(answer, 0);
            putShort(answer, quint16(names.size()));
            putShort(answer, 0);
            putShort(answer, 0);
            for (const QString &name : std::as_const(names)) {
                putDnsName(answer, name);
                putShort(answer, 33); // SRV
                putShort(answer, 0x8001); // IN, the whole set
                putShort(answer, 0);
                putShort(answer, 120);
                QByteArray target;
                putDnsName(target, QStringLiteral("claimer.local"));
                putShort(answer, quint16(6 + target.size()));
                putShort(answer, 0);
                putShort(answer, 0);
                putShort(answer, 9);
                answer.append(target);
            }
            socket.writeDatagram(answer, group, 5353);
            claims += int(names.size());
        }
    });
    say(QStringLiteral("claiming"));
    onCommand([&](const QString &command) {
        if (command == QLatin1String("claims"))
            say(QStringLiteral("claims ") + QString::number(claims));
        else if (command == QLatin1String("quit"))
            app.quit();
    });
    return app.exec();
}

// --point ID NAME HOST MAPPED PORT…: a stranger's adverts carrying a room's id that point
// elsewhere: one service per port, "NAME (1000)" on, whose record names HOST (another machine)
// as where it is, published by avahi-publish. MAPPED, unless "-", is an IPv6 form of HOST's IPv4
// address ("::ffff:10.23.0.2"), published as the address of "zy-mapped.local", which every
// second advert names instead. Says "pointing ready" once all are established.
int pointMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString id = args.value(2);
    const QString name = args.value(3);
    const QString host = args.value(4);
    const QString mapped = args.value(5);
    const QStringList ports = args.mid(6);
    std::vector<std::unique_ptr<QProcess>> publishers;
    int established = 0;
    const qsizetype expected = ports.size() + (mapped != QLatin1String("-") ? 1 : 0);
    const QString mappedHost = QStringLiteral("zy-mapped.local");
    auto watch = [&](QProcess *process) {
        process->setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(process, &QProcess::readyRead, &app, [process, &established, expected] {
            while (process->canReadLine())
                if (process->readLine().startsWith("Established under name") && ++established == int(expected))
                    say(QStringLiteral("pointing ready"));
        });
    };
    if (mapped != QLatin1String("-")) {
        QProcess *process = publishers.emplace_back(std::make_unique<QProcess>()).get();
        watch(process);
        process->start(
            QStringLiteral("avahi-publish"), { QStringLiteral("-a"), QStringLiteral("-R"), mappedHost, mapped });
    }
    for (qsizetype i = 0; i < ports.size(); ++i) {
        QProcess *process = publishers.emplace_back(std::make_unique<QProcess>()).get();
        watch(process);
        const bool toMapped = mapped != QLatin1String("-") && i % 2 == 1;
        process->start(QStringLiteral("avahi-publish"),
            { QStringLiteral("-s"), QStringLiteral("-H"), toMapped ? mappedHost : host,
                name + QStringLiteral(" (") + QString::number(1000 + i) + u')', serviceType, ports.at(i),
                QStringLiteral("id=") + id, QStringLiteral("name=") + name, QStringLiteral("v=2") });
    }
    onCommand([&](const QString &command) {
        if (command == QLatin1String("quit"))
            app.quit();
    });
    const int status = app.exec();
    for (auto &publisher : publishers)
        publisher->terminate();
    for (auto &publisher : publishers)
        publisher->waitForFinished(5000);
    return status;
}

// The buddy services avahi-daemon in the side lists, as avahi-browse gives them.
QString daemonLists(const QString &side)
{
    QProcess browse;
    browse.start(
        rig(), { QStringLiteral("--in"), side, QStringLiteral("avahi-browse"), QStringLiteral("-pt"), serviceType });
    if (!browse.waitForFinished(20000))
        return QStringLiteral("(avahi-browse did not end)");
    return QString::fromUtf8(browse.readAllStandardOutput());
}

// The end of a guest's transcript, without the count of places at each place heard but the last.
QString lastLines(const Helper &helper)
{
    QStringList lines = helper.transcript().split(u'\n');
    for (qsizetype i = lines.size() - 2; i >= 0; --i)
        if (lines.at(i).startsWith(QLatin1String("nearby ")) && lines.at(i + 1).startsWith(QLatin1String("nearby ")))
            lines.removeAt(i);
    return lines.join(u'\n').right(800);
}

} // namespace

class TestBuddyRoomNamespaces : public QObject
{
    Q_OBJECT

public:
    // Look-alikes a stranger advertises, and the most places a join may dial at one address (the
    // room's own figure; a third party gets at most that many connections a click there).
    static constexpr int lookAlikes = 100;
    static constexpr int placesPerAddress = 16;
    static constexpr int retriesPerAddress = 5;

private:
    // Ben's room in side b, Ana's in side a; Ana pairs by code, so she remembers Ben's key and
    // the place that proved it; then she leaves, Ben closes, and Ana's browser no longer lists him.
    void pair(Helper &host, Helper &guest, QString *port = nullptr)
    {
        host.send(QStringLiteral("open"));
        const auto code = host.waitFor([](const QString &l) { return l.startsWith(QLatin1String("code ")); });
        QVERIFY2(code, qPrintable(host.transcript()));
        if (port) {
            const auto said = host.waitFor([](const QString &l) { return l.startsWith(QLatin1String("port ")); });
            QVERIFY2(said, qPrintable(host.transcript()));
            *port = said->mid(5);
        }
        QVERIFY2(host.waitFor([](const QString &l) { return l.startsWith(QLatin1String("advert ready ")); }),
            qPrintable(host.transcript()));
        QVERIFY2(guest.waitFor([](const QString &l) { return l.startsWith(QLatin1String("nearby ben-id ")); }),
            qPrintable(guest.transcript()));
        guest.send(QStringLiteral("pair ben-id ") + code->mid(5));
        QVERIFY2(guest.waitFor([](const QString &l) { return l.startsWith(QLatin1String("joined ben-id ")); }),
            qPrintable(guest.transcript()));
        QVERIFY2(host.waitForLine(QStringLiteral("members ana-id")), qPrintable(host.transcript()));
        guest.mark();
        guest.send(QStringLiteral("leave"));
        QVERIFY2(guest.waitForLine(QStringLiteral("off")), qPrintable(guest.transcript()));
        host.mark();
        host.send(QStringLiteral("close"));
        QVERIFY2(host.waitForLine(QStringLiteral("closed")), qPrintable(host.transcript()));
        QVERIFY2(guest.waitForLine(QStringLiteral("gone ben-id")), qPrintable(guest.transcript()));
    }

private slots:
    void initTestCase()
    {
        for (const char *tool : { "avahi-browse", "avahi-publish" })
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("avahi-utils is not installed");
    }

    // Each case starts with no room advertised on either side: the services of the case before
    // are gone from both daemons.
    void init()
    {
        for (const QString &side : { QStringLiteral("a"), QStringLiteral("b") }) {
            QString listed;
            QElapsedTimer waited;
            waited.start();
            while (!(listed = daemonLists(side)).isEmpty() && waited.elapsed() < 120 * 1000)
                QTest::qWait(500);
            QVERIFY2(listed.isEmpty(), qPrintable(side + QStringLiteral(" still lists: ") + listed.left(800)));
        }
    }

    // A stranger takes the remembered room's service name "Ben" and the names Avahi would rename it
    // to ("Ben #2" to "Ben #101") while the room is closed, with the room's id; each answers a
    // rejoin with a challenge that proves nothing. Ben reopens: on his port, listed within
    // seconds under a name of his own (walking the renames took Avahi minutes), and Ana's one
    // click, made right after the reopen (before her program can have heard his advert), gets in,
    // three times of three, her key kept.
    void rejoinGetsPastWrongKeysUnderTheRoomsName()
    {
        Helper host(QStringLiteral("b"), { QStringLiteral("--host"), QStringLiteral("Ben"), QStringLiteral("ben-id") });
        Helper guest(
            QStringLiteral("a"), { QStringLiteral("--guest"), QStringLiteral("Ana"), QStringLiteral("ana-id") });
        QString pairedPort;
        pair(host, guest, &pairedPort);
        if (QTest::currentTestFailed())
            return;

        Helper stranger(QStringLiteral("a"),
            { QStringLiteral("--stranger"), QString::number(lookAlikes), QStringLiteral("ben-id"),
                QStringLiteral("Ben") });
        QVERIFY2(stranger.waitForLine(QStringLiteral("stranger ready"), 240 * 1000), qPrintable(stranger.transcript()));
        QVERIFY2(stranger.waitForLine(QStringLiteral("holding Ben")), qPrintable(stranger.transcript()));
        const QString allListed = QStringLiteral("nearby ben-id places ") + QString::number(lookAlikes + 1);
        QVERIFY2(guest.waitForLine(allListed, 240 * 1000), qPrintable(guest.transcript()));

        QStringList times;
        QStringList listed;
        for (int round = 0; round < 3; ++round) {
            host.mark();
            guest.mark();
            host.send(QStringLiteral("open"));
            const auto port = host.waitFor([](const QString &l) { return l.startsWith(QLatin1String("port ")); });
            QVERIFY2(port && port->mid(5) == pairedPort, qPrintable(host.transcript()));
            guest.send(QStringLiteral("join ben-id"));
            const auto ended = guest.waitFor(
                [](const QString &l) { return l.startsWith(QLatin1String("joined ")) || l == QLatin1String("off"); },
                60 * 1000);
            QVERIFY2(ended && ended->startsWith(QLatin1String("joined ben-id in ")), qPrintable(lastLines(guest)));
            times.append(ended->section(u' ', 3, 4));
            QVERIFY2(host.waitForLine(QStringLiteral("members ana-id")), qPrintable(host.transcript()));
            guest.send(QStringLiteral("key ben-id"));
            QVERIFY2(guest.waitForLine(QStringLiteral("key ben-id yes")), qPrintable(guest.transcript()));

            // Listed under a name nobody held; a room walking the stranger's names is not.
            const auto advert
                = host.waitFor([](const QString &l) { return l.startsWith(QLatin1String("advert ready ")); });
            QVERIFY2(advert && !advert->startsWith(QLatin1String("advert ready Ben")), qPrintable(host.transcript()));
            const auto after
                = host.waitFor([](const QString &l) { return l.startsWith(QLatin1String("listed after ")); });
            QVERIFY2(after, qPrintable(host.transcript()));
            listed.append(after->mid(13));

            guest.mark();
            guest.send(QStringLiteral("leave"));
            QVERIFY2(guest.waitForLine(QStringLiteral("off")), qPrintable(guest.transcript()));
            host.mark();
            host.send(QStringLiteral("close"));
            QVERIFY2(host.waitForLine(QStringLiteral("closed")), qPrintable(host.transcript()));
            // Browsing again, Ana's list shows Ben's row (the stranger's places at first), which
            // is what she clicks.
            QVERIFY2(guest.waitFor([](const QString &l) { return l.startsWith(QLatin1String("nearby ben-id ")); }),
                qPrintable(guest.transcript()));
        }
        // A new guest types the code Ben's screen shows once his list shows Ben's room among the
        // stranger's, the stranger still holding his name and its renames: the code reaches Ben's
        // room.
        Helper newcomer(
            QStringLiteral("a"), { QStringLiteral("--guest"), QStringLiteral("Cy"), QStringLiteral("cy-id") });
        host.mark();
        host.send(QStringLiteral("open"));
        const auto code = host.waitFor([](const QString &l) { return l.startsWith(QLatin1String("code ")); });
        QVERIFY2(code, qPrintable(host.transcript()));
        QVERIFY2(newcomer.waitForLine(QStringLiteral("nearby ben-id places ") + QString::number(lookAlikes + 2)),
            qPrintable(newcomer.transcript()));
        newcomer.send(QStringLiteral("pair ben-id ") + code->mid(5));
        const auto paired = newcomer.waitFor(
            [](const QString &l) { return l.startsWith(QLatin1String("joined ")) || l == QLatin1String("off"); },
            60 * 1000);
        QVERIFY2(paired && paired->startsWith(QLatin1String("joined ben-id in ")), qPrintable(lastLines(newcomer)));
        QVERIFY2(host.waitForLine(QStringLiteral("members cy-id")), qPrintable(host.transcript()));

        stranger.mark();
        stranger.send(QStringLiteral("hellos"));
        const auto hellos = stranger.waitFor([](const QString &l) { return l.startsWith(QLatin1String("hellos ")); });
        std::fprintf(stderr,
            "first clicks after the reopen past %d wrong-key look-alikes holding the room's name and its renames: 3 "
            "of 3 in, %s; listed after %s; a new guest's typed code: %s; %s\n",
            lookAlikes, qPrintable(times.join(QStringLiteral(", "))), qPrintable(listed.join(QStringLiteral(", "))),
            qPrintable(paired->section(u' ', 1)), qPrintable(hellos.value_or(QString())));
        QVERIFY(newcomer.finish());
        QVERIFY(guest.finish());
        QVERIFY(host.finish());
        QVERIFY(stranger.finish(240 * 1000));
    }

    // A stranger on the link answers every probe of the room's names: the room is on nobody's
    // list while it runs. Ben is told why; Ana, who was let in before, keeps his row, which dials
    // where his room proved her key: in at her first click.
    void strangerAnsweringEveryProbeKeepsNoBuddyOut()
    {
        Helper host(QStringLiteral("b"), { QStringLiteral("--host"), QStringLiteral("Ben"), QStringLiteral("ben-id") });
        Helper guest(
            QStringLiteral("a"), { QStringLiteral("--guest"), QStringLiteral("Ana"), QStringLiteral("ana-id") });
        QString pairedPort;
        pair(host, guest, &pairedPort);
        if (QTest::currentTestFailed())
            return;
        Helper claimer(QStringLiteral("a"), { QStringLiteral("--claimer") });
        QVERIFY2(claimer.waitForLine(QStringLiteral("claiming")), qPrintable(claimer.transcript()));

        host.mark();
        guest.mark();
        host.send(QStringLiteral("open"));
        const auto port = host.waitFor([](const QString &l) { return l.startsWith(QLatin1String("port ")); });
        QVERIFY2(port && port->mid(5) == pairedPort, qPrintable(host.transcript()));
        QVERIFY2(host.waitFor(
                     [](const QString &l) {
                         return l.startsWith(QLatin1String("problem Something on the "
                                                           "network keeps taking"));
                     },
                     60 * 1000),
            qPrintable(host.transcript()));
        guest.send(QStringLiteral("join ben-id"));
        const auto ended = guest.waitFor(
            [](const QString &l) { return l.startsWith(QLatin1String("joined ")) || l == QLatin1String("off"); },
            60 * 1000);
        QVERIFY2(ended && ended->startsWith(QLatin1String("joined ben-id in ")), qPrintable(lastLines(guest)));
        QVERIFY2(host.waitForLine(QStringLiteral("members ana-id")), qPrintable(host.transcript()));
        // Whether the room was listed since it opened (it is not, while the stranger answers).
        const bool listed
            = host.waitFor([](const QString &l) { return l.startsWith(QLatin1String("advert ready ")); }, 1)
                  .has_value();
        claimer.mark();
        claimer.send(QStringLiteral("claims"));
        const auto claims = claimer.waitFor([](const QString &l) { return l.startsWith(QLatin1String("claims ")); });
        std::fprintf(stderr,
            "a stranger answering every probe of the room's names (%s): the room %s listed; Ana's first click: %s\n",
            qPrintable(claims.value_or(QStringLiteral("claims ?"))), listed ? "was" : "was not",
            qPrintable(ended->section(u' ', 1)));
        QVERIFY(guest.finish());
        QVERIFY(host.finish());
        QVERIFY(claimer.finish());
        // A name Ben's daemon had announced before the stranger's answer came (a loaded machine
        // answers late) is withdrawn on the clash without a goodbye, and Ana's daemon keeps its
        // pointer for the record's 75 minutes: started again, both daemons forget the case's
        // names before the next case looks for what is still listed.
        for (const QString &side : { QStringLiteral("a"), QStringLiteral("b") }) {
            QCOMPARE(rigCommand({ QStringLiteral("--avahi"), side, QStringLiteral("stop") }), 0);
            QCOMPARE(rigCommand({ QStringLiteral("--avahi"), side, QStringLiteral("start") }), 0);
        }
    }

    // New guests who never met Ben type the code his screen shows while a stranger's advert under
    // his room's name and id, on his machine at another port, is listed before his room: the
    // stranger answers each code's hello with a challenge, takes the key confirmation and refuses
    // the code in a plain frame. Each guest goes on to the places left and gets in, never told the
    // code is wrong, the stranger given a few confirmations at most.
    void typedCodeGetsPastAStrangerListedFirst()
    {
        // The case's one bound for everything it waits for.
        const QDeadlineTimer deadline(120 * 1000);
        const auto left = [&deadline] { return int(std::max<qint64>(0, deadline.remainingTime())); };
        Helper host(QStringLiteral("b"), { QStringLiteral("--host"), QStringLiteral("Ben"), QStringLiteral("ben-id") });
        // Browsing before anything is advertised, so that each lists the stranger's advert first.
        std::vector<std::unique_ptr<Helper>> guests;
        const QStringList ids { QStringLiteral("cy-id"), QStringLiteral("di-id"), QStringLiteral("ed-id") };
        for (const QString &id : ids)
            guests.push_back(std::make_unique<Helper>(
                QStringLiteral("a"), QStringList { QStringLiteral("--guest"), id.left(2), id }));
        Helper stranger(QStringLiteral("b"),
            { QStringLiteral("--stranger"), QStringLiteral("0"), QStringLiteral("ben-id"), QStringLiteral("Ben") });
        QVERIFY2(stranger.waitForLine(QStringLiteral("stranger ready"), left()), qPrintable(stranger.transcript()));
        for (const auto &guest : guests)
            QVERIFY2(
                guest->waitForLine(QStringLiteral("nearby ben-id places 1"), left()), qPrintable(guest->transcript()));

        host.send(QStringLiteral("open"));
        const auto code = host.waitFor([](const QString &l) { return l.startsWith(QLatin1String("code ")); }, left());
        QVERIFY2(code, qPrintable(host.transcript()));
        QVERIFY2(host.waitFor([](const QString &l) { return l.startsWith(QLatin1String("advert ready ")); }, left()),
            qPrintable(host.transcript()));
        for (const auto &guest : guests)
            QVERIFY2(
                guest->waitForLine(QStringLiteral("nearby ben-id places 2"), left()), qPrintable(guest->transcript()));

        const QString wrongCode = QStringLiteral("problem That's not the code. Try again.");
        QStringList times;
        QStringList taken;
        int before = 0;
        for (qsizetype i = 0; i < qsizetype(guests.size()); ++i) {
            Helper &guest = *guests.at(size_t(i));
            const QString &id = ids.at(i);
            host.mark();
            guest.mark();
            guest.send(QStringLiteral("pair ben-id ") + code->mid(5));
            const auto ended = guest.waitFor(
                [](const QString &l) { return l.startsWith(QLatin1String("joined ")) || l == QLatin1String("off"); },
                left());
            QVERIFY2(ended && ended->startsWith(QLatin1String("joined ben-id in ")), qPrintable(lastLines(guest)));
            QVERIFY2(!guest.transcript().contains(wrongCode), qPrintable(lastLines(guest)));
            QVERIFY2(host.waitFor(
                         [&id](const QString &l) {
                             return l.startsWith(QLatin1String("members ")) && l.split(u' ').contains(id);
                         },
                         left()),
                qPrintable(host.transcript()));
            times.append(ended->section(u' ', 3, 4));
            stranger.mark();
            stranger.send(QStringLiteral("confirmations"));
            const auto counted = stranger.waitFor(
                [](const QString &l) { return l.startsWith(QLatin1String("confirmations ")); }, left());
            QVERIFY2(counted, qPrintable(stranger.transcript()));
            const int now = counted->mid(14).toInt();
            taken.append(QString::number(now - before));
            QVERIFY2(now - before <= BuddyRoom::confirmationsPerCode, qPrintable(taken.join(u' ')));
            before = now;
        }
        std::fprintf(stderr,
            "new guests' typed codes past a stranger's advert under the room's name listed first, taking the "
            "confirmation and refusing the code: %lld of %lld in, %s; confirmations the stranger took: %s\n",
            static_cast<long long>(times.size()), static_cast<long long>(guests.size()),
            qPrintable(times.join(QStringLiteral(", "))), qPrintable(taken.join(QStringLiteral(", "))));
        // Listed first and answering at once, the stranger was dialled and took a confirmation:
        // the case played what it is about.
        QVERIFY2(before > 0, qPrintable(taken.join(u' ')));
        for (const auto &guest : guests)
            QVERIFY(guest->finish());
        QVERIFY(host.finish());
        QVERIFY(stranger.finish());
    }

    // Ben's machine starts Zy again while adverts carrying his room's id, listed before his room's
    // own, point at closed ports of his machine (a stranger's, or stale ones): his room listens on
    // a new port, so the place that proved Ana's key refuses at once, and so do the adverts.
    // Refused at once, none of them takes the share of the room's own listing: the first click
    // gets in.
    void restartedRoomPastStaleAdvertsAtItsAddresses()
    {
        Helper host(QStringLiteral("b"), { QStringLiteral("--host"), QStringLiteral("Ben"), QStringLiteral("ben-id") });
        Helper guest(
            QStringLiteral("a"), { QStringLiteral("--guest"), QStringLiteral("Ana"), QStringLiteral("ana-id") });
        QString pairedPort;
        pair(host, guest, &pairedPort);
        if (QTest::currentTestFailed())
            return;
        constexpr int stale = 60;
        QStringList closedPorts;
        for (int i = 0; i < stale; ++i)
            closedPorts.append(QString::number(40000 + i));
        closedPorts.removeAll(pairedPort);
        Helper point(QStringLiteral("a"),
            QStringList { QStringLiteral("--point"), QStringLiteral("ben-id"), QStringLiteral("Ben"),
                QStringLiteral("zy-b.local"), QStringLiteral("-") }
                + closedPorts);
        QVERIFY2(point.waitForLine(QStringLiteral("pointing ready"), 240 * 1000), qPrintable(point.transcript()));
        const QString staleListed = QStringLiteral("nearby ben-id places ") + QString::number(closedPorts.size());
        QVERIFY2(guest.waitForLine(staleListed, 240 * 1000), qPrintable(guest.transcript()));

        host.mark();
        host.send(QStringLiteral("restart"));
        QVERIFY2(host.waitForLine(QStringLiteral("restarted")), qPrintable(host.transcript()));
        host.send(QStringLiteral("open"));
        const auto port = host.waitFor([](const QString &l) { return l.startsWith(QLatin1String("port ")); });
        QVERIFY2(port && port->mid(5) != pairedPort, qPrintable(host.transcript()));
        QVERIFY2(host.waitFor([](const QString &l) { return l.startsWith(QLatin1String("advert ready ")); }),
            qPrintable(host.transcript()));
        const QString allListed = QStringLiteral("nearby ben-id places ") + QString::number(closedPorts.size() + 1);
        QVERIFY2(guest.waitForLine(allListed, 240 * 1000), qPrintable(guest.transcript()));
        guest.mark();
        guest.send(QStringLiteral("join ben-id"));
        const auto ended = guest.waitFor(
            [](const QString &l) { return l.startsWith(QLatin1String("joined ")) || l == QLatin1String("off"); },
            60 * 1000);
        QVERIFY2(ended && ended->startsWith(QLatin1String("joined ben-id in ")), qPrintable(lastLines(guest)));
        QVERIFY2(host.waitForLine(QStringLiteral("members ana-id")), qPrintable(host.transcript()));
        std::fprintf(stderr,
            "the first click after the room's machine restarted Zy, past %lld adverts at closed ports of its two "
            "addresses: %s\n",
            static_cast<long long>(closedPorts.size()), qPrintable(ended->section(u' ', 1)));
        QVERIFY(guest.finish());
        QVERIFY(host.finish());
        QVERIFY(point.finish(60 * 1000));
    }

    // Adverts carrying the room's id that point at a third party (side b, ports of its own, each
    // taking the connection and closing it) while the room is closed: each click dials that
    // machine a join's worth of places at most, whatever the number of adverts; half of them
    // naming its IPv4 address in its IPv6 form ("::ffff:10.23.0.2"), which counts as that address:
    // at most placesPerAddress at each of its two addresses (its IPv4 and its link-local one).
    void oneClickDialsAThirdPartyAFewTimes()
    {
        Helper host(QStringLiteral("b"), { QStringLiteral("--host"), QStringLiteral("Ben"), QStringLiteral("ben-id") });
        Helper guest(
            QStringLiteral("a"), { QStringLiteral("--guest"), QStringLiteral("Ana"), QStringLiteral("ana-id") });
        QString pairedPort;
        pair(host, guest, &pairedPort);
        if (QTest::currentTestFailed())
            return;

        // Not on the port Ben's room proved Ana's key at, which the system may hand out again now
        // that the room is closed: that place is dialled again when cut, five times at most (the
        // room flooded may give its seat up so), which is what once made a click 37.
        Helper third(QStringLiteral("b"), { QStringLiteral("--third-party"), QString::number(lookAlikes), pairedPort });
        const auto ports = third.waitFor([](const QString &l) { return l.startsWith(QLatin1String("ports ")); });
        QVERIFY2(ports, qPrintable(third.transcript()));
        Helper point(QStringLiteral("a"),
            QStringList { QStringLiteral("--point"), QStringLiteral("ben-id"), QStringLiteral("Ben"),
                QStringLiteral("zy-b.local"), QStringLiteral("::ffff:") + qEnvironmentVariable("ZY_NETNS_IPV4_B") }
                + ports->mid(6).split(u' '));
        QVERIFY2(point.waitForLine(QStringLiteral("pointing ready"), 240 * 1000), qPrintable(point.transcript()));
        const QString allListed = QStringLiteral("nearby ben-id places ") + QString::number(lookAlikes);
        QVERIFY2(guest.waitForLine(allListed, 240 * 1000), qPrintable(guest.transcript()));

        qint64 before = 0;
        QStringList perClick;
        for (int click = 0; click < 3; ++click) {
            guest.mark();
            guest.send(QStringLiteral("join ben-id"));
            QVERIFY2(guest.waitForLine(QStringLiteral("off"), 60 * 1000), qPrintable(guest.transcript()));
            third.mark();
            third.send(QStringLiteral("count"));
            const auto counted
                = third.waitFor([](const QString &l) { return l.startsWith(QLatin1String("connections ")); });
            QVERIFY2(counted, qPrintable(third.transcript()));
            const qint64 now = counted->mid(12).toLongLong();
            perClick.append(QString::number(now - before));
            // Its other ports at the address the key was proved at share five tries again a click.
            QVERIFY2(now - before <= 2 * placesPerAddress + retriesPerAddress,
                qPrintable(perClick.join(u' ') + u'\n' + lastLines(guest)));
            before = now;
        }
        std::fprintf(stderr,
            "connections to a third party behind %d adverts, half at its mapped address, per click: %s\n", lookAlikes,
            qPrintable(perClick.join(QStringLiteral(", "))));
        QVERIFY(guest.finish());
        QVERIFY(host.finish());
        QVERIFY(point.finish(60 * 1000));
        QVERIFY(third.finish());
    }
};

int main(int argc, char *argv[])
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--host")
        return hostMain(argc, argv);
    if (mode == "--guest")
        return guestMain(argc, argv);
    if (mode == "--stranger")
        return strangerMain(argc, argv);
    if (mode == "--third-party")
        return thirdPartyMain(argc, argv);
    if (mode == "--point")
        return pointMain(argc, argv);
    if (mode == "--claimer")
        return claimerMain(argc, argv);
    if (qEnvironmentVariableIsEmpty("ZY_NETNS_RIG"))
        return runInRig(argc, argv, ZY_TEST_SOURCE_DIR "/e2e/run-netns.sh");
    QCoreApplication app(argc, argv);
    TestBuddyRoomNamespaces test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestBuddyRoomNamespaces.moc"
