#pragma once

#include "buddies/BuddyKeys.h"
#include "buddies/BuddyMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class BuddyConnection;

// One connection to another copy of Zy, seen from this end: it frames, seals once keys are set,
// enforces the order of sealed frames, decodes and hands each message to its owner through four
// callbacks. It never answers, times out, retries or reconnects: the room decides all that.
//
// Main thread only. A callback may send on the link or close it, but must not delete it: the
// owner lets go of a link with deleteLater().
class BuddyLink : public QObject
{
    Q_OBJECT

public:
    // Takes over the connection, which must not be started yet. `nowMs` is the first lastHeardMs.
    BuddyLink(BuddyConnection *connection, qint64 nowMs, QObject *parent = nullptr);
    ~BuddyLink() override;

    // The most a plain frame (hello, challenge, denied) may carry. A longer one is refused from
    // its header, before its payload is buffered or parsed.
    static constexpr qsizetype plainLimit = 4 * 1024;
    // A peer that does not read: once a frame would take what waits to be sent past this, the
    // frame is dropped, nothing more is sent and the link closes on the next turn of the loop.
    static constexpr qint64 unsentLimit = 256 * 1024;

    // Set these before start().
    std::function<void(BuddyLink *)> onReady;
    // Once per accepted message, in arrival order; `sealed` says how it came.
    std::function<void(BuddyLink *, const BuddyMessage &, bool sealed)> onMessage;
    // A sealed frame that could not be used: no keys yet, it did not open, or it was not newer
    // than the last one. Without this callback such a frame closes the link.
    std::function<void(BuddyLink *)> onUnreadable;
    // Exactly once, when the link closes for whatever reason; it is closed already.
    std::function<void(BuddyLink *)> onClose;

    void start();

    // Writes one message. hello, challenge and denied go plain; everything else is sealed under
    // the send key with the next sequence number, and dropped while there are no keys. With
    // thenClose nothing more is sent and the link closes once this frame has left. Nothing is
    // reported: a message that cannot go is dropped. Never closes the link synchronously, so a
    // caller may send while walking its own table of links.
    void send(const BuddyMessage &message, bool thenClose = false);
    // The same with the message's JSON made by the caller, who sends one message on many links.
    void sendJson(const BuddyMessage &message, QByteArray json, bool thenClose = false);
    // Ends the link at once; a second call does nothing.
    void close();
    // Takes in now what the system already holds for this link, with the callbacks it brings
    // (the link may be closed when this returns).
    void readWaiting();

    const std::optional<BuddyKeys> &keys() const { return m_keys; }
    // Set once by the handshake; never cleared.
    void setKeys(const BuddyKeys &keys) { m_keys = keys; }
    const std::optional<QString> &peerID() const { return m_peerID; }
    void setPeerID(const QString &id) { m_peerID = id; }
    // When the room last accepted a message from this link, on its clock's elapsedMs(), so that
    // a wall clock set back never lengthens a silence; the link never sets it itself.
    qint64 lastHeardMs() const { return m_lastHeardMs; }
    void setLastHeardMs(qint64 whenMs) { m_lastHeardMs = whenMs; }

    bool isClosing() const { return m_closing; }
    bool isClosed() const { return m_closed; }
    quint64 sendSeq() const { return m_sendSeq; }
    quint64 receiveSeq() const { return m_receiveSeq; }
    // Received bytes not yet cut into frames.
    qsizetype buffered() const { return m_buffer.size(); }
    // Where the other end is, for the host's limits per address; "" when unknown.
    QString peerAddress() const;

private:
    void receive(const QByteArray &bytes);
    void drain();
    // False when the link was deleted by the callback.
    bool deliver(const BuddyMessage &message, bool sealed);
    void unreadable();
    // The first frame in the buffer declares a plain payload above plainLimit.
    bool oversizedPlain() const;

    QPointer<BuddyConnection> m_connection;
    std::optional<BuddyKeys> m_keys;
    std::optional<QString> m_peerID;
    qint64 m_lastHeardMs = 0;
    QByteArray m_buffer;
    quint64 m_sendSeq = 0;
    quint64 m_receiveSeq = 0;
    bool m_closing = false;
    bool m_closed = false;
    bool m_closeWhenWritten = false;
};
