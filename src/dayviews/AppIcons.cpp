#include "dayviews/AppIcons.h"

#include "companion/views/AppIcon.h"
#include "platform/DesktopEntries.h"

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

QIcon lookUp(const QString &id, bool *putOff)
{
    Kept &k = kept();
    if (!k.entries)
        k.entries = std::make_unique<DesktopEntries>();
    const std::optional<DesktopEntry> entry = k.entries->entry(id);
    if (!entry || entry->path.isEmpty()) {
        // Not known yet while the entries are still being read.
        if (!entry && !k.entries->settled())
            *putOff = true;
        return {};
    }
    // The desktop file is read again, on the icons' own thread.
    return AppIcon::fromDesktopFile(entry->path, putOff);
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
    bool putOff = false;
    const QIcon icon = lookUp(id, &putOff);
    if (!putOff)
        k.icons.insert(id, icon);
    return icon;
}

void reset()
{
    kept().entries.reset();
    kept().icons.clear();
}

} // namespace AppIcons
