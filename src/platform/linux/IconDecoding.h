#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

#include <optional>

// An icon file turned into pictures: the part of showing an icon that hands the file's bytes to
// Qt's SVG renderer and image readers. It runs in the helper program (zy-helper), never inside
// Zy: a drawing can keep the renderer busy for long, and a damaged picture can crash a reader.
// The request carries the bytes Zy read and the sides wanted; the answer is the pictures as
// plain pixels (width, height and premultiplied ARGB32 rows), which Zy checks by their sizes
// alone: nothing in Zy decodes them.
namespace IconDecoding {

// What a request may ask for: a few sides, each at most this large.
constexpr int maxSide = 256;
constexpr int maxSides = 8;
// The most a picture read in the helper may take in memory, in MB (4096 x 4096 pixels).
constexpr int allocationLimitMb = 64;

struct Request
{
    // A drawing (SVG) is rendered at every side, centred and fitted; any other picture is read
    // once, scaled down to fit the largest side when it is larger.
    bool drawing = false;
    QList<int> sides;
    QByteArray data;
};

QByteArray encode(const Request &request);
// Nothing for a request that is malformed or asks for too much.
std::optional<Request> decodeRequest(const QByteArray &bytes);

// The helper's side (IconRendering.cpp, built into zy-helper only): the request's pictures,
// none when the bytes are no picture.
QList<QImage> render(const Request &request);

QByteArray encode(const QList<QImage> &pictures);
// The pictures of an answer, each at most maxSide on either side and whole; nothing when the
// answer is malformed or holds anything else.
std::optional<QList<QImage>> decodeAnswer(const QByteArray &bytes);

} // namespace IconDecoding
