// The helper's side of IconDecoding: built into zy-helper only, so that no icon file's bytes
// reach Qt's SVG renderer or image readers inside Zy.
#include "platform/linux/IconDecoding.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

namespace {

QList<QImage> drawing(const IconDecoding::Request &request)
{
    // A compressed drawing's real size is only known once inflated.
    if (request.data.startsWith("\x1f\x8b"))
        return {};
    QSvgRenderer renderer(request.data);
    if (!renderer.isValid())
        return {};
    const QSizeF natural = renderer.viewBoxF().size();
    QList<QImage> pictures;
    for (const int side : request.sides) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QSizeF fitted(side, side);
        if (natural.isValid() && !natural.isEmpty())
            fitted = natural.scaled(side, side, Qt::KeepAspectRatio);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF((side - fitted.width()) / 2, (side - fitted.height()) / 2), fitted));
        painter.end();
        pictures.append(std::move(image));
    }
    return pictures;
}

QList<QImage> picture(const IconDecoding::Request &request)
{
    QByteArray data = request.data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(IconDecoding::allocationLimitMb);
    // Drawings take the road above, where Zy checked what they refer to first.
    if (reader.format().startsWith("svg"))
        return {};
    const int largest = *std::max_element(request.sides.begin(), request.sides.end());
    const QSize size = reader.size();
    if (size.width() > largest || size.height() > largest)
        reader.setScaledSize(size.scaled(largest, largest, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // A reader that ignores the scaled size still gives a picture within the sides asked for.
    if (image.width() > largest || image.height() > largest)
        image = image.scaled(largest, largest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return { image };
}

} // namespace

namespace IconDecoding {

QList<QImage> render(const Request &request)
{
    if (request.sides.isEmpty())
        return {};
    return request.drawing ? drawing(request) : picture(request);
}

} // namespace IconDecoding
