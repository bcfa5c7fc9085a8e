#include "companion/views/Wordmark.h"

#include <QPainter>

#include <cmath>

namespace {

// The outline is designed on a grid 132 wide and 100 high, origin at the top left.
constexpr qreal gridWidth = 132;
constexpr qreal gridHeight = 100;

} // namespace

Wordmark::Wordmark(qreal height, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_height(height)
    , m_color(color)
{
    setAccessibleName(QStringLiteral("ZU!"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void Wordmark::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QPainterPath Wordmark::path(const QRectF &rect)
{
    const auto at = [&rect](qreal u, qreal v) {
        return QPointF(rect.x() + u * rect.width() / gridWidth, rect.y() + v * rect.height() / gridHeight);
    };
    const auto quad = [&](QPainterPath &path, QPointF a, QPointF b, QPointF c, QPointF d) {
        path.moveTo(a);
        path.lineTo(b);
        path.lineTo(c);
        path.lineTo(d);
        path.closeSubpath();
    };
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    // Z: top bar, diagonal, foot.
    quad(path, at(0, 1), at(43, 0), at(42, 23), at(2, 24));
    quad(path, at(22, 23), at(43, 23), at(21, 77), at(0, 77));
    quad(path, at(1, 76), at(43, 77), at(44, 100), at(0, 99));
    // U: two stems and a rounded bowl with its counter cut out.
    quad(path, at(49, 0), at(72, 1), at(71, 60), at(50, 60));
    quad(path, at(70, 1), at(92, 0), at(91, 60), at(69, 60));
    path.addRoundedRect(QRectF(at(49, 40), at(92, 100)), 27 * rect.width() / gridWidth, 31 * rect.height() / gridHeight);
    path.addRoundedRect(QRectF(at(71, 40), at(70, 77)).normalized(), 7 * rect.width() / gridWidth, 7 * rect.height() / gridHeight);
    // The exclamation mark: a bar that narrows to its foot, then the dot.
    quad(path, at(98, 0), at(132, 1.5), at(122, 70), at(106, 70));
    path.addEllipse(QRectF(at(103, 77), at(125, 100)));
    return path;
}

QSize Wordmark::sizeHint() const
{
    return QSize(int(std::ceil(m_height * gridWidth / gridHeight)), int(std::ceil(m_height)));
}

void Wordmark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawPath(path(QRectF(0, 0, m_height * gridWidth / gridHeight, m_height)));
}
