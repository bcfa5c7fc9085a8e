#pragma once

#include <QGraphicsEffect>

// Draws a widget (and its children) faded and scaled about its centre by one progress value:
// at 0 invisible and at 90 % of its size, at 1 as it is. A spring may carry the value a little
// past 1, which grows the widget as little past its size.
class ScaleFade : public QGraphicsEffect
{
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress)

public:
    explicit ScaleFade(QObject *parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    qreal opacity() const;
    qreal scale() const;

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_progress = 1;
};
