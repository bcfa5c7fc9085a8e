// A stranger with many addresses guessing the join code of a real room over 127.0.0.1: each
// guess comes from its own loopback address (127.0.0.x), over real sockets.

#include "RoomRig.h"

#include "platform/linux/BuddyConnectionTcp.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using namespace RoomRig;

namespace {

// One handshake from a chosen loopback address: pairing with a code, or rejoining with a key.
struct Caller
{
    // The constructor only starts the handshake: the link's callbacks carry it on as the event
    // loop turns and leave the outcome in the flags below. A given key selects rejoining, and the
    // code is then ignored.
    Caller(LoopbackHost &host, const QString &from, const QString &id, const QString &code,
        const std::optional<QByteArray> &key = std::nullopt)
    {
        auto *socket = new QTcpSocket;
        // Binding before connecting fixes the source address the room sees; port 0 lets the system
        // pick a free one. A failure here leaves no link and no denial, only closed.
        if (!socket->bind(QHostAddress(from), 0)) {
            delete socket;
            closed = true;
            return;
        }
        socket->connectToHost(QHostAddress(QHostAddress::LocalHost), host.port());
        // The system accepts the connection by itself; the room hears of it on its next turn.
        if (!socket->waitForConnected(5000)) {
            delete socket;
            closed = true;
            return;
        }
        const auto role = BuddyExchange::Role::guest;
        exchange = std::make_shared<BuddyExchange>(key ? BuddyExchange::rejoin(role, *key, id, host.room.id())
                                                       : BuddyExchange::pairing(role, code, id, host.room.id()));
        const QByteArray nonce = BuddyKeys::nonce();
        const bool trusted = key.has_value();
        link = std::make_unique<BuddyLink>(new BuddyConnectionTcp(socket), host.clock.elapsedMs());
        // The callbacks run after the constructor has returned, so its locals are captured by
        // copy. They also hold this, so a Caller must stay at its address while its link lives.
        link->onReady = [=, this](BuddyLink *ready) {
            ready->send(BuddyMessage::Hello { id, id, nonce, trusted, 2, exchange->share() });
        };
        link->onMessage = [=, this](BuddyLink *from, const BuddyMessage &message, bool) {
            if (const auto *challenge = message.as<BuddyMessage::Challenge>()) {
                challenged = true;
                // The exchange has to be finished before the room's proof can be checked. Only a
                // rejoining caller demands that proof, and it hangs up without sending its auth if
                // the proof is absent or wrong.
                if (!exchange->finish(challenge->share, nonce, challenge->nonce)
                    || (trusted && (!challenge->proof || !exchange->peerProves(*challenge->proof)))) {
                    from->close();
                    return;
                }
                // The keys go in before the auth is sent, so that it leaves sealed.
                from->setKeys(exchange->keys());
                from->send(BuddyMessage::Auth { id, id, exchange->proof() });
            } else if (const auto *denied = message.as<BuddyMessage::Denied>()) {
                denial = denied->reason;
            } else if (message.as<BuddyMessage::Welcome>()) {
                welcomed = true;
            }
        };
        link->onClose = [this](BuddyLink *) { closed = true; };
        link->start();
    }

    std::unique_ptr<BuddyLink> link;
    std::shared_ptr<BuddyExchange> exchange;
    // Stays set if a denial follows, which tells a refusal at the hello from one at the auth.
    bool challenged = false;
    std::optional<BuddyDenial> denial;
    bool welcomed = false;
    bool closed = false;
};

QString codeOtherThan(const QString &code, int step)
{
    // Wraps past 9999 and keeps the leading zeros: code 9998 with step 3 gives 0001. Steps 1 to 64
    // therefore never yield the code itself, nor the same guess twice.
    return QStringLiteral("%1").arg((code.toInt() + step) % 10000, 4, 10, QLatin1Char('0'));
}

} // namespace

class TestBuddyRoomGuessing : public QObject
{
    Q_OBJECT

private slots:
    void manyAddressesGuessAtMostTenTimes();
};

void TestBuddyRoomGuessing::manyAddressesGuessAtMostTenTimes()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    LoopbackHost host;
    QVERIFY(host.open());
    const QString code = host.room.joinCode();
    const QByteArray key = BuddyKeys::newBuddyKey();
    host.trust.remember(QStringLiteral("friend-id"), QStringLiteral("Friend"), key);

    // 64 guesses, eight at a time, each from an address of its own, every one a different code.
    int judged = 0;
    int held = 0;
    int step = 1;
    for (int batch = 0; batch < 8; ++batch) {
        std::vector<std::unique_ptr<Caller>> callers;
        for (int i = 0; i < 8; ++i) {
            const QString from = QStringLiteral("127.0.%1.%2").arg(batch + 1).arg(i + 10);
            callers.push_back(std::make_unique<Caller>(
                host, from, QStringLiteral("g%1-%2").arg(batch).arg(i), codeOtherThan(code, step++)));
        }
        for (const auto &caller : callers) {
            // Waiting turns the event loop, which serves the room and the other callers of the
            // batch too.
            QTRY_VERIFY_WITH_TIMEOUT(caller->closed, 10000);
            QVERIFY(!caller->welcomed);
            // An empty denial equals neither reason, so a caller cut off without a word is counted
            // in neither total.
            if (caller->denial == BuddyDenial::wrongCode)
                ++judged;
            else if (caller->denial == BuddyDenial::tryLater)
                ++held;
        }
    }
    // Ten are judged, so the limit falls inside the second batch, with several handshakes under
    // way at once.
    QCOMPARE(judged, BuddyRoom::wrongCodesPerCode);
    // Also shows that each caller got through and was given one of the two answers.
    QCOMPARE(judged + held, 64);
    QVERIFY(host.room.pairingHeld());
    QCOMPARE(host.room.problem(),
        std::optional<QString>(QStringLiteral(
            "Someone is guessing your code. Pairing is paused: draw a new code when your buddy is ready.")));

    // Even the right code gets no challenge now.
    Caller lucky(host, QStringLiteral("127.0.20.1"), QStringLiteral("lucky"), code);
    QTRY_VERIFY_WITH_TIMEOUT(lucky.closed, 10000);
    QVERIFY(!lucky.challenged);
    QCOMPARE(lucky.denial, std::optional<BuddyDenial>(BuddyDenial::tryLater));
    QCOMPARE(host.room.memberCount(), 0);

    // A remembered buddy rejoins during it.
    Caller buddy(host, QStringLiteral("127.0.20.2"), QStringLiteral("friend-id"), QString(), key);
    // Waits for the welcome, not for a close, since an admitted member's link stays open.
    QTRY_VERIFY_WITH_TIMEOUT(buddy.welcomed, 10000);
    QCOMPARE(host.room.memberCount(), 1);
}

QTEST_GUILESS_MAIN(TestBuddyRoomGuessing)
#include "TestBuddyRoomGuessing.moc"
