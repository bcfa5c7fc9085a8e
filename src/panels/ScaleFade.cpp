/*
 * Turns one progress value into a fade and a zoom of the effect's source. A changed progress
 * schedules a repaint, and draw then derives opacity and scale from it. Opacity stops at 1 while
 * scale keeps growing, so an overshoot shows only as size.
 */
#include "panels/ScaleFade.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr qreal smallest = 0.9;
// Room for a spring's overshoot beyond the widget's own box.
constexpr qreal overshootRoom = 0.02;

} // namespace

ScaleFade::ScaleFade(QObject *parent)
    : QGraphicsEffect(parent)
{ }

void ScaleFade::setProgress(qreal progress)
{
    if (qFuzzyCompare(progress, m_progress))
        return;
    m_progress = progress;
    update();
}

qreal ScaleFade::opacity() const
{
    return std::clamp(m_progress, 0.0, 1.0);
}

qreal ScaleFade::scale() const
{
    return smallest + (1 - smallest) * std::max(m_progress, 0.0);
}

QRectF ScaleFade::boundingRectFor(const QRectF &rect) const
{
    // Two percent on each side holds a scale of up to 1.04, which progress reaches at 1.4 (0.9 +
    // 0.1 * 1.4).
    return rect.adjusted(-rect.width() * overshootRoom, -rect.height() * overshootRoom, rect.width() * overshootRoom,
        rect.height() * overshootRoom);
}

void ScaleFade::draw(QPainter *painter)
{
    if (qFuzzyCompare(m_progress, 1.0)) {
        drawSource(painter);
        return;
    }
    if (opacity() <= 0)
        return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    const QRectF box(offset, pixmap.deviceIndependentSize());
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(painter->opacity() * opacity());
    // Moving the origin to the centre and back keeps the centre fixed while scaling.
    painter->translate(box.center());
    painter->scale(scale(), scale());
    painter->translate(-box.center());
    painter->drawPixmap(box.topLeft(), pixmap);
    painter->restore();
}
