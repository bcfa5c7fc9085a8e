#include "platform/PointerThemes.h"

#include "platform/Processes.h"
#include "platform/linux/OwnFolder.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char linksName[] = "zy-cursors";

// The folders directly in `folder` (a link to one counts, as the library follows it), hidden ones
// too; none when it cannot be read.
std::vector<std::string> foldersIn(const std::string &folder)
{
    std::vector<std::string> names;
    int fd = -1;
    do
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat info = {};
        if (name != "." && name != ".." && ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0
            && S_ISDIR(info.st_mode))
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

} // namespace

namespace PointerThemes {

QString linksFolder(const QString &runtime)
{
    return runtime + QLatin1Char('/') + QLatin1String(linksName);
}

std::function<void()> prepare()
{
    if (!qEnvironmentVariableIsEmpty("XCURSOR_PATH"))
        return {};
    // Only a folder Zy made (or made before) holds the links: anything else at its name leaves the
    // library to look in the home itself.
    const OwnFolder links = OwnFolder::runtime().folder(linksName);
    if (!links.isValid())
        return {};
    // The library's own list, with the user's folder (`~/.icons`) in Zy's place.
    qputenv("XCURSOR_PATH", QByteArray::fromStdString(links.path()) + ":/usr/share/icons:/usr/share/pixmaps");
    Processes::keepFromPrograms(QStringLiteral("XCURSOR_PATH"));
    const std::string own = QFile::encodeName(QDir::homePath() + QStringLiteral("/.icons")).toStdString();
    // A shape loaded before this is done comes from the system's themes for the run.
    return [own, links] {
        const std::vector<std::string> themes = foldersIn(own);
        // Links to themes no longer there go; the others are made again, to where they are now.
        // Only links are Zy's: anything else in the folder stays.
        for (const auto &[name, target] : links.links()) {
            if (std::find(themes.cbegin(), themes.cend(), name) == themes.cend() || target != own + '/' + name)
                links.removeLink(name);
        }
        for (const std::string &theme : themes)
            links.makeLink(theme, own + '/' + theme);
    };
}

} // namespace PointerThemes
