#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The freedesktop icon theme lookup, done by Zy itself so that no icon path is ever handed to a
// library that opens it: the theme named first, the themes it inherits (each once, however the
// indexes loop), then hicolor; in each theme, the name and the names cut at their last "-"
// ("piped-beta", then "piped"); in each theme, the folders its index.theme lists, under every
// root: first those made for the size and scale asked for (a folder's Scale, 1 when absent,
// must be the scale), then the others, closest pixel size first. After every theme, the
// unthemed pictures: each name directly in the roots, then in the pixmaps folders. It answers
// the files that stand there, in that order, without opening any of them: the caller reads
// each through RegularFile::read and takes the first that is a picture. Only index.theme files
// are read here, the same way, and only their first maxFolders folders are looked in. Folder
// listings and indexes are kept until the object goes.
class IconTheme
{
public:
    // A theme's index is a few hundred folders at most (tens of KB): a larger index is no
    // theme's, and the folders past maxFolders are not looked in.
    static constexpr qint64 maxIndexBytes = 256 * 1024;
    static constexpr int maxFolders = 1024;
    // Themes followed through Inherits.
    static constexpr int maxThemes = 16;
    // An index's sizes and thresholds are taken as at most maxSide pixels and its scales as at
    // most maxScale (no screen has more), so that reckoning with them cannot overflow; sizes and
    // scales asked for are bounded the same way.
    static constexpr int maxSide = 4096;
    static constexpr int maxScale = 16;

    // `roots` hold the theme folders (~/.icons, <data>/icons), `pixmapRoots` the loose pictures.
    IconTheme(QStringList themes, QStringList roots, QStringList pixmapRoots);

    // The files that may be the icon for `name` at `size` pixels drawn at `scale` (the device
    // pixel ratio, 1 on a plain screen), best first.
    QStringList candidates(const QString &name, int size, int scale = 1);

    // The theme folders of the desktop: ~/.icons, then icons/ in each data folder
    // ($XDG_DATA_HOME, then $XDG_DATA_DIRS).
    static QStringList defaultRoots();
    // The loose pictures: pixmaps/ in each data folder.
    static QStringList defaultPixmapRoots();

private:
    struct Folder
    {
        QString path; // relative to the theme's folder
        int size = 0;
        int minSize = 0;
        int maxSize = 0;
        int threshold = 2;
        int scale = 1;
        enum class Type { fixed, scalable, threshold } type = Type::threshold;

        // Whether the folder is made for that size at that scale.
        bool matches(int wanted, int wantedScale) const;
        // How far its pictures are from the pixels wanted, the scales counted.
        int distance(int wanted, int wantedScale) const;
    };
    struct Theme
    {
        QList<Folder> folders;
        QStringList inherits;
    };

    // The theme's index from the first root that has a readable one; nothing when none has.
    const std::optional<Theme> &theme(const QString &name);
    // The names of the files directly in a folder (none when it is missing).
    const QSet<QString> &listing(const QString &folder);
    QStringList chain();

    QStringList m_themes;
    QStringList m_roots;
    QStringList m_pixmapRoots;
    QHash<QString, std::optional<Theme>> m_indexes;
    QHash<QString, QSet<QString>> m_listings;
    QStringList m_chain;
};
