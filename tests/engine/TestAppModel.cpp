/*
 * Drives an AppModel by hand, on fake platform services and a clock that moves only when told to.
 * A test makes a ModelRig, prepares settings or seeds store files, and only then calls build(), so
 * that the model finds them when it is constructed. From there rig.run(n) pairs each one-second
 * step of the clock with a tick, and rig.link() attaches the recording panels and status item
 * where their calls matter. Outcomes are read from the model, the recorders, signal spies and the
 * files in the rig's own folder. Effects that arrive through the event loop are awaited with the
 * QTRY macros.
 */
#include "EngineFakes.h"

#include "sensing/LearnedRules.h"
#include "sensing/Permissions.h"
#include "storage/DayKey.h"
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"
#include "storage/ProgressStore.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

// Differs from frontWindowInfo() in two ways: the pid equals the window id instead of id + 100,
// and the title is assigned even when it is empty.
FrontWindowInfo window(quint64 id, const QString &appId, const QString &name, const QString &title)
{
    FrontWindowInfo info;
    info.windowId = id;
    info.appId = appId;
    info.appName = name;
    info.pid = qint32(id);
    info.title = title;
    return info;
}

} // namespace

// The class has no fields and no init or cleanup slots, so tests share nothing through it: each
// makes its own rig, whose destructor drops the model and clears the voice folder override. Qt
// Test runs the slots in the order declared here and calls clockJumps() once for each row of
// clockJumps_data().
class TestAppModel : public QObject
{
    Q_OBJECT

private slots:
    void constructionStartsNothing();
    void unreadableStoreFilesStartEmpty();
    void ticksCountAndFollowTheClock();
    void clockJumps_data();
    void clockJumps();
    void historyAndPlanAreSavedEveryThirtyTicks();
    void persistAllAtQuit();
    void keepHistorySwitchedOffAndOn();
    void launchingWithHistoryOffKeepsTheFile();
    void trustIsReadAgainEveryThirdTick();
    void statusItemRedrawsEveryTickAndAfterSettings();
    void defaultMinutesFollowOutsideSessions();
    void emptyingAFullJarEarnsTheTrophy();
    void hotKeys();
    void hotKeysWithoutPanelsOrStatusItem();
    void startNotesTheInstallDayOnce();
    void focusTicksPollAndPublishOnlyChanges();
    void focusTickWithNothingInFront();
    void buddiesTickOnlyWhileEnabled();
    void blinks();
    void blinksOnTheScheduledTick();
    void occasionAndPersonalityInForce();
};

void TestAppModel::constructionStartsNothing()
{
    ModelRig rig;
    // Set before build(), which reuses the store makeSettings() has made, so the 40 minutes must
    // reach the draft through construction alone, with no change signal.
    rig.makeSettings().setDefaultMinutes(40);
    AppModel &model = rig.build();

    QVERIFY(model.phase() == Phase::idle);
    QVERIFY(model.relevance() == Relevance::neutral());
    QVERIFY(model.shownIntervention() == InterventionKind::caught);
    QVERIFY(model.shownBreakPrompt() == BreakPrompt::sessionDone());
    QVERIFY(model.shownNudge() == NudgeKind::morning());
    QVERIFY(model.route() == Route::main);
    QCOMPARE(model.draftMinutes(), 40);
    QCOMPARE(model.now(), rig.clock.now());
    QCOMPARE(model.ticks(), qint64(0));
    QVERIFY(!model.isStarted());
    QVERIFY(!model.session() && !model.rest() && !model.context());
    QVERIFY(model.driftLevel() == DriftLevel::focused);
    QVERIFY(model.history().persist());
    QVERIFY(!model.buddies().isEnabled());
    QVERIFY(model.buddies().role().kind == BuddyRole::Kind::off);
    QCOMPARE(model.buddies().id(), rig.settings->buddyID());
    // Nothing was written by building the model.
    QVERIFY(!rig.storage.exists(QStringLiteral("history.json")));
    QVERIFY(!rig.storage.exists(QStringLiteral("plan.json")));
}

void TestAppModel::unreadableStoreFilesStartEmpty()
{
    ModelRig rig;
    // The folder has to exist before the files are planted, and both steps come before build() so
    // that the stores meet the bad content on their first load.
    QDir().mkpath(rig.storage.supportFolder());
    // The files fail in different ways: broken JSON, valid JSON with an array or a string at the
    // top, an object without any content, and a file of zero bytes.
    rig.storage.write(QStringLiteral("jar.json"), "{ not json");
    rig.storage.write(QStringLiteral("plan.json"), "[1, 2, 3]");
    rig.storage.write(QStringLiteral("progress.json"), "\"nope\"");
    rig.storage.write(QStringLiteral("learned.json"), "{}");
    rig.storage.write(QStringLiteral("history.json"), "");
    AppModel &model = rig.build();

    QVERIFY(model.jar().items().isEmpty());
    QCOMPARE(model.jarOpenCount(), 0);
    QVERIFY(model.plan().file().items.isEmpty());
    QVERIFY(model.plan().file().crumbs.isEmpty());
    QVERIFY(model.progress().file().unlocked.isEmpty());
    QVERIFY(model.learned().rules().isEmpty());
    QVERIFY(model.history().file().days.isEmpty());
    // Kept aside, not overwritten; running on is quiet.
    QCOMPARE(rig.storage.setAside(QStringLiteral("jar.json")).size(), 1);
    // 31 ticks pass the save at tick 30 once, so the periodic save also runs on stores that
    // started from bad files.
    rig.run(31);
    QCOMPARE(model.ticks(), qint64(31));
}

void TestAppModel::ticksCountAndFollowTheClock()
{
    ModelRig rig;
    AppModel &model = rig.build();
    // Made after build(), so the spy counts only what the ticks publish.
    QSignalSpy nows(&model, &AppModel::nowChanged);

    rig.run(5);
    QCOMPARE(model.ticks(), qint64(5));
    QCOMPARE(model.now(), rig.clock.now());
    QCOMPARE(nows.size(), 5);

    // A tick without the clock moving publishes no new time, but still counts.
    model.tick();
    QCOMPARE(model.ticks(), qint64(6));
    QCOMPARE(nows.size(), 5);
}

void TestAppModel::clockJumps_data()
{
    // The jump is in seconds and is handed to the clock in one step, unlike run(), which moves it
    // a second at a time.
    QTest::addColumn<qint64>("jump");
    QTest::newRow("back an hour") << qint64(-3600);
    QTest::newRow("back a day") << qint64(-86400);
    QTest::newRow("forward a day") << qint64(86400);
    QTest::newRow("forward a year") << qint64(366 * 86400);
}

void TestAppModel::clockJumps()
{
    QFETCH(qint64, jump);
    ModelRig rig;
    AppModel &model = rig.build();
    rig.link();
    rig.front.activate(window(10, QStringLiteral("code"), QStringLiteral("Code"), QStringLiteral("main.cpp")));

    for (const Phase phase : allCases<Phase>()) {
        // The phase is set on its own, with no session or rest given to the model, so a tick has
        // to cope with a phase that has nothing behind it.
        model.setPhase(phase);
        rig.run(10);
        rig.clock.advance(jump);
        model.tick();
        QCOMPARE(model.now(), rig.clock.now());
        // 25 more ticks carry every phase over a periodic save after its jump: the jumps fall on
        // ticks 11, 47, 83 and 119, the saves on 30, 60, 90 and 120.
        rig.run(25);
    }
    // Each phase takes 10 + 1 + 25 = 36 ticks, and four phases make 144. The status item was
    // linked before the first tick, so its redraws match. Adding a case to Phase changes both
    // totals.
    QCOMPARE(model.ticks(), qint64(4 * 36));
    QCOMPARE(rig.statusItem.refreshes, 4 * 36);
}

void TestAppModel::historyAndPlanAreSavedEveryThirtyTicks()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.history().addFocusTime(60, false, rig.clock.now());
    model.plan().add(QStringLiteral("Write the report"), 25, std::nullopt);
    const QUuid item = model.plan().file().items.first().id;
    // Taken between add() and addSpent(), so the comparison after 29 ticks shows that the 45 spent
    // seconds have not reached the file yet.
    const QByteArray planBefore = rig.storage.read(QStringLiteral("plan.json"));
    model.plan().addSpent(item, 45);

    // 29 is the last count before a save is due; the single tick further down makes it 30.
    rig.run(29);
    QVERIFY(!rig.storage.exists(QStringLiteral("history.json")));
    QCOMPARE(rig.storage.read(QStringLiteral("plan.json")), planBefore);
    QVERIFY(model.history().hasUnsavedChanges());

    rig.run(1);
    QVERIFY(rig.storage.exists(QStringLiteral("history.json")));
    QVERIFY(rig.storage.read(QStringLiteral("plan.json")).contains("\"spent\": 45"));
    QVERIFY(!model.history().hasUnsavedChanges());
    QVERIFY(!model.plan().hasUnsavedChanges());

    // Nothing new: the next save leaves the file alone.
    QFile::remove(rig.storage.path(QStringLiteral("history.json")));
    rig.run(30);
    QVERIFY(!rig.storage.exists(QStringLiteral("history.json")));
}

void TestAppModel::persistAllAtQuit()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.history().addRecentTask(QStringLiteral("Taxes"));
    // Three ticks are well short of the periodic save, so the task can only have reached the file
    // through persistAll().
    rig.run(3);
    model.persistAll();
    QVERIFY(rig.storage.read(QStringLiteral("history.json")).contains("Taxes"));

    // A model over disabled storage writes nothing at all.
    Storage::setDisabled(true);
    ModelRig quiet;
    // The flag is set on both sides of the rig's construction, so it holds when the model is built
    // whatever the rig's own storage setup does to it.
    Storage::setDisabled(true);
    AppModel &shot = quiet.build();
    shot.history().addRecentTask(QStringLiteral("Taxes"));
    shot.persistAll();
    QVERIFY(!quiet.storage.exists(QStringLiteral("history.json")));
    // The flag is static and outlives both rigs; left on, it would keep later tests in this
    // process from writing their files.
    Storage::setDisabled(false);
}

void TestAppModel::keepHistorySwitchedOffAndOn()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.history().addFocusTime(60, false, rig.clock.now());
    model.persistAll();
    QVERIFY(rig.storage.exists(QStringLiteral("history.json")));

    // The file goes at the moment of the switch: no tick or save runs between this call and the
    // checks.
    rig.settings->setKeepHistory(false);
    QVERIFY(!model.history().persist());
    QVERIFY(!rig.storage.exists(QStringLiteral("history.json")));

    // Off: the save forgets the unsaved mark and writes nothing.
    model.history().addFocusTime(30, false, rig.clock.now());
    rig.run(30);
    QVERIFY(!rig.storage.exists(QStringLiteral("history.json")));
    QVERIFY(!model.history().hasUnsavedChanges());

    rig.settings->setKeepHistory(true);
    model.history().addFocusTime(30, false, rig.clock.now());
    rig.run(30);
    // 120 is 60 + 30 + 30: the first minute, the 30 seconds added while history was off, and the
    // 30 added after. Time recorded while off stays in memory and is written by the first save
    // once history is on again.
    QVERIFY(rig.storage.read(QStringLiteral("history.json")).contains("\"focusSeconds\": 120"));
}

void TestAppModel::launchingWithHistoryOffKeepsTheFile()
{
    ModelRig rig;
    rig.makeSettings().setKeepHistory(false);
    {
        // The seeding store lives in a block of its own, so it has written its file and is gone
        // before the model opens the same one.
        HistoryStore seed(rig.clock);
        seed.addFocusTime(60, false, rig.clock.now());
        seed.saveIfNeeded();
    }
    AppModel &model = rig.build();
    QVERIFY(!model.history().persist());
    QVERIFY(rig.storage.exists(QStringLiteral("history.json")));
    // History being off stops the writing, not the reading: the seeded minute is loaded all the
    // same.
    QCOMPARE(model.history().today().focusSeconds, qint64(60));
    // Only switching it off while running removes it.
    rig.settings->setKeepHistory(true);
    // The setting was off from the start, so it has to go on first: the removal hangs on the
    // change from on to off, not on the value.
    rig.settings->setKeepHistory(false);
    QVERIFY(!rig.storage.exists(QStringLiteral("history.json")));
}

void TestAppModel::trustIsReadAgainEveryThirdTick()
{
    ModelRig rig;
    rig.trust.trusted = false;
    AppModel &model = rig.build();
    QVERIFY(!model.permissions().accessibility());
    QSignalSpy changes(&model.permissions(), &Permissions::accessibilityChanged);

    rig.trust.trusted = true;
    // Ticks 1 and 2 leave the old answer standing although the fake has already changed; tick 3
    // asks again.
    rig.run(2);
    QVERIFY(!model.permissions().accessibility());
    rig.run(1);
    QVERIFY(model.permissions().accessibility());
    QCOMPARE(changes.size(), 1);

    // An unchanged answer is not announced again.
    rig.run(6);
    QCOMPARE(changes.size(), 1);

    // start() reads it at once.
    rig.trust.trusted = false;
    // Nine ticks have passed, so the next regular read would come at tick 12; the change seen here
    // can only come from start().
    model.start();
    QVERIFY(!model.permissions().accessibility());
    QCOMPARE(changes.size(), 2);
}

void TestAppModel::statusItemRedrawsEveryTickAndAfterSettings()
{
    ModelRig rig;
    AppModel &model = rig.build();
    rig.run(2); // no status item yet: nothing to redraw, nothing breaks
    rig.link();
    rig.run(3);
    QCOMPARE(rig.statusItem.refreshes, 3);

    // A setting change redraws one step later, after it is stored.
    rig.settings->setShowTimerInMenuBar(false);
    // Still 3 straight after the change, because the redraw waits for the event loop, which the
    // QTRY line below lets run.
    QCOMPARE(rig.statusItem.refreshes, 3);
    QTRY_COMPARE(rig.statusItem.refreshes, 4);

    // Once the status item is gone the model stops calling it.
    model.setStatusItem(nullptr);
    rig.run(1);
    QCOMPARE(rig.statusItem.refreshes, 4);
}

void TestAppModel::defaultMinutesFollowOutsideSessions()
{
    ModelRig rig;
    AppModel &model = rig.build();
    // Each phase gets a different number of minutes, so a draft left over from the phase before
    // cannot pass for one that followed.
    const QList<std::pair<Phase, int>> cases { { Phase::idle, 30 }, { Phase::complete, 35 }, { Phase::rest, 45 } };
    for (const auto &[phase, minutes] : cases) {
        model.setPhase(phase);
        rig.settings->setDefaultMinutes(minutes);
        QCOMPARE(model.draftMinutes(), minutes);
    }
    model.setPhase(Phase::focus);
    rig.settings->setDefaultMinutes(90);
    // The draft keeps the 45 it took during rest: in focus a new default does not touch it.
    QCOMPARE(model.draftMinutes(), 45);
}

void TestAppModel::emptyingAFullJarEarnsTheTrophy()
{
    ModelRig rig;
    rig.makeSettings().setStoredAchievements(true);
    {
        // Three open thoughts are what the test treats as a full jar; further down, emptying a jar
        // of two is expected to add nothing.
        JarStore seed(rig.clock);
        seed.add(QStringLiteral("call mum"));
        seed.add(QStringLiteral("buy milk"));
        seed.add(QStringLiteral("email Sam"));
    }
    AppModel &model = rig.build();
    // Seeded at construction, so emptying it right away counts.
    QCOMPARE(model.jarOpenCount(), 3);

    // Ticking the thoughts off one by one passes through 2 and 1: not an emptied full jar.
    const auto allDone = [&model] {
        QList<JarItem> items = model.jar().items();
        for (JarItem &item : items)
            item.done = true;
        return items;
    };
    model.jar().toggle(model.jar().items().first());
    QTRY_COMPARE(model.jarOpenCount(), 2);
    // The second toggle reopens the thought ticked off just before, so the count returns from 2 to
    // 3 and the jar is full again.
    model.jar().toggle(model.jar().items().first());
    model.jar().setItems(model.jar().items());
    QTRY_COMPARE(model.jarOpenCount(), 3);
    model.jar().setItems(allDone());
    // The open count is brought up to date through the event loop, so it is awaited; the unlock is
    // checked only after that.
    QTRY_COMPARE(model.jarOpenCount(), 0);
    // Idle, the news waits in newUnlocks for the next screen that lists it.
    QCOMPARE(model.newUnlocks().size(), 1);
    QCOMPARE(model.newUnlocks().first().id, QStringLiteral("jarZero"));
    QVERIFY(model.progress().isUnlocked(QStringLiteral("jarZero")));

    // Only a full jar counts: two open then emptied earns nothing new.
    model.jar().add(QStringLiteral("one"));
    model.jar().add(QStringLiteral("two"));
    QTRY_COMPARE(model.jarOpenCount(), 2);
    // Clears away the three finished thoughts, so that only the two open ones are left to be
    // marked done.
    model.jar().clearCompleted();
    model.jar().setItems(allDone());
    QTRY_COMPARE(model.jarOpenCount(), 0);
    QCOMPARE(model.newUnlocks().size(), 1);
}

void TestAppModel::hotKeys()
{
    ModelRig rig;
    AppModel &model = rig.build();
    rig.link();

    model.perform(ShortcutAction::open);
    QVERIFY(rig.statusItem.opened == QList<Route> { Route::main });
    model.perform(ShortcutAction::open); // showing: closes
    QCOMPARE(rig.statusItem.closes, 1);
    model.perform(ShortcutAction::jar);
    // The popover is already showing from the jar key, yet this opens its own route. Only the open
    // key is shown to work as a toggle.
    model.perform(ShortcutAction::today);
    QVERIFY(rig.statusItem.opened == (QList<Route> { Route::main, Route::later, Route::today }));

    model.perform(ShortcutAction::capture);
    // The setting is looked up at each key press: the same action files the thought before this
    // line and starts a session after it.
    rig.settings->setStoredCaptureStarts(true);
    model.perform(ShortcutAction::capture);
    QCOMPARE(rig.panels.calls, (QStringList { "showCapture:files", "showCapture:starts" }));

    // Stop while idle or on the completion screen does nothing.
    model.perform(ShortcutAction::stop);
    model.setPhase(Phase::complete);
    model.perform(ShortcutAction::stop);
    QVERIFY(model.phase() == Phase::complete);
}

void TestAppModel::hotKeysWithoutPanelsOrStatusItem()
{
    ModelRig rig;
    AppModel &model = rig.build();
    // link() is never called, so the model has neither panels nor a status item. The main point is
    // that every action returns normally without them.
    for (const ShortcutAction action : allCases<ShortcutAction>())
        model.perform(action);
    QVERIFY(rig.panels.calls.isEmpty());
    QVERIFY(rig.statusItem.opened.isEmpty());
}

void TestAppModel::startNotesTheInstallDayOnce()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.start();
    QVERIFY(model.isStarted());
    QCOMPARE(model.ticks(), qint64(0)); // start itself does not tick
    QCOMPARE(rig.settings->installedOn(), DayKey::of(rig.clock.now()));
    QCOMPARE(rig.defaults->string(QStringLiteral("installedOn")).value, DayKey::of(rig.clock.now()));

    // Set already: a later start leaves it.
    rig.clock.advance(5 * 86400);
    // The old model has to go first: build() makes the new one before its assignment destroys the
    // old, so without this two models would briefly share the same settings and files.
    rig.model.reset();
    rig.build().start();
    // The clock is now five days on, so going back five gives the day of the first start.
    QCOMPARE(rig.settings->installedOn(), DayKey::of(rig.clock.now().addDays(-5)));

    // A first launch with older history takes its earliest day.
    ModelRig older;
    {
        // A clock of its own, 20 days back, files the seeded minute under 17 February 2026 while
        // the rig's clock stays on 9 March.
        ManualClock then(older.clock.now().addDays(-20));
        HistoryStore seed(then);
        seed.addFocusTime(60, false, then.now());
        seed.saveIfNeeded();
    }
    older.build().start();
    QCOMPARE(older.settings->installedOn(), DayKey::of(older.clock.now().addDays(-20)));
}

void TestAppModel::focusTicksPollAndPublishOnlyChanges()
{
    ModelRig rig;
    AppModel &model = rig.build();
    QSignalSpy contexts(&model, &AppModel::contextChanged);

    // Idle: the watcher is left alone.
    rig.front.activate(window(10, QStringLiteral("code"), QStringLiteral("Code"), QStringLiteral("main.cpp")));
    rig.run(3);
    // Ticks outside focus do not poll the front window, so the activated window never becomes the
    // context.
    QCOMPARE(rig.front.polls, 0);
    QVERIFY(!model.context());

    model.setPhase(Phase::focus);
    // Changed after the model was built, so the watcher has to pick the setting up while running.
    rig.settings->setTrackWindowTitles(false);
    rig.run(3);
    // Three focus ticks poll three times, but the same window is in front each time, so the
    // context is announced once.
    QCOMPARE(rig.front.polls, 3);
    QCOMPARE(contexts.size(), 1);
    QCOMPARE(model.context()->appName, QStringLiteral("Code"));
    QVERIFY(!model.context()->windowTitle); // the setting reached the watcher
    QVERIFY(!model.watcher().readTitles);

    rig.front.activate(window(11, QStringLiteral("slack"), QStringLiteral("Slack"), QStringLiteral("general")));
    rig.run(1);
    QCOMPARE(contexts.size(), 2);
    QCOMPARE(model.context()->bundleID, QStringLiteral("slack"));
}

void TestAppModel::focusTickWithNothingInFront()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.setPhase(Phase::focus);
    rig.run(5); // no window at all
    QVERIFY(!model.context());
    rig.front.activate(window(10, QStringLiteral("code"), QStringLiteral("Code"), QString()));
    rig.run(1);
    QVERIFY(model.context());
    // The window goes away: the last snapshot stays.
    rig.front.info = FrontWindowInfo();
    rig.run(2);
    QCOMPARE(model.context()->bundleID, QStringLiteral("code"));
}

void TestAppModel::buddiesTickOnlyWhileEnabled()
{
    ModelRig rig;
    // The padding is deliberate: the status checked below must carry the name without its spaces.
    rig.makeSettings().setBuddyName(QStringLiteral("  Robin  "));
    AppModel &model = rig.build();
    model.start();
    rig.run(2);
    QVERIFY(!model.buddies().ownStatus());

    // Switched on after start(), so the next tick must produce a status without the model being
    // started again.
    rig.settings->setBuddiesEnabled(true);
    model.setPhase(Phase::rest);
    rig.run(1);
    QVERIFY(model.buddies().ownStatus());
    QCOMPARE(model.buddies().ownStatus()->phase, QStringLiteral("rest"));
    QCOMPARE(model.buddies().ownStatus()->name, QStringLiteral("Robin"));
    QCOMPARE(model.buddies().lastTick(), rig.clock.now());

    FocusSession session;
    session.task = QStringLiteral("Secret plans");
    session.minutes = 25;
    session.startedAt = rig.clock.now();
    session.caught = 2;
    model.setSession(session);
    model.setPhase(Phase::focus);
    rig.run(60);
    const BuddyStatus own = *model.buddies().ownStatus();
    QCOMPARE(own.phase, QStringLiteral("focus"));
    // 60 ticks are 60 seconds: 25 × 60 − 60 = 1440 seconds, which is 24 minutes left.
    QVERIFY(own.minutesLeft == 24);
    QCOMPARE(own.catches, 2);
    QVERIFY(!own.task); // not shared unless asked

    rig.settings->setBuddiesEnabled(false);
    // Remembered before the clock moves two seconds on, so a tick that still reached the buddies
    // would show as a later time.
    const QDateTime last = model.buddies().lastTick();
    rig.run(2);
    QCOMPARE(model.buddies().lastTick(), last);
}

void TestAppModel::blinks()
{
    ModelRig rig;
    AppModel &model = rig.build();
    rig.link();
    QSignalSpy blinks(&model, &AppModel::blinkingChanged);

    model.blinkOnce();
    QVERIFY(model.blinking());
    QCOMPARE(rig.statusItem.refreshes, 1);
    QTRY_VERIFY(!model.blinking());
    // One redraw when the eyes close and one when they open again, matching the two changes the
    // spy counts.
    QCOMPARE(rig.statusItem.refreshes, 2);
    QCOMPARE(blinks.size(), 2);

    model.setPhase(Phase::rest);
    // Refused because of the phase, and the call after it because of reduced motion. The count
    // staying at 2 covers both, since a blink begun here would have added a change.
    model.blinkOnce();
    model.setPhase(Phase::focus);
    model.setReduceMotion(true);
    model.blinkOnce();
    QVERIFY(!model.blinking());
    QCOMPARE(blinks.size(), 2);
}

void TestAppModel::blinksOnTheScheduledTick()
{
    ModelRig rig;
    AppModel &model = rig.build();
    rig.link();
    // A fixed draw takes chance out of the wait, so the exact step can be checked: steps 1 to 3
    // stay quiet and step 4 blinks.
    model.blinkSchedule().setDraw([](int, int) { return 3500; }); // four ticks

    // Nothing is scheduled before the start.
    for (int tick = 0; tick < 10; ++tick)
        model.blinkStep();
    QVERIFY(!model.blinking());

    // Called by hand, because this test never calls start().
    model.blinkSchedule().schedule();
    for (int tick = 1; tick < 4; ++tick) {
        model.blinkStep();
        QVERIFY(!model.blinking());
    }
    model.blinkStep();
    QVERIFY(model.blinking());

    // Reduce motion ends the blink under way and drops the next one.
    model.setReduceMotion(true);
    QVERIFY(!model.blinking());
    // Made after the running blink was cut short, so that change is not counted and the expected
    // number is 0.
    QSignalSpy blinks(&model, &AppModel::blinkingChanged);
    // 20 steps would hold five waits of four if the schedule were still running.
    for (int tick = 0; tick < 20; ++tick)
        model.blinkStep();
    // A blink's time runs out twice over while the event loop is held; the loop's next pass
    // would end one still under way.
    QThread::msleep(2 * BlinkSchedule::lengthMs);
    QCoreApplication::processEvents();
    QCOMPARE(blinks.size(), 0);

    // Back on, the eyes blink after a whole wait again.
    model.setReduceMotion(false);
    for (int tick = 1; tick < 4; ++tick)
        model.blinkStep();
    QVERIFY(!model.blinking());
    model.blinkStep();
    QVERIFY(model.blinking());
}

void TestAppModel::occasionAndPersonalityInForce()
{
    ModelRig rig;
    // Noon is taken in local time and then turned into UTC, so the local date is 1 April wherever
    // the test runs. Noon UTC would already be 2 April in a zone at UTC+12.
    rig.clock.set(QDateTime(QDate(2026, 4, 1), QTime(12, 0), Qt::LocalTime).toUTC());
    rig.makeSettings().setPersonality(Personality::grandpa);
    // makeSettings() switches surprises off, so they are switched on here, before the model is
    // built.
    rig.settings->setSurprises(true);
    AppModel &model = rig.build();
    model.tick();
    QVERIFY(model.occasion() == Occasion::aprilFools);
    // The occasion overrides the chosen grandpa; under the Halloween preview below the chosen
    // personality is back in force.
    QVERIFY(model.activePersonality() == Personality::paperclip);

    model.setPreviewOccasion(Occasion::halloween);
    model.setPreviewUntil(model.now().addSecs(20));
    QVERIFY(model.occasion() == Occasion::halloween);
    QVERIFY(model.activePersonality() == Personality::grandpa);
    // After 20 one-second ticks the time equals the preview's end exactly. The end is exclusive,
    // so the real occasion is already back on that second.
    rig.run(20);
    QVERIFY(model.occasion() == Occasion::aprilFools);

    // Takes effect without a tick: the occasion is gone at once, and the personality returns to
    // the chosen one.
    rig.settings->setSurprises(false);
    QVERIFY(!model.occasion());
    QVERIFY(model.activePersonality() == Personality::grandpa);
}

// Panels and status item are recorders that draw nothing, so a QCoreApplication is enough; it
// still provides the event loop the QTRY checks need.
QTEST_GUILESS_MAIN(TestAppModel)
#include "TestAppModel.moc"
