#include "companion/views/AppIcon.h"

#include "platform/DesktopEntries.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <memory>

namespace {

struct Cache
{
    std::unique_ptr<DesktopEntries> entries;
    QHash<QString, QIcon> icons;
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

// The sizes a drawing is rendered at; lists and cards ask for 16 to 64 pixels, at up to twice
// that on a dense screen.
constexpr int drawnSides[] = { 16, 24, 32, 48, 64, 128 };
// A picture larger than this is scaled down while it is decoded.
constexpr int largestSide = 256;

bool isDrawing(const QString &path, const QByteArray &bytes)
{
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".svgz"), Qt::CaseInsensitive))
        return true;
    return bytes.left(1024).contains("<svg");
}

// The SVG renderer opens the file an <image> names by path, and a pipe there would stop it for
// good; only pictures carried inside the drawing itself are allowed. Entities could bring an
// element in unseen, so a drawing that declares any is refused too.
bool refersToOtherFiles(const QByteArray &bytes)
{
    if (bytes.contains("<!ENTITY"))
        return true;
    static const QRegularExpression image(
        QStringLiteral("<(?:[A-Za-z_][\\w.-]*:)?image(?=[\\s/>])([^>]*)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression href(QStringLiteral("href\\s*=\\s*(\"([^\"]*)\"|'([^']*)')"));
    const QString text = QString::fromUtf8(bytes);
    for (auto it = image.globalMatch(text); it.hasNext();) {
        const QString attributes = it.next().captured(1);
        for (auto link = href.globalMatch(attributes); link.hasNext();) {
            const QRegularExpressionMatch found = link.next();
            const QString value = found.captured(2) + found.captured(3);
            if (!value.trimmed().startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

QIcon drawnIcon(const QByteArray &bytes)
{
    // A compressed drawing's real size is only known once inflated.
    if (bytes.startsWith("\x1f\x8b") || refersToOtherFiles(bytes))
        return {};
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid())
        return {};
    const QSizeF natural = renderer.viewBoxF().size();
    QIcon icon;
    for (const int side : drawnSides) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QSizeF fitted(side, side);
        if (natural.isValid() && !natural.isEmpty())
            fitted = natural.scaled(side, side, Qt::KeepAspectRatio);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF((side - fitted.width()) / 2, (side - fitted.height()) / 2), fitted));
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QIcon pictureIcon(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Drawings take the path above, where what they refer to is checked first.
    if (reader.format().startsWith("svg"))
        return {};
    const QSize size = reader.size();
    if (size.width() > largestSide || size.height() > largestSide)
        reader.setScaledSize(size.scaled(largestSide, largestSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    return QIcon(QPixmap::fromImage(image));
}

// A theme's index names a few hundred folders at most.
constexpr qint64 maxIndexBytes = 1024 * 1024;
constexpr int maxThemes = 16;
const char *const themedSuffixes[] = { ".png", ".svg", ".svgz", ".xpm" };

// True when nothing stands at the path, or a regular file of at most `limit` bytes. Looks
// without opening.
bool absentOrFile(const QString &path, qint64 limit)
{
    const QFileInfo info(path);
    return !info.exists() || (info.isFile() && info.size() <= limit);
}

// Qt's theme lookup opens the themes' index files and the icon it settles on by path, and a
// pipe at any of them would stop it for good. Every place it may look for the name is looked at
// first, without opening any icon; the indexes are read here, safely, to learn the folders.
bool themeIsSafeFor(const QString &name)
{
    QStringList themes { QIcon::themeName(), QIcon::fallbackThemeName() };
    for (qsizetype i = 0; i < themes.size() && i < maxThemes; ++i) {
        const QString theme = themes.at(i);
        for (const QString &root : QIcon::themeSearchPaths()) {
            // Qt's own resources are no file anyone else writes.
            if (theme.isEmpty() || root.startsWith(QLatin1Char(':')))
                continue;
            const QString folder = root + QLatin1Char('/') + theme;
            const QString index = folder + QStringLiteral("/index.theme");
            QByteArray bytes;
            const RegularFile::Read read = RegularFile::read(index, &bytes, maxIndexBytes);
            if (read == RegularFile::Read::refused)
                return false;
            if (read == RegularFile::Read::missing)
                continue;
            bool themeGroup = false;
            for (const QByteArray &raw : bytes.split('\n')) {
                const QByteArray line = raw.trimmed();
                if (line.startsWith('[')) {
                    themeGroup = line == "[Icon Theme]";
                    continue;
                }
                const qsizetype equals = line.indexOf('=');
                if (!themeGroup || equals <= 0)
                    continue;
                const QByteArray key = line.left(equals).trimmed();
                const QStringList values
                    = QString::fromUtf8(line.mid(equals + 1)).split(QLatin1Char(','), Qt::SkipEmptyParts);
                if (key == "Inherits") {
                    for (const QString &parent : values) {
                        if (!themes.contains(parent.trimmed()))
                            themes << parent.trimmed();
                    }
                } else if (key == "Directories" || key == "ScaledDirectories") {
                    for (const QString &directory : values) {
                        for (const char *suffix : themedSuffixes) {
                            const QString file = folder + QLatin1Char('/') + directory.trimmed() + QLatin1Char('/')
                                + name + QLatin1String(suffix);
                            if (!absentOrFile(file, AppIcon::maxFileBytes))
                                return false;
                        }
                    }
                }
            }
        }
        if (i + 1 == themes.size() && !themes.contains(QStringLiteral("hicolor")))
            themes << QStringLiteral("hicolor");
    }
    for (const QString &root : QIcon::fallbackSearchPaths()) {
        for (const char *suffix : themedSuffixes) {
            if (!root.startsWith(QLatin1Char(':'))
                && !absentOrFile(root + QLatin1Char('/') + name + QLatin1String(suffix), AppIcon::maxFileBytes))
                return false;
        }
    }
    return true;
}

} // namespace

namespace AppIcon {

QIcon fromFile(const QString &path)
{
    // Read here rather than handed to Qt by path: a path checked first could still be swapped
    // for a pipe before Qt opens it.
    QByteArray bytes;
    if (RegularFile::read(path, &bytes, maxFileBytes) != RegularFile::Read::read || bytes.isEmpty())
        return {};
    return isDrawing(path, bytes) ? drawnIcon(bytes) : pictureIcon(std::move(bytes));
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

QIcon fromIconKey(const QString &key)
{
    if (key.isEmpty())
        return QIcon();
    ensureThemeFallback();
    if (QDir::isAbsolutePath(key))
        return fromFile(key);
    // A theme name is a name, not a place: one with a slash in it is not looked for.
    if (key.contains(QLatin1Char('/')))
        return QIcon();
    return themeIsSafeFor(key) ? QIcon::fromTheme(key) : QIcon();
}

QIcon forApp(const QString &appId)
{
    Cache &c = cache();
    const auto kept = c.icons.constFind(appId);
    if (kept != c.icons.constEnd())
        return *kept;
    if (!c.entries)
        c.entries = std::make_unique<DesktopEntries>();
    QIcon icon;
    if (const std::optional<DesktopEntry> entry = c.entries->entry(appId))
        icon = fromIconKey(entry->icon);
    c.icons.insert(appId, icon);
    return icon;
}

void forget()
{
    Cache &c = cache();
    c.icons.clear();
    c.entries.reset();
}

} // namespace AppIcon
