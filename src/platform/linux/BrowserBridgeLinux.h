#pragma once

#include "platform/BrowserBridge.h"

#include <QStringList>

// The browser bridge of a Linux desktop. It tells whether a browser runs by its processes;
// it cannot read or close tabs yet (that needs the accessibility bus), so every browser is
// judged by its window title and no tab is ever closed.
class BrowserBridgeLinux : public BrowserBridge
{
    Q_OBJECT

public:
    using BrowserBridge::BrowserBridge;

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
};
