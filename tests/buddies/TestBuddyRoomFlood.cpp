// A stranger floods a real room over 127.0.0.1 with connections from eight or sixty-four loopback
// addresses, 32 at once, while a remembered buddy rejoins with one click from another address, again and
// again. Everything stays on the loopback interface; the flood is bounded in time and count and
// stops by itself.

#include "Flooder.h"
#include "RoomRig.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTest>
#include <QTimer>

using namespace RoomRig;

class TestBuddyRoomFlood : public QObject
{
    Q_OBJECT

private slots:
    void rememberedBuddyGetsInDuringAFlood_data();
    void rememberedBuddyGetsInDuringAFlood();
};

void TestBuddyRoomFlood::rememberedBuddyGetsInDuringAFlood_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("addresses");

    QTest::newRow("rejoins under made-up ids") << int(Flooder::Kind::madeUpRejoins) << 8;
    QTest::newRow("connect and close") << int(Flooder::Kind::connectAndClose) << 8;
    QTest::newRow("silent connections") << int(Flooder::Kind::silent) << 8;
    QTest::newRow("pairings stalled after hello") << int(Flooder::Kind::stalledPairings) << 8;
    // More addresses than seats: each holds one, and what a seat has said decides.
    QTest::newRow("silent connections, 64 addresses") << int(Flooder::Kind::silent) << 64;
    QTest::newRow("pairings stalled after hello, 64 addresses") << int(Flooder::Kind::stalledPairings) << 64;
}

void TestBuddyRoomFlood::rememberedBuddyGetsInDuringAFlood()
{
    QFETCH(int, kind);
    QFETCH(int, addresses);
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));

    LiveRoom host(QStringLiteral("host-id"), QStringLiteral("Hosty"));
    host.room.openRoom(true);
    QVERIFY(host.room.listenerPort());
    const quint16 port = *host.room.listenerPort();

    // The buddy paired before: both ends remember the key. It joins from 127.0.0.1, an address
    // the flood does not use.
    LiveRoom buddy(QStringLiteral("friend-id"), QStringLiteral("Friend"));
    const QByteArray key = BuddyKeys::newBuddyKey();
    host.trust.remember(QStringLiteral("friend-id"), QStringLiteral("Friend"), key);
    buddy.trust.remember(QStringLiteral("host-id"), QStringLiteral("Hosty"), key);
    const NearbyRoom room(
        QStringLiteral("host-id"), QStringLiteral("Hosty"), QStringLiteral("Hosty"), QStringLiteral("127.0.0.1"), port);
    // It was in this room before: the place the room proved the key at is remembered, the one
    // place a join dials again when the room gives its seat up in the flood.
    buddy.trust.rememberPlace(QStringLiteral("host-id"), RoomPlace { room.endpoint, room.address, room.port });

    // The heartbeat of both programs: limits, time-outs and statuses.
    QTimer heartbeat;
    heartbeat.setInterval(1000);
    connect(&heartbeat, &QTimer::timeout, this, [&] {
        host.tick();
        buddy.tick();
    });
    heartbeat.start();

    Flooder::Options options;
    options.port = port;
    options.kind = Flooder::Kind(kind);
    options.addresses = addresses;
    options.limitMs = 90 * 1000;
    Flooder flooder(options);
    flooder.start();
    // The flood is under way before the first click. The test waits as the program does, on
    // its event loop: waiting in slices with sleeps between them would let the system's queue of
    // new connections overflow and slow the flood down.
    QVERIFY(runUntil([&] { return flooder.connected() >= 200; }, 20000));

    constexpr int tries = 4;
    constexpr qint64 goalMs = 12 * 1000;
    for (int attempt = 0; attempt < tries; ++attempt) {
        QElapsedTimer took;
        took.start();
        buddy.room.join(room);
        QVERIFY(buddy.room.role().kind == BuddyRole::Kind::joining);
        // In, or given up (after the join's own ten seconds) with a line saying why.
        QVERIFY(runUntil([&] { return buddy.room.role().kind != BuddyRole::Kind::joining; }, goalMs + 8000));
        const QString said = buddy.room.problem().value_or(QStringLiteral("(no line)"));
        QVERIFY2(buddy.room.role().kind == BuddyRole::Kind::joined,
            qPrintable(QStringLiteral("try ") + QString::number(attempt + 1) + QStringLiteral(": ") + said));
        QVERIFY2(took.elapsed() < goalMs, qPrintable(QString::number(took.elapsed()) + QStringLiteral(" ms")));
        QVERIFY(host.room.memberCount() == 1);

        // Leaves, and the host lets it go before the next click.
        buddy.room.leave();
        QVERIFY(runUntil([&] { return host.room.memberCount() == 0; }, 15000));
    }
    flooder.stop();
}

QTEST_GUILESS_MAIN(TestBuddyRoomFlood)
#include "TestBuddyRoomFlood.moc"
