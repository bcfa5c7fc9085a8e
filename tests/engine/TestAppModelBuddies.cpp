#include "EngineFakes.h"

#include "platform/fake/FakeBuddyListener.h"

#include <QSignalSpy>
#include <QTest>

// How the model and the buddy room meet: the status the model shares every second, the buddy
// settings the room follows, and a poke arriving on screen and as a sound.
class TestAppModelBuddies : public QObject
{
    Q_OBJECT

private slots:
    void minutesLeft_data();
    void minutesLeft();
    void taskAndCatches_data();
    void taskAndCatches();
    void costume_data();
    void costume();
    void statusIsCleanedForSending();
    void tickFeedsTheRoomOnlyWhileOn();
    void switchingOnAndOff();
    void buddiesLeftOnBrowseAtLaunch();
    void renameReachesTheRoomOneTurnLater();
    void pokeShowsTheBubbleAndSounds();
    void pokeWithoutPanelsStillCounts();
    void blinkTogether_data();
    void blinkTogether();
};

namespace {

// Phase rows use these names; a break or session is staged only where the row asks for one.
enum class Stage { idle, complete, focusTimed, focusOpen, focusNoSession, rest, restNoBreak };

void stage(ModelRig &rig, Stage what, qint64 elapsedSeconds, double breakLength = 300)
{
    AppModel &model = *rig.model;
    const QDateTime startedAt = rig.clock.now().addSecs(-elapsedSeconds);
    switch (what) {
    case Stage::idle:
        model.setPhase(Phase::idle);
        break;
    case Stage::complete:
        model.setPhase(Phase::complete);
        break;
    case Stage::focusTimed:
    case Stage::focusOpen: {
        FocusSession session;
        session.task = QStringLiteral("Write the report");
        session.minutes = what == Stage::focusTimed ? 25 : 0;
        session.startedAt = startedAt;
        model.setSession(session);
        model.setPhase(Phase::focus);
        break;
    }
    case Stage::focusNoSession:
        model.setPhase(Phase::focus);
        break;
    case Stage::rest: {
        BreakSession rest;
        rest.startedAt = startedAt;
        rest.length = breakLength;
        model.setRest(rest);
        model.setPhase(Phase::rest);
        break;
    }
    case Stage::restNoBreak:
        model.setPhase(Phase::rest);
        break;
    }
    model.setNow(rig.clock.now());
}

} // namespace

void TestAppModelBuddies::minutesLeft_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<int>("expected"); // -1: not shared

    QTest::newRow("25 min, just started") << int(Stage::focusTimed) << qint64(0) << 25;
    QTest::newRow("25 min, 1 s in") << int(Stage::focusTimed) << qint64(1) << 25;
    QTest::newRow("25 min, 60 s in") << int(Stage::focusTimed) << qint64(60) << 24;
    QTest::newRow("25 min, all gone") << int(Stage::focusTimed) << qint64(25 * 60) << 0;
    QTest::newRow("25 min, overrun") << int(Stage::focusTimed) << qint64(40 * 60) << 0;
    QTest::newRow("start in the future") << int(Stage::focusTimed) << qint64(-120) << 25;
    QTest::newRow("open-ended") << int(Stage::focusOpen) << qint64(600) << -1;
    QTest::newRow("focus without a session") << int(Stage::focusNoSession) << qint64(0) << -1;
    QTest::newRow("idle") << int(Stage::idle) << qint64(0) << -1;
    QTest::newRow("complete") << int(Stage::complete) << qint64(0) << -1;
    QTest::newRow("break of 300 s, 10 s in") << int(Stage::rest) << qint64(10) << 5;
    QTest::newRow("break of 300 s, 241 s in") << int(Stage::rest) << qint64(241) << 1;
    QTest::newRow("break of 300 s, over") << int(Stage::rest) << qint64(300) << 0;
    QTest::newRow("break of 300 s, overrun") << int(Stage::rest) << qint64(900) << 0;
    QTest::newRow("rest without a break") << int(Stage::restNoBreak) << qint64(0) << -1;
}

void TestAppModelBuddies::minutesLeft()
{
    QFETCH(int, stage);
    QFETCH(qint64, elapsed);
    QFETCH(int, expected);
    ModelRig rig;
    rig.build();
    ::stage(rig, Stage(stage), elapsed);
    const BuddyStatus status = rig.model->buddyStatus();
    QCOMPARE(status.minutesLeft.value_or(-1), expected);
    QCOMPARE(status.phase, toString(rig.model->phase()));
}

void TestAppModelBuddies::taskAndCatches_data()
{
    QTest::addColumn<bool>("share");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("sharedTask"); // empty: none
    QTest::addColumn<int>("catches");

    QTest::newRow("shared in focus") << true << int(Stage::focusTimed) << "Write the report" << "Write the report" << 3;
    QTest::newRow("not shared") << false << int(Stage::focusTimed) << "Write the report" << "" << 3;
    QTest::newRow("empty task") << true << int(Stage::focusTimed) << "" << "" << 3;
    QTest::newRow("break after catches") << true << int(Stage::rest) << "Write the report" << "" << 0;
    QTest::newRow("complete after catches") << true << int(Stage::complete) << "Write the report" << "" << 0;
}

void TestAppModelBuddies::taskAndCatches()
{
    QFETCH(bool, share);
    QFETCH(int, stage);
    QFETCH(QString, task);
    QFETCH(QString, sharedTask);
    QFETCH(int, catches);
    ModelRig rig;
    rig.makeSettings().setBuddyShareTask(share);
    AppModel &model = rig.build();
    // The last session's catches stay on the record after it ends.
    FocusSession session;
    session.task = task;
    session.minutes = 25;
    session.startedAt = rig.clock.now();
    session.caught = 3;
    model.setSession(session);
    if (Stage(stage) == Stage::focusTimed)
        model.setPhase(Phase::focus);
    else
        ::stage(rig, Stage(stage), 0);
    const BuddyStatus status = model.buddyStatus();
    QCOMPARE(status.task.value_or(QString()), sharedTask);
    QCOMPARE(status.catches, catches);
}

void TestAppModelBuddies::costume_data()
{
    QTest::addColumn<bool>("surprises");
    QTest::addColumn<int>("occasion"); // -1: none
    QTest::addColumn<QString>("costume"); // empty: none

    QTest::newRow("no occasion") << true << -1 << "";
    QTest::newRow("Halloween") << true << int(Occasion::halloween) << "pumpkin";
    QTest::newRow("an occasion without a costume") << true << int(Occasion::programmersDay) << "";
    QTest::newRow("surprises off") << false << int(Occasion::halloween) << "";
}

void TestAppModelBuddies::costume()
{
    QFETCH(bool, surprises);
    QFETCH(int, occasion);
    QFETCH(QString, costume);
    ModelRig rig;
    rig.makeSettings().setSurprises(surprises);
    AppModel &model = rig.build();
    model.setNow(rig.clock.now());
    if (occasion >= 0)
        model.previewSurprise(Occasion(occasion));
    QCOMPARE(model.buddyStatus().costume.value_or(QString()), costume);
}

void TestAppModelBuddies::statusIsCleanedForSending()
{
    ModelRig rig;
    rig.makeSettings().setBuddyShareTask(true);
    rig.settings->setBuddyName(QStringLiteral("  Ana\u202E  "));
    AppModel &model = rig.build();
    stage(rig, Stage::focusTimed, 0);
    FocusSession session = *model.session();
    session.task = QString(200, QLatin1Char('t'));
    session.caught = 5000;
    model.setSession(session);

    const BuddyStatus status = model.buddyStatus();
    QCOMPARE(status.id, model.buddies().id());
    QCOMPARE(status.id, rig.settings->buddyID());
    QCOMPARE(status.name, rig.settings->buddyDisplayName());
    QCOMPARE(status.task->size(), 80);
    QCOMPARE(status.catches, 999);
    QCOMPARE(status, status.sanitized(status.id));
}

void TestAppModelBuddies::tickFeedsTheRoomOnlyWhileOn()
{
    ModelRig rig;
    rig.makeSettings().setBuddiesEnabled(true);
    AppModel &model = rig.build();
    model.start();
    stage(rig, Stage::focusTimed, 0);
    rig.run(1);
    QVERIFY(model.buddies().ownStatus());
    QCOMPARE(*model.buddies().ownStatus(), model.buddyStatus());
    QCOMPARE(model.buddies().lastTick(), rig.clock.now());

    rig.settings->setBuddiesEnabled(false);
    const QDateTime lastTick = model.buddies().lastTick();
    rig.run(3);
    QCOMPARE(model.buddies().lastTick(), lastTick);
}

void TestAppModelBuddies::switchingOnAndOff()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.start();
    BuddyRoom &room = model.buddies();
    QVERIFY(!room.isEnabled());
    QVERIFY(!room.isBrowsing());
    QCOMPARE(rig.discovery.browseCount(), 0);

    QSignalSpy enabled(&room, &BuddyRoom::enabledChanged);
    rig.settings->setBuddiesEnabled(true);
    QVERIFY(room.isEnabled());
    QVERIFY(room.isBrowsing());
    rig.settings->setBuddiesEnabled(true);
    QCOMPARE(enabled.size(), 1);
    QCOMPARE(rig.discovery.browseCount(), 1);

    // Off empties the page at once: the room is left and its lines and rooms nearby go.
    room.setListenerMaker([] { return new FakeBuddyListener; });
    room.openRoom(false);
    QVERIFY(room.role() == BuddyRole::hosting());
    room.setProblem(QStringLiteral("Something went wrong"));
    room.setAskingCode(NearbyRoom(QStringLiteral("h"), QStringLiteral("Hosty")));
    room.setNearby({ NearbyRoom(QStringLiteral("h"), QStringLiteral("Hosty")) });
    rig.settings->setBuddiesEnabled(false);
    QVERIFY(!room.isEnabled());
    QVERIFY(room.role() == BuddyRole::off());
    QVERIFY(room.joinCode().isEmpty());
    QVERIFY(!room.problem());
    QVERIFY(!room.askingCode());
    QVERIFY(room.nearby().isEmpty());
    QVERIFY(!room.isBrowsing());
    QCOMPARE(enabled.size(), 2);

    // Quickly on again: browsing starts over.
    rig.settings->setBuddiesEnabled(true);
    QVERIFY(room.isBrowsing());
    QCOMPARE(rig.discovery.browseCount(), 2);
}

void TestAppModelBuddies::buddiesLeftOnBrowseAtLaunch()
{
    ModelRig rig;
    rig.makeSettings().setBuddiesEnabled(true);
    AppModel &model = rig.build();
    QVERIFY(!model.buddies().isEnabled());
    model.start();
    QVERIFY(model.buddies().isEnabled());
    QVERIFY(model.buddies().isBrowsing());
}

void TestAppModelBuddies::renameReachesTheRoomOneTurnLater()
{
    ModelRig rig;
    rig.makeSettings().setBuddyName(QStringLiteral("Ana"));
    AppModel &model = rig.build();
    model.start();
    QCOMPARE(model.buddies().name(), QStringLiteral("Ana"));

    rig.settings->setBuddyName(QStringLiteral("Bea"));
    rig.settings->setBuddyName(QStringLiteral("  Cleo  "));
    QCOMPARE(model.buddies().name(), QStringLiteral("Ana"));
    // The status reads the setting itself, so it has the new name at once.
    QCOMPARE(model.buddyStatus().name, QStringLiteral("Cleo"));
    QTRY_COMPARE(model.buddies().name(), QStringLiteral("Cleo"));
    QCoreApplication::processEvents();
    QCOMPARE(model.buddies().name(), QStringLiteral("Cleo"));
}

void TestAppModelBuddies::pokeShowsTheBubbleAndSounds()
{
    ModelRig rig;
    AppModel &model = rig.build();
    rig.link();
    model.start();
    QSignalSpy pokedBy(&model, &AppModel::pokedByChanged);
    emit model.buddies().poked(QStringLiteral("Ana"));
    QCOMPARE(model.pokedBy(), QStringLiteral("Ana"));
    QCOMPARE(pokedBy.size(), 1);
    QVERIFY(rig.panels.calls.contains(QStringLiteral("flashPoke")));
    QCOMPARE(rig.sounds(), QStringList { QStringLiteral("Tink") });

    // With sounds off the bubble still shows.
    rig.settings->setSoundsEnabled(false);
    emit model.buddies().poked(QStringLiteral("Bea"));
    QCOMPARE(model.pokedBy(), QStringLiteral("Bea"));
    QCOMPARE(rig.panels.calls.count(QStringLiteral("flashPoke")), 2);
    QCOMPARE(rig.sounds().size(), 1);
}

void TestAppModelBuddies::pokeWithoutPanelsStillCounts()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.start();
    model.receivedPoke(QStringLiteral("Ana"));
    QCOMPARE(model.pokedBy(), QStringLiteral("Ana"));
    QCOMPARE(rig.sounds(), QStringList { QStringLiteral("Tink") });
}

void TestAppModelBuddies::blinkTogether_data()
{
    // What the one other member is doing, and how long ago it was heard; whether the eyes blink
    // together at the top of the minute once all have focused for 25 minutes.
    QTest::addColumn<QString>("phase");
    QTest::addColumn<int>("heardSecondsAgo");
    QTest::addColumn<bool>("blinks");
    QTest::newRow("all focusing") << "focus" << 0 << true;
    QTest::newRow("heard 25 s ago still counts") << "focus" << 25 << true;
    QTest::newRow("gone quiet") << "focus" << 26 << false;
    QTest::newRow("on a break") << "rest" << 0 << false;
}

void TestAppModelBuddies::blinkTogether()
{
    QFETCH(QString, phase);
    QFETCH(int, heardSecondsAgo);
    QFETCH(bool, blinks);
    ModelRig rig;
    AppModel &model = rig.build();
    model.start();
    rig.settings->setBuddiesEnabled(true);
    BuddyRoom &room = model.buddies();
    room.setRole(BuddyRole::hosting());
    stage(rig, Stage::focusOpen, 0);
    QSignalSpy blinking(&model, &AppModel::buddiesBlinkingChanged);
    // The clock starts at the top of a minute; the member is heard again before every tick.
    const auto tickAfter = [&](qint64 seconds) {
        rig.clock.advance(seconds);
        Buddy member;
        member.status.id = QStringLiteral("B");
        member.status.phase = phase;
        member.lastHeard = rig.clock.now().addSecs(-heardSecondsAgo);
        room.setBuddies({ member });
        model.setNow(rig.clock.now());
        model.buddiesTogetherTick();
    };
    tickAfter(0);
    tickAfter(1440); // 24 minutes
    tickAfter(59);
    QVERIFY(!model.buddiesBlinking());
    QCOMPARE(blinking.size(), 0);
    tickAfter(1); // 25 minutes, the top of the minute
    QCOMPARE(model.buddiesBlinking(), blinks);
    if (!blinks)
        return;
    // A blink is short, and it comes once for the stretch.
    QTRY_VERIFY(!model.buddiesBlinking());
    tickAfter(60);
    QCOMPARE(blinking.size(), 2);
}

QTEST_GUILESS_MAIN(TestAppModelBuddies)
#include "TestAppModelBuddies.moc"
