#pragma once

#include <QColor>
#include <QWidget>

// A status chip: a coloured dot and a short text on a light capsule, 24 points tall. A hollow
// pill shows an empty dot ringed in ink, whatever its colour.
class StatusPill : public QWidget
{
    Q_OBJECT

public:
    StatusPill(const QString &text, const QColor &color, bool hollow = false, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool hollow() const { return m_hollow; }
    void setHollow(bool hollow);

    // Where the dot is drawn.
    QRectF dotRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
    bool m_hollow = false;
};
