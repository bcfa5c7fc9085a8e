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
    // Takes over the connection, which must not be started yet. `now` is the first lastHeard.
    BuddyLink(BuddyConnection *connection, const QDateTime &now, QObject *parent = nullptr);
    ~BuddyLink() override;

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
    // reported: a message that cannot go is dropped.
    void send(const BuddyMessage &message, bool thenClose = false);
    // The same with the message's JSON made by the caller, who sends one message on many links.
    void sendJson(const BuddyMessage &message, QByteArray json, bool thenClose = false);
    // Ends the link at once; a second call does nothing.
    void close();

    const std::optional<BuddyKeys> &keys() const { return m_keys; }
    // Set once by the handshake; never cleared.
    void setKeys(const BuddyKeys &keys) { m_keys = keys; }
    const std::optional<QString> &peerID() const { return m_peerID; }
    void setPeerID(const QString &id) { m_peerID = id; }
    // When the room last accepted a message from this link; the link never sets it itself.
    const QDateTime &lastHeard() const { return m_lastHeard; }
    void setLastHeard(const QDateTime &when) { m_lastHeard = when; }

    bool isClosing() const { return m_closing; }
    bool isClosed() const { return m_closed; }
    quint64 sendSeq() const { return m_sendSeq; }
    quint64 receiveSeq() const { return m_receiveSeq; }
    // Received bytes not yet cut into frames.
    qsizetype buffered() const { return m_buffer.size(); }

private:
    void receive(const QByteArray &bytes);
    void drain();
    // False when the link was deleted by the callback.
    bool deliver(const BuddyMessage &message, bool sealed);
    void unreadable();

    QPointer<BuddyConnection> m_connection;
    std::optional<BuddyKeys> m_keys;
    std::optional<QString> m_peerID;
    QDateTime m_lastHeard;
    QByteArray m_buffer;
    quint64 m_sendSeq = 0;
    quint64 m_receiveSeq = 0;
    bool m_closing = false;
    bool m_closed = false;
    bool m_closeWhenWritten = false;
};
