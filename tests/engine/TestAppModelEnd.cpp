/*
 * Takes an AppModel through the ways a session can stop: run to its end, ended early with or
 * without a wrap-up, stopped by shortcut, or repeated as another round. A case builds its own
 * ModelRig, sets what it needs, starts a session, moves the fake clock and then calls
 * completeSession() or endSession(). The results are read from the model's phase, lastCompleted()
 * and history, and from what the rig's fakes recorded. No state passes from one case to the next.
 */
#include "EngineFakes.h"

#include "storage/HistoryStore.h"
#include "storage/ProgressStore.h"

#include <QSignalSpy>
#include <QTest>

// Qt Test runs a slot named with _data first and then calls the slot of the same name once per
// row, so a new row needs no other change.
class TestAppModelEnd : public QObject
{
    Q_OBJECT

private slots:
    void completionBooksAndNotifies_data();
    void completionBooksAndNotifies();
    void completionCardOnlyWithoutThePopover();
    void earlyMinutes_data();
    void earlyMinutes();
    void wrapUpNeedsBreadcrumbsOrAnUnnamedSession_data();
    void wrapUpNeedsBreadcrumbsOrAnUnnamedSession();
    void plainEndKeepsTheLastSummary();
    void nothingToEndOrComplete();
    void anotherRound_data();
    void anotherRound();
    void openDriftEpisodeIsFinished();
    void trophiesBookTheEndedSession();
    void stopHotKeyEndsTheSession();
};

void TestAppModelEnd::completionBooksAndNotifies_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("notifications");
    QTest::addColumn<QString>("body"); // empty: no notification

    QTest::newRow("named") << "Report" << 25 << true << QStringLiteral("25 minutes on \u201CReport\u201D.");
    QTest::newRow("one minute") << "Report" << 1 << true << QStringLiteral("1 minute on \u201CReport\u201D.");
    QTest::newRow("unnamed") << "" << 25 << true << QStringLiteral("25 minutes on \u201CNo name yet\u201D.");
    // The task must come out word for word. If the body were put together by chained arg() calls,
    // a later call would replace the markers that the task text had just brought in.
    QTest::newRow("placeholder in the task")
        << "%1 and %2" << 25 << true << QStringLiteral("25 minutes on \u201C%1 and %2\u201D.");
    QTest::newRow("notifications off") << "Report" << 25 << false << "";
}

// The last tick of run() already completes a timed session, as completesOnTime shows in the focus
// tests. The explicit completeSession() then finds nothing left to complete, so the counts of one
// below also prove that a session is not booked or announced twice.
void TestAppModelEnd::completionBooksAndNotifies()
{
    QFETCH(QString, task);
    QFETCH(int, minutes);
    QFETCH(bool, notifications);
    QFETCH(QString, body);

    ModelRig rig;
    rig.makeSettings().setNotificationsEnabled(notifications);
    AppModel &model = rig.build();
    // The spy is attached before the session starts, so a notification sent too early would be
    // counted as well.
    QSignalSpy posted(&model, &AppModel::notificationRequested);
    model.startSession(task, minutes, std::nullopt, std::nullopt, SessionOrigin::justGo, std::nullopt);
    rig.run(minutes * 60);
    model.completeSession();

    QVERIFY(model.phase() == Phase::complete);
    QVERIFY(!model.session());
    QCOMPARE(model.lastCompleted()->minutes, minutes);
    QVERIFY(!model.lastCompleted()->endedEarly);
    QCOMPARE(model.history().today().sessionsCompleted, qint64(1));
    // Saved at once, not at the next periodic save.
    QVERIFY(!model.history().hasUnsavedChanges());
    // Matches the raw text of the file, including the space after the colon. A compact JSON writer
    // would break this line although the history had been saved.
    QVERIFY(rig.storage.read(QStringLiteral("history.json")).contains("\"sessionsCompleted\": 1"));
    if (body.isEmpty()) {
        QCOMPARE(posted.size(), 0);
    } else {
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.at(0).at(0).toString(), QStringLiteral("DONE."));
        QCOMPARE(posted.at(0).at(1).toString(), body);
    }
    // What was announced is what reached the desktop.
    QCOMPARE(rig.notifications.posted.size(), posted.size());
    // With no body expected the list is empty, and at(0) on an empty list would abort the test.
    if (!body.isEmpty())
        QCOMPARE(rig.notifications.posted.at(0).body, body);
}

void TestAppModelEnd::completionCardOnlyWithoutThePopover()
{
    ModelRig rig;
    AppModel &model = rig.build();
    // In these tests link() is called where panels or statusItem are read afterwards. The
    // notifications fake records without it, as completionBooksAndNotifies shows.
    rig.link();
    model.startSession(QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    rig.statusItem.showing = true;
    // Drops what the start of the session recorded, so the check after completion sees just the
    // calls that completion made.
    rig.panels.calls.clear();
    model.completeSession();
    QVERIFY(!model.breakPrompt());
    QVERIFY(!rig.panels.calls.contains(QStringLiteral("showBreakPrompt")));

    model.startSession(QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    model.completeSession();
    QVERIFY(model.breakPrompt() == BreakPrompt::sessionDone());
    QVERIFY(model.shownBreakPrompt() == BreakPrompt::sessionDone());
    QCOMPARE(rig.panels.calls.last(), QStringLiteral("showBreakPrompt"));
}

// Elapsed seconds are divided by 60 and rounded down: 59 gives 0, 60 gives 1, 150 gives 2. A timed
// session reports the time that passed, not the time planned, so 600 seconds of a 25-minute
// session give 10.
void TestAppModelEnd::earlyMinutes_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<int>("summarised");

    QTest::newRow("open, 90 s") << 0 << qint64(90) << 1;
    // Whole minutes, as the focused time is told: under a minute is none.
    QTest::newRow("open, 59 s") << 0 << qint64(59) << 0;
    QTest::newRow("open, 60 s") << 0 << qint64(60) << 1;
    QTest::newRow("open, 150 s") << 0 << qint64(150) << 2;
    QTest::newRow("ended in its first second") << 25 << qint64(0) << 0;
    QTest::newRow("timed, 10 minutes of 25") << 25 << qint64(600) << 10;
    // Plain division would give -60 minutes here; the summary must not go below zero.
    QTest::newRow("clock set back") << 25 << qint64(-3600) << 0;
}

// The clock jumps in one step and a single tick follows, so the minutes have to come from the
// clock and not from a count of ticks: 600 seconds with one tick still make 10 minutes. An early
// end is marked as such and leaves sessionsCompleted at 0.
void TestAppModelEnd::earlyMinutes()
{
    QFETCH(int, minutes);
    QFETCH(qint64, elapsed);
    QFETCH(int, summarised);

    ModelRig rig;
    // The task has a name, so without breadcrumbs endSession(true) would go straight to idle and
    // leave no summary to compare.
    rig.makeSettings().setStoredBreadcrumbs(true);
    AppModel &model = rig.build();
    model.startSession(QStringLiteral("Read"), minutes, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    rig.clock.advance(elapsed);
    model.tick();
    model.endSession(true);

    QVERIFY(model.phase() == Phase::complete);
    QCOMPARE(model.lastCompleted()->minutes, summarised);
    QVERIFY(model.lastCompleted()->endedEarly);
    QCOMPARE(model.history().today().sessionsCompleted, qint64(0));
}

// A wrap-up follows when breadcrumbs are on or the task is empty. The one row that expects none
// has both conditions false.
void TestAppModelEnd::wrapUpNeedsBreadcrumbsOrAnUnnamedSession_data()
{
    QTest::addColumn<bool>("breadcrumbs");
    QTest::addColumn<QString>("task");
    QTest::addColumn<bool>("wrapped");

    QTest::newRow("breadcrumbs on") << true << "Report" << true;
    QTest::newRow("breadcrumbs off, named") << false << "Report" << false;
    QTest::newRow("breadcrumbs off, unnamed") << false << "" << true;
}

void TestAppModelEnd::wrapUpNeedsBreadcrumbsOrAnUnnamedSession()
{
    QFETCH(bool, breadcrumbs);
    QFETCH(QString, task);
    QFETCH(bool, wrapped);

    ModelRig rig;
    rig.makeSettings().setStoredBreadcrumbs(breadcrumbs);
    AppModel &model = rig.build();
    rig.link();
    model.startSession(task, 0, std::nullopt, std::nullopt, SessionOrigin::justGo, std::nullopt);
    // Raised by hand so that both outcomes can be told apart: a wrap-up must clear the flag for
    // its own use, while an end without one must leave it alone.
    model.setWrapUpSaved(true);
    rig.run(120);
    model.endSession(true);

    QVERIFY(!model.session());
    QVERIFY(model.driftLevel() == DriftLevel::focused);
    // The end sound is the last one played on both paths, which is why it is checked ahead of the
    // branch.
    QCOMPARE(rig.sounds().last(), rig.sound(SoundCue::sessionEnd));
    if (wrapped) {
        QVERIFY(model.phase() == Phase::complete);
        QCOMPARE(model.lastCompleted()->task, task);
        QVERIFY(!model.wrapUpSaved());
        // The whole list is compared, so opening the popover twice, or on another route first,
        // fails too.
        QVERIFY(rig.statusItem.opened == QList<Route> { Route::main });
    } else {
        QVERIFY(model.phase() == Phase::idle);
        QVERIFY(!model.lastCompleted());
        QVERIFY(model.wrapUpSaved());
        QVERIFY(rig.statusItem.opened.isEmpty());
    }
}

void TestAppModelEnd::plainEndKeepsTheLastSummary()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.startSession(QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    rig.run(25 * 60);
    model.completeSession();
    // A copy, because the second session could change the model's own summary, and a reference
    // would then be compared with itself.
    const CompletedSession before = *model.lastCompleted();

    model.startSession(QStringLiteral("Other"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    rig.run(60);
    // With false no wrap-up is made: the phase goes to idle at once and "Other" leaves no trace in
    // lastCompleted().
    model.endSession(false);
    QVERIFY(model.phase() == Phase::idle);
    QVERIFY(model.lastCompleted() == before);
}

void TestAppModelEnd::nothingToEndOrComplete()
{
    ModelRig rig;
    AppModel &model = rig.build();
    QSignalSpy phases(&model, &AppModel::phaseChanged);
    model.endSession(true);
    model.endSession(false);
    model.completeSession();
    // A session record outside the focus phase is not ended either.
    FocusSession stale;
    stale.task = QStringLiteral("Stale");
    // setSession() puts the record in place without startSession(), so the phase stays idle while
    // a session exists. This shows that endSession() goes by the phase and not just by the
    // presence of a session.
    model.setSession(stale);
    model.endSession(true);
    QVERIFY(model.session());
    QCOMPARE(phases.size(), 0);
    QVERIFY(!model.lastCompleted());
}

// A round ended early at 3 minutes is too short to repeat and falls back to 25, while 5 minutes
// are kept. Completed rounds keep their length however short: 3 stays 3. Without a task name there
// is nothing to repeat.
void TestAppModelEnd::anotherRound_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("endedEarly");
    QTest::addColumn<int>("next"); // 0: nothing starts

    QTest::newRow("early at 3 minutes") << "Report" << 3 << true << 25;
    QTest::newRow("early at 5 minutes") << "Report" << 5 << true << 5;
    QTest::newRow("completed 50") << "Report" << 50 << false << 50;
    QTest::newRow("completed 3") << "Report" << 3 << false << 3;
    QTest::newRow("unnamed") << "" << 25 << false << 0;
}

// The finished state is planted through setters, with no session run, so the rows can combine
// lengths and outcomes freely. The new session takes over task and kind but counts as typed.
void TestAppModelEnd::anotherRound()
{
    QFETCH(QString, task);
    QFETCH(int, minutes);
    QFETCH(bool, endedEarly);
    QFETCH(int, next);

    ModelRig rig;
    AppModel &model = rig.build();
    rig.link();
    CompletedSession last;
    last.task = task;
    last.minutes = minutes;
    last.endedEarly = endedEarly;
    last.kind = TaskKind::deep;
    model.setLastCompleted(last);
    model.setPhase(Phase::complete);
    model.anotherRound();

    if (next == 0) {
        QVERIFY(model.phase() == Phase::idle);
        QVERIFY(!model.session());
        // Counts since the rig was made, so neither setter above may have caused a refresh.
        QCOMPARE(rig.statusItem.refreshes, 1);
    } else {
        QVERIFY(model.phase() == Phase::focus);
        QCOMPARE(model.session()->minutes, next);
        QCOMPARE(model.session()->task, task);
        QVERIFY(model.session()->kind == TaskKind::deep);
        QVERIFY(model.session()->origin == SessionOrigin::typed);
    }
}

// Feeds the detector directly with 30 samples one second apart. The times come from addSecs(), so
// the rig's clock stands still and the model's own tick plays no part.
void TestAppModelEnd::openDriftEpisodeIsFinished()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.startSession(QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    const auto distraction = Relevance::distracting(QStringLiteral("Slack"), QStringLiteral("app:slack"));
    for (int i = 0; i < 30; ++i)
        model.detector().tick(distraction, 0, model.thresholds(), rig.clock.now().addSecs(i));
    QVERIFY(model.detector().episode());
    // Copies the detector's level into the model, as no tick has done it. Otherwise the model
    // might have been at focused all along, and the last check would prove nothing.
    model.setDriftLevel(model.detector().level());
    model.endSession(false);
    QVERIFY(!model.detector().episode());
    QVERIFY(model.detector().level() == DriftLevel::focused);
    QVERIFY(model.driftLevel() == DriftLevel::focused);
}

void TestAppModelEnd::trophiesBookTheEndedSession()
{
    ModelRig rig;
    rig.makeSettings().setStoredAchievements(true);
    AppModel &model = rig.build();
    model.startSession(QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    // The session is changed on a copy and put back with setSession(), giving it the 1500 focused
    // seconds of a full 25-minute round.
    FocusSession running = *model.session();
    running.focusedSeconds = 1500;
    model.setSession(running);
    rig.run(25 * 60);
    model.completeSession();
    QCOMPARE(model.progress().file().completedTotal, qint64(1));
    QVERIFY(!model.praiseLine());

    // Trophies off: nothing is booked.
    rig.settings->setStoredAchievements(false);
    model.startSession(QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    model.completeSession();
    // Still 1 and not 0: switching trophies off stops the booking but keeps the total earned so
    // far.
    QCOMPARE(model.progress().file().completedTotal, qint64(1));
}

void TestAppModelEnd::stopHotKeyEndsTheSession()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.perform(ShortcutAction::justGo);
    QVERIFY(model.phase() == Phase::focus);
    QVERIFY(model.session()->origin == SessionOrigin::justGo);
    // The phase would read focus after a restart as well; the id is what shows that the second
    // justGo left the session in place.
    const QUuid id = model.session()->id;
    model.perform(ShortcutAction::justGo); // does nothing during a session
    QVERIFY(model.session()->id == id);
    rig.run(90);
    model.perform(ShortcutAction::stop);
    // Unnamed, so it wraps up.
    QVERIFY(model.phase() == Phase::complete);
    QCOMPARE(model.lastCompleted()->minutes, 1);
}

// The guiless main creates a QCoreApplication, so the tests need no display. The moc output is
// included below because a Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAppModelEnd)
#include "TestAppModelEnd.moc"
