#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QWidget>

// A progress ruler 14 points tall: a hairline, tick marks (every third one tall), an ink fill
// from the left and a round knob in the accent colour at the fill's end. Screen readers get one
// element, "Session progress", valued in percent when they ask; its changes are not announced.
class Ticker : public QWidget
{
    Q_OBJECT

public:
    Ticker(double progress, int ticks, const QColor &accent, QWidget *parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    int ticks() const { return m_ticks; }
    void setTicks(int ticks);
    QColor accent() const { return m_accent; }
    void setAccent(const QColor &accent);

    // The geometry for a width, pure so it can be checked in tables.
    // Progress held to 0 … 1; not a number gives 0.
    static double clamped(double progress);
    static qreal fillWidth(double progress, qreal width);
    static qreal knobCentre(double progress, qreal width);
    // One rectangle per mark, 0 … ticks (a negative count counts as 0).
    static QList<QRectF> tickMarks(int ticks, qreal width, qreal height);
    // "<n> percent" from the unclamped progress, truncated toward zero; "0 percent" when that
    // is not a finite number of 64-bit range.
    static QString accessibleValue(double progress);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_progress = 0;
    int m_ticks = 0;
    QColor m_accent;
};
