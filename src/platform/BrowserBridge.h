#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Reaches into a running browser: whether it runs, the host of its front tab, and closing that
// tab. Consent is not asked here; the caller checks it before it reads or closes anything. Only
// the host of an address ever leaves the bridge: the rest (path, query, fragment, user name) is
// dropped where it was read and never stored, logged or shown.
class BrowserBridge : public QObject
{
    Q_OBJECT

public:
    // What one read of the front tab gave.
    struct TabRead
    {
        // The front tab's host as the browser reports it (lower case, "www." kept): untrusted
        // text, never opened. None when the tab shows no address with a host, or is not ready.
        std::optional<QString> host;
        // 0, or the automation status code of a refusal the browser answered with (-1743 when
        // it no longer lets us read it).
        qint32 error = 0;
    };

    using QObject::QObject;
    ~BrowserBridge() override = default;

    // Whether a process of this browser runs for the current user now.
    virtual bool isRunning(const QString &appId) = 0;

    // Whether this bridge can read tabs of this browser at all. A browser it cannot read is
    // judged by its window title alone.
    virtual bool canRead(const QString &appId) = 0;

    // Reads the host of the front tab of the browser's window in front. `pid` is the process
    // of the front window (0 when unknown: the browser's active window is used). Never blocks
    // the caller for long: a browser that does not answer gives nothing.
    virtual TabRead frontTabHost(const QString &appId, qint32 pid) = 0;

    // Closes the front tab of the browser window last read for this process (or its active
    // one); true when the browser reported no error.
    virtual bool closeFrontTab(const QString &appId, qint32 pid) = 0;

    // Whether reading tabs is switched on for the desktop session (the accessibility bus).
    virtual bool readingEnabled() = 0;
    // Switches reading on for the desktop session, once the user has allowed a browser;
    // false when it could not be switched on.
    virtual bool enableReading() = 0;
    // The browser runs but was started before reading was switched on: it shows nothing until
    // it is restarted.
    virtual bool needsRestart(const QString &appId) = 0;
};
