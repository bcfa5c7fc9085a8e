#pragma once

#include <QPainterPath>
#include <QRectF>

namespace ContinuousCorners {
// How far along each edge a whole corner reaches, in radii.
constexpr qreal cornerExtent = 1.28195;
} // namespace ContinuousCorners

// The rounded rectangle of the theme's chrome (cards, pills, key caps, buttons). Its corners are
// continuous: the bend starts gently where the straight edge ends and tightens towards the
// diagonal, instead of a quarter circle meeting the edge with a sudden change of curvature. Each
// corner reaches ContinuousCorners::cornerExtent × radius along both of its edges.
//
// A radius of 0 or less, or an empty rectangle, gives the plain rectangle. Where a side is too
// short for the whole bend, the corners turn into circular ones little by little, so a radius of
// half the shorter side or more gives a capsule whose ends are half circles.
QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius);
