#pragma once

#include "companion/views/ThemeButton.h"

// The secondary button: an ink label on a light rounded rectangle with a hairline border, as
// wide as offered. It dims while pressed and never for being disabled.
class SoftButton : public ThemeButton
{
    Q_OBJECT

public:
    explicit SoftButton(const QString &text, QWidget *parent = nullptr);
    SoftButton(const QString &text, qreal height, const QColor &fill, QWidget *parent = nullptr);

    QColor fill() const { return m_fill; }
    void setFill(const QColor &fill);
    qreal minimumTall() const { return m_height; }
    void setMinimumTall(qreal height);

    qreal opacity() const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintFace(QPainter &painter) override;
    QPainterPath focusShape() const override;
    qreal labelPoints() const override { return 12.5; }
    QFont::Weight labelWeight() const override { return QFont::Medium; }

private:
    QColor m_fill;
    qreal m_height = 34;
};
