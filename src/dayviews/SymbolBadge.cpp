/*
 * Paints a filled ellipse over its fixed square and a symbol at its centre, in the colours last
 * given to set().
 */
#include "dayviews/SymbolBadge.h"

#include "companion/views/Symbol.h"

#include <QPainter>

SymbolBadge::SymbolBadge(int side, qreal points, QWidget *parent)
    : QWidget(parent)
    , m_points(points)
{
    setFixedSize(side, side);
    // Decoration: the row it sits in says what it means.
    setAccessibleName(QString());
}

void SymbolBadge::set(const QString &symbol, const QColor &ink, const QColor &disc)
{
    // Callers may repeat the same values freely: a repaint is asked for only when one of the three
    // differs.
    if (symbol == m_symbol && ink == m_ink && disc == m_disc)
        return;
    m_symbol = symbol;
    m_ink = ink;
    m_disc = disc;
    update();
}

void SymbolBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_disc);
    painter.drawEllipse(QRectF(rect()));
    Symbol::draw(painter, m_symbol, QRectF(rect()).center(), m_points, m_ink);
}
