#pragma once

#include "platform/AppControl.h"

#include <memory>

class DesktopEntries;
class XConnection;

// Hides by iconifying (WM_CHANGE_STATE) and closes through the window manager
// (_NET_CLOSE_WINDOW), one window at a time, only the windows that prove to be the application's.
class AppControlX11 : public AppControl
{
    Q_OBJECT

public:
    AppControlX11(std::shared_ptr<XConnection> x, std::shared_ptr<DesktopEntries> entries, QObject *parent = nullptr);
    ~AppControlX11() override;

    bool hide(const QString &appId, qint32 pid) override;
    bool closePolitely(const QString &appId, qint32 pid) override;

private:
    bool act(Action action, const QString &appId, qint32 pid);

    std::shared_ptr<XConnection> m_x;
    std::shared_ptr<DesktopEntries> m_entries;
};
