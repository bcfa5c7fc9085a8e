/*
 * Drives whole launches of the program on fakes and checks what each one builds, answers and
 * reports. A test makes a Launcher, sets the arguments and answers the launch will read, and only
 * then asks for delegate(), which builds the AppDelegate on its first call and returns the same
 * one afterwards. applicationDidFinishLaunching() calls the Launcher's factories as it needs them.
 * Each fake is handed over but stays reachable through a raw pointer in the Launcher, so a null
 * pointer or a count of zero means the piece was not made. Tests of a running program then play
 * events in through these fakes or call the delegate directly.
 */
#include "app/AppDelegate.h"

#include "Launcher.h"
#include "app/MainMenu.h"
#include "app/StatusItemController.h"
#include "app/WindowManager.h"
#include "panels/FloatingPanel.h"
#include "storage/HistoryStore.h"

#include "storage/JarStore.h"
#include "storage/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QRegularExpression>
#include <QTest>

// The data tables below hold these two enums in columns, which Qt Test stores and fetches by their
// metatype.
Q_DECLARE_METATYPE(AppInstance::Claim)
Q_DECLARE_METATYPE(AppDelegate::Outcome)

class TestAppDelegate : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first, to fill a table, and then runs the slot of the
    // same name once for each row.
    void underATestRunnerNothingIsBuilt_data();
    void underATestRunnerNothingIsBuilt();
    void snapshotWritesAndQuits();
    void aTrailingSnapshotIsIgnored();
    void aSecondLaunchForwardsItsLinksInOrder();
    void launchesThatDoNotRunSayWhy_data();
    void launchesThatDoNotRunSayWhy();
    void buildsAndLinksEverything();
    void reopenOpensTheMainPage();
    void linksComeAFewAtATime();
    void savesWhenTheSessionEnds();
    void reduceMotionFollowsTheDesktop();
    void hotKeysFollowTheMapButNotWhileRecording();
    void settingsClosesThePopover();
    void onboardingOpensForANewUserOnly_data();
    void onboardingOpensForANewUserOnly();
};

void TestAppDelegate::underATestRunnerNothingIsBuilt_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("set") << QStringLiteral("/tmp/config.xctestconfiguration");
    // An empty value must give the same outcome as a set one: the variable being there decides,
    // not what it holds.
    QTest::newRow("empty") << QString();
}

void TestAppDelegate::underATestRunnerNothingIsBuilt()
{
    QFETCH(QString, value);
    Launcher launcher;
    // The environment belongs to the launch description, so it has to be filled in before
    // delegate() builds the delegate from it.
    launcher.launch.environment.insert(QStringLiteral("XCTestConfigurationFilePath"), value);
    AppDelegate &delegate = launcher.delegate();
    QVERIFY(delegate.applicationDidFinishLaunching() == AppDelegate::Outcome::testHost);
    QCOMPARE(launcher.modelsMade, 0);
    QVERIFY(!launcher.icon);
    QVERIFY(!launcher.instance);
    QVERIFY(delegate.menus().isEmpty());
    QVERIFY(!delegate.status());

    // Life-cycle answers do nothing without a model.
    delegate.openURLs({ QStringLiteral("zy://open") });
    // None of these calls may reach for the model or the tray controller without a check, since
    // neither exists after a testHost outcome. Passing here means only that they return.
    delegate.reopen();
    delegate.openSettings();
    delegate.applicationWillTerminate();
}

void TestAppDelegate::snapshotWritesAndQuits()
{
    // The option is given twice to show that the first folder is used and the second is ignored:
    // one picture run, into /tmp/shots.
    Launcher launcher({ QStringLiteral("zy"), QStringLiteral("--snapshot"), QStringLiteral("/tmp/shots"),
        QStringLiteral("--snapshot"), QStringLiteral("/tmp/other") });
    QVERIFY(launcher.delegate().applicationDidFinishLaunching() == AppDelegate::Outcome::snapshot);
    QCOMPARE(launcher.snapshots, QStringList { QStringLiteral("/tmp/shots") });
    QCOMPARE(launcher.modelsMade, 0);
    QVERIFY(!launcher.icon);
    // The instance was not even asked for, so writing pictures works the same while another copy
    // is running.
    QVERIFY(!launcher.instance);
    QVERIFY(launcher.delegate().menus().isEmpty());
}

void TestAppDelegate::aTrailingSnapshotIsIgnored()
{
    // The option needs a folder after it. As the last argument it has none, and the launch goes on
    // as an ordinary one instead of failing.
    Launcher launcher({ QStringLiteral("zy"), QStringLiteral("--snapshot") });
    QVERIFY(launcher.delegate().applicationDidFinishLaunching() == AppDelegate::Outcome::running);
    QVERIFY(launcher.snapshots.isEmpty());
    QCOMPARE(launcher.modelsMade, 1);
}

void TestAppDelegate::aSecondLaunchForwardsItsLinksInOrder()
{
    // Of the four arguments after the program's name only two are links: the scheme is matched
    // without regard to case, while the option and the https address are left out.
    Launcher launcher({ QStringLiteral("zy"), QStringLiteral("zy://start?task=b"), QStringLiteral("--onboarding"),
        QStringLiteral("ZY://jar?text=a"), QStringLiteral("https://example.org") });
    launcher.answer = AppInstance::Claim::forwarded;
    QVERIFY(launcher.delegate().applicationDidFinishLaunching() == AppDelegate::Outcome::forwarded);
    // The links arrive in the order of the command line and letter for letter, so "ZY" is not
    // turned into lower case on the way.
    QCOMPARE(launcher.instance->claimedWith(),
        (QStringList { QStringLiteral("zy://start?task=b"), QStringLiteral("ZY://jar?text=a") }));
    QCOMPARE(launcher.modelsMade, 0);
    QVERIFY(!launcher.icon);
}

void TestAppDelegate::launchesThatDoNotRunSayWhy_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<AppInstance::Claim>("claim");
    QTest::addColumn<QString>("snapshotProblem");
    QTest::addColumn<AppDelegate::Outcome>("outcome");
    // The expected text of failure(), empty where leaving is no error. In the lockFailed row it
    // also serves as the input, see the test below.
    QTest::addColumn<QString>("failure");

    const QStringList link { QStringLiteral("zy"), QStringLiteral("zy://open") };
    const QStringList snapshot { QStringLiteral("zy"), QStringLiteral("--snapshot"), QStringLiteral("/tmp/shots") };
    QTest::newRow("handed over") << link << AppInstance::Claim::forwarded << QString()
                                 << AppDelegate::Outcome::forwarded << QString();
    QTest::newRow("another runs without a bus")
        << link << AppInstance::Claim::alreadyRunning << QString() << AppDelegate::Outcome::alreadyRunning
        << QStringLiteral("ZU! is already running.");
    QTest::newRow("another runs and is stuck")
        << link << AppInstance::Claim::notAnswering << QString() << AppDelegate::Outcome::notAnswering
        << QStringLiteral("ZU! is already running but does not answer.");
    // The claim is the same as in the first row. Only the number of links left out, set to 2 by
    // the test, turns the outcome into forwardedInPart, and the same 2 appears in the message.
    QTest::newRow("handed over without some links")
        << link << AppInstance::Claim::forwarded << QString() << AppDelegate::Outcome::forwardedInPart
        << QStringLiteral("ZU! opens at most 10 links at a time, each at most 32768 characters long: 2 links were not "
                          "opened.");
    QTest::newRow("the lock cannot be taken")
        << link << AppInstance::Claim::lockFailed << QString() << AppDelegate::Outcome::lockFailed
        << QStringLiteral("ZU! cannot take its lock file \"/d/zy.lock\": Is a directory.");
    // Claim::primary is only a filler in the two picture rows, as a snapshot launch makes no
    // instance that could give it.
    QTest::newRow("pictures written") << snapshot << AppInstance::Claim::primary << QString()
                                      << AppDelegate::Outcome::snapshot << QString();
    QTest::newRow("pictures not written")
        << snapshot << AppInstance::Claim::primary << QStringLiteral("Cannot make the folder \"/tmp/shots\".")
        << AppDelegate::Outcome::snapshotFailed << QStringLiteral("Cannot make the folder \"/tmp/shots\".");
}

void TestAppDelegate::launchesThatDoNotRunSayWhy()
{
    QFETCH(QStringList, arguments);
    QFETCH(AppInstance::Claim, claim);
    QFETCH(QString, snapshotProblem);
    QFETCH(AppDelegate::Outcome, outcome);
    QFETCH(QString, failure);

    Launcher launcher(arguments);
    launcher.answer = claim;
    // The instance words this problem itself, and the delegate has to pass it on unchanged. For
    // the other claims the delegate's own text is compared, so nothing is fed in.
    if (claim == AppInstance::Claim::lockFailed)
        launcher.answerProblem = failure;
    if (outcome == AppDelegate::Outcome::forwardedInPart)
        launcher.linksLeftOut = 2;
    // Returned by the snapshot function: an empty text means the pictures were written, any other
    // text is the reason they were not.
    launcher.snapshotProblem = snapshotProblem;
    AppDelegate &delegate = launcher.delegate();
    QVERIFY(delegate.applicationDidFinishLaunching() == outcome);
    QCOMPARE(delegate.failure(), failure);
    // Nothing of a running Zy is built for a launch that leaves.
    QCOMPARE(launcher.modelsMade, 0);
    QVERIFY(!launcher.icon);
    QVERIFY(delegate.menus().isEmpty());
}

void TestAppDelegate::buildsAndLinksEverything()
{
    Launcher launcher;
    AppDelegate &delegate = launcher.delegate();
    QVERIFY(delegate.applicationDidFinishLaunching() == AppDelegate::Outcome::running);
    // The only argument is the program's name, so the claim is made with no links.
    QCOMPARE(launcher.instance->claimedWith(), QStringList());

    AppModel *model = delegate.model();
    QVERIFY(model);
    QCOMPARE(AppModel::shared(), model);
    QCOMPARE(WindowManager::shared().model(), model);
    QCOMPARE(model->statusItem(), delegate.status());
    QVERIFY(model->isStarted());
    QCOMPARE(delegate.menus().size(), 3);
    QCOMPARE(MainMenu::menus(), delegate.menus());

    // The item is drawn before it is shown.
    QVERIFY(launcher.icon->isShown());
    // Exactly one image: linking the pieces together during the launch must not draw the icon a
    // second time.
    QCOMPARE(launcher.icon->imageSets(), 1);
    QCOMPARE(launcher.icon->toolTipTitle(), QStringLiteral("ZU!"));
}

void TestAppDelegate::reopenOpensTheMainPage()
{
    Launcher launcher;
    AppDelegate &delegate = launcher.delegate();
    delegate.applicationDidFinishLaunching();
    // Moves off the main page first, so that finding Route::main below shows that the hand-over
    // changed the route.
    delegate.model()->setRoute(Route::today);
    // A hand-over without links is what a second launch with no links sends, and it counts as a
    // request to reopen.
    launcher.instance->receive({});
    QVERIFY(delegate.status()->popoverShowing());
    QVERIFY(delegate.model()->route() == Route::main);
}

void TestAppDelegate::linksComeAFewAtATime()
{
    Launcher launcher;
    AppDelegate &delegate = launcher.delegate();
    QVERIFY(delegate.applicationDidFinishLaunching() == AppDelegate::Outcome::running);
    // Set before the links come in, so that what is refused below is refused for its number or its
    // length.
    launcher.rig.settings->setStoredAllowAutomation(true);
    JarStore &jar = delegate.model()->jar();
    const qsizetype before = jar.items().size();

    // Each thrown thought rewrites the jar: a hand-over takes the first ten, the rest is said.
    QStringList links;
    for (int i = 0; i < 12; ++i)
        links << QStringLiteral("zy://jar?text=thought%20") + QString::number(i);
    // An expected message has to be announced before the call that logs it, and the test fails if
    // it does not come. Twelve links less the ten taken leave the 2 it names.
    QTest::ignoreMessage(QtWarningMsg, "zy:// links refused: 2 (more than 10 at once)");
    launcher.instance->receive(links);
    QCOMPARE(jar.items().size(), before + 10);

    // A thought over the command line's limit is refused too, not cut, and the log holds no text.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("y{20}")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^zy:// links refused")));
    // The thought is 1001 characters long. Had it been cut to fit, the jar would hold one more
    // item, so the unchanged count of before + 10 shows that the whole link was dropped.
    delegate.openURLs({ QStringLiteral("zy://jar?text=") + QString(1001, u'y') });
    QCOMPARE(jar.items().size(), before + 10);
}

void TestAppDelegate::savesWhenTheSessionEnds()
{
    Launcher launcher;
    // Filled in after the launch, because the history belongs to the model the launch makes. The
    // lambda below captures the variable by reference and reads it only when quit is called, which
    // must not happen before then.
    HistoryStore *history = nullptr;
    bool savedBeforeQuitting = false;
    // Records the state at the moment of quitting. A check after the signal could not tell a save
    // before the quit from one after it.
    launcher.onQuit = [&] { savedBeforeQuitting = !history->hasUnsavedChanges(); };
    AppDelegate &delegate = launcher.delegate();
    delegate.applicationDidFinishLaunching();
    history = &delegate.model()->history();

    // Logging out: save, and go on running until told to quit.
    history->updateToday([](DayStats &day) { ++day.breaks; });
    QVERIFY(history->hasUnsavedChanges());
    // No event loop runs between the signal and the checks, so the save has to be finished when
    // the emit returns.
    emit launcher.sessionEnd->saveRequested();
    QVERIFY(!history->hasUnsavedChanges());
    QCOMPARE(launcher.quits, 0);

    // A termination signal: save first, then quit.
    history->updateToday([](DayStats &day) { ++day.breaks; });
    // The history was changed again just above, because the first save left nothing unsaved and
    // savedBeforeQuitting would then be true without any saving.
    emit launcher.sessionEnd->quitRequested();
    QCOMPARE(launcher.quits, 1);
    QVERIFY(savedBeforeQuitting);
}

void TestAppDelegate::reduceMotionFollowsTheDesktop()
{
    Launcher launcher;
    launcher.reduceMotion = true;
    AppDelegate &delegate = launcher.delegate();
    delegate.applicationDidFinishLaunching();
    // Read only after the launch, once the tray icon had its chance to dock.
    QVERIFY(!delegate.model()->reduceMotion());
    // The preference is made from the event loop, which this macro runs while it waits. Until then
    // launcher.motion is null, so it is checked before it is used.
    QTRY_VERIFY(delegate.model()->reduceMotion());
    QVERIFY(launcher.motion);
    launcher.motion->setReduceMotion(false);
    // A later change arrives by signal and is followed at once, without another turn of the event
    // loop.
    QVERIFY(!delegate.model()->reduceMotion());
}

void TestAppDelegate::hotKeysFollowTheMapButNotWhileRecording()
{
    Launcher launcher;
    AppDelegate &delegate = launcher.delegate();
    delegate.applicationDidFinishLaunching();
    SettingsStore &settings = delegate.model()->settings();
    // With an empty map the comparisons below would hold even if no hot key were ever taken up.
    QVERIFY(!settings.shortcuts().isEmpty());
    QCOMPARE(delegate.hotKeys(), settings.shortcuts());

    delegate.model()->setRecordingShortcut(true);
    QVERIFY(delegate.hotKeys().isEmpty());
    // A combination recorded meanwhile is taken up once recording ends.
    settings.setShortcut(std::nullopt, ShortcutAction::capture);
    // Changing the map must not bring the hot keys back in the middle of a recording. The nullopt
    // above takes the capture shortcut out of the map, and that shows only after recording ends.
    QVERIFY(delegate.hotKeys().isEmpty());
    delegate.model()->setRecordingShortcut(false);
    QCOMPARE(delegate.hotKeys(), settings.shortcuts());
    QVERIFY(!delegate.hotKeys().contains(ShortcutAction::capture));
}

void TestAppDelegate::settingsClosesThePopover()
{
    Launcher launcher;
    AppDelegate &delegate = launcher.delegate();
    delegate.applicationDidFinishLaunching();
    delegate.status()->open(Route::main);
    // Makes sure the popover was open, so that its absence below is the work of openSettings().
    QVERIFY(delegate.status()->popoverShowing());
    delegate.openSettings();
    QVERIFY(!delegate.status()->popoverShowing());
}

void TestAppDelegate::onboardingOpensForANewUserOnly_data()
{
    QTest::addColumn<QString>("file");
    // What the settings file holds: empty for no file at all, and "unread" as a mark for a link
    // that cannot be read, not as content.
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("shown");
    QTest::newRow("no settings yet") << QString() << false << true;
    QTest::newRow("onboarded") << QStringLiteral("{\"hasOnboarded\": true}") << false << false;
    // The disk fails to read the file (this process's own memory, whose first page is never
    // mapped: reading it fails with EIO): the user is not new, and the notice tells them.
    QTest::newRow("settings not read") << QStringLiteral("unread") << false << false;
    // Asking with --onboarding opens it even where the settings alone would not.
    QTest::newRow("settings not read, onboarding asked for") << QStringLiteral("unread") << true << true;
}

void TestAppDelegate::onboardingOpensForANewUserOnly()
{
    QFETCH(QString, file);
    QFETCH(bool, asked);
    QFETCH(bool, shown);
    QStringList arguments { QStringLiteral("zy") };
    if (asked)
        arguments << QStringLiteral("--onboarding");
    Launcher launcher(arguments);
    const QString path = launcher.rig.defaults->filePath();
    // Made in every row, since neither the link nor the file can be created in a folder that does
    // not exist.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    if (file == QLatin1String("unread")) {
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    } else if (!file.isEmpty()) {
        QFile written(path);
        QVERIFY(written.open(QIODevice::WriteOnly));
        QVERIFY(written.write(file.toUtf8()) == file.toUtf8().size());
    }
    // Replaces the Launcher's own factory, which marks the user as onboarded and would hide what
    // the file says. The defaults are made anew from the same path because the rig's first ones
    // were made before the file was put there. This has to come before delegate(), which takes the
    // launch description.
    launcher.launch.makeModel = [&launcher, path] {
        ++launcher.modelsMade;
        launcher.rig.defaults = std::make_unique<UserDefaults>(path);
        launcher.rig.build();
        return std::move(launcher.rig.model);
    };
    QVERIFY(launcher.delegate().applicationDidFinishLaunching() == AppDelegate::Outcome::running);
    // A missing file is not a failed read: only the linked row may report one, which is how a new
    // user is told from one whose settings cannot be read.
    QCOMPARE(launcher.rig.settings->fileNotRead(), file == QLatin1String("unread"));
    QCOMPARE(WindowManager::shared().onboardingView() != nullptr, shown);
}

// The moc output is included after this because the class with Q_OBJECT is declared in a source
// file, not in a header.
QTEST_MAIN(TestAppDelegate)
#include "TestAppDelegate.moc"
