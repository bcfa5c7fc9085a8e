#include "companion/views/Wordmark.h"

#include "companion/views/ContinuousCorners.h"

#include <QPainter>
#include <QTransform>

#include <cmath>

namespace {

// The outline is designed on a grid 132 wide and 100 high, origin at the top left.
constexpr qreal gridWidth = 132;
constexpr qreal gridHeight = 100;

// A four-sided piece, corners given clockwise (as drawn, y down) from the top left. Pieces that
// meet share an edge run the other way, so the seam cancels out and leaves no hairline.
void quad(QPainterPath &path, QPointF a, QPointF b, QPointF c, QPointF d)
{
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.lineTo(d);
    path.closeSubpath();
}

// A rounded form with continuous corners of w × h grid units: drawn with square corners in a
// space stretched so that the corner is round, then squeezed back.
QPainterPath rounded(const QRectF &rect, qreal w, qreal h)
{
    const qreal stretch = h / w;
    const QRectF wide(rect.x() * stretch, rect.y(), rect.width() * stretch, rect.height());
    return QTransform::fromScale(1 / stretch, 1).map(continuousRoundedRect(wide, h));
}

// The point of the line from `from` to `to` at column u, for pieces that must sit on an edge.
QPointF onEdge(QPointF from, QPointF to, qreal u)
{
    return QPointF(u, from.y() + (to.y() - from.y()) * (u - from.x()) / (to.x() - from.x()));
}

// Boolean operations on paths flatten curves with a fixed tolerance in path units: they work
// ten times larger than the grid so the round forms stay round at any size.
constexpr qreal fine = 10;

QPainterPath finer(const QPainterPath &path)
{
    return QTransform::fromScale(fine, fine).map(path);
}

QPainterPath coarser(const QPainterPath &path)
{
    return QTransform::fromScale(1 / fine, 1 / fine).map(path);
}

QPainterPath quadPath(QPointF a, QPointF b, QPointF c, QPointF d)
{
    QPainterPath path;
    quad(path, a, b, c, d);
    return path;
}

// The whole mark on the grid but the exclamation mark.
QPainterPath gridLetters()
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);

    // Z, columns 0 to 40: the top bar, the diagonal and the foot, each a stroke about 23 units
    // thick. The diagonal hangs from the bar's lower edge and stands on the foot's upper edge.
    const QPointF barTopLeft(0.5, 1), barTopRight(40, 0), barFootRight(38.5, 23), barFootLeft(2, 24);
    quad(path, barTopLeft, barTopRight, barFootRight, barFootLeft);
    const QPointF footTopLeft(0, 77), footTopRight(39, 75.5), footRight(40, 99), footLeft(0.5, 100);
    quad(path, onEdge(barFootRight, barFootLeft, 16.5), barFootRight, onEdge(footTopLeft, footTopRight, 22),
        footTopLeft);
    quad(path, footTopLeft, footTopRight, footRight, footLeft);

    // U, columns 46 to 92: two stems, their tops cut a little askew, running down into a bowl
    // with the large continuous corners, taken as one outline; the counter between the stems
    // ends in a small round floor.
    const QPainterPath leftStem = quadPath(QPointF(46, 0), QPointF(66, 1), QPointF(66, 70), QPointF(46, 70));
    const QPainterPath rightStem = quadPath(QPointF(72, 1), QPointF(92, 0), QPointF(92, 70), QPointF(72, 70));
    const QPainterPath bowl = rounded(QRectF(46, 36, 46, 64), 27, 31);
    const QPainterPath floor = rounded(QRectF(66, 20, 6, 52), 7, 7);
    const QPainterPath letterU = finer(leftStem).united(finer(rightStem)).united(finer(bowl)).subtracted(finer(floor));
    path.addPath(coarser(letterU));
    return path;
}

// The exclamation mark, exactly: a bar that narrows to a level foot at v 70, and a dot 7 units
// below it whose centre stands under the middle of that foot.
void addExclamation(QPainterPath &path)
{
    quad(path, QPointF(98, 0), QPointF(132, 1.5), QPointF(122, 70), QPointF(106, 70));
    path.addEllipse(QRectF(103, 77, 22, 23));
}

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
    // The path operations of the U take a while; the outline on the grid never changes.
    static const QPainterPath grid = [] {
        QPainterPath outline = gridLetters();
        addExclamation(outline);
        return outline;
    }();
    QTransform toRect;
    toRect.translate(rect.x(), rect.y());
    toRect.scale(rect.width() / gridWidth, rect.height() / gridHeight);
    QPainterPath path = toRect.map(grid);
    path.setFillRule(Qt::OddEvenFill);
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
