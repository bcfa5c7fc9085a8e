#include "dayviews/AppIcons.h"

#include "companion/views/AppIcon.h"
#include "platform/DesktopEntries.h"

#include <QCoreApplication>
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
    // Never torn down with the statics (an end through exit() runs them after Qt's own are gone):
    // the pictures go with the event loop's end.
    static Kept *const instance = [] {
        auto *made = new Kept;
        if (QCoreApplication *application = QCoreApplication::instance()) {
            QObject::connect(application, &QCoreApplication::aboutToQuit, application, [made] {
                made->icons.clear();
                made->entries.reset();
            });
        }
        return made;
    }();
    return *instance;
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
