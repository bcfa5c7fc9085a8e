#pragma once

#include "platform/Processes.h"

#include "sensing/ActivitySnapshot.h"
#include "storage/Clock.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class BrowserReader;
class DesktopEntries;
class FrontWindow;
class Trust;

// The program's one view of what the user is doing: which application is in front, its focused
// window's title and document, and the front tab's host in a browser. It also counts
// application switches over the last minute and takes the user back to a restore point.
// Nothing else is read: no keys, no window contents, no page contents, no full addresses.
// Main thread only.
class ActivityWatcher : public QObject
{
    Q_OBJECT

public:
    // The few things done with processes, so tests can stand in for them. Pids and paths come
    // from other programs' windows; none of them is ever handed to a shell.
    // Looking up and starting processes (src/platform/Processes.h); tests pass their own.
    using Processes = ::Processes;

    // Switches older than this many seconds no longer count.
    static constexpr qint64 switchWindowSeconds = 60;
    // Zy's own app id: its windows never count as what the user is doing.
    static constexpr const char *ownAppId = "zy";
    // The name of an application that has none.
    static QString unnamedApp() { return QStringLiteral("Something"); }

    ActivityWatcher(FrontWindow &front, Trust &trust, BrowserReader &browser, DesktopEntries &entries,
        const Clock &clock = Clock::system(), QObject *parent = nullptr);

    // The last snapshot taken; absent until a poll finds another application in front.
    const std::optional<ActivitySnapshot> &current() const { return m_current; }
    // The focused window read by the poll that last replaced `current`.
    const std::optional<WindowRef> &currentWindow() const { return m_currentWindow; }
    BrowserReader &browser() { return m_browser; }

    // Copied from the settings before each poll.
    bool readTitles = true;
    bool readBrowser = true;

    // When other applications became active, oldest first. Only a poll prunes it.
    const QList<QDateTime> &switchTimes() const { return m_switchTimes; }

    // Drops switches older than a minute and, when another application is in front, replaces
    // `current` and `currentWindow`.
    void poll();

    // Where "Back to work" returns to: the current snapshot, its window, and how to start the
    // application again should it quit meanwhile. Absent before the first snapshot.
    std::optional<RestorePoint> makeRestorePoint() const;

    // Brings the restore point's window back to the front, else its application; starts the
    // application again when nothing of it is left.
    void restore(const RestorePoint &point);

    // The frame of the front application's main window, for placing a bubble over it. Screen
    // coordinates with the origin at the top left; absent when there is no such window.
    std::optional<QRect> frame() const;

    // Who counts as Zy itself; set by tests, which run under another name.
    void setOwnApp(const QString &appId, qint32 pid);
    void setProcesses(Processes processes);
    // Whether a front window belongs to Zy itself.
    bool isOwnApp(const QString &appId, qint32 pid) const;

    // A window Zy itself brings to the front within this many seconds is no switch of the user's.
    static constexpr qint64 ownActivationSeconds = 5;

private:
    struct App
    {
        QString appId;
        qint32 pid = 0;
        bool operator==(const App &) const = default;
    };

    void applicationActivated(const QString &appId, qint32 pid);
    void expectActivation(const App &app);
    void launch(const QString &appPath, qint32 pid);

    FrontWindow &m_front;
    Trust &m_trust;
    BrowserReader &m_browser;
    DesktopEntries &m_entries;
    const Clock &m_clock;
    Processes m_processes;
    QString m_ownAppId;
    qint32 m_ownPid = 0;
    std::optional<ActivitySnapshot> m_current;
    std::optional<WindowRef> m_currentWindow;
    QList<QDateTime> m_switchTimes;
    // The last application of the user's that became active, and whether one of Zy's own windows
    // has been in front since: going back to it from there is no switch.
    std::optional<App> m_lastOutside;
    bool m_inOwnWindow = false;
    // An application Zy brought to the front itself, and when.
    std::optional<App> m_expected;
    QDateTime m_expectedAt;
};
