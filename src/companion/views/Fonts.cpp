/*
 * Registers the font files with Qt and builds fonts from them. load() notes each face that
 * registered under its expected family name, and available() reads that note. The text getters go
 * through make(), which loads on first use and picks either the face's family or a system font.
 * The icon font takes its own path: it is sized in pixels and has no system font in its place.
 */
#include "companion/views/Fonts.h"

#include "platform/FontLibrary.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>

namespace Fonts {

namespace {

struct LoadState
{
    // A face is absent until one of its files has registered, so lookups default to false.
    QHash<Face, bool> loaded;
};

LoadState &state()
{
    static LoadState loadState;
    return loadState;
}

QFont fallback(QFontDatabase::SystemFont kind)
{
    return QFontDatabase::systemFont(kind);
}

QFont make(Face face, qreal pointSize, QFont::Weight weight, QFontDatabase::SystemFont kind)
{
    load();
    QFont font = available(face) ? QFont(family(face)) : fallback(kind);
    font.setPointSizeF(toQtPoints(pointSize));
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace

// Each weight is a file of its own. The style names are parts of file names, where case counts:
// Lato has "Semibold", JetBrains Mono "SemiBold".
QList<FontFile> files()
{
    const QString lato = QStringLiteral("/usr/share/fonts/truetype/lato/Lato-%1.ttf");
    const QString jetbrains = QStringLiteral("/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-%1.ttf");
    QList<FontFile> list;
    for (const char *style : { "Regular", "Medium", "Semibold", "Bold", "Heavy", "Black" })
        list.append({ Face::ui, lato.arg(QLatin1String(style)) });
    list.append({ Face::headline, QStringLiteral("/usr/share/fonts/opentype/bebas-neue/BebasNeue-Bold.otf") });
    list.append({ Face::hand, QStringLiteral("/usr/share/fonts/opentype/dancingscript/DancingScript-Bold.otf") });
    for (const char *style : { "Regular", "Medium", "SemiBold", "Bold" })
        list.append({ Face::mono, jetbrains.arg(QLatin1String(style)) });
    list.append({ Face::symbols,
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf") });
    return list;
}

QString family(Face face)
{
    switch (face) {
    case Face::ui:
        return QStringLiteral("Lato");
    case Face::headline:
        return QStringLiteral("Bebas Neue");
    case Face::hand:
        return QStringLiteral("Dancing Script");
    case Face::mono:
        return QStringLiteral("JetBrains Mono");
    case Face::symbols:
        return QStringLiteral("Material Icons");
    }
    return QString();
}

void load()
{
    // Main thread only, like every font use. Without an application the font database cannot
    // take files yet: try again on the next call.
    static bool done = false;
    if (done || !QGuiApplication::instance())
        return;
    // Set before the loop, so a file missing now is not looked for again during this run.
    done = true;
    // The font library's reading started at launch is finished before its first use here.
    FontLibrary::settle();
    LoadState &loadState = state();
    for (const FontFile &file : files()) {
        if (!QFile::exists(file.path))
            continue;
        const int id = QFontDatabase::addApplicationFont(file.path);
        // A negative id means Qt refused the file. A file that registers under another family name
        // does not count either, because the getters ask for the face by family().
        if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family(file.face)))
            loadState.loaded[file.face] = true;
    }
}

bool available(Face face)
{
    load();
    return state().loaded.value(face, false);
}

// For example, 16 design points become 12 Qt points, which are 16 pixels at 96 dpi.
qreal toQtPoints(qreal designPoints)
{
    // The design's points are logical pixels; Qt's points are 1/72 inch at 96 logical dpi.
    return designPoints * 72.0 / 96.0;
}

QFont ui(qreal pointSize, QFont::Weight weight)
{
    return make(Face::ui, pointSize, weight, QFontDatabase::GeneralFont);
}

QFont headline(qreal pointSize)
{
    return make(Face::headline, pointSize, QFont::Bold, QFontDatabase::GeneralFont);
}

QFont hand(qreal pointSize)
{
    return make(Face::hand, pointSize, QFont::Bold, QFontDatabase::GeneralFont);
}

QFont mono(qreal pointSize, QFont::Weight weight)
{
    return make(Face::mono, pointSize, weight, QFontDatabase::FixedFont);
}

QFont symbols(int pixelSize)
{
    load();
    QFont font(family(Face::symbols));
    // Qt wants a pixel size above zero, so zero and negative sizes become 1.
    font.setPixelSize(std::max(pixelSize, 1));
    // Never let a missing glyph be filled from another family: an unknown icon stays blank.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
    return font;
}

} // namespace Fonts
