/*
 * Checks that font faces load from their files and resolve to the expected families, that design
 * sizes convert to Qt points, that UI digits share one width, and that symbols are drawn, or leave
 * no ink, by name. Tests that need a font file skip when it is absent, so a machine without the
 * packages reports skips and not failures. Slots with a _data partner run once per row, and the
 * row's values come back through QFETCH under the column's name and exact type.
 */
#include "companion/views/Fonts.h"
#include "companion/views/Symbol.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTest>

namespace {

// Looks at the disk and not at the font database: a face whose file is there but does not load
// must fail its test, not skip it. One existing file is enough, and a face with no listed file
// counts as not installed.
bool installed(Fonts::Face face)
{
    for (const Fonts::FontFile &file : Fonts::files()) {
        if (file.face == face && QFile::exists(file.path))
            return true;
    }
    return false;
}

// Any alpha above zero counts, so faint antialiased edges are ink too, whatever their colour.
int inkedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

} // namespace

class TestFonts : public QObject
{
    Q_OBJECT

private slots:
    void facesLoadFromTheirFiles_data()
    {
        QTest::addColumn<int>("face");
        QTest::newRow("ui") << int(Fonts::Face::ui);
        QTest::newRow("headline") << int(Fonts::Face::headline);
        QTest::newRow("hand") << int(Fonts::Face::hand);
        QTest::newRow("mono") << int(Fonts::Face::mono);
        QTest::newRow("symbols") << int(Fonts::Face::symbols);
    }
    void facesLoadFromTheirFiles()
    {
        QFETCH(int, face);
        const auto which = Fonts::Face(face);
        if (!installed(which))
            QSKIP("The face's Debian package is not installed (scripts/packages/run.txt lists it)");
        Fonts::load();
        QVERIFY(Fonts::available(which));
        // Asks Qt itself, so the test does not rest on available() alone.
        QVERIFY(QFontDatabase::families().contains(Fonts::family(which)));
    }

    void gettersAskForTheirFaces()
    {
        if (!installed(Fonts::Face::ui) || !installed(Fonts::Face::hand) || !installed(Fonts::Face::headline)
            || !installed(Fonts::Face::mono))
            QSKIP("The font packages are not installed");
        // QFontInfo reports the font Qt matched; QFont::family() would repeat the requested name
        // even after a substitution.
        QCOMPARE(QFontInfo(Fonts::ui(13, QFont::Bold)).family(), QStringLiteral("Lato"));
        // The family alone would also match with the wrong weight; the style name shows which cut
        // was picked.
        QCOMPARE(QFontInfo(Fonts::ui(10, QFont::DemiBold)).styleName(), QStringLiteral("Semibold"));
        QCOMPARE(QFontInfo(Fonts::headline(40)).family(), QStringLiteral("Bebas Neue"));
        QCOMPARE(QFontInfo(Fonts::hand(16)).family(), QStringLiteral("Dancing Script"));
        QCOMPARE(QFontInfo(Fonts::mono(12)).family(), QStringLiteral("JetBrains Mono"));
        QVERIFY(QFontInfo(Fonts::mono(12)).fixedPitch());
    }

    void designPointsAreLogicalPixels()
    {
        // 13 design points draw as 13 pixels at the standard 96 dpi.
        QCOMPARE(Fonts::toQtPoints(13), 9.75);
        // 13 * 72 / 96 = 9.75. The getter must convert exactly once: twice would give 7.3125.
        QCOMPARE(Fonts::ui(13).pointSizeF(), 9.75);
    }

    void uiDigitsAreTabular_data()
    {
        QTest::addColumn<int>("weight");
        QTest::newRow("regular") << int(QFont::Normal);
        QTest::newRow("medium") << int(QFont::Medium);
        QTest::newRow("semibold") << int(QFont::DemiBold);
        QTest::newRow("bold") << int(QFont::Bold);
        QTest::newRow("heavy") << int(QFont::ExtraBold);
    }
    void uiDigitsAreTabular()
    {
        QFETCH(int, weight);
        if (!installed(Fonts::Face::ui))
            QSKIP("The UI face is not installed");
        // A ticking timer must not shift: every digit takes the width of "0".
        const QFontMetricsF metrics(Fonts::ui(40, QFont::Weight(weight)));
        const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
        for (char digit = '1'; digit <= '9'; ++digit)
            QCOMPARE(metrics.horizontalAdvance(QLatin1Char(digit)), zero);
        // Kerning could still move digits of equal width, so whole strings are compared as well.
        QCOMPARE(
            metrics.horizontalAdvance(QStringLiteral("11:11")), metrics.horizontalAdvance(QStringLiteral("88:88")));
    }

    void unknownSymbolsDrawNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown") << "no.such.symbol";
        QTest::newRow("empty") << "";
        // Names are case-sensitive: "gearshape" is a known symbol.
        QTest::newRow("other capitals") << "Gearshape";
        // Two digits still fit, as "10.circle" among the known symbols shows.
        QTest::newRow("a number too long for a ring") << "100.circle";
    }
    void unknownSymbolsDrawNothing()
    {
        QFETCH(QString, name);
        QVERIFY(!Symbol::exists(name));
        // Zero alone does not mean unknown, since symbols drawn without the icon font return it
        // too; hence the separate exists() check.
        QCOMPARE(Symbol::codepoint(name), char32_t(0));
        QVERIFY(Symbol::pixmap(name, 14, Qt::black).isNull());
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would be counted as ink without this
        // fill.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Symbol::draw(painter, name, QPointF(20, 20), 14, Qt::black);
        painter.end();
        QCOMPARE(inkedPixels(image), 0);
    }

    void knownSymbolsDraw_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : { "gearshape", "xmark", "person.2", "play.fill", "cup.and.saucer", "checkmark", "tray",
                 "calendar", "3.circle", "10.circle", "app.dashed" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void knownSymbolsDraw()
    {
        QFETCH(QString, name);
        QVERIFY(Symbol::exists(name));
        // A known name without a code point needs no icon font, so its row runs even where the
        // font is missing.
        const bool drawnHere = Symbol::codepoint(name) == 0;
        if (!drawnHere && !installed(Fonts::Face::symbols))
            QSKIP("The icon font is not installed");
        const QPixmap picture = Symbol::pixmap(name, 14, QColor(19, 19, 19), 2.0);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.devicePixelRatio(), 2.0);
        // QPixmap::size() is in device pixels, so at ratio 2 it is twice the logical size.
        QCOMPARE(picture.size(), (Symbol::size(14) * 2).toSize());
        const QImage image = picture.toImage();
        const int inked = inkedPixels(image);
        // Some ink, but not a filled box.
        QVERIFY2(inked > 20 && inked < image.width() * image.height() * 0.8, qPrintable(QString::number(inked)));
        // Drawn in the colour asked for.
        bool sawColour = false;
        for (int y = 0; y < image.height() && !sawColour; ++y) {
            for (int x = 0; x < image.width() && !sawColour; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Only opaque pixels are compared, as partly covered edge pixels may lose colour
                // precision to premultiplied alpha.
                sawColour = pixel.alpha() == 255 && pixel.red() == 19 && pixel.green() == 19;
            }
        }
        QVERIFY(sawColour);
    }

    void everyTableEntryIsInTheIconFont()
    {
        // Stays empty when no file is listed for the face, and the test then skips.
        const QString path = [] {
            for (const Fonts::FontFile &file : Fonts::files()) {
                if (file.face == Fonts::Face::symbols)
                    return file.path;
            }
            return QString();
        }();
        if (!QFile::exists(path))
            QSKIP("The icon font is not installed");
        // QRawFont reads this one file with no fallback, so another font's glyph cannot hide a
        // missing one.
        const QRawFont font(path, 24);
        QVERIFY(font.isValid());
        int checked = 0;
        for (const QString &name : Symbol::names()) {
            const char32_t point = Symbol::codepoint(name);
            if (point == 0)
                continue;
            QVERIFY2(font.supportsCharacter(point), qPrintable(name));
            ++checked;
        }
        // Without this, a table with no code points would pass unchecked.
        QVERIFY(checked > 0);
    }

    // A font that gave the same missing-glyph box for every name could pass the ink checks. Size
    // and colour are equal here, so only the shapes can differ.
    void differentSymbolsLookDifferent()
    {
        if (!installed(Fonts::Face::symbols))
            QSKIP("The icon font is not installed");
        const QImage gear = Symbol::pixmap(QStringLiteral("gearshape"), 16, Qt::black).toImage();
        const QImage cross = Symbol::pixmap(QStringLiteral("xmark"), 16, Qt::black).toImage();
        QVERIFY(gear != cross);
    }
};

QTEST_MAIN(TestFonts)
#include "TestFonts.moc"
