#pragma once

#include "buddies/BuddyKeys.h"
#include "buddies/BuddyKeysExchange.h"
#include "buddies/BuddyMessage.h"
#include "buddies/BuddyWire.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

// A stranger flooding a room on 127.0.0.1 with connections, on a thread of its own, as a script
// on another machine would: `inFlight` connections at once, each from the next of `addresses`
// loopback addresses (127.0.0.10 upwards) in turn, or of the `sources` given, each doing what
// the kind says, and a new one for every one that ends (at most `perSecond` a second when set).
// It stops when told, after `limitMs`, or after `limit` connections, whichever comes first.
class Flooder
{
public:
    enum class Kind {
        // Connect, then close at once.
        connectAndClose,
        // Connect, then reset at once (an abortive close).
        connectAndReset,
        // A rejoin's hello under an id nobody remembers, then wait to be cut.
        madeUpRejoins,
        // Connect and say nothing.
        silent,
        // A pairing's hello, then nothing: the handshake waits for an auth.
        stalledPairings,
        // A rejoin's hello under a remembered buddy's id (`id`), then nothing: each costs the room
        // a key exchange when it gets one.
        buddysRejoins,
    };

    struct Options
    {
        quint16 port = 0;
        Kind kind = Kind::connectAndClose;
        int addresses = 8;
        int inFlight = 32;
        qint64 limitMs = 60 * 1000;
        qint64 limit = 1000 * 1000;
        // Numeric addresses to flood from, in turn (an IPv6 link-local one with "%interface");
        // empty: `addresses` loopback ones.
        QStringList sources;
        // Where the room listens; empty: 127.0.0.1.
        QString target;
        // New connections a second at most; 0: one for every one that ends.
        int perSecond = 0;
        // The buddy's id for buddysRejoins.
        QString id = QStringLiteral("friend-id");
    };

    explicit Flooder(const Options &options)
        : m_options(options)
    {
        if (m_options.sources.isEmpty()) {
            for (int i = 0; i < m_options.addresses; ++i)
                m_options.sources.append(QStringLiteral("127.0.0.") + QString::number(10 + i));
        }
        m_nextPort.resize(std::size_t(m_options.sources.size()), m_nextPort.front());
        // Made here, on the caller's thread: the frames a script would have ready.
        for (int i = 0; i < 64; ++i) {
            const QString id
                = options.kind == Kind::buddysRejoins ? options.id : QStringLiteral("flood-") + QString::number(i);
            const bool trusted = options.kind == Kind::madeUpRejoins || options.kind == Kind::buddysRejoins;
            const QByteArray share = trusted ? BuddyExchange::rejoin(BuddyExchange::Role::guest,
                                         BuddyKeys::newBuddyKey(), id, QStringLiteral("host-id"))
                                                   .share()
                                             : BuddyExchange::pairing(BuddyExchange::Role::guest,
                                                 QStringLiteral("0000"), id, QStringLiteral("host-id"))
                                                   .share();
            const BuddyMessage hello
                = BuddyMessage::Hello { id, id, BuddyKeys::nonce(), trusted, BuddyMessage::protocolVersion, share };
            m_hellos.append(BuddyWire::frame(BuddyWire::Kind::plain, hello.toJson()));
        }
    }
    ~Flooder() { stop(); }
    Flooder(const Flooder &) = delete;
    Flooder &operator=(const Flooder &) = delete;

    void start()
    {
        m_stop = false;
        m_thread = std::thread([this] { run(); });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // A numeric address (with "%interface" for a scoped IPv6 one) and a port, for the system.
    static bool socketAddress(const QString &text, quint16 port, sockaddr_storage &out, socklen_t &length)
    {
        out = {};
        const QByteArray host = text.section(QLatin1Char('%'), 0, 0).toLatin1();
        const QByteArray scope = text.section(QLatin1Char('%'), 1).toLatin1();
        auto *v4 = reinterpret_cast<sockaddr_in *>(&out);
        if (::inet_pton(AF_INET, host.constData(), &v4->sin_addr) == 1) {
            v4->sin_family = AF_INET;
            v4->sin_port = htons(port);
            length = sizeof(sockaddr_in);
            return true;
        }
        auto *v6 = reinterpret_cast<sockaddr_in6 *>(&out);
        if (::inet_pton(AF_INET6, host.constData(), &v6->sin6_addr) != 1)
            return false;
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        v6->sin6_scope_id = scope.isEmpty() ? 0 : ::if_nametoindex(scope.constData());
        length = sizeof(sockaddr_in6);
        return true;
    }

    // Connections started so far, and how many of them were made at all.
    qint64 started() const { return m_started; }
    qint64 connected() const { return m_connected; }

private:
    struct Slot
    {
        int fd = -1;
        bool connecting = false;
    };

    // Closes as a script would: an orderly close after connecting, a reset otherwise.
    static void closeNow(Slot &slot)
    {
        if (slot.fd < 0)
            return;
        ::close(slot.fd);
        slot.fd = -1;
        slot.connecting = false;
    }

    static void reset(Slot &slot)
    {
        if (slot.fd < 0)
            return;
        // An abortive close: no port of ours waits out a closing.
        const linger abortive { 1, 0 };
        ::setsockopt(slot.fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        ::close(slot.fd);
        slot.fd = -1;
        slot.connecting = false;
    }

    void open(Slot &slot, int index)
    {
        const int address = index % int(m_options.sources.size());
        // Each address takes its ports in turn through a wide range: the room's end of a
        // connection it closed first lingers a while under its four numbers, and a new
        // connection that came to the same ones would wait a second for the system to retry.
        m_nextPort[std::size_t(address)] = quint16(m_nextPort[std::size_t(address)] % 40000 + 1);
        sockaddr_storage from {};
        sockaddr_storage to {};
        socklen_t fromLength = 0;
        socklen_t toLength = 0;
        if (!socketAddress(m_options.sources.at(address), quint16(20000 + m_nextPort[std::size_t(address)]), from,
                fromLength)
            || !socketAddress(m_options.target.isEmpty() ? QStringLiteral("127.0.0.1") : m_options.target,
                m_options.port, to, toLength))
            return;
        slot.fd = ::socket(from.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (slot.fd < 0)
            return;
        const int on = 1;
        ::setsockopt(slot.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(slot.fd, reinterpret_cast<const sockaddr *>(&from), fromLength) != 0
            || (::connect(slot.fd, reinterpret_cast<const sockaddr *>(&to), toLength) != 0 && errno != EINPROGRESS)) {
            reset(slot);
            return;
        }
        ++m_started;
        slot.connecting = true;
    }

    // The connection is up: what the kind does next. False when it is done with.
    bool connectedNow(Slot &slot)
    {
        ++m_connected;
        slot.connecting = false;
        switch (m_options.kind) {
        case Kind::connectAndClose:
            return false;
        case Kind::connectAndReset:
            reset(slot);
            return true;
        case Kind::silent:
            return true;
        case Kind::madeUpRejoins:
        case Kind::buddysRejoins:
        case Kind::stalledPairings: {
            const QByteArray &hello = m_hellos.at(int(m_connected % m_hellos.size()));
            return ::send(slot.fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) == hello.size();
        }
        }
        return false;
    }

    void run()
    {
        std::vector<Slot> lanes(std::size_t(m_options.inFlight));
        std::vector<pollfd> polled(lanes.size());
        QElapsedTimer clock;
        clock.start();
        int next = 0;
        char sink[512];
        while (!m_stop && clock.elapsed() < m_options.limitMs) {
            for (Slot &slot : lanes) {
                const bool due = m_options.perSecond <= 0
                    || m_started < qint64(m_options.perSecond) * clock.elapsed() / 1000 + 1;
                if (slot.fd < 0 && m_started < m_options.limit && due)
                    open(slot, next++);
            }
            for (std::size_t i = 0; i < lanes.size(); ++i)
                polled[i] = { lanes[i].fd, short(lanes[i].connecting ? POLLOUT : POLLIN), 0 };
            if (::poll(polled.data(), polled.size(), m_options.perSecond > 0 ? 5 : 50) <= 0)
                continue;
            for (std::size_t i = 0; i < lanes.size(); ++i) {
                Slot &slot = lanes[i];
                if (slot.fd < 0 || polled[i].revents == 0)
                    continue;
                if (slot.connecting) {
                    int error = 0;
                    socklen_t length = sizeof error;
                    ::getsockopt(slot.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                    if (error != 0)
                        reset(slot);
                    else if (!connectedNow(slot))
                        closeNow(slot);
                    continue;
                }
                // Whatever the room answers is read and dropped; its close ends the slot.
                const ssize_t got = ::recv(slot.fd, sink, sizeof sink, 0);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                    reset(slot);
            }
        }
        for (Slot &slot : lanes)
            reset(slot);
    }

    Options m_options;
    // Where each address goes on in its range; a flood starts at a random place in it, so that
    // it does not meet the ports of the flood before it.
    std::vector<quint16> m_nextPort = std::vector<quint16>(64, quint16(QRandomGenerator::global()->bounded(40000)));
    QList<QByteArray> m_hellos;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<qint64> m_started { 0 };
    std::atomic<qint64> m_connected { 0 };
};

// Bursts of pairing hellos on a thread of their own, as a script on another machine would send
// them: every `everyMs`, one connection from each of `sources` (an address may come several
// times) to a room on `target`, each sending a pairing hello at once and never answering; each
// stays open until the room closes it. It stops when told or after `limitMs`.
class PairingBursts
{
public:
    struct Options
    {
        quint16 port = 0;
        QString target = QStringLiteral("127.0.0.1");
        QStringList sources;
        qint64 everyMs = 1003;
        qint64 limitMs = 60 * 1000;
    };

    explicit PairingBursts(const Options &options)
        : m_options(options)
    {
        for (int i = 0; i < m_options.sources.size(); ++i) {
            const QString id = QStringLiteral("burst-") + QString::number(i);
            const QByteArray share = BuddyExchange::pairing(
                BuddyExchange::Role::guest, QStringLiteral("0000"), id, QStringLiteral("host-id"))
                                         .share();
            const BuddyMessage hello
                = BuddyMessage::Hello { id, id, BuddyKeys::nonce(), false, BuddyMessage::protocolVersion, share };
            m_hellos.append(BuddyWire::frame(BuddyWire::Kind::plain, hello.toJson()));
        }
    }
    ~PairingBursts() { stop(); }
    PairingBursts(const PairingBursts &) = delete;
    PairingBursts &operator=(const PairingBursts &) = delete;

    void start()
    {
        m_stop = false;
        m_thread = std::thread([this] { run(); });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Bursts sent so far, and hellos sent in them.
    qint64 bursts() const { return m_bursts; }
    qint64 sent() const { return m_sent; }

private:
    struct Open
    {
        int fd = -1;
        bool connecting = true;
        int hello = 0;
    };

    void burst(std::vector<Open> &open)
    {
        sockaddr_storage to {};
        socklen_t toLength = 0;
        if (!Flooder::socketAddress(m_options.target, m_options.port, to, toLength))
            return;
        for (int i = 0; i < m_options.sources.size(); ++i) {
            sockaddr_storage from {};
            socklen_t fromLength = 0;
            if (!Flooder::socketAddress(m_options.sources.at(i), 0, from, fromLength))
                continue;
            const int fd = ::socket(from.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                continue;
            if (::bind(fd, reinterpret_cast<const sockaddr *>(&from), fromLength) != 0
                || (::connect(fd, reinterpret_cast<const sockaddr *>(&to), toLength) != 0 && errno != EINPROGRESS)) {
                ::close(fd);
                continue;
            }
            open.push_back(Open { fd, true, i });
        }
        ++m_bursts;
    }

    void run()
    {
        std::vector<Open> open;
        std::vector<pollfd> polled;
        QElapsedTimer clock;
        clock.start();
        qint64 nextMs = 0;
        char sink[512];
        while (!m_stop && clock.elapsed() < m_options.limitMs) {
            if (clock.elapsed() >= nextMs) {
                burst(open);
                nextMs += m_options.everyMs;
            }
            polled.resize(open.size());
            for (std::size_t i = 0; i < open.size(); ++i)
                polled[i] = { open[i].fd, short(open[i].connecting ? POLLOUT : POLLIN), 0 };
            const qint64 waitMs = std::clamp<qint64>(nextMs - clock.elapsed(), 0, 20);
            if (::poll(polled.data(), polled.size(), int(waitMs)) <= 0)
                continue;
            for (std::size_t i = 0; i < open.size(); ++i) {
                Open &one = open[i];
                if (polled[i].revents == 0)
                    continue;
                if (one.connecting) {
                    int error = 0;
                    socklen_t length = sizeof error;
                    ::getsockopt(one.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                    const QByteArray &hello = m_hellos.at(one.hello);
                    one.connecting = false;
                    if (error == 0
                        && ::send(one.fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) == hello.size()) {
                        ++m_sent;
                        continue;
                    }
                } else {
                    const ssize_t got = ::recv(one.fd, sink, sizeof sink, 0);
                    if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))
                        continue;
                }
                ::close(one.fd);
                one.fd = -1;
            }
            open.erase(
                std::remove_if(open.begin(), open.end(), [](const Open &one) { return one.fd < 0; }), open.end());
        }
        for (const Open &one : open)
            ::close(one.fd);
    }

    Options m_options;
    QList<QByteArray> m_hellos;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<qint64> m_bursts { 0 };
    std::atomic<qint64> m_sent { 0 };
};
