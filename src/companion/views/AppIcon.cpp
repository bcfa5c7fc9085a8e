#include "companion/views/AppIcon.h"

#include "platform/DesktopEntries.h"
#include "platform/IconTheme.h"
#include "platform/RegularFile.h"
#include "platform/linux/IconDecoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPixmap>
#include <QRegularExpression>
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
    bool batchEnds = false;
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
// encoding than UTF-8 (UTF-16 or UTF-32, with or without a byte-order mark: NUL bytes) could
// hide its references from this reading, so it is refused; so is one that declares entities,
// which could bring an element in unseen, and one that imports style sheets.
bool refersToOtherFiles(const QByteArray &bytes)
{
    if (bytes.contains('\0') || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE"))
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
        if (c.budgetMs > 0)
            c.decoder->setBudget(c.budgetMs);
    }
    // The batch ends when the event loop next runs: the helper goes, the budget is whole again.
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

// The helper's pictures of the file, as an icon; null when there are none.
QIcon decodedIcon(const QString &path, const RegularFile::Stamp &stamp, const QByteArray &bytes, bool drawing,
    const QList<int> &sides, bool *putOff)
{
    const IconDecoder::Result result = decoder().decode(path, stamp, bytes, drawing, sides);
    if (result.outcome == IconDecoder::Outcome::putOff && putOff)
        *putOff = true;
    QIcon icon;
    for (const QImage &picture : result.pictures)
        icon.addPixmap(QPixmap::fromImage(picture));
    return icon;
}

// The size the theme's folders are chosen for: the lists and cards draw 16 to 64 pixels.
constexpr int themedSide = 64;

QStringList withoutResources(const QStringList &folders)
{
    QStringList files;
    for (const QString &folder : folders) {
        // Qt's own resources are no file anyone else writes, nor one Zy reads here.
        if (!folder.startsWith(QLatin1Char(':')) && !folder.startsWith(QLatin1String("qrc:")))
            files << folder;
    }
    return files;
}

// The theme's icon of that name: each file the lookup names is read (RegularFile::read) and
// decoded by the helper, and the first that is a picture wins; a pipe or a device on the way is
// passed over.
QIcon themedIcon(const QString &name, bool *putOff)
{
    Cache &c = cache();
    if (!c.theme) {
        c.theme = std::make_unique<IconTheme>(QStringList { QIcon::themeName(), QIcon::fallbackThemeName() },
            withoutResources(QIcon::themeSearchPaths()), withoutResources(QIcon::fallbackSearchPaths()));
    }
    for (const QString &path : c.theme->candidates(name, themedSide)) {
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
    // Read here rather than handed to Qt by path: a path checked first could still be swapped
    // for a pipe before Qt opens it.
    QByteArray bytes;
    RegularFile::Stamp stamp;
    if (RegularFile::read(path, &bytes, maxFileBytes, &stamp) != RegularFile::Read::read || bytes.isEmpty())
        return {};
    if (!isDrawing(path, bytes))
        return decodedIcon(path, stamp, bytes, false, { largestSide }, putOff);
    // A compressed drawing's real size is only known once inflated.
    if (bytes.startsWith("\x1f\x8b") || refersToOtherFiles(bytes))
        return {};
    return decodedIcon(path, stamp, bytes, true, drawnSides, putOff);
}

void ensureThemeFallback()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Without a platform theme Qt may know no theme and no folders: entries' icons are then
    // found in the hicolor theme of the data folders, or as loose files in their pixmaps.
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("hicolor"));
    QStringList themes = QIcon::themeSearchPaths();
    QStringList loose = QIcon::fallbackSearchPaths();
    for (const QString &folder : DesktopEntries::searchFolders()) {
        const QString root = QFileInfo(folder).path(); // the data folder above "applications"
        if (!themes.contains(root + QStringLiteral("/icons")))
            themes << root + QStringLiteral("/icons");
        if (!loose.contains(root + QStringLiteral("/pixmaps")))
            loose << root + QStringLiteral("/pixmaps");
    }
    QIcon::setThemeSearchPaths(themes);
    QIcon::setFallbackSearchPaths(loose);
}

QIcon fromIconKey(const QString &key, bool *putOff)
{
    if (key.isEmpty())
        return QIcon();
    ensureThemeFallback();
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

void setDecoding(const QString &helperProgram, int budgetMs)
{
    Cache &c = cache();
    c.helperProgram = helperProgram;
    c.budgetMs = budgetMs;
    c.decoder.reset();
}

int decodings()
{
    const Cache &c = cache();
    return c.decoder ? c.decoder->exchanges() : 0;
}

} // namespace AppIcon
