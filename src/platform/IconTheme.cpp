/*
 * Turns an icon name into an ordered list of picture paths, working from two caches that fill as
 * they are asked for: parsed theme indexes and folder listings. A request first fixes the order of
 * themes, which loads their indexes, then tries each name against the folders of each theme and
 * ranks what it finds, and last looks at the loose pictures. The public path functions only supply
 * roots to construct with. The lookups write to the caches without a lock, so one object must not
 * be used from two threads at once.
 */
#include "platform/IconTheme.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>

namespace {

// This order breaks ties: of two files alike in folder and name, the .png comes before the .svg,
// and that before the .xpm.
const char *const extensions[] = { ".png", ".svg", ".xpm" };

// The groups and keys of an index file: [group] lines and key=value lines; only the groups
// `wanted` names when it is given.
QHash<QString, QHash<QString, QString>> groupsOf(const QByteArray &bytes, const QSet<QString> *wanted = nullptr)
{
    QHash<QString, QHash<QString, QString>> groups;
    QString group;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            // A group that is not wanted leaves the name empty, and the test for an empty group
            // below then drops its keys until the next header. Keys standing before the first
            // header go the same way.
            group = QString::fromUtf8(line.mid(1, line.size() - 2));
            if (wanted && !wanted->contains(group))
                group.clear();
            continue;
        }
        // A line without "=" or with nothing before it is no key. Only the first "=" splits, so a
        // value may hold more of them.
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0 || group.isEmpty())
            continue;
        // A key given twice keeps its last value, and a group that appears twice is merged into
        // one.
        groups[group].insert(
            QString::fromUtf8(line.left(equals).trimmed()), QString::fromUtf8(line.mid(equals + 1).trimmed()));
    }
    return groups;
}

// A number of the index, within [low, high]; `fallback` when it is no number.
int boundedNumber(const QString &value, int fallback, int low, int high)
{
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // The fallback is clamped as well. With a range of 0 to 4096, "9000" gives 4096, while "48px",
    // or a number too long for 64 bits, gives the fallback.
    return int(std::clamp<qlonglong>(ok ? number : fallback, low, high));
}

QStringList listOf(const QString &value)
{
    QStringList items;
    for (const QString &item : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = item.trimmed();
        // A folder or theme name, never a way out of the theme.
        if (!trimmed.isEmpty() && !trimmed.contains(QLatin1String("..")) && !trimmed.startsWith(QLatin1Char('/')))
            items << trimmed;
    }
    return items;
}

} // namespace

bool IconTheme::Folder::matches(int wanted, int wantedScale) const
{
    if (scale != wantedScale)
        return false;
    // Sizes are compared before scaling, as the scales are equal here. A threshold folder of size
    // 48 with threshold 2 takes 46 to 50.
    switch (type) {
    case Type::fixed:
        return size == wanted;
    case Type::scalable:
        return minSize <= wanted && wanted <= maxSize;
    case Type::threshold:
        return size - threshold <= wanted && wanted <= size + threshold;
    }
    return false;
}

int IconTheme::Folder::distance(int wanted, int wantedScale) const
{
    // Works in real pixels, so folders of different scales compare: 24 wanted at scale 2 is 48
    // pixels, and a fixed folder of size 48 at scale 1 is at distance 0 although it does not
    // match. The bounds on sizes and scales keep these products well inside an int.
    const int pixels = wanted * wantedScale;
    const auto outside = [pixels](int low, int high) {
        if (pixels < low)
            return low - pixels;
        if (pixels > high)
            return pixels - high;
        return 0;
    };
    switch (type) {
    case Type::fixed:
        return std::abs(size * scale - pixels);
    case Type::scalable:
        return outside(minSize * scale, maxSize * scale);
    case Type::threshold:
        return outside((size - threshold) * scale, (size + threshold) * scale);
    }
    return 0;
}

QStringList IconTheme::defaultRoots()
{
    QStringList roots { QDir::homePath() + QStringLiteral("/.icons") };
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        roots << data + QStringLiteral("/icons");
    roots.removeDuplicates();
    return roots;
}

QStringList IconTheme::defaultPixmapRoots()
{
    QStringList roots;
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        roots << data + QStringLiteral("/pixmaps");
    roots.removeDuplicates();
    return roots;
}

IconTheme::IconTheme(QStringList themes, QStringList roots, QStringList pixmapRoots)
    : m_themes(std::move(themes))
    , m_roots(std::move(roots))
    , m_pixmapRoots(std::move(pixmapRoots))
{ }

// The reference points into the cache, and a later call that inserts another theme may move the
// entries, so use it before asking for the next theme.
const std::optional<IconTheme::Theme> &IconTheme::theme(const QString &name)
{
    // A theme that was not found is kept too, as an empty entry, so its absence costs the disk
    // reads only once.
    const auto known = m_indexes.constFind(name);
    if (known != m_indexes.cend())
        return *known;
    std::optional<Theme> found;
    for (const QString &root : m_roots) {
        QByteArray bytes;
        if (RegularFile::read(root + QLatin1Char('/') + name + QStringLiteral("/index.theme"), &bytes, maxIndexBytes)
            != RegularFile::Read::read)
            continue;
        // The head first, then only the groups of the folders looked in.
        const QSet<QString> headOnly { QStringLiteral("Icon Theme") };
        const QHash<QString, QString> head = groupsOf(bytes, &headOnly).value(QStringLiteral("Icon Theme"));
        Theme theme;
        theme.inherits = listOf(head.value(QStringLiteral("Inherits")));
        // The cap counts both lists together, so the scaled folders, standing last, are the first
        // to be cut.
        const QStringList paths = (listOf(head.value(QStringLiteral("Directories")))
            + listOf(head.value(QStringLiteral("ScaledDirectories"))))
                                      .mid(0, maxFolders);
        const QSet<QString> wanted(paths.cbegin(), paths.cend());
        const QHash<QString, QHash<QString, QString>> groups = groupsOf(bytes, &wanted);
        for (const QString &path : paths) {
            const QHash<QString, QString> keys = groups.value(path);
            Folder folder;
            folder.path = path;
            folder.size = boundedNumber(keys.value(QStringLiteral("Size")), 0, 0, maxSide);
            // A listed folder with no group of its own, or no usable Size, ends up with 0 here and
            // is left out.
            if (folder.size <= 0)
                continue;
            // Without MinSize and MaxSize both fall back to Size, so a scalable folder then
            // matches that one size only.
            folder.minSize = boundedNumber(keys.value(QStringLiteral("MinSize")), folder.size, 0, maxSide);
            folder.maxSize = boundedNumber(keys.value(QStringLiteral("MaxSize")), folder.size, 0, maxSide);
            folder.threshold = boundedNumber(keys.value(QStringLiteral("Threshold")), 2, 0, maxSide);
            folder.scale = boundedNumber(keys.value(QStringLiteral("Scale")), 1, 1, maxScale);
            const QString type = keys.value(QStringLiteral("Type"), QStringLiteral("Threshold"));
            folder.type = type == QLatin1String("Fixed") ? Folder::Type::fixed
                : type == QLatin1String("Scalable")      ? Folder::Type::scalable
                                                         : Folder::Type::threshold;
            theme.folders << folder;
        }
        found = std::move(theme);
        break;
    }
    return *m_indexes.insert(name, std::move(found));
}

// A missing folder gives an empty set, which is cached like the others. As with the indexes, the
// reference is good only until the next insertion.
const QSet<QString> &IconTheme::listing(const QString &folder)
{
    const auto known = m_listings.constFind(folder);
    if (known != m_listings.cend())
        return *known;
    // Listing opens the folder alone, never a file in it.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    return *m_listings.insert(folder, QSet<QString>(names.cbegin(), names.cend()));
}

QStringList IconTheme::chain()
{
    // An empty list means not worked out yet: a finished chain holds at least hicolor.
    if (!m_chain.isEmpty())
        return m_chain;
    QStringList order;
    QStringList waiting = m_themes;
    while (!waiting.isEmpty() && order.size() < maxThemes) {
        const QString name = waiting.takeFirst();
        // hicolor is passed over wherever it is named, because it is added once at the very end,
        // outside the limit of maxThemes.
        if (name.isEmpty() || order.contains(name) || name == QLatin1String("hicolor")
            || name.contains(QLatin1Char('/')))
            continue;
        order << name;
        // Parents go in front of what still waits, so the walk is depth first: with themes A and
        // B, where A inherits C and D, the order is A, C, D, B, hicolor. A theme without an index
        // stays in the order and is skipped by the lookup.
        if (const std::optional<Theme> &found = theme(name))
            waiting = found->inherits + waiting;
    }
    order << QStringLiteral("hicolor");
    m_chain = order;
    return m_chain;
}

QStringList IconTheme::candidates(const QString &name, int size, int scale)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return {};
    scale = std::clamp(scale, 1, maxScale);
    size = std::clamp(size, 1, maxSide);
    QStringList names { name };
    // Stops at a "-" in first place, so no empty name arises. "a-b-c" gives "a-b-c", "a-b" and
    // "a".
    for (QString cut = name; cut.lastIndexOf(QLatin1Char('-')) > 0;) {
        cut.truncate(cut.lastIndexOf(QLatin1Char('-')));
        names << cut;
    }

    QStringList found;
    for (const QString &themeName : chain()) {
        const std::optional<Theme> &theme = this->theme(themeName);
        if (!theme)
            continue;
        // Names are tried inside each theme, so a shortened name in an earlier theme comes before
        // the full name in a later one.
        for (const QString &wanted : names) {
            struct Match
            {
                bool made; // the folder is made for this size at this scale
                int distance;
                QString path;
            };
            QList<Match> matches;
            for (const Folder &folder : theme->folders) {
                // The index came from one root, but its folders are looked for under each of them,
                // so pictures added in another root count too.
                for (const QString &root : m_roots) {
                    const QString place = root + QLatin1Char('/') + themeName + QLatin1Char('/') + folder.path;
                    const QSet<QString> &files = listing(place);
                    for (const char *extension : extensions) {
                        const QString file = wanted + QLatin1String(extension);
                        if (files.contains(file))
                            matches.append({ folder.matches(size, scale), folder.distance(size, scale),
                                place + QLatin1Char('/') + file });
                    }
                }
            }
            // The sort must be stable: equal matches keep the order of the index, then of the
            // roots, then of the extensions. For 48 pixels, fixed folders of 32 and 64 are both 16
            // away, and the one listed first wins.
            std::stable_sort(matches.begin(), matches.end(), [](const Match &a, const Match &b) {
                // Distance alone would not do: for 48 at scale 1, a folder of 24 at scale 2 is
                // also at distance 0, yet must follow one made for 48.
                if (a.made != b.made)
                    return a.made;
                return a.distance < b.distance;
            });
            for (const Match &match : matches)
                found << match.path;
        }
    }
    // Unthemed: directly in each theme root, then in the pixmaps folders.
    for (const QString &wanted : names) {
        // Here the name is the outer loop, so the full name in a pixmaps folder comes before a
        // shortened one in a theme root. No size is known for these files, so nothing is sorted.
        for (const QString &root : m_roots + m_pixmapRoots) {
            const QSet<QString> &files = listing(root);
            for (const char *extension : extensions) {
                const QString file = wanted + QLatin1String(extension);
                if (files.contains(file))
                    found << root + QLatin1Char('/') + file;
            }
        }
    }
    return found;
}
