#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What is in front of the user at one poll: the application, its focused window's title and
// document, and for a browser the host of its front tab. Held in memory only, never written.
struct ActivitySnapshot
{
    // The app id of the front application; "pid." and the process id when it has none.
    QString bundleID;
    // Its display name; "Something" when it has none.
    QString appName;
    qint32 pid = 0;
    // Absent when not read or empty.
    std::optional<QString> windowTitle;
    // The focused window's document, as a rule a file URL; absent on the same terms.
    std::optional<QString> documentPath;
    // The front tab's host, lower case without "www."; absent when not read.
    std::optional<QString> domain;
    // A scriptable or title-only browser.
    bool isBrowser = false;

    bool operator==(const ActivitySnapshot &) const = default;

    // The last part of the document's path ("Report Q3.pages"), escapes decoded for a file URL.
    std::optional<QString> documentName() const;

    // "domain:" and the host when there is one, else "app:" and the app id.
    QString contextKey() const;
};

// Names one window without holding on to it: an X11 window id, 0 for none. A window that has
// closed since is simply not found again.
struct WindowRef
{
    quint64 id = 0;

    bool isNull() const { return id == 0; }
    bool operator==(const WindowRef &) const = default;
};

// Where "Back to work" returns to.
struct RestorePoint
{
    ActivitySnapshot snapshot;
    // The focused window of that application when the point was made.
    std::optional<WindowRef> window;
    // The application's desktop file or executable, to start it again if it has quit since.
    std::optional<QString> appPath;

    bool operator==(const RestorePoint &) const = default;
};
