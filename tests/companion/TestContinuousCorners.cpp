#include "companion/views/ContinuousCorners.h"
#include "companion/views/InkButton.h"
#include "companion/views/KeyCap.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "companion/views/SoftButton.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

QPainterPath circular(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The outline as a polygon without repeated points, not closed again at its end.
QPolygonF outline(const QPainterPath &path)
{
    QPolygonF points;
    for (const QPointF &point : path.toFillPolygon()) {
        if (points.isEmpty() || QLineF(points.last(), point).length() > 1e-9)
            points.append(point);
    }
    while (points.size() > 1 && QLineF(points.first(), points.last()).length() <= 1e-9)
        points.removeLast();
    return points;
}

// Convex and going round once: every turn the same way, adding up to a full turn. Corners that
// overlapped on a short side would walk back along it and fail either way.
bool convexOnce(const QPolygonF &points, QString *why)
{
    const qsizetype n = points.size();
    qreal total = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = points[i];
        const QPointF b = points[(i + 1) % n];
        const QPointF c = points[(i + 2) % n];
        const QPointF u = b - a;
        const QPointF v = c - b;
        const qreal cross = u.x() * v.y() - u.y() * v.x();
        const qreal turn = std::atan2(cross, u.x() * v.x() + u.y() * v.y());
        if (turn < -1e-6) {
            *why = QStringLiteral("turns back at (%1, %2)").arg(b.x()).arg(b.y());
            return false;
        }
        total += turn;
    }
    if (std::abs(total - 2 * M_PI) > 1e-6) {
        *why = QStringLiteral("turns by %1 in all").arg(total);
        return false;
    }
    return true;
}

// Drawings are compared at this many pixels per point, so that a difference of a fraction of a
// point between two outlines covers whole pixels, while the antialiased rim stays one pixel wide.
constexpr int fine = 16;

// The coverage of a path filled alone, `scale` pixels per point.
QImage coverage(const QPainterPath &path, const QSize &size, int scale = 1)
{
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.fillPath(path, Qt::black);
    return image;
}

// How far two pictures' coverage differs inside `box`, summed over its pixels (0…255 each).
qint64 alphaDistance(const QImage &a, const QImage &b, const QRect &box)
{
    qint64 sum = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            sum += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y)));
    }
    return sum;
}

} // namespace

class TestContinuousCorners : public QObject
{
    Q_OBJECT

private slots:
    void shape_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<qreal>("radius");
        QTest::newRow("card") << QRectF(0, 0, 320, 200) << qreal(16);
        QTest::newRow("button") << QRectF(0, 0, 120, 38) << qreal(9);
        QTest::newRow("key cap off the origin") << QRectF(-40.5, 12.25, 26, 28) << qreal(5.85);
        QTest::newRow("pill") << QRectF(0, 0, 80, 24) << qreal(12);
        QTest::newRow("radius a bit short of half the side") << QRectF(0, 0, 80, 24) << qreal(10.5);
        QTest::newRow("radius far beyond half the side") << QRectF(0, 0, 80, 24) << qreal(300);
        QTest::newRow("tall") << QRectF(5, 5, 24, 90) << qreal(11);
        QTest::newRow("circle") << QRectF(0, 0, 40, 40) << qreal(20);
        QTest::newRow("rectangle given upside down") << QRectF(100, 60, -100, -60) << qreal(12);
    }
    // Closed, inside its rectangle, mirror-symmetric, convex, and filled where a card is.
    void shape()
    {
        QFETCH(QRectF, rect);
        QFETCH(qreal, radius);
        const QRectF bounds = rect.normalized();
        const QPainterPath path = continuousRoundedRect(rect, radius);

        QVERIFY(path.elementCount() > 4);
        const QPointF start = path.elementAt(0);
        const QPointF end = path.elementAt(path.elementCount() - 1);
        QVERIFY2(QLineF(start, end).length() < 1e-9, "the outline is not closed");
        QCOMPARE(path.toSubpathPolygons().size(), 1);

        const QRectF controls = path.controlPointRect();
        QVERIFY2(bounds.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(controls), "a point lies outside the rectangle");
        QCOMPARE(path.boundingRect(), bounds);

        QString why;
        QVERIFY2(convexOnce(outline(path), &why), qPrintable(why));

        const QPointF centre = bounds.center();
        QVERIFY(path.contains(centre));
        const qreal in = 0.25;
        for (const QPointF &inside :
            { QPointF(centre.x(), bounds.top() + in), QPointF(centre.x(), bounds.bottom() - in),
                QPointF(bounds.left() + in, centre.y()), QPointF(bounds.right() - in, centre.y()) })
            QVERIFY2(path.contains(inside), qPrintable(QStringLiteral("(%1, %2)").arg(inside.x()).arg(inside.y())));
        // The corners themselves are cut.
        for (const QPointF &corner :
            { bounds.topLeft(), bounds.topRight(), bounds.bottomLeft(), bounds.bottomRight() }) {
            const QPointF nearCorner = corner + (centre - corner) * 0.01;
            QVERIFY2(
                !path.contains(nearCorner), qPrintable(QStringLiteral("(%1, %2)").arg(corner.x()).arg(corner.y())));
        }

        // Both mirror images across the centre lines cover the same points.
        // A grid that keeps off whole numbers, so no point falls right on the outline.
        for (int i = 0; i < 41; ++i) {
            for (int j = 0; j < 41; ++j) {
                const QPointF p(
                    bounds.left() + bounds.width() * (i + 0.5) / 41, bounds.top() + bounds.height() * (j + 0.5) / 41);
                const QPointF acrossX(2 * centre.x() - p.x(), p.y());
                const QPointF acrossY(p.x(), 2 * centre.y() - p.y());
                QCOMPARE(path.contains(acrossX), path.contains(p));
                QCOMPARE(path.contains(acrossY), path.contains(p));
            }
        }
    }

    // The bend begins further along the edge than a quarter circle's and grows gently: a little
    // inside the edge, short of where a circular corner would start to bend, is already outside.
    void cornersLeaveTheEdgeGently_data()
    {
        QTest::addColumn<qreal>("along"); // from the corner along the edge, in radii
        QTest::addColumn<qreal>("depth"); // into the card from the edge, in radii
        QTest::addColumn<bool>("inContinuous");
        QTest::addColumn<bool>("inCircular");
        QTest::newRow("past the whole bend") << 1.3 << 0.001 << true << true;
        QTest::newRow("bending before a circle would") << 1.1 << 0.002 << false << true;
        QTest::newRow("where a circle starts") << 1.0 << 0.006 << false << true;
        QTest::newRow("further in than the circle") << 0.9 << 0.012 << false << true;
        QTest::newRow("well inside both") << 0.5 << 0.2 << true << true;
    }
    void cornersLeaveTheEdgeGently()
    {
        QFETCH(qreal, along);
        QFETCH(qreal, depth);
        QFETCH(bool, inContinuous);
        QFETCH(bool, inCircular);

        const QRectF rect(0, 0, 1000, 800);
        const qreal radius = 200;
        const QPainterPath continuous = continuousRoundedRect(rect, radius);
        const QPainterPath round = circular(rect, radius);
        // The same point at each of the four corners, along both of its edges.
        const qreal a = along * radius;
        const qreal d = depth * radius;
        const QList<QPointF> points { { a, d }, { d, a }, { 1000 - a, d }, { 1000 - d, a }, { a, 800 - d },
            { d, 800 - a }, { 1000 - a, 800 - d }, { 1000 - d, 800 - a } };
        for (const QPointF &p : points) {
            const QString where = QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
            QVERIFY2(continuous.contains(p) == inContinuous, qPrintable(where));
            QVERIFY2(round.contains(p) == inCircular, qPrintable(where));
        }
        // Each corner reaches the stated share of the radius along its edges.
        QCOMPARE(continuous.elementAt(0).x, ContinuousCorners::cornerExtent * radius);
        QCOMPARE(continuous.elementAt(0).y, 0.0);
    }

    void plainRectangle_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<qreal>("radius");
        QTest::newRow("radius 0") << QRectF(2, 3, 50, 20) << qreal(0);
        QTest::newRow("negative radius") << QRectF(2, 3, 50, 20) << qreal(-4);
        QTest::newRow("radius not a number") << QRectF(2, 3, 50, 20) << std::numeric_limits<qreal>::quiet_NaN();
        QTest::newRow("no width") << QRectF(2, 3, 0, 20) << qreal(6);
        QTest::newRow("no height") << QRectF(2, 3, 50, 0) << qreal(6);
        QTest::newRow("nothing at all") << QRectF() << qreal(6);
    }
    void plainRectangle()
    {
        QFETCH(QRectF, rect);
        QFETCH(qreal, radius);
        const QPainterPath path = continuousRoundedRect(rect, radius);
        QPainterPath plain;
        plain.addRect(rect);
        QCOMPARE(path, plain);
    }

    // Radius at or past half the shorter side: the ends are half circles joined by straight sides.
    void capsule_data()
    {
        QTest::addColumn<qreal>("radius");
        QTest::newRow("half the height") << qreal(12);
        QTest::newRow("more than half") << qreal(40);
    }
    void capsule()
    {
        QFETCH(qreal, radius);
        const QRectF rect(0, 0, 100, 24);
        const QPainterPath path = continuousRoundedRect(rect, radius);
        for (const QPointF &centre : { QPointF(12, 12), QPointF(88, 12) }) {
            for (int degrees = 0; degrees < 360; degrees += 15) {
                const qreal angle = qDegreesToRadians(qreal(degrees));
                const QPointF direction(std::cos(angle), std::sin(angle));
                // Only the outer half of each circle is the outline.
                if ((centre.x() < 50) != (direction.x() < 0))
                    continue;
                QVERIFY2(path.contains(centre + direction * 11.9), qPrintable(QString::number(degrees)));
                QVERIFY2(!path.contains(centre + direction * 12.1), qPrintable(QString::number(degrees)));
            }
        }
        QVERIFY(path.contains(QPointF(50, 0.05)));
        QVERIFY(path.contains(QPointF(50, 23.95)));
        QString why;
        QVERIFY2(convexOnce(outline(path), &why), qPrintable(why));
    }

    // Shortening the short side turns the corners circular step by step, never all at once.
    void shorterSidesChangeTheShapeLittleByLittle()
    {
        qreal previousArea = -1;
        for (qreal height = 50; height >= 20; height -= 0.5) {
            const QImage image = coverage(continuousRoundedRect(QRectF(0, 0, 100, height), 10), QSize(100, 50));
            qint64 area = 0;
            for (int y = 0; y < 12; ++y) {
                for (int x = 0; x < 14; ++x)
                    area += qAlpha(image.pixel(x, y));
            }
            // The top-left corner's coverage, 12 × 14 pixels: it moves by little at each step.
            if (previousArea >= 0)
                QVERIFY2(std::abs(area - previousArea) < 255 * 3, qPrintable(QString::number(height)));
            previousArea = area;
        }
    }

    // The theme's chrome is drawn with these corners, not with circular ones. (A pill is a
    // capsule, the same either way.)
    void chromeUsesContinuousCorners_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRectF>("shape");
        QTest::addColumn<qreal>("radius");
        QTest::newRow("card") << "PanelChrome" << QSize(240, 160) << QRectF(0, 0, 240, 160) << qreal(40);
        QTest::newRow("ink button") << "InkButton" << QSize(200, 38) << QRectF(0, 0, 200, 38) << qreal(9);
        QTest::newRow("soft button") << "SoftButton" << QSize(160, 34) << QRectF(0, 0, 160, 34) << qreal(8);
        QTest::newRow("key cap") << "KeyCap" << QSize(90, 90 + int(KeyCap::edgeDrop)) << QRectF(0, 0, 90, 90)
                                 << qreal(18);
    }
    void chromeUsesContinuousCorners()
    {
        QFETCH(QString, widget);
        QFETCH(QSize, size);
        QFETCH(QRectF, shape);
        QFETCH(qreal, radius);

        const std::unique_ptr<QWidget> drawnWidget = [&]() -> std::unique_ptr<QWidget> {
            if (widget == QLatin1String("PanelChrome"))
                return std::make_unique<PanelChrome>(Palette::paper(), 40);
            if (widget == QLatin1String("InkButton"))
                return std::make_unique<InkButton>(QStringLiteral("Go"));
            if (widget == QLatin1String("SoftButton"))
                return std::make_unique<SoftButton>(QStringLiteral("Later"));
            return std::make_unique<KeyCap>(QStringLiteral("K"), 40);
        }();
        drawnWidget->setFixedSize(size);
        QImage drawn(size * fine, QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(fine);
        drawn.fill(Qt::transparent);
        drawnWidget->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);

        const QImage continuous = coverage(continuousRoundedRect(shape, radius), size, fine);
        const QImage round = coverage(circular(shape, radius), size, fine);
        // The top-left corner, as far as the bend reaches.
        const int reach = int(std::ceil(ContinuousCorners::cornerExtent * radius)) + 1;
        const QRect corner(0, 0, std::min(reach, size.width()) * fine, std::min(reach, size.height()) * fine);
        const qint64 toContinuous = alphaDistance(drawn, continuous, corner);
        const qint64 toRound = alphaDistance(drawn, round, corner);
        const QString figures = QStringLiteral("off the continuous shape by %1, off the circular one by %2")
                                    .arg(toContinuous)
                                    .arg(toRound);
        // Hairlines drawn over the edge add to the coverage of the rim's pixels, so the drawing is
        // never exactly the bare outline; it must still be far nearer to it than to circular corners.
        QVERIFY2(toContinuous * 3 < toRound, qPrintable(figures));
    }
};

QTEST_MAIN(TestContinuousCorners)
#include "TestContinuousCorners.moc"
