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
    TabRead frontTabUrl(const QString &appId) override;
    bool closeFrontTab(const QString &appId) override;

    // Running, with this address in its front tab.
    void open(const QString &appId, const std::optional<QString> &url);

    QSet<QString> running;
    // False: like a system without a way into tabs, every browser is title-only.
    bool readsTabs = true;
    // The front tab's address per browser; none when absent.
    QHash<QString, QString> frontTab;
    // A refusal the next reads answer with, per browser.
    QHash<QString, qint32> readError;
    // Whether closing reports an error.
    bool closeFails = false;

    QHash<QString, int> runningChecks;
    QHash<QString, int> reads;
    QStringList closed;
};
