/*
 * Paints a card in two layers: the chrome fills the rounded ground beneath its children, and a
 * transparent child widget, the rim, draws the outline above them. The rim reads radius and
 * opacity back from the chrome each time it paints, so the chrome owns all the state. For this to
 * work the rim must stay topmost and cover the whole card, which event() and resizeEvent() see to.
 */
#include "companion/views/PanelChrome.h"

#include "companion/views/AccessibleHidden.h"
#include "companion/views/ContinuousCorners.h"
#include "companion/views/Palette.h"

#include <QChildEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

// The hairline and the cleared corners, painted after (over) every other child.
class PanelChromeRim : public QWidget
{
public:
    explicit PanelChromeRim(PanelChrome *chrome)
        : QWidget(chrome)
        , m_chrome(chrome)
    {
        // The rim covers the entire card, so without this it would swallow every click meant for
        // the content below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hideFromAccessibility(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = rect();
        const qreal radius = m_chrome->radius();
        const QPainterPath shape = continuousRoundedRect(bounds, radius);
        // Clearing makes pixels fully transparent, wiping whatever children painted in the
        // corners. That only makes sense where the window itself can be seen through, so in an
        // opaque window the corners are left alone.
        if (window()->testAttribute(Qt::WA_TranslucentBackground)) {
            QPainterPath outside;
            outside.addRect(bounds);
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.fillPath(outside.subtracted(shape), Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        QColor hairline = Palette::ink();
        hairline.setAlphaF(float(m_chrome->hairlineOpacity()));
        // A one-pixel line is centred on its path, so moving the path in by half a pixel keeps the
        // whole line inside the edge. The radius shrinks by the same half, 16 to 15.5, to keep the
        // curves parallel.
        const QPainterPath inner = continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5);
        painter.strokePath(inner, QPen(hairline, 1));
    }

private:
    PanelChrome *m_chrome;
};

PanelChrome::PanelChrome(const QColor &fill, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
{
    setPalette(lightPalette(fill));
    // Automatic filling would paint the palette's window colour over the full rectangle, corners
    // included.
    setAutoFillBackground(false);
    m_rim = new PanelChromeRim(this);
    m_rim->setGeometry(rect());
    m_rim->raise();
}

void PanelChrome::setFill(const QColor &fill)
{
    // Screens set their ground on every refresh, which may come each second.
    if (fill == m_fill)
        return;
    m_fill = fill;
    // Children inherit this palette, so their window colour follows the ground.
    setPalette(lightPalette(fill));
    update();
}

qreal PanelChrome::radius() const
{
    // A capsule of 200 by 40 gets a radius of 20. It is computed on each call, so it follows
    // resizing without being stored.
    return m_capsule ? std::min(width(), height()) / 2.0 : m_radius;
}

void PanelChrome::setCapsule(bool capsule)
{
    m_capsule = capsule;
    update();
}

void PanelChrome::setHairlineOpacity(qreal opacity)
{
    m_hairline = opacity;
    m_rim->update();
}

QPalette PanelChrome::lightPalette(const QColor &fill)
{
    QPalette palette;
    // All three groups are set, so content looks the same in an inactive window, and only disabled
    // text turns fainter.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? Palette::inkFaint() : Palette::ink();
        palette.setColor(group, QPalette::Window, fill);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, Palette::card());
        palette.setColor(group, QPalette::AlternateBase, Palette::paperDeep());
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, Palette::inkFaint());
        palette.setColor(group, QPalette::Button, Palette::card());
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::Highlight, Palette::lime());
        palette.setColor(group, QPalette::HighlightedText, Palette::ink());
        palette.setColor(group, QPalette::Link, Palette::ink());
        palette.setColor(group, QPalette::LinkVisited, Palette::inkSoft());
        palette.setColor(group, QPalette::ToolTipBase, Palette::card());
        palette.setColor(group, QPalette::ToolTipText, Palette::ink());
        palette.setColor(group, QPalette::Light, Palette::card());
        palette.setColor(group, QPalette::Midlight, Palette::paperDeep());
        palette.setColor(group, QPalette::Mid, Palette::line());
        palette.setColor(group, QPalette::Dark, Palette::inkFaint());
        palette.setColor(group, QPalette::Shadow, Palette::inkSoft());
    }
    return palette;
}

void PanelChrome::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), radius()), m_fill);
}

bool PanelChrome::event(QEvent *event)
{
    // Content added later must still lie under the rim.
    if (event->type() == QEvent::ChildAdded && m_rim) {
        const auto *added = static_cast<QChildEvent *>(event);
        // Children that are not widgets, such as layouts, have no place in the stacking order.
        if (added->child() != m_rim && added->child()->isWidgetType())
            m_rim->raise();
    }
    return QWidget::event(event);
}

void PanelChrome::resizeEvent(QResizeEvent *event)
{
    // The rim is in no layout, so its size has to be kept equal to the card's by hand.
    m_rim->setGeometry(rect());
    QWidget::resizeEvent(event);
}
