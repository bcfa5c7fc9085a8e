/*
 * Draws a fixed-size capsule holding a dot and one line of text. The setters ignore an unchanged
 * value and otherwise schedule a repaint; only a new text also asks for a new layout, because the
 * dot takes the same room in either style and any colour. sizeHint() and paintEvent() add up the
 * same margins, dot and spacing, so a change to one must be matched in the other.
 */
#include "companion/views/StatusPill.h"

#include "companion/views/ContinuousCorners.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr qreal pillHeight = 24;
constexpr qreal sideMargin = 9;
constexpr qreal dotSide = 9;
constexpr qreal spacing = 6;
constexpr qreal hollowRing = 1.6;
} // namespace

StatusPill::StatusPill(const QString &text, const QColor &color, bool hollow, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
    , m_hollow(hollow)
{
    setFont(Fonts::ui(12, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(int(pillHeight));
    setAccessibleName(text);
}

void StatusPill::setText(const QString &text)
{
    // Set again on every refresh of the screen that shows it, which may come each second.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void StatusPill::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void StatusPill::setHollow(bool hollow)
{
    if (hollow == m_hollow)
        return;
    m_hollow = hollow;
    update();
}

QRectF StatusPill::dotRect() const
{
    // Centred vertically: at a height of 24 the top is (24 - 9) / 2 = 7.5.
    return { sideMargin, (height() - dotSide) / 2, dotSide, dotSide };
}

QSize StatusPill::sizeHint() const
{
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(m_text);
    // Rounded up so the text is never short of a fraction: a 40.2 wide text gives 18 + 9 + 6 +
    // 40.2 = 73.2, so 74.
    return QSize(int(std::ceil(2 * sideMargin + dotSide + spacing + textWidth)), int(pillHeight));
}

QSize StatusPill::minimumSizeHint() const
{
    return sizeHint();
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const qreal radius = bounds.height() / 2;
    painter.fillPath(continuousRoundedRect(bounds, radius), Palette::card());
    painter.strokePath(
        continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5), QPen(Palette::line(), 1));

    const QRectF dot = dotRect();
    if (m_hollow) {
        // A pen straddles its path, so the path moves in by half the line, 0.8, to keep the ring's
        // outer edge on the 9 wide dot.
        const qreal inset = hollowRing / 2;
        QPainterPath ring;
        ring.addEllipse(dot.adjusted(inset, inset, -inset, -inset));
        painter.strokePath(ring, QPen(Palette::ink(), hollowRing));
    } else {
        QPainterPath filled;
        filled.addEllipse(dot);
        painter.fillPath(filled, m_color);
    }

    painter.setFont(font());
    painter.setPen(Palette::ink());
    const qreal textLeft = dot.right() + spacing;
    // The extra 1 leaves slack at the right: in a pill 74 wide the text starts at 24 and gets 74 -
    // 24 - 9 + 1 = 42.
    painter.drawText(QRectF(textLeft, 0, bounds.width() - textLeft - sideMargin + 1, bounds.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}
