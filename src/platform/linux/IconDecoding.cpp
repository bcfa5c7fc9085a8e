/*
 * Turns icon requests and answers into QDataStream bytes and back. Each message opens with the
 * version and holds a count that bounds the list after it. A decoder reads the fields in the order
 * the matching encoder wrote them, so the two must change together. It returns a whole value or
 * nothing.
 */
#include "platform/linux/IconDecoding.h"

#include <QDataStream>
#include <QIODevice>

#include <cstring>

namespace {

constexpr quint32 wireVersion = 1;

} // namespace

namespace IconDecoding {

QByteArray encode(const Request &request)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << wireVersion << request.drawing << quint32(request.sides.size());
    for (const int side : request.sides)
        out << qint32(side);
    out << request.data;
    return bytes;
}

std::optional<Request> decodeRequest(const QByteArray &bytes)
{
    QDataStream in(bytes);
    quint32 version = 0;
    quint32 count = 0;
    Request request;
    in >> version >> request.drawing >> count;
    if (in.status() != QDataStream::Ok || version != wireVersion || count == 0 || count > quint32(maxSides))
        return std::nullopt;
    for (quint32 i = 0; i < count; ++i) {
        qint32 side = 0;
        in >> side;
        // A read past the end leaves 0 here, so a list cut short is refused too.
        if (side < 1 || side > maxSide)
            return std::nullopt;
        request.sides.append(side);
    }
    in >> request.data;
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return request;
}

QByteArray encode(const QList<QImage> &pictures)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << wireVersion << quint32(pictures.size());
    for (const QImage &picture : pictures) {
        const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Rows are packed without the image's own stride, which may be wider: a 3 x 2 picture
        // gives 24 bytes, its second row at offset 12.
        const qsizetype row = qsizetype(pixels.width()) * 4;
        QByteArray rows(row * pixels.height(), Qt::Uninitialized);
        for (int y = 0; y < pixels.height(); ++y)
            memcpy(rows.data() + row * y, pixels.constScanLine(y), size_t(row));
        out << qint32(pixels.width()) << qint32(pixels.height()) << rows;
    }
    return bytes;
}

std::optional<QList<QImage>> decodeAnswer(const QByteArray &bytes)
{
    QDataStream in(bytes);
    quint32 version = 0;
    quint32 count = 0;
    in >> version >> count;
    // Unlike in a request, a count of 0 is valid: it means no picture could be made.
    if (in.status() != QDataStream::Ok || version != wireVersion || count > quint32(maxSides))
        return std::nullopt;
    QList<QImage> pictures;
    for (quint32 i = 0; i < count; ++i) {
        qint32 width = 0;
        qint32 height = 0;
        QByteArray rows;
        in >> width >> height >> rows;
        // The byte count must match exactly, as the row copies below rely on it: 256 x 256 needs
        // 262144 bytes.
        if (in.status() != QDataStream::Ok || width < 1 || height < 1 || width > maxSide || height > maxSide
            || rows.size() != qsizetype(width) * height * 4)
            return std::nullopt;
        QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
        // The image is null when its memory could not be allocated.
        if (picture.isNull())
            return std::nullopt;
        const qsizetype row = qsizetype(width) * 4;
        for (int y = 0; y < height; ++y)
            memcpy(picture.scanLine(y), rows.constData() + row * y, size_t(row));
        pictures.append(std::move(picture));
    }
    if (!in.atEnd())
        return std::nullopt;
    return pictures;
}

} // namespace IconDecoding
