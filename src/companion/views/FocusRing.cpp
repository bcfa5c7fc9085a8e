/*
 * Strokes a path's outline as a dotted line, in the palette's ink unless a colour is given.
 */
#include "companion/views/FocusRing.h"

#include "companion/views/Palette.h"

#include <QPainter>

namespace FocusRing {

void draw(QPainter &painter, const QPainterPath &shape)
{
    draw(painter, shape, Palette::ink());
}

void draw(QPainter &painter, const QPainterPath &shape, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A control painted half transparent still shows its ring at full strength.
    painter.setOpacity(1);
    painter.setPen(QPen(colour, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

} // namespace FocusRing
