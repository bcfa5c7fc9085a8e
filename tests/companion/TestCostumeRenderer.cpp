/*
 * Draws costumes into off-screen images and judges them by their pixels, except for the reach
 * test, which checks the margins a costume reports. render() paints the eyes, the costume or both
 * on a transparent image, at() turns fractions of the eyes' frame into a point, pixelAt() reads
 * that point and looksLike() compares it with a Seen value. Tests with a _data function run once
 * per row, and enums travel through the rows as ints that the test casts back. The painter state
 * test makes its own image, because the helper it calls hands the painter to the drawing code.
 */
#include "companion/PainterStateCheck.h"
#include "companion/views/CostumeRenderer.h"
#include "companion/views/EyeRenderer.h"
#include "companion/views/Palette.h"

#include <QImage>
#include <QMargins>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

// Eyes large enough that every probe sits pixels away from an edge, with room all round for
// what the costumes reach outside them.
const QRectF eyes(120, 150, 180, 124);
// The frame leaves 120 units free on the left, 150 above, 120 on the right (420 - 300) and 66
// below (340 - 274). A probe further out than that would miss the image.
const QSize canvasSize(420, 340);

// What a probe may find. clear means no paint at all, so it is judged by alpha and not by a
// colour.
enum class Seen { ink, clear, white, lime, red, orange };

// Ink and white follow the palette, but lime, red and orange are written out here. If a costume's
// accent colour changes, these values have to change with it or the colour rows fail.
QColor colourOf(Seen seen)
{
    switch (seen) {
    case Seen::ink:
        return Palette::inkCG();
    case Seen::clear:
        return Qt::transparent;
    case Seen::white:
        return Palette::whiteCG();
    case Seen::lime:
        return QColor(0xDD, 0xF3, 0x4B);
    case Seen::red:
        return QColor(0xFF, 0x5B, 0x37);
    case Seen::orange:
        return QColor(0xF3, 0x9E, 0x33);
    }
    // Seen values are cast from table ints, so a number outside the enum ends here with an invalid
    // colour.
    return {};
}

// Each channel may be off by 1 for rounding, but alpha must be 255, so a half-covered edge pixel
// can't pass as a colour. For clear the colour channels don't matter.
bool looksLike(QRgb pixel, Seen seen)
{
    const QColor want = colourOf(seen);
    if (seen == Seen::clear)
        return qAlpha(pixel) == 0;
    return qAlpha(pixel) == 255 && qAbs(qRed(pixel) - want.red()) <= 1 && qAbs(qGreen(pixel) - want.green()) <= 1
        && qAbs(qBlue(pixel) - want.blue()) <= 1;
}

// The padding keeps two digits each for alpha, red, green and blue: a clear pixel prints as
// 00000000, not as 0.
QString describe(QRgb pixel)
{
    return QString::number(pixel, 16).rightJustified(8, u'0');
}

// A point given in fractions of the eyes' width and height from their top left.
QPointF at(qreal a, qreal b)
{
    return { eyes.left() + a * eyes.width(), eyes.top() + b * eyes.height() };
}

// The point is in image pixels, so a caller that rendered at a scale multiplies by it first.
// Flooring picks the pixel that holds the point: (296.4, 60.72) reads pixel (296, 60).
QRgb pixelAt(const QImage &image, const QPointF &point)
{
    return image.pixel(int(std::floor(point.x())), int(std::floor(point.y())));
}

// Frame and canvas are in unscaled units. Only the painter and the image grow with the scale, so
// the renderers still see a small frame and apply their small-size rules: a stroke of 1.8 at scale
// 10 covers 18 pixels.
QImage render(std::optional<Costume> costume, bool templateMode, bool withEyes, qreal scale = 1,
    const QRectF &frame = eyes, QSize canvas = canvasSize)
{
    QImage image((QSizeF(canvas) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    if (withEyes)
        EyeRenderer::draw(painter, frame, poseFor(Mood::idle), 0, templateMode);
    // The costume has to follow the eyes, since it covers them and in a template erases parts of
    // them. In the other order the eyes' ink would fill the holes again.
    if (costume)
        CostumeRenderer::draw(painter, frame, *costume, templateMode);
    return image;
}

// For this image format QImage::pixel() returns the stored premultiplied values, so ink gets
// darker as its coverage drops: alpha 255 expects 19, alpha 128 expects 10 and alpha 0 expects 0.
// Antialiased edges therefore pass, while opaque lime with its red of 221 fails.
bool isInkOrClear(QRgb pixel)
{
    const int expected = qRound(0.075 * qAlpha(pixel));
    return qAbs(qRed(pixel) - expected) <= 1 && qAbs(qGreen(pixel) - expected) <= 1
        && qAbs(qBlue(pixel) - expected) <= 1;
}

} // namespace

class TestCostumeRenderer : public QObject
{
    Q_OBJECT

private slots:
    // How far each costume reaches past eyes of 118 × 82, as the pages leave room for it: hats
    // rise above and to the right, the pumpkin hangs below and to both sides.
    void reach_data()
    {
        QTest::addColumn<int>("costume");
        QTest::addColumn<QMargins>("least");
        QTest::addColumn<QMargins>("most");
        QTest::newRow("pumpkin") << int(Costume::pumpkin) << QMargins(14, 30, 14, 22) << QMargins(18, 34, 18, 27);
        // Both bounds are inclusive, so equal ones pin a side: this hat must report exactly 0 on
        // the left, but 38 to 44 on the right.
        QTest::newRow("santa hat") << int(Costume::santaHat) << QMargins(0, 58, 38, 0) << QMargins(0, 64, 44, 4);
        QTest::newRow("party hat") << int(Costume::partyHat) << QMargins(0, 60, 0, 0) << QMargins(10, 72, 20, 4);
    }
    void reach()
    {
        QFETCH(int, costume);
        QFETCH(QMargins, least);
        QFETCH(QMargins, most);
        const QMargins reach = CostumeRenderer::reach(Costume(costume), QSize(118, 82));
        const QString seen = QString::number(reach.left()) + u' ' + QString::number(reach.top()) + u' '
            + QString::number(reach.right()) + u' ' + QString::number(reach.bottom());
        QVERIFY2(reach.left() >= least.left() && reach.left() <= most.left(), qPrintable(seen));
        QVERIFY2(reach.top() >= least.top() && reach.top() <= most.top(), qPrintable(seen));
        QVERIFY2(reach.right() >= least.right() && reach.right() <= most.right(), qPrintable(seen));
        QVERIFY2(reach.bottom() >= least.bottom() && reach.bottom() <= most.bottom(), qPrintable(seen));
        // A default QSize is invalid, with sides of -1, and must give zero margins instead of
        // something scaled from negative numbers.
        QCOMPARE(CostumeRenderer::reach(Costume(costume), QSize()), QMargins());
    }

    // Each costume paints where it belongs around the eyes — mostly outside their frame — in its
    // colours, and as ink with its white parts cut out in a template.
    void paintsAroundTheEyes_data()
    {
        QTest::addColumn<int>("costume");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("colour");
        QTest::addColumn<int>("stencil");
        // Points may lie outside 0 to 1, as most of a costume does: { 0.98, -0.72 } becomes (120 +
        // 176.4, 150 - 89.28) = (296.4, 60.72), well above the frame.
        const auto row = [](const char *name, Costume costume, QPointF point, Seen colour, Seen stencil) {
            QTest::newRow(name) << int(costume) << point << int(colour) << int(stencil);
        };
        row("party hat: pom-pom on the apex, above", Costume::partyHat, { 0.98, -0.72 }, Seen::red, Seen::ink);
        row("party hat: cone", Costume::partyHat, { 0.95, -0.10 }, Seen::lime, Seen::ink);
        row("party hat: stripe", Costume::partyHat, { 0.95, -0.241 }, Seen::ink, Seen::ink);
        row("heart: up and right", Costume::heart, { 1.02, -0.20 }, Seen::red, Seen::ink);
        row("brows: right brow above", Costume::paperclipBrows, { 0.705, -0.0776 }, Seen::ink, Seen::ink);
        row("eggshell: inside the shell", Costume::eggshell, { 0.479, -0.298 }, Seen::white, Seen::clear);
        row("eggshell: top of its outline", Costume::eggshell, { 0.4656, -0.4975 }, Seen::ink, Seen::ink);
        // The template value doesn't follow from the colour. Lime is a hole here and on the
        // pumpkin's leaf, but ink on the party hat's cone and in the inner ear.
        row("eggshell: spot", Costume::eggshell, { 0.345, -0.17 }, Seen::lime, Seen::clear);
        row("eyepatch: patch on the right eye", Costume::eyepatch, { 0.72, 0.5 }, Seen::ink, Seen::ink);
        row("eyepatch: strap beyond the right", Costume::eyepatch, { 1.0278, 0.0145 }, Seen::ink, Seen::ink);
        row("eyepatch: strap beyond the left", Costume::eyepatch, { -0.06, 0.10 }, Seen::ink, Seen::ink);
        row("cat ears: left tip", Costume::catEars, { 0.06, -0.36 }, Seen::ink, Seen::ink);
        row("cat ears: right tip", Costume::catEars, { 0.945, -0.40 }, Seen::ink, Seen::ink);
        row("cat ears: inner ear", Costume::catEars, { 0.159, -0.015 }, Seen::lime, Seen::ink);
        row("pumpkin: below", Costume::pumpkin, { 0.3, 1.18 }, Seen::orange, Seen::ink);
        row("pumpkin: left of the eyes", Costume::pumpkin, { -0.06, 0.54 }, Seen::orange, Seen::ink);
        row("pumpkin: right eye looks out", Costume::pumpkin, { 0.72, 0.5 }, Seen::clear, Seen::clear);
        row("pumpkin: hole a little wider than the eye", Costume::pumpkin, { 0.9844, 0.5 }, Seen::clear, Seen::clear);
        // Together with the row before, this brackets the right edge of the hole: x = 297.2 is
        // still clear and x = 300.9 is already body.
        row("pumpkin: body just past the hole", Costume::pumpkin, { 1.005, 0.5 }, Seen::orange, Seen::ink);
        row("pumpkin: left hole wider too", Costume::pumpkin, { 0.0155, 0.5347 }, Seen::clear, Seen::clear);
        // The left hole's outer edge is caught the same way, between x = 119.1 (body) and x =
        // 122.8 (clear).
        row("pumpkin: body just past the left hole", Costume::pumpkin, { -0.0052, 0.5347 }, Seen::orange, Seen::ink);
        row("pumpkin: stem", Costume::pumpkin, { 0.5, -0.30 }, Seen::ink, Seen::ink);
        row("pumpkin: leaf", Costume::pumpkin, { 0.60, -0.31 }, Seen::lime, Seen::clear);
        row("santa hat: cap", Costume::santaHat, { 0.9, -0.5 }, Seen::red, Seen::ink);
        row("santa hat: brim band", Costume::santaHat, { 0.695, -0.02 }, Seen::white, Seen::clear);
        row("santa hat: brim rim", Costume::santaHat, { 0.7094, 0.116 }, Seen::ink, Seen::ink);
        row("santa hat: pom-pom, right", Costume::santaHat, { 1.24, -0.02 }, Seen::white, Seen::clear);
        row("santa hat: pom-pom rim", Costume::santaHat, { 1.3296, -0.02 }, Seen::ink, Seen::ink);
    }
    void paintsAroundTheEyes()
    {
        QFETCH(int, costume);
        QFETCH(QPointF, point);
        QFETCH(int, colour);
        QFETCH(int, stencil);
        const QPointF where = at(point.x(), point.y());
        // The eyes stay out, so whatever is found comes from the costume. That is also why the
        // pumpkin's holes are clear in colour.
        const QRgb inColour = pixelAt(render(Costume(costume), false, false), where);
        QVERIFY2(looksLike(inColour, Seen(colour)), qPrintable(describe(inColour)));
        const QRgb inTemplate = pixelAt(render(Costume(costume), true, false), where);
        QVERIFY2(looksLike(inTemplate, Seen(stencil)), qPrintable(describe(inTemplate)));
    }

    // The heart leans right: turned clockwise, its tip points down and to the left.
    void heartLeansRight()
    {
        const QImage image = render(Costume::heart, true, false, 4);
        const QPointF centre = at(1.02, -0.20);
        // r is 0.27 * 124 = 33.48, which puts the probe 26.8 units from the centre. Turning
        // straight down clockwise by 0.25 radians, with y growing downwards, gives about (-6.6,
        // 26.0).
        const qreal r = 0.27 * eyes.height();
        // Four fifths of the way from the centre to the tip, on the turned axis and mirrored.
        const QPointF alongTip(-std::sin(0.25) * 0.8 * r, std::cos(0.25) * 0.8 * r);
        // An upright heart would give the same answer at both points. Ink at one and nothing at
        // its mirror image proves the lean and its direction.
        const QPointF mirrored(-alongTip.x(), alongTip.y());
        QVERIFY(looksLike(pixelAt(image, (centre + alongTip) * 4), Seen::ink));
        QVERIFY(looksLike(pixelAt(image, (centre + mirrored) * 4), Seen::clear));
    }

    // A template stays one colour, whatever the costume, and leaves the rest transparent.
    void templateKeepsOnlyInk_data()
    {
        QTest::addColumn<int>("costume");
        for (Costume costume : allCases<Costume>())
            QTest::newRow(qPrintable(toString(costume))) << int(costume);
    }
    void templateKeepsOnlyInk()
    {
        QFETCH(int, costume);
        // Tray-sized eyes, drawn eight times larger.
        const QRectF small(8, 12, 24, 16);
        const QImage image = render(Costume(costume), true, true, 8, small, QSize(48, 36));
        int inked = 0;
        QString stray;
        // Both loops stop at the first stray pixel, so the message names one position instead of
        // thousands. The ink count is then incomplete, but the stray check fails before it is
        // used.
        for (int y = 0; y < image.height() && stray.isEmpty(); ++y) {
            for (int x = 0; x < image.width() && stray.isEmpty(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (!isInkOrClear(pixel))
                    stray = QStringLiteral("(%1, %2) = ").arg(x).arg(y) + describe(pixel);
                inked += qAlpha(pixel) == 255;
            }
        }
        QVERIFY2(stray.isEmpty(), qPrintable(stray));
        QVERIFY(inked > 0);
        // Opposite corners must be empty, which shows that neither the erasing nor a costume fills
        // the whole canvas.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
    }

    // The white parts are holes in a template, even through eyes drawn before the costume.
    void templateErasesOverTheEyes_data()
    {
        QTest::addColumn<int>("costume");
        QTest::addColumn<QPointF>("point");
        // The top of the left eye's outline, under the shell.
        QTest::newRow("eggshell") << int(Costume::eggshell) << QPointF(0.257, 0.09);
        // The top of the right eye's outline, under the brim.
        QTest::newRow("santa brim") << int(Costume::santaHat) << QPointF(0.72, 0.0375);
    }
    void templateErasesOverTheEyes()
    {
        QFETCH(int, costume);
        QFETCH(QPointF, point);
        const QPointF where = at(point.x(), point.y());
        // Ink has to be there before the costume comes, or finding the point clear afterwards
        // would prove nothing about erasing.
        QVERIFY(looksLike(pixelAt(render(std::nullopt, true, true), where), Seen::ink));
        QVERIFY(looksLike(pixelAt(render(Costume(costume), true, true), where), Seen::clear));
        // In colour the same place turns white.
        QVERIFY(looksLike(pixelAt(render(Costume(costume), false, true), where), Seen::white));
    }

    // The brows keep their 1.8 floor on tray-sized eyes: drawn ten times larger, the nearly
    // flat left brow is a little over 18 pixels thick (13 without the floor).
    void browsKeepTheirFloor()
    {
        const QRectF small(5, 10, 15, 10);
        // The brows are drawn without the eyes, whose outline lies close below and could be
        // counted as part of the brow.
        const QImage image = render(Costume::paperclipBrows, true, false, 10, small, QSize(30, 30));
        const QRectF left = EyeRenderer::eyeRects(small).first;
        const QPointF from(left.left() + 0.02 * left.width(), left.top() - 0.13 * small.height());
        const QPointF to(left.right() + 0.02 * small.width(), left.top() - 0.01 * small.height());
        const QPointF middle = (from + to) / 2 * 10;
        // From the middle of the brow, go up to its top edge, then count down to the bottom one.
        // Alpha 128 is half coverage, so an antialiased edge counts on neither side by more than
        // about a pixel.
        int y = int(middle.y());
        while (y > 0 && qAlpha(image.pixel(int(middle.x()), y - 1)) >= 128)
            --y;
        int thickness = 0;
        while (qAlpha(image.pixel(int(middle.x()), y + thickness)) >= 128)
            ++thickness;
        // A column cuts a sloping line at an angle and so measures more than its thickness, by a
        // factor of sqrt(1 + slope²). A slope of 0.18 turns 18 pixels into about 18.3.
        const qreal slope = (to.y() - from.y()) / (to.x() - from.x());
        const qreal expected = 18 * std::sqrt(1 + slope * slope);
        QVERIFY2(qAbs(thickness - expected) <= 1.5, qPrintable(QString::number(thickness)));
    }

    void leavesPainterStateAlone_data()
    {
        QTest::addColumn<int>("costume");
        QTest::addColumn<bool>("templateMode");
        for (Costume costume : allCases<Costume>()) {
            // Each mode gets its own row, so state left changed in just one of them is reported
            // under that name.
            QTest::addRow("%s, colour", qPrintable(toString(costume))) << int(costume) << false;
            QTest::addRow("%s, template", qPrintable(toString(costume))) << int(costume) << true;
        }
    }
    void leavesPainterStateAlone()
    {
        QFETCH(int, costume);
        QFETCH(bool, templateMode);
        QImage image(canvasSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        checkLeavesPainterStateAlone(image, QRect(10, 10, 300, 200), [&](QPainter &painter) {
            CostumeRenderer::draw(painter, eyes, Costume(costume), templateMode);
        });
    }
};

// QTEST_MAIN supplies main(). The .moc include after it is needed because a Q_OBJECT class is
// defined in a .cpp file.
QTEST_MAIN(TestCostumeRenderer)
#include "TestCostumeRenderer.moc"
