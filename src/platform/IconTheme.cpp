#include "platform/IconTheme.h"

#include "platform/RegularFile.h"

#include <QDir>

#include <algorithm>
#include <cstdlib>

namespace {

const char *const extensions[] = { ".png", ".svg", ".xpm" };

// The groups and keys of an index file: [group] lines and key=value lines.
QHash<QString, QHash<QString, QString>> groupsOf(const QByteArray &bytes)
{
    QHash<QString, QHash<QString, QString>> groups;
    QString group;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            group = QString::fromUtf8(line.mid(1, line.size() - 2));
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0 || group.isEmpty())
            continue;
        groups[group].insert(
            QString::fromUtf8(line.left(equals).trimmed()), QString::fromUtf8(line.mid(equals + 1).trimmed()));
    }
    return groups;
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

int IconTheme::Folder::distance(int wanted) const
{
    switch (type) {
    case Type::fixed:
        return std::abs(size - wanted);
    case Type::scalable:
        if (wanted < minSize)
            return minSize - wanted;
        if (wanted > maxSize)
            return wanted - maxSize;
        return 0;
    case Type::threshold:
        if (wanted < size - threshold)
            return size - threshold - wanted;
        if (wanted > size + threshold)
            return wanted - size - threshold;
        return 0;
    }
    return 0;
}

IconTheme::IconTheme(QStringList themes, QStringList roots, QStringList pixmapRoots)
    : m_themes(std::move(themes))
    , m_roots(std::move(roots))
    , m_pixmapRoots(std::move(pixmapRoots))
{ }

const std::optional<IconTheme::Theme> &IconTheme::theme(const QString &name)
{
    const auto known = m_indexes.constFind(name);
    if (known != m_indexes.cend())
        return *known;
    std::optional<Theme> found;
    for (const QString &root : m_roots) {
        QByteArray bytes;
        if (RegularFile::read(root + QLatin1Char('/') + name + QStringLiteral("/index.theme"), &bytes, maxIndexBytes)
            != RegularFile::Read::read)
            continue;
        const QHash<QString, QHash<QString, QString>> groups = groupsOf(bytes);
        const QHash<QString, QString> head = groups.value(QStringLiteral("Icon Theme"));
        Theme theme;
        theme.inherits = listOf(head.value(QStringLiteral("Inherits")));
        for (const QString &path : listOf(head.value(QStringLiteral("Directories")))
                + listOf(head.value(QStringLiteral("ScaledDirectories")))) {
            const QHash<QString, QString> keys = groups.value(path);
            Folder folder;
            folder.path = path;
            folder.size = keys.value(QStringLiteral("Size")).toInt();
            if (folder.size <= 0)
                continue;
            folder.minSize = keys.value(QStringLiteral("MinSize"), QString::number(folder.size)).toInt();
            folder.maxSize = keys.value(QStringLiteral("MaxSize"), QString::number(folder.size)).toInt();
            folder.threshold = keys.value(QStringLiteral("Threshold"), QStringLiteral("2")).toInt();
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
    if (!m_chain.isEmpty())
        return m_chain;
    QStringList order;
    QStringList waiting = m_themes;
    while (!waiting.isEmpty() && order.size() < maxThemes) {
        const QString name = waiting.takeFirst();
        if (name.isEmpty() || order.contains(name) || name == QLatin1String("hicolor")
            || name.contains(QLatin1Char('/')))
            continue;
        order << name;
        if (const std::optional<Theme> &found = theme(name))
            waiting = found->inherits + waiting;
    }
    order << QStringLiteral("hicolor");
    m_chain = order;
    return m_chain;
}

QStringList IconTheme::candidates(const QString &name, int size)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return {};
    QStringList names { name };
    for (QString cut = name; cut.lastIndexOf(QLatin1Char('-')) > 0;) {
        cut.truncate(cut.lastIndexOf(QLatin1Char('-')));
        names << cut;
    }

    QStringList found;
    for (const QString &themeName : chain()) {
        const std::optional<Theme> &theme = this->theme(themeName);
        if (!theme)
            continue;
        for (const QString &wanted : names) {
            struct Match
            {
                int distance;
                int order;
                QString path;
            };
            QList<Match> matches;
            for (const Folder &folder : theme->folders) {
                for (const QString &root : m_roots) {
                    const QString place = root + QLatin1Char('/') + themeName + QLatin1Char('/') + folder.path;
                    const QSet<QString> &files = listing(place);
                    for (const char *extension : extensions) {
                        const QString file = wanted + QLatin1String(extension);
                        if (files.contains(file))
                            matches.append(
                                { folder.distance(size), int(matches.size()), place + QLatin1Char('/') + file });
                    }
                }
            }
            std::stable_sort(
                matches.begin(), matches.end(), [](const Match &a, const Match &b) { return a.distance < b.distance; });
            for (const Match &match : matches)
                found << match.path;
        }
    }
    for (const QString &wanted : names) {
        for (const QString &root : m_pixmapRoots) {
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
