/*
 * These tests drive the app model through a user's possible answers to being caught on a
 * distracting app. A shared rig brings a session to the moment after the catch, then a test gives
 * one answer and reads back what changed: the card, the drift level, the episode, the day's counts
 * and the fake windows. Time comes from the rig's clock, so the seconds in the expectations are
 * exact. One test answers without any session, on a plain rig.
 */
#include "EngineFakes.h"

#include "sensing/LearnedRules.h"
#include "storage/HistoryStore.h"
#include "storage/ProgressStore.h"

#include <QSignalSpy>
#include <QTest>

// A session on "Write report" with Code in front; Slack is caught 45 seconds in.
struct AnswerRig : ModelRig
{
    // The order matters: the settings are filled before the model is built, and the editor is in
    // front before the session starts, which gives the model a place to return to. Slack then
    // stays in front for 45 seconds, long enough for the catch.
    AppModel &caught(DistractionCleanup cleanup = DistractionCleanup::none)
    {
        SettingsStore &s = makeSettings();
        s.setDistractingApps({ { QStringLiteral("slack"), QStringLiteral("Slack") } });
        s.setRelevantApps({ { QStringLiteral("code"), QStringLiteral("Code") } });
        s.setBackToWorkCleanup(cleanup);
        build();
        link();
        front.activate(frontWindowInfo(1, QStringLiteral("code"), QStringLiteral("Code")));
        model->startSession(
            QStringLiteral("Write report"), 0, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
        front.activate(frontWindowInfo(2, QStringLiteral("slack"), QStringLiteral("Slack")));
        // Gives the cleanup a window to act on. Its id is that of the Slack window just brought to
        // the front.
        ControlledWindow slackWindow;
        slackWindow.windowId = 2;
        slackWindow.pid = 102;
        slackWindow.appId = QStringLiteral("slack");
        slackWindow.acceptsDelete = true;
        apps.windows = { slackWindow };
        run(45);
        return *model;
    }
};

class TestAppModelAnswers : public QObject
{
    Q_OBJECT

private slots:
    void backToWorkReturnsAndBooks();
    void backToWorkCleanup_data();
    void backToWorkCleanup();
    void actuallyRelevantAllowsAndLearns();
    void actuallyRelevantWithoutASession();
    void fiveMoreMinutesThenCaughtAgain();
    void gotDistractedTwice();
};

// Going back to work closes the card and the episode and brings the editor forward. The popover is
// opened first so that its closing can be seen.
void TestAppModelAnswers::backToWorkReturnsAndBooks()
{
    AnswerRig rig;
    AppModel &model = rig.caught();
    QVERIFY(model.intervention() == InterventionKind::caught);
    rig.statusItem.showing = true;
    // The recovery time is counted from the catch, not from this call. The rig's run ended 3
    // seconds after the catch, so these 7 make the 10 expected below.
    rig.clock.advance(7);
    model.backToWork();

    QVERIFY(!model.intervention());
    QVERIFY(model.driftLevel() == DriftLevel::focused);
    QVERIFY(model.relevance().kind() == Relevance::Kind::relevant);
    QVERIFY(!model.detector().episode());
    // Either way of returning will do: raising the editor's own window or activating its app.
    QVERIFY(rig.front.raised.contains(1) || rig.front.activatedApps.contains(QStringLiteral("code")));
    QVERIFY(!rig.statusItem.showing);
    // Caught at 42 points (30 s into the episode), back 10 seconds later.
    const DayStats today = model.history().today();
    QCOMPARE(today.escapes, qint64(1));
    QCOMPARE(today.fastestRecovery.value_or(0), qint64(10));
    // Mode none: nothing cleaned, no log line.
    QVERIFY(rig.apps.hidden.isEmpty());
    QVERIFY(model.debugEvents().first().verdict != QLatin1String("cleanup"));
}

void TestAppModelAnswers::backToWorkCleanup_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("protect"); // the restore point is Slack itself
    QTest::addColumn<QString>("line"); // empty: no cleanup line

    QTest::newRow("hide") << int(DistractionCleanup::hide) << false << "Hid Slack";
    QTest::newRow("quit") << int(DistractionCleanup::quit) << false << "Quit Slack";
    QTest::newRow("hide, but it is where the user returns") << int(DistractionCleanup::hide) << true << "";
}

// Runs the same answer under each cleanup mode. The cleanup line is expected at the head of the
// debug log.
void TestAppModelAnswers::backToWorkCleanup()
{
    QFETCH(int, mode);
    QFETCH(bool, protect);
    QFETCH(QString, line);
    AnswerRig rig;
    AppModel &model = rig.caught(DistractionCleanup(mode));
    if (protect) {
        // The current context is Slack, so this makes the distraction the place to return to.
        // Cleaning it up would then take away the very app the user goes back to.
        RestorePoint point;
        point.snapshot = *model.context();
        model.setRestorePoint(point);
    }
    model.backToWork();
    const DebugEvent first = model.debugEvents().first();
    if (line.isEmpty()) {
        QVERIFY(first.verdict != QLatin1String("cleanup"));
        QVERIFY(rig.apps.hidden.isEmpty() && rig.apps.closed.isEmpty());
    } else {
        QCOMPARE(first.verdict, QStringLiteral("cleanup"));
        QCOMPARE(first.app, QStringLiteral("ZU!"));
        // Only the first three letters are compared, "Hid" or "Qui", so the rest of the wording is
        // free to change.
        QVERIFY2(first.detail.startsWith(line.left(3)), qPrintable(first.detail));
        // Hiding and quitting fill different lists. A sum of 1 means exactly one of them happened,
        // and once.
        QCOMPARE(rig.apps.hidden.size() + rig.apps.closed.size(), 1);
    }
}

// The claim is remembered twice: in the running session, and as a rule tied to the task's words.
// "Write report" and "report draft" share only "report", and that is enough to find the rule.
void TestAppModelAnswers::actuallyRelevantAllowsAndLearns()
{
    AnswerRig rig;
    AppModel &model = rig.caught();
    model.actuallyRelevant();
    QVERIFY(model.session()->allowed.contains(QStringLiteral("app:slack")));
    QVERIFY(model.learned().contexts(QStringLiteral("report draft")).contains(QStringLiteral("app:slack")));
    QVERIFY(!model.intervention());
    QVERIFY(model.driftLevel() == DriftLevel::focused);
    QCOMPARE(model.history().today().relevantClaims, qint64(1));
    // A claim of relevance is no escape, and the time spent in Slack must not be booked as a
    // rabbit hole either.
    QCOMPARE(model.history().today().escapes, qint64(0));
    QCOMPARE(model.history().today().longestRabbitHole, qint64(0));

    rig.run(1);
    QVERIFY(model.relevance().kind() == Relevance::Kind::relevant);
    // A new session with the same words starts with it allowed.
    model.startSession(
        QStringLiteral("Report review"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    QVERIFY(model.session()->allowed.contains(QStringLiteral("app:slack")));
}

// The claim still counts for the day, but with no task there are no words to tie a rule to, so
// nothing is learned.
void TestAppModelAnswers::actuallyRelevantWithoutASession()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.actuallyRelevant();
    QCOMPARE(model.history().today().relevantClaims, qint64(1));
    QVERIFY(model.learned().rules().isEmpty());
    QVERIFY(model.relevance().kind() == Relevance::Kind::relevant);
}

// The grace period hides the card but leaves the episode open. Slack stays in front, so second 299
// is still quiet and second 300 brings a second catch, counted in both the session and the day.
void TestAppModelAnswers::fiveMoreMinutesThenCaughtAgain()
{
    AnswerRig rig;
    AppModel &model = rig.caught();
    QCOMPARE(model.session()->caught, 1);
    model.fiveMoreMinutes();
    QVERIFY(!model.intervention());
    QVERIFY(rawValue(model.driftLevel()) <= rawValue(DriftLevel::suspicious));
    QCOMPARE(model.history().today().justChecking, qint64(1));
    QVERIFY(model.detector().episode());

    rig.run(299);
    QVERIFY(!model.intervention());
    rig.run(1);
    QVERIFY(model.intervention() == InterventionKind::caught);
    QCOMPARE(model.session()->caught, 2);
    QCOMPARE(model.history().today().caught, qint64(2));
}

// Pressing twice shows the restore card twice but unlocks the achievement once. Unlike going back
// to work, this answer leaves the drift level alone.
void TestAppModelAnswers::gotDistractedTwice()
{
    AnswerRig rig;
    rig.makeSettings().setStoredAchievements(true);
    AppModel &model = rig.caught();
    // Drops the panel calls made by the catch, so the list below holds just those of the two
    // presses.
    rig.panels.calls.clear();
    const DriftLevel level = model.driftLevel();
    model.gotDistracted();
    model.gotDistracted();
    QCOMPARE(model.progress().file().unlocked.size(), 1);
    QVERIFY(model.progress().isUnlocked(QStringLiteral("ownedIt")));
    // Earned while the card is up: kept, but not announced over it.
    QVERIFY(!model.nudge());
    QVERIFY(model.newUnlocks().isEmpty());
    QVERIFY(model.intervention() == InterventionKind::restore);
    QVERIFY(model.shownIntervention() == InterventionKind::restore);
    QCOMPARE(rig.panels.calls, (QStringList { "showIntervention", "showIntervention" }));
    QVERIFY(model.driftLevel() == level);
}

QTEST_GUILESS_MAIN(TestAppModelAnswers)
#include "TestAppModelAnswers.moc"
