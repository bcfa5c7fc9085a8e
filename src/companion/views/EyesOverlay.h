#pragma once

#include <QMarginsF>
#include <QPointer>
#include <QWidget>

// Something drawn over a pair of eyes that reaches outside their frame: a hat above, a pumpkin
// below. A child widget is clipped to its parent, so the overlay is not the eyes' child but
// their sibling, placed over them in their parent with room around them, and it follows their
// geometry, visibility and parent. Clicks go through it; screen readers skip it.
class EyesOverlay : public QWidget
{
    Q_OBJECT

public:
    // `room` is the space around the eyes, as fractions of their width (left, right) and height
    // (top, bottom).
    EyesOverlay(QWidget *eyes, const QMarginsF &room);

    QWidget *eyes() const { return m_eyes; }
    // The eyes' frame in the overlay's own coordinates.
    QRectF eyesRect() const;

protected:
    // Draws the overlay for eyes whose frame is `eyes` (in this widget's coordinates).
    virtual void paintOverlay(QPainter &painter, const QRectF &eyes) = 0;

    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void adopt();
    void stackAboveEyes();

    QPointer<QWidget> m_eyes;
    QMarginsF m_room;
};
