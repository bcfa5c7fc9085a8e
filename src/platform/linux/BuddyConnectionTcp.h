#pragma once

#include "platform/BuddyConnection.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

// A buddy connection over a QTcpSocket: one made here towards a host, or one a listener
// accepted.
class BuddyConnectionTcp : public BuddyConnection
{
    Q_OBJECT

public:
    BuddyConnectionTcp(const QString &host, quint16 port, QObject *parent = nullptr);
    // Takes over an accepted socket.
    explicit BuddyConnectionTcp(QTcpSocket *accepted, QObject *parent = nullptr);
    ~BuddyConnectionTcp() override;

    void start() override;
    void write(const QByteArray &bytes) override;
    void cancel() override;
    QString peerAddress() const override;
    qint64 unsent() const override;
    void readWaiting() override;

private:
    void wire();
    void readAvailable();
    void end();

    QPointer<QTcpSocket> m_socket;
    QString m_host;
    quint16 m_port = 0;
    bool m_accepted = false;
    bool m_started = false;
    bool m_ended = false;
};
