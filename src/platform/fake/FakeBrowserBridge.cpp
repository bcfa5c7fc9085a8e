#include "platform/fake/FakeBrowserBridge.h"

bool FakeBrowserBridge::isRunning(const QString &appId)
{
    ++runningChecks[appId];
    return running.contains(appId);
}

bool FakeBrowserBridge::canRead(const QString &)
{
    return readsTabs;
}

BrowserBridge::TabRead FakeBrowserBridge::frontTabUrl(const QString &appId)
{
    ++reads[appId];
    TabRead read;
    read.error = readError.value(appId, 0);
    if (read.error == 0 && frontTab.contains(appId))
        read.url = frontTab.value(appId);
    return read;
}

bool FakeBrowserBridge::closeFrontTab(const QString &appId)
{
    closed.append(appId);
    if (closeFails)
        return false;
    // The browser shows its next tab, which the test sets when it matters.
    frontTab.remove(appId);
    return true;
}

void FakeBrowserBridge::open(const QString &appId, const std::optional<QString> &url)
{
    running.insert(appId);
    if (url)
        frontTab.insert(appId, *url);
    else
        frontTab.remove(appId);
}
