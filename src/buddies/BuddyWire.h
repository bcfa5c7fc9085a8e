#pragma once

#include <QByteArray>

#include <cstdint>
#include <variant>

// The wire's one error: a frame or payload that cannot be used. The link that meets it closes
// its connection; it is never shown.
enum class BuddyError { badFrame };

// Cuts the byte stream of a buddy connection into frames: a 4-byte big-endian length (the kind
// byte plus the payload), one kind byte, the payload.
namespace BuddyWire {

enum class Kind : std::uint8_t { plain = 0, sealed = 1 };

// The largest length a reader accepts: a kind byte and 65,535 payload bytes.
constexpr quint32 maxLength = 65536;
constexpr qsizetype maxPayload = maxLength - 1;

struct Frame
{
    Kind kind = Kind::plain;
    QByteArray payload;

    bool operator==(const Frame &) const = default;
};

// The complete frame. Does not apply the readers' limit, so a too-long payload makes a frame
// that every reader refuses.
QByteArray frame(Kind kind, const QByteArray &payload);

// What nextFrame found: nothing yet (an incomplete frame), a frame, or badFrame.
using Next = std::variant<std::monostate, Frame, BuddyError>;

// Takes the first complete frame off the front of the buffer. Nothing while the frame at the
// front is incomplete; badFrame for a length of 0 or above the limit (judged as soon as the four
// length bytes are there) or a kind byte above 1 (judged once the frame is whole). Only a
// returned frame changes the buffer.
Next nextFrame(QByteArray &buffer);

} // namespace BuddyWire
