/*
 * Paints a filled button whose look follows its enabled and pressed state. ThemeButton's framed
 * size helpers turn the side padding and least height into the size hints. The colours affect only
 * the painting, so their setters just repaint, while a new height also has to reach the layout.
 */
#include "companion/views/InkButton.h"

#include "companion/views/ContinuousCorners.h"
#include "companion/views/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr qreal cornerRadius = 9;
constexpr qreal sidePadding = 16;
} // namespace

InkButton::InkButton(const QString &text, QWidget *parent)
    : InkButton(text, Palette::ink(), QColor(Qt::white), 38, parent)
{ }

InkButton::InkButton(const QString &text, const QColor &fill, const QColor &foreground, qreal height, QWidget *parent)
    : ThemeButton(text, parent)
    , m_fill(fill)
    , m_foreground(foreground)
    , m_height(height)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void InkButton::setFill(const QColor &fill)
{
    m_fill = fill;
    update();
}

void InkButton::setForeground(const QColor &foreground)
{
    m_foreground = foreground;
    update();
}

void InkButton::setMinimumTall(qreal height)
{
    m_height = height;
    updateGeometry();
    update();
}

qreal InkButton::opacity() const
{
    // Tested first, so a disabled button gets 0.35 whether or not it is down.
    if (!isEnabled())
        return 0.35;
    return isDown() ? 0.82 : 1.0;
}

qreal InkButton::scale() const
{
    return isDown() ? 0.985 : 1.0;
}

QSize InkButton::sizeHint() const
{
    return framedSizeHint(sidePadding, m_height);
}

QSize InkButton::minimumSizeHint() const
{
    return framedMinimumSizeHint(sidePadding, m_height);
}

QPainterPath InkButton::focusShape() const
{
    // Inside the fill, in the label's colour: around the outside it would be cut by the card.
    return continuousRoundedRect(QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5), cornerRadius - 3);
}

void InkButton::paintFace(QPainter &painter)
{
    const QRectF bounds = rect();
    const qreal factor = scale();
    // Scales about the centre: pressed, a 200 wide face is drawn 197 wide, 1.5 in from each side.
    // The label shrinks with it, and the transform is still set on the painter on return.
    if (factor != 1.0) {
        painter.translate(bounds.center());
        painter.scale(factor, factor);
        painter.translate(-bounds.center());
    }
    painter.fillPath(continuousRoundedRect(bounds, cornerRadius), m_fill);
    paintLabel(painter, bounds, m_foreground);
}
