// A stranger floods a real room over 127.0.0.1 with connections from eight or sixty-four loopback
// addresses, or with rejoin hellos under the buddy's own id from two, 32 at once, while a
// remembered buddy rejoins with one click from another address, again and again; or sends bursts
// of pairing hellos from five addresses while a Zy that never paired types the code. Everything
// stays on the loopback interface; the flood is bounded in time and count and stops by itself.

#include "Flooder.h"
#include "RoomRig.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTest>
#include <QTimer>

using namespace RoomRig;

class TestBuddyRoomFlood : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rememberedBuddyGetsInDuringAFlood_data();
    void rememberedBuddyGetsInDuringAFlood();
    void firstPairingGetsInPastBursts();

private:
    // At most `ms`, and no later than the run's end: a slow run fails at the wait that ran out
    // rather than at the test's time limit.
    qint64 within(qint64 ms) const { return std::min(ms, m_run.remainingTime()); }

    // The run's own time: the test's time limit (which Qt Test is given too), less a margin for
    // the report.
    QDeadlineTimer m_run;
};

void TestBuddyRoomFlood::initTestCase()
{
    const int limitMs = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT");
    m_run.setRemainingTime(limitMs > 0 ? limitMs - 20 * 1000 : 460 * 1000);
}

void TestBuddyRoomFlood::rememberedBuddyGetsInDuringAFlood_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("addresses");
    QTest::addColumn<QStringList>("sources");

    QTest::newRow("rejoins under made-up ids") << int(Flooder::Kind::madeUpRejoins) << 8 << QStringList();
    QTest::newRow("connect and close") << int(Flooder::Kind::connectAndClose) << 8 << QStringList();
    QTest::newRow("silent connections") << int(Flooder::Kind::silent) << 8 << QStringList();
    QTest::newRow("pairings stalled after hello") << int(Flooder::Kind::stalledPairings) << 8 << QStringList();
    // More addresses than seats: each holds one, and what a seat has said decides.
    QTest::newRow("silent connections, 64 addresses") << int(Flooder::Kind::silent) << 64 << QStringList();
    QTest::newRow("pairings stalled after hello, 64 addresses")
        << int(Flooder::Kind::stalledPairings) << 64 << QStringList();
    // Rejoin hellos under the buddy's own id, as fast as the room takes them, from two addresses
    // other than the one its key was last proved from (its other one, say, and another).
    QTest::newRow("rejoins under the buddy's id from two other addresses") << int(
        Flooder::Kind::buddysRejoins) << 2 << QStringList { QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3") };
    // From more addresses than the room counts rejoin turns for: a newcomer address is not
    // counted, and the buddy's address is one.
    QStringList crowd;
    for (int i = 0; i < BuddyRoom::pauseTableLimit + 76; ++i)
        crowd.append(
            QStringLiteral("127.1.") + QString::number(i / 250) + QLatin1Char('.') + QString::number(i % 250 + 1));
    QTest::newRow("rejoins under the buddy's id from 1,100 other addresses")
        << int(Flooder::Kind::buddysRejoins) << int(crowd.size()) << crowd;
}

void TestBuddyRoomFlood::rememberedBuddyGetsInDuringAFlood()
{
    QFETCH(int, kind);
    QFETCH(int, addresses);
    QFETCH(QStringList, sources);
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

    // It has been in before the flood: its key was last proved from 127.0.0.1.
    buddy.room.join(room);
    QVERIFY(runUntil([&] { return buddy.room.role().kind == BuddyRole::Kind::joined; }, within(15000)));
    QCOMPARE(host.room.provenAddress(QStringLiteral("friend-id")), std::optional<QString>(QStringLiteral("127.0.0.1")));
    buddy.room.leave();
    QVERIFY(runUntil([&] { return host.room.memberCount() == 0; }, within(15000)));

    Flooder::Options options;
    options.port = port;
    options.kind = Flooder::Kind(kind);
    options.addresses = addresses;
    options.sources = sources;
    options.id = QStringLiteral("friend-id");
    options.limitMs = 90 * 1000;
    Flooder flooder(options);
    flooder.start();
    // The flood is under way before the first click. The test waits as the program does, on
    // its event loop: waiting in slices with sleeps between them would let the system's queue of
    // new connections overflow and slow the flood down.
    QVERIFY(runUntil([&] { return flooder.connected() >= 200; }, within(20000)));

    constexpr int tries = 4;
    for (int attempt = 0; attempt < tries; ++attempt) {
        // From more addresses than the room counts: the table of them is full when the buddy
        // clicks.
        if (addresses > BuddyRoom::pauseTableLimit) {
            // The heartbeat forgets the addresses whose second is over, and a loaded machine's
            // flood may not bring a table's worth within a second: it rests until the table is.
            heartbeat.stop();
            QVERIFY2(runUntil([&] { return host.room.rejoinTurnCount() == BuddyRoom::pauseTableLimit; }, within(60000)),
                qPrintable(QString::number(host.room.rejoinTurnCount())));
            heartbeat.start();
        }
        QElapsedTimer took;
        took.start();
        buddy.room.join(room);
        QVERIFY(buddy.room.role().kind == BuddyRole::Kind::joining);
        // In, or given up with a line saying why: the join's own bounds end it, so the test waits
        // for that rather than for a time of its own. How fast it gets in is the flood
        // benchmark's to measure.
        QVERIFY(runUntil([&] { return buddy.room.role().kind != BuddyRole::Kind::joining; }, m_run.remainingTime()));
        const QString said = buddy.room.problem().value_or(QStringLiteral("(no line)"));
        QVERIFY2(buddy.room.role().kind == BuddyRole::Kind::joined,
            qPrintable(QStringLiteral("try ") + QString::number(attempt + 1) + QStringLiteral(": ") + said
                + QStringLiteral(" after ") + QString::number(took.elapsed()) + QStringLiteral(" ms")));
        QVERIFY(host.room.memberCount() == 1);

        // Leaves, and the host lets it go before the next click.
        buddy.room.leave();
        QVERIFY(runUntil([&] { return host.room.memberCount() == 0; }, within(15000)));
    }
    // Under the buddy's own id from elsewhere, the host's line says where buddies still get in.
    if (Flooder::Kind(kind) == Flooder::Kind::buddysRejoins) {
        QCOMPARE(host.room.problem().value_or(QString()),
            QStringLiteral("Something on the network is flooding your room with connections. Buddies who paired "
                           "before still get in from where they last joined."));
    }
    flooder.stop();
}

void TestBuddyRoomFlood::firstPairingGetsInPastBursts()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.buddies.info=false"));
    LiveRoom host(QStringLiteral("host-id"), QStringLiteral("Hosty"));
    host.room.openRoom(true);
    QVERIFY(host.room.listenerPort());
    const quint16 port = *host.room.listenerPort();
    // A Zy that never paired, typing the code from 127.0.0.1, an address the bursts do not use.
    LiveRoom guest(QStringLiteral("new-id"), QStringLiteral("New"));
    const NearbyRoom room(
        QStringLiteral("host-id"), QStringLiteral("Hosty"), QStringLiteral("Hosty"), QStringLiteral("127.0.0.1"), port);
    QTimer heartbeat;
    heartbeat.setInterval(1000);
    connect(&heartbeat, &QTimer::timeout, this, [&] {
        host.tick();
        guest.tick();
    });
    heartbeat.start();

    // Every 1.003 s, two pairing hellos from each of four addresses and one from a fifth, never
    // answered.
    PairingBursts::Options options;
    options.port = port;
    for (int i = 0; i < 4; ++i)
        options.sources << QStringLiteral("127.0.0.%1").arg(10 + i) << QStringLiteral("127.0.0.%1").arg(10 + i);
    options.sources << QStringLiteral("127.0.0.14");
    options.everyMs = 1003;
    options.limitMs = 120 * 1000;
    PairingBursts bursts(options);
    bursts.start();
    // Under way: pairing hellos are asked to wait, and a few bursts have gone by since.
    const QString waiting = QStringLiteral("pairing by code may not get through until it stops.");
    QVERIFY2(runUntil([&] { return host.room.problem().value_or(QString()).endsWith(waiting); }, within(30000)),
        qPrintable(host.room.problem().value_or(QStringLiteral("(no line)"))));
    const qint64 since = bursts.bursts();
    QVERIFY(runUntil([&] { return bursts.bursts() >= since + 3; }, within(30000)));

    // Each code is typed at another moment of the bursts' rhythm, and typed again (at most twice
    // more, a second later) if the room asks to wait. Each pairing is forgotten on both sides
    // before the next.
    constexpr int codes = 4;
    constexpr int tries = 3;
    QStringList saw;
    for (int code = 0; code < codes; ++code) {
        runUntil([] { return false; }, 250 + 300 * code);
        bool in = false;
        for (int attempt = 0; attempt < tries && !in; ++attempt) {
            if (attempt > 0)
                runUntil([] { return false; }, 1000);
            QElapsedTimer took;
            took.start();
            guest.room.join(room, host.room.joinCode());
            // The join's own bound ends it: the test waits for that.
            QVERIFY(
                runUntil([&] { return guest.room.role().kind != BuddyRole::Kind::joining; }, m_run.remainingTime()));
            in = guest.room.role().kind == BuddyRole::Kind::joined;
            saw.append(QStringLiteral("code %1 try %2: %3 (%4 ms)")
                           .arg(code + 1)
                           .arg(attempt + 1)
                           .arg(in ? QStringLiteral("in") : guest.room.problem().value_or(QStringLiteral("(no line)")))
                           .arg(took.elapsed()));
        }
        QVERIFY2(in, qPrintable(saw.join(QStringLiteral("; "))));
        guest.room.leave();
        QVERIFY(runUntil([&] { return host.room.memberCount() == 0; }, within(20000)));
        host.trust.forget(QStringLiteral("new-id"));
        guest.trust.forget(QStringLiteral("host-id"));
    }
    qInfo("%s", qPrintable(saw.join(QStringLiteral("; "))));
    bursts.stop();
}

QTEST_GUILESS_MAIN(TestBuddyRoomFlood)
#include "TestBuddyRoomFlood.moc"
