#include "platform/linux/BuddyListenerTcp.h"

#include "platform/linux/BuddyConnectionTcp.h"

#include <QTcpSocket>

BuddyListenerTcp::BuddyListenerTcp(QObject *parent)
    : BuddyListener(parent)
{
    // Qt stops taking connections from the system while this many wait to be handed over, and
    // takes more once one is: a flood waits in the system's queue, not in the program's memory.
    m_server.setMaxPendingConnections(acceptsPerTurn);
    connect(&m_server, &QTcpServer::newConnection, this, &BuddyListenerTcp::queueHandOver);
}

bool BuddyListenerTcp::listen(quint16 port, bool loopbackOnly)
{
    m_server.close();
    return m_server.listen(
        loopbackOnly ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::Any), port);
}

quint16 BuddyListenerTcp::port() const
{
    return m_server.isListening() ? m_server.serverPort() : 0;
}

void BuddyListenerTcp::close()
{
    m_server.close();
}

void BuddyListenerTcp::queueHandOver()
{
    // Handed over on a turn of the event loop of their own, never inside Qt's accepting: Qt keeps
    // accepting there for as long as the system has connections for it.
    if (m_handOverQueued)
        return;
    m_handOverQueued = true;
    QMetaObject::invokeMethod(this, &BuddyListenerTcp::handOver, Qt::QueuedConnection);
}

void BuddyListenerTcp::handOver()
{
    m_handOverQueued = false;
    for (int i = 0; i < acceptsPerTurn; ++i) {
        QTcpSocket *socket = m_server.nextPendingConnection();
        if (!socket)
            return;
        emit incoming(new BuddyConnectionTcp(socket));
    }
    // More were waiting: the next ones on the next turn, after everything else that waits.
    if (m_server.hasPendingConnections())
        queueHandOver();
}
