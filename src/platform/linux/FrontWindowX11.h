#pragma once

#include "platform/FrontWindow.h"

#include <memory>

class DesktopEntries;
class XConnection;

// The active window through EWMH: _NET_ACTIVE_WINDOW, followed through property changes on the
// root window so that every switch is seen, and read in two round trips per poll.
class FrontWindowX11 : public FrontWindow
{
    Q_OBJECT

public:
    FrontWindowX11(std::shared_ptr<XConnection> x, std::shared_ptr<DesktopEntries> entries, QObject *parent = nullptr);
    ~FrontWindowX11() override;

    FrontWindowInfo current() override;
    std::optional<QRect> appFrame() override;
    QList<quint64> clientList() override;
    bool raise(quint64 windowId, qint32 pid = 0) override;
    bool activateApp(const QString &appId, qint32 pid) override;

    // The same reading as current(), one request at a time, each waiting for its answer: the
    // slow way, kept to measure the pipelined reading against and to check it.
    FrontWindowInfo currentOneRequestAtATime();

private:
    FrontWindowInfo read(bool oneAtATime);
    void followActiveWindow(bool announce);
    bool requestActivation(quint32 window);

    std::shared_ptr<XConnection> m_x;
    std::shared_ptr<DesktopEntries> m_entries;
    quint64 m_lastWindow = 0;
    QString m_lastAppKey;
};
