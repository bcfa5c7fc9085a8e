#include "companion/views/EyeRenderer.h"

#include "companion/views/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace EyeRenderer {

namespace {

QPainterPath ellipsePath(const QRectF &rect)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(rect);
    return path;
}

// Fills in the clear mode: in template mode the whites are holes, so they also erase whatever an
// earlier eye or costume left beneath them.
void erase(QPainter &painter, const QPainterPath &path)
{
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(path, Qt::black);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void eraseStroke(QPainter &painter, const QPainterPath &path, const QPen &pen)
{
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.strokePath(path, pen);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void drawShades(QPainter &painter, const QRectF &rect, qreal stroke, bool templateMode)
{
    const qreal width = rect.width();
    const qreal height = rect.height();
    const qreal lensWidth = 0.44 * width;
    const qreal lensHeight = 0.52 * height;
    const qreal lensTop = rect.top() + 0.22 * height;
    const QRectF leftLens(rect.left() + 0.02 * width, lensTop, lensWidth, lensHeight);
    const QRectF rightLens(rect.right() - 0.02 * width - lensWidth, lensTop, lensWidth, lensHeight);

    QPainterPath lenses;
    lenses.setFillRule(Qt::WindingFill);
    for (const QRectF &lens : { leftLens, rightLens })
        lenses.addRoundedRect(lens, 0.32 * lensWidth, 0.48 * lensHeight, Qt::AbsoluteSize);
    painter.fillPath(lenses, Palette::inkCG());

    QPainterPath bridge;
    bridge.moveTo(leftLens.right() - 1, lensTop + 0.2 * lensHeight);
    bridge.quadTo(rect.center().x(), lensTop - 0.05 * lensHeight, rightLens.left() + 1, lensTop + 0.2 * lensHeight);
    painter.strokePath(bridge, QPen(Palette::inkCG(), stroke, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));

    // A short stroke rising to the right in each lens: the light catching the glass.
    QPainterPath glints;
    for (const QRectF &lens : { leftLens, rightLens }) {
        glints.moveTo(lens.left() + 0.22 * lensWidth, lens.top() + 0.52 * lensHeight);
        glints.lineTo(lens.left() + 0.42 * lensWidth, lens.top() + 0.24 * lensHeight);
    }
    const qreal glintWidth = std::max(0.7 * stroke, 1.0);
    if (templateMode)
        eraseStroke(painter, glints, QPen(Qt::black, glintWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    else
        painter.strokePath(glints, QPen(Palette::whiteCG(), glintWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
}

void drawEye(QPainter &painter, const QRectF &eye, bool outerOnLeft, const EyePose &pose, double blink, qreal stroke,
    bool templateMode)
{
    // A blink closes the eye towards its middle line, keeping 8 % of its height when shut.
    const qreal inset = eye.height() * 0.46 * blink;
    const QRectF shape = eye.adjusted(0, inset, 0, -inset);
    const QPainterPath ellipse = ellipsePath(shape);

    if (templateMode)
        erase(painter, ellipse);
    else
        painter.fillPath(ellipse, Palette::whiteCG());

    painter.save();
    painter.setClipPath(ellipse, Qt::IntersectClip);

    const qreal pupilWidth = shape.width() * pose.pupil;
    const qreal pupilHeight = std::min(shape.height() * 0.95, pupilWidth * 1.08);
    const qreal travelX = std::max(0.0, shape.width() / 2 - pupilWidth / 2 - 0.3 * stroke);
    const qreal travelY = std::max(0.0, shape.height() / 2 - pupilHeight / 2 - 0.3 * stroke);
    const QRectF pupil(shape.center().x() + travelX * pose.lookX - pupilWidth / 2,
        shape.center().y() + travelY * pose.lookY - pupilHeight / 2, pupilWidth, pupilHeight);
    painter.fillPath(ellipsePath(pupil), Palette::inkCG());

    if (pose.lidOuter > 0.001 || pose.lidInner > 0.001) {
        const qreal leftDepth = outerOnLeft ? pose.lidOuter : pose.lidInner;
        const qreal rightDepth = outerOnLeft ? pose.lidInner : pose.lidOuter;
        // Overhangs the eye by 2 on three sides so the clip, not the path, gives the lid its edge.
        QPainterPath lid;
        lid.setFillRule(Qt::WindingFill);
        lid.moveTo(shape.left() - 2, shape.top() - 2);
        lid.lineTo(shape.right() + 2, shape.top() - 2);
        lid.lineTo(shape.right() + 2, shape.top() + shape.height() * rightDepth);
        lid.lineTo(shape.left() - 2, shape.top() + shape.height() * leftDepth);
        lid.closeSubpath();
        painter.fillPath(lid, Palette::inkCG());
    }
    painter.restore();

    painter.strokePath(ellipse, QPen(Palette::inkCG(), stroke, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

} // namespace

qreal strokeWidth(const QRectF &rect)
{
    return std::max(0.075 * std::min(rect.width(), rect.height()), 1.4);
}

std::pair<QRectF, QRectF> eyeRects(const QRectF &rect)
{
    const qreal s = strokeWidth(rect);
    const qreal eyeWidth = 0.56 * rect.width();
    const qreal height = rect.height();
    const QRectF left(rect.left() + s / 2, rect.top() + 0.07 * height + s / 2, 0.94 * eyeWidth - s, 0.93 * height - s);
    const QRectF right(rect.right() - eyeWidth + s / 2, rect.top() + s / 2, eyeWidth - s, height - s);
    return { left, right };
}

void draw(QPainter &painter, const QRectF &rect, const EyePose &pose, double blink, bool templateMode)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    const qreal s = strokeWidth(rect);
    const auto [left, right] = eyeRects(rect);

    // Template images have no half tones, so eyes and shades swap at the midpoint; in colour
    // they cross-fade.
    const bool drawEyes = templateMode ? pose.shades < 0.5 : pose.shades < 0.999;
    if (drawEyes) {
        painter.save();
        if (!templateMode)
            painter.setOpacity(painter.opacity() * (1 - pose.shades));
        // The right eye comes second and covers the left one where they overlap.
        drawEye(painter, left, true, pose, blink, s, templateMode);
        drawEye(painter, right, false, pose, blink, s, templateMode);
        painter.restore();
    }

    if (templateMode) {
        if (pose.shades >= 0.5) {
            painter.save();
            drawShades(painter, rect, s, true);
            painter.restore();
        }
    } else if (pose.shades > 0.001) {
        // The shades slide down from half a height above as they fade in.
        painter.save();
        painter.setOpacity(painter.opacity() * pose.shades);
        drawShades(painter, rect.translated(0, -(1 - pose.shades) * rect.height() / 2), s, false);
        painter.restore();
    }

    painter.restore();
}

} // namespace EyeRenderer
