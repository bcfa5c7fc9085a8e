/*
 * Draws a short text centred on a key-like cap and derives its measures from the font size. The
 * cap fills the widget except for a strip of edgeDrop at the bottom, which sizeHint() adds and
 * capRect() takes off again.
 */
#include "companion/views/KeyCap.h"

#include "companion/views/ContinuousCorners.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr qreal outlineWidth = 1.2;
}

KeyCap::KeyCap(const QString &text, qreal size, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_size(size)
{
    setFont(Fonts::ui(size, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void KeyCap::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QRectF KeyCap::capRect() const
{
    return { 0, 0, qreal(width()), std::max(qreal(height()) - edgeDrop, 0.0) };
}

QSize KeyCap::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // At size 11 a text 8 wide needs 22.3 and gets the least width, 24.2, while one 20 wide gets
    // 34.3. Both are then rounded up.
    const qreal width = std::max(2.2 * m_size, metrics.horizontalAdvance(m_text) + 2 * 0.65 * m_size);
    const qreal height = std::max(2.2 * m_size, metrics.height());
    return QSize(int(std::ceil(width)), int(std::ceil(height + edgeDrop)));
}

QSize KeyCap::minimumSizeHint() const
{
    return sizeHint();
}

void KeyCap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cap = capRect();
    const qreal radius = cornerRadius();

    // Painted first, so that the cap covers all but the strip below it.
    painter.fillPath(continuousRoundedRect(cap.translated(0, edgeDrop), radius), Palette::ink());

    painter.fillPath(continuousRoundedRect(cap, radius), Palette::card());
    // A stroke lies half on each side of its path; moving it in by 0.6 keeps the outline within
    // the cap.
    const qreal inset = outlineWidth / 2;
    painter.strokePath(continuousRoundedRect(cap.adjusted(inset, inset, -inset, -inset), radius - inset),
        QPen(Palette::ink(), outlineWidth));

    painter.setFont(font());
    painter.setPen(Palette::ink());
    painter.drawText(cap, Qt::AlignCenter | Qt::TextSingleLine, m_text);
}
