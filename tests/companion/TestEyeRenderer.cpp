#include "companion/PainterStateCheck.h"
#include "companion/views/EyeRenderer.h"
#include "companion/views/Palette.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

// Large enough that every probe sits several pixels away from an antialiased edge.
const QRectF bigRect(20, 30, 180, 124);
const QSize eyeCanvasSize(220, 180);

QImage renderEye(const EyePose &pose, double blink, bool templateMode, const QRectF &rect = bigRect,
    const QColor &ground = Qt::transparent, qreal scale = 1, QSize canvas = eyeCanvasSize)
{
    QImage image((QSizeF(canvas) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    QPainter painter(&image);
    painter.scale(scale, scale);
    EyeRenderer::draw(painter, rect, pose, blink, templateMode);
    return image;
}

QRgb eyeAt(const QImage &image, const QPointF &point)
{
    return image.pixel(int(std::floor(point.x())), int(std::floor(point.y())));
}

bool isInk(QRgb pixel)
{
    return qAlpha(pixel) == 255 && qAbs(qRed(pixel) - 19) <= 1 && qAbs(qGreen(pixel) - 19) <= 1
        && qAbs(qBlue(pixel) - 19) <= 1;
}

bool isWhite(QRgb pixel)
{
    return pixel == qRgba(255, 255, 255, 255);
}

// Premultiplied ink at any coverage, or nothing at all.
bool eyeInkOrClear(QRgb pixel)
{
    const int alpha = qAlpha(pixel);
    const int expected = qRound(0.075 * alpha);
    return qAbs(qRed(pixel) - expected) <= 1 && qAbs(qGreen(pixel) - expected) <= 1
        && qAbs(qBlue(pixel) - expected) <= 1;
}

// The right eye as drawn: the blink squeezes it towards its middle line.
QRectF rightEye(const QRectF &rect, double blink = 0)
{
    const QRectF eye = EyeRenderer::eyeRects(rect).second;
    const qreal inset = eye.height() * 0.46 * blink;
    return eye.adjusted(0, inset, 0, -inset);
}

} // namespace

class TestEyeRenderer : public QObject
{
    Q_OBJECT

private slots:
    void strokeWidth_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("expected");
        QTest::newRow("small target keeps the floor") << QRectF(0, 0, 15, 10) << 1.4;
        QTest::newRow("tray eyes keep the floor") << QRectF(0.5, 0.5, 23, 15) << 1.4;
        QTest::newRow("the smaller side counts") << QRectF(0, 0, 60, 40) << 3.0;
        QTest::newRow("tall target") << QRectF(0, 0, 40, 200) << 3.0;
        QTest::newRow("large view") << QRectF(5, 5, 180, 124) << 9.3;
    }
    void strokeWidth()
    {
        QFETCH(QRectF, rect);
        QFETCH(double, expected);
        QVERIFY(qAbs(EyeRenderer::strokeWidth(rect) - expected) < 1e-9);
    }

    void eyeRects_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QRectF>("left");
        QTest::addColumn<QRectF>("right");
        // s = 1.4, e = 13.44
        QTest::newRow("tray size") << QRectF(0, 0, 24, 16) << QRectF(0.7, 1.82, 11.2336, 13.48)
                                   << QRectF(11.26, 0.7, 12.04, 14.6);
        // s = 7.5, e = 112
        QTest::newRow("offset origin") << QRectF(10, 20, 200, 100) << QRectF(13.75, 30.75, 97.78, 85.5)
                                       << QRectF(101.75, 23.75, 104.5, 92.5);
    }
    void eyeRects()
    {
        QFETCH(QRectF, rect);
        QFETCH(QRectF, left);
        QFETCH(QRectF, right);
        const auto [gotLeft, gotRight] = EyeRenderer::eyeRects(rect);
        const auto close = [](const QRectF &a, const QRectF &b) {
            return qAbs(a.x() - b.x()) < 1e-9 && qAbs(a.y() - b.y()) < 1e-9 && qAbs(a.width() - b.width()) < 1e-9
                && qAbs(a.height() - b.height()) < 1e-9;
        };
        QVERIFY2(close(gotLeft, left),
            qPrintable(QStringLiteral("left %1,%2 %3x%4")
                           .arg(gotLeft.x())
                           .arg(gotLeft.y())
                           .arg(gotLeft.width())
                           .arg(gotLeft.height())));
        QVERIFY2(close(gotRight, right),
            qPrintable(QStringLiteral("right %1,%2 %3x%4")
                           .arg(gotRight.x())
                           .arg(gotRight.y())
                           .arg(gotRight.width())
                           .arg(gotRight.height())));
        // Both stay inside the target, outlines included.
        QVERIFY(rect.contains(gotLeft) && rect.contains(gotRight));
    }

    // A 15 × 10 target still gets a 1.4-point outline: drawn ten times larger it is 14 pixels thick.
    void smallTargetKeepsStrokeFloor()
    {
        const QRectF small(2, 3, 15, 10);
        const QImage image = renderEye(poseFor(Mood::idle), 0, true, small, Qt::transparent, 10);
        const QRectF eye = rightEye(small);
        const int x = int(eye.center().x() * 10);
        // Scan up from below the eye's bottom: outline ink, then the cut-out white.
        int y = int((small.bottom() + 1) * 10);
        while (y > 0 && qAlpha(image.pixel(x, y)) < 128)
            --y;
        int thickness = 0;
        while (y > 0 && qAlpha(image.pixel(x, y)) >= 128) {
            ++thickness;
            --y;
        }
        QVERIFY2(qAbs(thickness - 14) <= 1, qPrintable(QString::number(thickness)));
    }

    // Each mood's pose can be read off the picture: where the pupil sits and whether lids hang
    // over the eye.
    void moodShowsItsPose_data()
    {
        QTest::addColumn<int>("mood");
        for (Mood mood : allCases<Mood>()) {
            if (mood != Mood::cool)
                QTest::newRow(qPrintable(toString(mood))) << int(mood);
        }
    }
    void moodShowsItsPose()
    {
        QFETCH(int, mood);
        const EyePose pose = poseFor(Mood(mood));
        const QImage image = renderEye(pose, 0, false);
        const qreal s = EyeRenderer::strokeWidth(bigRect);
        const QRectF eye = rightEye(bigRect);

        const qreal pw = eye.width() * pose.pupil;
        const qreal ph = std::min(eye.height() * 0.95, pw * 1.08);
        const qreal tx = eye.width() / 2 - pw / 2 - 0.3 * s;
        const qreal ty = eye.height() / 2 - ph / 2 - 0.3 * s;
        const QPointF centre(eye.center().x() + tx * pose.lookX, eye.center().y() + ty * pose.lookY);
        QVERIFY(isInk(eyeAt(image, centre)));

        // The pupil's left edge: white just outside it, ink just inside.
        QVERIFY(isWhite(eyeAt(image, centre - QPointF(pw / 2 + 2, 0))));
        QVERIFY(isInk(eyeAt(image, centre - QPointF(pw / 2 - 2, 0))));
        // Its bottom edge likewise (every pose keeps it clear of the outline at this size).
        QVERIFY(isWhite(eyeAt(image, centre + QPointF(0, ph / 2 + 2))));
        QVERIFY(isInk(eyeAt(image, centre + QPointF(0, ph / 2 - 2))));

        // Lids: ink at the middle of the top, where an open eye is white.
        const QPointF underTop(eye.center().x(), eye.top() + s / 2 + 2);
        const bool lidded = pose.lidOuter > 0 || pose.lidInner > 0;
        if (lidded) {
            QVERIFY(isInk(eyeAt(image, underTop)));
            const qreal lidEdge = eye.top() + eye.height() * (pose.lidInner + pose.lidOuter) / 2;
            QVERIFY(isInk(eyeAt(image, QPointF(eye.center().x(), lidEdge - 2))));
        } else if (pose.lookY > -0.5) {
            QVERIFY(isWhite(eyeAt(image, underTop)));
        }
    }

    // The lid line runs from the inner to the outer corner at the pose's depths; the outer corner
    // of each eye is the side away from the other eye.
    void lids_data()
    {
        QTest::addColumn<double>("outer");
        QTest::addColumn<double>("inner");
        QTest::newRow("frown (suspicious)") << 0.28 << 0.42;
        QTest::newRow("frown (annoyed)") << 0.12 << 0.5;
        QTest::newRow("level (glare)") << 0.45 << 0.45;
        QTest::newRow("droop (tired)") << 0.56 << 0.46;
        QTest::newRow("droop (smug)") << 0.36 << 0.2;
        QTest::newRow("at the threshold: none") << 0.001 << 0.001;
        QTest::newRow("shut to the bottom") << 1.0 << 1.0;
    }
    void lids()
    {
        QFETCH(double, outer);
        QFETCH(double, inner);
        // No pupil, so every ink pixel inside the eye belongs to the lid.
        EyePose pose;
        pose.lidOuter = outer;
        pose.lidInner = inner;
        const QImage image = renderEye(pose, 0, false);
        const qreal s = EyeRenderer::strokeWidth(bigRect);
        const auto [left, right] = EyeRenderer::eyeRects(bigRect);

        // Where the eye's top meets a column, and the first white below the outline there.
        const auto topAt = [](const QRectF &eye, qreal x) {
            const qreal dx = (x - eye.center().x()) / (eye.width() / 2);
            return eye.center().y() - eye.height() / 2 * std::sqrt(1 - dx * dx);
        };
        const auto firstWhite = [&](const QRectF &eye, qreal x) {
            int y = int(topAt(eye, x) + s);
            while (y < eye.bottom() && !isWhite(image.pixel(int(x), y)))
                ++y;
            return qreal(y);
        };
        for (qreal fraction : { 0.3, 0.5, 0.7 }) {
            for (const bool isLeft : { true, false }) {
                const QRectF &eye = isLeft ? left : right;
                const qreal x = eye.left() + fraction * eye.width();
                const qreal found = firstWhite(eye, x);
                const QString where = QStringLiteral("%1 eye at %2: white from %3")
                                          .arg(isLeft ? "left" : "right")
                                          .arg(fraction)
                                          .arg(found);
                if (outer <= 0.001 && inner <= 0.001) {
                    // Only the outline: white right under it.
                    QVERIFY2(found < topAt(eye, x) + s + 1, qPrintable(where));
                    continue;
                }
                // The lid's straight edge runs 2 beyond the eye on either side.
                const qreal t = (x - (eye.left() - 2)) / (eye.width() + 4);
                const qreal kLeft = isLeft ? outer : inner;
                const qreal kRight = isLeft ? inner : outer;
                const qreal edge = eye.top() + eye.height() * (kLeft + t * (kRight - kLeft));
                if (edge >= eye.bottom() - s) {
                    QVERIFY2(found >= eye.bottom() - s, qPrintable(where));
                } else if (edge > topAt(eye, x) + s) {
                    QVERIFY2(
                        found >= edge && found < edge + 2.5, qPrintable(where + QStringLiteral(", edge %1").arg(edge)));
                }
            }
        }
    }

    // A pupil wider than the eye gets no travel and stays centred whatever the gaze.
    void oversizedPupilStaysCentred()
    {
        EyePose pose;
        pose.pupil = 1.2;
        pose.lookX = 1;
        pose.lookY = 1;
        const QImage looking = renderEye(pose, 0, false);
        pose.lookX = pose.lookY = 0;
        QCOMPARE(looking, renderEye(pose, 0, false));
    }

    // At blink 1 only a thin slit is left of each eye, around its middle line.
    void blinkLeavesSlits_data()
    {
        QTest::addColumn<bool>("templateMode");
        QTest::newRow("colour") << false;
        QTest::newRow("template") << true;
    }
    void blinkLeavesSlits()
    {
        QFETCH(bool, templateMode);
        const QImage image = renderEye(poseFor(Mood::suspicious), 1, templateMode);
        const qreal s = EyeRenderer::strokeWidth(bigRect);
        const QRectF open = rightEye(bigRect);
        const QRectF shut = rightEye(bigRect, 1);
        QVERIFY(qAbs(shut.height() - 0.08 * open.height()) < 1e-9);
        QVERIFY(isInk(eyeAt(image, shut.center())));
        // Nothing above or below the slit and its outline, where the open eye was.
        const qreal reach = shut.height() / 2 + s / 2 + 2;
        QCOMPARE(qAlpha(eyeAt(image, shut.center() - QPointF(0, reach))), 0);
        QCOMPARE(qAlpha(eyeAt(image, shut.center() + QPointF(0, reach))), 0);
        QCOMPARE(qAlpha(eyeAt(image, QPointF(open.center().x(), open.top() + 4))), 0);
        QCOMPARE(qAlpha(eyeAt(image, QPointF(open.center().x(), open.bottom() - 4))), 0);
    }

    // A template is ink on transparent: the whites are holes and nothing else is drawn.
    void templateIsInkOnTransparent_data()
    {
        QTest::addColumn<int>("mood");
        for (Mood mood : allCases<Mood>())
            QTest::newRow(qPrintable(toString(mood))) << int(mood);
    }
    void templateIsInkOnTransparent()
    {
        QFETCH(int, mood);
        const QRectF glyph(0.5, 0.5, 23, 15);
        const QImage image
            = renderEye(poseFor(Mood(mood), PupilColumn::menuBar), 0, true, glyph, Qt::transparent, 8, QSize(25, 17));
        bool anyInk = false;
        QString stray;
        for (int y = 0; y < image.height() && stray.isEmpty(); ++y) {
            for (int x = 0; x < image.width() && stray.isEmpty(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                const bool outside = !glyph.adjusted(-0.1, -0.1, 0.1, 0.1).contains(QPointF(x + 0.5, y + 0.5) / 8);
                if (!eyeInkOrClear(pixel) || (outside && qAlpha(pixel) != 0))
                    stray = QStringLiteral("(%1, %2) = %3").arg(x).arg(y).arg(pixel, 8, 16);
                anyInk = anyInk || qAlpha(pixel) == 255;
            }
        }
        QVERIFY2(stray.isEmpty(), qPrintable(stray));
        QVERIFY(anyInk);
    }

    // The whites cut through whatever lay beneath, the left eye included where the right one
    // overlaps it.
    void templateWhitesAreHoles()
    {
        EyePose pose = poseFor(Mood::idle);
        pose.pupil = 0.2;
        pose.lookX = 0;
        const auto [left, right] = EyeRenderer::eyeRects(bigRect);
        const qreal s = EyeRenderer::strokeWidth(bigRect);

        const QImage overInk = renderEye(pose, 0, true, bigRect, Palette::inkCG());
        QCOMPARE(qAlpha(eyeAt(overInk, QPointF(left.left() + s + 3, left.center().y()))), 0);
        QCOMPARE(qAlpha(eyeAt(overInk, QPointF(right.right() - s - 3, right.center().y()))), 0);
        QVERIFY(isInk(eyeAt(overInk, right.center())));
        QVERIFY(isInk(eyeAt(overInk, bigRect.topLeft() - QPointF(3, 3))));

        // Where the left eye's outline runs inside the right eye, the right eye's white took it.
        const QPointF overlap(left.right() + 2, right.center().y());
        QVERIFY(overlap.x() < left.right() + s / 2 && overlap.x() > right.left() + s / 2 + 1);
        QCOMPARE(qAlpha(eyeAt(renderEye(pose, 0, true), overlap)), 0);
        QVERIFY(isWhite(eyeAt(renderEye(pose, 0, false), overlap)));
    }

    // Cool wears the shades: in a template they replace the eyes, whose outline disappears; in
    // colour the eyes fade out completely and no white is left but the glints.
    void coolWearsShades_data()
    {
        QTest::addColumn<bool>("templateMode");
        QTest::newRow("colour") << false;
        QTest::newRow("template") << true;
    }
    void coolWearsShades()
    {
        QFETCH(bool, templateMode);
        const QImage image = renderEye(poseFor(Mood::cool), 0, templateMode);
        const qreal w = bigRect.width();
        const qreal h = bigRect.height();
        const QRectF lens(bigRect.right() - 0.02 * w - 0.44 * w, bigRect.top() + 0.22 * h, 0.44 * w, 0.52 * h);
        QVERIFY(isInk(eyeAt(image, lens.center() + QPointF(0.2 * lens.width(), 0))));
        // The glint: white in colour, a hole in a template.
        const QPointF glint(lens.left() + 0.32 * lens.width(), lens.top() + 0.38 * lens.height());
        if (templateMode)
            QCOMPARE(qAlpha(eyeAt(image, glint)), 0);
        else
            QVERIFY(isWhite(eyeAt(image, glint)));
        // The bottom of the right eye's outline lies below the lenses: gone.
        const QRectF eye = rightEye(bigRect);
        QCOMPARE(qAlpha(eyeAt(image, QPointF(eye.center().x(), eye.bottom()))), 0);
        QVERIFY(isInk(eyeAt(renderEye(poseFor(Mood::idle), 0, templateMode), QPointF(eye.center().x(), eye.bottom()))));
    }

    // Half way through a change to cool: eyes and shades both at half strength, the shades a
    // quarter of the height above their place. A template shows the shades alone.
    void halfShades()
    {
        EyePose pose = poseFor(Mood::cool);
        pose.shades = 0.5;
        const qreal w = bigRect.width();
        const qreal h = bigRect.height();
        const QRectF eye = rightEye(bigRect);
        const QPointF outlineBottom(eye.center().x(), eye.bottom());
        const QPointF lensTopCentre(bigRect.right() - 0.24 * w, bigRect.top() + 0.22 * h + 2);

        const QImage colour = renderEye(pose, 0, false);
        // The outer half of the outline, beyond the white.
        const qreal s = EyeRenderer::strokeWidth(bigRect);
        QVERIFY(qAbs(qAlpha(eyeAt(colour, outlineBottom + QPointF(0, s / 4))) - 128) <= 2);
        // Raised by h / 4, the lens top lies above the target, where only the shades reach.
        const QRgb raised = eyeAt(colour, lensTopCentre - QPointF(0, h / 4));
        QVERIFY(qAbs(qAlpha(raised) - 128) <= 2);
        QVERIFY(eyeInkOrClear(raised));

        const QImage stencil = renderEye(pose, 0, true);
        QCOMPARE(qAlpha(eyeAt(stencil, outlineBottom)), 0);
        QVERIFY(isInk(eyeAt(stencil, lensTopCentre)));
        QCOMPARE(qAlpha(eyeAt(stencil, lensTopCentre - QPointF(0, h / 4))), 0);
    }

    void leavesPainterStateAlone_data()
    {
        QTest::addColumn<bool>("templateMode");
        QTest::addColumn<int>("mood");
        QTest::newRow("colour, lids") << false << int(Mood::glare);
        QTest::newRow("colour, half shades") << false << -1;
        QTest::newRow("template, shades") << true << int(Mood::cool);
        QTest::newRow("template, lids") << true << int(Mood::smug);
    }
    void leavesPainterStateAlone()
    {
        QFETCH(bool, templateMode);
        QFETCH(int, mood);
        EyePose pose = poseFor(mood < 0 ? Mood::cool : Mood(mood));
        if (mood < 0)
            pose.shades = 0.5;
        QImage image(eyeCanvasSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        checkLeavesPainterStateAlone(image, QRect(10, 10, 150, 120), [&](QPainter &painter) {
            EyeRenderer::draw(painter, bigRect, pose, 0.3, templateMode);
        });
    }
};

QTEST_MAIN(TestEyeRenderer)
#include "TestEyeRenderer.moc"
