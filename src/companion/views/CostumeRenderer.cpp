/*
 * Draws a costume as vector shapes laid out in fractions of the eyes' rectangle, and measures how
 * far its ink goes past that rectangle. draw() sets up the painter, wraps it with the frame in a
 * Tailor and hands that to the costume's own function, which paints its parts in order, later ones
 * covering earlier ones. Tailor decides in one place how colour and white come out in a template.
 * reach() gets its margins by letting draw() paint into an image that measure() scans, and keeps
 * the answer for each costume and size.
 */
#include "companion/views/CostumeRenderer.h"

#include "companion/views/EyeRenderer.h"
#include "companion/views/Palette.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>

namespace CostumeRenderer {

namespace {

// The costumes' own colours, a little apart from the theme's accents.
const QColor &lime()
{
    static const QColor colour = QColor::fromRgbF(0.867f, 0.953f, 0.294f, 1.0f);
    return colour;
}

const QColor &red()
{
    static const QColor colour = QColor::fromRgbF(1.0f, 0.357f, 0.216f, 1.0f);
    return colour;
}

const QColor &orange()
{
    static const QColor colour = QColor::fromRgbF(0.953f, 0.62f, 0.2f, 1.0f);
    return colour;
}

// Everything a costume step needs: the eyes' frame, the base stroke and the mode.
class Tailor
{
public:
    // Holds the painter by reference, so it must not outlive the draw() call that makes it. The
    // eye rectangles come from EyeRenderer, so parts that hug an eye line up with the eyes it
    // paints.
    Tailor(QPainter &painter, const QRectF &eyes, bool templateMode)
        : m_painter(painter)
        , m_eyes(eyes)
        , m_stroke(EyeRenderer::strokeWidth(eyes))
        , m_template(templateMode)
    {
        const auto rects = EyeRenderer::eyeRects(eyes);
        m_left = rects.first;
        m_right = rects.second;
    }

    // A point given in fractions of the eyes' width and height from their top left.
    QPointF at(qreal a, qreal b) const
    {
        // For eyes of 40 × 20 at (80, 40), at(0.5, -0.5) is (100, 30). A negative b lies above the
        // eyes, and values over 1 lie to the right of them or below.
        return { m_eyes.left() + a * m_eyes.width(), m_eyes.top() + b * m_eyes.height() };
    }
    qreal width() const { return m_eyes.width(); }
    qreal height() const { return m_eyes.height(); }
    qreal stroke() const { return m_stroke; }
    bool templateMode() const { return m_template; }
    const QRectF &eyes() const { return m_eyes; }
    const QRectF &left() const { return m_left; }
    const QRectF &right() const { return m_right; }
    QPainter &painter() { return m_painter; }

    // A coloured part: in a template everything that is not white is ink.
    void fill(const QPainterPath &path, const QColor &colour)
    {
        m_painter.fillPath(path, m_template ? Palette::inkCG() : colour);
    }
    // A white part: cut out of a template so the glyph keeps one colour.
    void fillWhite(const QPainterPath &path)
    {
        if (!m_template) {
            m_painter.fillPath(path, Palette::whiteCG());
            return;
        }
        // Clear makes the pixels under the path transparent, including ink from earlier parts; the
        // black only fills the argument, as this mode ignores the colour. SourceOver is the mode
        // draw() has set, and the parts painted next rely on it.
        m_painter.setCompositionMode(QPainter::CompositionMode_Clear);
        m_painter.fillPath(path, Qt::black);
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    void strokeInk(const QPainterPath &path, qreal width, Qt::PenCapStyle cap = Qt::RoundCap)
    {
        m_painter.strokePath(path, pen(Palette::inkCG(), width, cap));
    }
    void strokeWhite(const QPainterPath &path, qreal width)
    {
        if (!m_template) {
            m_painter.strokePath(path, pen(Palette::whiteCG(), width, Qt::RoundCap));
            return;
        }
        m_painter.setCompositionMode(QPainter::CompositionMode_Clear);
        m_painter.strokePath(path, pen(Qt::black, width, Qt::RoundCap));
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

private:
    static QPen pen(const QColor &colour, qreal width, Qt::PenCapStyle cap)
    {
        return QPen(colour, width, Qt::SolidLine, cap, Qt::RoundJoin);
    }

    QPainter &m_painter;
    QRectF m_eyes;
    qreal m_stroke;
    bool m_template;
    QRectF m_left;
    QRectF m_right;
};

QPainterPath ellipse(const QRectF &rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

QPainterPath turned(const QPainterPath &path, const QPointF &centre, qreal radians)
{
    // QTransform applies the last call first: the centre moves to the origin, the path turns
    // there, then it moves back. With y pointing down a positive angle turns clockwise, so 0.25
    // leans a shape about 14° to the right.
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotateRadians(radians);
    turn.translate(-centre.x(), -centre.y());
    return turn.map(path);
}

void partyHat(Tailor &t)
{
    QPainterPath hat;
    hat.moveTo(t.at(0.98, -0.72));
    hat.lineTo(t.at(1.10, -0.10));
    hat.quadTo(t.at(0.87, 0.12), t.at(0.60, 0.10));
    hat.closeSubpath();
    t.fill(hat, lime());

    if (!t.templateMode()) {
        QPainterPath stripes;
        stripes.moveTo(t.at(0.50, -0.333));
        stripes.lineTo(t.at(1.20, -0.573));
        stripes.moveTo(t.at(0.50, -0.087));
        stripes.lineTo(t.at(1.20, -0.327));
        // The stripes run past both sides of the hat and are cut to its shape; the restore drops
        // the clip, which would otherwise trim the outline and the pompom too.
        t.painter().save();
        t.painter().setClipPath(hat, Qt::IntersectClip);
        t.strokeInk(stripes, 0.7 * t.stroke());
        t.painter().restore();
    }
    // Comes after the stripes so that it covers their cut ends.
    t.strokeInk(hat, t.stroke());

    const QPointF apex = t.at(0.98, -0.72);
    const qreal d = 0.22 * t.height();
    const QPainterPath pomPom = ellipse(QRectF(apex.x() - d / 2, apex.y() - d / 2, d, d));
    t.fill(pomPom, red());
    // In a template the fill is ink already, and an outline would only make the ball bigger.
    if (!t.templateMode())
        t.strokeInk(pomPom, 0.8 * t.stroke());
}

void heart(Tailor &t)
{
    const QPointF c = t.at(1.02, -0.20);
    const qreal r = 0.27 * t.height();
    // Maps the heart's own units, about -1 to 1 around c, to the painter's. With eyes 20 high r is
    // 5.4, so the lower tip p(0, 0.9) lies 4.86 below c.
    const auto p = [&](qreal x, qreal y) { return QPointF(c.x() + x * r, c.y() + y * r); };
    QPainterPath path;
    path.moveTo(p(0, 0.9));
    path.cubicTo(p(-0.3, 0.5), p(-1, 0.25), p(-1, -0.2));
    path.cubicTo(p(-1, -0.85), p(-0.1, -0.95), p(0, -0.45));
    path.cubicTo(p(0.1, -0.95), p(1, -0.85), p(1, -0.2));
    path.cubicTo(p(1, 0.25), p(0.3, 0.5), p(0, 0.9));
    path.closeSubpath();
    const QPainterPath tilted = turned(path, c, 0.25);

    t.fill(tilted, red());
    if (!t.templateMode())
        t.strokeInk(tilted, 0.8 * t.stroke());
}

void paperclipBrows(Tailor &t)
{
    const QRectF &l = t.left();
    const QRectF &r = t.right();
    // Each brow hangs from the top of its own eye, with the inner end lower than the outer one.
    QPainterPath brows;
    brows.moveTo(l.left() + 0.02 * l.width(), l.top() - 0.13 * t.height());
    brows.lineTo(l.right() + 0.02 * t.width(), l.top() - 0.01 * t.height());
    brows.moveTo(r.left() - 0.01 * t.width(), r.top() - 0.03 * t.height());
    brows.lineTo(r.left() + 0.96 * r.width(), r.top() - 0.2 * t.height());
    // Straight wire ends: a paperclip has no rounded tips.
    t.strokeInk(brows, std::max(0.13 * t.height(), 1.8), Qt::FlatCap);
}

void eggshell(Tailor &t)
{
    const QRectF &e = t.eyes();
    const qreal x0 = e.left() - 0.06 * t.width();
    const qreal x1 = e.right() + 0.06 * t.width();
    const qreal base = e.top() + 0.14 * t.height();
    QPainterPath shell;
    // Eight points make the cracked edge from left to right: even ones on the base line, odd ones
    // 0.13 of the height above it. The last, i = 7, is a high one at x1, where the dome begins.
    for (int i = 0; i < 8; ++i) {
        const QPointF point(x0 + i * (x1 - x0) / 7, i % 2 == 0 ? base : base - 0.13 * t.height());
        if (i == 0)
            shell.moveTo(point);
        else
            shell.lineTo(point);
    }
    // The dome goes over the top in two curves that meet at (0.50, -0.50) and ends on the first
    // point of the zigzag, so closing the path adds no visible edge.
    shell.cubicTo(t.at(1.06, -0.25), t.at(0.86, -0.50), t.at(0.50, -0.50));
    shell.cubicTo(t.at(0.14, -0.50), t.at(-0.06, -0.25), t.at(-0.06, 0.14));
    shell.closeSubpath();
    const QPainterPath tilted = turned(shell, QPointF(e.center().x(), e.top()), -0.1);

    // The white has to come before the outline: in a template it clears everything beneath it, and
    // would take the inner half of the outline away.
    t.fillWhite(tilted);
    if (!t.templateMode()) {
        for (const QPointF &offset : { QPointF(0.3, -0.22), QPointF(0.62, -0.3) })
            t.fill(ellipse(QRectF(t.at(offset.x(), offset.y()), QSizeF(0.13 * t.height(), 0.10 * t.height()))), lime());
    }
    t.strokeInk(tilted, t.stroke());
}

void eyepatch(Tailor &t)
{
    const QRectF &r = t.right();
    QPainterPath strap;
    strap.moveTo(t.at(-0.06, 0.10));
    // Both pieces of the strap end at the centre of the right eye, where the patch painted
    // afterwards hides the join.
    strap.quadTo(t.at(0.44, -0.16), r.center());
    strap.moveTo(r.center());
    strap.lineTo(t.at(1.05, -0.02));
    t.strokeInk(strap, 0.9 * t.stroke());

    const QRectF patch(r.left() - 0.05 * r.width(), r.top() - 0.04 * r.height(), 1.10 * r.width(), 1.08 * r.height());
    t.fill(ellipse(patch), Palette::inkCG());
}

void catEars(Tailor &t)
{
    struct Ear
    {
        QPointF a, b, c;
    };
    const Ear ears[] = {
        { t.at(0.02, 0.16), t.at(0.04, -0.42), t.at(0.36, 0.02) },
        { t.at(0.62, -0.01), t.at(0.96, -0.46), t.at(0.98, 0.12) },
    };
    for (const Ear &ear : ears) {
        QPainterPath outer;
        outer.moveTo(ear.a);
        outer.lineTo(ear.b);
        outer.lineTo(ear.c);
        outer.closeSubpath();
        t.fill(outer, Palette::inkCG());
        // The stroke in the same ink widens the ear by half its width and rounds the three
        // corners.
        t.strokeInk(outer, t.stroke());

        if (!t.templateMode()) {
            // The lining is the ear shrunk towards the middle of its base: half as wide, and 0.62
            // of the way up to the tip. Its base therefore lies on the ear's own.
            const QPointF m = (ear.a + ear.c) / 2;
            QPainterPath inner;
            inner.moveTo(m + 0.5 * (ear.a - m));
            inner.lineTo(m + 0.62 * (ear.b - m));
            inner.lineTo(m + 0.5 * (ear.c - m));
            inner.closeSubpath();
            t.fill(inner, lime());
        }
    }
}

void pumpkin(Tailor &t)
{
    const QRectF &e = t.eyes();
    const qreal s = t.stroke();
    const QRectF body(e.left() - 0.12 * t.width(), e.top() - 0.2 * t.height(), 1.24 * t.width(), 1.48 * t.height());

    // Even-odd, so the eyes look out through two holes a little larger than themselves.
    QPainterPath carved;
    carved.setFillRule(Qt::OddEvenFill);
    carved.addEllipse(body);
    // The eye's outline is centred on its rectangle and reaches 0.5 of a stroke outwards, the hole
    // 0.4. With a stroke of 1.5 that is 0.75 against 0.6, so no gap shows between an open eye and
    // the pumpkin.
    carved.addEllipse(t.left().adjusted(-0.4 * s, -0.4 * s, 0.4 * s, 0.4 * s));
    carved.addEllipse(t.right().adjusted(-0.4 * s, -0.4 * s, 0.4 * s, 0.4 * s));
    t.fill(carved, orange());

    if (!t.templateMode()) {
        t.strokeInk(ellipse(body), s);
        QPainterPath ribs;
        // The ribs start one stroke inside the body, clear of its outline, and stop short at the
        // middle, above and below the eyes.
        ribs.moveTo(body.center().x() - 0.05 * t.width(), body.top() + s);
        ribs.quadTo(t.at(0.40, -0.06), t.at(0.45, 0.08));
        ribs.moveTo(body.center().x() - 0.05 * t.width(), body.bottom() - s);
        ribs.quadTo(t.at(0.40, 1.16), t.at(0.45, 0.96));
        t.strokeInk(ribs, 0.7 * s);
    }

    QPainterPath stem;
    // The stem runs from -0.38 to -0.14 of the height while the body's top is at -0.2, so its foot
    // overlaps the body and no gap can open.
    stem.addRoundedRect(QRectF(t.at(0.455, -0.38), QSizeF(0.09 * t.width(), 0.24 * t.height())), 0.02 * t.width(),
        0.02 * t.width(), Qt::AbsoluteSize);
    t.fill(stem, Palette::inkCG());

    if (!t.templateMode()) {
        const QPainterPath leaf = ellipse(QRectF(t.at(0.53, -0.36), QSizeF(0.14 * t.width(), 0.10 * t.height())));
        t.fill(leaf, lime());
        t.strokeInk(leaf, 0.7 * s);
    }
}

void santaHat(Tailor &t)
{
    QPainterPath hat;
    hat.moveTo(t.at(0.34, 0.06));
    hat.quadTo(t.at(0.36, -0.60), t.at(0.88, -0.72));
    hat.quadTo(t.at(1.20, -0.80), t.at(1.24, -0.02));
    hat.quadTo(t.at(1.12, -0.28), t.at(1.05, -0.10));
    hat.closeSubpath();
    t.fill(hat, red());
    if (!t.templateMode())
        t.strokeInk(hat, t.stroke());

    // A wide ink stroke with a narrower white one over it: a white band with an ink rim.
    QPainterPath brim;
    brim.moveTo(t.at(0.34, 0.06));
    brim.lineTo(t.at(1.05, -0.10));
    // For eyes of 40 × 20 the stroke is 1.5: a band 7 wide under one 4 wide leaves a rim of 1.5 on
    // each side. In a template the second stroke cuts the band out of the first, so the order
    // matters there too.
    t.strokeInk(brim, 0.2 * t.height() + 2 * t.stroke());
    t.strokeWhite(brim, 0.2 * t.height());

    const QPointF centre = t.at(1.24, -0.02);
    const qreal d = 0.26 * t.height();
    const QPainterPath pomPom = ellipse(QRectF(centre.x() - d / 2, centre.y() - d / 2, d, d));
    // Painted last, over the drooping tip of the hat, whose point it hides.
    t.fillWhite(pomPom);
    t.strokeInk(pomPom, 0.9 * t.stroke());
}

} // namespace

void draw(QPainter &painter, const QRectF &eyes, Costume costume, bool templateMode)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Tailor tailor(painter, eyes, templateMode);
    // A costume with no case here paints nothing, and reach() then gives zero margins for it.
    switch (costume) {
    case Costume::partyHat:
        partyHat(tailor);
        break;
    case Costume::heart:
        heart(tailor);
        break;
    case Costume::paperclipBrows:
        paperclipBrows(tailor);
        break;
    case Costume::eggshell:
        eggshell(tailor);
        break;
    case Costume::eyepatch:
        eyepatch(tailor);
        break;
    case Costume::catEars:
        catEars(tailor);
        break;
    case Costume::pumpkin:
        pumpkin(tailor);
        break;
    case Costume::santaHat:
        santaHat(tailor);
        break;
    }
    painter.restore();
}

// Declared ahead because reach() calls it; its size must not be empty, which reach() checks first.
QMargins measure(Costume costume, const QSize &eyes);

QMargins reach(Costume costume, const QSize &eyes)
{
    // An empty size would give measure() an image without pixels, so it is answered here and not
    // stored.
    if (eyes.isEmpty())
        return {};
    // Rows and pages ask again on every refresh; the answer for a costume and size never changes.
    static QHash<QPair<int, QSize>, QMargins> known;
    const QPair<int, QSize> key(int(costume), eyes);
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    const QMargins measured = measure(costume, eyes);
    known.insert(key, measured);
    return measured;
}

QMargins measure(Costume costume, const QSize &eyes)
{
    // Drawn once on a clear ground with room on every side; what it inked is how far it goes.
    const QRect frame(2 * eyes.width(), 2 * eyes.height(), eyes.width(), eyes.height());
    // The frame sits in the middle with two eye widths or heights free on each side. Ink beyond
    // that would be cut off and the margin come out too small, so a costume has to stay within it.
    QImage ground(5 * eyes.width(), 5 * eyes.height(), QImage::Format_ARGB32_Premultiplied);
    ground.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&ground);
        draw(painter, QRectF(frame), costume, false);
    }
    // The bounds start inside out, so the first inked pixel sets all four; if none is found, right
    // stays at -1.
    int left = ground.width();
    int top = ground.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < ground.height(); ++y) {
        // The format has 32 bits to a pixel, so a line can be read as QRgb values.
        const auto *line = reinterpret_cast<const QRgb *>(ground.constScanLine(y));
        for (int x = 0; x < ground.width(); ++x) {
            // Faint pixels of a smoothed edge count as well, which rounds the reach up to whole
            // pixels.
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    // QRect::right() and bottom() name the last pixel inside. With eyes 40 wide the frame covers x
    // 80 to 119, so ink up to 125 gives 6 on the right. A side the costume does not pass would
    // come out negative and becomes 0.
    return QMargins(std::max(0, frame.left() - left), std::max(0, frame.top() - top),
        std::max(0, right - frame.right()), std::max(0, bottom - frame.bottom()));
}

} // namespace CostumeRenderer
