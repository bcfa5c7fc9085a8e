/*
 * Checks how a task is guessed from the window in front and what becomes of the guess. makeGuess()
 * turns a snapshot into a guess by trying plan items, recent tasks, the project in the title and
 * last a bare "Work in" phrase. refreshGuessForPopover() polls the front window and stores the
 * result when the phase and the settings allow it, and startGuess() turns the stored guess and the
 * drafts into a session. The first part gets snapshots directly, while the popover cases go
 * through the fake front window.
 */
#include "EngineFakes.h"

#include "storage/HistoryStore.h"
#include "storage/PlanStore.h"

#include <QSignalSpy>
#include <QTest>

#include <time.h>

namespace {

// An editor showing a file of the project "myapp".
ActivitySnapshot editor()
{
    ActivitySnapshot snapshot;
    snapshot.bundleID = QStringLiteral("code");
    snapshot.appName = QStringLiteral("Code");
    snapshot.pid = 11;
    // Three parts set off by dashes: file, project, editor. The middle one gives "myapp in Code",
    // and its words are also what plan items and recent tasks are matched with.
    snapshot.windowTitle = QStringLiteral("notes.md — myapp — Visual Studio Code");
    return snapshot;
}

// A site whose title names no project.
ActivitySnapshot site()
{
    ActivitySnapshot snapshot;
    snapshot.bundleID = QStringLiteral("firefox");
    snapshot.appName = QStringLiteral("Firefox");
    snapshot.pid = 12;
    snapshot.windowTitle = QStringLiteral("(3) Inbox - YouTube");
    // The bare guess is named after the site and not after the browser: "Work in YouTube",
    // although the app is Firefox.
    snapshot.domain = QStringLiteral("youtube.com");
    snapshot.isBrowser = true;
    return snapshot;
}

FrontWindowInfo guessWindow(quint64 id, const QString &appId, const QString &name, const QString &title)
{
    FrontWindowInfo info;
    info.windowId = id;
    info.appId = appId;
    info.appName = name;
    // Derived from the window id, so two windows with different ids do not share a process.
    info.pid = qint32(id) + 100;
    info.title = title;
    return info;
}

// A marker no row expects as a result. If it is still there, the refresh left the guess alone; if
// it is gone, the refresh replaced or cleared it.
const TaskGuess earlier { QStringLiteral("An earlier guess"), true, std::nullopt };

} // namespace

class TestAppModelGuesses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void makeGuess_data();
    void makeGuess();
    void popover_data();
    void popover();
    void startGuess_data();
    void startGuess();
    void noGuessStartsNothing();
};

void TestAppModelGuesses::initTestCase()
{
    // Plan items belong to a local day; the rig's clock is UTC, so local time is made UTC too.
    qputenv("TZ", "UTC");
    // The C library keeps the zone it read earlier, so changing TZ takes effect for certain only
    // after this call. Qt Test runs initTestCase() once, before the other slots.
    tzset();
}

// The rows fix the order of the sources: a plan item wins over a recent task, a recent task over
// the project, and the bare phrase comes last and only when it is allowed.
void TestAppModelGuesses::makeGuess_data()
{
    QTest::addColumn<bool>("guessing");
    QTest::addColumn<bool>("plan");
    QTest::addColumn<bool>("allowBare");
    QTest::addColumn<bool>("onSite");
    QTest::addColumn<QString>("recent");
    QTest::addColumn<QString>("task"); // empty: no guess
    QTest::addColumn<bool>("fromHistory");
    QTest::addColumn<bool>("linked");

    // Shares "notes" and "myapp" with the editor's title and nothing with the site's, so the
    // choice of snapshot decides whether it matches.
    const QString item = QStringLiteral("Write the notes for myapp");
    QTest::newRow("project") << true << false << false << false << ""
                             << "myapp in Code" << false << false;
    QTest::newRow("plan item") << true << true << false << false << "" << item << true << true;
    // The recent task has more words in common with the title than the plan item has, and the plan
    // item still wins.
    QTest::newRow("plan item before a recent task")
        << true << true << false << false << "myapp notes visual studio" << item << true << true;
    QTest::newRow("plan off: recent task") << true << false << false << false << "Fix the myapp build"
                                           << "Fix the myapp build" << true << false;
    QTest::newRow("plan off: project") << true << false << true << false << ""
                                       << "myapp in Code" << false << false;
    QTest::newRow("nothing matches, bare site") << true << true << true << true << ""
                                                << "Work in YouTube" << false << false;
    QTest::newRow("nothing matches, no bare") << true << true << false << true << ""
                                              << "" << false << false;
    // The plan is on and its item would match this editor window, but with guessing off no source
    // is consulted and just the bare phrase remains.
    QTest::newRow("guessing off, bare app") << false << true << true << false << ""
                                            << "Work in Code" << false << false;
    QTest::newRow("guessing off, bare site") << false << true << true << true << ""
                                             << "Work in YouTube" << false << false;
    QTest::newRow("guessing off, no bare") << false << true << false << false << ""
                                           << "" << false << false;
}

void TestAppModelGuesses::makeGuess()
{
    QFETCH(bool, guessing);
    QFETCH(bool, plan);
    QFETCH(bool, allowBare);
    QFETCH(bool, onSite);
    QFETCH(QString, recent);
    QFETCH(QString, task);
    QFETCH(bool, fromHistory);
    QFETCH(bool, linked);

    ModelRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredGuessTask(guessing);
    settings.setStoredDailyPlan(plan);
    AppModel &model = rig.build();
    // Added in every row, even with the plan switched off, so those rows show that an existing
    // item is passed over and not merely absent.
    model.plan().add(QStringLiteral("Write the notes for myapp"), 30, std::nullopt);
    if (!recent.isEmpty())
        model.history().addRecentTask(recent);

    const std::optional<TaskGuess> guess = model.makeGuess(onSite ? site() : editor(), allowBare);
    // An empty task in the table stands for an empty optional, which must not be read, so the test
    // stops here.
    if (task.isEmpty()) {
        QVERIFY(!guess);
        return;
    }
    QVERIFY(guess);
    QCOMPARE(guess->task, task);
    QCOMPARE(guess->fromHistory, fromHistory);
    if (linked)
        QVERIFY(guess->planItemID == model.plan().file().items.first().id);
    else
        QVERIFY(!guess->planItemID);
}

// Two outcomes look alike but differ: when the refresh is not allowed, the old guess stays; when
// it is allowed and finds nothing, the old guess is cleared.
void TestAppModelGuesses::popover_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<bool>("guessing");
    QTest::addColumn<bool>("titles");
    QTest::addColumn<QString>("front"); // "editor", "mail" or "none"
    QTest::addColumn<bool>("polled");
    QTest::addColumn<QString>("task"); // "=": unchanged; empty: none

    QTest::newRow("idle") << "idle" << true << true << "editor" << true << "myapp in Code";
    QTest::newRow("complete") << "complete" << true << true << "editor" << true << "myapp in Code";
    // Without titles nothing names the project; the popover never offers the bare guess.
    QTest::newRow("titles off") << "idle" << true << false << "editor" << true << "";
    QTest::newRow("nothing to guess from") << "idle" << true << true << "mail" << true << "";
    QTest::newRow("nothing in front") << "idle" << true << true << "none" << true << "";
    QTest::newRow("guessing off") << "idle" << false << true << "editor" << false << "=";
    QTest::newRow("during a session") << "focus" << true << true << "editor" << false << "=";
    QTest::newRow("during a break") << "rest" << true << true << "editor" << false << "=";
}

void TestAppModelGuesses::popover()
{
    QFETCH(QString, phase);
    QFETCH(bool, guessing);
    QFETCH(bool, titles);
    QFETCH(QString, front);
    QFETCH(bool, polled);
    QFETCH(QString, task);

    ModelRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredGuessTask(guessing);
    settings.setTrackWindowTitles(titles);
    AppModel &model = rig.build();
    // Focus and break are entered through the model's own calls, complete is simply set, and idle
    // is where a new model starts.
    if (phase == QLatin1String("focus"))
        model.startSession(
            QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    else if (phase == QLatin1String("rest"))
        model.startBreak();
    else if (phase == QLatin1String("complete"))
        model.setPhase(Phase::complete);
    if (front == QLatin1String("editor"))
        rig.front.activate(guessWindow(1, QStringLiteral("code"), QStringLiteral("Code"),
            QStringLiteral("notes.md — myapp — Visual Studio Code")));
    else if (front == QLatin1String("mail"))
        rig.front.activate(guessWindow(2, QStringLiteral("thunderbird"), QStringLiteral("Mail"), QStringLiteral("Inbox")));
    // Set after the phase has been reached, so nothing that starting a session or a break does to
    // the guess can affect the result.
    model.setGuess(earlier);
    // Earlier steps may have polled already, so just the difference across the refresh counts.
    const int pollsBefore = rig.front.polls;

    model.refreshGuessForPopover();

    // No tick runs in this test, so the refresh has to ask for the front window itself. Where it
    // is not allowed to guess, it must not even look.
    QCOMPARE(rig.front.polls > pollsBefore, polled);
    if (task == QLatin1String("="))
        QVERIFY(model.guess() == earlier);
    else if (task.isEmpty())
        QVERIFY(!model.guess());
    else
        QVERIFY(model.guess() == (TaskGuess { task, false, std::nullopt }));
}

// The chosen kind reaches the session only with task kinds switched on. The last row does the same
// for a guess that comes from the plan: "shallow" is dropped.
void TestAppModelGuesses::startGuess_data()
{
    QTest::addColumn<bool>("kinds");
    QTest::addColumn<QString>("draftKind"); // empty: none
    QTest::addColumn<bool>("fromPlan");
    QTest::addColumn<QString>("kind"); // of the session; empty: none

    QTest::newRow("kinds off drop the choice") << false << "deep" << false << "";
    QTest::newRow("kinds on pass it") << true << "deep" << false << "deep";
    QTest::newRow("kinds on, none chosen") << true << "" << false << "";
    QTest::newRow("plan item") << false << "shallow" << true << "";
}

void TestAppModelGuesses::startGuess()
{
    QFETCH(bool, kinds);
    QFETCH(QString, draftKind);
    QFETCH(bool, fromPlan);
    QFETCH(QString, kind);

    ModelRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredTaskKinds(kinds);
    settings.setStoredDailyPlan(true);
    AppModel &model = rig.build();
    // Two items of one text: only the guess's own id tells which one it found.
    model.plan().add(QStringLiteral("Ship it"), 20, std::nullopt);
    model.plan().add(QStringLiteral("Ship it"), 20, std::nullopt);
    const QUuid second = model.plan().file().items.at(1).id;

    // The second guess matches the text of no plan item, so its session must end up without a
    // link.
    const TaskGuess guess = fromPlan ? TaskGuess { QStringLiteral("Ship it"), true, second }
                                     : TaskGuess { QStringLiteral("Fix the build"), true, std::nullopt };
    model.setGuess(guess);
    // Differs from the 20 minutes of the plan items, so the check on 35 proves that the draft
    // length is used even for a planned task.
    model.setDraftMinutes(35);
    // An empty string names no kind and yields an empty optional. The check on the session's kind
    // converts its column in the same way.
    model.setDraftKind(fromString<TaskKind>(draftKind));

    model.startGuess();

    QVERIFY(model.phase() == Phase::focus);
    const FocusSession session = *model.session();
    QCOMPARE(session.task, guess.task);
    QCOMPARE(session.minutes, 35);
    QVERIFY(session.origin == SessionOrigin::guessed);
    QVERIFY(!session.step);
    QVERIFY(session.kind == fromString<TaskKind>(kind));
    QVERIFY(session.planItemID == guess.planItemID);
    // The start screen keeps offering it.
    QVERIFY(model.guess() == guess);
}

// The draft length is set, so the missing guess is the one thing that stops the start. The history
// is checked as well, since a session begun and dropped at once would still be counted there.
void TestAppModelGuesses::noGuessStartsNothing()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.setDraftMinutes(25);
    model.startGuess();
    QVERIFY(model.phase() == Phase::idle);
    QVERIFY(!model.session());
    QCOMPARE(model.history().today().sessionsStarted, qint64(0));
}

QTEST_GUILESS_MAIN(TestAppModelGuesses)
#include "TestAppModelGuesses.moc"
