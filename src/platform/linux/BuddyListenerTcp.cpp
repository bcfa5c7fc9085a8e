#include "platform/linux/BuddyListenerTcp.h"

#include "platform/linux/BuddyConnectionTcp.h"

#include <QTcpSocket>

BuddyListenerTcp::BuddyListenerTcp(QObject *parent)
    : BuddyListener(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            emit incoming(new BuddyConnectionTcp(socket));
    });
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
