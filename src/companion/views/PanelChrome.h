#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

class PanelChromeRim;

// A card: a widget whose ground is `fill`, clipped to a rounded rectangle with a faint ink
// hairline just inside its edge, and light colours inside whatever the desktop's colour scheme.
// Put the card's content in it (a layout on it, or children). No shadow and no inner margin.
//
// The hairline is drawn over the children, so content that runs to the edge stays inside the
// outline; in a translucent window the corners outside the rounded rectangle are cleared too.
class PanelChrome : public QWidget
{
    Q_OBJECT

public:
    explicit PanelChrome(const QColor &fill, qreal radius = 16, QWidget *parent = nullptr);

    QColor fill() const { return m_fill; }
    void setFill(const QColor &fill);
    // The corner radius drawn now: half the shorter side for a capsule.
    qreal radius() const;
    // A capsule keeps its ends round at any size (speech bubbles).
    void setCapsule(bool capsule);
    // How strongly the hairline shows (ink at this opacity); 0.14 unless set.
    qreal hairlineOpacity() const { return m_hairline; }
    void setHairlineOpacity(qreal opacity);

    // The light palette the chrome forces on its content, with `fill` as the window colour.
    static QPalette lightPalette(const QColor &fill);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QColor m_fill;
    qreal m_radius = 16;
    bool m_capsule = false;
    qreal m_hairline = 0.14;
    PanelChromeRim *m_rim = nullptr;
};
