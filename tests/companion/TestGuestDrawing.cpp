#include "companion/PainterStateCheck.h"
#include "companion/views/EyeRenderer.h"
#include "companion/views/GuestDrawing.h"
#include "companion/views/Palette.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <cmath>

namespace {

// Five pixels to a design unit, so a probe a unit away from an edge is well clear of its
// antialiased fringe.
constexpr int scale = 5;

enum class GuestSeen { clear, ink, white, lime, paperDeep, red };

struct Probe
{
    QPointF at; // design units
    GuestSeen seen;
};

QColor guestColourOf(GuestSeen seen)
{
    switch (seen) {
    case GuestSeen::clear:
        return Qt::transparent;
    case GuestSeen::ink:
        return Palette::inkCG();
    case GuestSeen::white:
        return Palette::whiteCG();
    case GuestSeen::lime:
        return QColor(0xDD, 0xF3, 0x4B);
    case GuestSeen::paperDeep:
        return QColor(0xEA, 0xE6, 0xDC);
    case GuestSeen::red:
        return QColor(0xFF, 0x5B, 0x37);
    }
    return {};
}

const char *nameOf(GuestSeen seen)
{
    static const char *names[] = { "clear", "ink", "white", "lime", "paperDeep", "red" };
    return names[int(seen)];
}

bool guestLooksLike(QRgb pixel, GuestSeen seen)
{
    if (seen == GuestSeen::clear)
        return qAlpha(pixel) == 0;
    const QColor want = guestColourOf(seen);
    return qAlpha(pixel) == 255 && qAbs(qRed(pixel) - want.red()) <= 2 && qAbs(qGreen(pixel) - want.green()) <= 2
        && qAbs(qBlue(pixel) - want.blue()) <= 2;
}

QImage renderGuest(Guest guest, bool blink = false, QSize size = QSize(100 * scale, 120 * scale))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    GuestDrawing::paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), guest, blink);
    return image;
}

QRgb guestPixelAt(const QImage &image, QPointF designPoint)
{
    return image.pixel(int(std::floor(designPoint.x() * scale)), int(std::floor(designPoint.y() * scale)));
}

} // namespace

Q_DECLARE_METATYPE(QList<Probe>)

class TestGuestDrawing : public QObject
{
    Q_OBJECT

private slots:
    // Each guest paints its parts where they belong, in their colours, and nothing around the
    // figure: probes inside its shapes and in the empty space next to them.
    void drawsEachGuest_data()
    {
        QTest::addColumn<int>("guest");
        QTest::addColumn<QList<Probe>>("probes");
        const auto row = [](Guest guest, QList<Probe> probes) {
            // The space's corners stay empty for every guest.
            probes << Probe { { 0.5, 0.5 }, GuestSeen::clear } << Probe { { 99.5, 0.5 }, GuestSeen::clear }
                   << Probe { { 0.5, 119.5 }, GuestSeen::clear } << Probe { { 99.5, 119.5 }, GuestSeen::clear };
            QTest::newRow(qPrintable(toString(guest))) << int(guest) << probes;
        };
        row(Guest::paperclip,
            { { { 32, 114 }, GuestSeen::ink }, // shadow
                { { 59, 85 }, GuestSeen::white }, // the wire's white core
                { { 63, 85 }, GuestSeen::ink }, // its ink rim
                { { 50, 88 }, GuestSeen::clear }, // through the inner loop
                { { 17, 25.5 }, GuestSeen::lime }, // a speed mark
                { { 88, 66 }, GuestSeen::ink }, // the hand
                { { 50, 3 }, GuestSeen::clear }, { { 95, 100 }, GuestSeen::clear } });
        row(Guest::calendarPage,
            { { { 30, 34 }, GuestSeen::ink }, // header band
                { { 30, 95 }, GuestSeen::white }, // page
                { { 70, 93 }, GuestSeen::paperDeep }, // turned corner
                { { 31, 20 }, GuestSeen::white }, // binder ring
                { { 78.2, 19.6 }, GuestSeen::lime }, // party hat on the top right corner
                { { 91, 50 }, GuestSeen::ink }, // the hand
                { { 50, 8 }, GuestSeen::clear }, { { 95, 110 }, GuestSeen::clear } });
        row(Guest::envelope,
            { { { 22, 85 }, GuestSeen::white }, // body
                { { 23.5, 73 }, GuestSeen::lime }, // cheek
                { { 49.8, 78.8 }, GuestSeen::red }, // the heart seal on the flap's point
                { { 72, 88 }, GuestSeen::ink }, // a lower fold
                { { 94, 56 }, GuestSeen::ink }, // the hand
                { { 50, 30 }, GuestSeen::clear }, { { 5, 110 }, GuestSeen::clear } });
        row(Guest::egg,
            { { { 28.5, 54 }, GuestSeen::ink }, // dark inside, above the crack
                { { 40, 98 }, GuestSeen::white }, // lower shell
                { { 46.25, 85 }, GuestSeen::lime }, // zigzag on the lower shell
                { { 43, 16 }, GuestSeen::white }, // the lifted top
                { { 40.4, 5.2 }, GuestSeen::ink }, // its crown, tipped to the left
                { { 47, 37.5 }, GuestSeen::clear }, // the gap under the lifted top
                { { 20, 34 }, GuestSeen::ink }, // left hand
                { { 82, 22 }, GuestSeen::ink }, // right hand
                { { 95, 5 }, GuestSeen::clear }, { { 5, 100 }, GuestSeen::clear } });
        row(Guest::rubberDuck,
            { { { 58, 60 }, GuestSeen::white }, // head
                { { 85, 50 }, GuestSeen::lime }, // beak
                { { 50, 95 }, GuestSeen::white }, // body
                { { 50, 114 }, GuestSeen::ink }, // shadow
                { { 30, 40 }, GuestSeen::clear }, { { 10, 20 }, GuestSeen::clear }, { { 95, 100 }, GuestSeen::clear } });
        row(Guest::blackCat,
            { { { 50, 100 }, GuestSeen::ink }, // body
                { { 37.3, 23 }, GuestSeen::ink }, // left ear
                { { 85, 103.5 }, GuestSeen::ink }, // tail
                { { 19, 61 }, GuestSeen::ink }, // whisker
                { { 50, 15 }, GuestSeen::clear }, // between the ears
                { { 95, 60 }, GuestSeen::clear } });
        row(Guest::tabGhost,
            { { { 30, 90 }, GuestSeen::white }, // body
                { { 36.5, 31.5 }, GuestSeen::lime }, // tab icon
                { { 63, 32 }, GuestSeen::ink }, // close cross
                { { 50, 85 }, GuestSeen::ink }, // mouth
                { { 8, 46 }, GuestSeen::ink }, // left hand
                { { 92, 46 }, GuestSeen::ink }, // right hand
                { { 10.5, 87 }, GuestSeen::lime }, // wobble mark
                { { 50, 15 }, GuestSeen::clear }, { { 5, 105 }, GuestSeen::clear }, { { 95, 30 }, GuestSeen::clear } });
        row(Guest::fairyLights,
            { { { 69.2, 89.1 }, GuestSeen::lime }, // a bulb leaning right
                { { 74.8, 86.9 }, GuestSeen::ink }, // its socket on the rotated top
                { { 49.9, 87 }, GuestSeen::lime }, // the upside-down bulb
                { { 57.75, 84.5 }, GuestSeen::ink }, // wire
                { { 65.2, 25 }, GuestSeen::red }, // Santa hat
                { { 88, 58 }, GuestSeen::ink }, // the hand
                { { 50, 100 }, GuestSeen::clear }, { { 95, 100 }, GuestSeen::clear } });
        row(Guest::partyPopper,
            { { { 50, 83 }, GuestSeen::white }, // cone between stripes
                { { 50, 90 }, GuestSeen::ink }, // a stripe
                { { 50, 44 }, GuestSeen::ink }, // rim
                { { 56, 10 }, GuestSeen::lime }, // lime confetti
                { { 42, 14 }, GuestSeen::ink }, // ink confetti
                { { 86, 66 }, GuestSeen::ink }, // the hand, on the right arm
                { { 10, 70 }, GuestSeen::clear }, { { 95, 100 }, GuestSeen::clear } });
        row(Guest::cake,
            { { { 24, 100 }, GuestSeen::paperDeep }, // sponge
                { { 50, 64 }, GuestSeen::white }, // icing
                { { 50, 45 }, GuestSeen::white }, // candle
                { { 50, 24 }, GuestSeen::lime }, // flame
                { { 6, 58 }, GuestSeen::ink }, { { 94, 58 }, GuestSeen::ink }, // both hands
                { { 50, 5 }, GuestSeen::clear }, { { 30, 40 }, GuestSeen::clear }, { { 95, 100 }, GuestSeen::clear } });
        row(Guest::mug,
            { { { 30, 100 }, GuestSeen::white }, // body
                { { 88.5, 74.5 }, GuestSeen::white }, // handle's white core
                { { 92, 74.5 }, GuestSeen::ink }, // its ink rim
                { { 45, 32 }, GuestSeen::lime }, // steam
                { { 47, 40 }, GuestSeen::ink }, // rim
                { { 10, 56 }, GuestSeen::ink }, // the one hand
                { { 5, 100 }, GuestSeen::clear }, { { 95, 20 }, GuestSeen::clear }, { { 50, 5 }, GuestSeen::clear } });
    }
    void drawsEachGuest()
    {
        QFETCH(int, guest);
        QFETCH(QList<Probe>, probes);
        const QImage image = renderGuest(Guest(guest));
        for (const Probe &probe : probes) {
            const QRgb pixel = guestPixelAt(image, probe.at);
            QVERIFY2(guestLooksLike(pixel, probe.seen),
                qPrintable(QStringLiteral("(%1, %2) should be %3, is %4")
                        .arg(probe.at.x())
                        .arg(probe.at.y())
                        .arg(QString::fromLatin1(nameOf(probe.seen)), QString::number(pixel, 16))));
        }
    }

    // Only the eyes close for a blink: every pixel away from the eyes' rectangle stays the same.
    void blinkChangesOnlyTheEyes_data()
    {
        QTest::addColumn<int>("guest");
        QTest::addColumn<QRectF>("eyes");
        const auto row = [](Guest guest, QRectF eyes) { QTest::newRow(qPrintable(toString(guest))) << int(guest) << eyes; };
        row(Guest::paperclip, { 25, 42, 50, 33 });
        row(Guest::calendarPage, { 30, 43, 40, 27 });
        row(Guest::envelope, { 28, 44, 44, 29 });
        row(Guest::egg, { 30, 40, 40, 27 });
        row(Guest::rubberDuck, { 40, 32, 34, 23 });
        row(Guest::blackCat, { 30, 32, 40, 27 });
        row(Guest::tabGhost, { 28, 44, 44, 30 });
        row(Guest::fairyLights, { 31, 38, 38, 26 });
        row(Guest::partyPopper, { 33, 50, 34, 23 });
        row(Guest::cake, { 31, 74, 38, 25 });
        row(Guest::mug, { 27, 60, 40, 27 });
    }
    void blinkChangesOnlyTheEyes()
    {
        QFETCH(int, guest);
        QFETCH(QRectF, eyes);
        const QImage open = renderGuest(Guest(guest), false);
        const QImage shut = renderGuest(Guest(guest), true);
        // The eyes' outline reaches half a stroke past their rectangle.
        const QRect around = QRectF(eyes.topLeft() * scale, eyes.size() * scale)
                                 .adjusted(-2 * scale, -2 * scale, 2 * scale, 2 * scale)
                                 .toAlignedRect();
        int changedInside = 0;
        for (int y = 0; y < open.height(); ++y) {
            for (int x = 0; x < open.width(); ++x) {
                if (open.pixel(x, y) == shut.pixel(x, y))
                    continue;
                QVERIFY2(around.contains(x, y), qPrintable(QStringLiteral("changed at %1, %2").arg(x).arg(y)));
                ++changedInside;
            }
        }
        QVERIFY(changedInside > 100);
    }

    // The figure keeps its shape in any frame: full height, centred, in a wide one; full width,
    // centred, in a tall one.
    void fitsAndCentres_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QPointF>("topLeft");
        QTest::addColumn<QPointF>("bottomRight");
        QTest::newRow("the design size") << QRectF(0, 0, 100, 120) << QPointF(0, 0) << QPointF(100, 120);
        QTest::newRow("wide") << QRectF(0, 0, 400, 120) << QPointF(150, 0) << QPointF(250, 120);
        QTest::newRow("tall") << QRectF(0, 0, 50, 300) << QPointF(0, 120) << QPointF(50, 180);
        QTest::newRow("offset and doubled") << QRectF(10, 20, 200, 240) << QPointF(10, 20) << QPointF(210, 260);
    }
    void fitsAndCentres()
    {
        QFETCH(QRectF, frame);
        QFETCH(QPointF, topLeft);
        QFETCH(QPointF, bottomRight);
        const QTransform transform = GuestDrawing::fitTransform(frame);
        QCOMPARE(transform.map(QPointF(0, 0)), topLeft);
        QCOMPARE(transform.map(QPointF(100, 120)), bottomRight);
    }

    // Drawn into a wide picture, the guest sits in the middle and the sides stay empty.
    void drawsIntoTheFittedFrame()
    {
        QImage image(400, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        GuestDrawing::paint(painter, QRectF(0, 0, 400, 120), Guest::rubberDuck, false);
        painter.end();
        QVERIFY(guestLooksLike(image.pixel(200, 114), GuestSeen::ink)); // shadow in the middle
        QVERIFY(guestLooksLike(image.pixel(150 + 85, 50), GuestSeen::lime)); // beak
        for (int x : { 5, 140, 260, 395 }) {
            for (int y : { 5, 60, 114 })
                QVERIFY2(qAlpha(image.pixel(x, y)) == 0, qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        }
    }

    void leavesThePainterAsItFoundIt_data()
    {
        QTest::addColumn<int>("guest");
        for (Guest guest : allCases<Guest>())
            QTest::newRow(qPrintable(toString(guest))) << int(guest);
    }
    void leavesThePainterAsItFoundIt()
    {
        QFETCH(int, guest);
        QImage image(200, 240, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        checkLeavesPainterStateAlone(image, QRect(5, 5, 150, 150),
            [&](QPainter &painter) { GuestDrawing::paint(painter, QRectF(0, 0, 200, 240), Guest(guest), false); });
    }

    // An arm runs through its points: a curve per pair after the first, a straight line to an odd
    // last one, and always ends on the last point.
    void armRunsThroughItsPoints_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<int>("curves");
        QTest::addColumn<int>("lines");
        QTest::newRow("none") << QList<QPointF> {} << 0 << 0;
        QTest::newRow("one point") << QList<QPointF> { { 1, 1 } } << 0 << 0;
        QTest::newRow("two: a straight line") << QList<QPointF> { { 1, 1 }, { 9, 5 } } << 0 << 1;
        QTest::newRow("three: one curve") << QList<QPointF> { { 71, 76 }, { 80, 80 }, { 88, 66 } } << 1 << 0;
        QTest::newRow("four: a curve and a line") << QList<QPointF> { { 0, 0 }, { 5, 5 }, { 10, 0 }, { 20, 0 } } << 1
                                                  << 1;
        QTest::newRow("five: two curves")
            << QList<QPointF> { { 22, 70 }, { 10, 72 }, { 12, 82 }, { 14, 90 }, { 22, 88 } } << 2 << 0;
    }
    void armRunsThroughItsPoints()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(int, curves);
        QFETCH(int, lines);
        const QPainterPath path = GuestDrawing::armPath(points);
        int seenCurves = 0;
        int seenLines = 0;
        for (int i = 0; i < path.elementCount(); ++i) {
            seenCurves += path.elementAt(i).type == QPainterPath::CurveToElement;
            seenLines += path.elementAt(i).type == QPainterPath::LineToElement;
        }
        QCOMPARE(seenCurves, curves);
        QCOMPARE(seenLines, lines);
        if (points.size() >= 2) {
            QCOMPARE(path.elementAt(0).type, QPainterPath::MoveToElement);
            QCOMPARE(QPointF(path.elementAt(0)), points.first());
            QCOMPARE(path.currentPosition(), points.last());
        } else {
            QVERIFY(path.isEmpty());
        }
    }

    // Rounding a corner: the arc starts and ends where it touches the two legs, leaves along the
    // second leg, and stays inside the corner; a corner with nothing to round is a plain line.
    void arcThroughCorner_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("corner");
        QTest::addColumn<QPointF>("towards");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<qreal>("endAngle"); // degrees, counter-clockwise on screen, 0 to the right
        QTest::addColumn<QRectF>("bounds");
        QTest::newRow("down, then right") << QPointF(41, 88) << QPointF(41, 97) << QPointF(50, 97) << qreal(9)
                                          << QPointF(50, 97) << qreal(0) << QRectF(41, 88, 9, 9);
        QTest::newRow("up, then left") << QPointF(59, 26) << QPointF(59, 13) << QPointF(46, 13) << qreal(13)
                                       << QPointF(46, 13) << qreal(180) << QRectF(46, 13, 13, 13);
        QTest::newRow("a lead-in line, then down") << QPointF(0, 0) << QPointF(10, 0) << QPointF(10, 10) << qreal(4)
                                                   << QPointF(10, 4) << qreal(270) << QRectF(0, 0, 10, 4);
        const qreal reach = 5 / std::tan(M_PI / 3);
        QTest::newRow("an open corner") << QPointF(0, 0) << QPointF(10, 0) << QPointF(15, 10 * std::sin(M_PI / 3))
                                        << qreal(5) << QPointF(10 + reach / 2, reach * std::sin(M_PI / 3))
                                        << qreal(300) << QRectF(0, 0, 10 + reach / 2, reach * std::sin(M_PI / 3));
        QTest::newRow("straight on: a line") << QPointF(0, 0) << QPointF(10, 0) << QPointF(20, 0) << qreal(4)
                                             << QPointF(10, 0) << qreal(0) << QRectF(0, 0, 10, 0);
        QTest::newRow("radius 0: a line") << QPointF(0, 0) << QPointF(10, 0) << QPointF(10, 10) << qreal(0)
                                          << QPointF(10, 0) << qreal(0) << QRectF(0, 0, 10, 0);
        QTest::newRow("folded back: a line") << QPointF(0, 0) << QPointF(10, 0) << QPointF(2, 0) << qreal(4)
                                             << QPointF(10, 0) << qreal(0) << QRectF(0, 0, 10, 0);
    }
    void arcThroughCorner()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, corner);
        QFETCH(QPointF, towards);
        QFETCH(qreal, radius);
        QFETCH(QPointF, end);
        QFETCH(qreal, endAngle);
        QFETCH(QRectF, bounds);
        QPainterPath path(from);
        GuestDrawing::arcThroughCorner(path, corner, towards, radius);
        const QPointF at = path.currentPosition();
        QVERIFY2(qAbs(at.x() - end.x()) < 0.01 && qAbs(at.y() - end.y()) < 0.01,
            qPrintable(QStringLiteral("ends at %1, %2").arg(at.x()).arg(at.y())));
        qreal angle = std::fmod(path.angleAtPercent(1) - endAngle + 360, 360);
        angle = std::min(angle, 360 - angle);
        QVERIFY2(angle < 0.5, qPrintable(QString::number(path.angleAtPercent(1))));
        const QRectF tight = path.boundingRect();
        QVERIFY2(qAbs(tight.left() - bounds.left()) < 0.01 && qAbs(tight.top() - bounds.top()) < 0.01
                && qAbs(tight.right() - bounds.right()) < 0.01 && qAbs(tight.bottom() - bounds.bottom()) < 0.01,
            qPrintable(QStringLiteral("bounds %1 %2 %3 %4")
                    .arg(tight.left())
                    .arg(tight.top())
                    .arg(tight.right())
                    .arg(tight.bottom())));
    }

    // The view keeps the 5 : 6 shape and names its guest for a screen reader.
    void viewKeepsItsShapeAndName()
    {
        GuestView view(Guest::rubberDuck);
        QVERIFY(view.hasHeightForWidth());
        QCOMPARE(view.heightForWidth(100), 120);
        QCOMPARE(view.heightForWidth(250), 300);
        QCOMPARE(view.accessibleName(), title(Guest::rubberDuck));
        view.setGuest(Guest::cake);
        QCOMPARE(view.accessibleName(), title(Guest::cake));
    }
};

QTEST_MAIN(TestGuestDrawing)
#include "TestGuestDrawing.moc"
