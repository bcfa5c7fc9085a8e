/*
 * Plays whole drift episodes through AppModel and checks what they set off: cards, sounds,
 * history, stakes and background noise. DriftRig starts a session with a relevant app in front;
 * wander() and work() then switch the front window, and run() lets the seconds pass in which the
 * score climbs or drains. With the default settings the level is drifting at 27.3 s, caught at 42,
 * at intervention at 84 and, in chaos mode, at chaos at 126, and the run lengths are chosen around
 * these points. Two tests skip the climb and call record() or testDrive() directly.
 */
#include "EngineFakes.h"

#include "companion/AmbientPlayer.h"
#include "sensing/Domains.h"
#include "storage/HistoryStore.h"
#include "storage/ProgressStore.h"

#include <QSignalSpy>
#include <QTest>

// A session on "Report" with Code in front, Slack one window away.
struct DriftRig : ModelRig
{
    // Settings that a test made earlier stay in force, as with chaos mode below, so they belong
    // before this call. Code is brought to the front before the session starts, so that it begins
    // focused, and 0 minutes makes it open-ended, so no run can reach its end.
    AppModel &start()
    {
        SettingsStore &s = makeSettings();
        s.setDistractingApps({ { QStringLiteral("slack"), QStringLiteral("Slack") } });
        s.setRelevantApps({ { QStringLiteral("code"), QStringLiteral("Code") } });
        build();
        link();
        work();
        model->startSession(
            QStringLiteral("Report"), 0, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
        return *model;
    }
    // The two windows have different ids as well as different apps, so going from one to the other
    // is a real change of the front window.
    void work() { front.activate(frontWindowInfo(1, QStringLiteral("code"), QStringLiteral("Code"))); }
    void wander() { front.activate(frontWindowInfo(2, QStringLiteral("slack"), QStringLiteral("Slack"))); }
};

class TestAppModelDrift : public QObject
{
    Q_OBJECT

private slots:
    void escalationRaisesTheReaction();
    void recoveryAfterACatchIsBooked();
    void recordedEpisodes_data();
    void recordedEpisodes();
    void cardClosesThePopoverAndTheNudge();
    void preview_data();
    void preview();
    void stakesOwedAtTheLimit();
    void ambientFollowsTheLevel_data();
    void ambientFollowsTheLevel();
    void nagIntensityFromTheFileKeepsTheLadder_data();
    void nagIntensityFromTheFileKeepsTheLadder();
    void turnAcrossMidnightCountsOnTheNewDay();
};

// One uninterrupted stay in Slack climbs the whole ladder. The runs add up to 28, 42, 84 and 126
// s, each the first whole second at which the next step is due.
void TestAppModelDrift::escalationRaisesTheReaction()
{
    DriftRig rig;
    rig.makeSettings().setChaosMode(true);
    AppModel &model = rig.start();
    // Drops the panel calls made while the session started, so the comparison below sees only what
    // the drift caused.
    rig.panels.calls.clear();
    rig.wander();

    rig.run(28); // drifting at 27.3
    QVERIFY(model.driftLevel() == DriftLevel::drifting);
    QCOMPARE(rig.panels.calls, QStringList { "flashHint" });
    QVERIFY(!model.intervention());

    rig.run(14); // caught at 42
    QVERIFY(model.intervention() == InterventionKind::caught);
    QCOMPARE(model.session()->caught, 1);
    QCOMPARE(model.history().today().caught, qint64(1));
    QCOMPARE(rig.sounds().last(), rig.sound(SoundCue::caught));
    QCOMPARE(toString(model.mood()), QStringLiteral("annoyed"));

    rig.run(42); // intervention at 84
    QVERIFY(model.intervention() == InterventionKind::strong);
    rig.run(42); // chaos at 126
    QVERIFY(model.intervention() == InterventionKind::chaos);
    QVERIFY(model.shownIntervention() == InterventionKind::chaos);
    QCOMPARE(rig.sounds().last(), rig.sound(SoundCue::chaos));
    // One catch for the whole climb, three cards in turn.
    QCOMPARE(model.session()->caught, 1);
    QCOMPARE(rig.panels.calls.count(QStringLiteral("showIntervention")), 3);
}

// Returning to work after a catch ends the episode within one tick. The current intervention is
// cleared, while shownIntervention() still names the card that was last up.
void TestAppModelDrift::recoveryAfterACatchIsBooked()
{
    DriftRig rig;
    AppModel &model = rig.start();
    rig.wander();
    rig.run(45);
    QVERIFY(model.intervention() == InterventionKind::caught);

    rig.work();
    rig.run(1);
    QVERIFY(!model.intervention());
    QVERIFY(model.shownIntervention() == InterventionKind::caught);
    QVERIFY(model.driftLevel() == DriftLevel::focused);
    const DayStats today = model.history().today();
    // Seconds 13 to 45 make 33, since 13 is the first whole second past 12.6.
    QCOMPARE(today.escapes, qint64(1));
    // The episode began when the level left focused, 12.6 points in.
    QCOMPARE(today.longestRabbitHole, qint64(33));
    QVERIFY(today.fastestRecovery.value_or(0) >= 1);
    QCOMPARE(today.recoveryCount, qint64(1));
}

// An escape is counted if there was distracted time and the user did not claim the activity as
// relevant. A recovery time needs a catch as well, and is at least 1 s: caught 0 s ago is booked
// as 1.
void TestAppModelDrift::recordedEpisodes_data()
{
    QTest::addColumn<int>("distracted");
    QTest::addColumn<QString>("peak");
    QTest::addColumn<int>("caughtAgo"); // -1: never caught
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("escapes");
    QTest::addColumn<qint64>("recovery"); // 0: none

    QTest::newRow("neutral wobble") << 0 << "suspicious" << -1 << "onTheirOwn" << qint64(0) << qint64(0);
    QTest::newRow("three seconds at drifting") << 3 << "drifting" << -1 << "onTheirOwn" << qint64(1) << qint64(0);
    QTest::newRow("caught, back at once") << 50 << "caught" << 0 << "backToWork" << qint64(1) << qint64(1);
    QTest::newRow("caught, back in 12 s") << 50 << "intervention" << 12 << "onTheirOwn" << qint64(1) << qint64(12);
    QTest::newRow("claimed relevant") << 50 << "caught" << 5 << "claimedRelevant" << qint64(0) << qint64(0);
}

// Hands finished episodes straight to record(), so the bookkeeping is tested without the timing of
// the score.
void TestAppModelDrift::recordedEpisodes()
{
    QFETCH(int, distracted);
    QFETCH(QString, peak);
    QFETCH(int, caughtAgo);
    QFETCH(QString, kind);
    QFETCH(qint64, escapes);
    QFETCH(qint64, recovery);

    ModelRig rig;
    AppModel &model = rig.build();
    DriftEpisode episode;
    episode.startedAt = rig.clock.now().addSecs(-100);
    episode.distractedSeconds = distracted;
    episode.peak = *fromString<DriftLevel>(peak);
    // Left empty for -1, because a catch time, even an old one, would make the episode count as a
    // recovery.
    if (caughtAgo >= 0)
        episode.caughtAt = rig.clock.now().addSecs(-caughtAgo);
    model.record(episode, *fromString<RecoveryKind>(kind));

    const DayStats today = model.history().today();
    QCOMPARE(today.escapes, escapes);
    QCOMPARE(today.fastestRecovery.value_or(0), recovery);
    QCOMPARE(today.recoveryTotal, recovery);
    // An episode that does not count must leave the history untouched, with nothing to save.
    QCOMPARE(model.history().hasUnsavedChanges(), escapes > 0);
}

// The popover, nudge and spoken line are all up before the drift begins, so their absence after 45
// s is the work of the card that came at 42.
void TestAppModelDrift::cardClosesThePopoverAndTheNudge()
{
    DriftRig rig;
    AppModel &model = rig.start();
    rig.statusItem.showing = true;
    model.showNudge(NudgeKind::stuck(6));
    model.setSpokenLine(QStringLiteral("earlier line"));
    rig.wander();
    rig.run(45);
    QVERIFY(!rig.statusItem.showing);
    QVERIFY(!model.nudge());
    QVERIFY(!model.spokenLine());
    // A nudge is not shown over a card.
    model.showNudge(NudgeKind::stuck(6));
    QVERIFY(!model.nudge());
}

// Restore has no sound of its own and plays the one for caught.
void TestAppModelDrift::preview_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("cue");
    QTest::newRow("caught") << "caught" << int(SoundCue::caught);
    QTest::newRow("strong") << "strong" << int(SoundCue::strong);
    QTest::newRow("restore") << "restore" << int(SoundCue::caught);
    QTest::newRow("chaos") << "chaos" << int(SoundCue::chaos);
}

// Outside a session testDrive() shows a made-up distraction, reddit.com with a streak of 134, but
// neither raises the drift level nor changes the history.
void TestAppModelDrift::preview()
{
    QFETCH(QString, kind);
    QFETCH(int, cue);
    ModelRig rig;
    AppModel &model = rig.build();
    model.testDrive(*fromString<InterventionKind>(kind));
    QCOMPARE(toString(*model.intervention()), kind);
    QCOMPARE(rig.sounds().last(), rig.sound(SoundCue(cue)));
    QCOMPARE(model.relevance().label(), Domains::prettyName(QStringLiteral("reddit.com")));
    QCOMPARE(model.relevance().key(), QStringLiteral("domain:reddit.com"));
    QCOMPARE(model.distractionStreak(), 134);
    QVERIFY(model.driftLevel() == DriftLevel::focused);
    QVERIFY(!model.history().hasUnsavedChanges());

    // During a session the real distraction is shown.
    DriftRig live;
    AppModel &running = live.start();
    live.wander();
    // Three seconds are well short of the 12.6 at which suspicion begins, yet the preview must
    // already show Slack and its true streak of 3.
    live.run(3);
    running.testDrive(*fromString<InterventionKind>(kind));
    QCOMPARE(running.relevance().label(), QStringLiteral("Slack"));
    QCOMPARE(running.distractionStreak(), 3);
}

// With a limit of 1 the first catch, at 42 s, is enough to owe the forfeit, and it stands as
// unpaid while the user is still away.
void TestAppModelDrift::stakesOwedAtTheLimit()
{
    DriftRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredStakes(true);
    settings.setStakeLimit(1);
    AppModel &model = rig.start();
    rig.wander();
    rig.run(45);
    QCOMPARE(model.progress().unpaid().size(), 1);
    QCOMPARE(model.progress().unpaid().first().forfeit, QStringLiteral("20 push-ups"));
}

// The noise drops to 0.3 while drifting and to silence once caught; with ducking off it stays at
// full level. 28 s lies between 27.3 and 42, and 45 s is just past the catch.
void TestAppModelDrift::ambientFollowsTheLevel_data()
{
    QTest::addColumn<bool>("ducks");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<float>("level");
    QTest::newRow("drifting, ducking") << true << 28 << 0.3f;
    QTest::newRow("caught, ducking") << true << 45 << 0.0f;
    QTest::newRow("caught, not ducking") << false << 45 << 1.0f;
}

void TestAppModelDrift::ambientFollowsTheLevel()
{
    QFETCH(bool, ducks);
    QFETCH(int, seconds);
    QFETCH(float, level);
    DriftRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredAmbient(AmbientSound::brown);
    settings.setAmbientDucks(ducks);
    AppModel &model = rig.start();
    QVERIFY(model.ambientPlayer().playing() == AmbientSound::brown);
    rig.wander();
    rig.run(seconds);
    QCOMPARE(model.ambientPlayer().duckLevel(), level);
    // Back at work the noise returns with the end of the episode, which below caught takes
    // the score a few seconds to drain.
    rig.work();
    rig.run(6);
    QVERIFY(model.driftLevel() == DriftLevel::focused);
    QCOMPARE(model.ambientPlayer().duckLevel(), 1.0f);
}

// Stored values outside 0 to 1 act like the nearest end: 3.0 counts as 1, which halves 40 to 20 s,
// and -2.0 counts as 0, which stretches it to 64 s.
void TestAppModelDrift::nagIntensityFromTheFileKeepsTheLadder_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<int>("caughtAt"); // seconds away from work until the Caught card
    QTest::newRow("far above") << 3.0 << 20;
    QTest::newRow("far below") << -2.0 << 64;
    QTest::newRow("in range") << 0.5 << 42;
}

void TestAppModelDrift::nagIntensityFromTheFileKeepsTheLadder()
{
    QFETCH(double, stored);
    QFETCH(int, caughtAt);
    DriftRig rig;
    // Written into the defaults directly, the way a value from a file would arrive, and before
    // start() so that the model is built on it.
    rig.defaults->setReal(QStringLiteral("nagIntensity"), stored);
    AppModel &model = rig.start();

    // Working draws no card, however long.
    rig.run(3);
    QVERIFY(!model.intervention());
    // By the same arithmetic an unbounded 3.0 would give a factor of 1.6 - 3.3 = -1.7 and
    // thresholds below zero, which a score at rest would already have passed.
    rig.run(60);
    QVERIFY(!model.intervention());
    QVERIFY(model.driftLevel() == DriftLevel::focused);
    QCOMPARE(model.session()->caught, 0);

    // Away, the first card is the catch, and it comes when the bounded intensity says.
    rig.wander();
    // Stopping one second short and then taking one more step pins the card to the exact second.
    rig.run(caughtAt - 1);
    QVERIFY(!model.intervention());
    rig.run(1);
    QVERIFY(model.intervention() == InterventionKind::caught);
    QCOMPARE(model.session()->caught, 1);
}

void TestAppModelDrift::turnAcrossMidnightCountsOnTheNewDay()
{
    DriftRig rig;
    // Given in local time, since the history's days must change at local midnight here. Two
    // seconds of work lead to 23:59:50, so the turn to Slack begins about ten seconds before the
    // new day.
    rig.clock.set(QDateTime(QDate(2026, 3, 9), QTime(23, 59, 48)));
    AppModel &model = rig.start();
    rig.run(2);
    rig.wander();
    rig.run(45); // caught at 42, past midnight
    QVERIFY(model.intervention() == InterventionKind::caught);
    QCOMPARE(HistoryStore::dayKey(rig.clock.now()), QStringLiteral("2026-03-10"));

    // The card counts the turn on screen, on the day it is shown.
    QCOMPARE(model.incidentsForCurrent(), 1);
    const DayStats today = model.history().today();
    QCOMPARE(today.distractions.value(QStringLiteral("Slack")).count, qint64(1));
    // A gateway is the app the user came from when the turn began, so it belongs to the earlier
    // day alone.
    QVERIFY(today.gateways.isEmpty());
    // The day it began keeps its own count and the way in.
    const DayStats before = model.history().file().days.value(QStringLiteral("2026-03-09"));
    QCOMPARE(before.distractions.value(QStringLiteral("Slack")).count, qint64(1));
    QCOMPARE(before.gateways.value(QStringLiteral("Code")), qint64(1));
    // It is still one turn: the streak runs on through midnight.
    QCOMPARE(model.distractionStreak(), 45);

    // The next tick counts nothing more.
    rig.run(1);
    QCOMPARE(model.incidentsForCurrent(), 1);
}

QTEST_GUILESS_MAIN(TestAppModelDrift)
#include "TestAppModelDrift.moc"
