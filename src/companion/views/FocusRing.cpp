#include "companion/views/FocusRing.h"

#include "companion/views/Palette.h"

#include <QPainter>

namespace FocusRing {

void draw(QPainter &painter, const QPainterPath &shape)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1);
    painter.setPen(QPen(Palette::ink(), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

} // namespace FocusRing
