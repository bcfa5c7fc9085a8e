#pragma once

#include "platform/BrowserBridge.h"

#include <QHash>
#include <QSet>
#include <QStringList>

// A browser bridge that tests set by hand: which browsers run, whether tabs can be read, what their
// front tab shows. Every read and close is counted per browser, so a test can tell whether a
// browser was asked at all.
class FakeBrowserBridge : public BrowserBridge
{
    Q_OBJECT

public:
    using BrowserBridge::BrowserBridge;

    bool isRunning(const QString &appId) override;
    bool canRead(const QString &appId) override;
    TabRead frontTabHost(const QString &appId, qint32 pid) override;
    bool closeFrontTab(const QString &appId, qint32 pid) override;
    bool readingEnabled() override { return reading; }
    bool enableReading() override;
    bool needsRestart(const QString &appId) override;

    // Running, with this address in its front tab.
    void open(const QString &appId, const std::optional<QString> &url);

    QSet<QString> running;
    // False: like a system without a way into tabs, every browser is title-only.
    bool readsTabs = true;
    // The front tab's address per browser; none when absent. Only its host is handed out, as
    // the real bridge does.
    QHash<QString, QString> frontTab;
    // A refusal the next reads answer with, per browser.
    QHash<QString, qint32> readError;
    // Whether closing reports an error.
    bool closeFails = false;

    // Reading switched on for the session; whether switching it on works.
    bool reading = true;
    bool enableFails = false;
    int enables = 0;
    // Browsers started before reading was switched on. They, like every browser while reading
    // is off, show no tab.
    QSet<QString> restartNeeded;
    int restartChecks = 0;

    QHash<QString, int> runningChecks;
    // The process each read and close named.
    QList<qint32> readPids;
    QList<qint32> closePids;
    QHash<QString, int> reads;
    QStringList closed;
};
