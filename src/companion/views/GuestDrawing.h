#pragma once

#include "companion/Guest.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

class QPainter;
class QPainterPath;

// The guests' cartoon figures. Each is drawn in a design space 100 wide and 120 high (y down),
// scaled to fit the target and centred in it; nothing is painted around the figure.
namespace GuestDrawing {

// The design space's size.
inline constexpr qreal spaceWidth = 100;
inline constexpr qreal spaceHeight = 120;

// Paints the guest into `rect`, eyes shut when `blink`. Leaves the painter's state as it found it.
void paint(QPainter &painter, const QRectF &rect, Guest guest, bool blink);

// The transform from the design space into `rect`: scaled by min(w / 100, h / 120), centred.
QTransform fitTransform(const QRectF &rect);

// Draws a line from the path's current point towards `corner`, rounded off by an arc of `radius`
// that touches both that line and the line from `corner` towards `towards`; the path then stands
// where the arc leaves the second line. Without a corner to round (straight or folded back lines,
// radius 0) it is a plain line to `corner`.
void arcThroughCorner(QPainterPath &path, QPointF corner, QPointF towards, qreal radius);

// The centre line of an arm: a quadratic curve per pair of points after the first, a straight
// line to a last odd one. Fewer than two points give an empty path.
QPainterPath armPath(const QList<QPointF> &points);

}

// Shows one guest at any size, keeping its 5 : 6 shape and a transparent ground.
class GuestView : public QWidget
{
    Q_OBJECT

public:
    explicit GuestView(Guest guest, QWidget *parent = nullptr);

    Guest guest() const { return m_guest; }
    void setGuest(Guest guest);
    bool blink() const { return m_blink; }
    void setBlink(bool blink);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Guest m_guest;
    bool m_blink = false;
};
