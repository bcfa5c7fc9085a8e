/*
 * Answers a bridge's questions from fields the test fills, logging the calls as they come. open()
 * and closeFrontTab() change the same frontTab map that frontTabHost() reads, so a closed tab
 * leaves none until the test sets another.
 */
#include "platform/fake/FakeBrowserBridge.h"

#include <QUrl>

bool FakeBrowserBridge::isRunning(const QString &appId)
{
    ++runningChecks[appId];
    return running.contains(appId);
}

bool FakeBrowserBridge::canRead(const QString &)
{
    return readsTabs;
}

BrowserBridge::TabRead FakeBrowserBridge::frontTabHost(const QString &appId, qint32 pid)
{
    ++reads[appId];
    readPids.append(pid);
    TabRead read;
    read.error = readError.value(appId, 0);
    if (read.error == 0 && reading && !restartNeeded.contains(appId) && frontTab.contains(appId)) {
        const QString host = QUrl(frontTab.value(appId).trimmed()).host().toLower();
        if (!host.isEmpty())
            read.host = host;
    }
    return read;
}

bool FakeBrowserBridge::needsRestart(const QString &appId)
{
    ++restartChecks;
    return restartNeeded.contains(appId);
}

bool FakeBrowserBridge::enableReading()
{
    ++enables;
    if (enableFails)
        return false;
    reading = true;
    return true;
}

bool FakeBrowserBridge::closeFrontTab(const QString &appId, qint32 pid)
{
    closed.append(appId);
    closePids.append(pid);
    // The attempt is logged before this check, so a failed close still counts while the tab stays.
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
