/*
 * Listens on a TCP port with a QTcpServer and hands accepted sockets over as connections, in
 * batches queued on the event loop.
 */
#pragma once

#include "platform/BuddyListener.h"

#include <QTcpServer>

class BuddyListenerTcp : public BuddyListener
{
    Q_OBJECT

public:
    explicit BuddyListenerTcp(QObject *parent = nullptr);

    bool listen(quint16 port, bool loopbackOnly) override;
    quint16 port() const override;
    void close() override;

private:
    void queueHandOver();
    void handOver();

    QTcpServer m_server;
    bool m_handOverQueued = false;
};
