/*
 * Tests the workday side of the app model: whether a moment counts as work time and what line says
 * so, and what the workday's nudge cards do when they are shown and answered. The status test sets
 * hours, filter and day off from a table row and reads two answers at one given moment. The others
 * mostly show a nudge, fill in its text as the user would, call the action that answers it, and
 * then check phase, session, settings and the fakes' records. The text has to be set after the
 * nudge is shown, because showing one replaces it.
 */
#include "EngineFakes.h"

#include "storage/HistoryStore.h"
#include "storage/PlanStore.h"
#include "MetaTypes.h"

#include <QTest>

#include <ctime>

namespace {

// Monday 9 March 2026 and Saturday 14 March, in the zone the test fixes.
QDateTime workdayMonday(int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, 9), QTime(hour, minute), Qt::UTC);
}
QDateTime saturday(int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, 14), QTime(hour, minute), Qt::UTC);
}

// The work-hours settings of one row: Monday to Friday, 9:00 to 17:30, lunch 12:00 to 13:00.
struct Hours
{
    bool workHours = true;
    // Times are minutes since midnight: 540 is 9:00, 1050 is 17:30 and 780 is 13:00. Lunch starts
    // at 720, 12:00, in every row; workdayStatus() sets that itself.
    int start = 540;
    int end = 1050;
    bool lunch = true;
    int lunchEnd = 780;
    // The Focus filter followed, and what it last said.
    bool filter = false;
    bool filterWork = false;
    bool filterQuiet = false;
    // The quiet came from a script alone, not from the desktop's Do Not Disturb.
    bool quietByScript = false;
    // The day off: "today", "yesterday" or none.
    QString off;
};

QString dayKey(const QDateTime &moment)
{
    return HistoryStore::dayKey(moment);
}

} // namespace

// Lets Hours be a column of test data. The macro has to stand outside any namespace and after the
// complete type.
Q_DECLARE_METATYPE(Hours)

class TestAppModelWorkday : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void workdayStatus_data();
    void workdayStatus();
    void morningLine_data();
    void morningLine();
    void otherNudgesComeWithAnEmptyLine();
    void noNudgeOverAnInterventionCard();
    void nudgeWithoutPanelsStillChimes();
    void offerAcceptedAfterItsCardTimedOut();
    void morningStart();
    void dayOffAndBack();
    void clockOut_data();
    void clockOut();
    void keepWorkingHoldsTheWrapUpBackHalfAnHour();
    void stuckSetStep_data();
    void stuckSetStep();
};

void TestAppModelWorkday::initTestCase()
{
    // Minutes of the day, weekdays and day keys are local: the rig's UTC clock reads the same
    // on every machine only in UTC.
    qputenv("TZ", "UTC");
    tzset();
}

// The rows show an order of precedence: a day off beats quiet, quiet beats the filter's word that
// it is work, and that word beats the hours. A start counts as inside and an end as outside, so
// 9:00 is work, 13:00 is work again and 17:30 is over.
void TestAppModelWorkday::workdayStatus_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<Hours>("hours");
    QTest::addColumn<std::optional<QString>>("line");
    QTest::addColumn<bool>("workTime");

    const Hours usual;
    const auto until = std::optional<QString>(QStringLiteral("Workday until 17:30."));
    QTest::newRow("before the start") << workdayMonday(8, 59) << usual
                                      << std::optional<QString>(QStringLiteral("Workday starts 9:00.")) << false;
    QTest::newRow("at the start") << workdayMonday(9) << usual << until << true;
    QTest::newRow("lunch") << workdayMonday(12, 30) << usual << std::optional<QString>(QStringLiteral("Lunch until 13:00."))
                           << false;
    QTest::newRow("after lunch") << workdayMonday(13) << usual << until << true;
    QTest::newRow("at the end") << workdayMonday(17, 30) << usual << std::optional<QString>(QStringLiteral("Workday's over."))
                                << false;
    QTest::newRow("saturday") << saturday(10) << usual << std::optional<QString>(QStringLiteral("Not a work day."))
                              << false;
    // The day is looked at before the lunch break, or this would read "Lunch until 13:00."
    QTest::newRow("saturday at lunch time")
        << saturday(12, 30) << usual << std::optional<QString>(QStringLiteral("Not a work day.")) << false;
    Hours noLunch;
    noLunch.lunch = false;
    QTest::newRow("no lunch break") << workdayMonday(12, 30) << noLunch << until << true;
    Hours lateLunch;
    // 785 is 13 times 60 plus 5. The minute is padded to two digits, the hour is not, as 9:00
    // above shows.
    lateLunch.lunchEnd = 785;
    QTest::newRow("lunch end with a zero minute")
        << workdayMonday(13, 2) << lateLunch << std::optional<QString>(QStringLiteral("Lunch until 13:05.")) << false;
    Hours toMidnight;
    // 1440 is 24:00, just past the last minute of the day; it reads as 0:00 and still counts as
    // later than 20:00.
    toMidnight.end = 1440;
    QTest::newRow("an end at midnight") << workdayMonday(20) << toMidnight
                                        << std::optional<QString>(QStringLiteral("Workday until 0:00.")) << true;

    Hours off;
    off.workHours = false;
    QTest::newRow("work hours off") << workdayMonday(10) << off << std::optional<QString>() << false;
    // Without work hours there is no line to show, but the filter's word still makes it work time,
    // so the two answers can differ.
    Hours offFilterWork = off;
    offFilterWork.filter = true;
    offFilterWork.filterWork = true;
    QTest::newRow("work hours off, the filter says work")
        << workdayMonday(20) << offFilterWork << std::optional<QString>() << true;

    Hours filterWork;
    filterWork.filter = true;
    filterWork.filterWork = true;
    // The line names 17:30 although it is 20:00: the filter turns the moment into work time and
    // the usual text goes with it.
    QTest::newRow("the filter says work in the evening") << workdayMonday(20) << filterWork << until << true;
    QTest::newRow("the filter says work on a saturday") << saturday(10) << filterWork << until << true;
    Hours filterWorkIgnored = filterWork;
    filterWorkIgnored.filter = false;
    QTest::newRow("the filter's work, not followed")
        << workdayMonday(20) << filterWorkIgnored << std::optional<QString>(QStringLiteral("Workday's over.")) << false;
    Hours quiet;
    quiet.filter = true;
    quiet.filterQuiet = true;
    const auto quietLine = std::optional<QString>(QStringLiteral("Do Not Disturb says quiet. I'm not watching."));
    QTest::newRow("the filter asks for quiet") << workdayMonday(10) << quiet << quietLine << false;
    Hours quietAndWork = quiet;
    quietAndWork.filterWork = true;
    QTest::newRow("quiet beats work") << workdayMonday(10) << quietAndWork << quietLine << false;
    Hours scriptQuiet = quiet;
    scriptQuiet.quietByScript = true;
    QTest::newRow("a script asks for quiet")
        << workdayMonday(10) << scriptQuiet << std::optional<QString>(QStringLiteral("A script says quiet. I'm not watching."))
        << false;
    Hours scriptQuietIgnored = scriptQuiet;
    scriptQuietIgnored.filter = false;
    QTest::newRow("a script's quiet, not followed") << workdayMonday(10) << scriptQuietIgnored << until << true;
    Hours quietIgnored = quiet;
    quietIgnored.filter = false;
    QTest::newRow("quiet, not followed") << workdayMonday(10) << quietIgnored << until << true;

    Hours dayOff;
    dayOff.off = QStringLiteral("today");
    const auto offLine = std::optional<QString>(QStringLiteral("Day off. I'm not watching."));
    QTest::newRow("day off") << workdayMonday(10) << dayOff << offLine << false;
    Hours dayOffQuiet = quiet;
    dayOffQuiet.off = QStringLiteral("today");
    QTest::newRow("day off and quiet") << workdayMonday(10) << dayOffQuiet << offLine << false;
    Hours dayOffAtWork = filterWork;
    dayOffAtWork.off = QStringLiteral("today");
    QTest::newRow("day off, the filter says work") << workdayMonday(10) << dayOffAtWork << offLine << false;
    // The stored day is compared with the moment's own day, so yesterday's key has no effect and
    // need not be cleared.
    Hours yesterdayOff;
    yesterdayOff.off = QStringLiteral("yesterday");
    QTest::newRow("yesterday was off") << workdayMonday(10) << yesterdayOff << until << true;

    // 1320 is 22:00 and 360 is 6:00. An end before the start means the shift runs over midnight:
    // 23:00 and 3:00 are inside, while 7:00 is not and already points to the evening's start.
    Hours night;
    night.start = 1320;
    night.end = 360;
    night.lunch = false;
    QTest::newRow("night shift, late") << workdayMonday(23) << night
                                       << std::optional<QString>(QStringLiteral("Workday until 6:00.")) << true;
    QTest::newRow("night shift, small hours")
        << workdayMonday(3) << night << std::optional<QString>(QStringLiteral("Workday until 6:00.")) << true;
    QTest::newRow("night shift, morning")
        << workdayMonday(7) << night << std::optional<QString>(QStringLiteral("Workday starts 22:00.")) << false;
    // Friday's night runs into Saturday, but the moment's own day decides.
    QTest::newRow("night shift, saturday's small hours")
        << saturday(3) << night << std::optional<QString>(QStringLiteral("Not a work day.")) << false;
}

void TestAppModelWorkday::workdayStatus()
{
    QFETCH(QDateTime, when);
    QFETCH(Hours, hours);
    QFETCH(std::optional<QString>, line);
    QFETCH(bool, workTime);

    ModelRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredWorkHours(hours.workHours);
    // Days are numbered from Sunday as 1, so 2 to 6 is Monday to Friday.
    settings.setWorkDays({ 2, 3, 4, 5, 6 });
    settings.setWorkStart(hours.start);
    settings.setWorkEnd(hours.end);
    settings.setLunchBreak(hours.lunch);
    settings.setLunchStart(720);
    settings.setLunchEnd(hours.lunchEnd);
    // Keyed by the row's moment and not by the rig's clock, since the model is moved to that
    // moment below.
    if (hours.off == u"today")
        settings.setMutedDay(dayKey(when));
    else if (hours.off == u"yesterday")
        settings.setMutedDay(dayKey(when.addDays(-1)));
    settings.setStoredFocusFilter(hours.filter);
    AppModel &model = rig.build();
    model.applyFocusFilter(hours.filterWork, hours.filterQuiet, hours.quietByScript);
    model.setNow(when);

    QCOMPARE(model.workdayStatus(), line);
    QCOMPARE(model.isWorkTime(), workTime);
}

// Each source is used only when the ones before it are empty: the line for today, then the
// breadcrumb's next step, then the first open item of the plan. Empty means no characters at all,
// so a single space wins over the crumb, and the text is not trimmed. Turning the plan off removes
// just the last source.
void TestAppModelWorkday::morningLine_data()
{
    QTest::addColumn<QString>("tomorrowFirst");
    QTest::addColumn<QString>("crumbNext");
    QTest::addColumn<bool>("dailyPlan");
    QTest::addColumn<QString>("line");

    const QString tomorrow = QStringLiteral("  Send the report ");
    const QString next = QStringLiteral("Fix the chart");
    QTest::newRow("tomorrow's line, as written") << tomorrow << next << true << tomorrow;
    QTest::newRow("a blank line still counts") << QStringLiteral(" ") << next << true << QStringLiteral(" ");
    QTest::newRow("then the crumb's next step") << QString() << next << true << next;
    QTest::newRow("then today's first open item") << QString() << QString() << true << QStringLiteral("Plan intro");
    QTest::newRow("the plan only while it is on") << QString() << QString() << false << QString();
    QTest::newRow("the crumb also with the plan off") << QString() << next << false << next;
}

void TestAppModelWorkday::morningLine()
{
    QFETCH(QString, tomorrowFirst);
    QFETCH(QString, crumbNext);
    QFETCH(bool, dailyPlan);
    QFETCH(QString, line);

    ModelRig rig;
    rig.makeSettings().setTomorrowFirst(tomorrowFirst);
    rig.settings->setStoredDailyPlan(dailyPlan);
    AppModel &model = rig.build();
    rig.link();
    rig.run(1);
    // A finished item stands first, so taking the first item instead of the first open one would
    // give "Done already".
    model.plan().add(QStringLiteral("Done already"), 0, std::nullopt);
    model.plan().markDone(model.plan().today().first().id);
    model.plan().add(QStringLiteral("Plan intro"), 0, std::nullopt);
    model.plan().add(QStringLiteral("Plan outro"), 0, std::nullopt);
    if (!crumbNext.isEmpty())
        model.plan().leave(Breadcrumb { QStringLiteral("Chart"), Outcome::partly, crumbNext, rig.clock.now() });
    // Leftover text must go even when no source has a line, as in the row with the plan off and no
    // crumb.
    model.setNudgeText(QStringLiteral("left from before"));

    model.showNudge(NudgeKind::morning());

    QCOMPARE(model.nudgeText(), line);
    QVERIFY(model.nudge() == NudgeKind::morning());
    QVERIFY(model.shownNudge() == NudgeKind::morning());
}

void TestAppModelWorkday::otherNudgesComeWithAnEmptyLine()
{
    ModelRig rig;
    // There is a line for today, so the empty text below shows that a stuck nudge does not take it
    // over as the morning card does.
    rig.makeSettings().setTomorrowFirst(QStringLiteral("Send the report"));
    AppModel &model = rig.build();
    rig.link();
    rig.run(1);
    model.setNudgeText(QStringLiteral("left from before"));

    const NudgeKind stuck = NudgeKind::stuck(12);
    model.showNudge(stuck);

    QVERIFY(model.nudge() == stuck);
    QVERIFY(model.shownNudge() == stuck);
    QCOMPARE(model.nudgeText(), QString());
    QCOMPARE(model.nudgeShownAt(), std::optional<QDateTime>(rig.clock.now()));
    QCOMPARE(rig.panels.calls, QStringList { QStringLiteral("showNudge") });
    QCOMPARE(rig.sounds(), QStringList { rig.sound(SoundCue::nudge) });
}

void TestAppModelWorkday::noNudgeOverAnInterventionCard()
{
    ModelRig rig;
    rig.makeSettings().setTomorrowFirst(QStringLiteral("Send the report"));
    AppModel &model = rig.build();
    rig.link();
    rig.run(1);
    model.setIntervention(InterventionKind::caught);
    const NudgeKind shown = NudgeKind::endOfDay();
    // Values from an earlier card. They must survive, so showNudge() has to give up before it
    // changes anything.
    model.setShownNudge(shown);
    model.setNudgeText(QStringLiteral("kept"));

    model.showNudge(NudgeKind::morning());

    QVERIFY(!model.nudge());
    QVERIFY(model.shownNudge() == shown);
    QCOMPARE(model.nudgeText(), QStringLiteral("kept"));
    QVERIFY(!model.nudgeShownAt());
    QVERIFY(rig.panels.calls.isEmpty());
    QVERIFY(rig.sounds().isEmpty());
}

void TestAppModelWorkday::nudgeWithoutPanelsStillChimes()
{
    ModelRig rig;
    AppModel &model = rig.build();
    // link() is left out here, which leaves the model without panels. The nudge is still recorded
    // and heard once.
    rig.run(1);

    model.showNudge(NudgeKind::jarAtBreak(2));

    QVERIFY(model.nudge() == NudgeKind::jarAtBreak(2));
    QCOMPARE(rig.sounds(), QStringList { rig.sound(SoundCue::nudge) });
}

void TestAppModelWorkday::offerAcceptedAfterItsCardTimedOut()
{
    ModelRig rig;
    rig.makeSettings().setDefaultMinutes(35);
    AppModel &model = rig.build();
    rig.link();
    rig.run(1);
    const QUuid item = QUuid::createUuid();
    model.showNudge(NudgeKind::offer(TaskGuess { QStringLiteral("Write intro"), true, item }));
    // Gone from the screen but still the card the panel fades out with.
    model.dismissNudge();

    // Has to go by the card last shown, as dismissNudge() has already taken the nudge itself away.
    // The offer names no length, so the session gets the default of 35 minutes.
    model.acceptOffer();

    QVERIFY(model.phase() == Phase::focus);
    QCOMPARE(model.session()->task, QStringLiteral("Write intro"));
    QCOMPARE(model.session()->minutes, 35);
    QVERIFY(model.session()->origin == SessionOrigin::guessed);

    // Any other card accepts nothing.
    model.endSession(false);
    // The session was ended first so that the phase is idle; if the morning card were taken for an
    // offer, it would be focus again.
    model.showNudge(NudgeKind::morning());
    model.acceptOffer();
    QVERIFY(model.phase() == Phase::idle);
}

void TestAppModelWorkday::morningStart()
{
    ModelRig rig;
    rig.makeSettings().setTomorrowFirst(QStringLiteral("Write intro"));
    AppModel &model = rig.build();
    rig.link();
    rig.run(1);
    model.showNudge(NudgeKind::morning());

    // Nothing typed: the card stays and so does the line for today.
    model.setNudgeText(QStringLiteral("  \n"));
    model.morningStart();
    QVERIFY(model.phase() == Phase::idle);
    QVERIFY(model.nudge());
    QCOMPARE(rig.settings->tomorrowFirst(), QStringLiteral("Write intro"));

    // The number at the end becomes the length: the task is "Write intro" and the minutes are 45.
    // Once the session has started, the line for today is used up and cleared.
    model.setNudgeText(QStringLiteral("Write intro 45"));
    model.morningStart();
    QVERIFY(model.phase() == Phase::focus);
    QCOMPARE(model.session()->task, QStringLiteral("Write intro"));
    QCOMPARE(model.session()->minutes, 45);
    QVERIFY(model.session()->origin == SessionOrigin::typed);
    QVERIFY(!model.nudge());
    QCOMPARE(rig.settings->tomorrowFirst(), QString());
    // Written through to the stored settings, not only held in memory.
    QCOMPARE(SettingsStore(*rig.defaults).tomorrowFirst(), QString());
}

void TestAppModelWorkday::dayOffAndBack()
{
    ModelRig rig;
    rig.makeSettings().setStoredWorkHours(true);
    AppModel &model = rig.build();
    rig.link();
    rig.run(1);
    const QString today = dayKey(rig.clock.now());
    model.showNudge(NudgeKind::morning());
    // Taken before the day off, because earlier steps may have refreshed the status item too; the
    // check asks for more, not for an exact number.
    const int refreshes = rig.statusItem.refreshes;

    model.takeDayOff();
    QCOMPARE(rig.settings->mutedDay(), today);
    QVERIFY(model.isDayOff());
    QVERIFY(!model.nudge());
    QVERIFY(rig.panels.calls.endsWith(QStringLiteral("hideNudge")));
    QVERIFY(rig.statusItem.refreshes > refreshes);
    QCOMPARE(model.workdayStatus(), std::optional<QString>(QStringLiteral("Day off. I'm not watching.")));

    // Over by itself at midnight.
    rig.clock.set(QDateTime(QDate(2026, 3, 10), QTime(0, 0), Qt::UTC));
    // The tick brings the model to the new day. The stored key then no longer matches, so nobody
    // has to end the day off.
    rig.run(1);
    QVERIFY(!model.isDayOff());

    // Back on the same day: not off, and no morning check-in again.
    model.takeDayOff();
    QVERIFY(model.isDayOff());
    // Emptied so that the last check can pass only if backOnToday() fills it in. A morning already
    // marked for today is what keeps the check-in from coming again.
    model.workday().morningDay.reset();
    model.backOnToday();
    QCOMPARE(rig.settings->mutedDay(), QString());
    QVERIFY(!model.isDayOff());
    QCOMPARE(model.workday().morningDay, std::optional<QString>(dayKey(rig.clock.now())));
}

void TestAppModelWorkday::clockOut_data()
{
    QTest::addColumn<bool>("inSession");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("tomorrowFirst");

    QTest::newRow("during a session") << true << QStringLiteral("  Send the report\n")
                                      << QStringLiteral("Send the report");
    // Blank text does not keep the earlier line: it is trimmed to nothing and replaces "an old
    // line" from the setup.
    QTest::newRow("idle, nothing for tomorrow") << false << QStringLiteral(" \n ") << QString();
}

void TestAppModelWorkday::clockOut()
{
    QFETCH(bool, inSession);
    QFETCH(QString, typed);
    QFETCH(QString, tomorrowFirst);

    ModelRig rig;
    rig.makeSettings().setStoredWorkHours(true);
    rig.settings->setTomorrowFirst(QStringLiteral("an old line"));
    // With breadcrumbs on an ordinary stop would go on to the wrap-up form.
    rig.settings->setStoredBreadcrumbs(true);
    AppModel &model = rig.build();
    rig.link();
    rig.clock.set(workdayMonday(17, 35));
    rig.run(1);
    if (inSession) {
        model.startSession(
            QStringLiteral("Write intro"), 45, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
        rig.run(60);
    }
    model.showNudge(NudgeKind::endOfDay());
    model.setNudgeText(typed);

    model.clockOut();

    QVERIFY(model.phase() == Phase::idle);
    QVERIFY(!model.session());
    // The session ends without a completed one to look back on, and the phase goes straight to
    // idle instead of the wrap-up form.
    QVERIFY(!model.lastCompleted());
    QCOMPARE(rig.settings->tomorrowFirst(), tomorrowFirst);
    // Clocking out marks the rest of today as a day off, which is why the status line below reads
    // as it does after takeDayOff().
    QCOMPARE(rig.settings->mutedDay(), dayKey(rig.clock.now()));
    QVERIFY(!model.nudge());
    QCOMPARE(model.workdayStatus(), std::optional<QString>(QStringLiteral("Day off. I'm not watching.")));
}

void TestAppModelWorkday::keepWorkingHoldsTheWrapUpBackHalfAnHour()
{
    ModelRig rig;
    rig.makeSettings().setStoredWorkHours(true);
    AppModel &model = rig.build();
    rig.link();
    // One second early, because run(1) moves the clock on by one: 17:39:59 becomes 17:40:00, and
    // the half hour can be checked to the second.
    rig.clock.set(workdayMonday(17, 40).addSecs(-1));
    rig.run(1);
    QCOMPARE(model.now(), workdayMonday(17, 40));
    const QString today = dayKey(model.now());
    // Stands for a wrap-up that the rules have already brought today, as the card here is put up
    // by hand. keepWorking() has to clear the mark, or the card could not come again after the
    // snooze.
    model.workday().endDay = today;
    model.showNudge(NudgeKind::endOfDay());

    model.keepWorking();

    QVERIFY(!model.nudge());
    QCOMPARE(model.workday().endSnoozedUntil, std::optional<QDateTime>(workdayMonday(18, 10)));
    QVERIFY(!model.workday().endDay);

    // The rules hold the wrap-up back until 18:10 and may bring it once more then.
    WorkdayEngine::Input input;
    input.dayKey = today;
    input.afterHours = true;
    input.workedToday = true;
    // The engine is asked directly, with everything but the time the same: at 18:09 the snooze
    // still holds, at 18:10 it is over, so the end moment itself is free again.
    input.now = workdayMonday(18, 9);
    QVERIFY(!model.workday().tick(input, 2));
    input.now = workdayMonday(18, 10);
    QVERIFY(model.workday().tick(input, 2) == NudgeKind::endOfDay());
}

// Whatever was typed, the card goes away. Text that is not empty once trimmed replaces the
// session's step; a blank one leaves "old step" in place, and without a session none is started.
void TestAppModelWorkday::stuckSetStep_data()
{
    QTest::addColumn<bool>("inSession");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("step");

    QTest::newRow("a step, trimmed") << true << QStringLiteral("  open the outline \n")
                                     << QStringLiteral("open the outline");
    QTest::newRow("a blank step keeps the old one") << true << QStringLiteral(" \n") << QStringLiteral("old step");
    QTest::newRow("no session") << false << QStringLiteral("open the outline") << QString();
}

void TestAppModelWorkday::stuckSetStep()
{
    QFETCH(bool, inSession);
    QFETCH(QString, typed);
    QFETCH(QString, step);

    ModelRig rig;
    AppModel &model = rig.build();
    rig.link();
    rig.run(1);
    if (inSession) {
        model.startSession(QStringLiteral("Write intro"), 45, QStringLiteral("old step"), std::nullopt,
            SessionOrigin::typed, std::nullopt);
    }
    model.showNudge(NudgeKind::stuck(10));
    model.setNudgeText(typed);

    model.stuckSetStep();

    QVERIFY(!model.nudge());
    QVERIFY(rig.panels.calls.endsWith(QStringLiteral("hideNudge")));
    if (inSession)
        QCOMPARE(model.session()->step, std::optional<QString>(step));
    else
        QVERIFY(!model.session());
}

QTEST_GUILESS_MAIN(TestAppModelWorkday)
#include "TestAppModelWorkday.moc"
