/*
 * Carries messages over one connection, turning them into plain or sealed frames and back.
 * Outgoing messages pass through sendJson(), which seals whatever may not travel plain. Incoming
 * bytes gather in a buffer that drain() cuts into frames, opens, decodes and hands to the owner.
 * The closing flag stops traffic in both directions, while the closed flag marks the end and
 * guards the single onClose call. Since callbacks can change or close the link, state is updated
 * before they run.
 */
#include "buddies/BuddyLink.h"

#include "buddies/BuddySeal.h"
#include "buddies/BuddyWire.h"
#include "platform/BuddyConnection.h"
#include "platform/Crypto.h"

#include <QMetaObject>
#include <QThread>
#include <QtEndian>

BuddyLink::BuddyLink(BuddyConnection *connection, qint64 nowMs, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_lastHeardMs(nowMs)
{
    // Makes the link the connection's parent, so deleting the link also deletes the connection.
    connection->setParent(this);
    connect(connection, &BuddyConnection::ready, this, [this] {
        if (m_closed)
            return;
        // A copy is called, here and for the other callbacks, so the function stays alive if its
        // own code replaces the member.
        if (const auto callback = onReady)
            callback(this);
    });
    connect(connection, &BuddyConnection::received, this, &BuddyLink::receive);
    connect(connection, &BuddyConnection::written, this, [this] {
        if (m_closeWhenWritten)
            close();
    });
    connect(connection, &BuddyConnection::ended, this, &BuddyLink::close);
}

BuddyLink::~BuddyLink()
{
    if (m_keys) {
        Crypto::wipe(m_keys->send);
        Crypto::wipe(m_keys->receive);
    }
}

void BuddyLink::start()
{
    if (m_connection && !m_closed)
        m_connection->start();
}

void BuddyLink::send(const BuddyMessage &message, bool thenClose)
{
    if (m_closed || m_closing || !m_connection)
        return;
    sendJson(message, message.toJson(), thenClose);
}

// The message only decides between plain and sealed; the bytes sent are those in json, so the two
// must belong together.
void BuddyLink::sendJson(const BuddyMessage &message, QByteArray json, bool thenClose)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_closed || m_closing || !m_connection)
        return;
    QByteArray frame;
    if (message.mayTravelPlain()) {
        frame = BuddyWire::frame(BuddyWire::Kind::plain, json);
    } else {
        if (!m_keys)
            return;
        // A number is used up even when sealing fails, so none is ever sealed twice.
        ++m_sendSeq;
        const std::optional<QByteArray> sealed = BuddySeal::seal(json, m_keys->send, m_sendSeq);
        Crypto::wipe(json);
        if (!sealed)
            return;
        frame = BuddyWire::frame(BuddyWire::Kind::sealed, *sealed);
    }
    // Counts the whole frame, header included: with 250,000 bytes waiting, a 20,000-byte frame
    // makes 270,000, above 262,144, and is dropped.
    if (m_connection->unsent() + frame.size() > unsentLimit) {
        // The peer is not reading: what waits for it must not grow without end. Closed from the
        // event loop, since the caller may be walking a table that the close edits.
        m_closing = true;
        m_buffer.clear();
        QMetaObject::invokeMethod(this, &BuddyLink::close, Qt::QueuedConnection);
        return;
    }
    if (thenClose) {
        // Both flags are set before the write, so they already stand when written() arrives.
        m_closing = true;
        m_closeWhenWritten = true;
    }
    m_connection->write(frame);
}

QString BuddyLink::peerAddress() const
{
    return m_connection ? m_connection->peerAddress() : QString();
}

void BuddyLink::close()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_closed)
        return;
    // Set before anything else, so a close() called again from onClose returns at once.
    m_closed = true;
    m_closing = true;
    m_buffer.clear();
    if (m_connection) {
        // Disconnected before cancel(), so no signal it may emit comes back into this link.
        m_connection->disconnect(this);
        m_connection->cancel();
        // We may be inside one of the connection's own signals.
        m_connection->deleteLater();
    }
    if (const auto callback = onClose)
        callback(this);
}

void BuddyLink::readWaiting()
{
    if (m_connection && !m_closed && !m_closing)
        m_connection->readWaiting();
}

void BuddyLink::receive(const QByteArray &bytes)
{
    // A closing link hands nothing on, so it keeps nothing either: a peer cannot grow the
    // buffer of a link that is only waiting for its last word to leave.
    if (m_closed || m_closing)
        return;
    m_buffer.append(bytes);
    drain();
}

// Handles all complete frames now in the buffer; an incomplete one stays for the next receive().
// The loop condition is checked after each delivery because the callback may have closed the link.
void BuddyLink::drain()
{
    while (!m_closing) {
        // Checked before cutting, since nextFrame() alone would let an overlong frame go on
        // filling the buffer.
        if (oversizedPlain()) {
            close();
            return;
        }
        const BuddyWire::Next next = BuddyWire::nextFrame(m_buffer);
        if (std::holds_alternative<BuddyError>(next)) {
            close();
            return;
        }
        const auto *frame = std::get_if<BuddyWire::Frame>(&next);
        if (!frame)
            return;
        if (frame->kind == BuddyWire::Kind::plain) {
            const std::optional<BuddyMessage> message = BuddyMessage::fromJson(frame->payload);
            if (!message || !message->mayTravelPlain()) {
                close();
                return;
            }
            if (!deliver(*message, false))
                return;
            continue;
        }
        if (!m_keys) {
            unreadable();
            return;
        }
        std::optional<BuddySeal::Opened> opened = BuddySeal::open(frame->payload, m_keys->receive);
        // Numbers must rise but may skip: after 5, a 7 is accepted and a 6 arriving later is not.
        // The count starts at 0 and the sender's first frame is 1.
        if (!opened || opened->seq <= m_receiveSeq) {
            unreadable();
            return;
        }
        m_receiveSeq = opened->seq;
        const std::optional<BuddyMessage> message = BuddyMessage::fromJson(opened->plaintext);
        Crypto::wipe(opened->plaintext);
        if (!message) {
            close();
            return;
        }
        if (!deliver(*message, true))
            return;
    }
}

bool BuddyLink::oversizedPlain() const
{
    // The length (kind byte and payload) and the kind byte lead every frame.
    constexpr qsizetype header = 5;
    if (m_buffer.size() < header)
        return false;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    const auto kind = BuddyWire::Kind(quint8(m_buffer.at(4)));
    // The declared length includes the kind byte, hence the extra one: 4097 passes, 4098 is
    // refused.
    return kind == BuddyWire::Kind::plain && length > quint32(plainLimit) + 1;
}

bool BuddyLink::deliver(const BuddyMessage &message, bool sealed)
{
    // The callback may lead to this link being deleted. The guard lets drain() stop without
    // touching members that are gone.
    const QPointer<BuddyLink> self(this);
    if (const auto callback = onMessage)
        callback(this, message, sealed);
    return !self.isNull();
}

void BuddyLink::unreadable()
{
    // With a callback set, the link stays open unless the callback closes it. Either way drain()
    // stops at this frame.
    if (const auto callback = onUnreadable) {
        callback(this);
        return;
    }
    close();
}
