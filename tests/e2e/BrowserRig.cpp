/*
 * Runs a real Chromium or Firefox from a temporary folder and drives it from outside, with xdotool
 * for windows and keys, signals for pausing and ending, and /proc for finding its processes.
 * start() has to succeed first: it sets m_group, on which signals and process lookups depend, and
 * m_window, on which titles and tab switching depend. A step that fails goes through fail(), which
 * keeps the reason together with the end of the browser's log. The BrowserTest functions serve the
 * test program around the rig: they hand it over to a shell script, run helper tools with a time
 * limit and ask the accessibility bus which processes have registered.
 */
#include "BrowserRig.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// The pause between two looks in start() and waitForTitle(). Each look starts an xdotool process,
// so a much smaller value would spend processor time that the browser needs as well.
constexpr int pollMs = 100;

// Events are handled before the sleep because QProcess learns through them that its child ended.
// With a bare sleep, a polling loop would go on seeing m_process as running after the browser had
// quit.
void nap(int ms)
{
    QCoreApplication::processEvents();
    QThread::msleep(ulong(ms));
}

// Chromium's switches that keep it off the network on its own: no updates, sync, metrics,
// safe browsing lists, translation, media router or any other service it calls by itself.
const QStringList chromiumQuiet {
    QStringLiteral("--no-first-run"),
    QStringLiteral("--no-default-browser-check"),
    QStringLiteral("--disable-background-networking"),
    QStringLiteral("--disable-component-update"),
    QStringLiteral("--disable-sync"),
    QStringLiteral("--disable-default-apps"),
    QStringLiteral("--disable-extensions"),
    QStringLiteral("--disable-breakpad"),
    QStringLiteral("--disable-crash-reporter"),
    QStringLiteral("--disable-domain-reliability"),
    QStringLiteral("--disable-client-side-phishing-detection"),
    QStringLiteral("--disable-features=Translate,OptimizationHints,OptimizationGuideModelDownloading,MediaRouter,"
                   "DialMediaRouteProvider,AutofillServerCommunication,CertificateTransparencyComponentUpdater,"
                   "InterestFeedContentSuggestions,SafeBrowsingEnhancedProtection"),
    QStringLiteral("--metrics-recording-only"),
    QStringLiteral("--no-pings"),
    QStringLiteral("--password-store=basic"),
    QStringLiteral("--use-mock-keychain"),
    QStringLiteral("--hide-crash-restore-bubble"),
    QStringLiteral("--disable-gpu"),
    // Its accessibility tree from the start, so a test need not wait for it to wake up.
    QStringLiteral("--force-renderer-accessibility"),
    QStringLiteral("--window-position=0,0"),
    QStringLiteral("--window-size=1200,900"),
};

// Firefox's preferences with the same aim, plus accessibility allowed and no welcome, session
// restore or default browser question that would add a tab or a dialog.
const char firefoxPreferences[] = R"(user_pref("app.update.auto", false);
user_pref("app.update.enabled", false);
user_pref("app.update.service.enabled", false);
user_pref("app.update.checkInstallTime", false);
user_pref("app.normandy.enabled", false);
user_pref("app.normandy.api_url", "");
user_pref("app.shield.optoutstudies.enabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.policy.firstRunURL", "");
user_pref("toolkit.telemetry.enabled", false);
user_pref("toolkit.telemetry.unified", false);
user_pref("toolkit.telemetry.archive.enabled", false);
user_pref("toolkit.telemetry.server", "");
user_pref("browser.ping-centre.telemetry", false);
user_pref("browser.crashReports.unsubmittedCheck.autoSubmit2", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("network.predictor.enabled", false);
user_pref("network.prefetch-next", false);
user_pref("network.dns.disablePrefetch", true);
user_pref("network.http.speculative-parallel-limit", 0);
user_pref("network.trr.mode", 5);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.downloads.enabled", false);
user_pref("browser.safebrowsing.blockedURIs.enabled", false);
user_pref("browser.safebrowsing.update.enabled", false);
user_pref("browser.region.network.url", "");
user_pref("browser.region.update.enabled", false);
user_pref("services.settings.server", "http://127.0.0.1:9/");
user_pref("services.sync.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("extensions.systemAddon.update.enabled", false);
user_pref("media.gmp-manager.updateEnabled", false);
user_pref("media.gmp-gmpopenh264.enabled", false);
user_pref("security.OCSP.enabled", 0);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.shell.skipDefaultBrowserCheckOnFirstRun", true);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.startup.firstrunSkipsHomepage", true);
user_pref("browser.startup.page", 0);
user_pref("startup.homepage_welcome_url", "");
user_pref("startup.homepage_welcome_url.additional", "");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("trailhead.firstrun.didSeeAboutWelcome", true);
user_pref("browser.newtabpage.enabled", false);
user_pref("browser.newtabpage.activity-stream.feeds.telemetry", false);
user_pref("browser.newtabpage.activity-stream.telemetry", false);
user_pref("browser.newtabpage.activity-stream.feeds.section.topstories", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("browser.sessionstore.max_resumed_crashes", -1);
user_pref("toolkit.startup.max_resumed_crashes", -1);
user_pref("browser.tabs.warnOnClose", false);
user_pref("browser.warnOnQuit", false);
user_pref("browser.uitour.enabled", false);
user_pref("accessibility.force_disabled", 0);
)";

// Builds the one title form both pages share, so 'A' gives "Zy test page A". waitForTitle() looks
// for a part of the window's title, so whatever the browser adds around this text does not matter.
QString pageTitle(char page)
{
    return QStringLiteral("Zy test page ") + QLatin1Char(page);
}

} // namespace

// Only makes the temporary folder, with the X's replaced by a unique ending. Whether that worked
// is checked in start(), which can report it, as a constructor here could not.
BrowserRig::BrowserRig(Browser browser)
    : m_browser(browser)
    , m_dir(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zy-browser.XXXXXX")))
{ }

// Ends whatever is still running, without asking it to quit as stop() does. The members are
// destroyed after this body, so the wait at its end keeps the temporary folder in place until the
// processes that write into it are gone, or five seconds have passed.
BrowserRig::~BrowserRig()
{
    if (m_group > 0) {
        // A paused browser would not even die before it runs again.
        signalAll(SIGCONT);
        signalAll(SIGKILL);
    }
    // The main process is our own child, so QProcess has to collect it. Destroying m_process while
    // it still counts as running would make Qt warn and block there.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    const QDeadlineTimer deadline(5000);
    // Helpers are not children of this program and cannot be waited for directly, so /proc is read
    // until none is listed.
    while (m_group > 0 && !processes().isEmpty() && !deadline.hasExpired())
        nap(20);
}

QString BrowserRig::program(Browser browser)
{
    return browser == Browser::Chromium ? QStringLiteral("chromium") : QStringLiteral("firefox-esr");
}

bool BrowserRig::isInstalled(Browser browser)
{
    return !QStandardPaths::findExecutable(program(browser)).isEmpty();
}

// The browser's main process leads its own process group, so one number serves as pid and group
// id. It is kept after stop(), so a value here does not mean that the browser still runs;
// isRunning() tells that.
qint64 BrowserRig::pid() const
{
    return m_group;
}

QString BrowserRig::profile() const
{
    return m_dir->path() + QStringLiteral("/profile");
}

// Puts the addresses after the switches, so they open as tabs in the order given, which is the
// order switchToTab() counts in. The profile path lies inside the rig's folder, and processes()
// also searches command lines for that folder.
QStringList BrowserRig::arguments(const QStringList &addresses) const
{
    QStringList arguments;
    if (m_browser == Browser::Chromium) {
        // Chromium's sandbox refuses to run as root, which the tests are in CI.
        if (::geteuid() == 0)
            arguments << QStringLiteral("--no-sandbox");
        arguments << QStringLiteral("--user-data-dir=") + profile() << chromiumQuiet;
    } else {
        arguments << QStringLiteral("--no-remote") << QStringLiteral("--profile") << profile();
    }
    return arguments + addresses;
}

// Firefox reads user.js when it starts and lets it override the profile's stored preferences. So
// this must run before the process starts, and after the profile folder was made, since opening
// the file does not create folders.
bool BrowserRig::writeFirefoxProfile() const
{
    QFile file(profile() + QStringLiteral("/user.js"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write, or -1 for an error, differs from the full length and counts as failure, so
    // Firefox is not started with half of its preferences.
    return file.write(firefoxPreferences) == qint64(std::strlen(firefoxPreferences));
}

// Returns false in every case, so that a caller can record the reason and leave in one statement.
// The log is read at this moment, and a later failure replaces the text of an earlier one.
bool BrowserRig::fail(const QString &why)
{
    m_failure = why + QStringLiteral("\n--- end of ") + program(m_browser) + QStringLiteral("'s log:\n") + logTail();
    return false;
}

// Prepares the profile, starts the browser and polls until xdotool finds a visible window of its
// main process. True means that both m_group and m_window are set, which title(), activate() and
// the tab methods need.
bool BrowserRig::start(const QStringList &addresses, int timeoutMs)
{
    m_failure.clear();
    if (!m_dir->isValid() || !QDir().mkpath(profile()))
        return fail(QStringLiteral("could not make a profile folder"));
    if (m_browser == Browser::Firefox && !writeFirefoxProfile())
        return fail(QStringLiteral("could not write the profile's preferences"));

    // Its own home and caches, so nothing of the machine's user shows or changes.
    const QString home = m_dir->path() + QStringLiteral("/home");
    QDir().mkpath(home);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    // The XDG folders are set as well as HOME because programs prefer these variables where they
    // exist. A value inherited from the user's session would otherwise lead back to the real
    // folders.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    // The machine's system bus is none of its business.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/zy-no-bus"));
    environment.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
    // A Qt platform chosen for the test process itself must not carry over to the browser, which
    // has to show a real window for xdotool to find.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(program(m_browser));
    m_process.setArguments(arguments(addresses));
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // With the channels merged, errors land in this file too. Writing to a file rather than a pipe
    // means that nobody has to keep reading for the browser to go on, and logTail() can read it at
    // any time.
    m_process.setStandardOutputFile(m_dir->path() + QStringLiteral("/browser.log"));
    m_process.setStandardInputFile(QProcess::nullDevice());
    // A process group of its own, so that every process of the browser can be reached at once.
    m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return fail(
            QStringLiteral("could not start ") + program(m_browser) + QStringLiteral(": ") + m_process.errorString());
    // The child made itself a group leader before it ran the browser, so its pid is the group's id
    // too. From here on signalAll() and processes() work, and the destructor has something to end.
    m_group = m_process.processId();

    // A browser's first start on a fresh profile costs it several seconds of processor time
    // (Firefox's main process alone about eight), and a loaded machine gives it a small share of
    // one: the wait follows the browser's own progress rather than the clock. It gives up when
    // the browser ended, when it spent a minute of processor time without showing a window, when
    // it did nothing at all for half a minute (waiting for something that never comes), or after
    // `timeoutMs` in all.
    const QDeadlineTimer deadline(timeoutMs);
    QElapsedTimer waited;
    waited.start();
    qint64 cpuMs = 0;
    QElapsedTimer still;
    still.start();
    while (!deadline.hasExpired()) {
        // The state is fresh because nap() handled events in the round before. Ending early here
        // gives the exit code at once instead of waiting out the limits below.
        if (m_process.state() == QProcess::NotRunning)
            return fail(program(m_browser)
                + QStringLiteral(" ended (status %1) before its window showed").arg(m_process.exitCode()));
        const qint64 spent = processorMs();
        // The total can fall when a helper exits and its share disappears, so cpuMs holds the
        // highest value seen. After 4000 ms, a helper leaving with 500 gives 3500, which is no
        // progress; only a total above 4000 restarts the idle clock.
        if (spent > cpuMs) {
            cpuMs = spent;
            still.restart();
        }
        if (cpuMs > busyWithoutWindowMs || still.hasExpired(stillMs))
            break;
        // The search goes by the main process's pid, so a window of another program, or of a
        // browser the user has open, is not taken for this one.
        const auto found = BrowserTest::run(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                QString::number(m_group) });
        if (found && !found->trimmed().isEmpty()) {
            // Several windows may match, one id to a line, and the first is taken. Text that is
            // not a number converts to 0, which counts as no window yet, so the loop looks again.
            m_window = found->trimmed().split('\n').constFirst().toULongLong();
            if (m_window != 0)
                return true;
        }
        nap(pollMs);
    }
    // The browser is left running on this path. m_group is set, so stop() or the destructor still
    // takes it down.
    return fail(QStringLiteral("no window of %1 (process %2) showed in %3 s, in which it used %4 s of processor time "
                               "and none in the last %5 s; shown on the display: %6")
                    .arg(program(m_browser))
                    .arg(m_group)
                    .arg(waited.elapsed() / 1000)
                    .arg(cpuMs / 1000.0)
                    .arg(still.elapsed() / 1000)
                    .arg(shownWindows()));
}

// Adds up user and system time over the browser's present processes, so work done in helpers
// counts as progress too. A process that ends between the listing and the reading is left out.
qint64 BrowserRig::processorMs() const
{
    // The kernel counts in clock ticks, and their rate does not change while the program runs, so
    // it is asked for once. The check for a positive value below keeps a failed sysconf out of the
    // division.
    static const long ticks = ::sysconf(_SC_CLK_TCK);
    qint64 total = 0;
    for (const qint64 pid : processes()) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ...": user and system time are the 12th and 13th fields after the name.
        const QByteArray line = stat.readAll();
        // The text after the last ')' and one space starts with the state at index 0, which puts
        // user time at 11 and system time at 12. With 250 and 50 ticks at 100 a second, the
        // process adds 300 * 1000 / 100 = 3000 ms.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12 && ticks > 0)
            total += (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / ticks;
    }
    return total;
}

// Lists the visible windows of any program for start()'s failure text, which helps to tell an
// empty display from one where something else, such as a dialog, is showing.
QString BrowserRig::shownWindows()
{
    const auto found = BrowserTest::run(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QString() });
    QStringList windows;
    // Splitting an empty output still gives one empty item, so the check below is needed to arrive
    // at "nothing".
    for (const QByteArray &id : found.value_or(QByteArray()).trimmed().split('\n')) {
        if (id.isEmpty())
            continue;
        const auto pid
            = BrowserTest::run(QStringLiteral("xdotool"), { QStringLiteral("getwindowpid"), QString::fromLatin1(id) });
        const auto name
            = BrowserTest::run(QStringLiteral("xdotool"), { QStringLiteral("getwindowname"), QString::fromLatin1(id) });
        // A window can close between the search and these two questions. It is still listed then,
        // with "?" for its process or an empty name.
        windows << QStringLiteral("window %1 of process %2, \"%3\"")
                       .arg(QString::fromLatin1(id), pid ? QString::fromLatin1(pid->trimmed()) : QStringLiteral("?"),
                           QString::fromUtf8(name.value_or(QByteArray()).trimmed()));
    }
    return windows.isEmpty() ? QStringLiteral("nothing") : windows.join(QStringLiteral("; "));
}

// Gives an empty text both when there is no window and when xdotool fails, so a caller cannot tell
// the two apart. waitForTitle() simply treats either as not there yet.
QString BrowserRig::title() const
{
    if (m_window == 0)
        return {};
    const auto name
        = BrowserTest::run(QStringLiteral("xdotool"), { QStringLiteral("getwindowname"), QString::number(m_window) });
    return name ? QString::fromUtf8(name->trimmed()) : QString();
}

// Passes as soon as the title contains the part, so an empty part matches at the first look. A
// timeout of 0 fails without looking, since the deadline has already expired when the loop starts.
bool BrowserRig::waitForTitle(const QString &part, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QString last;
    while (!deadline.hasExpired()) {
        last = title();
        if (last.contains(part))
            return true;
        nap(pollMs);
    }
    return fail(QStringLiteral("the window's title stayed \"%1\", without \"%2\"").arg(last, part));
}

// Brings the window to the front and gives it the focus, which switchToTab() needs because its
// keys go to whichever window has the focus. With --sync xdotool returns only after the window has
// become active.
bool BrowserRig::activate()
{
    if (m_window == 0)
        return fail(QStringLiteral("no window to activate"));
    if (!BrowserTest::run(QStringLiteral("xdotool"),
            { QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(m_window) }))
        return fail(QStringLiteral("xdotool could not activate window %1").arg(m_window));
    return true;
}

bool BrowserRig::switchToTab(int number)
{
    // In both browsers the key 9 means the last tab, whatever its position, so 1 to 8 are the tabs
    // that can be asked for by number.
    if (number < 1 || number > 8)
        return fail(QStringLiteral("no key shows tab %1").arg(number));
    if (!activate())
        return false;
    // Typed into the focused window like a keyboard would (XTEST): browsers ignore key events
    // sent straight to a window. Firefox on Linux takes Alt+n for this, Chromium Ctrl+n.
    const QString keys
        = (m_browser == Browser::Firefox ? QStringLiteral("alt+%1") : QStringLiteral("ctrl+%1")).arg(number);
    // Modifiers that are held down at this moment are released for the stroke, as a stuck Shift
    // would turn it into another shortcut.
    if (!BrowserTest::run(
            QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys }))
        return fail(QStringLiteral("xdotool could not type ") + keys);
    return true;
}

// Repeats the key stroke until the title fits, because a browser that is still busy may miss one.
// A stroke that cannot be sent ends the attempt at once and keeps switchToTab()'s own reason.
bool BrowserRig::showTab(int number, const QString &titlePart, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!switchToTab(number))
            return false;
        // The same keys again show the same tab, so trying again does no harm.
        if (waitForTitle(titlePart, int(qMin<qint64>(2000, qMax<qint64>(1, deadline.remainingTime())))))
            return true;
    }
    // This replaces the text that waitForTitle() left from the last short try, so the failure
    // names the tab and not just a title.
    return fail(QStringLiteral("tab %1 did not show: the window's title stayed \"%2\", without \"%3\"")
                    .arg(number)
                    .arg(title(), titlePart));
}

// Signals the group in one call, which also reaches children forked while /proc is being read, and
// then each listed process, for helpers that left the group. Members of the group get the signal
// twice, which makes no difference for stopping, continuing or killing.
void BrowserRig::signalAll(int signal) const
{
    // This check matters beyond a rig that was not started: kill with 0 addresses the caller's own
    // process group, so the test itself would be stopped or killed.
    if (m_group <= 0)
        return;
    ::kill(pid_t(-m_group), signal);
    for (qint64 pid : processes())
        ::kill(pid_t(pid), signal);
}

// Freezes the browser with a signal it cannot catch or ignore. Its windows stay on the display,
// but it answers nothing until resume() or stop() lets it run again.
bool BrowserRig::pause()
{
    if (m_group <= 0)
        return fail(QStringLiteral("the browser was not started"));
    signalAll(SIGSTOP);
    return true;
}

bool BrowserRig::resume()
{
    if (m_group <= 0)
        return fail(QStringLiteral("the browser was not started"));
    signalAll(SIGCONT);
    return true;
}

// Speaks of the main process alone, and a paused one counts as running. The answer changes only
// once Qt has handled the child's end, in the event loop or in one of QProcess's waiting calls.
bool BrowserRig::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

// Reads /proc afresh on every call and collects the browser's group plus the helpers that moved
// out of it. processorMs(), signalAll(), stop() and the destructor all rely on this list being
// complete.
QList<qint64> BrowserRig::processes() const
{
    QList<qint64> found;
    if (m_group <= 0)
        return found;
    // The folder's unique name marks a command line as belonging to this rig, so a second rig or
    // the user's own browser does not match.
    const QByteArray folder = QFile::encodeName(m_dir->path());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid pgrp ...": the name may hold anything, so read after its end.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // A zombie has ended but stays in /proc until its parent collects it. Counting it would
        // make stop() wait for, and then report, a process that no longer runs.
        if (fields.size() < 3 || fields.at(0) == "Z")
            continue;
        // Index 2 is the process group: "7 (a) b) S 1 42" leaves "S 1 42" after the last ')', and
        // 42 is compared with m_group.
        if (fields.at(2).toLongLong() == m_group) {
            found << pid;
            continue;
        }
        // Crash helpers leave the group for a session of their own. Chromium's name a folder
        // in the rig's home; Firefox's names the main process in its first argument.
        QFile command(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (!command.open(QIODevice::ReadOnly))
            continue;
        const QByteArray arguments = command.readAll();
        // The kernel separates the arguments with zero bytes. For a main process 42, the words
        // "/x/crashhelper" and "42" match, while the same helper started for another browser
        // carries another number.
        const QList<QByteArray> words = arguments.split('\0');
        if (arguments.contains(folder)
            || (words.size() > 1 && words.at(0).endsWith("/crashhelper") && words.at(1).toLongLong() == m_group))
            found << pid;
    }
    return found;
}

// Asks the browser to quit and kills it only when time runs out. True means that it went by
// itself, or was never started; false means that it had to be killed, with the survivors named in
// the failure text.
bool BrowserRig::stop(int timeoutMs)
{
    if (m_group <= 0)
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    // A paused browser hears nothing.
    signalAll(SIGCONT);
    if (m_process.state() != QProcess::NotRunning) {
        // The main process alone: it takes its helpers down itself, as when the user quits.
        ::kill(pid_t(m_group), SIGTERM);
        // One deadline covers both waits: with 10000 ms, a main process that takes 7000 leaves
        // 3000 for its helpers. The lower bound of 1 matters because waitForFinished takes a
        // negative time as waiting without end.
        m_process.waitForFinished(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    while (!processes().isEmpty() && !deadline.hasExpired())
        nap(50);
    // Taken before the kill, as the message below has to name the processes that would not go, and
    // they are gone afterwards.
    const QList<qint64> left = processes();
    const bool clean = m_process.state() == QProcess::NotRunning && left.isEmpty();
    if (!clean) {
        signalAll(SIGKILL);
        m_process.waitForFinished(5000);
        QStringList pids;
        for (qint64 pid : left)
            pids << QString::number(pid);
        fail(QStringLiteral("%1 did not quit within %2 ms; killed (processes left: %3)")
                 .arg(program(m_browser))
                 .arg(timeoutMs)
                 .arg(pids.isEmpty() ? QStringLiteral("the main one") : pids.join(QLatin1Char(' '))));
    }
    // The id is dead now and the display may give it to another window. With 0, title() returns an
    // empty text and activate() refuses.
    m_window = 0;
    return clean;
}

// Returns the last lines of the log, or nothing when the file cannot be opened, as before the
// first start. A final line break yields an empty last item, which counts as one of the lines.
QString BrowserRig::logTail(int lines) const
{
    QFile file(m_dir->path() + QStringLiteral("/browser.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> all = file.readAll().split('\n');
    if (all.size() > lines)
        all = all.mid(all.size() - lines);
    return QString::fromUtf8(all.join('\n'));
}

namespace BrowserTest {

// Reads what handOff() may have put into the environment, so it gives that reason only when asked
// afterwards.
QByteArray skipReason()
{
    return qgetenv("ZY_BROWSER_SKIP");
}

// Replaces this process with bash running the script, which gets the test program and its
// arguments to run. On success execvp does not return, so a false result means that the test goes
// on in this process, where skipReason() tells whether it should skip.
bool handOff(int argc, char **argv, int *status)
{
    Q_UNUSED(status);
    // Either variable ends the matter here. Without this check, a test program started again by
    // the script could hand itself over once more, without end.
    if (qEnvironmentVariableIsSet("ZY_BROWSER_E2E") || qEnvironmentVariableIsSet("ZY_BROWSER_SKIP"))
        return false;
    const QString script = QStringLiteral(ZY_TEST_SOURCE_DIR "/e2e/run-browsers.sh");
    if (!QFileInfo::exists(script)) {
        qputenv("ZY_BROWSER_SKIP", "run-browsers.sh is missing");
        return false;
    }
    // run-browsers.sh checks its tools itself and exits with 77 (a skip) without one.
    char self[4096] = {};
    // readlink adds no terminator, so one byte of the zeroed buffer is held back for it. The link
    // gives an absolute path, which still works if the script changes its folder; argv[0] is the
    // fallback.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const QByteArray scriptBytes = QFile::encodeName(script);
    // The vector holds bare pointers, so scriptBytes and self must live until execvp. Called as
    // "test -v2", it becomes bash, the script, the test's path, "-v2" and the null that ends the
    // list.
    std::vector<char *> arguments { const_cast<char *>("bash"), const_cast<char *>(scriptBytes.constData()) };
    arguments.push_back(length > 0 ? self : argv[0]);
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    ::execvp("bash", arguments.data());
    qputenv("ZY_BROWSER_SKIP", "could not start run-browsers.sh");
    return false;
}

QString pageA()
{
    return qEnvironmentVariable("ZY_TEST_PAGE_A");
}

QString pageB()
{
    return qEnvironmentVariable("ZY_TEST_PAGE_B");
}

QString titleA()
{
    return pageTitle('A');
}

QString titleB()
{
    return pageTitle('B');
}

// Accessibility traffic runs on a bus of its own, whose address is handed out on the session bus.
// An error or no answer within two seconds gives an empty text, which a11yApplicationPids() takes
// as no applications.
QString a11yBusAddress()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    return reply.isValid() ? reply.value() : QString();
}

// Goes from the registry's children to their bus names and from those to process ids. Any step
// that fails shortens the list or leaves it empty, so a caller waiting for a browser to appear can
// simply ask again.
QList<qint64> a11yApplicationPids()
{
    QList<qint64> pids;
    const QString address = a11yBusAddress();
    if (address.isEmpty())
        return pids;
    const QString name = QStringLiteral("zy-browser-rig-a11y");
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (bus.isConnected()) {
        // The registry's desktop holds one child per application, each named by its bus name.
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
            QStringLiteral("/org/a11y/atspi/accessible/root"), QStringLiteral("org.a11y.atspi.Accessible"),
            QStringLiteral("GetChildren"));
        const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
        QStringList owners;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // Each child is a structure of a bus name and an object path. Both must be read, in
            // this order, for the reader to reach the next one, although only the name is used.
            const QDBusArgument children = reply.arguments().constFirst().value<QDBusArgument>();
            children.beginArray();
            while (!children.atEnd()) {
                QString owner;
                QDBusObjectPath path;
                children.beginStructure();
                children >> owner >> path;
                children.endStructure();
                owners << owner;
            }
            children.endArray();
        }
        for (const QString &owner : std::as_const(owners)) {
            // The question goes to the accessibility bus, not the session bus, because a
            // connection's name means something only on the bus that gave it. An application that
            // left in the meantime yields an error and is skipped.
            QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("GetConnectionUnixProcessID"));
            ask << owner;
            const QDBusReply<uint> pid = bus.call(ask, QDBus::Block, 2000);
            if (pid.isValid())
                pids << qint64(pid.value());
        }
    }
    // Qt keeps a named connection for the whole process until it is told otherwise, so without
    // this the next call would get the old one back instead of connecting to the address it was
    // just given.
    QDBusConnection::disconnectFromBus(name);
    return pids;
}

// Runs a tool to its end and returns its output. No value stands for a tool that could not start,
// ran too long, crashed or exited with anything but 0, while an empty output with exit code 0 is
// still a value.
std::optional<QByteArray> run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    // xdotool complains of windows that went while it looked; the caller sees the failure.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Collects the killed child, so that the QProcess is not destroyed while it still counts
        // as running.
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

} // namespace BrowserTest
