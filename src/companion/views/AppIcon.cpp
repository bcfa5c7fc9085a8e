#include "companion/views/AppIcon.h"

#include "platform/DesktopEntries.h"
#include "platform/IconTheme.h"
#include "platform/RegularFile.h"
#include "platform/linux/IconDecoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

namespace {

struct Cache
{
    std::unique_ptr<DesktopEntries> entries;
    std::unique_ptr<IconTheme> theme;
    QHash<QString, QIcon> icons;
    // Kept past forget(): what it remembers of failed files holds until they change.
    std::unique_ptr<IconDecoder> decoder;
    QString helperProgram;
    int budgetMs = 0;
    int turnWaitMs = 0;
    bool batchEnds = false;
    // The desktop's theme names, kept when Qt's loader was given Zy's own; else Qt's.
    QStringList desktopThemes;
    // Set by tests: a theme and its folders.
    QString themeName;
    QStringList roots;
    QStringList pixmapRoots;
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

// The sizes a drawing is rendered at; lists and cards ask for 16 to 64 pixels, at up to twice
// that on a dense screen.
const QList<int> drawnSides = { 16, 24, 32, 48, 64, 128 };
// A picture larger than this is scaled down while it is decoded.
constexpr int largestSide = 256;

bool isDrawing(const QString &path, const QByteArray &bytes)
{
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".svgz"), Qt::CaseInsensitive))
        return true;
    return bytes.left(1024).contains("<svg");
}

// The SVG renderer opens the files a drawing refers to by path (an <image>, a <use> of another
// file, a CSS url()): files Zy never read, and a pipe there would hold the helper until its
// budget ends. This first filter, before any bytes go to the helper, allows only references
// inside the drawing itself ("#id") and pictures carried in it ("data:"). Every reference
// anywhere in the text is looked at, not only those of known elements. A drawing in any other
// encoding than UTF-8 could hide its references from this reading (UTF-7 spells "href" as
// "+AGg-ref"), so it is refused: bytes that are not UTF-8 (UTF-16 and UTF-32 have NUL bytes),
// a byte-order mark other than UTF-8's, an XML declaration that names another encoding. So is
// a drawing that declares entities, which could bring an element in unseen, and one that
// imports style sheets.
bool inOtherEncoding(const QByteArray &bytes)
{
    // UTF-16 and UTF-32 (either order), UTF-7, UTF-1, UTF-EBCDIC, SCSU, BOCU-1, GB 18030.
    static const QByteArray marks[]
        = { QByteArray("\xFE\xFF", 2), QByteArray("\xFF\xFE", 2), QByteArray("\x00\x00\xFE\xFF", 4),
              QByteArray("+/v", 3), QByteArray("\xF7\x64\x4C", 3), QByteArray("\xDD\x73\x66\x73", 4),
              QByteArray("\x0E\xFE\xFF", 3), QByteArray("\xFB\xEE\x28", 3), QByteArray("\x84\x31\x95\x33", 4) };
    for (const QByteArray &mark : marks) {
        if (bytes.startsWith(mark))
            return true;
    }
    if (bytes.contains('\0'))
        return true;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(bytes);
    if (utf8.hasError())
        return true;
    // Every XML declaration (the reader heeds the first; one anywhere is refused the same way)
    // names UTF-8 or no encoding at all.
    static const QRegularExpression declaration(QStringLiteral("<\\?xml(.*?)(\\?>|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression named(
        QStringLiteral("encoding\\s*=\\s*(\"([^\"]*)\"|'([^']*)')"), QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(bytes);
    for (auto it = declaration.globalMatch(text); it.hasNext();) {
        const QString inside = it.next().captured(1);
        qsizetype utf8Names = 0;
        for (auto name = named.globalMatch(inside); name.hasNext();) {
            const QRegularExpressionMatch found = name.next();
            const QString value = (found.captured(2) + found.captured(3)).trimmed();
            if (value.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0
                || value.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0)
                ++utf8Names;
        }
        if (inside.count(QLatin1String("encoding"), Qt::CaseInsensitive) != utf8Names)
            return true;
    }
    return false;
}

bool refersToOtherFiles(const QByteArray &bytes)
{
    if (inOtherEncoding(bytes))
        return true;
    if (bytes.contains("<!ENTITY") || bytes.contains("@import"))
        return true;
    const auto inside = [](QStringView value) {
        const QStringView trimmed = value.trimmed();
        return trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
    };
    static const QRegularExpression href(QStringLiteral("href\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]*))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression url(
        QStringLiteral("url\\s*\\(\\s*(\"([^\"]*)\"|'([^']*)'|([^)]*))"), QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(bytes);
    for (const QRegularExpression *pattern : { &href, &url }) {
        for (auto it = pattern->globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch found = it.next();
            if (!inside(found.captured(2) + found.captured(3) + found.captured(4)))
                return true;
        }
    }
    return false;
}

IconDecoder &decoder()
{
    Cache &c = cache();
    if (!c.decoder) {
        c.decoder = std::make_unique<IconDecoder>(c.helperProgram);
        c.decoder->setBudget(c.budgetMs, c.turnWaitMs);
    }
    // The batch ends when the event loop next runs: the next one may wait again, once rested.
    if (!c.batchEnds && QCoreApplication::instance()) {
        c.batchEnds = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            Cache &c = cache();
            c.batchEnds = false;
            if (c.decoder)
                c.decoder->endBatch();
        });
    }
    return *c.decoder;
}

QIcon iconOf(const IconDecoder::Result &result, bool *putOff)
{
    if (result.outcome == IconDecoder::Outcome::putOff && putOff)
        *putOff = true;
    QIcon icon;
    for (const QImage &picture : result.pictures)
        icon.addPixmap(QPixmap::fromImage(picture));
    return icon;
}

// The helper's pictures of the file, as an icon; null when there are none.
QIcon decodedIcon(const QString &path, const RegularFile::Stamp &stamp, const QByteArray &bytes, bool drawing,
    const QList<int> &sides, bool *putOff)
{
    // A drawing is checked on the decoder's thread: reading a large one through takes a while.
    return iconOf(decoder().decode(path, stamp, bytes, drawing, sides, drawing ? refersToOtherFiles : nullptr), putOff);
}

// The size the theme's folders are chosen for: the lists and cards draw 16 to 64 pixels.
constexpr int themedSide = 64;

// The theme's icon of that name: each file the lookup names is read (RegularFile::read) and
// decoded by the helper, and the first that is a picture wins; a pipe or a device on the way is
// passed over.
QIcon themedIcon(const QString &name, bool *putOff)
{
    Cache &c = cache();
    if (!c.theme) {
        QStringList themes = c.desktopThemes;
        if (!c.themeName.isEmpty())
            themes = QStringList { c.themeName };
        else if (themes.isEmpty())
            themes = QStringList { QIcon::themeName(), QIcon::fallbackThemeName() };
        c.theme = std::make_unique<IconTheme>(themes, c.roots.isEmpty() ? IconTheme::defaultRoots() : c.roots,
            c.pixmapRoots.isEmpty() ? IconTheme::defaultPixmapRoots() : c.pixmapRoots);
    }
    // Pictures are drawn at the screen's device pixel ratio.
    const int scale = qGuiApp ? std::max(1, qRound(qGuiApp->devicePixelRatio())) : 1;
    for (const QString &path : c.theme->candidates(name, themedSide, scale)) {
        bool later = false;
        const QIcon icon = AppIcon::fromFile(path, &later);
        // A better candidate put off is not passed over for a worse one.
        if (later) {
            if (putOff)
                *putOff = true;
            return {};
        }
        if (!icon.isNull())
            return icon;
    }
    return {};
}

} // namespace

namespace AppIcon {

QIcon fromFile(const QString &path, bool *putOff)
{
    // A file put off, answered since or refused is known by its stamp, without reading it again.
    if (const std::optional<RegularFile::Stamp> stamp = RegularFile::stampOf(path)) {
        if (const std::optional<IconDecoder::Result> known = decoder().known(path, *stamp))
            return iconOf(*known, putOff);
    }
    // Nor is a file read and checked while the helper is busy with another: it would be put off.
    if (decoder().busy()) {
        if (putOff)
            *putOff = true;
        return {};
    }
    // Read here rather than handed to Qt by path: a path checked first could still be swapped
    // for a pipe before Qt opens it.
    QByteArray bytes;
    RegularFile::Stamp stamp;
    if (RegularFile::read(path, &bytes, maxFileBytes, &stamp) != RegularFile::Read::read || bytes.isEmpty())
        return {};
    if (!isDrawing(path, bytes))
        return decodedIcon(path, stamp, bytes, false, { largestSide }, putOff);
    // A compressed drawing's real size is only known once inflated.
    if (bytes.startsWith("\x1f\x8b"))
        return {};
    return decodedIcon(path, stamp, bytes, true, drawnSides, putOff);
}

void keepQtToOwnIcons()
{
    Cache &c = cache();
    if (c.desktopThemes.isEmpty())
        c.desktopThemes = QStringList { QIcon::themeName(), QIcon::fallbackThemeName() };
    // Zy's resources hold no theme: QIcon::fromTheme finds nothing there, and the styles fall
    // back to the pictures built into Qt. A theme name of Zy's own keeps the platform theme's
    // icon engine out as well; an empty folder list would bring Qt's defaults back.
    const QStringList own { QStringLiteral(":/icons") };
    QIcon::setThemeSearchPaths(own);
    QIcon::setFallbackSearchPaths(own);
    QIcon::setThemeName(QStringLiteral("zy"));
    QIcon::setFallbackThemeName(QStringLiteral("zy"));
}

void setThemeFolders(const QString &theme, const QStringList &roots, const QStringList &pixmapRoots)
{
    Cache &c = cache();
    c.theme.reset();
    c.icons.clear();
    c.themeName = theme;
    c.roots = roots;
    c.pixmapRoots = pixmapRoots;
}

QIcon fromIconKey(const QString &key, bool *putOff)
{
    if (key.isEmpty())
        return QIcon();
    if (QDir::isAbsolutePath(key))
        return fromFile(key, putOff);
    // A theme name is a name, not a place: one with a slash in it is not looked for.
    if (key.contains(QLatin1Char('/')))
        return QIcon();
    return themedIcon(key, putOff);
}

QIcon forApp(const QString &appId, bool *putOff)
{
    Cache &c = cache();
    const auto kept = c.icons.constFind(appId);
    if (kept != c.icons.constEnd())
        return *kept;
    if (!c.entries)
        c.entries = std::make_unique<DesktopEntries>();
    QIcon icon;
    bool later = false;
    if (const std::optional<DesktopEntry> entry = c.entries->entry(appId))
        icon = fromIconKey(entry->icon, &later);
    if (later && putOff)
        *putOff = true;
    if (!later)
        c.icons.insert(appId, icon);
    return icon;
}

void forget()
{
    Cache &c = cache();
    c.icons.clear();
    c.entries.reset();
    c.theme.reset();
    if (c.decoder)
        c.decoder->endBatch();
}

void setDecoding(const QString &helperProgram, int budgetMs, int turnWaitMs)
{
    Cache &c = cache();
    c.helperProgram = helperProgram;
    c.budgetMs = budgetMs;
    c.turnWaitMs = turnWaitMs;
    c.decoder.reset();
}

int retryAfterMs()
{
    const Cache &c = cache();
    return std::max(putOffRetryMs, c.decoder ? c.decoder->restLeftMs() : 0);
}

int decodings()
{
    const Cache &c = cache();
    return c.decoder ? c.decoder->exchanges() : 0;
}

qint64 longestWaitMs()
{
    const Cache &c = cache();
    return c.decoder ? c.decoder->longestWaitMs() : 0;
}

} // namespace AppIcon
