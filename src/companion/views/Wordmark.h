#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

// The product's name, "ZU!", drawn as solid letters in one colour (not set in a font). It is
// 1.32 times as wide as it is high; screen readers read it as one element, "ZU!".
class Wordmark : public QWidget
{
    Q_OBJECT

public:
    Wordmark(qreal height, const QColor &color, QWidget *parent = nullptr);

    qreal markHeight() const { return m_height; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // The outline fitted to a rectangle (the two axes stretch on their own), filled with the
    // odd-even rule so that overlaps are cut out. The same rectangle always gives the same path.
    static QPainterPath path(const QRectF &rect);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_height;
    QColor m_color;
};
