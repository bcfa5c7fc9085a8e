#pragma once

#include "platform/FrontWindow.h"

#include <QHash>

// A front window that tests set by hand. activate() changes the active window and announces it
// the way the real one does.
class FakeFrontWindow : public FrontWindow
{
    Q_OBJECT

public:
    using FrontWindow::FrontWindow;

    FrontWindowInfo current() override
    {
        ++polls;
        return info;
    }
    std::optional<QRect> appFrame() override { return frame; }
    QList<quint64> clientList() override { return clients; }
    bool raise(quint64 windowId, qint32 pid = 0) override
    {
        raised.append(windowId);
        if (!owners.isEmpty() && (!owners.contains(windowId) || (pid != 0 && owners.value(windowId) != pid)))
            return false;
        return raiseSucceeds && windowId != 0;
    }
    bool activateApp(const QString &appId, qint32 pid) override
    {
        activatedApps.append(appId);
        return raiseSucceeds && pid > 0;
    }

    // Makes `next` the active window: activeWindowChanged for a new window, and
    // applicationActivated when its application differs from the previous one.
    void activate(const FrontWindowInfo &next)
    {
        const FrontWindowInfo previous = info;
        info = next;
        if (next.windowId == 0 || next.windowId == previous.windowId)
            return;
        emit activeWindowChanged(next.windowId, next.appId, next.pid);
        if (next.appId != previous.appId || next.pid != previous.pid)
            emit applicationActivated(next.appId, next.pid);
    }

    FrontWindowInfo info;
    std::optional<QRect> frame;
    QList<quint64> clients;
    bool raiseSucceeds = true;
    // The windows that exist, with their process. When any are listed, raising a window that is
    // not listed, or that belongs to another process than the one named, is refused.
    QHash<quint64, qint32> owners;
    QList<quint64> raised;
    QStringList activatedApps;
    int polls = 0;
};
