#pragma once

#include "companion/Mood.h"

#include <QRectF>

#include <utility>

class QPainter;

// Draws every pair of eyes in the program: the face in the views, the tray glyph, the buddies'
// small eyes and the guests' eyes. Coordinates are y down. In template mode only the shape
// counts: ink on transparent, with the whites cut out of whatever lies below.
namespace EyeRenderer {

// The stroke width for a target rectangle: 7.5 % of its smaller side, at least 1.4.
qreal strokeWidth(const QRectF &rect);

// The two eye rectangles of a target: the right eye full height and 56 % wide at the right edge,
// the left one a little smaller, lower and at the left edge.
std::pair<QRectF, QRectF> eyeRects(const QRectF &rect);

// Both eyes and, when the pose wears them, the shades. blink runs from 0 (open) to 1 (shut).
// Leaves the painter's state as it found it.
void draw(QPainter &painter, const QRectF &rect, const EyePose &pose, double blink, bool templateMode);

}
