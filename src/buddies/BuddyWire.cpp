/*
 * Builds and cuts length-prefixed frames; nextFrame is meant to be called again on the same buffer
 * as bytes arrive.
 */
#include "buddies/BuddyWire.h"

#include <QtEndian>

QByteArray BuddyWire::frame(Kind kind, const QByteArray &payload)
{
    QByteArray bytes(4 + 1 + payload.size(), Qt::Uninitialized);
    // The length leaves out its own four bytes: a 3-byte payload gives length 4 and 8 bytes in
    // all.
    qToBigEndian<quint32>(quint32(payload.size() + 1), bytes.data());
    bytes[4] = char(kind);
    std::copy(payload.cbegin(), payload.cend(), bytes.begin() + 5);
    return bytes;
}

BuddyWire::Next BuddyWire::nextFrame(QByteArray &buffer)
{
    if (buffer.size() < 4)
        return std::monostate();
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    // Checked before waiting for the body, so an oversized length is refused at once.
    if (length == 0 || length > maxLength)
        return BuddyError::badFrame;
    if (buffer.size() < 4 + qsizetype(length))
        return std::monostate();
    const auto kind = quint8(buffer.at(4));
    if (kind > quint8(Kind::sealed))
        return BuddyError::badFrame;
    Frame frame { Kind(kind), buffer.mid(5, qsizetype(length) - 1) };
    buffer.remove(0, 4 + qsizetype(length));
    return frame;
}
