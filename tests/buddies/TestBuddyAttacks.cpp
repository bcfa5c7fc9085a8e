// The room from a stranger's side of the network: what a recording of a pairing gives an
// eavesdropper, whether the buddy key ever travels, and what a look-alike room advertising a
// known host's id gets out of a guest.

#include "buddies/BuddyKeysExchange.h"
#include "buddies/BuddySeal.h"
#include "buddies/BuddyWire.h"
#include "buddies/RoomRig.h"
#include "platform/Crypto.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTest>

#include <map>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace RoomRig;

class TestBuddyAttacks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recordedPairingOpensToNoCode();
    void buddyKeyIsInNoFrame();
    void lookAlikeDenialIsToldToTheUser_data();
    void lookAlikeDenialIsToldToTheUser();
    void lookAlikeGetsOneGuessAtMost();
    void oneClickGoesOnlyWhereTheKeyIsProven_data();
    void oneClickGoesOnlyWhereTheKeyIsProven();
    void noPlaceProvesTheKey_data();
    void noPlaceProvesTheKey();
    void thousandSilentLookAlikesOverSockets_data();
    void thousandSilentLookAlikesOverSockets();
    // A hundred look-alikes answer a rejoin at once without proving the key, one of them under
    // the name the room proved it at last time, while the room's advert is still being resolved.
    void wrongKeyLookAlikesAndTheRoomListedLate_data();
    void wrongKeyLookAlikesAndTheRoomListedLate();
    // A thousand adverts of the room's id aimed at a service on this machine that accepts and
    // closes: what one click costs it.
    void thirdPartyGetsAFewConnectionsAClick_data();
    void thirdPartyGetsAFewConnectionsAClick();
    void typedCodeReachesTheRoomOverSockets_data();
    void typedCodeReachesTheRoomOverSockets();
    void otherVersionsAreNotListed();
    void hostRemembersTheSealedName();
};

namespace {

const QString hostAddress = QStringLiteral("10.23.0.1");
const QString lookAlikeAddress = QStringLiteral("10.23.0.66");

DiscoveredService advertised(const QString &serviceName, const QString &machine, const QString &address,
    const QString &id = QStringLiteral("host-id"), const QString &version = QStringLiteral("2"))
{
    DiscoveredService found;
    found.endpoint
        = ServiceEndpoint { serviceName, QStringLiteral("_zy-buddy._tcp"), QStringLiteral("local"), 2, false };
    found.hostName = machine;
    found.address = address;
    found.port = 4242;
    found.txt.insert(QStringLiteral("id"), id);
    found.txt.insert(QStringLiteral("name"), QStringLiteral("Hosty"));
    found.txt.insert(QStringLiteral("v"), version);
    return found;
}

// Two fake connections joined end to end, with every byte that crossed kept in order.
struct Tap
{
    QPointer<FakeBuddyConnection> guestSide;
    QPointer<FakeBuddyConnection> hostSide;
    QByteArray toHost;
    QByteArray toGuest;

    void pump()
    {
        for (bool moved = true; moved;) {
            moved = false;
            if (guestSide && !guestSide->writes.isEmpty()) {
                for (const QByteArray &bytes : std::exchange(guestSide->writes, {})) {
                    toHost += bytes;
                    if (hostSide)
                        hostSide->arrive(bytes);
                }
                if (guestSide)
                    guestSide->flush();
                moved = true;
            }
            if (hostSide && !hostSide->writes.isEmpty()) {
                for (const QByteArray &bytes : std::exchange(hostSide->writes, {})) {
                    toGuest += bytes;
                    if (guestSide)
                        guestSide->arrive(bytes);
                }
                if (hostSide)
                    hostSide->flush();
                moved = true;
            }
        }
    }
};

// The frames of one direction, in order.
QList<QPair<BuddyWire::Kind, QByteArray>> frames(QByteArray stream)
{
    QList<QPair<BuddyWire::Kind, QByteArray>> all;
    while (true) {
        const BuddyWire::Next next = BuddyWire::nextFrame(stream);
        const auto *frame = std::get_if<BuddyWire::Frame>(&next);
        if (!frame)
            return all;
        all.append({ frame->kind, frame->payload });
    }
}

// A look-alike room: a link of the test's own at the far end of the guest's connection.
struct LookAlike
{
    LookAlike()
        : connection(new FakeBuddyConnection)
        , link(std::make_unique<BuddyLink>(connection, 0))
    {
        link->onMessage = [this](BuddyLink *, const BuddyMessage &message, bool sealed) {
            heard.append(message);
            if (sealed)
                ++sealedHeard;
            if (onHello && message.as<BuddyMessage::Hello>())
                onHello(*message.as<BuddyMessage::Hello>());
        };
        link->onUnreadable = [this](BuddyLink *) { ++sealedHeard; };
        link->start();
    }

    FakeBuddyConnection *connection;
    std::unique_ptr<BuddyLink> link;
    QList<BuddyMessage> heard;
    int sealedHeard = 0;
    std::function<void(const BuddyMessage::Hello &)> onHello;
};

// A guest copy of Zy on fakes that reaches the Host through a tap, and a look-alike at its own
// address.
struct GuestCopy
{
    explicit GuestCopy(Host &host)
        : host(host)
        , room(QStringLiteral("gus"), QStringLiteral("Gus"), true, &trust)
    {
        room.setClock(host.clock);
        room.setServiceDiscovery(&discovery);
        room.setConnectionMaker([this](const QString &address, quint16) {
            auto *connection = new FakeBuddyConnection;
            dialled.append(address);
            // A new place may be dialled from inside the old tap's pump: that tap lives on.
            if (tap)
                retired.push_back(std::move(tap));
            tap = std::make_unique<Tap>();
            tap->guestSide = connection;
            if (address == lookAlikeAddress && lookAlike)
                tap->hostSide = lookAlike->connection;
            else if (address == hostAddress)
                tap->hostSide = this->host.listener->connect();
            return connection;
        });
        room.setEnabled(true);
        room.updateBrowsing();
    }

    // Lets the connection open and everything flow until nothing moves.
    void run()
    {
        for (int round = 0; round < 4 && tap; ++round) {
            if (tap->guestSide && tap->guestSide != opened) {
                opened = tap->guestSide;
                tap->guestSide->becomeReady();
            }
            tap->pump();
        }
    }

    Host &host;
    BuddyTrustStore trust { std::nullopt, host.clock };
    FakeServiceDiscovery discovery;
    BuddyRoom room;
    std::unique_ptr<Tap> tap;
    std::vector<std::unique_ptr<Tap>> retired;
    std::unique_ptr<LookAlike> lookAlike;
    QStringList dialled;
    QPointer<FakeBuddyConnection> opened;
};

const QString notProven
    = QStringLiteral("Hosty's room didn't prove it knows you. Type the code only if it's on their screen now.");

// Descriptors open in this process (the one that reads them among them): the names in
// /proc/self/fd, counted without looking at what each one is.
qsizetype openFiles()
{
    DIR *listing = ::opendir("/proc/self/fd");
    if (!listing)
        return 0;
    qsizetype count = 0;
    while (const dirent *entry = ::readdir(listing)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(listing);
    return count;
}

// Room for `more` descriptors beyond those open: false when the hard limit is too low.
bool roomForFiles(rlim_t more)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    const rlim_t needed = rlim_t(openFiles()) + more;
    if (limit.rlim_cur >= needed)
        return true;
    if (limit.rlim_max < needed)
        return false;
    limit.rlim_cur = needed;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Places of the test's own at one address, each a listener on a port of the system's choice,
// on raw sockets: a third party that takes each connection and closes it, or a look-alike that
// answers a rejoin's hello at once without proving the key (a challenge under another key, or a
// plain refusal).
struct RawPlaces
{
    enum class Answer { acceptAndClose, wrongKeysChallenge, unknownBuddy };

    RawPlaces(const QString &address, int count, Answer answer)
        : answer(answer)
    {
        for (int i = 0; i < count; ++i) {
            const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (listener < 0)
                return;
            listeners.push_back(listener);
            sockaddr_in where {};
            where.sin_family = AF_INET;
            socklen_t length = sizeof where;
            if (::inet_pton(AF_INET, address.toLatin1().constData(), &where.sin_addr) != 1
                || ::bind(listener, reinterpret_cast<const sockaddr *>(&where), sizeof where) != 0
                || ::listen(listener, 64) != 0
                || ::getsockname(listener, reinterpret_cast<sockaddr *>(&where), &length) != 0)
                return;
            ports.append(ntohs(where.sin_port));
            auto notifier = std::make_unique<QSocketNotifier>(listener, QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this, listener] {
                for (int peer; (peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;)
                    take(peer);
            });
            notifiers.push_back(std::move(notifier));
        }
        ready = true;
    }
    ~RawPlaces()
    {
        notifiers.clear();
        for (auto &[fd, peer] : peers) {
            peer->notifier.reset();
            ::close(fd);
        }
        for (int listener : listeners)
            ::close(listener);
    }

    void take(int fd)
    {
        ++accepted;
        if (answer == Answer::acceptAndClose) {
            ::close(fd);
            return;
        }
        auto peer = std::make_unique<Peer>();
        Peer *held = peer.get();
        peer->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(held->notifier.get(), &QSocketNotifier::activated, held->notifier.get(), [this, fd, held] {
            char bytes[4096];
            const ssize_t got = ::read(fd, bytes, sizeof bytes);
            if (got <= 0) {
                // The guest let go: nothing more to hear.
                if (got == 0 || (errno != EAGAIN && errno != EINTR))
                    held->notifier->setEnabled(false);
                return;
            }
            held->buffer.append(bytes, got);
            const BuddyWire::Next next = BuddyWire::nextFrame(held->buffer);
            const auto *frame = std::get_if<BuddyWire::Frame>(&next);
            if (!frame)
                return;
            const std::optional<BuddyMessage> message = BuddyMessage::fromJson(frame->payload);
            const auto *hello = message ? message->as<BuddyMessage::Hello>() : nullptr;
            if (!hello)
                return;
            QByteArray reply;
            if (answer == Answer::unknownBuddy) {
                reply = BuddyMessage(BuddyMessage::Denied { BuddyDenial::unknownBuddy }).toJson();
            } else {
                const QByteArray nonce(16, 'n');
                BuddyExchange wrong = BuddyExchange::rejoin(
                    BuddyExchange::Role::host, QByteArray(32, '\x66'), hello->id, QStringLiteral("host-id"));
                wrong.finish(hello->share, hello->nonce, nonce);
                reply = BuddyMessage(BuddyMessage::Challenge { nonce, wrong.share(), wrong.proof() }).toJson();
            }
            const QByteArray bytesOut = BuddyWire::frame(BuddyWire::Kind::plain, reply);
            if (::write(fd, bytesOut.constData(), size_t(bytesOut.size())) == bytesOut.size())
                ++answered;
        });
        peers.emplace(fd, std::move(peer));
    }

    struct Peer
    {
        QByteArray buffer;
        std::unique_ptr<QSocketNotifier> notifier;
    };
    Answer answer;
    bool ready = false;
    QList<quint16> ports;
    int accepted = 0;
    int answered = 0;
    std::vector<int> listeners;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    std::map<int, std::unique_ptr<Peer>> peers;
};

} // namespace

void TestBuddyAttacks::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
}

void TestBuddyAttacks::recordedPairingOpensToNoCode()
{
    Host host;
    QVERIFY(host.open());
    GuestCopy guest(host);
    guest.discovery.setResults({ advertised(QStringLiteral("Hosty"), QStringLiteral("zy-a"), hostAddress) });
    QCOMPARE(guest.room.nearby().size(), 1);
    guest.room.join(guest.room.nearby().first(), host.room.joinCode());
    guest.run();
    QVERIFY(guest.room.role().kind == BuddyRole::Kind::joined);
    QCOMPARE(host.room.memberCount(), 1);

    // The eavesdropper's recording: the plain fields, and the sealed frames.
    const auto up = frames(guest.tap->toHost);
    const auto down = frames(guest.tap->toGuest);
    QVERIFY(up.size() >= 2 && down.size() >= 3);
    QCOMPARE(up.at(0).first, BuddyWire::Kind::plain);
    QCOMPARE(down.at(0).first, BuddyWire::Kind::plain);
    const auto hello = BuddyMessage::fromJson(up.at(0).second);
    const auto challenge = BuddyMessage::fromJson(down.at(0).second);
    QVERIFY(hello && hello->as<BuddyMessage::Hello>() && challenge && challenge->as<BuddyMessage::Challenge>());
    const BuddyMessage::Hello &h = *hello->as<BuddyMessage::Hello>();
    const BuddyMessage::Challenge &c = *challenge->as<BuddyMessage::Challenge>();
    const QByteArray auth = up.at(1).second;
    const QByteArray welcome = down.at(1).second;
    QCOMPARE(up.at(1).first, BuddyWire::Kind::sealed);
    QCOMPARE(down.at(1).first, BuddyWire::Kind::sealed);

    // Every key that can be made from a code and what travelled in the clear: the code's
    // pairing secret or password scalar, alone or with the shares, salted with the nonces.
    const auto keysFor = [&](const QString &code) {
        const QByteArray secret = BuddyKeys::secret(code);
        const QByteArray w = BuddyExchange::passwordScalar(code);
        QList<QByteArray> secrets { secret, w, secret + h.share + c.share, w + h.share + c.share,
            Crypto::sha256(secret + h.share + c.share) };
        QList<BuddyKeys> keys;
        for (const QByteArray &s : secrets)
            keys.append(BuddyKeys::derive(s, h.nonce, c.nonce, false));
        return keys;
    };
    const auto opens = [&](const BuddyKeys &keys) {
        return BuddySeal::open(auth, keys.receive).has_value() || BuddySeal::open(welcome, keys.send).has_value();
    };

    // The attack is able: against a frame sealed under keys from the code and the clear nonces alone,
    // it finds the code.
    const QString planted = QStringLiteral("7316");
    const auto plantedFrame
        = BuddySeal::seal("{}", BuddyKeys::derive(BuddyKeys::secret(planted), h.nonce, c.nonce, true).send, 1);
    QVERIFY(plantedFrame);
    QVERIFY(BuddySeal::open(*plantedFrame, keysFor(planted).first().receive));

    QStringList opened;
    for (int n = 0; n < 10000; ++n) {
        const QString code = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        for (const BuddyKeys &keys : keysFor(code)) {
            if (opens(keys))
                opened.append(code);
        }
    }
    QCOMPARE(opened, QStringList {});
}

void TestBuddyAttacks::buddyKeyIsInNoFrame()
{
    // Two copies pairing over the tap: the key both remember is on no byte that crossed.
    Host host;
    QVERIFY(host.open());
    GuestCopy guest(host);
    guest.discovery.setResults({ advertised(QStringLiteral("Hosty"), QStringLiteral("zy-a"), hostAddress) });
    guest.room.join(guest.room.nearby().first(), host.room.joinCode());
    guest.run();
    const std::optional<QByteArray> key = host.trust.key(QStringLiteral("gus"));
    QVERIFY(key);
    QCOMPARE(guest.trust.key(QStringLiteral("host-id")), key);
    const QByteArray wire = guest.tap->toHost + guest.tap->toGuest;
    for (const QByteArray &form : { *key, key->toBase64(), key->toHex() })
        QVERIFY(!wire.contains(form));

    // And inside the sealed frames: a guest of the test's own reads what the host sealed to it.
    RigGuest reader(host, QStringLiteral("reader"), QStringLiteral("Rea"));
    QVERIFY(reader.joinByCode(host.room.joinCode()));
    const std::optional<QByteArray> readerKey = host.trust.key(QStringLiteral("reader"));
    QVERIFY(readerKey);
    QCOMPARE(reader.exchange->buddyKey(), *readerKey);
    for (const BuddyMessage &message : reader.received) {
        const QByteArray json = message.toJson();
        QVERIFY2(!json.contains(readerKey->toBase64()) && !json.contains(readerKey->toHex()), json.constData());
    }
}

void TestBuddyAttacks::lookAlikeDenialIsToldToTheUser_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("plain unknownBuddy") << 0;
    QTest::newRow("plain wrongCode") << 1;
    QTest::newRow("a challenge without proof") << 2;
    QTest::newRow("a challenge with a made-up proof") << 3;
}

void TestBuddyAttacks::lookAlikeDenialIsToldToTheUser()
{
    QFETCH(int, answer);
    Host host;
    GuestCopy guest(host);
    const QByteArray key(32, '\x07');
    guest.trust.remember(QStringLiteral("host-id"), QStringLiteral("Hosty"), key);
    // Only the look-alike is heard: the real host is away.
    guest.lookAlike = std::make_unique<LookAlike>();
    LookAlike &fake = *guest.lookAlike;
    fake.onHello = [&](const BuddyMessage::Hello &hello) {
        switch (answer) {
        case 0:
            fake.link->send(BuddyMessage::Denied { BuddyDenial::unknownBuddy }, true);
            return;
        case 1:
            fake.link->send(BuddyMessage::Denied { BuddyDenial::wrongCode }, true);
            return;
        default: {
            // It can make an exchange, but without the key no proof the guest accepts.
            BuddyExchange exchange = BuddyExchange::rejoin(
                BuddyExchange::Role::host, QByteArray(32, '\x66'), hello.id, QStringLiteral("host-id"));
            const QByteArray nonce(16, 'n');
            exchange.finish(hello.share, hello.nonce, nonce);
            fake.link->send(BuddyMessage::Challenge { nonce, exchange.share(),
                answer == 2 ? std::nullopt : std::optional<QByteArray>(QByteArray(32, '\x01')) });
            fake.link->setKeys(exchange.keys());
            return;
        }
        }
    };
    guest.discovery.setResults({ advertised(QStringLiteral("Hosty"), QStringLiteral("evil"), lookAlikeAddress) });
    guest.room.join(guest.room.nearby().first());
    guest.run();

    // The look-alike heard a rejoin's hello and nothing sealed.
    QCOMPARE(fake.heard.size(), 1);
    QVERIFY(fake.heard.first().as<BuddyMessage::Hello>()->trusted);
    QCOMPARE(fake.sealedHeard, 0);
    // The user is told the room did not prove itself before the code entry shows; the key stays.
    QVERIFY(guest.room.role() == BuddyRole::off());
    QCOMPARE(guest.room.problem(), std::optional<QString>(notProven));
    QVERIFY(guest.room.askingCode());
    QCOMPARE(guest.trust.key(QStringLiteral("host-id")), std::optional<QByteArray>(key));
}

void TestBuddyAttacks::lookAlikeGetsOneGuessAtMost()
{
    // The user typed the code into a look-alike anyway. It answers with a share made from one
    // guess; what comes back lets it test that guess and no other.
    Host host;
    GuestCopy guest(host);
    guest.lookAlike = std::make_unique<LookAlike>();
    LookAlike &fake = *guest.lookAlike;
    const QString guess = QStringLiteral("0000");
    const QByteArray y = *Crypto::p256Reduce(QByteArray(40, '\x3c'));
    QByteArray guestShare;
    QByteArray guestNonce;
    QByteArray lookAlikeShare;
    fake.onHello = [&](const BuddyMessage::Hello &hello) {
        guestShare = hello.share;
        guestNonce = hello.nonce;
        BuddyExchange exchange = BuddyExchange::pairingWith(BuddyExchange::Role::host,
            BuddyExchange::passwordScalar(guess), y, hello.id.toUtf8(), QByteArrayLiteral("host-id"));
        lookAlikeShare = exchange.share();
        const QByteArray nonce(16, 'n');
        exchange.finish(hello.share, hello.nonce, nonce);
        fake.link->send(BuddyMessage::Challenge { nonce, exchange.share(), std::nullopt });
        fake.link->setKeys(exchange.keys());
    };
    guest.discovery.setResults({ advertised(QStringLiteral("Hosty"), QStringLiteral("evil"), lookAlikeAddress) });
    guest.room.join(guest.room.nearby().first(), QStringLiteral("4821"));
    guest.run();
    // Its one guess was wrong: the guest's auth did not open under its keys.
    QVERIFY(!guestShare.isEmpty());
    const auto *auth = fake.heard.size() > 1 ? fake.heard.at(1).as<BuddyMessage::Auth>() : nullptr;
    QVERIFY(!auth);
    QCOMPARE(fake.sealedHeard, 1);

    // Offline, with its own scalar, it tries every code against the guest's key confirmation it
    // would need: none gives the transcript the guest used, the right code included.
    const auto up = frames(guest.tap->toHost);
    QVERIFY(up.size() >= 2);
    const QByteArray sealedAuth = up.at(1).second;
    int matches = 0;
    for (int n = 0; n < 10000; ++n) {
        const QString code = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        const QByteArray w = BuddyExchange::passwordScalar(code);
        const auto point = Crypto::spake2Key(y, w, BuddySpake2::pointM(), guestShare);
        if (!point)
            continue;
        const QByteArray tt = BuddySpake2::transcript(
            QByteArrayLiteral("gus"), QByteArrayLiteral("host-id"), guestShare, lookAlikeShare, *point, w);
        const QByteArray ke = BuddySpake2::schedule(tt, QByteArrayLiteral("zy-buddies/2")).ke;
        const BuddyKeys keys = BuddyKeys::derive(ke, guestNonce, QByteArray(16, 'n'), false);
        if (BuddySeal::open(sealedAuth, keys.receive))
            ++matches;
    }
    QCOMPARE(matches, 0);
}

namespace {

// How a look-alike answers a one-click rejoin's hello.
enum class LookAlikeAnswer { unknownBuddy, full, closed, tryLater, hangsUp, silent };

} // namespace

void TestBuddyAttacks::oneClickGoesOnlyWhereTheKeyIsProven_data()
{
    QTest::addColumn<bool>("lookAlikeFirst");
    QTest::addColumn<int>("answer");
    const QList<QPair<const char *, LookAlikeAnswer>> answers {
        { "denies unknownBuddy", LookAlikeAnswer::unknownBuddy },
        { "denies full", LookAlikeAnswer::full },
        { "denies closed", LookAlikeAnswer::closed },
        { "denies tryLater", LookAlikeAnswer::tryLater },
        { "hangs up", LookAlikeAnswer::hangsUp },
        { "never answers", LookAlikeAnswer::silent },
    };
    for (const auto &[name, answer] : answers) {
        QTest::addRow("look-alike listed first, %s", name) << true << int(answer);
        QTest::addRow("real room listed first, %s", name) << false << int(answer);
    }
}

void TestBuddyAttacks::oneClickGoesOnlyWhereTheKeyIsProven()
{
    QFETCH(bool, lookAlikeFirst);
    QFETCH(int, answer);
    Host host;
    QVERIFY(host.open());
    // Paired once, by code.
    RigGuest first(host, QStringLiteral("gus"), QStringLiteral("Gus"));
    QVERIFY(first.joinByCode(host.room.joinCode()));
    const QByteArray key = first.exchange->buddyKey();
    first.link->send(BuddyMessage::Bye {});
    first.pump();

    GuestCopy guest(host);
    guest.trust.remember(QStringLiteral("host-id"), QStringLiteral("Hosty"), key);
    guest.lookAlike = std::make_unique<LookAlike>();
    LookAlike &fake = *guest.lookAlike;
    bool hungUp = false;
    fake.onHello = [&](const BuddyMessage::Hello &) {
        switch (LookAlikeAnswer(answer)) {
        case LookAlikeAnswer::unknownBuddy:
            fake.link->send(BuddyMessage::Denied { BuddyDenial::unknownBuddy }, true);
            return;
        case LookAlikeAnswer::full:
            fake.link->send(BuddyMessage::Denied { BuddyDenial::full }, true);
            return;
        case LookAlikeAnswer::closed:
            fake.link->send(BuddyMessage::Denied { BuddyDenial::closed }, true);
            return;
        case LookAlikeAnswer::tryLater:
            fake.link->send(BuddyMessage::Denied { BuddyDenial::tryLater }, true);
            return;
        case LookAlikeAnswer::hangsUp:
            hungUp = true;
            return;
        case LookAlikeAnswer::silent:
            return;
        }
    };
    const DiscoveredService real = advertised(QStringLiteral("Hosty"), QStringLiteral("zy-a"), hostAddress);
    const DiscoveredService copy = advertised(QStringLiteral("Hosty #2"), QStringLiteral("evil"), lookAlikeAddress);
    // The real room over IPv6 as well: the same place, no look-alike.
    DiscoveredService realOverIpv6 = real;
    realOverIpv6.endpoint.ipv6 = true;
    guest.discovery.setResults(lookAlikeFirst ? QList<DiscoveredService> { copy, real, realOverIpv6 }
                                              : QList<DiscoveredService> { real, realOverIpv6, copy });
    QCOMPARE(guest.room.nearby().size(), 1);
    const NearbyRoom listed = guest.room.nearby().first();
    QCOMPARE(listed.lookAlikes.size(), 1);
    QCOMPARE(listed.lookAlikes.first().address, lookAlikeFirst ? hostAddress : lookAlikeAddress);

    guest.room.join(listed);
    guest.run();
    if (lookAlikeFirst) {
        if (hungUp)
            guest.tap->guestSide->hangUp();
        if (LookAlikeAnswer(answer) == LookAlikeAnswer::silent) {
            // Not waited for: the next place goes after a moment without an answer.
            QCOMPARE(guest.dialled, QStringList { lookAlikeAddress });
            host.advanceMs(BuddyRoom::nextPlaceAfterMs);
            guest.room.tick(host.own, host.now());
        }
        // Nothing proven there, the join went on to the other place.
        QCOMPARE(guest.dialled, (QStringList { lookAlikeAddress, hostAddress }));
        guest.run();
    }
    QVERIFY(guest.room.role() == BuddyRole::joined(QStringLiteral("host-id"), QStringLiteral("Hosty")));
    QCOMPARE(host.room.memberCount(), 1);
    QVERIFY(!guest.room.problem());
    QCOMPARE(guest.trust.key(QStringLiteral("host-id")), std::optional<QByteArray>(key));
    QCOMPARE(fake.sealedHeard, 0);
}

void TestBuddyAttacks::noPlaceProvesTheKey_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("problem");
    // Whether the code entry shows: the rooms refused the key, and the host may really have
    // forgotten us. The key stays on offer all the same.
    QTest::addColumn<bool>("asksCode");
    QTest::newRow("both refuse the key") << int(LookAlikeAnswer::unknownBuddy) << notProven << true;
    // The real room may be full or away rather than absent: that is what the user reads, and the
    // key is offered again next time.
    QTest::newRow("one says full") << int(LookAlikeAnswer::full) << "Hosty's room is full." << false;
    // Reached, then cut without a word: the room may only be busy.
    QTest::newRow("one hangs up") << int(LookAlikeAnswer::hangsUp)
                                  << "Hosty's room didn't answer: it may be busy. Try again in a moment." << false;
}

void TestBuddyAttacks::noPlaceProvesTheKey()
{
    QFETCH(int, answer);
    QFETCH(QString, problem);
    QFETCH(bool, asksCode);
    // The room's real place is not there (no listener answers it); the look-alike's answers.
    Host host;
    GuestCopy guest(host);
    const QByteArray key(32, '\x07');
    guest.trust.remember(QStringLiteral("host-id"), QStringLiteral("Hosty"), key);
    guest.lookAlike = std::make_unique<LookAlike>();
    LookAlike &fake = *guest.lookAlike;
    fake.onHello = [&](const BuddyMessage::Hello &) {
        if (LookAlikeAnswer(answer) == LookAlikeAnswer::full)
            fake.link->send(BuddyMessage::Denied { BuddyDenial::full }, true);
        else if (LookAlikeAnswer(answer) == LookAlikeAnswer::unknownBuddy)
            fake.link->send(BuddyMessage::Denied { BuddyDenial::unknownBuddy }, true);
    };
    guest.discovery.setResults({ advertised(QStringLiteral("Hosty #2"), QStringLiteral("evil"), lookAlikeAddress),
        advertised(QStringLiteral("Hosty"), QStringLiteral("other"), QStringLiteral("10.23.0.77")) });
    guest.room.join(guest.room.nearby().first());
    guest.run();
    if (LookAlikeAnswer(answer) == LookAlikeAnswer::hangsUp)
        guest.tap->guestSide->hangUp();
    QCOMPARE(guest.dialled, (QStringList { lookAlikeAddress, QStringLiteral("10.23.0.77") }));
    // The second place refuses the key too: a denial without proof.
    if (guest.tap->guestSide != guest.opened)
        guest.tap->guestSide->becomeReady();
    guest.tap->guestSide->arrive(BuddyWire::frame(
        BuddyWire::Kind::plain, BuddyMessage(BuddyMessage::Denied { BuddyDenial::unknownBuddy }).toJson()));
    // A place that hung up without a word is dialled again while the join's bound lasts.
    for (int step = 0; step < 300 && guest.room.role().kind == BuddyRole::Kind::joining; ++step) {
        if (guest.tap && guest.tap->guestSide && !guest.tap->guestSide->cancelled)
            guest.tap->guestSide->hangUp();
        host.advanceMs(100);
        guest.room.tick(host.own, host.now());
    }

    QVERIFY(guest.room.role() == BuddyRole::off());
    QCOMPARE(guest.room.problem(), std::optional<QString>(problem));
    QCOMPARE(guest.room.askingCode().has_value(), asksCode);
    QCOMPARE(guest.trust.key(QStringLiteral("host-id")), std::optional<QByteArray>(key));
    // Refusals in plain frames set nothing aside: the next click offers the key again.
    const qsizetype dialled = guest.dialled.size();
    guest.room.join(guest.room.nearby().first());
    QCOMPARE(guest.dialled.size(), dialled + 1);
    QVERIFY(guest.room.role() == BuddyRole::joining(QStringLiteral("Hosty")));
}

void TestBuddyAttacks::thousandSilentLookAlikesOverSockets_data()
{
    QTest::addColumn<bool>("remembered");
    // The room's own advert is listed after the crowd, or not at all (still held off the network
    // while its name clashes); the first look-alike holds the name the room proved the key under.
    QTest::addColumn<bool>("listed");
    // The room reopened since: same address, another port.
    QTest::newRow("the room's address remembered") << true << true;
    // The room reopened on its port, its advert not out yet.
    QTest::newRow("the room's place remembered, its advert not listed") << true << false;
    // The worst case: a click dials a few dozen of them and waits for them in vain; later clicks
    // dial the others first (TestBuddyRoomJoining::crowdOfLookAlikesCostsTheRealRoomLittle).
    QTest::newRow("nothing remembered") << false << true;
}

void TestBuddyAttacks::thousandSilentLookAlikesOverSockets()
{
    QFETCH(bool, remembered);
    QFETCH(bool, listed);
    // Every look-alike listens at an address of its own and never takes a connection: the system
    // completes each one, and nobody ever answers on it.
    constexpr int lookAlikes = 1000;
    rlimit limit {};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
    const rlim_t needed = rlim_t(openFiles()) + lookAlikes + BuddyRoom::openAtOnce + 64;
    if (limit.rlim_cur < needed) {
        if (limit.rlim_max < needed)
            QSKIP("Not enough file descriptors for a thousand listeners");
        limit.rlim_cur = needed;
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
    }
    std::vector<int> listeners;
    const auto closeListeners = qScopeGuard([&listeners] {
        for (int listener : listeners)
            ::close(listener);
    });

    LiveRoom host(QStringLiteral("host-id"), QStringLiteral("Hosty"));
    host.room.openRoom(true);
    QVERIFY(host.room.listenerPort());
    const quint16 port = *host.room.listenerPort();
    LiveRoom buddy(QStringLiteral("friend-id"), QStringLiteral("Friend"));
    const QByteArray key = BuddyKeys::newBuddyKey();
    host.trust.remember(QStringLiteral("friend-id"), QStringLiteral("Friend"), key);
    buddy.trust.remember(QStringLiteral("host-id"), QStringLiteral("Hosty"), key);
    if (remembered)
        buddy.trust.rememberPlace(QStringLiteral("host-id"),
            RoomPlace { QStringLiteral("Hosty"), QStringLiteral("127.0.0.1"), quint16(listed ? port + 1 : port) });

    QList<DiscoveredService> results;
    for (int i = 0; i < lookAlikes; ++i) {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(listener >= 0);
        listeners.push_back(listener);
        const QString address
            = QStringLiteral("127.0.") + QString::number(1 + i / 250) + QLatin1Char('.') + QString::number(i % 250 + 1);
        sockaddr_in where {};
        where.sin_family = AF_INET;
        QVERIFY(::inet_pton(AF_INET, address.toLatin1().constData(), &where.sin_addr) == 1);
        QVERIFY(::bind(listener, reinterpret_cast<const sockaddr *>(&where), sizeof where) == 0);
        QVERIFY(::listen(listener, 4) == 0);
        socklen_t length = sizeof where;
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&where), &length) == 0);
        DiscoveredService copy = advertised(listed
                ? QStringLiteral("Hosty #") + QString::number(i + 2)
                : (i == 0 ? QStringLiteral("Hosty") : QStringLiteral("Hosty #") + QString::number(i + 1)),
            QStringLiteral("evil"), address);
        copy.port = ntohs(where.sin_port);
        results.append(copy);
    }
    DiscoveredService real = advertised(QStringLiteral("Hosty"), QStringLiteral("zy-a"), QStringLiteral("127.0.0.1"));
    real.port = port;
    if (listed)
        results.append(real);
    buddy.room.updateBrowsing();
    buddy.discovery.setResults(results);
    QCOMPARE(buddy.room.nearby().size(), 1);
    QCOMPARE(buddy.room.nearby().first().lookAlikes.size(), listed ? lookAlikes : lookAlikes - 1);

    const qsizetype filesBefore = openFiles();
    qsizetype mostFiles = filesBefore;
    QElapsedTimer took;
    took.start();
    buddy.room.join(buddy.room.nearby().first());
    QVERIFY(runUntil(
        [&] {
            mostFiles = std::max(mostFiles, openFiles());
            return buddy.room.role().kind != BuddyRole::Kind::joining;
        },
        BuddyRoom::joinLimitMs + 5000));
    if (!remembered) {
        QVERIFY(buddy.room.role() == BuddyRole::off());
        QCOMPARE(buddy.room.problem(),
            std::optional<QString>(
                QStringLiteral("Hosty's room didn't answer: it may be busy. Try again in a moment.")));
        QVERIFY2(mostFiles - filesBefore <= BuddyRoom::placesPerJoin + 8,
            qPrintable(QString::number(mostFiles - filesBefore)));
        return;
    }
    QVERIFY2(buddy.room.role() == BuddyRole::joined(QStringLiteral("host-id"), QStringLiteral("Hosty")),
        qPrintable(buddy.room.problem().value_or(QString())));
    qInfo("in after %lld ms, at most %lld more files open", static_cast<long long>(took.elapsed()),
        static_cast<long long>(mostFiles - filesBefore));
    // The join never held more connections open than its bound (the room's end of the one that
    // got in, and a few of the event loop's, besides).
    QVERIFY2(
        mostFiles - filesBefore <= BuddyRoom::openAtOnce + 8, qPrintable(QString::number(mostFiles - filesBefore)));
    QCOMPARE(buddy.trust.place(QStringLiteral("host-id")),
        std::optional<RoomPlace>(RoomPlace { QStringLiteral("Hosty"), QStringLiteral("127.0.0.1"), port }));
}

void TestBuddyAttacks::wrongKeyLookAlikesAndTheRoomListedLate_data()
{
    QTest::addColumn<int>("answer");
    // How many addresses the look-alikes are at: one machine of the stranger's, or one each.
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("clicks");
    QTest::newRow("challenges under another key, one machine") << int(RawPlaces::Answer::wrongKeysChallenge) << 1 << 1;
    QTest::newRow("plain refusals, one machine") << int(RawPlaces::Answer::unknownBuddy) << 1 << 1;
    // More look-alikes than a click dials: the next click has the room listed, and dials first
    // the address the key was proved at.
    QTest::newRow("challenges under another key, as many addresses")
        << int(RawPlaces::Answer::wrongKeysChallenge) << 101 << 2;
}

void TestBuddyAttacks::wrongKeyLookAlikesAndTheRoomListedLate()
{
    QFETCH(int, answer);
    QFETCH(int, addresses);
    QFETCH(int, clicks);
    constexpr int lookAlikes = 101;
    if (!roomForFiles(lookAlikes * 2 + 64))
        QSKIP("Not enough file descriptors for the look-alikes");
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    LiveRoom host(QStringLiteral("host-id"), QStringLiteral("Hosty"));
    host.room.openRoom(true);
    QVERIFY(host.room.listenerPort());
    const quint16 port = *host.room.listenerPort();
    LiveRoom buddy(QStringLiteral("friend-id"), QStringLiteral("Friend"));
    const QByteArray key = BuddyKeys::newBuddyKey();
    host.trust.remember(QStringLiteral("friend-id"), QStringLiteral("Friend"), key);
    buddy.trust.remember(QStringLiteral("host-id"), QStringLiteral("Hosty"), key);
    // The room proved the key as "Hosty" last time; it reopened on a new port as "Hosty #2", and
    // a stranger holds "Hosty" now.
    buddy.trust.rememberPlace(QStringLiteral("host-id"),
        RoomPlace { QStringLiteral("Hosty"), QStringLiteral("127.0.0.1"), quint16(port + 1) });

    std::vector<std::unique_ptr<RawPlaces>> strangers;
    QList<DiscoveredService> crowd;
    for (int machine = 0; machine < addresses; ++machine) {
        const QString address = QStringLiteral("127.0.1.") + QString::number(machine + 1);
        strangers.push_back(std::make_unique<RawPlaces>(
            address, lookAlikes / addresses + (machine < lookAlikes % addresses ? 1 : 0), RawPlaces::Answer(answer)));
        QVERIFY(strangers.back()->ready);
        for (const quint16 place : std::as_const(strangers.back()->ports)) {
            const QString name = crowd.isEmpty() ? QStringLiteral("Hosty")
                                                 : QStringLiteral("Hosty #") + QString::number(crowd.size() + 2);
            DiscoveredService copy = advertised(name, QStringLiteral("evil"), address);
            copy.port = place;
            crowd.append(copy);
        }
    }
    QCOMPARE(crowd.size(), lookAlikes);
    const auto answered = [&strangers] {
        int all = 0;
        for (const auto &stranger : strangers)
            all += stranger->answered;
        return all;
    };
    // Every place answers at once, and the join waits for the browser while its bound lasts: a
    // machine too busy to run the loop for a while would have the join's clock run past the
    // bound. Here the join's clock stands still, so what is dialled depends on the answers alone.
    ManualClock still;
    buddy.room.setClock(still);
    buddy.room.updateBrowsing();
    buddy.discovery.setResults(crowd);
    const QPointer<FakeServiceBrowser> browser = buddy.discovery.browsers().constFirst();
    // The room's advert was heard and is still being resolved.
    browser->setUnresolvedCount(1);

    QElapsedTimer took;
    took.start();
    buddy.room.join(buddy.room.nearby().first());
    // Every place the click dials answers at once; then a moment more. The place the key was
    // proved at is dialled first though no advert lists it; refusing at once, it takes none of the
    // click's places.
    const int dialledAtMost
        = std::min(lookAlikes, addresses == 1 ? BuddyRoom::placesPerAddress : BuddyRoom::placesPerJoin);
    QVERIFY2(runUntil([&] { return answered() >= dialledAtMost; }, 10000), qPrintable(QString::number(answered())));
    runUntil([] { return false; }, 300);
    const int answeredFirst = answered();
    if (clicks == 1) {
        QVERIFY2(buddy.room.role().kind == BuddyRole::Kind::joining,
            qPrintable(buddy.room.problem().value_or(QStringLiteral("(no line)"))));
    } else {
        // The click dialled all it may and none proved the key, the place it was proved at
        // refusing the connection: the key stays on offer.
        QVERIFY(buddy.room.role() == BuddyRole::off());
        QCOMPARE(buddy.room.problem(), std::optional<QString>(QStringLiteral("Couldn't reach Hosty's room.")));
    }

    // The room's advert resolved.
    DiscoveredService real
        = advertised(QStringLiteral("Hosty #2"), QStringLiteral("zy-a"), QStringLiteral("127.0.0.1"));
    real.port = port;
    buddy.discovery.setResults(crowd + QList { real });
    browser->setUnresolvedCount(0);
    if (clicks == 2)
        buddy.room.join(buddy.room.nearby().first());
    QVERIFY(
        runUntil([&] { return buddy.room.role().kind != BuddyRole::Kind::joining; }, BuddyRoom::joinLimitMs + 5000));
    QVERIFY2(buddy.room.role() == BuddyRole::joined(QStringLiteral("host-id"), QStringLiteral("Hosty")),
        qPrintable(buddy.room.problem().value_or(QString())));
    QVERIFY(runUntil([&] { return host.room.memberCount() == 1; }, 5000));
    QCOMPARE(buddy.trust.key(QStringLiteral("host-id")), std::optional<QByteArray>(key));
    qInfo("in after %lld ms; %d look-alikes answered the first click, %d in all",
        static_cast<long long>(took.elapsed()), answeredFirst, answered());
    QVERIFY(answeredFirst <= dialledAtMost);
}

void TestBuddyAttacks::thirdPartyGetsAFewConnectionsAClick_data()
{
    // Every other advert names the third party's address as IPv4-mapped IPv6: the same host.
    QTest::addColumn<bool>("mapped");
    QTest::newRow("its IPv4 address") << false;
    QTest::newRow("half of them mapped") << true;
}

void TestBuddyAttacks::thirdPartyGetsAFewConnectionsAClick()
{
    QFETCH(bool, mapped);
    constexpr int adverts = 1000;
    if (!roomForFiles(adverts + BuddyRoom::openAtOnce + 64))
        QSKIP("Not enough file descriptors for a thousand listeners");
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    // A service on this machine, listening on a thousand ports, that takes each connection and
    // closes it; the adverts carry the room's (public) id and those ports.
    RawPlaces thirdParty(QStringLiteral("127.0.0.1"), adverts, RawPlaces::Answer::acceptAndClose);
    QVERIFY(thirdParty.ready);
    LiveRoom buddy(QStringLiteral("friend-id"), QStringLiteral("Friend"));
    buddy.trust.remember(QStringLiteral("host-id"), QStringLiteral("Hosty"), BuddyKeys::newBuddyKey());
    QList<DiscoveredService> results;
    for (int i = 0; i < adverts; ++i) {
        DiscoveredService copy = advertised(QStringLiteral("Hosty #") + QString::number(i + 2), QStringLiteral("evil"),
            mapped && i % 2 == 1 ? QStringLiteral("::ffff:127.0.0.1") : QStringLiteral("127.0.0.1"));
        copy.port = thirdParty.ports.at(i);
        results.append(copy);
    }
    buddy.room.updateBrowsing();
    buddy.discovery.setResults(results);
    QCOMPARE(buddy.room.nearby().first().lookAlikes.size(), adverts - 1);

    for (int click = 0; click < 3; ++click) {
        const int before = thirdParty.accepted;
        buddy.room.join(buddy.room.nearby().first());
        QVERIFY(runUntil(
            [&] { return buddy.room.role().kind != BuddyRole::Kind::joining; }, BuddyRoom::joinLimitMs + 5000));
        // Connections still on their way in.
        runUntil([] { return false; }, 200);
        const int connections = thirdParty.accepted - before;
        qInfo("click %d: %d connections", click + 1, connections);
        QVERIFY2(connections <= BuddyRoom::placesPerAddress, qPrintable(QString::number(connections)));
        QVERIFY(connections > 0);
    }
}

void TestBuddyAttacks::typedCodeReachesTheRoomOverSockets_data()
{
    // The guest proved the room's key at its place before (the room forgot it since), or never met it.
    QTest::addColumn<bool>("remembered");
    // The stranger that holds the row's name takes each connection and closes it, or refuses the
    // hello at once.
    QTest::addColumn<int>("answer");
    QTest::newRow("remembered, stranger hangs up") << true << int(RawPlaces::Answer::acceptAndClose);
    QTest::newRow("remembered, stranger refuses") << true << int(RawPlaces::Answer::unknownBuddy);
    QTest::newRow("first pairing, stranger hangs up") << false << int(RawPlaces::Answer::acceptAndClose);
    QTest::newRow("first pairing, stranger refuses") << false << int(RawPlaces::Answer::unknownBuddy);
}

void TestBuddyAttacks::typedCodeReachesTheRoomOverSockets()
{
    QFETCH(bool, remembered);
    QFETCH(int, answer);
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    LiveRoom host(QStringLiteral("host-id"), QStringLiteral("Hosty"));
    host.room.openRoom(true);
    QVERIFY(host.room.listenerPort());
    const quint16 port = *host.room.listenerPort();
    LiveRoom buddy(QStringLiteral("friend-id"), QStringLiteral("Friend"));
    // The remembered room is dialled first, alone for its first moments; a machine too busy to
    // let it answer in them would have the join dial the rest as well. Here the join's clock
    // stands still, so what is dialled depends on the order alone.
    ManualClock still;
    if (remembered) {
        buddy.room.setClock(still);
        buddy.trust.remember(QStringLiteral("host-id"), QStringLiteral("Hosty"), BuddyKeys::newBuddyKey());
        buddy.trust.rememberPlace(
            QStringLiteral("host-id"), RoomPlace { QStringLiteral("Hosty"), QStringLiteral("127.0.0.1"), port });
    }
    // A stranger on another machine holds the name "Hosty" and a few more; the room is "Hosty #2".
    RawPlaces stranger(QStringLiteral("127.0.1.1"), 4, RawPlaces::Answer(answer));
    QVERIFY(stranger.ready);
    QList<DiscoveredService> results;
    for (qsizetype i = 0; i < stranger.ports.size(); ++i) {
        DiscoveredService copy
            = advertised(i == 0 ? QStringLiteral("Hosty") : QStringLiteral("Hosty #") + QString::number(i + 2),
                QStringLiteral("evil"), QStringLiteral("127.0.1.1"));
        copy.port = stranger.ports.at(i);
        results.append(copy);
    }
    DiscoveredService real
        = advertised(QStringLiteral("Hosty #2"), QStringLiteral("zy-a"), QStringLiteral("127.0.0.1"));
    real.port = port;
    results.append(real);
    buddy.room.updateBrowsing();
    buddy.discovery.setResults(results);
    QCOMPARE(buddy.room.nearby().first().address, QStringLiteral("127.0.1.1"));

    buddy.room.join(buddy.room.nearby().first(), host.room.joinCode());
    QVERIFY(
        runUntil([&] { return buddy.room.role().kind != BuddyRole::Kind::joining; }, BuddyRoom::joinLimitMs + 5000));
    QVERIFY2(buddy.room.role() == BuddyRole::joined(QStringLiteral("host-id"), QStringLiteral("Hosty")),
        qPrintable(buddy.room.problem().value_or(QString())));
    QVERIFY(runUntil([&] { return host.room.memberCount() == 1; }, 5000));
    QCOMPARE(host.trust.key(QStringLiteral("friend-id")), buddy.trust.key(QStringLiteral("host-id")));
    // Where the key was proved before, the stranger is not even dialled.
    if (remembered)
        QCOMPARE(stranger.accepted, 0);
}

void TestBuddyAttacks::otherVersionsAreNotListed()
{
    Host host;
    GuestCopy guest(host);
    guest.discovery.setResults({
        advertised(QStringLiteral("Old"), QStringLiteral("a"), hostAddress, QStringLiteral("old"), QStringLiteral("1")),
        advertised(QStringLiteral("None"), QStringLiteral("b"), hostAddress, QStringLiteral("none"), QString()),
        advertised(QStringLiteral("New"), QStringLiteral("c"), hostAddress, QStringLiteral("new"), QStringLiteral("2")),
    });
    QCOMPARE(guest.room.nearby().size(), 1);
    QCOMPARE(guest.room.nearby().first().hostID, QStringLiteral("new"));

    // And our own room says it is of this version.
    QVERIFY(host.open());
    const auto txt = host.discovery.advertisements().first()->txt();
    QVERIFY(txt.contains(qMakePair(QStringLiteral("v"), QStringLiteral("2"))));
}

void TestBuddyAttacks::hostRemembersTheSealedName()
{
    // The plain hello's name is anybody's to rewrite on the way; the sealed auth's is not.
    Host host;
    QVERIFY(host.open());
    RigGuest guest(host, QStringLiteral("g1"), QStringLiteral("Mallory"));
    guest.sendHello(false);
    guest.name = QStringLiteral("Ana");
    QVERIFY(guest.answerChallenge());
    QVERIFY(guest.last<BuddyMessage::Welcome>());
    QCOMPARE(host.trust.buddies().size(), 1);
    QCOMPARE(host.trust.buddies().first().name, QStringLiteral("Ana"));
}

QTEST_MAIN(TestBuddyAttacks)
#include "TestBuddyAttacks.moc"
