/*
 * Supplies the fill, border, metrics and focus outline of a ThemeButton, whose paintEvent() calls
 * back into opacity(), paintFace() and focusShape(). The stored height feeds both size hints while
 * the fill matters only to the face, so a new height asks for a layout and a new fill just
 * repaints.
 */
#include "companion/views/SoftButton.h"

#include "companion/views/ContinuousCorners.h"
#include "companion/views/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr qreal softCorner = 8;
constexpr qreal softPadding = 14;
} // namespace

SoftButton::SoftButton(const QString &text, QWidget *parent)
    : SoftButton(text, 34, Palette::card(), parent)
{ }

SoftButton::SoftButton(const QString &text, qreal height, const QColor &fill, QWidget *parent)
    : ThemeButton(text, parent)
    , m_fill(fill)
    , m_height(height)
{
    // Takes spare width but keeps the hint's height, which is m_height unless the label is taller.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SoftButton::setFill(const QColor &fill)
{
    m_fill = fill;
    update();
}

void SoftButton::setMinimumTall(qreal height)
{
    m_height = height;
    updateGeometry();
    update();
}

qreal SoftButton::opacity() const
{
    return isDown() ? 0.7 : 1.0;
}

QSize SoftButton::sizeHint() const
{
    return framedSizeHint(softPadding, m_height);
}

QSize SoftButton::minimumSizeHint() const
{
    return framedMinimumSizeHint(softPadding, m_height);
}

QPainterPath SoftButton::focusShape() const
{
    // The path runs 3.5 inside the edge; its radius drops from 8 to 5 so the corners stay roughly
    // parallel to the face's.
    return continuousRoundedRect(QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5), softCorner - 3);
}

void SoftButton::paintFace(QPainter &painter)
{
    const QRectF bounds = rect();
    painter.fillPath(continuousRoundedRect(bounds, softCorner), m_fill);
    // A hairline inside the edge: the shape inset by half the line.
    const QRectF inner = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.strokePath(continuousRoundedRect(inner, softCorner - 0.5), QPen(Palette::line(), 1));
    paintLabel(painter, bounds, Palette::ink());
}
