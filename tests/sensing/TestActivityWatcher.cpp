/*
 * Drives ActivityWatcher with fakes for the front window, trust, browser, clock and processes,
 * while settings, consent, browser reader and desktop entries are the real ones over temporary
 * storage. A test puts a window in front, which records a switch at once, moves the clock by hand
 * and calls poll(), which takes the snapshot and drops switches that are too old. Restore points
 * are made from that snapshot, so a poll must come before them. The restore tests then check which
 * way back is tried: the window, the application, or starting the program again.
 */
#include "platform/DesktopEntries.h"
#include "platform/fake/FakeBrowserBridge.h"
#include "platform/fake/FakeFrontWindow.h"
#include "platform/fake/FakeTrust.h"
#include "sensing/ActivityWatcher.h"
#include "sensing/BrowserConsent.h"
#include "sensing/BrowserReader.h"
#include "storage/SettingsStore.h"

#include "TestSupport.h"

#include <QTest>

#include <memory>

namespace {

// The process id init() gives the watcher as its own; a window with this pid is Zy's whatever its
// app id says.
constexpr qint32 ownPid = 777;
const QString chrome = QStringLiteral("google-chrome");

// The title is present unless a test passes something else, so tests about absent or empty titles
// have to say so.
FrontWindowInfo window(quint64 id, const QString &appId, qint32 pid, const QString &name = QStringLiteral("App"),
    std::optional<QString> title = QStringLiteral("A title"))
{
    FrontWindowInfo info;
    info.windowId = id;
    info.appId = appId;
    info.appName = name;
    info.pid = pid;
    info.title = std::move(title);
    return info;
}

// A null pointer gives an absent text and "" a present, empty one, a difference the snapshot's
// optional fields keep.
std::optional<QString> text(const char *value)
{
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

} // namespace

// The processes a test pretends run, and what the watcher tried to start.
struct FakeProcesses
{
    // A pid missing here is a process that has ended: exists() is then false and executable()
    // gives an empty path.
    QHash<qint32, QString> running; // pid to program path
    QList<QStringList> started; // program first, then its arguments

    // The functions hold a pointer to this object, so it must outlive the watcher and stay at the
    // same address. Returning or storing a copy of FakeProcesses would leave them looking at the
    // old one.
    ActivityWatcher::Processes hooks()
    {
        ActivityWatcher::Processes processes;
        processes.exists = [this](qint32 pid) { return running.contains(pid); };
        processes.executable = [this](qint32 pid) { return running.value(pid); };
        // Nothing is really started: the call is noted and reported as a success, so a test can
        // compare the exact command line.
        processes.startDetached = [this](const QString &program, const QStringList &arguments) {
            started.append(QStringList { program } + arguments);
            return true;
        };
        return processes;
    }
};

// A slot with a _data partner runs once per row, with init() and cleanup() around each run, so no
// row sees switches, consents or processes left by another.
class TestActivityWatcher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void switchesOverTheLastMinute();
    void switchExactlyAMinuteOldStays();
    void zysOwnWindowsMakeNoSwitch_data();
    void zysOwnWindowsMakeNoSwitch();
    void ownAppIsNeverCounted_data();
    void ownAppIsNeverCounted();

    void snapshotFallbacks_data();
    void snapshotFallbacks();
    void nothingInFrontKeepsTheSnapshot();
    void titlesNeedTrustAndTheSetting_data();
    void titlesNeedTrustAndTheSetting();
    void emptyTitleAndDocumentAreAbsent();
    void browserHost_data();
    void browserHost();

    void restorePointNeedsASnapshot();
    void restorePointNamesHowToStartTheAppAgain();
    void restore_data();
    void restore();
    void frameIsTheFrontApplicationsWindow();

private:
    void writeEntry(const QString &id, const QByteArray &body);
    // Announces the activation, which is what records a switch. Writing m_front->info directly
    // changes what the next poll finds without announcing anything.
    void front(const FrontWindowInfo &info) { m_front->activate(info); }

    // Declared in the order they are built: each object may refer to those above it, and the
    // watcher refers to several of them.
    std::unique_ptr<ScopedStorage> m_storage;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<BrowserConsent> m_consent;
    std::unique_ptr<FakeBrowserBridge> m_bridge;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<BrowserReader> m_reader;
    std::unique_ptr<FakeFrontWindow> m_front;
    std::unique_ptr<FakeTrust> m_trust;
    std::unique_ptr<DesktopEntries> m_entries;
    FakeProcesses m_processes;
    std::unique_ptr<ActivityWatcher> m_watcher;
};

// Installs a desktop entry in the user's data folder, where the id becomes the file name. A failed
// QVERIFY in here leaves just this helper; the test is marked as failed but its next lines still
// run.
void TestActivityWatcher::writeEntry(const QString &id, const QByteArray &body)
{
    const QString folder = m_storage->root() + QStringLiteral("/data/applications");
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + id + QStringLiteral(".desktop"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\n" + body);
    file.close();
    // Known once the reader has read the folder again, however long a loaded machine takes.
    m_entries->rescan();
    QVERIFY(m_entries->waitUntilRead(20000));
}

// Builds everything anew. The storage comes first because the settings file and the data folders
// lie under it, and the watcher last because it takes the others by reference.
void TestActivityWatcher::init()
{
    m_storage = std::make_unique<ScopedStorage>();
    // Only the entries a test writes are installed.
    qputenv("XDG_DATA_DIRS", (m_storage->root() + QStringLiteral("/system")).toUtf8());
    m_defaults = std::make_unique<UserDefaults>(m_storage->configFolder() + QStringLiteral("/settings.json"));
    m_settings = std::make_unique<SettingsStore>(*m_defaults);
    m_consent = std::make_unique<BrowserConsent>(*m_settings);
    m_bridge = std::make_unique<FakeBrowserBridge>();
    // A fixed start that moves just when a test says so, which makes the ages of switches exact to
    // the millisecond.
    m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2024, 5, 6), QTime(9, 0), Qt::UTC));
    m_reader = std::make_unique<BrowserReader>(*m_bridge, *m_consent, *m_clock);
    m_front = std::make_unique<FakeFrontWindow>();
    m_trust = std::make_unique<FakeTrust>();
    m_entries = std::make_unique<DesktopEntries>();
    // Emptied by assignment, which keeps the object's address, and done before hooks() hands out
    // functions that point to it.
    m_processes = FakeProcesses();
    m_watcher = std::make_unique<ActivityWatcher>(*m_front, *m_trust, *m_reader, *m_entries, *m_clock);
    // Both the app id and the pid are given, since a window may carry just one of them.
    m_watcher->setOwnApp(QStringLiteral("zy"), ownPid);
    m_watcher->setProcesses(m_processes.hooks());
}

// Takes things down in the reverse order of init(), so that nothing is destroyed while an object
// that refers to it is still alive.
void TestActivityWatcher::cleanup()
{
    m_watcher.reset();
    m_entries.reset();
    m_trust.reset();
    m_front.reset();
    m_reader.reset();
    m_clock.reset();
    m_bridge.reset();
    m_consent.reset();
    m_settings.reset();
    m_defaults.reset();
    m_storage.reset();
}

void TestActivityWatcher::switchesOverTheLastMinute()
{
    // "code" and "slack" come twice, so a total of six shows that changes are counted, not
    // distinct applications.
    const QStringList apps { "code", "slack", "code", "discord", "org.gnome.Terminal", "slack" };
    for (int i = 0; i < apps.size(); ++i) {
        front(window(100 + i, apps.at(i), 10 + i));
        m_clock->advance(10);
    }
    // Six activations ten seconds apart; only a poll prunes. A second later the first is 61
    // seconds old and gone, the other five count.
    QCOMPARE(m_watcher->switchTimes().size(), 6);
    m_clock->advance(1);
    m_watcher->poll();
    QCOMPARE(m_watcher->switchTimes().size(), 5);
    QVERIFY(std::is_sorted(m_watcher->switchTimes().cbegin(), m_watcher->switchTimes().cend()));

    // Another window of the same application is not a switch.
    FrontWindowInfo sameApp = window(200, QStringLiteral("slack"), 15);
    front(sameApp);
    QCOMPARE(m_watcher->switchTimes().size(), 5);

    // A quiet minute later none is left.
    m_clock->advance(60);
    // The newest switch was made 50 seconds after the start and the clock now stands at 121, so
    // even that one is 71 seconds old.
    m_watcher->poll();
    QVERIFY(m_watcher->switchTimes().isEmpty());

    // Switches made before the clock was set back an hour do not count until it catches up.
    front(window(300, QStringLiteral("code"), 20));
    front(window(301, QStringLiteral("slack"), 21));
    QCOMPARE(m_watcher->switchTimes().size(), 2);
    // Both switches now lie an hour ahead of the clock. Their age is negative, so a check for
    // "older than a minute" alone would keep them.
    m_clock->advance(-3600);
    m_watcher->poll();
    QVERIFY(m_watcher->switchTimes().isEmpty());
}

// The limit is inclusive and measured in milliseconds: a switch stays at 60,000 ms and goes at
// 60,001.
void TestActivityWatcher::switchExactlyAMinuteOldStays()
{
    const QDateTime start = m_clock->now();
    front(window(1, QStringLiteral("code"), 10));
    m_clock->set(start.addMSecs(500));
    front(window(2, QStringLiteral("slack"), 11));

    m_clock->set(start.addMSecs(60'500)); // 60.5 s after the first, 60 s after the second
    m_watcher->poll();
    QCOMPARE(m_watcher->switchTimes(), QList<QDateTime> { start.addMSecs(500) });

    m_clock->set(start.addMSecs(60'501));
    m_watcher->poll();
    QVERIFY(m_watcher->switchTimes().isEmpty());
}

void TestActivityWatcher::zysOwnWindowsMakeNoSwitch_data()
{
    // Each step puts a window in front, a second apart: "code", "slack" (the user's), "zy" and
    // "zy-settings" (Zy's popover and settings); "restore code" is Zy taking the user back to
    // the editor's window, which then comes to the front.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("switches");

    // Three activations, one switch: Zy's window is passed over, and "code" is then compared with
    // the last application of the user's, which is "code" as well.
    QTest::newRow("popover opened and closed over the editor") << QStringList { "code", "zy", "code" } << 1;
    // Nineteen steps a second apart all fit within the minute, so the count of one comes from not
    // counting them, not from pruning.
    QTest::newRow("nine times in ten seconds") << QStringList { "code", "zy", "code", "zy", "code", "zy", "code", "zy",
        "code", "zy", "code", "zy", "code", "zy", "code", "zy", "code", "zy", "code" }
                                               << 1;
    QTest::newRow("from the popover to the settings and back")
        << QStringList { "code", "zy", "zy-settings", "code" } << 1;
    QTest::newRow("from Zy to another application") << QStringList { "code", "zy", "slack" } << 2;
    // Passing through Zy does not hide a real change: "code", "slack" and "code" again each differ
    // from the user's application before, which makes three.
    QTest::newRow("away and back through Zy") << QStringList { "code", "zy", "slack", "zy", "code" } << 3;
    QTest::newRow("an ordinary switch back") << QStringList { "code", "slack", "code" } << 3;
    QTest::newRow("Zy takes the user back") << QStringList { "code", "slack", "restore code" } << 2;
    // After the restore the watcher takes "code" as the user's application, though it did not
    // count it, so going to "slack" is a change again: 1 + 1 + 0 + 1 = 3.
    QTest::newRow("the user goes back after Zy did") << QStringList { "code", "slack", "restore code", "slack" } << 3;
}

void TestActivityWatcher::zysOwnWindowsMakeNoSwitch()
{
    QFETCH(QStringList, steps);
    QFETCH(int, switches);
    // Without trust the restore point would hold no window, and without success here restore()
    // would go on to start the application.
    m_front->raiseSucceeds = true;
    m_trust->trusted = true;
    // Zy's two windows differ in window id but share app id and pid, so going from one to the
    // other stays within Zy.
    const QHash<QString, FrontWindowInfo> windows { { "code", window(1, QStringLiteral("code"), 10) },
        { "slack", window(2, QStringLiteral("slack"), 11) }, { "zy", window(50, QStringLiteral("zy"), ownPid) },
        { "zy-settings", window(51, QStringLiteral("zy"), ownPid) } };
    // Filled at the first "code" step, so a row may use "restore code" just after such a step.
    std::optional<RestorePoint> codePoint;
    for (const QString &step : std::as_const(steps)) {
        m_clock->advance(1);
        if (step.startsWith(QLatin1String("restore "))) {
            // Skips the eight characters of "restore ", leaving the key of the window.
            const QString app = step.mid(8);
            QVERIFY(codePoint);
            // Comes before the activation, as on a desktop: the watcher has to know that it asked
            // for this window when the window arrives, or it would count a switch.
            m_watcher->restore(*codePoint);
            front(windows.value(app));
        } else {
            front(windows.value(step));
        }
        // Gives the watcher a snapshot of the window just shown; makeRestorePoint() below has
        // nothing to work from without it.
        m_watcher->poll();
        if (step == u"code" && !codePoint)
            codePoint = m_watcher->makeRestorePoint();
    }
    QCOMPARE(m_watcher->switchTimes().size(), switches);
}

// One mark is enough to know Zy's window: the first row has the right id with a foreign pid, the
// others the right pid with another id or none.
void TestActivityWatcher::ownAppIsNeverCounted_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<int>("pid");
    QTest::newRow("by app id") << QStringLiteral("zy") << 4000;
    QTest::newRow("by pid, another id") << QStringLiteral("zy-dev") << ownPid;
    QTest::newRow("by pid, no id") << QString() << ownPid;
}

void TestActivityWatcher::ownAppIsNeverCounted()
{
    QFETCH(QString, appId);
    QFETCH(int, pid);

    front(window(1, QStringLiteral("code"), 10, QStringLiteral("Code"), QStringLiteral("main.cpp")));
    m_watcher->poll();
    // Kept whole to compare after Zy has been in front: neither the snapshot nor the window may
    // move on to Zy's.
    const auto before = m_watcher->current();
    const auto windowBefore = m_watcher->currentWindow();
    QVERIFY(before && windowBefore);
    QCOMPARE(m_watcher->switchTimes().size(), 1);

    // Into Zy's popover and back out to the same editor window.
    front(window(50, appId, pid, QStringLiteral("Zy"), QStringLiteral("Settings")));
    // Checked before the poll as well, because a switch is recorded on activation.
    QCOMPARE(m_watcher->switchTimes().size(), 1);
    m_clock->advance(1);
    m_watcher->poll();
    QCOMPARE(m_watcher->current(), before);
    QCOMPARE(m_watcher->currentWindow(), windowBefore);
    // A restore point made while the popover is in front therefore leads back to the editor, not
    // to Zy.
    QCOMPARE(m_watcher->makeRestorePoint()->snapshot.bundleID, QStringLiteral("code"));
}

void TestActivityWatcher::snapshotFallbacks_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<int>("pid");
    QTest::addColumn<QString>("bundleID");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<bool>("isBrowser");

    QTest::newRow("app id and name") << "org.gnome.Terminal"
                                     << "Terminal" << 31 << "org.gnome.Terminal"
                                     << "Terminal" << false;
    // The pid stands in for a missing app id, so the application can still be told from others
    // while it runs.
    QTest::newRow("no app id") << QString() << "Mystery" << 4242 << "pid.4242"
                               << "Mystery" << false;
    // With no name the shown name is a fixed word, not the app id.
    QTest::newRow("no name") << "slack" << QString() << 32 << "slack"
                             << "Something" << false;
    QTest::newRow("neither") << QString() << QString() << 33 << "pid.33"
                             << "Something" << false;
    QTest::newRow("scriptable browser") << "google-chrome"
                                        << "Google Chrome" << 34 << "google-chrome"
                                        << "Google Chrome" << true;
    // Counted as a browser although its host cannot be read; browserHost() has the same id with no
    // reads at all.
    QTest::newRow("title-only browser") << "app.zen-browser.zen"
                                        << "Zen" << 35 << "app.zen-browser.zen"
                                        << "Zen" << true;
}

void TestActivityWatcher::snapshotFallbacks()
{
    QFETCH(QString, appId);
    QFETCH(QString, appName);
    QFETCH(int, pid);
    QFETCH(QString, bundleID);
    QFETCH(QString, shownName);
    QFETCH(bool, isBrowser);

    front(window(9, appId, pid, appName));
    m_watcher->poll();
    QVERIFY(m_watcher->current());
    QCOMPARE(m_watcher->current()->bundleID, bundleID);
    QCOMPARE(m_watcher->current()->appName, shownName);
    QCOMPARE(m_watcher->current()->pid, pid);
    QCOMPARE(m_watcher->current()->isBrowser, isBrowser);
    // The title is expected without setting trust or readTitles, so both start out on in these
    // tests.
    QCOMPARE(m_watcher->current()->windowTitle, QStringLiteral("A title"));
}

void TestActivityWatcher::nothingInFrontKeepsTheSnapshot()
{
    QVERIFY(!m_watcher->current());
    m_watcher->poll(); // nothing ever in front
    QVERIFY(!m_watcher->current());

    front(window(1, QStringLiteral("code"), 10));
    m_watcher->poll();
    // The last good snapshot, from window 1, which the two polls below must leave alone.
    const auto before = m_watcher->current();
    QVERIFY(before);

    // The active window went away (a desktop click), or is one nothing identifies.
    m_front->info = FrontWindowInfo();
    m_watcher->poll();
    QCOMPARE(m_watcher->current(), before);
    // It has a window id and a title but neither app id nor pid, so even the "pid." fallback has
    // nothing to name it by.
    m_front->info = window(7, QString(), 0);
    m_watcher->poll();
    QCOMPARE(m_watcher->current(), before);
    QCOMPARE(m_watcher->currentWindow(), WindowRef { 1 });
}

// Trust and the setting are both required: turning off either one withholds the title.
void TestActivityWatcher::titlesNeedTrustAndTheSetting_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("readTitles");
    QTest::addColumn<bool>("titleRead");
    QTest::newRow("trusted") << true << true << true;
    QTest::newRow("not trusted") << false << true << false;
    QTest::newRow("titles off") << true << false << false;
}

void TestActivityWatcher::titlesNeedTrustAndTheSetting()
{
    QFETCH(bool, trusted);
    QFETCH(bool, readTitles);
    QFETCH(bool, titleRead);

    // Consent and an open page are given in each row, so the host is expected even where the title
    // is withheld.
    m_consent->setConsent(chrome, true);
    m_bridge->open(chrome, QStringLiteral("https://www.YouTube.com/watch?v=1"));
    m_trust->trusted = trusted;
    m_watcher->readTitles = readTitles;
    FrontWindowInfo info = window(5, chrome, 50, QStringLiteral("Google Chrome"), QStringLiteral("Video - YouTube"));
    info.documentPath = QStringLiteral("file:///tmp/page.html");
    front(info);
    m_watcher->poll();

    const auto snapshot = m_watcher->current();
    QVERIFY(snapshot);
    // The application and the host are known either way.
    QCOMPARE(snapshot->bundleID, chrome);
    QCOMPARE(snapshot->appName, QStringLiteral("Google Chrome"));
    QCOMPARE(snapshot->pid, 50);
    QCOMPARE(snapshot->domain, QStringLiteral("youtube.com"));
    QCOMPARE(snapshot->windowTitle, titleRead ? text("Video - YouTube") : std::nullopt);
    QCOMPARE(snapshot->documentPath, titleRead ? text("file:///tmp/page.html") : std::nullopt);
    // The window reference goes with the title, so it is absent when titles are turned off too,
    // not just without trust.
    QCOMPARE(m_watcher->currentWindow(), titleRead ? std::optional<WindowRef>(WindowRef { 5 }) : std::nullopt);
    // The reader keyed its read by the title it was given.
    QVERIFY(m_reader->last());
    QCOMPARE(m_reader->last()->title, snapshot->windowTitle);
}

void TestActivityWatcher::emptyTitleAndDocumentAreAbsent()
{
    // Both texts are present but empty here. The snapshot turns them into absent ones, while the
    // window, which needs no title, stays known.
    FrontWindowInfo info = window(5, QStringLiteral("code"), 50, QStringLiteral("Code"), QString(""));
    info.documentPath = QString("");
    front(info);
    m_watcher->poll();
    QVERIFY(m_watcher->current());
    QVERIFY(!m_watcher->current()->windowTitle);
    QVERIFY(!m_watcher->current()->documentPath);
    QCOMPARE(m_watcher->currentWindow(), WindowRef { 5 });
}

void TestActivityWatcher::browserHost_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("readBrowser");
    QTest::addColumn<QString>("domain"); // empty: absent
    QTest::addColumn<int>("reads");

    QTest::newRow("allowed") << chrome << true << true << "news.example.org" << 1;
    // Without a recorded consent the browser is not asked at all, hence zero reads and not just an
    // absent host.
    QTest::newRow("not asked yet") << chrome << false << true << QString() << 0;
    // The setting overrules a consent that was given.
    QTest::newRow("hosts off") << chrome << true << false << QString() << 0;
    QTest::newRow("Firefox") << "firefox-esr" << true << true << "news.example.org" << 1;
    // Consent does not help where the browser has no way to be read.
    QTest::newRow("title-only browser") << "app.zen-browser.zen" << true << true << QString() << 0;
    QTest::newRow("not a browser") << "code" << true << true << QString() << 0;
}

void TestActivityWatcher::browserHost()
{
    QFETCH(QString, appId);
    QFETCH(bool, allowed);
    QFETCH(bool, readBrowser);
    QFETCH(QString, domain);
    QFETCH(int, reads);

    if (allowed)
        m_consent->setConsent(appId, true);
    // A page is open under each app id, even "code", so an absent host comes from the watcher's
    // choice and not from an empty browser.
    m_bridge->open(appId, QStringLiteral("https://www.news.example.org/today"));
    m_watcher->readBrowser = readBrowser;
    front(window(5, appId, 50));
    m_watcher->poll();
    QVERIFY(m_watcher->current());
    QCOMPARE(m_watcher->current()->domain, domain.isEmpty() ? std::nullopt : std::optional<QString>(domain));
    // The count shows that the browser was left alone; the absent host by itself could also mean
    // an answer that was thrown away.
    QCOMPARE(m_bridge->reads.value(appId), reads);
}

// Nothing has been polled yet, so there is nowhere to lead back to.
void TestActivityWatcher::restorePointNeedsASnapshot()
{
    QVERIFY(!m_watcher->makeRestorePoint());
}

void TestActivityWatcher::restorePointNamesHowToStartTheAppAgain()
{
    writeEntry(QStringLiteral("org.example.Editor"), "Name=Editor\nExec=editor %F\n");
    const QString entryPath = m_storage->root() + QStringLiteral("/data/applications/org.example.Editor.desktop");
    // Pid 40 has a program path as well as an entry, so the first check below shows that the entry
    // is preferred.
    m_processes.running.insert(40, QStringLiteral("/usr/bin/editor"));
    m_processes.running.insert(41, QStringLiteral("/opt/tool/bin/tool"));

    // Installed with a desktop entry: the entry.
    front(window(1, QStringLiteral("org.example.Editor"), 40, QStringLiteral("Editor"), QStringLiteral("notes.md")));
    m_watcher->poll();
    std::optional<RestorePoint> point = m_watcher->makeRestorePoint();
    QVERIFY(point);
    QCOMPARE(point->snapshot, *m_watcher->current());
    QCOMPARE(point->window, WindowRef { 1 });
    QCOMPARE(point->appPath, entryPath);

    // Without an entry: the program the process runs.
    front(window(2, QStringLiteral("tool"), 41));
    m_watcher->poll();
    point = m_watcher->makeRestorePoint();
    // The program is accepted because its file name, "tool", matches the app id.
    QCOMPARE(point->appPath, QStringLiteral("/opt/tool/bin/tool"));

    // A program that is not the one the app id names is never started.
    m_processes.running.insert(43, QStringLiteral("/usr/bin/python3"));
    // Same app id, but the process runs python3. Starting that path would open a bare interpreter
    // instead of the tool, so no path is given and the rest of the point remains.
    front(window(4, QStringLiteral("tool"), 43));
    m_watcher->poll();
    point = m_watcher->makeRestorePoint();
    QVERIFY(point);
    QVERIFY(!point->appPath);

    // A process that is gone says nothing; without trust there is no window either.
    m_trust->trusted = false;
    // Pid 42 is not among the running processes, so appPath stays absent even though this app id
    // has an entry installed.
    front(window(3, QStringLiteral("org.example.Editor"), 42));
    m_watcher->poll();
    point = m_watcher->makeRestorePoint();
    QVERIFY(point);
    QVERIFY(!point->appPath);
    QVERIFY(!point->window);
}

// The rows go down the steps of restore(): raise the window, ask the application, then start it
// from appPath. A later step is taken when the earlier ones did not bring a window to the front.
void TestActivityWatcher::restore_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("windowOfThatPid"); // the window still exists and belongs to pid 40
    QTest::addColumn<bool>("appHasWindows");
    QTest::addColumn<bool>("processRuns");
    QTest::addColumn<QString>("appPath"); // "entry", "program" or empty
    QTest::addColumn<bool>("activated"); // the application was asked, the window not being enough
    QTest::addColumn<QStringList>("started"); // "ENTRY" and "PROGRAM" stand for the test's files

    const QStringList none;
    // An entry is not a program, so it is handed to "gio launch", while a program path is started
    // as it is, with no arguments.
    const QStringList gio { "gio", "launch", "ENTRY" };
    const QStringList program { "PROGRAM" };
    QTest::newRow("window still there") << true << true << true << true << "entry" << false << none;
    QTest::newRow("window gone, app runs") << true << false << true << true << "entry" << true << none;
    QTest::newRow("not trusted: the app") << false << true << true << true << "entry" << true << none;
    QTest::newRow("app quit: its entry") << true << false << false << false << "entry" << true << gio;
    QTest::newRow("app quit: its program") << true << false << false << false << "program" << true << program;
    QTest::newRow("app quit, nothing to start") << true << false << false << false << "" << true << none;
    QTest::newRow("runs without a window: entry") << true << false << false << true << "entry" << true << gio;
    // Starting the program while its process still runs could open a second copy, so nothing is
    // started; the row above shows that an entry is still launched in the same state.
    QTest::newRow("runs without a window: no second copy")
        << true << false << false << true << "program" << true << none;
}

void TestActivityWatcher::restore()
{
    QFETCH(bool, trusted);
    QFETCH(bool, windowOfThatPid);
    QFETCH(bool, appHasWindows);
    QFETCH(bool, processRuns);
    QFETCH(QString, appPath);
    QFETCH(bool, activated);
    QFETCH(QStringList, started);

    // Real files: nothing is started from a path that is not there.
    writeEntry(QStringLiteral("org.example.Editor"), "Name=Editor\nExec=editor\n");
    const QString entry = m_storage->root() + QStringLiteral("/data/applications/org.example.Editor.desktop");
    const QString program = m_storage->root() + QStringLiteral("/editor");
    {
        // The inner block closes the file before restore() looks at it. The owner's execute
        // permission is added because a plain new file would not be a program that can be started.
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.setPermissions(file.permissions() | QFile::ExeOwner);
    }

    // Filled by hand instead of through makeRestorePoint(), so that a row can pair any path with
    // any state of the window and process.
    RestorePoint point;
    point.snapshot.bundleID = QStringLiteral("org.example.Editor");
    point.snapshot.appName = QStringLiteral("Editor");
    point.snapshot.pid = 40;
    point.window = WindowRef { 7 };
    if (appPath == QLatin1String("entry"))
        point.appPath = entry;
    else if (appPath == QLatin1String("program"))
        point.appPath = program;

    m_trust->trusted = trusted;
    // With pid 41 the id belongs to another application's window, as after the old one closed and
    // its id was used again. The raised list still expects 7 there, so it tells what was asked
    // for, not what worked.
    m_front->owners.insert(7, windowOfThatPid ? 40 : 41);
    // Answers for the application as well as the window: the two rows where the process runs
    // without its window and has an entry differ in this alone, and one starts nothing while the
    // other launches the entry.
    m_front->raiseSucceeds = appHasWindows;
    if (processRuns)
        m_processes.running.insert(40, program);

    m_watcher->restore(point);
    // Without trust no window is raised, only the application.
    QCOMPARE(m_front->raised, trusted ? QList<quint64> { 7 } : QList<quint64>());
    QCOMPARE(m_front->activatedApps, activated ? QStringList { QStringLiteral("org.example.Editor") } : QStringList());
    QStringList expected;
    // The rows are written before the temporary folder exists, so their placeholder words are
    // exchanged for the real paths here.
    for (const QString &word : std::as_const(started))
        expected.append(word == QLatin1String("ENTRY") ? entry : word == QLatin1String("PROGRAM") ? program : word);
    // Taking the first of an empty list is not allowed, so rows that start nothing are compared
    // with an empty list.
    QCOMPARE(m_processes.started.isEmpty() ? QStringList() : m_processes.started.constFirst(), expected);
    // Just the first command is compared above; this catches a second start after it.
    QVERIFY(m_processes.started.size() <= 1);
}

// The frame is passed on as the front window gives it at the time of the call, with no poll
// between setting and reading, and is absent when there is none.
void TestActivityWatcher::frameIsTheFrontApplicationsWindow()
{
    QVERIFY(!m_watcher->frame());
    m_front->frame = QRect(100, 80, 640, 480);
    QCOMPARE(m_watcher->frame(), QRect(100, 80, 640, 480));
}

// A core application without a GUI is enough, because the front window is a fake and no test opens
// a real one.
QTEST_GUILESS_MAIN(TestActivityWatcher)
#include "TestActivityWatcher.moc"
