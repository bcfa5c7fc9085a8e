#pragma once

#include "companion/views/ThemeButton.h"

// The primary button: bold label on a filled rounded rectangle, as wide as offered. It dims
// when disabled (its own flag or a disabled container) and dims and shrinks a little while
// pressed; the whole rectangle takes clicks.
class InkButton : public ThemeButton
{
    Q_OBJECT

public:
    explicit InkButton(const QString &text, QWidget *parent = nullptr);
    InkButton(
        const QString &text, const QColor &fill, const QColor &foreground, qreal height, QWidget *parent = nullptr);

    QColor fill() const { return m_fill; }
    void setFill(const QColor &fill);
    QColor foreground() const { return m_foreground; }
    void setForeground(const QColor &foreground);
    // The least height; the label can only make it taller.
    qreal minimumTall() const { return m_height; }
    void setMinimumTall(qreal height);

    qreal opacity() const override;
    // 0.985 while pressed, else 1.
    qreal scale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintFace(QPainter &painter) override;
    QPainterPath focusShape() const override;
    QColor focusColour() const override { return m_foreground; }
    qreal labelPoints() const override { return 13; }
    QFont::Weight labelWeight() const override { return QFont::Bold; }
    qreal tracking() const override { return 0.4; }

private:
    QColor m_fill;
    QColor m_foreground;
    qreal m_height = 38;
};
