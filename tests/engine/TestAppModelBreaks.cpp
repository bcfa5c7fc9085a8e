/*
 * These tests follow a break from its start to its end: the countdown, the announcement,
 * extending, going back to the last task, and the coach that tells a screen break from a real one.
 * Some let the rig's clock run second by second, so that the model gathers the numbers itself.
 * Others start a break, edit a copy of its state and put it back, which reaches a given seed or
 * count at once. That second way needs a started break, since the copy is taken from it.
 */
#include "EngineFakes.h"

#include "storage/HistoryStore.h"
#include "storage/JarStore.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The id serves as the process id too, so windows with different small ids also belong to
// different processes.
FrontWindowInfo breakWindow(quint64 id, const QString &appId, const QString &name)
{
    FrontWindowInfo info;
    info.windowId = id;
    info.appId = appId;
    info.appName = name;
    info.pid = qint32(id);
    return info;
}

} // namespace

// Each test builds its own rig, so the day's counts start from zero. Qt Test runs a slot once for
// each row of the slot with the same name plus "_data".
class TestAppModelBreaks : public QObject
{
    Q_OBJECT

private slots:
    void endIsAnnouncedOnce();
    void breakOverTitle_data();
    void breakOverTitle();
    void extend_data();
    void extend();
    void extendedBreakIsAnnouncedAgain();
    void doTheThing();
    void breakEndsARunningSession();
    void jarNudge_data();
    void jarNudge();
    void suggestions_data();
    void suggestions();
    void coaching();
    void stopHotKeyDuringABreak();
    void verdictOnASiteBreak();
    void verdictOnABreakAway();
    void verdict_data();
    void verdict();
    void coachCountsDistractionsOnly_data();
    void coachCountsDistractionsOnly();
    void screenBreakIsCountedOnce_data();
    void screenBreakIsCountedOnce();
    void anotherWrapsAfterSeven();
};

// The default break is 600 seconds. The prompt, the notification and the sound come at second 600,
// not at 599. Two minutes later the timer counts upwards, nothing more is posted, and the break
// still goes on until the user ends it.
void TestAppModelBreaks::endIsAnnouncedOnce()
{
    ModelRig rig;
    rig.makeSettings().setNotificationsEnabled(true);
    AppModel &model = rig.build();
    rig.link();
    QSignalSpy posted(&model, &AppModel::notificationRequested);
    model.perform(ShortcutAction::takeBreak);
    QVERIFY(model.phase() == Phase::rest);
    QCOMPARE(model.rest()->length, 600.0);
    QCOMPARE(model.history().today().breaks, qint64(1));
    QCOMPARE(rig.sounds().at(0), rig.sound(SoundCue::breakStart));

    rig.run(599);
    QVERIFY(!model.breakPrompt());
    QCOMPARE(model.timerText(), QStringLiteral("00:01"));
    rig.run(1);
    QVERIFY(model.breakPrompt() == BreakPrompt::breakOver());
    QVERIFY(model.rest()->announcedOver);
    QCOMPARE(posted.size(), 1);
    // The signal's first argument is the title and its second the text; this checks the text.
    QCOMPARE(posted.at(0).at(1).toString(), QStringLiteral("Ready for the next thing?"));
    QCOMPARE(rig.sounds().last(), rig.sound(SoundCue::breakOver));

    rig.run(120);
    QCOMPARE(posted.size(), 1);
    QCOMPARE(model.timerText(), QStringLiteral("+02:00"));
    QVERIFY(model.phase() == Phase::rest);
}

// The rows come from the enum itself, so a new personality is tested without a change here and is
// expected to use the common title.
void TestAppModelBreaks::breakOverTitle_data()
{
    QTest::addColumn<QString>("personality");
    QTest::addColumn<QString>("title");
    for (const Personality personality : allCases<Personality>()) {
        QTest::newRow(qPrintable(toString(personality)))
            << toString(personality)
            << (personality == Personality::deadpan ? QStringLiteral("BREAK TERMINATED.")
                                                    : QStringLiteral("BREAK'S OVER."));
    }
}

void TestAppModelBreaks::breakOverTitle()
{
    QFETCH(QString, personality);
    QFETCH(QString, title);
    ModelRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setNotificationsEnabled(true);
    settings.setPersonality(*fromString<Personality>(personality));
    // One minute is enough to reach the end; the run below is exactly that long.
    settings.setBreakLengthMinutes(1);
    AppModel &model = rig.build();
    QSignalSpy posted(&model, &AppModel::notificationRequested);
    model.startBreak();
    rig.run(60);
    QCOMPARE(posted.size(), 1);
    QCOMPARE(posted.at(0).at(0).toString(), title);
}

// Extending adds 300 seconds to the planned end or to the present moment, whichever is later. At
// 480 that gives 600 + 300 = 900. At 780 the end has passed, so it gives 780 + 300 = 1080, a full
// five minutes from now. At 600 both ways agree.
void TestAppModelBreaks::extend_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<double>("length");
    QTest::newRow("two minutes left") << qint64(480) << 900.0;
    QTest::newRow("three minutes over") << qint64(780) << 1080.0;
    QTest::newRow("exactly at the end") << qint64(600) << 900.0;
}

void TestAppModelBreaks::extend()
{
    QFETCH(qint64, elapsed);
    QFETCH(double, length);
    ModelRig rig;
    AppModel &model = rig.build();
    rig.link();
    model.startBreak();
    rig.run(int(elapsed));
    model.extendBreak();
    QCOMPARE(model.rest()->length, length);
    // The flag has to be cleared, or the new end would pass without an announcement.
    QVERIFY(!model.rest()->announcedOver);
    QVERIFY(!model.breakPrompt());
    // The hide call is expected in the first row too, where the break was not over yet and no
    // prompt had come up.
    QCOMPARE(rig.panels.calls.last(), QStringLiteral("hideBreakPrompt"));
}

// The first announcement falls at 600 and the extension at 780, which moves the end to 1080. The
// second announcement is therefore due after exactly 300 more seconds.
void TestAppModelBreaks::extendedBreakIsAnnouncedAgain()
{
    ModelRig rig;
    rig.makeSettings().setNotificationsEnabled(true);
    AppModel &model = rig.build();
    QSignalSpy posted(&model, &AppModel::notificationRequested);
    model.startBreak();
    rig.run(780);
    QCOMPARE(posted.size(), 1);
    model.extendBreak();
    QCOMPARE(model.timerText(), QStringLiteral("05:00"));
    rig.run(299);
    QCOMPARE(posted.size(), 1);
    rig.run(1);
    QCOMPARE(posted.size(), 2);
    QVERIFY(model.breakPrompt() == BreakPrompt::breakOver());

    // Without a break there is nothing to extend.
    model.endBreak(false);
    model.extendBreak();
    QVERIFY(!model.rest());
}

// Ending a break with true goes back to the last task, if there is one. Essay was cut short by the
// break and not completed, yet it is the task that returns.
void TestAppModelBreaks::doTheThing()
{
    ModelRig rig;
    rig.makeSettings().setNotificationsEnabled(true);
    AppModel &model = rig.build();
    rig.link();
    // No last task: ends like "Done for now".
    model.startBreak();
    model.endBreak(true);
    QVERIFY(model.phase() == Phase::idle);
    QVERIFY(!model.session() && !model.rest());

    model.startSession(QStringLiteral("Essay"), 40, std::nullopt, TaskKind::deep, SessionOrigin::typed, std::nullopt);
    model.startBreak();
    // Watching starts only after the break has begun, so the first entry is the one posted during
    // the run.
    QSignalSpy posted(&model, &AppModel::notificationRequested);
    rig.run(600);
    QVERIFY(posted.at(0).at(1).toString().contains(QStringLiteral("Essay")));
    model.endBreak(true);
    QVERIFY(model.phase() == Phase::focus);
    QCOMPARE(model.session()->task, QStringLiteral("Essay"));
    QCOMPARE(model.session()->minutes, 40);
    // Task and length are carried over, but the kind is not: the first session was deep, the new
    // one has none.
    QVERIFY(!model.session()->kind);
    QVERIFY(!model.breakPrompt());
}

// A break taken 5 minutes into a 25 minute session drops that session. It is not counted as
// completed, the last completed one stays as it was, and the drift level goes back to focused.
void TestAppModelBreaks::breakEndsARunningSession()
{
    ModelRig rig;
    AppModel &model = rig.build();
    CompletedSession earlier;
    earlier.task = QStringLiteral("Earlier");
    model.setLastCompleted(earlier);
    model.startSession(QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    model.setDriftLevel(DriftLevel::suspicious);
    rig.run(300);
    model.startBreak();

    QVERIFY(model.phase() == Phase::rest);
    QVERIFY(!model.session());
    QVERIFY(model.lastCompleted() == earlier);
    QVERIFY(model.driftLevel() == DriftLevel::focused);
    QCOMPARE(model.history().today().sessionsCompleted, qint64(0));

    // A break during a break replaces it and counts again.
    const QDateTime first = model.rest()->startedAt;
    // Without these seconds both breaks would start at the same clock time, and the comparison
    // below could not tell them apart.
    rig.run(10);
    model.startBreak();
    QVERIFY(model.rest()->startedAt != first);
    QCOMPARE(model.history().today().breaks, qint64(2));
}

// The nudge needs all three: the setting on, the popover closed and at least one thought in the
// jar. Each row after the first breaks one of them.
void TestAppModelBreaks::jarNudge_data()
{
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("popover");
    QTest::addColumn<int>("thoughts");
    QTest::addColumn<int>("shown"); // -1: no nudge

    QTest::newRow("three waiting") << true << false << 3 << 3;
    QTest::newRow("popover open") << true << true << 3 << -1;
    QTest::newRow("jar empty") << true << false << 0 << -1;
    QTest::newRow("setting off") << false << false << 3 << -1;
}

// The popover and the jar are prepared before the break starts, because starting it is what raises
// the nudge. The nudge carries the number of thoughts waiting.
void TestAppModelBreaks::jarNudge()
{
    QFETCH(bool, setting);
    QFETCH(bool, popover);
    QFETCH(int, thoughts);
    QFETCH(int, shown);

    ModelRig rig;
    rig.makeSettings().setStoredJarAtBreak(setting);
    AppModel &model = rig.build();
    rig.link();
    rig.statusItem.showing = popover;
    for (int i = 0; i < thoughts; ++i)
        model.jar().add(QStringLiteral("thought ") + QString::number(i));
    model.startBreak();
    if (shown < 0) {
        QVERIFY(!model.nudge());
        QVERIFY(!rig.panels.calls.contains(QStringLiteral("showNudge")));
    } else {
        QVERIFY(model.nudge() == NudgeKind::jarAtBreak(shown));
        QVERIFY(model.shownNudge() == NudgeKind::jarAtBreak(shown));
        QVERIFY(model.nudgeShownAt());
        QCOMPARE(rig.panels.calls.last(), QStringLiteral("showNudge"));
    }
}

// The ideas repeat after seven seeds, as the last test shows. Seed 13 is 6 past a multiple of
// seven and 999 is 5 past one, so large seeds still find an idea. Without a break the answer is
// the same as for seed 0.
void TestAppModelBreaks::suggestions_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "Refill your water. Actually drink it.";
    QTest::newRow("13") << 13 << "Wash your face. Cold water.";
    QTest::newRow("999") << 999 << "Walk to the kitchen. No phone.";
    QTest::newRow("no break") << -1 << "Refill your water. Actually drink it.";
}

void TestAppModelBreaks::suggestions()
{
    QFETCH(int, seed);
    QFETCH(QString, text);
    ModelRig rig;
    AppModel &model = rig.build();
    if (seed >= 0) {
        model.startBreak();
        // A new break's seed is not fixed, so it is overwritten to make the text predictable.
        BreakSession rest = *model.rest();
        rest.suggestionSeed = seed;
        model.setRest(rest);
    }
    QCOMPARE(model.breakSuggestion(), text);
}

// Walks one break through both of the coach's counters, away and screen, and then checks that
// ending it books a screen break.
void TestAppModelBreaks::coaching()
{
    ModelRig rig;
    rig.makeSettings().setStoredBreakCoach(true);
    AppModel &model = rig.build();
    model.startBreak();
    // Read rather than assumed, since only the step of one matters here.
    const int seedBefore = model.rest()->suggestionSeed;
    model.nextBreakIdea();
    QCOMPARE(model.rest()->suggestionSeed, seedBefore + 1);

    // The idle time is held at 90 seconds, past the minute from which the user counts as away. All
    // 10 seconds therefore go to the away count.
    rig.idle.sinceInput = 90.0;
    rig.run(10);
    QCOMPARE(model.rest()->awaySeconds, qint64(10));
    QCOMPARE(model.rest()->screenSeconds, qint64(0));

    // Recent input puts the user back at the screen. The app is added to the distracting ones
    // while the break is already running, and that must take effect at once.
    rig.idle.sinceInput = 1.0;
    rig.settings->setDistractingApps({ { QStringLiteral("discord"), QStringLiteral("Discord") } });
    rig.front.activate(breakWindow(7, QStringLiteral("discord"), QStringLiteral("Discord")));
    rig.run(130);
    QCOMPARE(model.rest()->screenSeconds, qint64(130));
    QCOMPARE(model.rest()->screenLabel.value_or(QString()), QStringLiteral("Discord"));

    // 130 seconds on Discord are over the 120 that make a screen break, so ending the break counts
    // it.
    model.endBreak(false);
    QCOMPARE(model.history().today().screenBreaks, qint64(1));
    QVERIFY(model.breakScreenCounted());
}

// The hot key ignores a second press during a break, so one break is counted. Calling startBreak
// directly would replace the break and count again.
void TestAppModelBreaks::stopHotKeyDuringABreak()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.startSession(QStringLiteral("Essay"), 40, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    model.perform(ShortcutAction::takeBreak);
    model.perform(ShortcutAction::takeBreak); // nothing during a break
    QCOMPARE(model.history().today().breaks, qint64(1));
    model.perform(ShortcutAction::stop);
    // Stop never starts the next session.
    QVERIFY(model.phase() == Phase::idle);
    QVERIFY(!model.session());
}

namespace {

// A break with the coach on, a distracting site and a relevant editor to look at.
struct BreakCoachRig : ModelRig
{
    AppModel &startCoachedBreak(bool coach = true)
    {
        SettingsStore &s = makeSettings();
        s.setStoredBreakCoach(coach);
        s.setBrowserConsent({ { QStringLiteral("google-chrome"), 0 } });
        s.setDistractingDomains({ QStringLiteral("youtube.com") });
        s.setDistractingApps({ { QStringLiteral("discord"), QStringLiteral("Discord") } });
        s.setRelevantApps({ { QStringLiteral("code"), QStringLiteral("Code") } });
        build();
        bridge.open(QStringLiteral("google-chrome"), QStringLiteral("https://www.youtube.com/watch?v=1"));
        model->startBreak();
        return *model;
    }
    void showSite() { front.activate(breakWindow(9, QStringLiteral("google-chrome"), QStringLiteral("Chrome"))); }
    // An app from the relevant list: looking at it adds to the break's length but not to its
    // screen time.
    void showEditor() { front.activate(breakWindow(3, QStringLiteral("code"), QStringLiteral("Code"))); }
    // Seconds in which nothing is touched: the idle time grows with the clock.
    void runAway(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            // Raised before the second is run, so in second n of an untouched stretch the model
            // sees an idle time of n.
            idle.sinceInput = idle.sinceInput.value_or(0) + 1;
            run(1);
        }
    }
};

} // namespace

// The verdict turns on the share of the break spent on the site. After 60 seconds of editor and
// 120 of YouTube the share is two thirds.
void TestAppModelBreaks::verdictOnASiteBreak()
{
    BreakCoachRig rig;
    AppModel &model = rig.startCoachedBreak();
    rig.showEditor();
    rig.run(60);
    rig.showSite();
    rig.run(120);
    QCOMPARE(model.rest()->screenSeconds, qint64(120));
    QCOMPARE(model.breakVerdict().value_or(QString()), QStringLiteral("That's not a break. That's 2m of YouTube."));

    // Back at work the two minutes stop being half of the break.
    rig.showEditor();
    // Now 240 seconds have passed and 120 is exactly half, which still earns the harsher text. One
    // more second tips it over.
    rig.run(60);
    QCOMPARE(model.breakVerdict().value_or(QString()), QStringLiteral("That's not a break. That's 2m of YouTube."));
    rig.run(1);
    QCOMPARE(
        model.breakVerdict().value_or(QString()), QStringLiteral("2m of YouTube so far. Look away from the screen."));
    // 60 + 120 + 60 + 1 + 239 makes the 480 seconds below. The screen time has stayed at 120
    // through all the editor time.
    rig.run(239);
    QCOMPARE(model.rest()->startedAt.secsTo(model.now()), qint64(480));
    QCOMPARE(model.rest()->screenSeconds, qint64(120));
    QCOMPARE(
        model.breakVerdict().value_or(QString()), QStringLiteral("2m of YouTube so far. Look away from the screen."));
}

// Shows the switch from screen to away at one minute without input, and the verdict that needs two
// minutes away.
void TestAppModelBreaks::verdictOnABreakAway()
{
    BreakCoachRig rig;
    AppModel &model = rig.startCoachedBreak();
    rig.showSite();
    // The first minute without input still counts as at the screen, on the site.
    rig.runAway(59);
    QCOMPARE(model.rest()->awaySeconds, qint64(0));
    // The coach looks every other second and counts two for each look. Seconds 2 to 58 give 29
    // looks, so 58 and not 59. That is under a minute, too little for a verdict.
    QCOMPARE(model.rest()->screenSeconds, qint64(58));
    QVERIFY(!model.breakVerdict());
    rig.runAway(118);
    // The 59 looks at seconds 60 to 176 saw an idle time of at least 60, giving 118. The looks at
    // 178 and 180 then bring 122, past the 120 needed.
    QCOMPARE(model.rest()->awaySeconds, qint64(118));
    QVERIFY(!model.breakVerdict());
    rig.runAway(3);
    QCOMPARE(model.rest()->awaySeconds, qint64(122));
    QCOMPARE(model.breakVerdict().value_or(QString()), QStringLiteral("Proper break. Away from the screen. Nice."));
}

// The rows sit on both sides of each limit: 60 seconds of screen time, half of the break, and 120
// seconds away. Values such as 58 and 118 are one two-second look short of a limit.
void TestAppModelBreaks::verdict_data()
{
    QTest::addColumn<bool>("coach");
    QTest::addColumn<qint64>("screen");
    QTest::addColumn<QString>("label"); // empty: none
    QTest::addColumn<qint64>("away");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QString>("verdict"); // empty: none

    const QString label = QStringLiteral("Reddit");
    QTest::newRow("half the break") << true << qint64(60) << label << qint64(0) << qint64(120)
                                    << "That's not a break. That's 1m of Reddit.";
    QTest::newRow("less than half") << true << qint64(60) << label << qint64(0) << qint64(121)
                                    << "1m of Reddit so far. Look away from the screen.";
    // 3900 seconds is 65 minutes, shown as hours and minutes. Twice that is 7800, less than the
    // 9000 elapsed, so it gets the milder text.
    QTest::newRow("hours") << true << qint64(3900) << label << qint64(0) << qint64(9000)
                           << "1h 5m of Reddit so far. Look away from the screen.";
    // A minute of distraction outweighs even ten minutes away, so the praise is held back.
    QTest::newRow("distraction before away") << true << qint64(60) << label << qint64(600) << qint64(900)
                                             << "1m of Reddit so far. Look away from the screen.";
    QTest::newRow("under a minute, away")
        << true << qint64(58) << label << qint64(120) << qint64(300) << "Proper break. Away from the screen. Nice.";
    QTest::newRow("under a minute, not away long") << true << qint64(58) << label << qint64(118) << qint64(300) << "";
    // The site filled the whole break, but without a name there is nothing to put in the sentence,
    // so no verdict is given.
    QTest::newRow("no label") << true << qint64(60) << "" << qint64(0) << qint64(60) << "";
    // Zero is half of zero, so the share alone would already hold in the first moment. No verdict
    // may come of it.
    QTest::newRow("at the start") << true << qint64(0) << "" << qint64(0) << qint64(0) << "";
    QTest::newRow("coach off") << false << qint64(600) << label << qint64(600) << qint64(900) << "";
}

// Writes the counters and the clock directly, so long breaks need no run and odd lengths such as
// 121 seconds can be set exactly.
void TestAppModelBreaks::verdict()
{
    QFETCH(bool, coach);
    QFETCH(qint64, screen);
    QFETCH(QString, label);
    QFETCH(qint64, away);
    QFETCH(qint64, elapsed);
    QFETCH(QString, verdict);

    ModelRig rig;
    rig.makeSettings().setStoredBreakCoach(coach);
    AppModel &model = rig.build();
    QVERIFY(!model.breakVerdict());
    model.startBreak();
    BreakSession rest = *model.rest();
    rest.screenSeconds = screen;
    // The table cannot hold a missing label, so an empty one stands for it and is turned back
    // here.
    rest.screenLabel = label.isEmpty() ? std::nullopt : std::optional<QString>(label);
    rest.awaySeconds = away;
    model.setRest(rest);
    model.setNow(rest.startedAt.addSecs(elapsed));

    QCOMPARE(model.breakVerdict().value_or(QString()), verdict);
    // The comparison above treats a missing verdict and an empty one alike. This one insists that
    // it is missing.
    QCOMPARE(model.breakVerdict().has_value(), !verdict.isEmpty());
}

// Ten looks in 20 seconds, two seconds each, give 20 for the distracting app. A relevant app is
// looked at just as often but adds nothing. With the coach off the front window is not polled at
// all.
void TestAppModelBreaks::coachCountsDistractionsOnly_data()
{
    QTest::addColumn<bool>("coach");
    QTest::addColumn<QString>("front");
    QTest::addColumn<qint64>("screen");
    QTest::addColumn<int>("polls");

    // Every other second, standing for both.
    QTest::newRow("distracting app") << true << "discord" << qint64(20) << 10;
    QTest::newRow("relevant app") << true << "code" << qint64(0) << 10;
    QTest::newRow("coach off") << false << "discord" << qint64(0) << 0;
}

void TestAppModelBreaks::coachCountsDistractionsOnly()
{
    QFETCH(bool, coach);
    QFETCH(QString, front);
    QFETCH(qint64, screen);
    QFETCH(int, polls);

    BreakCoachRig rig;
    AppModel &model = rig.startCoachedBreak(coach);
    rig.front.activate(breakWindow(5, front, front));
    // Taken after the break has started and the window is in front, so only the polls of the 20
    // seconds are compared.
    const int before = rig.front.polls;
    rig.run(20);
    QCOMPARE(rig.front.polls - before, polls);
    QCOMPARE(model.rest()->screenSeconds, screen);
    QCOMPARE(model.rest()->awaySeconds, qint64(0));
    QCOMPARE(model.rest()->screenLabel.has_value(), screen > 0);
    model.endBreak(false);
    // Even the distracting row, with its 20 seconds, stays far below the 120 that make a screen
    // break.
    QCOMPARE(model.history().today().screenBreaks, qint64(0));
}

// 120 seconds is the least that counts, and 118 is one look short. With the coach off even ten
// minutes are ignored.
void TestAppModelBreaks::screenBreakIsCountedOnce_data()
{
    QTest::addColumn<bool>("coach");
    QTest::addColumn<qint64>("screen");
    QTest::addColumn<qint64>("counted");

    QTest::newRow("120 s") << true << qint64(120) << qint64(1);
    QTest::newRow("118 s") << true << qint64(118) << qint64(0);
    QTest::newRow("coach off") << false << qint64(600) << qint64(0);
}

// The count is asked for once before the break and twice during it, and ending the break asks
// again. Together they may add one at most.
void TestAppModelBreaks::screenBreakIsCountedOnce()
{
    QFETCH(bool, coach);
    QFETCH(qint64, screen);
    QFETCH(qint64, counted);

    ModelRig rig;
    rig.makeSettings().setStoredBreakCoach(coach);
    AppModel &model = rig.build();
    model.countScreenBreak(); // no break yet
    model.startBreak();
    BreakSession rest = *model.rest();
    rest.screenSeconds = screen;
    rest.screenLabel = QStringLiteral("Reddit");
    model.setRest(rest);
    model.countScreenBreak();
    model.countScreenBreak();
    model.endBreak(false);
    QCOMPARE(model.history().today().screenBreaks, counted);
}

// Eight ideas are collected, from seed 995 to 1002. Seven of them differ and the eighth is the
// first again. The seed itself keeps growing; only the choice of idea wraps.
void TestAppModelBreaks::anotherWrapsAfterSeven()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.nextBreakIdea(); // nothing without a break
    QVERIFY(!model.rest());

    model.startBreak();
    BreakSession rest = *model.rest();
    rest.suggestionSeed = 995;
    model.setRest(rest);
    QStringList shown { model.breakSuggestion() };
    for (int i = 0; i < 7; ++i) {
        model.nextBreakIdea();
        shown << model.breakSuggestion();
    }
    QCOMPARE(QSet<QString>(shown.cbegin(), shown.cend()).size(), qsizetype(7));
    QCOMPARE(shown.last(), shown.first());
    QCOMPARE(model.rest()->suggestionSeed, 1002);
}

QTEST_GUILESS_MAIN(TestAppModelBreaks)
#include "TestAppModelBreaks.moc"
