#include "settings/AppIcon.h"

#include "platform/DesktopEntries.h"

#include <QFileInfo>
#include <QHash>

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

} // namespace

namespace AppIcon {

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
    if (QFileInfo(key).isAbsolute())
        return QFileInfo::exists(key) ? QIcon(key) : QIcon();
    return QIcon::fromTheme(key);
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
