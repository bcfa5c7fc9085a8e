#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Reaches into a running browser: whether it runs, the address of its front tab, and closing
// that tab. Consent is not asked here; the caller checks it before it reads or closes anything.
class BrowserBridge : public QObject
{
    Q_OBJECT

public:
    // What one read of the front tab gave.
    struct TabRead
    {
        // The front tab's address as the browser reports it: untrusted text, never opened.
        std::optional<QString> url;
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

    // Reads the address of the browser's front tab; no address when it has no window or tab.
    virtual TabRead frontTabUrl(const QString &appId) = 0;

    // Closes the browser's front tab; true when the browser reported no error.
    virtual bool closeFrontTab(const QString &appId) = 0;
};
