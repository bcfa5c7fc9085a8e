#include "platform/PointerThemes.h"

#include "platform/Processes.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <thread>

namespace PointerThemes {

QString linksFolder(const QString &runtime)
{
    return runtime + QStringLiteral("/zy-cursors");
}

void prepare()
{
    if (!qEnvironmentVariableIsEmpty("XCURSOR_PATH"))
        return;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime))
        return;
    const QString links = linksFolder(runtime);
    if (!RegularFile::makePrivateFolder(links))
        return;
    // The library's own list, with the user's folder (`~/.icons`) in Zy's place.
    qputenv("XCURSOR_PATH", QFile::encodeName(links + QStringLiteral(":/usr/share/icons:/usr/share/pixmaps")));
    Processes::keepFromPrograms(QStringLiteral("XCURSOR_PATH"));
    const QString own = QDir::homePath() + QStringLiteral("/.icons");
    // A shape loaded before this is done comes from the system's themes for the run. A disk that
    // never answers holds this thread alone; nothing waits for it.
    std::thread([own, links] {
        const QStringList themes = QDir(own).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        const QDir folder(links);
        // Links to themes no longer there go; the others are made again, to where they are now.
        for (const QString &old :
            folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (!themes.contains(old)
                || QFileInfo(folder.filePath(old)).symLinkTarget() != own + QLatin1Char('/') + old)
                QFile::remove(folder.filePath(old));
        }
        for (const QString &theme : themes)
            QFile::link(own + QLatin1Char('/') + theme, folder.filePath(theme));
    }).detach();
}

} // namespace PointerThemes
