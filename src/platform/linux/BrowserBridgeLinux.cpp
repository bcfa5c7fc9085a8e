#include "platform/linux/BrowserBridgeLinux.h"

#include <QHash>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <memory>

namespace {

// Enough for any real process table; a /proc that goes on beyond it is not read further.
constexpr int maxProcesses = 100000;
// The kernel keeps at most 15 bytes of a program name in "comm".
constexpr qsizetype commLength = 15;

const QHash<QString, QStringList> &namesByApp()
{
    static const QHash<QString, QStringList> table = [] {
        const QStringList chrome { QStringLiteral("chrome") };
        const QStringList chromium { QStringLiteral("chromium"), QStringLiteral("chromium-browser") };
        const QStringList brave { QStringLiteral("brave") };
        const QStringList edge { QStringLiteral("msedge") };
        const QStringList vivaldi { QStringLiteral("vivaldi-bin") };
        const QStringList opera { QStringLiteral("opera") };
        const QStringList firefox { QStringLiteral("firefox"), QStringLiteral("firefox-bin"),
            QStringLiteral("firefox-esr") };
        const QStringList zen { QStringLiteral("zen"), QStringLiteral("zen-bin") };
        const QStringList librewolf { QStringLiteral("librewolf") };
        // The Flatpak ids of Chrome, Brave and Vivaldi are their macOS ids.
        return QHash<QString, QStringList> {
            { QStringLiteral("google-chrome"), chrome },
            { QStringLiteral("google-chrome-beta"), chrome },
            { QStringLiteral("google-chrome-unstable"), chrome },
            { QStringLiteral("com.google.Chrome"), chrome },
            { QStringLiteral("chromium"), chromium },
            { QStringLiteral("chromium-browser"), chromium },
            { QStringLiteral("org.chromium.Chromium"), chromium },
            { QStringLiteral("brave-browser"), brave },
            { QStringLiteral("brave-browser-beta"), brave },
            { QStringLiteral("brave-browser-nightly"), brave },
            { QStringLiteral("com.brave.Browser"), brave },
            { QStringLiteral("microsoft-edge"), edge },
            { QStringLiteral("microsoft-edge-beta"), edge },
            { QStringLiteral("microsoft-edge-dev"), edge },
            { QStringLiteral("com.microsoft.Edge"), edge },
            { QStringLiteral("vivaldi-stable"), vivaldi },
            { QStringLiteral("vivaldi-snapshot"), vivaldi },
            { QStringLiteral("com.vivaldi.Vivaldi"), vivaldi },
            { QStringLiteral("opera"), opera },
            { QStringLiteral("com.opera.Opera"), opera },
            { QStringLiteral("firefox"), firefox },
            { QStringLiteral("firefox-esr"), firefox },
            { QStringLiteral("firefox-developer-edition"), firefox },
            { QStringLiteral("org.mozilla.firefox"), firefox },
            { QStringLiteral("org.mozilla.firefoxdeveloperedition"), firefox },
            { QStringLiteral("app.zen-browser.zen"), zen },
            { QStringLiteral("librewolf"), librewolf },
            { QStringLiteral("io.gitlab.librewolf-community"), librewolf },
        };
    }();
    return table;
}

// The short program name the kernel keeps for the process; empty when unreadable.
QString commOf(int procFd, const char *pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "%s/comm", pid);
    const int fd = ::openat(procFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::array<char, 64> buffer {};
    const ssize_t length = ::read(fd, buffer.data(), buffer.size() - 1);
    ::close(fd);
    if (length <= 0)
        return {};
    QString name = QString::fromLocal8Bit(buffer.data(), length);
    if (name.endsWith(QLatin1Char('\n')))
        name.chop(1);
    return name;
}

// The file name of the program the process runs; empty when it cannot be read (another
// user's process, a kernel thread).
QString executableOf(int procFd, const char *pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "%s/exe", pid);
    std::array<char, 4096> target {};
    const ssize_t length = ::readlinkat(procFd, path, target.data(), target.size() - 1);
    if (length <= 0)
        return {};
    QString file = QString::fromLocal8Bit(target.data(), length);
    // A program replaced by an update while it runs still counts as itself.
    const QLatin1String deleted(" (deleted)");
    if (file.endsWith(deleted))
        file.chop(deleted.size());
    return file.section(QLatin1Char('/'), -1);
}

bool isPid(const char *name)
{
    if (!*name)
        return false;
    for (const char *c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

} // namespace

QStringList BrowserBridgeLinux::processNames(const QString &appId)
{
    return namesByApp().value(appId);
}

bool BrowserBridgeLinux::isRunning(const QString &appId)
{
    const QStringList names = processNames(appId);
    if (names.isEmpty())
        return false;
    QStringList shortNames;
    for (const QString &name : names)
        shortNames.append(name.left(commLength));

    const std::unique_ptr<DIR, int (*)(DIR *)> proc(::opendir("/proc"), ::closedir);
    if (!proc)
        return false;
    const int procFd = ::dirfd(proc.get());
    const uid_t me = ::getuid();
    int seen = 0;
    while (const dirent *entry = ::readdir(proc.get())) {
        if (++seen > maxProcesses)
            break;
        if (!isPid(entry->d_name))
            continue;
        // Only the user's own browser counts: another account's is not theirs to read.
        struct stat info
        {
        };
        if (::fstatat(procFd, entry->d_name, &info, 0) != 0 || info.st_uid != me)
            continue;
        if (shortNames.contains(commOf(procFd, entry->d_name)))
            return true;
        const QString executable = executableOf(procFd, entry->d_name);
        if (!executable.isEmpty() && names.contains(executable))
            return true;
    }
    return false;
}

// There is no way into a browser's tabs yet: an accessibility-bus bridge will come later.
// Until then every browser is read from its window title only, and no tab is closed.
bool BrowserBridgeLinux::canRead(const QString &)
{
    return false;
}

BrowserBridge::TabRead BrowserBridgeLinux::frontTabHost(const QString &, qint32)
{
    return {};
}

bool BrowserBridgeLinux::closeFrontTab(const QString &, qint32)
{
    return false;
}

bool BrowserBridgeLinux::readingEnabled()
{
    return false;
}

bool BrowserBridgeLinux::enableReading()
{
    return false;
}

bool BrowserBridgeLinux::needsRestart(const QString &)
{
    return false;
}
