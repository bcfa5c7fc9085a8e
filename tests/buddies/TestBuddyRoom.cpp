/*
 * Checks the rules a BuddyRoom keeps about its own state: when a member counts as quiet, who may
 * be poked and how often, when a join asks for a code, and what leaving clears. Apart from the
 * quiet check, each test builds a room, brings it into a state through its setters and reads back
 * getters or signal counts. Where a time limit matters, time comes from fixed instants or a clock
 * moved by hand, so nothing has to wait. The last test looks at the file a room's own trust store
 * leaves behind.
 */
#include "buddies/BuddyRoom.h"
#include "buddies/BuddyTrustStore.h"

#include "TestSupport.h"
#include "storage/Clock.h"

#include <QSignalSpy>
#include <QTest>

class TestBuddyRoom : public QObject
{
    Q_OBJECT

private slots:
    void quietMembers_data();
    void quietMembers();
    void canPoke_data();
    void canPoke();
    void pokeRecordsOnlyWhatIsAllowed();
    void joinAsksForTheCodeOrStarts();
    void leaveEndsEveryRole();
    void settersAnnounceRealChangesOnly();
    void ownTrustStoreUsesTheSupportFile();
};

namespace {

// A fixed instant in UTC, so neither the machine's clock nor its time zone can shift a limit.
const QDateTime roomStart(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);

// The id doubles as the name, and the time given is when the member was last heard, which the
// quiet rule counts from.
Buddy roomMember(const QString &id, const QDateTime &heard, const QString &mood = QStringLiteral("happy"))
{
    BuddyStatus status;
    status.id = id;
    status.name = id;
    status.mood = mood;
    status.phase = QStringLiteral("focus");
    return Buddy { status, heard, false };
}

} // namespace

// The limit is inclusive: at 25000 ms of silence a member still shows its own mood, and one
// millisecond later it is quiet and shown as tired.
void TestBuddyRoom::quietMembers_data()
{
    QTest::addColumn<qint64>("silentMs");
    QTest::addColumn<QString>("mood");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<int>("shown");

    QTest::newRow("just heard") << qint64(0) << "happy" << false << int(Mood::happy);
    QTest::newRow("exactly 25 s still heard") << qint64(25000) << "happy" << false << int(Mood::happy);
    QTest::newRow("25.001 s is quiet") << qint64(25001) << "happy" << true << int(Mood::tired);
    // Being quiet wins over the mood the member last sent.
    QTest::newRow("25.5 s is quiet") << qint64(25500) << "glare" << true << int(Mood::tired);
    QTest::newRow("a minute") << qint64(60000) << "happy" << true << int(Mood::tired);
    // Mood names arrive as text and must match exactly, case included. Anything else falls back to
    // idle, but does not make the member quiet.
    QTest::newRow("unknown mood shows idle") << qint64(1000) << "grumpy" << false << int(Mood::idle);
    QTest::newRow("empty mood shows idle") << qint64(1000) << "" << false << int(Mood::idle);
    QTest::newRow("mood names are exact") << qint64(1000) << "Happy" << false << int(Mood::idle);
}

void TestBuddyRoom::quietMembers()
{
    QFETCH(qint64, silentMs);
    QFETCH(QString, mood);
    QFETCH(bool, quiet);
    QFETCH(int, shown);
    const Buddy buddy = roomMember(QStringLiteral("a"), roomStart, mood);
    // The member stays as it was and only the moment of asking moves, because isQuiet and
    // shownMood work out their answer from the time passed in.
    const QDateTime now = roomStart.addMSecs(silentMs);
    QCOMPARE(buddy.isQuiet(now), quiet);
    QVERIFY(buddy.shownMood(now) == Mood(shown));
}

void TestBuddyRoom::canPoke_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("id");
    QTest::addColumn<qint64>("sinceLastPokeMs"); // -1: never poked
    QTest::addColumn<bool>("allowed");

    // Roles travel through the table as int, which Qt Test can store without registering the enum;
    // canPoke() casts them back.
    const int off = int(BuddyRole::Kind::off);
    const int joining = int(BuddyRole::Kind::joining);
    const int joined = int(BuddyRole::Kind::joined);
    const int hosting = int(BuddyRole::Kind::hosting);
    QTest::newRow("hosting, member") << hosting << "b" << qint64(-1) << true;
    QTest::newRow("joined, member") << joined << "b" << qint64(-1) << true;
    QTest::newRow("off") << off << "b" << qint64(-1) << false;
    QTest::newRow("joining") << joining << "b" << qint64(-1) << false;
    QTest::newRow("not a member") << joined << "zz" << qint64(-1) << false;
    QTest::newRow("own id") << joined << "me" << qint64(-1) << false;
    // The two rows enclose the cooldown of 30 s: at 29900 ms a poke is still barred, at 30000 ms
    // it is allowed.
    QTest::newRow("29.9 s after a poke") << joined << "b" << qint64(29900) << false;
    QTest::newRow("exactly 30 s after") << joined << "b" << qint64(30000) << true;
}

void TestBuddyRoom::canPoke()
{
    QFETCH(int, role);
    QFETCH(QString, id);
    QFETCH(qint64, sinceLastPokeMs);
    QFETCH(bool, allowed);

    ManualClock clock(roomStart);
    // Clock and store are declared before the room, so they are destroyed after it. Keep this
    // order, since the room is handed a pointer to the store.
    BuddyTrustStore trust(std::nullopt, clock);
    BuddyRoom room(QStringLiteral("me"), QStringLiteral("Me"), true, &trust);
    room.setClock(clock);
    room.setEnabled(true);
    // Starts out joined, a role that may poke, so that the poke below is recorded. The role of the
    // row replaces it afterwards.
    room.setRole(BuddyRole::joined(QStringLiteral("h"), QStringLiteral("Host")));
    room.setBuddies({ roomMember(QStringLiteral("a"), roomStart), roomMember(QStringLiteral("b"), roomStart) });
    if (sinceLastPokeMs >= 0)
        room.poke(QStringLiteral("b"));
    room.setRole({ BuddyRole::Kind(role), QStringLiteral("h"), QStringLiteral("Host") });
    // A row with -1 has no earlier poke and is asked about at roomStart itself, since max(0, -1)
    // is 0. The explicit qint64 is needed because the literal 0 is an int and the two types would
    // not match.
    QCOMPARE(room.canPoke(id, roomStart.addMSecs(std::max<qint64>(0, sinceLastPokeMs))), allowed);
}

// Poking works here without setEnabled(true), so it depends on the role, the members and the
// cooldown, not on that switch.
void TestBuddyRoom::pokeRecordsOnlyWhatIsAllowed()
{
    ManualClock clock(roomStart);
    BuddyTrustStore trust(std::nullopt, clock);
    BuddyRoom room(QStringLiteral("me"), QStringLiteral("Me"), true, &trust);
    room.setClock(clock);
    room.setRole(BuddyRole::hosting());
    room.setBuddies({ roomMember(QStringLiteral("a"), roomStart) });
    QSignalSpy sent(&room, &BuddyRoom::pokesSentChanged);

    room.poke(QStringLiteral("a"));
    QCOMPARE(sent.count(), 1);
    // The recorded time is read from the room's clock, which still stands at roomStart.
    QCOMPARE(room.pokesSent().value(QStringLiteral("a")), roomStart);
    QVERIFY(!room.canPoke(QStringLiteral("a"), roomStart));

    // Within the cooldown nothing moves.
    clock.advance(29);
    // A refused poke must not restart the cooldown. The recorded time stays at roomStart, so one
    // more second is enough for the next poke, not another 30.
    room.poke(QStringLiteral("a"));
    QCOMPARE(sent.count(), 1);
    QCOMPARE(room.pokesSent().value(QStringLiteral("a")), roomStart);

    room.poke(QStringLiteral("stranger"));
    QVERIFY(!room.pokesSent().contains(QStringLiteral("stranger")));

    // 29 s and 1 s make exactly 30 s, the first moment at which a poke counts again.
    clock.advance(1);
    room.poke(QStringLiteral("a"));
    QCOMPARE(sent.count(), 2);
    QCOMPARE(room.pokesSent().value(QStringLiteral("a")), roomStart.addSecs(30));
}

// The checks look at the code prompt and the problem line, not at whether a connection comes
// about. The steps build on each other, so their order matters.
void TestBuddyRoom::joinAsksForTheCodeOrStarts()
{
    ManualClock clock(roomStart);
    BuddyTrustStore trust(std::nullopt, clock);
    BuddyRoom room(QStringLiteral("me"), QStringLiteral("Me"), true, &trust);
    const NearbyRoom lab { QStringLiteral("lab-id"), QStringLiteral("Lab"), QStringLiteral("Lab") };
    const NearbyRoom known { QStringLiteral("known-id"), QStringLiteral("Kim"), QStringLiteral("Kim") };
    // Remembered before the first join, because a stored key for the host's id is what makes the
    // code unnecessary.
    trust.remember(known.hostID, known.hostName, QByteArray(32, 'k'));

    // Switched off: nothing at all.
    room.join(lab);
    QVERIFY(!room.askingCode());

    room.setEnabled(true);
    room.setProblem(QStringLiteral("Wrong code."));
    room.join(lab);
    // Asking for the code keeps the earlier problem line, so the user can still read why the last
    // try failed while typing again.
    QVERIFY(room.askingCode() == lab);
    QCOMPARE(room.problem(), std::optional<QString>(QStringLiteral("Wrong code.")));

    // A typed code starts the join: the prompt and the old problem go.
    room.join(lab, QStringLiteral("0427"));
    QVERIFY(!room.askingCode());
    QVERIFY(!room.problem());

    // A remembered host needs no code.
    room.join(known);
    QVERIFY(!room.askingCode());

    // Not from another role.
    room.setRole(BuddyRole::hosting());
    room.join(lab);
    QVERIFY(!room.askingCode());
}

// Goes through hosting, joining and joined, then leaves once more when already off.
void TestBuddyRoom::leaveEndsEveryRole()
{
    BuddyTrustStore trust(std::nullopt);
    BuddyRoom room(QStringLiteral("me"), QStringLiteral("Me"), true, &trust);
    const QList<Buddy> members { roomMember(QStringLiteral("a"), roomStart) };

    room.setRole(BuddyRole::hosting());
    room.setJoinCode(QStringLiteral("0042"));
    room.setBuddies(members);
    room.setProblem(QStringLiteral("Couldn't open a room."));
    room.leave();
    QVERIFY(room.role() == BuddyRole::off());
    QVERIFY(room.buddies().isEmpty());
    // The code belonged to the room that was just closed, so it must not remain readable.
    QCOMPARE(room.joinCode(), QString());
    // The problem line stays for the lobby to show.
    QVERIFY(room.problem());

    for (const BuddyRole &role :
        { BuddyRole::joining(QStringLiteral("Lab")), BuddyRole::joined(QStringLiteral("h"), QStringLiteral("Lab")) }) {
        room.setRole(role);
        room.setBuddies(members);
        room.leave();
        QVERIFY(room.role() == BuddyRole::off());
        QVERIFY(room.buddies().isEmpty());
    }

    // The spy is attached only now, so it counts the one call below: leaving while already off
    // changes nothing and must stay silent.
    QSignalSpy changed(&room, &BuddyRoom::roleChanged);
    room.leave();
    QCOMPARE(changed.count(), 0);
}

void TestBuddyRoom::settersAnnounceRealChangesOnly()
{
    BuddyTrustStore trust(std::nullopt);
    BuddyRoom room(QStringLiteral("me"), QStringLiteral("Me"), true, &trust);
    QSignalSpy nearby(&room, &BuddyRoom::nearbyChanged);
    QSignalSpy code(&room, &BuddyRoom::joinCodeChanged);
    QSignalSpy problem(&room, &BuddyRoom::problemChanged);
    QSignalSpy asking(&room, &BuddyRoom::askingCodeChanged);
    const NearbyRoom lab { QStringLiteral("lab-id"), QStringLiteral("Lab"), QStringLiteral("Lab") };
    // The first pass changes each value and the second sets the same ones again. A count of 1
    // therefore proves both that a change is announced and that a repeat is not.
    for (int i = 0; i < 2; ++i) {
        room.setNearby({ lab });
        room.setJoinCode(QStringLiteral("0007"));
        room.setProblem(QStringLiteral("x"));
        room.setAskingCode(lab);
    }
    QCOMPARE(nearby.count(), 1);
    QCOMPARE(code.count(), 1);
    QCOMPARE(problem.count(), 1);
    QCOMPARE(asking.count(), 1);
}

void TestBuddyRoom::ownTrustStoreUsesTheSupportFile()
{
    // Stands before both rooms, so it is in place when they open their stores and is taken down
    // after they are gone.
    ScopedStorage storage;
    {
        // Without a store passed in, the room makes its own. The inner block ends this room before
        // the next one is built, so the key found below has to come from the file and not from
        // memory.
        BuddyRoom room(QStringLiteral("me"), QStringLiteral("Me"));
        room.trust().remember(QStringLiteral("a"), QStringLiteral("Ana"), QByteArray(32, 'a'));
    }
    QVERIFY(storage.exists(QStringLiteral("buddies.json")));
    BuddyRoom again(QStringLiteral("me"), QStringLiteral("Me"));
    QCOMPARE(again.trust().key(QStringLiteral("a")), std::optional<QByteArray>(QByteArray(32, 'a')));
}

QTEST_GUILESS_MAIN(TestBuddyRoom)
#include "TestBuddyRoom.moc"
