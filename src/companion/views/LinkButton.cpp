#include "companion/views/LinkButton.h"

#include "companion/views/Palette.h"

#include <QEnterEvent>
#include <QPainter>

#include <cmath>

LinkButton::LinkButton(const QString &text, qreal size, QWidget *parent)
    : ThemeButton(text, parent)
    , m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void LinkButton::setFontSize(qreal size)
{
    m_size = size;
    updateGeometry();
    update();
}

QColor LinkButton::foreground() const
{
    return m_hovering ? Palette::ink() : Palette::inkSoft();
}

qreal LinkButton::opacity() const
{
    return isDown() ? 0.6 : 1.0;
}

void LinkButton::setRinged(bool ringed)
{
    if (m_ringed == ringed)
        return;
    m_ringed = ringed;
    updateGeometry();
    update();
}

QSize LinkButton::sizeHint() const
{
    const QSizeF label = labelSize();
    const int room = m_ringed ? 2 * ringRoom : 0;
    return QSize(int(std::ceil(label.width())) + room, int(std::ceil(label.height())));
}

QSize LinkButton::minimumSizeHint() const
{
    return sizeHint();
}

QPainterPath LinkButton::focusShape() const
{
    QPainterPath shape;
    if (m_ringed) {
        // The label's line height leaves the letters clear of the top and bottom edges.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        return shape;
    }
    // A link is as big as its label, so a ring round it would cross the letters: the dotted
    // line runs under them, along the bottom edge.
    const qreal y = height() - 0.5;
    shape.moveTo(0, y);
    shape.lineTo(width(), y);
    return shape;
}

void LinkButton::paintFace(QPainter &painter)
{
    paintLabel(painter, rect(), foreground(), m_hovering);
}

void LinkButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    ThemeButton::enterEvent(event);
}

void LinkButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    ThemeButton::leaveEvent(event);
}
