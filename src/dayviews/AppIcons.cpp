#include "dayviews/AppIcons.h"

#include "panels/RestoreCard.h"
#include "platform/DesktopEntries.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <memory>

namespace {

struct Kept
{
    std::unique_ptr<DesktopEntries> entries;
    QHash<QString, QIcon> icons;
};

Kept &kept()
{
    static Kept instance;
    return instance;
}

QIcon lookUp(const QString &id)
{
    Kept &k = kept();
    if (!k.entries)
        k.entries = std::make_unique<DesktopEntries>();
    const std::optional<DesktopEntry> entry = k.entries->entry(id);
    if (!entry || entry->path.isEmpty())
        return {};
    QFile file(entry->path);
    if (file.size() > DesktopEntries::maxFileBytes || !file.open(QIODevice::ReadOnly))
        return {};
    const QString key = RestoreCard::desktopIconKey(file.read(DesktopEntries::maxFileBytes));
    if (key.isEmpty())
        return {};
    const QFileInfo info(key);
    if (info.isAbsolute())
        return info.isFile() ? QIcon(key) : QIcon();
    // A theme name is a name, not a place: one with a slash in it is not looked for.
    if (key.contains(QLatin1Char('/')))
        return {};
    return QIcon::fromTheme(key);
}

} // namespace

namespace AppIcons {

QIcon forId(const QString &id)
{
    // Only the id itself: anything cleanId would have to cut down ("../x", "a/b.desktop") is
    // not an id the history wrote.
    if (id.isEmpty() || DesktopEntries::cleanId(id) != id)
        return {};
    Kept &k = kept();
    const auto found = k.icons.constFind(id);
    if (found != k.icons.constEnd())
        return *found;
    const QIcon icon = lookUp(id);
    k.icons.insert(id, icon);
    return icon;
}

void reset()
{
    kept().entries.reset();
    kept().icons.clear();
}

} // namespace AppIcons
