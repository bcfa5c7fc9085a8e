#include "sensing/ActivityWatcher.h"

#include "platform/DesktopEntries.h"
#include "platform/FrontWindow.h"
#include "platform/Trust.h"
#include "sensing/BrowserReader.h"
#include "sensing/BrowserTables.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

bool isDesktopFile(const QString &path)
{
    return path.endsWith(QLatin1String(".desktop"));
}

} // namespace

ActivityWatcher::ActivityWatcher(FrontWindow &front, Trust &trust, BrowserReader &browser, DesktopEntries &entries,
    const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_front(front)
    , m_trust(trust)
    , m_browser(browser)
    , m_entries(entries)
    , m_clock(clock)
    , m_processes(Processes::system())
    , m_ownAppId(QString::fromLatin1(ownAppId))
    , m_ownPid(qint32(QCoreApplication::applicationPid()))
{
    // The connection ends with the watcher, so a late notice never reaches a dead object.
    connect(&m_front, &FrontWindow::applicationActivated, this, &ActivityWatcher::applicationActivated);
}

void ActivityWatcher::setOwnApp(const QString &appId, qint32 pid)
{
    m_ownAppId = appId;
    m_ownPid = pid;
}

void ActivityWatcher::setProcesses(Processes processes)
{
    m_processes = std::move(processes);
}

bool ActivityWatcher::isOwnApp(const QString &appId, qint32 pid) const
{
    return (!appId.isEmpty() && appId == m_ownAppId) || (pid > 0 && pid == m_ownPid);
}

void ActivityWatcher::applicationActivated(const QString &appId, qint32 pid)
{
    // Opening Zy's own popover or settings is not the user wandering off.
    if (isOwnApp(appId, pid)) {
        m_inOwnWindow = true;
        return;
    }
    const App app { appId, pid };
    const QDateTime now = m_clock.now();
    // Closing Zy's window hands the keyboard back to where the user was.
    const bool backFromOwn = m_inOwnWindow && m_lastOutside == app;
    // Zy brought it forward itself (back to work, a restore point).
    const bool byZy = m_expected && ((pid > 0 && pid == m_expected->pid) || appId == m_expected->appId)
        && m_expectedAt.secsTo(now) >= 0 && m_expectedAt.secsTo(now) <= ownActivationSeconds;
    m_inOwnWindow = false;
    m_expected.reset();
    m_lastOutside = app;
    if (backFromOwn || byZy)
        return;
    m_switchTimes.append(now);
}

void ActivityWatcher::expectActivation(const App &app)
{
    m_expected = app;
    m_expectedAt = m_clock.now();
}

void ActivityWatcher::poll()
{
    const QDateTime now = m_clock.now();
    const QDateTime cutoff = now.addSecs(-switchWindowSeconds);
    qsizetype stale = 0;
    while (stale < m_switchTimes.size() && m_switchTimes.at(stale) < cutoff)
        ++stale;
    m_switchTimes.remove(0, stale);
    // Switches "later" than now were counted before the clock was set back: they would count
    // until it catches up.
    while (!m_switchTimes.isEmpty() && m_switchTimes.constLast() > now)
        m_switchTimes.removeLast();

    const FrontWindowInfo front = m_front.current();
    if (front.windowId == 0 || (front.appId.isEmpty() && front.pid <= 0))
        return;
    // While the user is in Zy's own windows the snapshot keeps describing where they came from.
    if (isOwnApp(front.appId, front.pid))
        return;

    ActivitySnapshot snapshot;
    snapshot.bundleID = front.appId.isEmpty() ? QStringLiteral("pid.") + QString::number(front.pid) : front.appId;
    snapshot.appName = front.appName.isEmpty() ? unnamedApp() : front.appName;
    snapshot.pid = front.pid;
    snapshot.isBrowser = BrowserTables::isBrowser(snapshot.bundleID);

    std::optional<WindowRef> window;
    if (readTitles && m_trust.isTrusted()) {
        window = WindowRef { front.windowId };
        snapshot.windowTitle = nonEmpty(front.title);
        snapshot.documentPath = nonEmpty(front.documentPath);
    }
    if (readBrowser && snapshot.isBrowser)
        snapshot.domain = m_browser.domain(snapshot.bundleID, snapshot.windowTitle, snapshot.pid);

    m_current = std::move(snapshot);
    m_currentWindow = window;
}

std::optional<RestorePoint> ActivityWatcher::makeRestorePoint() const
{
    if (!m_current)
        return std::nullopt;
    RestorePoint point;
    point.snapshot = *m_current;
    point.window = m_currentWindow;
    // Only a process that still runs says where its application came from.
    if (m_processes.exists(m_current->pid)) {
        if (const auto entry = m_entries.entry(m_current->bundleID); entry && !entry->path.isEmpty()) {
            point.appPath = entry->path;
        } else if (const QString program = m_processes.executable(m_current->pid);
                   !program.isEmpty() && QFileInfo(program).fileName() == m_current->bundleID) {
            // Without an entry the app id is the program's own name. Any other program behind
            // the window's pid is not what the user was working in, so it is never started.
            point.appPath = program;
        }
    }
    return point;
}

void ActivityWatcher::restore(const RestorePoint &point)
{
    const qint32 pid = point.snapshot.pid;
    // The window must still belong to that process: a closed window's id may name another
    // program's window by now.
    const App app { point.snapshot.bundleID, pid };
    if (m_trust.isTrusted() && point.window && !point.window->isNull() && m_front.raise(point.window->id, pid)) {
        expectActivation(app);
        return;
    }
    if (m_front.activateApp(point.snapshot.bundleID, pid)) {
        expectActivation(app);
        return;
    }
    // Nothing of the application is left on screen.
    if (point.appPath)
        launch(*point.appPath, pid);
}

void ActivityWatcher::launch(const QString &appPath, qint32 pid)
{
    const QFileInfo file(appPath);
    if (!file.isAbsolute() || !file.isFile())
        return;
    if (isDesktopFile(appPath)) {
        // gio starts the entry the way a menu would (its Exec, field codes and all), without a
        // shell; a single-instance application that still runs just shows its window.
        m_processes.startDetached(QStringLiteral("gio"), { QStringLiteral("launch"), appPath });
        return;
    }
    // A program that still runs without a window would only be started a second time.
    if (m_processes.exists(pid) && m_processes.executable(pid) == appPath)
        return;
    if (file.isExecutable())
        m_processes.startDetached(appPath, {});
}

std::optional<QRect> ActivityWatcher::frame() const
{
    return m_front.appFrame();
}
