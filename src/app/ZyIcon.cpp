#include "app/ZyIcon.h"

#include "companion/Mood.h"
#include "companion/views/ContinuousCorners.h"
#include "companion/views/EyeRenderer.h"
#include "companion/views/Palette.h"

#include <QDirIterator>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ZyIcon {

void draw(QPainter &painter, const QRectF &target, int pixelSize)
{
    pixelSize = std::max(pixelSize, 1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal side = std::min(target.width(), target.height());
    const QRectF square(target.center().x() - side / 2, target.center().y() - side / 2, side, side);
    const bool small = pixelSize <= 24;
    // The theme's icons leave about a sixteenth free around the picture, in whole pixels so the
    // edge stays sharp; at 16 pixels the eyes need all of it.
    const qreal pixel = side / pixelSize;
    const qreal margin = pixel * (pixelSize <= 16 ? 0 : std::max(1.0, std::round(pixelSize / 16.0)));
    const QRectF tile = square.adjusted(margin, margin, -margin, -margin);

    const qreal radius = 0.2 * tile.width();
    painter.fillPath(continuousRoundedRect(tile, radius), Palette::lime());
    // A dark edge keeps the tile apart from a light panel: one pixel at least, on the pixel grid.
    const qreal edge = std::max(tile.width() / 40, pixel);
    painter.strokePath(
        continuousRoundedRect(tile.adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), radius - edge / 2),
        QPen(Palette::ink(), edge));

    // The eyes as the views draw them (3 : 2), a little above the middle like a face; larger on
    // a small tile, where their outlines take a bigger share.
    const qreal eyesWidth = (small ? 0.86 : 0.74) * tile.width();
    const qreal eyesHeight = eyesWidth / 1.5;
    const QRectF eyes(tile.center().x() - eyesWidth / 2, tile.center().y() - 0.54 * eyesHeight, eyesWidth, eyesHeight);
    // The tray's larger pupils read better at middling sizes; the smallest need the whites.
    const PupilColumn column = !small && pixelSize <= 32 ? PupilColumn::menuBar : PupilColumn::view;
    EyeRenderer::draw(painter, eyes, poseFor(Mood::idle, column), 0, false);
    painter.restore();
}

QImage image(int size)
{
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    draw(painter, QRectF(0, 0, size, size), size);
    painter.end();
    return picture;
}

QIcon windowIcon()
{
    QIcon icon;
    QDirIterator files(
        QStringLiteral(":/icons/hicolor"), { QStringLiteral("zy.png") }, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        icon.addFile(files.next());
    return icon;
}

} // namespace ZyIcon
