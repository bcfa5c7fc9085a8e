/*
 * Checks the tray glyph on three levels: the numbers MenuBarGlyph::layout gives for a costume and
 * a buddy count, the pixels that get drawn, and the text offered for accessibility. The picture
 * tests mostly render through the glyph helper at one fixed density, then probe single points with
 * glyphAt or measure the ink in a band of columns with inkBounds. Layouts and probes are in
 * points, so they are multiplied by the density before a pixel is read. Expected buddy positions
 * are built from the tested layout itself, so a wrong layout is best looked for in the layout
 * table first.
 */
#include "companion/views/EyeRenderer.h"
#include "companion/views/MenuBarGlyph.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

// Lets QTest::addColumn and QFETCH carry an optional costume, where an empty value means no
// costume.
Q_DECLARE_METATYPE(std::optional<Costume>)

namespace {

// Drawn at 4 pixels per point so probes sit clear of antialiased edges.
constexpr qreal ratio = 4;

// The defaults stand for open eyes, no buddies, no costume and black ink, so a test passes just
// what it varies. The density is fixed at ratio, and code that turns points into pixels of these
// pictures has to use the same constant.
QImage glyph(Mood mood, bool blink = false, const QList<Mood> &buddies = {},
    std::optional<Costume> costume = std::nullopt, bool buddiesBlink = false, const QColor &ink = Qt::black)
{
    return MenuBarGlyph::image(mood, blink, buddies, costume, buddiesBlink, ratio, ink);
}

QRgb glyphAt(const QImage &image, const QPointF &point)
{
    // Rounds down to the pixel that contains the point: (20.74, 8) becomes pixel (82, 32). The
    // point must lie inside the picture, as QImage::pixel gives no defined result outside it.
    return image.pixel(int(std::floor(point.x() * ratio)), int(std::floor(point.y() * ratio)));
}

// The bounding box, in points, of everything drawn in a band of columns.
QRectF inkBounds(const QImage &image, qreal fromX, qreal toX)
{
    // Starts with an inside-out box, so the first inked pixel sets all four sides and a right side
    // still at -1 means that nothing was found.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        // The upper limit is clamped because a caller may ask past the edge: the third buddy's
        // band ends at 85 points in a picture 83 points wide.
        for (int x = int(fromX * ratio); x < std::min(int(toX * ratio), image.width()); ++x) {
            // Pixels below about a quarter coverage are skipped, so a faint antialiased fringe
            // does not widen the box.
            if (qAlpha(image.pixel(x, y)) < 64)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    // The right and bottom values are the last inked pixels, hence the 1 added to include them.
    // Ink in pixel columns 2 to 93 gives a left of 0.5 and a width of 92 / 4 = 23 points.
    return QRectF(left / ratio, top / ratio, (right + 1 - left) / ratio, (bottom + 1 - top) / ratio);
}

bool nearGlyph(const QRectF &a, const QRectF &b, qreal tolerance)
{
    // Compares the four edges rather than position and size, so with a tolerance of 0.3 the width
    // may still differ by up to 0.6.
    return qAbs(a.left() - b.left()) <= tolerance && qAbs(a.top() - b.top()) <= tolerance
        && qAbs(a.right() - b.right()) <= tolerance && qAbs(a.bottom() - b.bottom()) <= tolerance;
}

QString describeGlyph(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill the table of
// rows for the slot they are named after. Such a test runs once per row and reads its values with
// QFETCH, by the column names.
class TestMenuBarGlyph : public QObject
{
    Q_OBJECT

private slots:
    // A costume takes room around the eyes, within a 21-point height; the eyes shrink to fit.
    void layout_data()
    {
        QTest::addColumn<std::optional<Costume>>("costume");
        QTest::addColumn<QRectF>("eyes");
        QTest::addColumn<double>("area");
        QTest::addColumn<double>("height");
        // Every eyes rectangle in this table keeps the 3:2 shape of the plain 24 × 16 one, for
        // example 16.5 × 11 or 21 × 14. A costume scales the eyes but does not distort them.
        QTest::newRow("none") << std::optional<Costume>() << QRectF(0, 0, 24, 16) << 24.0 << 16.0;
        QTest::newRow("partyHat") << std::optional(Costume::partyHat) << QRectF(0, 10, 16.5, 11) << 19.5 << 21.0;
        QTest::newRow("heart") << std::optional(Costume::heart) << QRectF(0, 7, 21, 14) << 28.0 << 21.0;
        QTest::newRow("paperclipBrows") << std::optional(Costume::paperclipBrows) << QRectF(0, 5, 24, 16) << 24.0
                                        << 21.0;
        QTest::newRow("eggshell") << std::optional(Costume::eggshell) << QRectF(0, 8, 19.5, 13) << 21.5 << 21.0;
        // The eyepatch keeps the eyes at full size and widens the area instead: 2 points on the
        // left, 24 of eyes and 2 on the right make 28.
        QTest::newRow("eyepatch") << std::optional(Costume::eyepatch) << QRectF(2, 3, 24, 16) << 28.0 << 19.0;
        QTest::newRow("catEars") << std::optional(Costume::catEars) << QRectF(2, 7, 21, 14) << 23.0 << 21.0;
        // Room can be needed below the eyes too: these end at 5 + 12 = 17 of the 21 points.
        QTest::newRow("pumpkin") << std::optional(Costume::pumpkin) << QRectF(0, 5, 18, 12) << 21.0 << 21.0;
        QTest::newRow("santaHat") << std::optional(Costume::santaHat) << QRectF(2, 9, 16.5, 11) << 25.5 << 20.0;
    }
    void layout()
    {
        QFETCH(std::optional<Costume>, costume);
        QFETCH(QRectF, eyes);
        QFETCH(double, area);
        QFETCH(double, height);
        const MenuBarGlyph::Layout layout = MenuBarGlyph::layout(costume, 0);
        QCOMPARE(layout.eyes, eyes);
        QCOMPARE(layout.areaWidth, area);
        // Without buddies the width is exactly the companion's area, so the 2 extra points must
        // not be added for a count of 0.
        QCOMPARE(layout.size, QSizeF(area, height));
        QCOMPARE(layout.buddies, 0);
        // Buddies only widen it: 19 points each and 2 more, never more than three of them.
        for (const int count : { 1, 2, 3, 5 }) {
            // With no costume, one buddy gives 24 + 19 + 2 = 45 points. Five are cut to three and
            // give 24 + 57 + 2 = 83. The eyes must stay where they were, since buddies are added
            // on the right.
            const MenuBarGlyph::Layout withBuddies = MenuBarGlyph::layout(costume, count);
            const int drawn = std::min(count, 3);
            QCOMPARE(withBuddies.buddies, drawn);
            QCOMPARE(withBuddies.eyes, eyes);
            QCOMPARE(withBuddies.size, QSizeF(area + 19 * drawn + 2, height));
        }
    }

    // The picture has the layout's size in points, at any pixel density, and is not padded square.
    void imageSize_data()
    {
        QTest::addColumn<std::optional<Costume>>("costume");
        QTest::addColumn<int>("buddies");
        QTest::addColumn<double>("devicePixelRatio");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("plain at 1") << std::optional<Costume>() << 0 << 1.0 << QSize(24, 16);
        QTest::newRow("plain at 2") << std::optional<Costume>() << 0 << 2.0 << QSize(48, 32);
        QTest::newRow("plain at 1.5") << std::optional<Costume>() << 0 << 1.5 << QSize(36, 24);
        // The layout is 19.5 + 19 + 2 = 40.5 points wide, which does not fit whole pixels at
        // density 1 and has to become 41. At density 2 it is exactly 81.
        QTest::newRow("party hat and a buddy at 1") << std::optional(Costume::partyHat) << 1 << 1.0 << QSize(41, 21);
        QTest::newRow("party hat and a buddy at 2") << std::optional(Costume::partyHat) << 1 << 2.0 << QSize(81, 42);
        // Five buddies are drawn as three, so the width is 83 points, or 166 pixels.
        QTest::newRow("five buddies at 2") << std::optional<Costume>() << 5 << 2.0 << QSize(166, 32);
    }
    void imageSize()
    {
        QFETCH(std::optional<Costume>, costume);
        QFETCH(int, buddies);
        QFETCH(double, devicePixelRatio);
        QFETCH(QSize, pixels);
        const QImage image = MenuBarGlyph::image(
            Mood::idle, false, QList<Mood>(buddies, Mood::focused), costume, false, devicePixelRatio, Qt::black);
        QCOMPARE(image.size(), pixels);
        QCOMPARE(image.devicePixelRatio(), devicePixelRatio);
        QVERIFY(image.hasAlphaChannel());
    }

    // Only the given ink at any coverage, and transparent everywhere else, the eye whites included.
    void inkOnTransparent_data()
    {
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<std::optional<Costume>>("costume");
        QTest::newRow("black") << QColor(Qt::black) << std::optional<Costume>();
        QTest::newRow("white for dark panels") << QColor(Qt::white) << std::optional(Costume::santaHat);
        QTest::newRow("a colour") << QColor(0x33, 0x66, 0xcc) << std::optional(Costume::pumpkin);
    }
    void inkOnTransparent()
    {
        QFETCH(QColor, ink);
        QFETCH(std::optional<Costume>, costume);
        // The two buddies bring in half-closed lids and sunglasses, so those parts are checked for
        // stray colour along with the plain eyes.
        const QImage image = glyph(Mood::idle, false, { Mood::smug, Mood::cool }, costume, false, ink);
        QString stray;
        int solid = 0;
        // Both loops stop at the first stray pixel, which is the one named in the failure message.
        for (int y = 0; y < image.height() && stray.isEmpty(); ++y) {
            for (int x = 0; x < image.width() && stray.isEmpty(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                const int a = qAlpha(pixel);
                // Colours are expected premultiplied by alpha, with 1 step allowed for rounding.
                // For a blue of 0xcc (204) at alpha 128 the expected value is 204 × 128 / 255,
                // rounded to 102, so 101 to 103 pass.
                const auto off = [a](int got, int full) { return qAbs(got - qRound(full * a / 255.0)) > 1; };
                if (off(qRed(pixel), ink.red()) || off(qGreen(pixel), ink.green()) || off(qBlue(pixel), ink.blue()))
                    stray = QStringLiteral("(%1, %2) = ").arg(x).arg(y) + QString::number(pixel, 16);
                // A fully transparent picture would pass the colour check, so at least one solid
                // pixel is required as well.
                solid += a == 255;
            }
        }
        QVERIFY2(stray.isEmpty(), qPrintable(stray));
        QVERIFY(solid > 0);
        // Outside the drawing, and inside the right eye's white between outline and pupil.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        // The rectangle below is the plain 24 × 16 eyes box less half a point on each side. A
        // costume moves and shrinks the eyes, so the probe would miss them.
        if (!costume) {
            const QRectF right = EyeRenderer::eyeRects(QRectF(0.5, 0.5, 23, 15)).second;
            QCOMPARE(qAlpha(glyphAt(image, QPointF(right.left() + 1.9, right.center().y()))), 0);
        }
    }

    // Drawn into a tray's own picture, the whites show what lies beneath rather than erasing it,
    // and the pixels match the image of the same density.
    void drawLeavesTheGroundUnderTheWhites()
    {
        const QList<Mood> buddies { Mood::tired };
        const QSizeF size = MenuBarGlyph::layout(Costume::eggshell, 1).size;
        // The size is 21.5 + 19 + 2 = 42.5 by 21 points, which at density 2 is exactly 85 × 42
        // pixels. The density has to be set on the image so that the painter works in points.
        QImage ground((size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
        ground.setDevicePixelRatio(2);
        ground.fill(Qt::red);
        // The copy takes over size, format and density, and filling it leaves the red image alone
        // because QImage detaches on write.
        QImage clear = ground;
        clear.fill(Qt::transparent);
        for (QImage *target : { &ground, &clear }) {
            // The painter goes out of scope at the end of each pass, so painting has ended before
            // the pixels are read and compared.
            QPainter painter(target);
            MenuBarGlyph::draw(painter, Mood::idle, false, buddies, Costume::eggshell, false, Qt::black);
        }
        // QImage compares the format as well as the pixels, so the image above has to use the same
        // format as the one MenuBarGlyph::image returns.
        QCOMPARE(clear, MenuBarGlyph::image(Mood::idle, false, buddies, Costume::eggshell, false, 2, Qt::black));

        const QRectF eyes = MenuBarGlyph::layout(Costume::eggshell, 1).eyes.adjusted(0.5, 0.5, -0.5, -0.5);
        const QRectF right = EyeRenderer::eyeRects(eyes).second;
        // Turns the probe into pixels by hand with the factor 2, since glyphAt assumes the density
        // of ratio.
        const QPoint white(int((right.left() + 1.9) * 2), int(right.center().y() * 2));
        QCOMPARE(clear.pixel(white), qRgba(0, 0, 0, 0));
        // Full red shows that the white was left undrawn: painting it white, or clearing it to
        // transparent, would both fail here.
        QCOMPARE(ground.pixel(white), qRgb(255, 0, 0));
        QCOMPARE(ground.pixel(0, ground.height() - 1), qRgb(255, 0, 0));
    }

    // The companion's eyes fill the eyes rectangle less half a point; each buddy gets 15 × 10
    // points, 19 apart, starting 6 right of the companion's area and centred on its eyes.
    void placesEyesAndBuddies_data()
    {
        QTest::addColumn<std::optional<Costume>>("costume");
        QTest::addColumn<int>("buddies");
        QTest::newRow("plain, one buddy") << std::optional<Costume>() << 1;
        QTest::newRow("party hat, three buddies") << std::optional(Costume::partyHat) << 3;
        QTest::newRow("five buddies") << std::optional<Costume>() << 5;
    }
    void placesEyesAndBuddies()
    {
        QFETCH(std::optional<Costume>, costume);
        QFETCH(int, buddies);
        const MenuBarGlyph::Layout layout = MenuBarGlyph::layout(costume, buddies);
        const QImage image = glyph(Mood::focused, false, QList<Mood>(buddies, Mood::idle), costume);
        // Just the plain case is measured, because a costume's own ink would be part of the same
        // bounding box.
        if (!costume)
            QVERIFY2(nearGlyph(inkBounds(image, 0, layout.areaWidth), QRectF(0.5, 0.5, 23, 15), 0.3),
                qPrintable(describeGlyph(inkBounds(image, 0, layout.areaWidth))));
        for (int i = 0; i < layout.buddies; ++i) {
            const qreal left = layout.areaWidth + 6 + 19 * i;
            // Plain eyes are centred at 8, so a buddy's box runs from 3 to 13. The party hat's
            // eyes span 10 to 21, are centred at 15.5 and put the box at 10.5 to 20.5.
            const QRectF expected(left, layout.eyes.center().y() - 5, 15, 10);
            // Boxes of 15 points repeat every 19, which leaves gaps of 4. Taking 2 points on
            // either side gives bands that touch but do not overlap, so a neighbour's ink is not
            // measured.
            const QRectF found = inkBounds(image, left - 2, left + 17);
            QVERIFY2(nearGlyph(found, expected, 0.5), qPrintable(describeGlyph(found)));
        }
        // Nothing past the last buddy drawn.
        QCOMPARE(image.width(), qRound(layout.size.width() * ratio));
        const qreal lastRight = layout.areaWidth + 6 + 19 * (layout.buddies - 1) + 15;
        QVERIFY(inkBounds(image, lastRight + 0.5, layout.size.width()).isNull());
    }

    void oneBuddyAsInTheExample()
    {
        // Pins the formula to literal numbers: the width is 24 + 19 + 2 = 45, and the buddy sits
        // at 24 + 6 = 30 and 8 - 5 = 3.
        const MenuBarGlyph::Layout layout = MenuBarGlyph::layout(std::nullopt, 1);
        QCOMPARE(layout.size, QSizeF(45, 16));
        const QRectF found = inkBounds(glyph(Mood::idle, false, { Mood::focused }), 26, 45);
        QVERIFY2(nearGlyph(found, QRectF(30, 3, 15, 10), 0.5), qPrintable(describeGlyph(found)));
    }

    // The tray's eyes are the shared eye drawing with the tray's pupil sizes: the companion's
    // into its eyes rectangle less half a point, a buddy's into its 15 × 10 box.
    void drawsTrayPoses_data()
    {
        QTest::addColumn<int>("mood");
        // The rows come from allCases, so a mood added to that list is covered without touching
        // this test. The buddy gets the same mood as the companion.
        for (Mood mood : allCases<Mood>())
            QTest::newRow(qPrintable(toString(mood))) << int(mood);
    }
    void drawsTrayPoses()
    {
        QFETCH(int, mood);
        const QImage image = glyph(Mood(mood), false, { Mood(mood) });
        QImage expected(image.size(), QImage::Format_ARGB32_Premultiplied);
        expected.setDevicePixelRatio(ratio);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            // Companion and buddy share all but the pupil size, which comes from different
            // columns: idle uses 0.60 here and 0.62 for the buddy.
            EyeRenderer::draw(painter, QRectF(0.5, 0.5, 23, 15), poseFor(Mood(mood), PupilColumn::menuBar), 0, true);
            EyeRenderer::draw(painter, QRectF(30, 3, 15, 10), poseFor(Mood(mood), PupilColumn::menuBarBuddy), 0, true);
            // SourceIn keeps the coverage already drawn and replaces its colour with the fill, so
            // the expected picture ends up in plain black ink like the glyph. It has to come after
            // both eye drawings.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(QRectF(0, 0, 45, 16), Qt::black);
        }
        QCOMPARE(image, expected);
    }

    // Blinking shuts the companion's eyes into slits and leaves the buddies open; the buddies'
    // blink shuts all of theirs and never the companion's.
    void blinksAreSeparate()
    {
        const QList<Mood> buddies { Mood::idle, Mood::focused };
        const MenuBarGlyph::Layout layout = MenuBarGlyph::layout(std::nullopt, 2);
        const QImage open = glyph(Mood::idle, false, buddies);
        const QImage shut = glyph(Mood::idle, true, buddies);
        const QImage buddiesShut = glyph(Mood::idle, false, buddies, std::nullopt, true);

        const QRectF ownOpen = inkBounds(open, 0, layout.areaWidth);
        const QRectF ownShut = inkBounds(shut, 0, layout.areaWidth);
        // Open eyes are about 15 points high, so a third is about 5 and the limit of 4 is the
        // stricter one. The relative check still holds the slit to the measured open height.
        QVERIFY2(ownShut.height() < 4 && ownShut.height() < ownOpen.height() / 3, qPrintable(describeGlyph(ownShut)));
        QCOMPARE(inkBounds(buddiesShut, 0, layout.areaWidth), ownOpen);
        // The copied area starts at pixel 96 and is as wide as the whole picture, so it runs past
        // the right edge. QImage::copy fills that part with transparent pixels in both copies,
        // which leaves the comparison unaffected.
        QCOMPARE(open.copy(int(layout.areaWidth * ratio), 0, open.width(), open.height()),
            shut.copy(int(layout.areaWidth * ratio), 0, open.width(), open.height()));

        for (int i = 0; i < 2; ++i) {
            const qreal left = layout.areaWidth + 6 + 19 * i;
            // The open buddy must measure exactly 10 points, which is 40 pixel rows here. This
            // guards the check below against passing because the band was empty from the start.
            QCOMPARE(inkBounds(open, left - 2, left + 17).height(), 10.0);
            QVERIFY(inkBounds(buddiesShut, left - 2, left + 17).height() < 3);
        }
    }

    // Cool in the tray is the sunglasses only, without the eyes' outlines.
    void coolShowsOnlyShades()
    {
        const QImage cool = glyph(Mood::cool);
        const QRectF eyes(0.5, 0.5, 23, 15);
        const QRectF right = EyeRenderer::eyeRects(eyes).second;
        const QPointF outlineBottom(right.center().x(), right.bottom());
        QCOMPARE(qAlpha(glyphAt(cool, outlineBottom)), 0);
        // The same point is solid for idle, which proves that the probe really hits the outline
        // and that its absence above means something.
        QCOMPARE(qAlpha(glyphAt(glyph(Mood::idle), outlineBottom)), 255);
        // Measured back from the right edge in fractions of the eyes' 23 × 15 box: 23.5 - 0.46 -
        // 2.3 = 20.74 across and 0.5 + 7.5 = 8 down.
        const QPointF lens(eyes.right() - 0.02 * 23 - 0.1 * 23, eyes.top() + 0.5 * 15);
        QCOMPARE(qAlpha(glyphAt(cool, lens)), 255);
    }

    void costumeRisesAboveTheEyes_data()
    {
        QTest::addColumn<int>("costume");
        for (Costume costume : allCases<Costume>())
            QTest::newRow(qPrintable(toString(costume))) << int(costume);
    }
    void costumeRisesAboveTheEyes()
    {
        QFETCH(int, costume);
        const MenuBarGlyph::Layout layout = MenuBarGlyph::layout(Costume(costume), 0);
        const QImage image = glyph(Mood::idle, false, {}, Costume(costume));
        // Every costume reaches above the eyes, into the room the layout left for it.
        const QRectF bounds = inkBounds(image, 0, layout.areaWidth);
        // The box also takes in the eyes' ink, but that stays within the eyes rectangle, so a
        // higher top can come just from the costume.
        QVERIFY2(bounds.top() < layout.eyes.top(), qPrintable(describeGlyph(bounds)));
    }

    void accessibilityDescription_data()
    {
        QTest::addColumn<int>("mood");
        QTest::addColumn<QList<Mood>>("buddies");
        QTest::addColumn<std::optional<Costume>>("costume");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << int(Mood::focused) << QList<Mood>() << std::optional<Costume>()
                               << "ZU! is watching calmly";
        QTest::newRow("the article is always a") << int(Mood::idle) << QList<Mood>() << std::optional(Costume::eggshell)
                                                 << "ZU! is idle, wearing a eggshell";
        // The prefix cut from a buddy's label is "ZU! is ", so "ZU! looks tired" stays whole. The
        // companion's own label keeps its prefix in either form.
        QTest::newRow("buddy labels lose their prefix where they have it")
            << int(Mood::suspicious) << QList<Mood> { Mood::focused, Mood::tired } << std::optional(Costume::pumpkin)
            << "ZU! is suspicious, wearing a pumpkin. Buddies: watching calmly, ZU! looks tired";
        // The text names every buddy in the order given, although the picture draws no more than
        // three.
        QTest::newRow("all five buddies named")
            << int(Mood::cool) << QList<Mood> { Mood::idle, Mood::glare, Mood::happy, Mood::cool, Mood::annoyed }
            << std::optional<Costume>()
            << "ZU! is on a break. Buddies: idle, glaring, ZU! looks pleased, on a break, annoyed";
        QTest::newRow("two-word costume") << int(Mood::smug) << QList<Mood>() << std::optional(Costume::santaHat)
                                          << "ZU! looks smug, wearing a santa hat";
    }
    void accessibilityDescription()
    {
        QFETCH(int, mood);
        QFETCH(QList<Mood>, buddies);
        QFETCH(std::optional<Costume>, costume);
        QFETCH(QString, expected);
        QCOMPARE(MenuBarGlyph::accessibilityDescription(Mood(mood), buddies, costume), expected);
    }

    void costumeNames()
    {
        // Listed in the order of allCases, so reordering the costumes fails as well as renaming
        // one. Names are capitalised here, while the description uses them in lower case.
        const QStringList names { "Party hat", "Heart", "Paperclip brows", "Eggshell", "Eyepatch", "Cat ears",
            "Pumpkin", "Santa hat" };
        QStringList got;
        for (Costume costume : allCases<Costume>())
            got << MenuBarGlyph::costumeName(costume);
        QCOMPARE(got, names);
    }
};

// Supplies a main with a GUI application object for the painting tests. The moc include has to
// follow the class, because a Q_OBJECT class defined in a .cpp file needs its generated code in
// the same file.
QTEST_MAIN(TestMenuBarGlyph)
#include "TestMenuBarGlyph.moc"
