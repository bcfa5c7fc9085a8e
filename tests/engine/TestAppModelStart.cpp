/*
 * Checks what AppModel does when a focus session begins, from typed text, the draft, a plan item
 * or a quick capture. A ModelRig puts a fake clock, front window, panels, status item and sound
 * list around the model, and its build() returns the model under test. Starts go through
 * startSession() directly, through startFromDraft(), or through handleCapture(), which may turn a
 * note into a start. The tests then read the results back from the model, its history and jar, and
 * from the calls the fakes recorded. Settings that matter from the outset are written before
 * build(), and link() comes before any check on panels or the status item.
 */
#include "EngineFakes.h"

#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a front window whose pid is taken from the window id. The title is filled in each time,
// so an empty title in the model's context means that the model dropped it, not that there was
// none.
FrontWindowInfo startWindow(quint64 id, const QString &appId, const QString &name)
{
    FrontWindowInfo info;
    info.windowId = id;
    info.appId = appId;
    info.appName = name;
    info.pid = qint32(id);
    info.title = QStringLiteral("A title");
    return info;
}

} // namespace

// Qt Test calls the private slots in the order declared, and feeds a slot from its namesake ending
// in _data, once per row. The tests share nothing: each builds its own rig, so a start in one
// leaves no counts or recent tasks to another.
class TestAppModelStart : public QObject
{
    Q_OBJECT

private slots:
    void blankTaskStartsNothingUnlessJustGo();
    void trimsTheTaskNotTheStep();
    void resetsTheEngineAndClearsTheDraft();
    void planItemByTextAndItsKind();
    void planOffDropsThePickedItem();
    void earlyStart_data();
    void earlyStart();
    void replacesABreakOrASession();
    void firstLookAtTheFrontWindow();
    void closesTheCardsAndThePopover();
    void startCueFollowsTheSessionSoundsSetting();
    void capture_data();
    void capture();
    void captureStartsOnlyWhenNothingRuns();
    void lengthsOutsideTheRangeAreHeldToIt_data();
    void lengthsOutsideTheRangeAreHeldToIt();
};

// Two starts with blank text differ only in their origin. A typed one is refused without a trace:
// no phase signal, no count, and the draft survives. A justGo one runs with an empty task, counts
// in today's statistics, but is kept out of lastTask and the recent tasks, where an empty entry
// would be useless.
void TestAppModelStart::blankTaskStartsNothingUnlessJustGo()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.setDraftTask(QStringLiteral("kept"));
    // The spy is attached before the refused start, so a brief change to focus and back would show
    // up as well, which a look at the phase alone would miss.
    QSignalSpy phases(&model, &AppModel::phaseChanged);

    model.startSession(QStringLiteral("  \n"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    QVERIFY(model.phase() == Phase::idle);
    QVERIFY(!model.session());
    QCOMPARE(model.draftTask(), QStringLiteral("kept"));
    QCOMPARE(model.history().today().sessionsStarted, qint64(0));
    QCOMPARE(phases.size(), 0);

    model.startSession(QStringLiteral("  "), 25, std::nullopt, std::nullopt, SessionOrigin::justGo, std::nullopt);
    QVERIFY(model.phase() == Phase::focus);
    QCOMPARE(model.session()->task, QString());
    QCOMPARE(model.session()->minutes, 25);
    QVERIFY(!model.lastTask());
    QVERIFY(model.history().file().recentTasks.isEmpty());
    QCOMPARE(model.history().today().sessionsStarted, qint64(1));
}

void TestAppModelStart::trimsTheTaskNotTheStep()
{
    ModelRig rig;
    AppModel &model = rig.build();
    // The white space is deliberate on both texts. The task loses it at both ends, while a step
    // handed to startSession() is stored as it comes.
    model.startSession(QStringLiteral("  Write intro\n"), 45, QStringLiteral(" open the doc "), TaskKind::deep,
        SessionOrigin::typed, std::nullopt);

    const FocusSession session = *model.session();
    QCOMPARE(session.task, QStringLiteral("Write intro"));
    QCOMPARE(session.step.value_or(QString()), QStringLiteral(" open the doc "));
    QVERIFY(session.kind == TaskKind::deep);
    // The session takes its time from the rig's clock, which does not move during the start, so an
    // exact comparison holds.
    QCOMPARE(session.startedAt, rig.clock.now());
    // The seed's value is not fixed, so the test can only hold it to its range, 0 to 999 with both
    // ends included.
    QVERIFY(session.statusSeed >= 0 && session.statusSeed <= 999);
    QVERIFY(!session.id.isNull());
    QVERIFY(model.lastTask() == (LastTask { QStringLiteral("Write intro"), 45 }));
    QCOMPARE(model.history().file().recentTasks, QStringList { QStringLiteral("Write intro") });
    // A start also marks the day as begun, under the same day key that the history uses.
    QCOMPARE(model.workday().morningDay.value_or(QString()), HistoryStore::dayKey(rig.clock.now()));
    // The count reaches the file with the next save, not at once.
    QVERIFY(model.history().hasUnsavedChanges());
}

void TestAppModelStart::resetsTheEngineAndClearsTheDraft()
{
    ModelRig rig;
    AppModel &model = rig.build();
    // Every field below gets a value unlike the one expected after the start. Otherwise a field
    // that the start forgot to reset would pass unnoticed.
    model.setDriftLevel(DriftLevel::caught);
    model.setRelevance(Relevance::distracting(QStringLiteral("Slack"), QStringLiteral("app:slack")));
    model.setDistractionStreak(12);
    model.setLastDistractionKey(QStringLiteral("app:slack"));
    model.setDraftTask(QStringLiteral("Draft"));
    model.setDraftStep(QStringLiteral("Step"));
    model.setDraftKind(TaskKind::shallow);
    model.setDraftMinutes(50);
    model.setWrapUpSaved(true);
    model.setStuckFired(true);
    model.setLastCheckIn(600);
    model.setPraiseLine(QStringLiteral("Nice."));
    model.setMemoryLine(QStringLiteral("Again?"));
    model.setRoute(Route::trophies);

    // The session is there by the time the phase says focus.
    bool sessionSeenWithPhase = false;
    // The lambda runs inside the signal's emission, so it sees the model exactly as other
    // listeners would at that moment. If the phase were set before the session, it would record
    // false, and a listener reading the session on focus would find none.
    connect(&model, &AppModel::phaseChanged, this,
        [&] { sessionSeenWithPhase = model.phase() == Phase::focus && model.session().has_value(); });
    model.startSession(QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);

    QVERIFY(sessionSeenWithPhase);
    QVERIFY(model.driftLevel() == DriftLevel::focused);
    QVERIFY(model.relevance() == Relevance::neutral());
    QCOMPARE(model.distractionStreak(), 0);
    QVERIFY(!model.lastDistractionKey());
    QVERIFY(model.route() == Route::main);
    QCOMPARE(model.draftTask(), QString());
    QCOMPARE(model.draftStep(), QString());
    // The length and kind picked stay for the next start.
    QCOMPARE(model.draftMinutes(), 50);
    QVERIFY(model.draftKind() == TaskKind::shallow);
    QVERIFY(!model.wrapUpSaved() && !model.stuckFired());
    QCOMPARE(model.lastCheckIn(), 0.0);
    QVERIFY(!model.praiseLine() && !model.memoryLine());
}

// With the daily plan on, a start without an item id looks for an open plan item with the same
// text, ignoring case, and takes over its id and its kind. The starts follow one another without
// ending the session before, since a new start replaces a running one.
void TestAppModelStart::planItemByTextAndItsKind()
{
    ModelRig rig;
    rig.makeSettings().setStoredDailyPlan(true);
    AppModel &model = rig.build();
    model.plan().add(QStringLiteral("Done already"), 25, TaskKind::shallow);
    // The item just added is the last in the list, which is how the test gets at its id here and
    // below.
    model.plan().markDone(model.plan().file().items.last().id);
    model.plan().add(QStringLiteral("Write Intro"), 25, TaskKind::deep);
    const QUuid writeIntro = model.plan().file().items.last().id;

    model.startSession(
        QStringLiteral("write intro"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    QVERIFY(model.session()->planItemID == writeIntro);
    QVERIFY(model.session()->kind == TaskKind::deep);

    // A done item does not match; a given kind wins over the item's.
    model.startSession(
        QStringLiteral("done already"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    QVERIFY(!model.session()->planItemID);
    QVERIFY(!model.session()->kind);
    model.startSession(
        QStringLiteral("Write intro"), 25, std::nullopt, TaskKind::shallow, SessionOrigin::typed, std::nullopt);
    QVERIFY(model.session()->kind == TaskKind::shallow);

    // An id that no longer exists stays, but gives no kind.
    const QUuid gone = QUuid::createUuid();
    model.startSession(QStringLiteral("Something"), 25, std::nullopt, std::nullopt, SessionOrigin::plan, gone);
    QVERIFY(model.session()->planItemID == gone);
    QVERIFY(!model.session()->kind);
}

// The daily plan is not switched on here, unlike in planItemByTextAndItsKind(). The session still
// has plan as its origin, but carries no item id and so no kind from the item. The draft's item is
// cleared too, so it cannot leak into the next start.
void TestAppModelStart::planOffDropsThePickedItem()
{
    ModelRig rig;
    rig.makeSettings().setStoredAskFirstStep(true);
    AppModel &model = rig.build();
    model.plan().add(QStringLiteral("Write intro"), 25, TaskKind::deep);
    model.setDraftTask(QStringLiteral("Write intro"));
    model.setDraftStep(QStringLiteral("   "));
    model.setDraftKind(TaskKind::deep); // task kinds are off: not used
    model.setDraftPlanItemID(model.plan().file().items.first().id);
    model.startFromDraft();

    QVERIFY(model.session()->origin == SessionOrigin::plan);
    QVERIFY(!model.session()->planItemID);
    QVERIFY(!model.session()->kind);
    QVERIFY(!model.session()->step); // a blank step is no step
    // No length was put in the draft, so this is the length the model falls back to.
    QCOMPARE(model.session()->minutes, 25);
    QVERIFY(!model.draftPlanItemID());
}

// The early window includes 04:00 and excludes 07:00, so the rows stand one minute to either side
// of both limits. The last row lies well inside it and shows that the flag also needs the
// achievements setting.
void TestAppModelStart::earlyStart_data()
{
    QTest::addColumn<QTime>("local");
    QTest::addColumn<bool>("trophies");
    QTest::addColumn<bool>("early");

    QTest::newRow("03:59") << QTime(3, 59) << true << false;
    QTest::newRow("04:00") << QTime(4, 0) << true << true;
    QTest::newRow("06:59") << QTime(6, 59) << true << true;
    QTest::newRow("07:00") << QTime(7, 0) << true << false;
    QTest::newRow("05:00 without trophies") << QTime(5, 0) << false << false;
}

void TestAppModelStart::earlyStart()
{
    QFETCH(QTime, local);
    QFETCH(bool, trophies);
    QFETCH(bool, early);

    ModelRig rig;
    // The window is meant in local hours, while the clock is given UTC. Converting from local time
    // keeps the limits right in whatever zone the test runs.
    rig.clock.set(QDateTime(QDate(2026, 3, 9), local, Qt::LocalTime).toUTC());
    rig.makeSettings().setStoredAchievements(trophies);
    AppModel &model = rig.build();
    model.startSession(QStringLiteral("Run"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    QCOMPARE(model.earlyStart(), early);
}

// A start takes over from a break or a session without finishing it. The break counters stay as
// they were, and the replaced session counts as started but not as completed.
void TestAppModelStart::replacesABreakOrASession()
{
    ModelRig rig;
    AppModel &model = rig.build();
    BreakSession rest;
    rest.startedAt = rig.clock.now();
    rest.length = 600;
    // The break and the phase are set by hand and belong together: this stands for a running break
    // without going through the code that begins one.
    model.setRest(rest);
    model.setPhase(Phase::rest);
    model.history().updateToday([](DayStats &day) { day.breaks = 1; });

    model.startSession(QStringLiteral("First"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    QVERIFY(model.phase() == Phase::focus);
    QVERIFY(!model.rest());
    QCOMPARE(model.history().today().breaks, qint64(1));
    QCOMPARE(model.history().today().screenBreaks, qint64(0));
    const QUuid first = model.session()->id;

    rig.run(5);
    // A length of 0 is an open timer, not a missing value, so this start is accepted like the
    // first.
    model.startSession(QStringLiteral("Second"), 0, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    QVERIFY(model.session()->id != first);
    QCOMPARE(model.session()->task, QStringLiteral("Second"));
    QCOMPARE(model.session()->startedAt, rig.clock.now());
    QCOMPARE(model.history().today().sessionsStarted, qint64(2));
    QCOMPARE(model.history().today().sessionsCompleted, qint64(0));
    // The newest task comes first.
    QCOMPARE(model.history().file().recentTasks, (QStringList { "Second", "First" }));
}

void TestAppModelStart::firstLookAtTheFrontWindow()
{
    ModelRig rig;
    AppModel &model = rig.build();
    // Nothing in front: the start goes on without a context or a place to return to.
    model.startSession(QStringLiteral("Code"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    QVERIFY(model.phase() == Phase::focus);
    QVERIFY(!model.context());
    QVERIFY(!model.restorePoint());

    rig.front.activate(startWindow(40, QStringLiteral("code"), QStringLiteral("Code")));
    // The window in front has a title, so its absence from the context below is the work of this
    // setting.
    rig.settings->setTrackWindowTitles(false);
    model.startSession(QStringLiteral("Code"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    QCOMPARE(model.context()->bundleID, QStringLiteral("code"));
    QVERIFY(!model.context()->windowTitle);
    QVERIFY(model.restorePoint());
    // The place to return to holds the same snapshot as the context, so it too goes without the
    // title.
    QCOMPARE(model.restorePoint()->snapshot, *model.context());
}

void TestAppModelStart::closesTheCardsAndThePopover()
{
    ModelRig rig;
    AppModel &model = rig.build();
    rig.link();
    // No nudge in force: the nudge panel is left alone.
    model.startSession(QStringLiteral("One"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    // The first two panels are told to hide at each start, card or no card, and in this order.
    // Hiding the nudge depends on a nudge being set, as the second start shows.
    QCOMPARE(rig.panels.calls, (QStringList { "hideIntervention", "hideBreakPrompt" }));
    QCOMPARE(rig.statusItem.closes, 1);
    QCOMPARE(rig.statusItem.refreshes, 1);

    // Cleared so that the list compared below holds the second start's calls alone.
    rig.panels.calls.clear();
    model.setIntervention(InterventionKind::strong);
    model.setShownIntervention(InterventionKind::strong);
    model.setBreakPrompt(BreakPrompt::breakOver());
    model.setShownBreakPrompt(BreakPrompt::breakOver());
    model.setNudge(NudgeKind::stuck(6));
    model.setShownNudge(NudgeKind::stuck(6));
    model.startSession(QStringLiteral("Two"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    QCOMPARE(rig.panels.calls, (QStringList { "hideIntervention", "hideBreakPrompt", "hideNudge" }));
    QVERIFY(!model.intervention() && !model.breakPrompt() && !model.nudge());
    // The shown cards stay, so the panels fade out with their content.
    QVERIFY(model.shownIntervention() == InterventionKind::strong);
    QVERIFY(model.shownBreakPrompt() == BreakPrompt::breakOver());
    QVERIFY(model.shownNudge() == NudgeKind::stuck(6));
}

// The start cue depends on the session sounds setting and not on the general one: it plays with
// setSoundsEnabled(false) and stays silent with setSessionSounds(false). The sound list is never
// cleared, so its size grows from 1 to 2 across the test.
void TestAppModelStart::startCueFollowsTheSessionSoundsSetting()
{
    ModelRig rig;
    SettingsStore &settings = rig.makeSettings();
    AppModel &model = rig.build();

    settings.setSoundsEnabled(false);
    model.startSession(QStringLiteral("A"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    QCOMPARE(rig.sounds().size(), 1);
    QCOMPARE(rig.sounds().at(0), rig.sound(SoundCue::sessionStart));

    settings.setSoundsEnabled(true);
    settings.setSessionSounds(false);
    model.startSession(QStringLiteral("B"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    QCOMPARE(rig.sounds().size(), 1);
    // In a break a capture cannot start a session, so the text goes to the jar and only the
    // capture cue can be added.
    model.setPhase(Phase::rest);
    model.handleCapture(QStringLiteral("buy milk"));
    QCOMPARE(rig.sounds().size(), 2);
    QCOMPARE(rig.sounds().at(1), rig.sound(SoundCue::captured));
}

// The rows fix the order of the decisions. Blank text does nothing, a summons of the paperclip
// comes before a start, a start needs both the setting and a phase with nothing running, and what
// remains goes to the jar. For a start, a number at the end becomes the length: "Write intro 45"
// gives the task "Write intro" and 45 minutes, while text without one gives 25. In the jar the
// number stays part of the text.
void TestAppModelStart::capture_data()
{
    QTest::addColumn<bool>("surprises");
    QTest::addColumn<bool>("captureStarts");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("jar"); // the newest thought, or empty
    QTest::addColumn<int>("minutes"); // of the session started

    QTest::newRow("paperclip summoned") << true << true << "idle"
                                        << "clippy" << false << "" << 0;
    QTest::newRow("no surprises: a thought") << false << false << "idle"
                                             << "clippy" << false << "clippy" << 0;
    QTest::newRow("starts 45 minutes") << true << true << "idle"
                                       << "Write intro 45" << true << "" << 45;
    QTest::newRow("starts after a session") << true << true << "complete"
                                            << "Write intro" << true << "" << 25;
    QTest::newRow("during a session: the jar") << true << true << "focus"
                                               << "Write intro 45" << false << "Write intro 45" << 0;
    QTest::newRow("setting off: the jar") << true << false << "idle"
                                          << "  Call Sam  " << false << "Call Sam" << 0;
    QTest::newRow("blank: nothing at all") << true << true << "idle"
                                           << "   " << false << "" << 0;
}

void TestAppModelStart::capture()
{
    QFETCH(bool, surprises);
    QFETCH(bool, captureStarts);
    QFETCH(QString, phase);
    QFETCH(QString, text);
    QFETCH(bool, started);
    QFETCH(QString, jar);
    QFETCH(int, minutes);

    ModelRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setSurprises(surprises);
    settings.setStoredCaptureStarts(captureStarts);
    AppModel &model = rig.build();
    // The phase is set on its own, without a session behind it. The name is dereferenced
    // unchecked, so a row must use an exact case name of Phase.
    model.setPhase(*fromString<Phase>(phase));

    // The return value says whether a session was started, not whether the text was used: a
    // thought put in the jar and a summoned paperclip both give false.
    QCOMPARE(model.handleCapture(text), started);
    QCOMPARE(model.jar().items().isEmpty() ? QString() : model.jar().items().first().text, jar);
    if (started) {
        QVERIFY(model.session()->origin == SessionOrigin::capture);
        QCOMPARE(model.session()->minutes, minutes);
        QCOMPARE(model.session()->task, QStringLiteral("Write intro"));
    } else {
        QCOMPARE(toString(model.phase()), phase);
    }
}

void TestAppModelStart::captureStartsOnlyWhenNothingRuns()
{
    ModelRig rig;
    rig.makeSettings().setStoredCaptureStarts(true);
    AppModel &model = rig.build();
    rig.link();
    // The order matters for the check after the loop, which relies on the last phase being one
    // that does not allow a start.
    const QList<std::pair<Phase, bool>> cases { { Phase::idle, true }, { Phase::complete, true },
        { Phase::focus, false }, { Phase::rest, false } };
    for (const auto &[phase, starts] : cases) {
        model.setPhase(phase);
        QCOMPARE(model.captureStartsSession(), starts);
    }
    // The capture hot key hands the same answer to the panel.
    model.perform(ShortcutAction::capture);
    // The loop ended in a break, where a capture only files a thought, and the fake panel records
    // that as "files".
    QCOMPARE(rig.panels.calls.last(), QStringLiteral("showCapture:files"));
}

// Lengths are held to 0 to 600 minutes, both included. So -5 becomes 0, 601 and 900 become 600,
// and 0 passes unchanged as the open timer.
void TestAppModelStart::lengthsOutsideTheRangeAreHeldToIt_data()
{
    QTest::addColumn<bool>("fromFile"); // the default length in the file, else a draft length
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("minutes");
    QTest::newRow("file, negative") << true << -5 << 0;
    QTest::newRow("file, too long") << true << 900 << 600;
    QTest::newRow("file, in range") << true << 45 << 45;
    QTest::newRow("draft, negative") << false << -5 << 0;
    QTest::newRow("draft, too long") << false << 601 << 600;
    QTest::newRow("draft, open timer") << false << 0 << 0;
}

void TestAppModelStart::lengthsOutsideTheRangeAreHeldToIt()
{
    QFETCH(bool, fromFile);
    QFETCH(int, given);
    QFETCH(int, minutes);
    ModelRig rig;
    // Written straight into the defaults, past any setter, and before build(), as a value already
    // in the file would be.
    if (fromFile)
        rig.defaults->setInteger(QStringLiteral("defaultMinutes"), given);
    AppModel &model = rig.build();
    if (!fromFile)
        model.setDraftMinutes(given);
    model.setDraftTask(QStringLiteral("Report"));
    model.startFromDraft();

    QCOMPARE(model.session()->minutes, minutes);
    // The remembered task has the corrected length as well, so starting it again does not bring
    // the bad value back.
    QCOMPARE(model.lastTask()->minutes, minutes);
    // Nothing completes on the first tick.
    rig.run(1);
    // A length of 0 treated as a countdown would be over after this one second. Staying in focus
    // shows that it has no end.
    QVERIFY(model.phase() == Phase::focus);
    QCOMPARE(model.session()->minutes, minutes);
}

// Runs on a QCoreApplication without a display. The moc file has to be included because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAppModelStart)
#include "TestAppModelStart.moc"
