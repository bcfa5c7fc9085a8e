/*
 * Paints an accessory over a pair of eyes, sized in shares of the eyes' frame so that it scales
 * with them. The view only stores which accessory is worn and passes it to the static draw(),
 * which needs no view. draw() chooses a box, an angle and a centre, moves the painter there, and
 * then fills and strokes paths built around the origin.
 */
#include "companion/views/AccessoryView.h"

#include "companion/views/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A party hat's cone: the tip at the top centre, the base bulging a little below the box.
QPainterPath cone(const QRectF &r)
{
    QPainterPath path;
    path.moveTo(r.center().x(), r.top());
    path.lineTo(r.right(), r.bottom());
    // The control point lies 0.12 of the height below the base, but the curve reaches only half
    // that far: a box 100 high bulges by 6.
    path.quadTo(QPointF(r.center().x(), r.bottom() + 0.12 * r.height()), QPointF(r.left(), r.bottom()));
    path.closeSubpath();
    return path;
}

// Three parallel stripes rising to the right, a quarter of the height apart.
QPainterPath stripes(const QRectF &r)
{
    QPainterPath path;
    for (int i = 1; i <= 3; ++i) {
        // In a box 100 high the stripes are centred at 25, 50 and 75, each climbing 20 from left
        // to right.
        const qreal y = r.top() + i * r.height() / 4;
        path.moveTo(r.left(), y + 0.1 * r.height());
        path.lineTo(r.right(), y - 0.1 * r.height());
    }
    return path;
}

// Three points, the middle one tallest.
QPainterPath crown(const QRectF &r)
{
    const qreal w = r.width();
    const qreal h = r.height();
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + 0.2 * h);
    path.lineTo(r.left() + 0.25 * w, r.top() + 0.55 * h);
    path.lineTo(r.center().x(), r.top());
    path.lineTo(r.right() - 0.25 * w, r.top() + 0.55 * h);
    path.lineTo(r.right(), r.top() + 0.2 * h);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF &r)
{
    QPainterPath path;
    // Half the shorter side makes the ends full half circles.
    const qreal radius = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QColor faded(const QColor &colour, qreal opacity)
{
    QColor result = colour;
    // Scales the alpha the colour already has: 0.5 faded by 0.5 becomes 0.25.
    result.setAlphaF(float(colour.alphaF() * opacity));
    return result;
}

// Pointed shapes ask for a round join, since a mitred one would stretch their sharp corners into
// spikes.
QPen pen(const QColor &colour, qreal width, Qt::PenJoinStyle join = Qt::MiterJoin)
{
    QPen stroke(colour, width);
    stroke.setCapStyle(Qt::FlatCap);
    stroke.setJoinStyle(join);
    return stroke;
}

} // namespace

AccessoryView::AccessoryView(EyeAccessory accessory, QWidget *eyes)
    : EyesOverlay(eyes, QMarginsF(0.45, 1.0, 0.45, 0.45))
    , m_accessory(accessory)
{ }

void AccessoryView::setAccessory(EyeAccessory accessory)
{
    if (accessory == m_accessory)
        return;
    m_accessory = accessory;
    update();
}

void AccessoryView::paintOverlay(QPainter &painter, const QRectF &eyes)
{
    draw(painter, eyes, m_accessory);
}

void AccessoryView::draw(QPainter &painter, const QRectF &eyes, EyeAccessory accessory)
{
    const qreal W = eyes.width();
    const qreal H = eyes.height();
    // Line width is a twentieth of the shorter side but at least 1: eyes 60 by 40 give 2, eyes 10
    // high give 1 instead of 0.5.
    const qreal lw = std::max(0.05 * std::min(W, H), 1.0);

    // Each item is drawn in its own box centred on the origin, turned about its centre.
    struct Placement
    {
        qreal width, height, degrees, centreX, centreY;
    };
    // Zeroed, so a value that matches no case has an empty box, and the second switch draws
    // nothing for it.
    Placement place {};
    switch (accessory) {
    case EyeAccessory::partyHat:
        // For eyes 100 by 50 this is a box 30 by 30, centred 80 right of the frame's left edge and
        // 9 above its top, turned 16 degrees clockwise.
        place = { 0.3 * W, 0.6 * H, 16, 0.8 * W, -0.18 * H };
        break;
    case EyeAccessory::headband:
        place = { 1.08 * W, 0.2 * H, -4, 0.5 * W, 0.02 * H };
        break;
    case EyeAccessory::crown:
        place = { 0.46 * W, 0.34 * H, 8, 0.7 * W, -0.12 * H };
        break;
    case EyeAccessory::halo:
        place = { 0.66 * W, 0.18 * H, 0, 0.55 * W, -0.16 * H };
        break;
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving comes before turning: the other way round, the offset itself would be rotated and the
    // item would land elsewhere.
    painter.translate(eyes.left() + place.centreX, eyes.top() + place.centreY);
    painter.rotate(place.degrees);
    const QRectF box(-place.width / 2, -place.height / 2, place.width, place.height);

    switch (accessory) {
    case EyeAccessory::partyHat: {
        const QPainterPath hat = cone(box);
        painter.fillPath(hat, Palette::lime());
        painter.save();
        // The stripes span the whole box, wider than the cone, so they are clipped to it. The clip
        // is dropped before the outline, which would otherwise lose the outer half of its width.
        painter.setClipPath(hat);
        painter.strokePath(stripes(box), pen(faded(Palette::ink(), 0.55), 0.8 * lw));
        painter.restore();
        painter.strokePath(hat, pen(Palette::ink(), lw, Qt::RoundJoin));
        // The pompom sits on the tip.
        const qreal side = 0.1 * W;
        QPainterPath pompom;
        // The box is 0.6 H high around the origin, which puts the tip at -0.3 H.
        pompom.addEllipse(QRectF(-side / 2, -0.3 * H - side / 2, side, side));
        painter.fillPath(pompom, Palette::alarm());
        painter.strokePath(pompom, pen(Palette::ink(), 0.8 * lw));
        break;
    }
    case EyeAccessory::headband: {
        const QPainterPath band = capsule(box);
        painter.fillPath(band, Palette::lime());
        painter.strokePath(band, pen(Palette::ink(), lw));
        const qreal spacing = 0.08 * W;
        const qreal dashHeight = 0.1 * H;
        // Centres three dashes and two gaps: with W and H both 100, lw is 5 and the gap 8, so the
        // row is 31 wide and starts at -15.5.
        qreal x = -(3 * lw + 2 * spacing) / 2;
        for (int i = 0; i < 3; ++i) {
            painter.fillPath(capsule(QRectF(x, -dashHeight / 2, lw, dashHeight)), faded(Palette::ink(), 0.5));
            x += lw + spacing;
        }
        break;
    }
    case EyeAccessory::crown: {
        const QPainterPath shape = crown(box);
        painter.fillPath(shape, Palette::amber());
        painter.strokePath(shape, pen(Palette::ink(), lw, Qt::RoundJoin));
        break;
    }
    case EyeAccessory::halo: {
        QPainterPath ring;
        ring.addEllipse(box);
        // The ring is only stroked, leaving its middle open. The thin ink line must come second,
        // or the wider amber stroke along the same path would cover it.
        painter.strokePath(ring, pen(Palette::amber(), std::max(0.07 * H, 2.0)));
        painter.strokePath(ring, pen(faded(Palette::ink(), 0.7), std::max(0.4 * lw, 0.5)));
        break;
    }
    }
    painter.restore();
}
