// Zy's icon: the drawing at each of the theme's sizes, and the files the build made from it (the
// PNGs the program carries and installs, and the scalable SVG) showing that same drawing.

#include "BuildDir.h"
#include "app/ZyIcon.h"

#include "companion/views/Palette.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

namespace {

const QString iconRoot = buildDir() + QStringLiteral("/icons/hicolor");

QString pngPath(int size)
{
    const QString name = QString::number(size);
    return iconRoot + QLatin1Char('/') + name + QLatin1Char('x') + name + QStringLiteral("/apps/zy.png");
}

bool near(QRgb pixel, const QColor &colour, int tolerance)
{
    return qAlpha(pixel) == 255 && std::abs(qRed(pixel) - colour.red()) <= tolerance
        && std::abs(qGreen(pixel) - colour.green()) <= tolerance && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The mean difference of two pictures of one size, per channel, 0…255.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q))
                + std::abs(qAlpha(p) - qAlpha(q));
        }
    }
    return sum / (4.0 * left.width() * left.height());
}

} // namespace

class TestZyIcon : public QObject
{
    Q_OBJECT

private slots:
    // A tile on a transparent ground with the eyes on it, their whites and ink both there even
    // at the smallest size; the built PNG is that very picture.
    void drawnAtEachSize_data()
    {
        QTest::addColumn<int>("size");
        for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
            QTest::addRow("%d", size) << size;
    }
    void drawnAtEachSize()
    {
        QFETCH(int, size);
        const QImage picture = ZyIcon::image(size).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(picture.size(), QSize(size, size));
        for (const QPoint corner :
            { QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1) })
            QVERIFY2(qAlpha(picture.pixel(corner)) < 16, qPrintable(QString::number(qAlpha(picture.pixel(corner)))));

        int tile = 0;
        int whites = 0;
        int ink = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb pixel = picture.pixel(x, y);
                tile += near(pixel, Palette::lime(), 8);
                // The whites, mixed with their outline at the smallest sizes.
                whites += qAlpha(pixel) == 255 && std::min({ qRed(pixel), qGreen(pixel), qBlue(pixel) }) > 190;
                ink += near(pixel, Palette::ink(), 40);
            }
        }
        const int area = size * size;
        QVERIFY2(tile > area / 5, qPrintable(QString::number(tile)));
        QVERIFY2(whites > area / 50, qPrintable(QString::number(whites)));
        QVERIFY2(ink > area / 50, qPrintable(QString::number(ink)));

        QImage built(pngPath(size));
        QVERIFY2(!built.isNull(), qPrintable(pngPath(size)));
        QCOMPARE(built.size(), QSize(size, size));
        QCOMPARE(meanDifference(built, picture), 0.0);
    }

    // The SVG writer loses nothing of the drawing (clips, pens, the tile's edge): rendered, it
    // shows what the PNG of that size shows.
    void scalableShowsTheSamePicture()
    {
        const QString path = iconRoot + QStringLiteral("/scalable/apps/zy.svg");
        QSvgRenderer svg(path);
        QVERIFY2(svg.isValid(), qPrintable(path));
        QCOMPARE(svg.viewBox(), QRect(0, 0, 256, 256));
        QImage rendered(256, 256, QImage::Format_ARGB32_Premultiplied);
        rendered.fill(Qt::transparent);
        QPainter painter(&rendered);
        svg.render(&painter);
        painter.end();
        const double difference = meanDifference(rendered, ZyIcon::image(256));
        QVERIFY2(difference < 1.0, qPrintable(QString::number(difference)));
    }
};

QTEST_MAIN(TestZyIcon)
#include "TestZyIcon.moc"
