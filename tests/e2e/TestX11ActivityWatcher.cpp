/*
 * Runs real windows with their own processes under a window manager and checks what the watcher
 * reports about them against their ids, pids and titles. The fixture builds the platform objects,
 * the settings chain and the desktop entries once, then gives each test a new watcher over them. A
 * test opens windows, makes one active through the platform, polls until the watcher agrees, and
 * only then reads the snapshot or takes a restore point. The two cleanup tests go on to build a
 * plan from the current snapshot, execute it and restore the work window. Starting programs is
 * replaced by a recorder, so a restore can be checked for launching nothing.
 */
#include "X11TestSupport.h"

#include "TestSupport.h"
#include "platform/DesktopEntries.h"
#include "platform/Platform.h"
#include "platform/linux/BrowserBridgeLinux.h"
#include "sensing/ActivityWatcher.h"
#include "sensing/BrowserConsent.h"
#include "sensing/BrowserReader.h"
#include "sensing/CleanupPlan.h"
#include "storage/SettingsStore.h"

#include <QRegularExpression>

#include <memory>

// The activity watcher and the cleanup of "Back to work" on a real X server: what a poll sees,
// application switches as the window manager reports them, going back to a restore point, and
// hiding or closing the distraction.
class TestX11ActivityWatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Runs before each test, so switch counts, the title setting and recorded starts do not carry
    // over from one test to the next.
    void init();
    void cleanup();

    void snapshotOfTheActiveWindow();
    void switchesAreCounted();
    void restoreBringsTheWindowBack();
    void backToWorkHidesTheDistraction();
    void backToWorkQuitsTheDistraction();

private:
    void writeEntry(const QString &id, const QByteArray &body);
    void freshWatcher();
    bool makeActive(const X11Test::TestWindow &window);
    // What the window manager says is active, read by another program.
    static quint64 activeWindow();
    // Polls until the watcher sees this window in front.
    bool pollUntilInFront(const X11Test::TestWindow &window);

    // Members are destroyed in reverse order: the watcher goes before the reader, entries and
    // platform it was given by reference, and the settings chain unwinds from consent back to
    // defaults.
    ScopedStorage m_storage;
    Platform m_platform;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<BrowserConsent> m_consent;
    BrowserBridgeLinux m_bridge;
    std::unique_ptr<BrowserReader> m_reader;
    std::unique_ptr<DesktopEntries> m_entries;
    std::unique_ptr<ActivityWatcher> m_watcher;
    QList<QStringList> m_started; // what the watcher tried to start
};

// A failed QVERIFY here returns from this helper only; the caller runs on, though the test is
// already marked as failed.
void TestX11ActivityWatcher::writeEntry(const QString &id, const QByteArray &body)
{
    QVERIFY(X11Test::writeDesktopEntry(m_storage.root() + QStringLiteral("/data"), id + QStringLiteral(".desktop"), body));
}

bool TestX11ActivityWatcher::makeActive(const X11Test::TestWindow &window)
{
    return X11Test::activateAndWait(*m_platform.frontWindow, window.id);
}

// Asks xprop rather than the platform code, so a restore is not judged by the code that performed
// it. Returns 0 when xprop does not finish within 5 s or its output has no window id; no opened
// window is expected to have that id, so a comparison then fails or is tried again.
quint64 TestX11ActivityWatcher::activeWindow()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW") });
    if (!xprop.waitForFinished(5000)) {
        xprop.kill();
        xprop.waitForFinished(1000);
        return 0;
    }
    static const QRegularExpression id(QStringLiteral("window id # (0x[0-9a-fA-F]+)"));
    const QRegularExpressionMatch match = id.match(QString::fromLatin1(xprop.readAllStandardOutput()));
    // Base 16 accepts the captured 0x prefix: "window id # 0x1a00003" gives 27262979, directly
    // comparable with a test window's id.
    return match.hasMatch() ? match.captured(1).toULongLong(nullptr, 16) : 0;
}

// Matches by process, not by window: two windows of one process would count as the same. Gives up
// after 30 s and returns false, so callers wrap it in QVERIFY.
bool TestX11ActivityWatcher::pollUntilInFront(const X11Test::TestWindow &window)
{
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        m_watcher->poll();
        if (m_watcher->current() && m_watcher->current()->pid == window.pid)
            return true;
        // Runs the event loop between polls, so pending notices are handled instead of the loop
        // spinning.
        QTest::qWait(20);
    }
    return false;
}

void TestX11ActivityWatcher::initTestCase()
{
    if (!X11Test::skipReason().isEmpty())
        QSKIP(X11Test::skipReason().constData());
    // Only the entries written here are installed applications for these tests.
    const QString systemFolder = m_storage.root() + QStringLiteral("/system");
    QDir().mkpath(systemFolder);
    // Points at an existing but empty folder instead of unsetting the variable, because an unset
    // one means the standard system folders. It has to be set before the platform and the entries
    // are created below.
    qputenv("XDG_DATA_DIRS", systemFolder.toUtf8());
    // StartupWMClass is what ties a window to its entry: it equals the class name the tests pass
    // as the last argument of open().
    writeEntry(
        QStringLiteral("zytest-editor"), "Name=Zy Test Editor\nStartupWMClass=ZyTestEditor\nExec=zytest-editor\n");
    writeEntry(QStringLiteral("zytest-chat"), "Name=Zy Test Chat\nStartupWMClass=ZyTestChat\nExec=zytest-chat\n");
    writeEntry(QStringLiteral("zytest-video"), "Name=Zy Test Video\nStartupWMClass=ZyTestVideo\nExec=zytest-video\n");
    m_platform = Platform::create();
    QVERIFY(m_platform.trust->isTrusted());
    m_defaults = std::make_unique<UserDefaults>(m_storage.configFolder() + QStringLiteral("/settings.json"));
    m_settings = std::make_unique<SettingsStore>(*m_defaults);
    m_consent = std::make_unique<BrowserConsent>(*m_settings);
    m_reader = std::make_unique<BrowserReader>(m_bridge, *m_consent);
    m_entries = std::make_unique<DesktopEntries>();
}

void TestX11ActivityWatcher::cleanupTestCase()
{
    // The watcher refers to the platform's front window and trust objects, so it must go before
    // the platform is replaced by an empty one.
    m_watcher.reset();
    m_platform = Platform();
}

void TestX11ActivityWatcher::init()
{
    freshWatcher();
}

void TestX11ActivityWatcher::freshWatcher()
{
    // Destroys the old watcher first; assigning directly would build the new one while the old one
    // still existed.
    m_watcher.reset();
    m_watcher = std::make_unique<ActivityWatcher>(*m_platform.frontWindow, *m_platform.trust, *m_reader, *m_entries);
    ActivityWatcher::Processes processes = ActivityWatcher::Processes::system();
    // Nothing is started for real: the test's entries name programs that do not exist.
    m_started.clear();
    // Only this function is replaced, the rest of the system's set stays. Returning true reports
    // the start as successful. The lambda keeps a pointer to this fixture, so the watcher must not
    // outlive it.
    processes.startDetached = [this](const QString &program, const QStringList &arguments) {
        m_started.append(QStringList { program } + arguments);
        return true;
    };
    m_watcher->setProcesses(processes);
}

void TestX11ActivityWatcher::cleanup()
{
    m_watcher.reset();
}

void TestX11ActivityWatcher::snapshotOfTheActiveWindow()
{
    X11Test::TestWindow editor;
    QVERIFY(editor.open(
        QStringLiteral("Quarterly report"), QStringLiteral("zytest-editor"), QStringLiteral("ZyTestEditor")));
    QVERIFY(makeActive(editor));
    QVERIFY(pollUntilInFront(editor));

    const ActivitySnapshot snapshot = *m_watcher->current();
    QCOMPARE(snapshot.bundleID, QStringLiteral("zytest-editor")); // from WM_CLASS through its entry
    QCOMPARE(snapshot.appName, QStringLiteral("Zy Test Editor"));
    QCOMPARE(snapshot.pid, editor.pid);
    QCOMPARE(snapshot.windowTitle, QStringLiteral("Quarterly report"));
    QVERIFY(!snapshot.documentPath);
    QVERIFY(!snapshot.domain);
    QVERIFY(!snapshot.isBrowser);
    QCOMPARE(m_watcher->currentWindow(), WindowRef { editor.id });

    // Titles off: the application still, no title and no window.
    m_watcher->readTitles = false;
    // The setting shows in the next snapshot, so a poll has to come before the checks.
    m_watcher->poll();
    QCOMPARE(m_watcher->current()->bundleID, QStringLiteral("zytest-editor"));
    QVERIFY(!m_watcher->current()->windowTitle);
    QVERIFY(!m_watcher->currentWindow());

    // The bubble goes over the front application's window.
    const std::optional<QRect> frame = m_watcher->frame();
    QVERIFY(frame);
    QVERIFY(frame->width() >= 320 && frame->height() > 240);
}

void TestX11ActivityWatcher::switchesAreCounted()
{
    X11Test::TestWindow editor, chat, video;
    QVERIFY(editor.open(QStringLiteral("Draft"), QStringLiteral("zytest-editor"), QStringLiteral("ZyTestEditor")));
    QVERIFY(chat.open(QStringLiteral("General"), QStringLiteral("zytest-chat"), QStringLiteral("ZyTestChat")));
    QVERIFY(video.open(QStringLiteral("Clip"), QStringLiteral("zytest-video"), QStringLiteral("ZyTestVideo")));
    QVERIFY(makeActive(editor));
    QTest::qWait(100); // let the notices of the opening go by
    // Counting starts here, with the editor in front.
    freshWatcher();
    // The first poll only sets the starting point: finding the editor in front is not a switch.
    m_watcher->poll();
    QVERIFY(m_watcher->switchTimes().isEmpty());

    // The test does not poll between activations; QTRY_COMPARE runs the event loop until the count
    // moves. Chat, video and editor make 1, 2 and 3.
    QVERIFY(makeActive(chat));
    QTRY_COMPARE(m_watcher->switchTimes().size(), 1);
    QVERIFY(makeActive(video));
    QTRY_COMPARE(m_watcher->switchTimes().size(), 2);
    QVERIFY(makeActive(editor));
    QTRY_COMPARE(m_watcher->switchTimes().size(), 3);
    QTest::qWait(100);
    // A further wait and poll must not count the last switch a second time, so the total stays at
    // 3.
    m_watcher->poll();
    QCOMPARE(m_watcher->switchTimes().size(), 3);
    QCOMPARE(m_watcher->current()->pid, editor.pid);
}

void TestX11ActivityWatcher::restoreBringsTheWindowBack()
{
    X11Test::TestWindow work, distraction;
    QVERIFY(work.open(QStringLiteral("Thesis.tex"), QStringLiteral("zytest-editor"), QStringLiteral("ZyTestEditor")));
    QVERIFY(distraction.open(QStringLiteral("Feed"), QStringLiteral("zytest-chat"), QStringLiteral("ZyTestChat")));
    QVERIFY(makeActive(work));
    QVERIFY(pollUntilInFront(work));
    // Has to be taken while the work window is in front, since the point records the window and
    // application current at that moment.
    const std::optional<RestorePoint> point = m_watcher->makeRestorePoint();
    QVERIFY(point);
    QCOMPARE(point->window, WindowRef { work.id });
    QCOMPARE(point->appPath, m_storage.root() + QStringLiteral("/data/applications/zytest-editor.desktop"));

    QVERIFY(makeActive(distraction));
    QVERIFY(pollUntilInFront(distraction));
    QCOMPARE(activeWindow(), distraction.id);

    m_watcher->restore(*point);
    QTRY_COMPARE(activeWindow(), work.id);
    QVERIFY(m_started.isEmpty()); // it was there: nothing started again
}

void TestX11ActivityWatcher::backToWorkHidesTheDistraction()
{
    X11Test::TestWindow work, video;
    QVERIFY(work.open(QStringLiteral("Notes"), QStringLiteral("zytest-editor"), QStringLiteral("ZyTestEditor")));
    QVERIFY(video.open(QStringLiteral("Clip"), QStringLiteral("zytest-video"), QStringLiteral("ZyTestVideo")));
    QVERIFY(makeActive(work));
    QVERIFY(pollUntilInFront(work));
    const std::optional<RestorePoint> point = m_watcher->makeRestorePoint();
    QVERIFY(point);
    QVERIFY(makeActive(video));
    QVERIFY(pollUntilInFront(video));

    // What "Back to work" does: plan from the flagged snapshot, carry it out, go back.
    const Relevance flagged
        = Relevance::distracting(QStringLiteral("Zy Test Video"), QStringLiteral("app:zytest-video"));
    // The last argument is the pid of the application to return to. Here the current snapshot is
    // the video's, with a different pid, so the plan is to hide it; the check at the end passes
    // the work snapshot with its own pid and gets an empty plan.
    const CleanupPlan plan
        = CleanupPlan::make(DistractionCleanup::hide, m_watcher->current(), flagged, point->snapshot.pid);
    QVERIFY(plan.kind() == CleanupPlan::Kind::hideApp);
    QCOMPARE(plan.execute(m_watcher->browser(), *m_platform.appControl), QStringLiteral("Hid Zy Test Video"));
    // The window's own program reports the state, so the test does not rely on the text execute()
    // returned. Hidden must also mean still running.
    QCOMPARE(video.waitForLine(QStringLiteral("state iconic")), QStringLiteral("state iconic"));
    QVERIFY(video.isRunning());

    m_watcher->restore(*point);
    QTRY_COMPARE(activeWindow(), work.id);

    // The application the user goes back to is never hidden.
    QVERIFY(CleanupPlan::make(DistractionCleanup::hide, point->snapshot,
                Relevance::distracting(QStringLiteral("Zy Test Editor"), QStringLiteral("app:zytest-editor")),
                point->snapshot.pid)
        == CleanupPlan::nothing());
}

void TestX11ActivityWatcher::backToWorkQuitsTheDistraction()
{
    X11Test::TestWindow work, chat;
    QVERIFY(work.open(QStringLiteral("Notes"), QStringLiteral("zytest-editor"), QStringLiteral("ZyTestEditor")));
    QVERIFY(chat.open(QStringLiteral("Random"), QStringLiteral("zytest-chat"), QStringLiteral("ZyTestChat")));
    QVERIFY(makeActive(work));
    QVERIFY(pollUntilInFront(work));
    const std::optional<RestorePoint> point = m_watcher->makeRestorePoint();
    QVERIFY(makeActive(chat));
    QVERIFY(pollUntilInFront(chat));

    const Relevance flagged = Relevance::distracting(QStringLiteral("Zy Test Chat"), QStringLiteral("app:zytest-chat"));
    const CleanupPlan plan
        = CleanupPlan::make(DistractionCleanup::quit, m_watcher->current(), flagged, point->snapshot.pid);
    QVERIFY(plan.kind() == CleanupPlan::Kind::quitApp);
    QCOMPARE(plan.execute(m_watcher->browser(), *m_platform.appControl), QStringLiteral("Quit Zy Test Chat"));
    // Asked, not forced: the program closes on its own.
    QCOMPARE(chat.waitForLine(QStringLiteral("closing")), QStringLiteral("closing"));
    QVERIFY(chat.waitForExit());
    // A process killed by a signal would show CrashExit, so a normal exit with 0 proves that it
    // closed itself.
    QCOMPARE(chat.exitStatus(), QProcess::NormalExit);
    QCOMPARE(chat.exitCode(), 0);

    // Gone now: the same plan finds nothing to do.
    QTRY_VERIFY(!plan.execute(m_watcher->browser(), *m_platform.appControl));

    // The restore must also work when the distraction's window no longer exists, and the work
    // program must have survived the cleanup.
    m_watcher->restore(*point);
    QTRY_COMPARE(activeWindow(), work.id);
    QVERIFY(work.isRunning());
}

ZY_X11_TEST_MAIN(TestX11ActivityWatcher)
#include "TestX11ActivityWatcher.moc"
