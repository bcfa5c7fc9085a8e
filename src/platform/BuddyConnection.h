#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// One TCP connection between two copies of Zy, as the buddy link sees it. Everything is
// delivered on the main thread. After cancel() no signal is emitted any more.
class BuddyConnection : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // An outgoing connection to a host (an address, with "%scope" for a link-local IPv6 one)
    // and port; it connects once started.
    static BuddyConnection *create(const QString &host, quint16 port, QObject *parent = nullptr);

    // Connects an outgoing connection; an accepted one reports ready right away (on the next
    // turn of the event loop) and starts reading.
    virtual void start() = 0;
    // Queues one whole frame; written() follows once everything queued has left.
    virtual void write(const QByteArray &bytes) = 0;
    // Ends the connection at once, dropping what is still queued.
    virtual void cancel() = 0;
    // The other end's numeric address, the unit the host's limits are kept by; "" when unknown.
    virtual QString peerAddress() const { return {}; }
    // Bytes queued by write() that have not reached the system yet.
    virtual qint64 unsent() const { return 0; }
    // Hands over at once (received(), or ended() for a hang-up) what the system already holds
    // for this connection, rather than on a later turn of the event loop: the host reads what its
    // new connections have sent before it chooses one to close.
    virtual void readWaiting() { }

signals:
    void ready();
    void received(const QByteArray &bytes);
    void written();
    // The peer closed its side, the connection failed or could never be made. Whatever arrived
    // before is delivered first.
    void ended();
};
