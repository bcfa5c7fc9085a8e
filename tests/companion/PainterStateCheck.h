#pragma once

// Drawing routines must hand the painter back as they found it. This sets a distinctive state,
// runs the drawing, and checks every part of the state afterwards.

#include <QImage>
#include <QPainter>
#include <QTest>

template <typename Draw> void checkLeavesPainterStateAlone(QImage &image, const QRect &clip, Draw draw)
{
    QPainter painter(&image);
    const QPen pen(Qt::red, 3, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::blue);
    painter.setOpacity(0.6);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.setClipRect(clip);
    painter.translate(3, 4);

    draw(painter);

    QCOMPARE(painter.pen(), pen);
    QCOMPARE(painter.brush(), QBrush(Qt::blue));
    QCOMPARE(painter.opacity(), 0.6);
    QVERIFY(painter.compositionMode() == QPainter::CompositionMode_Multiply);
    QVERIFY(painter.hasClipping());
    QCOMPARE(painter.clipBoundingRect(), QRectF(clip).translated(-3, -4));
    QCOMPARE(painter.transform(), QTransform::fromTranslate(3, 4));
    QVERIFY(!painter.testRenderHint(QPainter::Antialiasing));
}
