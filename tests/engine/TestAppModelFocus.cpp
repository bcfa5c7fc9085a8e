/*
 * Runs focus sessions second by second and checks what a tick makes of the window in front. The
 * window is judged relevant, distracting or neutral; the verdict books focused or drift seconds in
 * the session, the history and the plan, and feeds the detector that sets the drift level.
 * FocusRig prepares the app lists and starts the session, show() swaps the front window, and run()
 * moves the fake clock and ticks. Other cases cover what bends this path: idling, meetings,
 * allowed windows, clock jumps and changed settings.
 */
#include "EngineFakes.h"

#include "storage/HistoryStore.h"
#include "storage/PlanStore.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The same ids go into the settings lists and into the fake front windows, as the id is what ties
// a window to a list entry.
const QString focusSlack = QStringLiteral("slack");
const QString discord = QStringLiteral("discord");
const QString focusCode = QStringLiteral("code");

} // namespace

// A session on "Report" with Slack and Discord as distractions and Code in front.
struct FocusRig : ModelRig
{
    // A test may call makeSettings() beforehand: calling it again returns the same store and keeps
    // what was set. The two app lists are the exception, since they are overwritten here. Zero
    // minutes start an open timer.
    AppModel &startReport(int minutes = 25, const QString &task = QStringLiteral("Report"))
    {
        SettingsStore &s = makeSettings();
        s.setDistractingApps({ { focusSlack, QStringLiteral("Slack") }, { discord, QStringLiteral("Discord") } });
        s.setRelevantApps({ { focusCode, QStringLiteral("Code") } });
        // A test that has to fill the plan first builds the model itself; building again would
        // throw that model away.
        if (!model)
            build();
        // Code comes to the front before the session starts, so the first tick already has a
        // relevant window to judge.
        front.activate(frontWindowInfo(1, focusCode, QStringLiteral("Code"), QStringLiteral("report.md")));
        model->startSession(task, minutes, std::nullopt, std::nullopt, SessionOrigin::justGo, std::nullopt);
        return *model;
    }
    // A new id stands for another window. To change just the title, call it again with the same
    // id, as windowStillInFrontIsJudgedAfresh does.
    void show(quint64 id, const QString &appId, const QString &name, const QString &title = QString())
    {
        front.activate(frontWindowInfo(id, appId, name, title));
    }
};

class TestAppModelFocus : public QObject
{
    Q_OBJECT

private slots:
    void idleThreshold_data();
    void idleThreshold();
    void focusSecondsReachHistoryAndPlan();
    void incidentsAndStreaks();
    void siteIsCountedWithoutTheBrowser();
    void driftLevelFollowsTheDetector();
    void honestSessionNeverEscalates();
    void meetingPausesEverythingButTheClock();
    void completesOnTime();
    void clockSetBackLengthensNothing_data();
    void clockSetBackLengthensNothing();
    void allowedWindowIsNeitherFocusNorDrift();
    void debugLog();
    void windowStillInFrontIsJudgedAfresh();
    void browserConsentHint();
    void breakReminder();
    void restorePointFollowsWork();
    void badInput();
};

void TestAppModelFocus::idleThreshold_data()
{
    QTest::addColumn<double>("sinceInput");
    QTest::addColumn<bool>("counted");
    QTest::newRow("119.9 s") << 119.9 << true;
    QTest::newRow("120 s") << 120.0 << false;
    QTest::newRow("unknown") << -1.0 << true;
}

void TestAppModelFocus::idleThreshold()
{
    QFETCH(double, sinceInput);
    QFETCH(bool, counted);
    FocusRig rig;
    // The table column holds a plain double, so a negative number stands in for "unknown" and
    // becomes an empty optional here.
    rig.idle.sinceInput = sinceInput < 0 ? std::nullopt : std::optional<double>(sinceInput);
    AppModel &model = rig.startReport();
    rig.show(2, focusSlack, QStringLiteral("Slack"));
    // Twenty seconds on Slack are more than the 13 that lift the drift level in
    // driftLevelFollowsTheDetector, so the check on the level at the end really separates the two
    // outcomes.
    rig.run(20);
    const qint64 expected = counted ? 20 : 0;
    QCOMPARE(model.session()->driftSeconds, expected);
    QCOMPARE(model.session()->contexts.value(QStringLiteral("Slack")), expected);
    QCOMPARE(model.history().today().driftSeconds, expected);
    // An idle user does not drift further.
    QVERIFY((model.driftLevel() == DriftLevel::focused) == !counted);
}

// The session is started as "report" and the plan item is called "Report", so the link between
// them must ignore case. From then on a focused second is booked in four places: the session, its
// context, the day and the plan item.
void TestAppModelFocus::focusSecondsReachHistoryAndPlan()
{
    FocusRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredDailyPlan(true);
    settings.setStoredTaskKinds(true);
    // Built ahead of startReport(), because the item must be in the plan by the time the session
    // starts and looks for it.
    rig.build();
    rig.model->plan().add(QStringLiteral("Report"), 25, TaskKind::deep);
    AppModel &model = rig.startReport(25, QStringLiteral("report"));
    QVERIFY(model.session()->planItemID);
    rig.run(90);
    QCOMPARE(model.session()->focusedSeconds, qint64(90));
    QCOMPARE(model.session()->contexts.value(QStringLiteral("Code")), qint64(90));
    const DayStats today = model.history().today();
    QCOMPARE(today.focusSeconds, qint64(90));
    // No kind is passed to startSession(), so the deep booking can only come from the linked plan
    // item. value(0) yields 0 when the map is empty, which makes the test fail cleanly instead of
    // crashing.
    QCOMPARE(today.deepFocus.values().value(0), qint64(90));
    QCOMPARE(model.plan().item(model.session()->planItemID)->spent, qint64(90));

    // Plan switched off: nothing more reaches the item.
    settings.setStoredDailyPlan(false);
    rig.run(10);
    // The link stays on the session and the item can still be read; just the booking has stopped,
    // so 90 does not become 100.
    QCOMPARE(model.plan().item(model.session()->planItemID)->spent, qint64(90));
}

// An incident begins when the distraction changes, even with no work in between: Slack, Discord,
// Slack makes two for Slack and one for Discord. The streak counts seconds on the current
// distraction and starts over with the next one.
void TestAppModelFocus::incidentsAndStreaks()
{
    FocusRig rig;
    AppModel &model = rig.startReport();
    rig.run(5);
    rig.show(2, focusSlack, QStringLiteral("Slack"));
    rig.run(30);
    QCOMPARE(model.distractionStreak(), 30);
    DayStats today = model.history().today();
    QCOMPARE(today.distractions.value(QStringLiteral("Slack")).count, qint64(1));
    QCOMPARE(today.distractions.value(QStringLiteral("Slack")).seconds, qint64(30));
    QCOMPARE(today.distractions.value(QStringLiteral("Slack")).bundleID.value_or(QString()), focusSlack);
    // Entered from Code.
    QCOMPARE(today.gateways.value(QStringLiteral("Code")), qint64(1));
    QCOMPARE(model.lastDistractionLabel().value_or(QString()), QStringLiteral("Slack"));

    rig.show(3, discord, QStringLiteral("Discord"));
    rig.run(1);
    // Starts again at 1, not 31: Discord is a different distraction from the 30 seconds of Slack
    // before it.
    QCOMPARE(model.distractionStreak(), 1);
    rig.show(4, focusSlack, QStringLiteral("Slack"));
    rig.run(1);
    today = model.history().today();
    QCOMPARE(today.distractions.value(QStringLiteral("Slack")).count, qint64(2));
    QCOMPARE(today.distractions.value(QStringLiteral("Discord")).count, qint64(1));

    // A relevant second ends the run; coming back is a new incident.
    rig.show(5, focusCode, QStringLiteral("Code"));
    rig.run(1);
    QCOMPARE(model.distractionStreak(), 0);
    QVERIFY(!model.lastDistractionKey());
    rig.show(6, focusSlack, QStringLiteral("Slack"));
    rig.run(1);
    QCOMPARE(model.history().today().distractions.value(QStringLiteral("Slack")).count, qint64(3));
    // 30 + 1 + 1 on the first three visits and 1 on the last make 33. The second spent in Code is
    // left out.
    QCOMPARE(model.session()->driftSeconds, qint64(33));
}

void TestAppModelFocus::siteIsCountedWithoutTheBrowser()
{
    FocusRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setBrowserConsent({ { QStringLiteral("google-chrome"), 0 } });
    settings.setDistractingDomains({ QStringLiteral("youtube.com") });
    AppModel &model = rig.startReport();
    // The address is opened in the bridge before the window comes to the front, so the first tick
    // can already judge the site.
    rig.bridge.open(QStringLiteral("google-chrome"), QStringLiteral("https://www.youtube.com/watch?v=1"));
    rig.show(9, QStringLiteral("google-chrome"), QStringLiteral("Chrome"), QStringLiteral("Video"));
    rig.run(3);
    QVERIFY(model.relevance().isDistracting());
    // Read from the model and used as the key below, so the test does not depend on how the label
    // is spelled.
    const QString label = model.relevance().label();
    QCOMPARE(model.currentLabel(), label);
    const DistractionStat stat = model.history().today().distractions.value(label);
    QCOMPARE(stat.count, qint64(1));
    QCOMPARE(stat.seconds, qint64(3));
    QVERIFY(!stat.bundleID);
    QVERIFY(!model.browserNeedingConsent());
}

// A second on Slack adds a point. After 12 seconds the score is still below 12.6, and the 13th
// second crosses it.
void TestAppModelFocus::driftLevelFollowsTheDetector()
{
    FocusRig rig;
    AppModel &model = rig.startReport();
    QSignalSpy levels(&model, &AppModel::driftLevelChanged);
    rig.show(2, focusSlack, QStringLiteral("Slack"));
    rig.run(12);
    QVERIFY(model.driftLevel() == DriftLevel::focused);
    rig.run(1); // 13 points against 12.6
    QVERIFY(model.driftLevel() == DriftLevel::suspicious);
    QVERIFY(model.isSuspicious());
    QCOMPARE(toString(model.mood()), QStringLiteral("suspicious"));
    rig.run(30);
    QVERIFY(model.driftLevel() == DriftLevel::caught);
    // Suspicious was the first change and caught the last, so three signals mean that one more
    // level was passed on the way, with no repeats.
    QCOMPARE(levels.size(), 3);
}

// The task name itself marks the session as honest. The level stays at focused for 200 seconds,
// far beyond the 43 that end in caught above, while drift seconds and the incident are still
// booked.
void TestAppModelFocus::honestSessionNeverEscalates()
{
    FocusRig rig;
    rig.makeSettings().setSurprises(true);
    AppModel &model = rig.startReport(25, QStringLiteral("procrastinating"));
    QVERIFY(model.session()->honest);
    rig.show(2, focusSlack, QStringLiteral("Slack"));
    rig.run(200);
    QVERIFY(model.driftLevel() == DriftLevel::focused);
    QCOMPARE(model.session()->driftSeconds, qint64(200));
    QCOMPARE(model.history().today().distractions.value(QStringLiteral("Slack")).count, qint64(1));
}

void TestAppModelFocus::meetingPausesEverythingButTheClock()
{
    FocusRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredCalendarSync(true);
    // The calendar step, every fifth tick, keeps a meeting only while the calendar has it.
    CalendarEvent standup;
    standup.identifier = QStringLiteral("standup");
    standup.title = QStringLiteral("Standup");
    // The meeting starts exactly when setInMeeting() is called below, after 20 seconds, and ends
    // long after the session does.
    standup.start = rig.clock.now().addSecs(20);
    standup.end = rig.clock.now().addSecs(3600);
    rig.calendar.calendar = { standup };
    AppModel &model = rig.startReport(2);
    rig.show(2, focusSlack, QStringLiteral("Slack"));
    rig.run(20);
    // The drift has to be under way first; otherwise the checks that the meeting clears it would
    // hold without any work being done.
    QVERIFY(model.driftLevel() != DriftLevel::focused);
    QVERIFY(model.detector().episode());
    CalendarBlock meeting;
    meeting.title = QStringLiteral("Standup");
    model.setInMeeting(meeting);
    // Comparing the whole session with this copy shows that no focused second, drift second or
    // context was booked during the meeting.
    const FocusSession before = *model.session();
    rig.run(1);
    QVERIFY(model.relevance() == Relevance::neutral());
    QVERIFY(model.driftLevel() == DriftLevel::focused);
    QVERIFY(!model.detector().episode());
    rig.run(50);
    QVERIFY(model.session() == before);
    // 20 + 1 + 50 + 49 seconds make the full two minutes. The session completes on time, so the
    // meeting has not stopped its timer.
    rig.run(49);
    QVERIFY(model.phase() == Phase::complete);

    // With the pause setting off the meeting is ignored.
    settings.setCalendarPausesMeetings(false);
    model.startSession(QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    rig.run(3);
    // Slack is still in front and the meeting is still in the calendar, yet all three seconds
    // count as drift.
    QCOMPARE(model.session()->driftSeconds, qint64(3));
}

// 25 minutes are 1500 seconds: still in focus after 1499, complete on the next tick without anyone
// calling completeSession().
void TestAppModelFocus::completesOnTime()
{
    FocusRig rig;
    AppModel &model = rig.startReport(25);
    rig.run(1499);
    QVERIFY(model.phase() == Phase::focus);
    rig.run(1);
    QVERIFY(model.phase() == Phase::complete);
    QCOMPARE(model.lastCompleted()->minutes, 25);
    QCOMPARE(model.history().today().sessionsCompleted, qint64(1));

    // An open timer never runs out, even when the user is away the whole time.
    rig.idle.sinceInput = 5000.0;
    model.startSession(QString(), 0, std::nullopt, std::nullopt, SessionOrigin::justGo, std::nullopt);
    rig.run(3 * 3600);
    QVERIFY(model.phase() == Phase::focus);
    // From an hour on the text gains an hours part; below that it is minutes and seconds, as in
    // "00:10". The timer goes on while the user is idle, but no focused time is booked.
    QCOMPARE(model.timerText(), QStringLiteral("3:00:00"));
    QCOMPARE(model.session()->focusedSeconds, qint64(0));
}

// The first column picks the branch in the test. "session" is not compared with anything there: it
// is what remains when no other name matches.
void TestAppModelFocus::clockSetBackLengthensNothing_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<qint64>("step");
    QTest::newRow("session, an hour back") << "session" << qint64(3600);
    QTest::newRow("session, a day back") << "session" << qint64(86400);
    QTest::newRow("break, an hour back") << "break" << qint64(3600);
    QTest::newRow("wrap-up held back by Keep working") << "wrap-up" << qint64(3600);
    QTest::newRow("quiet after an offer") << "quiet" << qint64(3600);
    QTest::newRow("costume preview") << "preview" << qint64(3600);
    QTest::newRow("eye pokes") << "pokes" << qint64(3600);
}

// The clock set back (by hand, or by a time server) in the middle of a 25-minute session or a
// 10-minute break, or of a wait: what runs ends when it would have, but for the second of the
// step itself.
void TestAppModelFocus::clockSetBackLengthensNothing()
{
    QFETCH(QString, what);
    QFETCH(qint64, step);
    FocusRig rig;
    // Pokes are answered only with surprises on.
    rig.makeSettings().setSurprises(what == u"pokes");
    AppModel &model = rig.startReport(25);

    if (what == u"pokes") {
        // Nine quick pokes, then the clock goes back an hour: they lie in the future, and must
        // not make a run with a poke five seconds later.
        for (int i = 0; i < AppModel::pokesToAnswer - 1; ++i) {
            // advance() moves by whole seconds, so the tenths between pokes are set directly.
            rig.clock.set(rig.clock.now().addMSecs(100));
            QVERIFY(!model.eyePoked());
        }
        // If the nine old pokes still counted, the next one would complete the run and be
        // answered. After the jump their times lie almost an hour ahead.
        rig.clock.advance(-step);
        rig.run(1);
        rig.clock.advance(5);
        QVERIFY(!model.eyePoked());
        // Nor without a tick between the step and the poke.
        rig.clock.advance(5);
        for (int i = 0; i < AppModel::pokesToAnswer - 1; ++i) {
            rig.clock.set(rig.clock.now().addMSecs(100));
            QVERIFY(!model.eyePoked());
        }
        // No tick has had a chance to notice the jump this time, so eyePoked() itself must
        // disregard pokes that lie in the future.
        rig.clock.advance(-step);
        QVERIFY(!model.eyePoked());
        return;
    }

    // The waits: how long each has left, before the step and after it.
    std::function<std::optional<QDateTime>()> until;
    // Each branch starts one wait and leaves a function that reads its deadline from the model
    // again on every call. A stored value would go stale, because the model moves the deadline
    // when the clock goes back.
    if (what == u"wrap-up") {
        model.keepWorking();
        until = [&model] { return model.workday().endSnoozedUntil; };
    } else if (what == u"quiet") {
        model.workday().quietUntil = model.now().addSecs(WorkdayEngine::quietAfterOffer);
        until = [&model] { return model.workday().quietUntil; };
    } else if (what == u"preview") {
        model.previewSurprise(Occasion::christmas);
        until = [&model] { return model.previewUntil(); };
    }
    // For a session or a break no function was set, so the test carries on with the timers further
    // down.
    if (until) {
        rig.run(5);
        QVERIFY(until());
        const qint64 left = model.now().secsTo(*until());
        rig.clock.advance(-step);
        rig.run(1);
        QVERIFY(until());
        // The time left is the same to the second. With an hour's step the clock stands 3599
        // seconds earlier after the tick, so the deadline must have moved back by 3599 too.
        QCOMPARE(model.now().secsTo(*until()), left);
        if (what == u"preview") {
            // The preview is also run to its end, to show that the shifted deadline still expires.
            rig.run(int(left));
            QCOMPARE(model.previewUntil(), std::nullopt);
        }
        return;
    }

    const bool onBreak = what == u"break";
    if (onBreak)
        model.perform(ShortcutAction::takeBreak);
    const int length = onBreak ? 600 : 1500;
    rig.run(300);
    rig.clock.advance(-step);
    // The tick that finds the clock set back counts no second.
    rig.run(length - 300);
    QVERIFY(onBreak ? !model.breakPrompt() : model.phase() == Phase::focus);
    rig.run(1);
    if (onBreak)
        QVERIFY(model.breakPrompt() == BreakPrompt::breakOver());
    else
        QVERIFY(model.phase() == Phase::complete);
    // A clock that moves on counts as time gone by.
    if (!onBreak) {
        model.startSession(QString(), 0, std::nullopt, std::nullopt, SessionOrigin::justGo, std::nullopt);
        rig.run(10);
        rig.clock.advance(-step);
        rig.run(1);
        QCOMPARE(model.timerText(), QStringLiteral("00:10"));
        rig.clock.advance(600);
        rig.run(1);
        // 10 seconds before the jump, 600 skipped and 1 from the tick make 611 seconds, or 10:11.
        // Unlike a step back, a step forward is not taken out again.
        QCOMPARE(model.timerText(), QStringLiteral("10:11"));
    }
}

void TestAppModelFocus::allowedWindowIsNeitherFocusNorDrift()
{
    FocusRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredAllowedWindowsOn(true);
    // Start of the current local hour, in minutes since midnight: at 14:37 this is 840, and the
    // window runs from 840 to 900. It therefore holds the rig's time whatever the hour.
    const int minute = QDateTime(rig.clock.now()).toLocalTime().time().hour() * 60;
    AllowedWindow lunch { QUuid::createUuid(), QStringLiteral("app:slack"), QStringLiteral("Slack"), minute,
        minute + 60 };
    settings.setAllowedWindows({ lunch });
    AppModel &model = rig.startReport();
    rig.show(2, focusSlack, QStringLiteral("Slack"));
    rig.run(30);
    QVERIFY(model.relevance() == Relevance::neutral());
    QVERIFY(model.allowedNow() == lunch);
    // A neutral verdict alone does book focused time, as badInput shows. The zero here comes from
    // the allowance, which keeps the time out of both counts.
    QCOMPARE(model.session()->focusedSeconds, qint64(0));
    QCOMPARE(model.session()->driftSeconds, qint64(0));
    QVERIFY(model.driftLevel() == DriftLevel::focused);

    rig.show(3, focusCode, QStringLiteral("Code"));
    rig.run(1);
    // The allowance belongs to the window in front, so it is gone on the first tick with Code, and
    // that second already counts as focus.
    QVERIFY(!model.allowedNow());
    QCOMPARE(model.session()->focusedSeconds, qint64(1));
}

// An entry is added when the window or the verdict changes, not per tick: an hour on one file
// leaves a single entry. The newest entry comes first.
void TestAppModelFocus::debugLog()
{
    FocusRig rig;
    AppModel &model = rig.startReport(0);
    rig.run(3600);
    QCOMPARE(model.debugEvents().size(), 1);
    QCOMPARE(model.debugEvents().first().verdict, QStringLiteral("relevant"));
    QCOMPARE(model.debugEvents().first().detail, QStringLiteral("report.md"));
    rig.show(2, focusSlack, QStringLiteral("Slack"), QStringLiteral("general"));
    rig.run(1);
    QCOMPARE(model.debugEvents().first().verdict, QStringLiteral("distracting \u00B7 Slack"));
    QCOMPARE(model.debugEvents().first().app, QStringLiteral("Slack"));

    for (int i = 0; i < 100; ++i) {
        rig.show(2, focusSlack, QStringLiteral("Slack"), QStringLiteral("channel ") + QString::number(i));
        // Ticks without moving the clock. The window id stays the same too, so the new title alone
        // is what adds an entry.
        model.tick();
    }
    // Code, Slack and the 100 channels would make 102 entries. The list is cut at 80, dropping the
    // oldest ones from its end.
    QCOMPARE(model.debugEvents().size(), 80);
    QCOMPARE(model.debugEvents().first().detail, QStringLiteral("channel 99"));
}

void TestAppModelFocus::windowStillInFrontIsJudgedAfresh()
{
    // The verdict on a window that stays in front is kept between seconds; each of its inputs
    // changing on its own must still show on the next second.
    FocusRig rig;
    AppModel &model = rig.startReport();
    rig.show(2, discord, QStringLiteral("Discord"));
    rig.run(3);
    QVERIFY(model.relevance().isDistracting());

    // The lists change: Discord is no longer a distraction.
    rig.makeSettings().setDistractingApps({ { focusSlack, QStringLiteral("Slack") } });
    // No window event happens before this tick, so the new verdict can only come from noticing
    // that the list has changed.
    rig.run(1);
    QVERIFY(model.relevance() == Relevance::neutral());

    // Slack, allowed for this session by the user's answer, stays allowed.
    rig.show(3, focusSlack, QStringLiteral("Slack"));
    rig.run(2);
    QVERIFY(model.relevance().isDistracting());
    // The answer applies to what is in front at that moment. Slack is still on the list of
    // distractions and must be outweighed by it.
    model.actuallyRelevant();
    rig.run(2);
    QVERIFY(model.relevance() == Relevance::relevant());

    // The window's title names the task.
    rig.show(4, discord, QStringLiteral("Discord"), QStringLiteral("general"));
    // The setter replaces the whole list, so Discord is a distraction again and Slack no longer
    // is.
    rig.makeSettings().setDistractingApps({ { discord, QStringLiteral("Discord") } });
    rig.run(1);
    QVERIFY(model.relevance().isDistracting());
    // The id is unchanged and just the title differs. It contains "report", which matches the task
    // "Report" regardless of case and wins over the entry in the distraction list.
    rig.show(4, discord, QStringLiteral("Discord"), QStringLiteral("the report draft"));
    rig.run(1);
    QVERIFY(model.relevance() == Relevance::relevant());
}

// A browser in front without consent is reported by its app id. With domain tracking off there is
// no address to ask for, so the hint goes away on the next tick; siteIsCountedWithoutTheBrowser
// shows the same with consent given.
void TestAppModelFocus::browserConsentHint()
{
    FocusRig rig;
    AppModel &model = rig.startReport();
    rig.bridge.open(QStringLiteral("google-chrome"), QStringLiteral("https://example.org/"));
    rig.show(9, QStringLiteral("google-chrome"), QStringLiteral("Chrome"), QStringLiteral("Example"));
    rig.run(1);
    QCOMPARE(model.browserNeedingConsent().value_or(QString()), QStringLiteral("google-chrome"));
    rig.settings->setTrackBrowserDomains(false);
    rig.run(1);
    QVERIFY(!model.browserNeedingConsent());
}

// Uses an open timer, because a 25-minute session would be complete before the 50 minutes are
// reached. The prompt appears on second 3000 and not one earlier.
void TestAppModelFocus::breakReminder()
{
    FocusRig rig;
    AppModel &model = rig.startReport(0);
    rig.link();
    rig.run(50 * 60 - 1);
    QVERIFY(!model.breakPrompt());
    rig.run(1);
    QVERIFY(model.breakPrompt() == BreakPrompt::reminder(0, 50));
    QCOMPARE(rig.panels.calls.last(), QStringLiteral("showBreakPrompt"));
}

void TestAppModelFocus::restorePointFollowsWork()
{
    FocusRig rig;
    AppModel &model = rig.startReport();
    rig.run(2);
    // Two seconds of work are enough to set the place to return to.
    QCOMPARE(model.restorePoint()->snapshot.bundleID, focusCode);
    rig.show(2, focusSlack, QStringLiteral("Slack"));
    rig.run(5);
    // A distraction never becomes the place to return to.
    QCOMPARE(model.restorePoint()->snapshot.bundleID, focusCode);
}

void TestAppModelFocus::badInput()
{
    // "Just go" with no task, a zero-minute open timer, nothing ever in front, and a clock that
    // jumps both ways: every second still ticks through without a crash.
    FocusRig rig;
    rig.makeSettings();
    AppModel &model = rig.build();
    model.startSession(QString(), 0, std::nullopt, std::nullopt, SessionOrigin::justGo, std::nullopt);
    rig.run(10);
    QVERIFY(!model.context());
    QCOMPARE(model.session()->focusedSeconds, qint64(10)); // booked by the neutral verdict
    rig.clock.advance(-7200);
    rig.run(5);
    // The step back moved the session's start with it; the tick that found it counts nothing.
    QCOMPARE(model.timerText(), QStringLiteral("00:14"));
    // Two days forward do not end an open timer: with zero minutes there is no end to reach.
    rig.clock.advance(86400 * 2);
    rig.run(5);
    QVERIFY(model.phase() == Phase::focus);

    // Ended in its first second.
    model.startSession(QStringLiteral("Quick"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    model.endSession(false);
    QVERIFY(model.phase() == Phase::idle);
    // One and not two: today() follows the clock, and the first session was booked before the
    // two-day jump.
    QCOMPARE(model.history().today().sessionsStarted, qint64(1));
}

QTEST_GUILESS_MAIN(TestAppModelFocus)
#include "TestAppModelFocus.moc"
