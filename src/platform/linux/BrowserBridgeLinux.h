#pragma once

#include "platform/BrowserBridge.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

// The browser bridge of a Linux desktop. It tells whether a browser runs by its processes, and
// reads and closes the front tab of the Chromium family and Firefox through the desktop's
// accessibility bus (AT-SPI), with nothing installed into the browser. Other browsers are
// judged by their window title alone.
class BrowserBridgeLinux : public BrowserBridge
{
    Q_OBJECT

public:
    explicit BrowserBridgeLinux(QObject *parent = nullptr);
    ~BrowserBridgeLinux() override;

    bool isRunning(const QString &appId) override;
    bool canRead(const QString &appId) override;
    TabRead frontTabHost(const QString &appId, qint32 pid) override;
    bool closeFrontTab(const QString &appId, qint32 pid) override;
    bool readingEnabled() override;
    bool enableReading() override;
    bool needsRestart(const QString &appId) override;

    // The program names a browser's processes run under; empty for a browser without a Linux
    // build.
    static QStringList processNames(const QString &appId);
    // The user's own processes of this browser.
    static QList<qint32> processIds(const QString &appId);

    // The most one read or close may take: the caller's one-second tick must go on even when
    // the browser hangs.
    static constexpr int budgetMs = 250;
    // A close comes from the user's click, not from the tick: it may wait a little longer for a
    // busy browser before it gives up.
    static constexpr int closeBudgetMs = 1000;
    // How long the bridge's own thread waits for a browser before it takes it for hung and
    // leaves it alone for a while.
    static constexpr int patienceMs = 2000;
    // For tests, which hold what the bridge waits for: how long a read or a close waits for the
    // bridge's thread, and how long that thread waits for a browser (a job under way keeps its
    // own), in ms; the times above where 0.
    void setWaits(int callerMs, int threadMs);

    // How long whether reading is on, and whether a browser must be restarted, are taken as
    // known: the model asks every second while an allowed browser shows no host (a new tab),
    // and neither changes that often.
    static constexpr qint64 stateReuseMs = 5000;

private:
    // An answer and when it was had (steady clock, milliseconds).
    struct Known
    {
        bool value = false;
        qint64 at = 0;
    };

    struct Tabs;
    std::unique_ptr<Tabs> m_tabs;
    std::optional<Known> m_reading;
    QHash<QString, Known> m_restart;
};
