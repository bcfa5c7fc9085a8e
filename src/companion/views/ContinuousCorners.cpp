#include "companion/views/ContinuousCorners.h"

#include <algorithm>
#include <array>

namespace {

// Half a corner, from the edge to the diagonal, as one cubic Bézier: the start, its two
// control points and the point on the diagonal, in units of the radius, measured from the
// corner along the edge (first) and across it (second).
struct HalfCorner
{
    std::array<QPointF, 4> points;
};

// The continuous half: the first three points lie on the edge, so the curvature is zero where
// the edge ends and grows steadily to its highest (about 1.27 / radius) on the diagonal.
constexpr HalfCorner continuousHalf { { QPointF(ContinuousCorners::cornerExtent, 0),
    QPointF(ContinuousCorners::cornerExtent - 0.25, 0), QPointF(0.58, 0), QPointF(0.29, 0.29) } };

// Half of a quarter circle (45°), with the usual handle length 4/3·tan(45°/4).
constexpr qreal arcHandle = 0.2652164898;
constexpr qreal diagonal = 0.2928932188; // 1 − cos 45°
constexpr qreal handleStep = arcHandle * 0.7071067812;
constexpr HalfCorner circularHalf { { QPointF(1, 0), QPointF(1 - arcHandle, 0),
    QPointF(diagonal + handleStep, diagonal - handleStep), QPointF(diagonal, diagonal) } };

QPointF mix(const QPointF &circular, const QPointF &continuous, qreal smoothing)
{
    return circular + (continuous - circular) * smoothing;
}

// One corner at `corner`: `along` points back along the edge that arrives, `onward` along the
// edge that leaves. The path is at the start of the bend already.
void addCorner(QPainterPath &path, const QPointF &corner, const QPointF &along, const QPointF &onward, qreal radius,
    qreal smoothing)
{
    std::array<QPointF, 4> half;
    for (size_t i = 0; i < half.size(); ++i)
        half[i] = mix(circularHalf.points[i], continuousHalf.points[i], smoothing) * radius;
    const auto at = [&](qreal a, qreal b) { return corner + along * a + onward * b; };
    path.cubicTo(at(half[1].x(), half[1].y()), at(half[2].x(), half[2].y()), at(half[3].x(), half[3].y()));
    // The second half mirrors the first across the diagonal.
    path.cubicTo(at(half[2].y(), half[2].x()), at(half[1].y(), half[1].x()), at(half[0].y(), half[0].x()));
}

} // namespace

QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    const QRectF bounds = rect.normalized();
    const qreal half = std::min(bounds.width(), bounds.height()) / 2;
    radius = std::min(radius, half);
    if (bounds.isEmpty() || !(radius > 0)) {
        path.addRect(bounds);
        return path;
    }
    // The share of the gentle bend that fits: whole while both corners of the shorter side fit
    // beside each other, none (circular corners) once the radius reaches half the side.
    const qreal smoothing = std::clamp((half / radius - 1) / (ContinuousCorners::cornerExtent - 1), qreal(0), qreal(1));
    const qreal reach = radius * (1 + (ContinuousCorners::cornerExtent - 1) * smoothing);

    const QPointF left(-1, 0), right(1, 0), up(0, -1), down(0, 1);
    path.moveTo(bounds.left() + reach, bounds.top());
    path.lineTo(bounds.right() - reach, bounds.top());
    addCorner(path, bounds.topRight(), left, down, radius, smoothing);
    path.lineTo(bounds.right(), bounds.bottom() - reach);
    addCorner(path, bounds.bottomRight(), up, left, radius, smoothing);
    path.lineTo(bounds.left() + reach, bounds.bottom());
    addCorner(path, bounds.bottomLeft(), right, up, radius, smoothing);
    path.lineTo(bounds.left(), bounds.top() + reach);
    addCorner(path, bounds.topLeft(), down, right, radius, smoothing);
    path.closeSubpath();
    return path;
}
