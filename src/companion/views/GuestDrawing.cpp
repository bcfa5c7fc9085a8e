/*
 * Draws the guests as vector figures in a fixed design space and shows one of them in a widget.
 * GuestView::paintEvent() calls paint(), which fits the design space into the target and creates a
 * Painter for that single pass; the Painter picks the guest's own method. Those methods lay shapes
 * from back to front, starting with the shadow, so the order of their calls decides what hides
 * what. Rounded wire bends come from arcThroughCorner() and arms from armPath(). Nothing is kept
 * between passes: guest and blink alone decide the picture.
 */
#include "companion/views/GuestDrawing.h"

#include "companion/Mood.h"
#include "companion/views/CostumeRenderer.h"
#include "companion/views/EyeRenderer.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace GuestDrawing {

namespace {

using Points = QList<QPointF>;

// Shorthand for the many paths below.
struct Path
{
    // The calls chain on a temporary that ends with the full expression, so the result has to be
    // taken as `.path` within that same expression.
    QPainterPath path;

    Path &M(qreal x, qreal y)
    {
        path.moveTo(x, y);
        return *this;
    }
    Path &L(qreal x, qreal y)
    {
        path.lineTo(x, y);
        return *this;
    }
    // The end point comes first and the control point after it, the reverse of quadTo().
    Path &Q(qreal x, qreal y, qreal cx, qreal cy)
    {
        path.quadTo(cx, cy, x, y);
        return *this;
    }
    // End point first here too, followed by the two control points.
    Path &C(qreal x, qreal y, qreal c1x, qreal c1y, qreal c2x, qreal c2y)
    {
        path.cubicTo(c1x, c1y, c2x, c2y, x, y);
        return *this;
    }
    // The path stops where the arc ends, not at `towards`, which only gives the direction of the
    // second leg.
    Path &A(QPointF corner, QPointF towards, qreal radius)
    {
        arcThroughCorner(path, corner, towards, radius);
        return *this;
    }
    // Closes the current subpath only, so one path can hold several closed shapes, as the cat's
    // two ears do.
    Path &Z()
    {
        path.closeSubpath();
        return *this;
    }
};

QPainterPath ellipse(qreal x, qreal y, qreal w, qreal h)
{
    QPainterPath path;
    path.addEllipse(QRectF(x, y, w, h));
    return path;
}

QPainterPath roundedRect(qreal x, qreal y, qreal w, qreal h, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    return path;
}

QPainterPath segment(qreal x1, qreal y1, qreal x2, qreal y2)
{
    QPainterPath path;
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
    return path;
}

// What the shared helpers need to know about a guest: where its shadow and eyes go, and the mood
// that gives the eyes their pose.
struct Look
{
    QRectF shadow;
    QRectF eyes;
    Mood mood;
};

// Rectangles are x, y, width and height in design units. The shadows are centred on x = 50: the
// paperclip's runs from 28 to 72.
Look lookOf(Guest guest)
{
    switch (guest) {
    case Guest::paperclip:
        return { { 28, 111, 44, 6 }, { 25, 42, 50, 33 }, Mood::suspicious };
    case Guest::calendarPage:
        return { { 24, 111, 52, 6 }, { 30, 43, 40, 27 }, Mood::idle };
    case Guest::envelope:
        return { { 20, 111, 60, 6 }, { 28, 44, 44, 29 }, Mood::happy };
    case Guest::egg:
        return { { 27, 111, 46, 6 }, { 30, 40, 40, 27 }, Mood::smug };
    case Guest::rubberDuck:
        return { { 19, 111, 62, 6 }, { 40, 32, 34, 23 }, Mood::focused };
    case Guest::blackCat:
        return { { 21, 111, 58, 6 }, { 30, 32, 40, 27 }, Mood::suspicious };
    case Guest::tabGhost:
        return { { 30, 112, 40, 5 }, { 28, 44, 44, 30 }, Mood::glare };
    case Guest::fairyLights:
        return { { 28, 111, 44, 6 }, { 31, 38, 38, 26 }, Mood::smug };
    case Guest::partyPopper:
        return { { 30, 111, 40, 6 }, { 33, 50, 34, 23 }, Mood::smug };
    case Guest::cake:
        return { { 18, 111, 64, 6 }, { 31, 74, 38, 25 }, Mood::happy };
    case Guest::mug:
        return { { 21, 111, 58, 6 }, { 27, 60, 40, 27 }, Mood::tired };
    }
    return {};
}

// One drawing pass of one guest, in design-space coordinates.
class Painter
{
public:
    Painter(QPainter &painter, Guest guest, bool blink)
        : p(painter)
        , m_guest(guest)
        , m_look(lookOf(guest))
        , m_blink(blink)
    {
    }

    // A new guest needs a case here and in lookOf(); without one here, nothing is drawn.
    void paint()
    {
        switch (m_guest) {
        case Guest::paperclip:
            return paperclip();
        case Guest::calendarPage:
            return calendarPage();
        case Guest::envelope:
            return envelope();
        case Guest::egg:
            return egg();
        case Guest::rubberDuck:
            return duck();
        case Guest::blackCat:
            return cat();
        case Guest::tabGhost:
            return ghost();
        case Guest::fairyLights:
            return lights();
        case Guest::partyPopper:
            return popper();
        case Guest::cake:
            return cake();
        case Guest::mug:
            return mug();
        }
    }

private:
    // In design units, so it grows with the figure: drawn at double size, the line is 6.4 wide.
    static constexpr qreal lineWidth = 3.2;

    static QColor lime() { return Palette::lime(); }
    static QColor paperDeep() { return Palette::paperDeep(); }
    static QColor ink() { return Palette::inkCG(); }
    static QColor white() { return Palette::whiteCG(); }

    void fill(const QPainterPath &path, const QColor &colour) { p.fillPath(path, colour); }
    // The round caps reach half the width past each end, so a mark 3.6 wide is 1.8 longer at both
    // ends than its points say.
    void stroke(const QPainterPath &path, const QColor &colour, qreal width)
    {
        p.strokePath(path, QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    // Fill before stroke: the line straddles the edge, and a later fill would cover its inner 1.6
    // units. The white also hides what was drawn before it, such as the inner ends of arms.
    void outline(const QPainterPath &path)
    {
        fill(path, white());
        stroke(path, ink(), lineWidth);
    }

    void shadow() { fill(ellipse(m_look.shadow.x(), m_look.shadow.y(), m_look.shadow.width(), m_look.shadow.height()), ink()); }
    // Guests blink without in-between steps: the eyes are either fully open or fully shut.
    void eyes() { EyeRenderer::draw(p, m_look.eyes, poseFor(m_look.mood), m_blink ? 1.0 : 0.0, false); }
    void costume(const QRectF &around, Costume costume) { CostumeRenderer::draw(p, around, costume, false); }

    // `points` are laid out as armPath() expects. The hand is a dot on the last point, twice as
    // wide as the arm; callers leave it out where the arm bends back to the body. With fewer than
    // two points there is neither arm nor hand.
    void arm(const Points &points, bool hand)
    {
        if (points.size() < 2)
            return;
        stroke(armPath(points), ink(), 3.4);
        if (hand) {
            QPainterPath circle;
            circle.addEllipse(points.last(), 3.4, 3.4);
            fill(circle, ink());
        }
    }

    void paperclip()
    {
        shadow();
        // One unbroken wire, from its inner end at (41, 44) to its outer end at (69, 40). Each
        // U-turn is two quarter arcs whose radius is half the gap between the legs, so they meet
        // without a straight piece: legs at x 41 and 59 take radius 9, 59 and 33 take 13, 33 and
        // 69 take 18.
        const QPainterPath wire = Path()
                                      .M(41, 44)
                                      .L(41, 88)
                                      .A({ 41, 97 }, { 50, 97 }, 9)
                                      .A({ 59, 97 }, { 59, 88 }, 9)
                                      .L(59, 26)
                                      .A({ 59, 13 }, { 46, 13 }, 13)
                                      .A({ 33, 13 }, { 33, 26 }, 13)
                                      .L(33, 92)
                                      .A({ 33, 110 }, { 51, 110 }, 18)
                                      .A({ 69, 110 }, { 69, 92 }, 18)
                                      .L(69, 40)
                                      .path;
        // The same path stroked twice makes a hollow wire: 11 wide in ink, then 4.4 in white,
        // leaves a rim of 3.3 on each side.
        stroke(wire, ink(), 11);
        stroke(wire, white(), 4.4);
        arm({ { 31, 72 }, { 18, 70 }, { 17, 80 }, { 18, 90 }, { 30, 90 } }, false);
        arm({ { 71, 76 }, { 80, 80 }, { 88, 66 } }, true);
        eyes();
        // After the eyes, so that the brows lie over them.
        costume(m_look.eyes, Costume::paperclipBrows);
        QPainterPath marks = segment(14, 22, 20, 29);
        marks.addPath(segment(7, 34, 16, 36));
        marks.addPath(segment(9, 48, 17, 45));
        stroke(marks, lime(), 3.6);
    }

    void calendarPage()
    {
        shadow();
        // Both arms come before the page, whose fill and outline then cover the ends that touch
        // it.
        arm({ { 22, 70 }, { 10, 72 }, { 12, 82 }, { 14, 90 }, { 22, 88 } }, false);
        arm({ { 78, 66 }, { 90, 64 }, { 91, 50 } }, true);
        // The edge from (78, 88) to (66, 102) cuts off the bottom right corner. The fold drawn
        // next shares that edge and lies on the page inside it.
        outline(Path().M(26, 24).L(78, 24).L(78, 88).L(66, 102).L(22, 102).L(22, 28).Q(26, 24, 22, 24).Z().path);
        const QPainterPath corner = Path().M(78, 88).L(66, 90).L(66, 102).Z().path;
        fill(corner, paperDeep());
        stroke(corner, ink(), lineWidth);
        p.fillRect(QRectF(22, 24, 56, 13), ink());
        // The rings are centred on x 31 and 69, each 19 from the middle. They come after the
        // header band so that their white shows against its ink.
        for (const qreal x : { 28.5, 66.5 }) {
            const QPainterPath ring = roundedRect(x, 16, 5, 12, 2.5);
            fill(ring, white());
            stroke(ring, ink(), 2.2);
        }
        eyes();
        costume(QRectF(44, 22, 36, 24), Costume::partyHat);

        // The date, over the painting: the month in white on the header band, the day below the eyes.
        QFont month = Fonts::ui(8, QFont::Black);
        // Replaces the point size set by Fonts::ui(), so the letters measure 8 design units
        // whatever the dpi, and only the painter's scale resizes them.
        month.setPixelSize(8);
        text(month, white(), { 50, 31 }, QStringLiteral("JAN"));
        QFont day = Fonts::headline(30);
        day.setWeight(QFont::Black);
        day.setPixelSize(30);
        text(day, Palette::ink(), { 50, 84 }, QStringLiteral("1"));
    }

    // A line of text centred on a point. Sizes are in design units, so hinting (tuned for whole
    // device pixels) is off.
    void text(QFont font, const QColor &colour, QPointF centre, const QString &line)
    {
        font.setHintingPreference(QFont::PreferNoHinting);
        QPainterPath path;
        // As a path, the text scales like the other shapes. Its starting point does not matter,
        // because it is centred afterwards.
        path.addText(0, 0, font, line);
        const QRectF bounds = path.boundingRect();
        // Centred on its ink, so the figure sits on the point whatever the font's line spacing.
        path.translate(centre - bounds.center());
        fill(path, colour);
    }

    void envelope()
    {
        shadow();
        arm({ { 16, 74 }, { 8, 80 }, { 14, 90 } }, false);
        arm({ { 84, 70 }, { 94, 68 }, { 94, 56 } }, true);
        outline(roundedRect(14, 42, 72, 58, 4));
        // Three separate lines in one path: the flap's V down to (50, 76) and the two lower
        // creases.
        const QPainterPath folds = Path().M(16, 44).L(50, 76).L(84, 44).M(16, 98).L(40, 78).M(84, 98).L(60, 78).path;
        stroke(folds, ink(), 2.6);
        fill(ellipse(18, 70, 11, 6), lime());
        fill(ellipse(71, 70, 11, 6), lime());
        costume(QRectF(10, 84, 39, 26), Costume::heart);
        // Drawn last, because the V of the flap runs right through the eyes' rectangle.
        eyes();
    }

    void egg()
    {
        shadow();
        const QPainterPath shell = Path()
                                       .M(50, 34)
                                       .C(77, 78, 68, 34, 78, 58)
                                       .C(50, 108, 76, 98, 65, 108)
                                       .C(23, 78, 35, 108, 24, 98)
                                       .C(50, 34, 22, 58, 32, 34)
                                       .Z()
                                       .path;
        // The zigzag runs from x 14 to 86, past the shell on both sides, so it cuts the shell all
        // the way through.
        const Points crack { { 14, 62 }, { 26, 56 }, { 34, 64 }, { 44, 55 }, { 54, 64 }, { 64, 55 }, { 74, 63 },
            { 86, 57 } };
        // Closes the crack with a straight edge at height `y`: 118 gives everything below the
        // crack, 20 everything above it. Both regions share the same zigzag, so the two halves of
        // the shell match.
        const auto region = [&](qreal y) {
            QPainterPath path;
            path.moveTo(crack.first());
            for (qsizetype i = 1; i < crack.size(); ++i)
                path.lineTo(crack[i]);
            path.lineTo(90, y);
            path.lineTo(10, y);
            path.closeSubpath();
            return path;
        };
        const QPainterPath lower = region(118);
        const QPainterPath upper = region(20);

        // The dark opening and the eyes come before the lower shell, which then covers their lower
        // parts: the guest peeks out over the broken edge.
        fill(ellipse(26, 44, 48, 26), ink());
        eyes();

        p.save();
        // The whole shell is drawn, but only the part below the crack shows. Intersecting also
        // respects a clip the caller may have set.
        p.setClipPath(lower, Qt::IntersectClip);
        outline(shell);
        // Narrowed only after the outline is drawn: clipping to the shell earlier would cut off
        // the outer half of its line. From here on the band stays inside the lower half.
        p.setClipPath(shell, Qt::IntersectClip);
        QPainterPath zigzag;
        zigzag.moveTo(20, 88);
        // Eight steps of 7.5 take the band from x 20 to x 80, its height alternating between 82
        // and 88.
        for (int i = 1; i <= 8; ++i)
            zigzag.lineTo(20 + 7.5 * i, i % 2 ? 82 : 88);
        stroke(zigzag, lime(), 3.6);
        p.restore();

        QPainterPath line;
        // Leaves out the first and last crack points, which lie outside the shell; the visible
        // line runs from x 26 to x 74.
        line.moveTo(crack[1]);
        for (qsizetype i = 2; i < crack.size() - 1; ++i)
            line.lineTo(crack[i]);
        stroke(line, ink(), 2.6);

        p.save();
        // Read from the last call to the first: the point (50, 78) moves to the origin, the cap
        // turns about 12.6 degrees counter-clockwise there, and the point lands on (50, 48), 30
        // units higher.
        p.translate(50, 48);
        p.rotate(qRadiansToDegrees(-0.22));
        p.translate(-50, -78);
        // Set after the transform, because a clip path is read in the coordinates current at that
        // moment; set earlier, it would stay behind while the cap moves.
        p.setClipPath(upper, Qt::IntersectClip);
        outline(shell);
        p.restore();

        arm({ { 25, 74 }, { 10, 56 }, { 20, 34 } }, true);
        arm({ { 75, 74 }, { 90, 52 }, { 82, 22 } }, true);
    }

    void duck()
    {
        shadow();
        outline(Path()
                    .M(16, 70)
                    .Q(30, 74, 20, 76)
                    .Q(70, 66, 50, 62)
                    .Q(82, 86, 84, 70)
                    .Q(50, 108, 78, 108)
                    .Q(20, 90, 24, 106)
                    .Q(16, 70, 14, 82)
                    .Z()
                    .path);
        const QPainterPath beak = Path().M(72, 46).Q(94, 50, 90, 40).Q(72, 60, 90, 60).Z().path;
        fill(beak, lime());
        stroke(beak, ink(), lineWidth);
        // The head comes after the beak and covers its root, which starts at x 72, inside the
        // head's right edge at 78.
        outline(ellipse(38, 24, 40, 40));
        // Left open on purpose: filling joins the ends with a straight edge, but the stroke does
        // not, so the wing runs into the body without a line there.
        const QPainterPath wing = Path().M(34, 80).Q(22, 60, 20, 74).Q(48, 86, 42, 70).path;
        fill(wing, white());
        stroke(wing, ink(), 2.8);
        eyes();
    }

    void cat()
    {
        shadow();
        stroke(Path().M(66, 104).Q(90, 88, 92, 106).Q(84, 64, 88, 72).path, ink(), 7);
        fill(ellipse(24, 56, 52, 54), ink());
        fill(ellipse(28, 22, 44, 42), ink());
        fill(Path().M(30, 34).L(34, 10).L(48, 25).Z().M(52, 25).L(66, 10).L(70, 34).Z().path, ink());
        // The same rectangles the renderer uses for the eyes, grown by 3 on each side. The lime
        // rings set the eyes off from the ink head and are drawn first, so the eyes stay on top.
        const auto [left, right] = EyeRenderer::eyeRects(m_look.eyes);
        QPainterPath rings;
        rings.addEllipse(left.adjusted(-3, -3, 3, 3));
        rings.addEllipse(right.adjusted(-3, -3, 3, 3));
        stroke(rings, lime(), 2.6);
        eyes();
        // Ink on ink would not show, so the whiskers start at x 26 and 74, just clear of the
        // silhouette.
        QPainterPath whiskers = segment(26, 62, 12, 60);
        whiskers.addPath(segment(26, 66, 13, 68));
        whiskers.addPath(segment(74, 62, 88, 60));
        whiskers.addPath(segment(74, 66, 87, 68));
        stroke(whiskers, ink(), 1.8);
    }

    void ghost()
    {
        shadow();
        arm({ { 19, 66 }, { 6, 62 }, { 8, 46 } }, true);
        arm({ { 81, 66 }, { 94, 62 }, { 92, 46 } }, true);
        // The hem is four waves of 16 units, from x 82 back to 18. A quadratic curve reaches only
        // halfway to its control point, so controls at y 110 make the waves dip from 98 to 104.
        outline(Path()
                    .M(18, 98)
                    .L(18, 52)
                    .Q(28, 28, 20, 30)
                    .Q(36, 22, 29, 22)
                    .L(64, 22)
                    .Q(72, 28, 71, 22)
                    .Q(82, 52, 80, 30)
                    .L(82, 98)
                    .Q(66, 98, 74, 110)
                    .Q(50, 98, 58, 110)
                    .Q(34, 98, 42, 110)
                    .Q(18, 98, 26, 110)
                    .Z()
                    .path);
        fill(ellipse(33, 28, 7, 7), lime());
        QPainterPath cross = segment(60, 29, 66, 35);
        cross.addPath(segment(66, 29, 60, 35));
        stroke(cross, ink(), 2.4);
        eyes();
        fill(ellipse(46, 80, 8, 10), ink());
        QPainterPath wobble = segment(8, 84, 13, 90);
        wobble.addPath(segment(92, 84, 87, 90));
        stroke(wobble, lime(), 3.6);
    }

    void lights()
    {
        shadow();
        // Two open strands in one path; the second M lifts the pen between them.
        stroke(Path()
                   .M(38, 110)
                   .C(50, 30, 24, 80, 26, 32)
                   .C(62, 110, 74, 32, 76, 80)
                   .M(34, 92)
                   .C(38, 74, 64, 92, 66, 78)
                   .C(64, 70, 26, 70, 44, 62)
                   .path,
            ink(), 3.6);
        arm({ { 31, 72 }, { 18, 72 }, { 19, 82 }, { 20, 90 }, { 31, 88 } }, false);
        arm({ { 69, 66 }, { 80, 70 }, { 88, 58 } }, true);
        struct Bulb
        {
            // The bulb's pivot in design units, and its turn in radians, clockwise on screen when
            // positive.
            qreal x, y, angle;
        };
        static constexpr Bulb bulbs[] = { { 30, 50, -0.6 }, { 70, 52, 0.6 }, { 28, 86, -1.2 }, { 72, 88, 1.2 },
            { 50, 90, 3.1 }, { 46, 70, 0.3 }, { 40, 104, -0.4 }, { 60, 104, 0.4 } };
        for (const Bulb &bulb : bulbs) {
            // Saved and restored for each bulb, or the shifts and turns would add up from one to
            // the next.
            p.save();
            p.translate(bulb.x, bulb.y);
            // At angle 0 the glass hangs below its cap; 3.1 radians, about 178 degrees, turns the
            // bulb at (50, 90) nearly upside down.
            p.rotate(qRadiansToDegrees(bulb.angle));
            const QPainterPath glass = ellipse(-3.6, -2, 7.2, 10);
            fill(glass, lime());
            stroke(glass, ink(), 2);
            // After the glass, so the cap covers its upper edge.
            p.fillRect(QRectF(-2.4, -4.6, 4.8, 3.2), ink());
            p.restore();
        }
        eyes();
        costume(m_look.eyes, Costume::santaHat);
    }

    void popper()
    {
        shadow();
        struct Piece
        {
            qreal x, y, angle;
            // True for a lime piece, false for an ink one.
            bool lime;
        };
        static constexpr Piece confetti[] = { { 30, 26, 0.4, true }, { 42, 14, -0.3, false }, { 56, 10, 0.8, true },
            { 68, 22, -0.6, true }, { 22, 14, 1.1, false }, { 78, 12, 0.2, false }, { 50, 24, 0, true },
            { 84, 30, 0.9, true }, { 16, 32, -0.8, true } };
        for (const Piece &piece : confetti) {
            p.save();
            p.translate(piece.x, piece.y);
            p.rotate(qRadiansToDegrees(piece.angle));
            p.fillRect(QRectF(-3.2, -1.8, 6.4, 3.6), piece.lime ? lime() : ink());
            p.restore();
        }
        stroke(Path().M(40, 38).Q(26, 4, 18, 26).M(60, 38).Q(76, 4, 84, 26).path, ink(), 2.4);
        // Both arms come before the cone, which covers the ends lying inside it.
        arm({ { 62, 74 }, { 76, 80 }, { 86, 66 } }, true);
        arm({ { 38, 74 }, { 24, 76 }, { 22, 88 }, { 22, 96 }, { 36, 92 } }, false);
        const QPainterPath cone = Path().M(28, 44).L(72, 44).L(54, 108).L(46, 108).Z().path;
        outline(cone);
        p.save();
        p.setClipPath(cone, Qt::IntersectClip);
        QPainterPath stripes;
        // Slanted stripes 14 apart, each rising 16 on its way from x 20 to 80. That is wider than
        // the cone, so the clip trims both ends to its sides.
        for (qreal y = 70; y <= spaceHeight; y += 14) {
            stripes.moveTo(20, y);
            stripes.lineTo(80, y - 16);
        }
        stroke(stripes, ink(), 4);
        p.restore();
        stroke(cone, ink(), lineWidth);
        // Filled with ink rather than white: it reads as the cone's dark opening and covers the
        // straight top edge at y 44.
        const QPainterPath rim = ellipse(28, 40, 44, 8);
        fill(rim, ink());
        stroke(rim, ink(), lineWidth);
        eyes();
    }

    void cake()
    {
        shadow();
        arm({ { 18, 80 }, { 6, 74 }, { 6, 58 } }, true);
        arm({ { 82, 80 }, { 94, 74 }, { 94, 58 } }, true);
        const QPainterPath sponge = roundedRect(18, 60, 64, 46, 5);
        fill(sponge, paperDeep());
        stroke(sponge, ink(), lineWidth);
        // The icing covers the top of the sponge. Its lower edge is a row of curves whose control
        // heights set the drips: between ends at y 70, a control at 84 drips to 77 and one at 88
        // to 79.
        outline(Path()
                    .M(18, 72)
                    .L(18, 64)
                    .Q(23, 58, 18, 58)
                    .L(77, 58)
                    .Q(82, 64, 82, 58)
                    .L(82, 70)
                    .Q(74, 70, 78, 84)
                    .Q(64, 70, 69, 76)
                    .Q(54, 70, 59, 88)
                    .Q(44, 70, 49, 76)
                    .Q(34, 70, 39, 82)
                    .Q(26, 70, 30, 76)
                    .Q(18, 72, 22, 74)
                    .Z()
                    .path);
        // Stands on the icing: its bottom, 32 + 26 = 58, is the icing's top edge.
        const QPainterPath candle = roundedRect(46, 32, 8, 26, 2);
        fill(candle, white());
        stroke(candle, ink(), 2.6);
        const QPainterPath flame = Path().M(50, 14).Q(50, 30, 60, 26).Q(50, 14, 40, 26).Z().path;
        fill(flame, lime());
        stroke(flame, ink(), 2.4);
        eyes();
    }

    void mug()
    {
        shadow();
        // Three wisps 12 units apart. In each, the two control points lie on opposite sides and in
        // line with the point between the curves, so the halves join smoothly into an S.
        stroke(Path()
                   .M(36, 38)
                   .Q(36, 26, 30, 32)
                   .Q(36, 14, 42, 20)
                   .M(48, 38)
                   .Q(48, 26, 42, 32)
                   .Q(48, 14, 54, 20)
                   .M(60, 38)
                   .Q(60, 26, 54, 32)
                   .Q(60, 14, 66, 20)
                   .path,
            lime(), 3.6);
        arm({ { 22, 76 }, { 8, 72 }, { 10, 56 } }, true);
        // Both ends lie at x 72, inside the mug's right edge at 74, so the body drawn afterwards
        // hides them. The two strokes leave a rim of 3.2, the same as the outlines.
        const QPainterPath handle = Path().M(72, 58).C(72, 90, 94, 56, 94, 92).path;
        stroke(handle, ink(), 10);
        stroke(handle, white(), 3.6);
        outline(roundedRect(20, 44, 54, 64, 9));
        stroke(ellipse(20, 40, 54, 9), ink(), 2.6);
        eyes();
    }

    // Borrowed, so this object must not outlive the painter; paint() uses it within a single
    // statement.
    QPainter &p;
    Guest m_guest;
    Look m_look;
    bool m_blink;
};

} // namespace

QTransform fitTransform(const QRectF &rect)
{
    // The smaller ratio lets the whole figure fit undistorted; the spare room on the other axis is
    // split evenly.
    const qreal k = std::min(rect.width() / spaceWidth, rect.height() / spaceHeight);
    QTransform transform;
    // Calls on a QTransform act on points in reverse order: points are scaled first, so this
    // offset is in the target's units.
    transform.translate(rect.x() + (rect.width() - spaceWidth * k) / 2,
        rect.y() + (rect.height() - spaceHeight * k) / 2);
    transform.scale(k, k);
    return transform;
}

void paint(QPainter &painter, const QRectF &rect, Guest guest, bool blink)
{
    // An empty target would give a scale of zero or less.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // `true` adds the fit to the painter's present transform instead of replacing it, so a caller
    // may have moved or scaled the painter already.
    painter.setTransform(fitTransform(rect), true);
    Painter(painter, guest, blink).paint();
    painter.restore();
}

// Draws a line from the current point to where a circle of this radius touches the first leg, then
// follows the circle to where it touches the second. The path needs a current point. The radius
// has to suit the legs, as the touching points are not limited to their lengths.
void arcThroughCorner(QPainterPath &path, QPointF corner, QPointF towards, qreal radius)
{
    const QPointF from = path.currentPosition();
    const QPointF in = from - corner;
    const QPointF out = towards - corner;
    const qreal inLength = std::hypot(in.x(), in.y());
    const qreal outLength = std::hypot(out.x(), out.y());
    // No radius, or a leg without length, leaves nothing to round: the path goes to the plain
    // corner.
    if (radius <= 0 || inLength <= 0 || outLength <= 0) {
        path.lineTo(corner);
        return;
    }
    const QPointF u = in / inLength;
    const QPointF v = out / outLength;
    // The angle at the corner between the two legs; none to round when they run on straight
    // or fold back onto each other.
    const qreal cosine = std::clamp(QPointF::dotProduct(u, v), -1.0, 1.0);
    // The clamp matters here: rounding can push the dot product slightly past 1, for which acos
    // gives no number.
    const qreal angle = std::acos(cosine);
    if (angle < 1e-9 || M_PI - angle < 1e-9) {
        path.lineTo(corner);
        return;
    }
    // The paperclip's first bend: from (41, 88) round (41, 97) towards (50, 97) with radius 9. The
    // angle is 90 degrees and the reach 9 / tan 45° = 9, so the arc runs from (41, 88) to (50, 97)
    // around the centre (50, 88).
    const qreal reach = radius / std::tan(angle / 2);
    const QPointF start = corner + u * reach;
    const QPointF end = corner + v * reach;
    QPointF bisector = u + v;
    // The length cannot be zero, because legs in a straight line returned above.
    bisector /= std::hypot(bisector.x(), bisector.y());
    const QPointF centre = corner + bisector * (radius / std::sin(angle / 2));
    // Qt's arc angles are in degrees, counter-clockwise as seen on screen (y down).
    const auto degreesOf = [&](QPointF point) {
        return qRadiansToDegrees(std::atan2(-(point.y() - centre.y()), point.x() - centre.x()));
    };
    const qreal startAngle = degreesOf(start);
    qreal sweep = degreesOf(end) - startAngle;
    // Brings the sweep to the short way round. In the example above, 180 to -90 degrees gives
    // -270, which becomes 90: counter-clockwise from the left of the circle to its bottom.
    while (sweep > 180)
        sweep -= 360;
    while (sweep < -180)
        sweep += 360;
    path.lineTo(start);
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), startAngle, sweep);
}

// The first point is the start; after it come pairs of control point and end point. Five points
// make two curves joined at the third, three make one, and a single point left over is reached by
// a straight line. With fewer than two points the path is empty.
QPainterPath armPath(const QList<QPointF> &points)
{
    QPainterPath path;
    if (points.size() < 2)
        return path;
    path.moveTo(points[0]);
    qsizetype i = 1;
    for (; i + 1 < points.size(); i += 2)
        path.quadTo(points[i], points[i + 1]);
    if (i < points.size())
        path.lineTo(points[i]);
    return path;
}

}

GuestView::GuestView(Guest guest, QWidget *parent)
    : QWidget(parent)
    , m_guest(guest)
{
    setAccessibleName(title(guest));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask heightForWidth() only when the size policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void GuestView::setGuest(Guest guest)
{
    if (guest == m_guest)
        return;
    m_guest = guest;
    setAccessibleName(title(guest));
    update();
}

void GuestView::setBlink(bool blink)
{
    if (blink == m_blink)
        return;
    m_blink = blink;
    update();
}

QSize GuestView::sizeHint() const
{
    return { 100, 120 };
}

int GuestView::heightForWidth(int width) const
{
    // Multiplies before dividing, since 6 / 5 alone is 1 in whole numbers: a width of 101 gives
    // 606 / 5 = 121. The ratio matches the size hint of 100 by 120.
    return width * 6 / 5;
}

void GuestView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    GuestDrawing::paint(painter, rect(), m_guest, m_blink);
}
