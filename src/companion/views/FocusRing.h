#pragma once

#include <QPainterPath>

class QColor;
class QPainter;

// The ring a control of Zy's own drawing shows while it has the keyboard: a dotted ink line
// along its shape, the one the preset cards of the onboarding show.
namespace FocusRing {

void draw(QPainter &painter, const QPainterPath &shape);
// The same ring in another colour, for a control whose fill is the ink itself.
void draw(QPainter &painter, const QPainterPath &shape, const QColor &colour);

} // namespace FocusRing
