#include "EngineFakes.h"

#include "storage/DayKey.h"
#include "storage/HistoryStore.h"

#include <QTest>

#include <time.h>

Q_DECLARE_METATYPE(NudgeKind)

namespace {

const QString routineSlack = QStringLiteral("slack");
const QString routineCode = QStringLiteral("code");
const QString routineFiles = QStringLiteral("files");

QDateTime routineMonday(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 3, 9), QTime(hour, minute, second), Qt::UTC);
}

} // namespace

// Work hours on (Monday to Friday, 09:00 to 17:30), Code relevant and Slack distracting, Code in
// front, the panels and the status item linked.
struct RoutineRig : ModelRig
{
    RoutineRig()
    {
        SettingsStore &s = makeSettings();
        s.setStoredWorkHours(true);
        s.setRelevantApps({ { routineCode, QStringLiteral("Code") } });
        s.setDistractingApps({ { routineSlack, QStringLiteral("Slack") } });
        show(1, routineCode, QStringLiteral("Code"));
    }
    AppModel &start()
    {
        build();
        link();
        return *model;
    }
    void show(quint64 id, const QString &appId, const QString &name)
    {
        front.activate(frontWindowInfo(id, appId, name));
    }
    // Puts the clock `seconds` before `moment` such that the tick landing on it is an even one,
    // when the workday rules run.
    void approachEvenTick(const QDateTime &moment, int seconds = 10)
    {
        if ((model->ticks() + seconds) % 2 != 0)
            ++seconds;
        clock.set(moment.addSecs(-seconds));
        leadIn = seconds;
    }
    bool nudgeIs(NudgeKind::Kind kind) const { return model->nudge() && model->nudge()->kind == kind; }
    // Quits and starts again on the same settings file, the clock where it was.
    AppModel &relaunch()
    {
        model->setPanels(nullptr);
        model->setStatusItem(nullptr);
        model.reset();
        settings.reset();
        defaults = std::make_unique<UserDefaults>(storage.configFolder() + QStringLiteral("/settings.json"));
        return start();
    }

    int leadIn = 0;
};

class TestAppModelRoutine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void workdayFromMorningToWrapUp();
    void driftCheckOutsideASession();
    void offerCarriesTheGuess();
    void timeOuts_data();
    void timeOuts();
    void ignoredOffer_data();
    void ignoredOffer();
    void gatesHoldTheRulesBack_data();
    void gatesHoldTheRulesBack();
    void afterHours_data();
    void afterHours();
    void modeGate();
    void theMorningWaitsForTheOnboarding();
    void onceADayHoldsAcrossLaunches_data();
    void onceADayHoldsAcrossLaunches();
};

void TestAppModelRoutine::initTestCase()
{
    // Work hours, weekdays and day keys are local time; the rig's clock is UTC, so make local
    // time UTC too, whatever the machine's zone. Each test file runs as its own process.
    qputenv("TZ", "UTC");
    tzset();
}

void TestAppModelRoutine::workdayFromMorningToWrapUp()
{
    RoutineRig rig;
    AppModel &model = rig.start();

    // The first run of the rules, on the second tick, is the morning check-in.
    rig.run(1);
    QVERIFY(!model.nudge());
    rig.run(1);
    QCOMPARE(model.nudge(), NudgeKind::morning());
    // Left alone, it stays five minutes; meanwhile the rules count nothing.
    rig.run(299);
    QVERIFY(rig.nudgeIs(NudgeKind::Kind::morning));
    QCOMPARE(model.workday().relevantFor, 0.0);
    rig.run(1);
    QCOMPARE(model.now(), routineMonday(9, 5, 2));
    QVERIFY(!model.nudge());
    // The way is clear on that very tick.
    QCOMPARE(model.workday().relevantFor, 2.0);

    // Three minutes of relevant work bring the offer, with the guess.
    rig.run(177);
    QVERIFY(!model.nudge());
    rig.run(1);
    QCOMPARE(model.now(), routineMonday(9, 8));
    QVERIFY(rig.nudgeIs(NudgeKind::Kind::offer));
    QCOMPARE(model.nudge()->guess.task, QStringLiteral("Work in Code"));

    // Ignored for 25 s, it goes, and half an hour of quiet follows, even on a distraction.
    rig.run(24);
    QVERIFY(model.nudge());
    rig.run(1);
    QVERIFY(!model.nudge());
    QCOMPARE(model.workday().quietUntil, std::optional(routineMonday(9, 38, 25)));
    rig.show(2, routineSlack, QStringLiteral("Slack"));
    for (int i = 0; i < 1800; ++i) {
        rig.run(1);
        QVERIFY2(!model.nudge(), qPrintable(model.now().toString(Qt::ISODate)));
    }
    // Distracted time kept counting through the quiet: the question comes at once after it.
    rig.run(1);
    QCOMPARE(model.nudge(), NudgeKind::driftCheck(QStringLiteral("Slack")));
    rig.run(59);
    QVERIFY(model.nudge());
    rig.run(1);
    QVERIFY(!model.nudge());

    // Fifteen minutes of work in a session make the day worth a wrap-up.
    rig.show(3, routineCode, QStringLiteral("Code"));
    model.startSession(QStringLiteral("Report"), 15, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    rig.run(15 * 60);
    QVERIFY(model.phase() == Phase::complete);
    QVERIFY(model.history().today().focusSeconds >= 600);

    // The working day ends at 17:30.
    rig.approachEvenTick(routineMonday(17, 30));
    rig.run(rig.leadIn - 1);
    QVERIFY(!model.nudge());
    rig.run(1);
    QCOMPARE(model.nudge(), NudgeKind::endOfDay());
    rig.run(299);
    QVERIFY(model.nudge());
    rig.run(1);
    QVERIFY(!model.nudge());
    // Once a day.
    rig.run(120);
    rig.clock.set(routineMonday(19, 0));
    rig.run(20);
    QVERIFY(!model.nudge());
}

void TestAppModelRoutine::driftCheckOutsideASession()
{
    RoutineRig rig;
    rig.makeSettings().setMorningPrompt(false);
    AppModel &model = rig.start();
    rig.show(2, routineSlack, QStringLiteral("Slack"));
    rig.run(119);
    QVERIFY(!model.nudge());
    rig.run(1);
    QCOMPARE(model.nudge(), NudgeKind::driftCheck(QStringLiteral("Slack")));
    QCOMPARE(model.nudgeShownAt(), std::optional(routineMonday(9, 2)));
}

void TestAppModelRoutine::offerCarriesTheGuess()
{
    RoutineRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setMorningPrompt(false);
    settings.setStoredGuessTask(true);
    AppModel &model = rig.start();
    model.history().addRecentTask(QStringLiteral("Quarterly report"));
    FrontWindowInfo editor = frontWindowInfo(4, routineCode, QStringLiteral("Code"));
    editor.title = QStringLiteral("quarterly report.md - Code");
    rig.front.activate(editor);

    rig.run(179);
    QVERIFY(!model.nudge());
    // The start screen's guess is kept current all along.
    QVERIFY(model.guess());
    const TaskGuess guessed = *model.guess();
    rig.run(1);
    QCOMPARE(model.nudge(), NudgeKind::offer(guessed));
    QVERIFY(guessed.task != QStringLiteral("Work in Code"));
}

void TestAppModelRoutine::timeOuts_data()
{
    QTest::addColumn<NudgeKind>("kind");
    QTest::addColumn<int>("seconds");
    GuestVisit visit;
    QTest::newRow("offer") << NudgeKind::offer(TaskGuess { QStringLiteral("Report"), false, std::nullopt }) << 25;
    QTest::newRow("driftCheck") << NudgeKind::driftCheck(QStringLiteral("Slack")) << 60;
    QTest::newRow("checkIn") << NudgeKind::checkIn(QStringLiteral("Report"), 30) << 30;
    QTest::newRow("stuck") << NudgeKind::stuck(6) << 60;
    QTest::newRow("jarAtBreak") << NudgeKind::jarAtBreak(2) << 25;
    QTest::newRow("calendarStarted") << NudgeKind::calendarStarted(QStringLiteral("Focus"), routineMonday(10, 0)) << 25;
    QTest::newRow("achievement") << NudgeKind::achievement(QStringLiteral("ownedIt"), std::nullopt) << 8;
    QTest::newRow("guest") << NudgeKind::guest(visit) << 14;
    QTest::newRow("paperclip letter") << NudgeKind::paperclip(PaperclipTip::letter) << 45;
    QTest::newRow("paperclip found") << NudgeKind::paperclip(PaperclipTip::found) << 25;
    QTest::newRow("morning") << NudgeKind::morning() << 300;
    QTest::newRow("endOfDay") << NudgeKind::endOfDay() << 300;
}

void TestAppModelRoutine::timeOuts()
{
    QFETCH(NudgeKind, kind);
    QFETCH(int, seconds);
    RoutineRig rig;
    AppModel &model = rig.start();
    // Time-outs run whatever the workday mode says: here the rules are held back by quiet.
    rig.makeSettings().setStoredWorkHours(false);
    model.setFocusFilterQuiet(true);
    rig.run(1);
    // Raised the way a step raises it: a moment after its tick read the clock. The time-out
    // counts whole ticks from that tick, not from the later moment.
    const QDateTime tickStart = rig.clock.now();
    rig.clock.set(tickStart.addMSecs(400));
    model.showNudge(kind);
    rig.clock.set(tickStart);
    rig.run(seconds - 1);
    QCOMPARE(model.nudge(), std::optional(kind));
    rig.panels.calls.clear();
    rig.run(1);
    QVERIFY(!model.nudge());
    QCOMPARE(rig.panels.calls, QStringList { QStringLiteral("hideNudge") });
    // The card fades out with its content.
    QCOMPARE(model.shownNudge(), kind);
    QVERIFY(model.phase() == Phase::idle);
}

void TestAppModelRoutine::ignoredOffer_data()
{
    QTest::addColumn<bool>("autoStart");
    QTest::newRow("autoStartOffers on") << true;
    QTest::newRow("autoStartOffers off") << false;
}

void TestAppModelRoutine::ignoredOffer()
{
    QFETCH(bool, autoStart);
    RoutineRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setMorningPrompt(false);
    settings.setAutoStartOffers(autoStart);
    settings.setDefaultMinutes(40);
    AppModel &model = rig.start();
    rig.run(180);
    QVERIFY(rig.nudgeIs(NudgeKind::Kind::offer));
    const QDateTime shown = model.now();
    rig.run(24);
    QVERIFY(rig.nudgeIs(NudgeKind::Kind::offer));
    rig.run(1);
    QVERIFY(!model.nudge());

    if (autoStart) {
        QVERIFY(model.phase() == Phase::focus);
        QCOMPARE(model.session()->task, QStringLiteral("Work in Code"));
        QCOMPARE(model.session()->minutes, 40);
        QVERIFY(model.session()->origin == SessionOrigin::guessed);
        return;
    }
    QVERIFY(model.phase() == Phase::idle);
    QCOMPARE(model.workday().quietUntil, std::optional(shown.addSecs(25 + 1800)));
    // The counters start again from nothing, and half an hour passes without an offer or a
    // question, drifting or working.
    QCOMPARE(model.workday().relevantFor, 0.0);
    QCOMPARE(model.workday().distractedFor, 0.0);
    bool asked = false;
    for (int i = 0; i < 1799; ++i) {
        if (i == 600)
            rig.show(2, routineSlack, QStringLiteral("Slack"));
        if (i == 1200)
            rig.show(3, routineCode, QStringLiteral("Code"));
        if (i == 1790)
            rig.show(4, routineFiles, QStringLiteral("Files"));
        rig.run(1);
        asked = asked || model.nudge();
    }
    QVERIFY(!asked);
    // The quiet is over and there was work enough, but a neutral window carries no guess.
    rig.run(2);
    QVERIFY(!model.nudge());
    QVERIFY(model.workday().relevantFor >= 180);
    QVERIFY(model.guess());
    rig.show(3, routineCode, QStringLiteral("Code"));
    rig.run(2);
    QCOMPARE(model.nudge(),
        std::optional(NudgeKind::offer(TaskGuess { QStringLiteral("Work in Code"), false, std::nullopt })));
}

void TestAppModelRoutine::gatesHoldTheRulesBack_data()
{
    QTest::addColumn<QString>("gate");
    QTest::newRow("a nudge") << QStringLiteral("nudge");
    QTest::newRow("an intervention card") << QStringLiteral("intervention");
    QTest::newRow("the popover") << QStringLiteral("popover");
    QTest::newRow("the onboarding") << QStringLiteral("onboarding");
    QTest::newRow("focus filter quiet") << QStringLiteral("quiet");
}

void TestAppModelRoutine::gatesHoldTheRulesBack()
{
    QFETCH(QString, gate);
    RoutineRig rig;
    rig.makeSettings().setMorningPrompt(false);
    AppModel &model = rig.start();
    const auto hold = [&](bool on) {
        if (gate == QLatin1String("nudge"))
            on ? model.showNudge(NudgeKind::jarAtBreak(1)) : model.dismissNudge();
        else if (gate == QLatin1String("intervention"))
            on ? model.present(InterventionKind::caught) : model.closeIntervention();
        else if (gate == QLatin1String("popover"))
            rig.statusItem.showing = on;
        else if (gate == QLatin1String("onboarding"))
            model.setOnboardingOpen(on);
        else
            model.setFocusFilterQuiet(on);
    };

    hold(true);
    rig.run(20);
    QVERIFY(!rig.nudgeIs(NudgeKind::Kind::offer));
    // Not counted while held: the counters neither grow nor decay.
    QCOMPARE(model.workday().relevantFor, 0.0);
    if (gate == QLatin1String("popover")) {
        // The start screen's guess is fresh while the popover is open.
        QCOMPARE(model.guess()->task, QStringLiteral("Work in Code"));
    }
    hold(false);
    rig.run(178);
    QVERIFY(!model.nudge());
    rig.run(2);
    QVERIFY(rig.nudgeIs(NudgeKind::Kind::offer));
}

// Full coach picked during work hours: the check-in comes once the onboarding and then the
// popover it opens are gone, not over them.
void TestAppModelRoutine::theMorningWaitsForTheOnboarding()
{
    RoutineRig rig;
    AppModel &model = rig.start();
    model.setOnboardingOpen(true);
    rig.run(30);
    QVERIFY(!model.nudge());
    model.setOnboardingOpen(false);
    rig.statusItem.showing = true;
    rig.run(30);
    QVERIFY(!model.nudge());
    rig.statusItem.showing = false;
    rig.run(2);
    QCOMPARE(model.nudge(), NudgeKind::morning());
}

void TestAppModelRoutine::afterHours_data()
{
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<int>("workStart");
    QTest::addColumn<int>("workEnd");
    QTest::addColumn<bool>("dayOff");
    QTest::addColumn<qint64>("focusSeconds");
    QTest::addColumn<double>("sinceInput");
    QTest::addColumn<bool>("inSession");
    QTest::addColumn<bool>("wrapUp");

    const QDateTime saturday(QDate(2026, 3, 14), QTime(17, 45), Qt::UTC);
    QTest::newRow("17:29") << routineMonday(17, 29) << 540 << 1050 << false << qint64(900) << 0.0 << false << false;
    QTest::newRow("17:30") << routineMonday(17, 30) << 540 << 1050 << false << qint64(900) << 0.0 << false << true;
    QTest::newRow("19:29") << routineMonday(19, 29, 59) << 540 << 1050 << false << qint64(900) << 0.0 << false << true;
    QTest::newRow("19:30") << routineMonday(19, 30) << 540 << 1050 << false << qint64(900) << 0.0 << false << false;
    QTest::newRow("day off") << routineMonday(17, 45) << 540 << 1050 << true << qint64(900) << 0.0 << false << false;
    QTest::newRow("saturday") << saturday << 540 << 1050 << false << qint64(900) << 0.0 << false << false;
    QTest::newRow("overnight schedule") << routineMonday(6, 30) << 1320 << 360 << false << qint64(900) << 0.0 << false
                                        << false;
    QTest::newRow("599 s worked") << routineMonday(17, 45) << 540 << 1050 << false << qint64(599) << 0.0 << false << false;
    QTest::newRow("600 s worked") << routineMonday(17, 45) << 540 << 1050 << false << qint64(600) << 0.0 << false << true;
    QTest::newRow("away") << routineMonday(17, 45) << 540 << 1050 << false << qint64(900) << 120.0 << false << false;
    QTest::newRow("nearly away") << routineMonday(17, 45) << 540 << 1050 << false << qint64(900) << 119.0 << false << true;
    QTest::newRow("idle time unknown") << routineMonday(17, 45) << 540 << 1050 << false << qint64(900) << -1.0 << false
                                       << true;
    QTest::newRow("during a session") << routineMonday(17, 45) << 540 << 1050 << false << qint64(900) << 0.0 << true << true;
}

void TestAppModelRoutine::afterHours()
{
    QFETCH(QDateTime, at);
    QFETCH(int, workStart);
    QFETCH(int, workEnd);
    QFETCH(bool, dayOff);
    QFETCH(qint64, focusSeconds);
    QFETCH(double, sinceInput);
    QFETCH(bool, inSession);
    QFETCH(bool, wrapUp);

    RoutineRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setMorningPrompt(false);
    settings.setWorkStart(workStart);
    settings.setWorkEnd(workEnd);
    if (dayOff)
        settings.setMutedDay(DayKey::of(at));
    AppModel &model = rig.start();
    // One odd tick first, so that the rules run once, at the moment of the row.
    rig.run(1);
    model.history().updateToday([&](DayStats &day) { day.focusSeconds = focusSeconds; });
    if (inSession)
        model.startSession(QStringLiteral("Report"), 0, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    rig.idle.sinceInput = sinceInput < 0 ? std::nullopt : std::optional<double>(sinceInput);
    rig.clock.set(at.addSecs(-1));
    rig.run(1);
    QCOMPARE(model.now(), at);
    QCOMPARE(model.nudge() == NudgeKind::endOfDay(), wrapUp);
    QCOMPARE(model.workday().endDay.has_value(), wrapUp);
}

void TestAppModelRoutine::modeGate()
{
    // Work hours off: nothing is looked at outside a session.
    RoutineRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredWorkHours(false);
    AppModel &model = rig.start();
    const int polls = rig.front.polls;
    rig.run(10);
    QCOMPARE(rig.front.polls, polls);
    QVERIFY(!model.nudge());

    // The Focus filter the user follows reporting work opens the gate, outside the schedule too,
    // but never gives after hours.
    settings.setStoredFocusFilter(true);
    model.setFocusFilterWork(true);
    rig.clock.set(routineMonday(17, 50));
    model.history().updateToday([](DayStats &day) { day.focusSeconds = 900; });
    rig.run(2);
    QVERIFY(rig.front.polls > polls);
    QCOMPARE(model.nudge(), NudgeKind::morning());
    QVERIFY(!model.workday().endDay);

    // Quiet shuts it again.
    model.dismissNudge();
    model.setFocusFilterQuiet(true);
    const int quietPolls = rig.front.polls;
    rig.run(400);
    QCOMPARE(rig.front.polls, quietPolls);
    QVERIFY(!model.nudge());
}

QTEST_GUILESS_MAIN(TestAppModelRoutine)
#include "TestAppModelRoutine.moc"

void TestAppModelRoutine::onceADayHoldsAcrossLaunches_data()
{
    QTest::addColumn<QDateTime>("shown");
    QTest::addColumn<NudgeKind>("nudge");
    QTest::addColumn<QDateTime>("relaunched");
    QTest::addColumn<bool>("again");
    QTest::newRow("morning, later that day") << routineMonday(9, 0) << NudgeKind::morning() << routineMonday(11, 0) << false;
    QTest::newRow("morning, the next day") << routineMonday(9, 0) << NudgeKind::morning() << routineMonday(9, 0).addDays(1)
                                          << true;
    QTest::newRow("wrap-up, later that evening") << routineMonday(17, 30) << NudgeKind::endOfDay() << routineMonday(18, 0)
                                                 << false;
}

// The morning check-in and the wrap-up come once a day, however often Zy is started that day.
void TestAppModelRoutine::onceADayHoldsAcrossLaunches()
{
    QFETCH(QDateTime, shown);
    QFETCH(NudgeKind, nudge);
    QFETCH(QDateTime, relaunched);
    QFETCH(bool, again);
    RoutineRig rig;
    if (nudge.kind == NudgeKind::Kind::endOfDay) {
        // A day worth wrapping up: fifteen minutes of work.
        rig.makeSettings().setMorningPrompt(false);
        AppModel &model = rig.start();
        model.startSession(QStringLiteral("Report"), 15, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
        rig.run(15 * 60);
    } else {
        rig.start();
    }
    rig.approachEvenTick(shown);
    rig.run(rig.leadIn + 2);
    QVERIFY(rig.nudgeIs(nudge.kind));
    rig.model->dismissNudge();

    // Quit as Zy quits, saving everything.
    rig.model->persistAll();
    rig.clock.set(relaunched);
    AppModel &model = rig.relaunch();
    rig.run(4);
    QCOMPARE(rig.nudgeIs(nudge.kind), again);
    QVERIFY(model.workday().morningDay || model.workday().endDay);
}
