#include "platform/linux/BuddyConnectionTcp.h"

#include <QTimer>

#include <poll.h>

BuddyConnectionTcp::BuddyConnectionTcp(const QString &host, quint16 port, QObject *parent)
    : BuddyConnection(parent)
    , m_socket(new QTcpSocket(this))
    , m_host(host)
    , m_port(port)
{
    wire();
}

BuddyConnectionTcp::BuddyConnectionTcp(QTcpSocket *accepted, QObject *parent)
    : BuddyConnection(parent)
    , m_socket(accepted)
    , m_accepted(true)
{
    accepted->setParent(this);
    wire();
}

BuddyConnectionTcp::~BuddyConnectionTcp()
{
    if (m_socket)
        m_socket->disconnect(this);
}

void BuddyConnectionTcp::wire()
{
    // Small frames must not wait for Nagle's timer.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        emit ready();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &BuddyConnectionTcp::readAvailable);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_socket && m_socket->bytesToWrite() == 0)
            emit written();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &BuddyConnectionTcp::end);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &BuddyConnectionTcp::end);
}

void BuddyConnectionTcp::start()
{
    if (m_started || !m_socket)
        return;
    m_started = true;
    if (!m_accepted) {
        m_socket->connectToHost(QHostAddress(m_host), m_port);
        return;
    }
    QTimer::singleShot(0, this, [this] {
        if (!m_socket || m_ended)
            return;
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            end();
            return;
        }
        emit ready();
        // Bytes that came before anyone listened.
        readAvailable();
    });
}

void BuddyConnectionTcp::write(const QByteArray &bytes)
{
    if (m_socket && !m_ended)
        m_socket->write(bytes);
}

void BuddyConnectionTcp::cancel()
{
    m_ended = true;
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
}

QString BuddyConnectionTcp::peerAddress() const
{
    if (!m_socket)
        return {};
    QHostAddress address = m_socket->peerAddress();
    // A dual-stack listener sees IPv4 peers as ::ffff:a.b.c.d; one peer, one key.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        address = QHostAddress(v4);
    // The scope says which interface, not who: fe80::1 on two interfaces may well be one machine.
    address.setScopeId(QString());
    return address.toString();
}

qint64 BuddyConnectionTcp::unsent() const
{
    return m_socket ? m_socket->bytesToWrite() : 0;
}

void BuddyConnectionTcp::readWaiting()
{
    if (!m_socket || m_ended || !m_started || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Asked only when the system holds something: a wait that finds nothing reports a time-out
    // as the socket's error.
    pollfd descriptor { int(m_socket->socketDescriptor()), POLLIN, 0 };
    if (descriptor.fd < 0 || ::poll(&descriptor, 1, 0) <= 0)
        return;
    // Reads into the socket's buffer and emits readyRead (or disconnected for a hang-up) now.
    m_socket->waitForReadyRead(0);
}

void BuddyConnectionTcp::readAvailable()
{
    if (!m_socket || m_ended || !m_started)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (!bytes.isEmpty())
        emit received(bytes);
}

void BuddyConnectionTcp::end()
{
    if (m_ended)
        return;
    // What the peer sent before it hung up comes first.
    readAvailable();
    if (m_ended)
        return;
    m_ended = true;
    emit ended();
}
