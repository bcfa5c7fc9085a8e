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

QIcon fromIconKey(const QString &key)
{
    if (key.isEmpty())
        return QIcon();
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
