#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;

// Closes a descriptor when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

int openRetrying(const QByteArray &name, int flags)
{
    int fd = -1;
    do
        fd = ::open(name.constData(), flags);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool isMine(const struct stat &info)
{
    return info.st_uid == ::geteuid();
}

// mkdir -p with every folder it makes private from the start, so a loose umask never shows.
int makeFolders(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), folderMode) == 0)
        return 0;
    int error = errno;
    if (error == ENOENT) {
        const QString parent = QFileInfo(path).path();
        if (parent == path || parent.isEmpty())
            return ENOENT;
        if (const int parentError = makeFolders(parent))
            return parentError;
        if (::mkdir(name.constData(), folderMode) == 0)
            return 0;
        error = errno;
    }
    if (error == EEXIST) {
        struct stat info = {};
        if (::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            return 0;
        return ENOTDIR;
    }
    return error;
}

} // namespace

namespace RegularFile {

Read read(const QString &path, QByteArray *bytes, qint64 limit)
{
    const QByteArray name = QFile::encodeName(path);
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    const Descriptor fd(openRetrying(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno != ENOENT && errno != ENOTDIR)
            return Read::refused;
        // A link that leads nowhere still stands in the file's place.
        struct stat link = {};
        return ::lstat(name.constData(), &link) == 0 ? Read::refused : Read::missing;
    }
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > limit)
        return Read::refused;

    // The size is only a hint: the file may grow while it is read, never past the limit.
    QByteArray data;
    data.resize(qsizetype(std::min<qint64>(limit + 1, std::max<qint64>(info.st_size + 1, 4096))));
    qint64 total = 0;
    while (total <= limit) {
        if (total == data.size())
            data.resize(qsizetype(std::min<qint64>(limit + 1, total * 2)));
        const ssize_t n = ::read(fd.get(), data.data() + total, size_t(data.size() - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Read::refused;
        }
        if (n == 0)
            break;
        total += n;
    }
    if (total > limit)
        return Read::refused;
    data.truncate(qsizetype(total));
    *bytes = std::move(data);
    return Read::read;
}

bool isRegular(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool makePrivateFolder(const QString &path, QString *error)
{
    const QString clean = QDir::cleanPath(path);
    if (const int failure = makeFolders(clean)) {
        if (error)
            *error = qt_error_string(failure);
        return false;
    }
    // An existing folder may have been made by something else, or under a loose umask.
    const Descriptor fd(openRetrying(QFile::encodeName(clean), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info = {};
    if (fd.valid() && ::fstat(fd.get(), &info) == 0 && isMine(info) && (info.st_mode & 07777) != folderMode)
        ::fchmod(fd.get(), folderMode);
    return true;
}

void makePrivate(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::lstat(name.constData(), &info) != 0 || !isMine(info))
        return;
    if (S_ISDIR(info.st_mode) && (info.st_mode & 07777) != folderMode)
        ::chmod(name.constData(), folderMode);
    else if (S_ISREG(info.st_mode) && (info.st_mode & 07777) != fileMode)
        ::chmod(name.constData(), fileMode);
}

void makePrivateWithFiles(const QString &folder)
{
    // The folder itself is not followed either: a link named like Zy's folder may lead anywhere,
    // even to the home folder, whose files must keep their modes.
    const Descriptor fd(
        openRetrying(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info = {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !isMine(info))
        return;
    if ((info.st_mode & 07777) != folderMode && ::fchmod(fd.get(), folderMode) != 0)
        return;

    const int copy = ::dup(fd.get());
    DIR *dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return;
    }
    // Once the folder is the user's alone, nobody else can swap an entry between the look and
    // the change.
    while (const dirent *entry = ::readdir(dir)) {
        const char *entryName = entry->d_name;
        struct stat file = {};
        if (::fstatat(fd.get(), entryName, &file, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(file.st_mode) && isMine(file) && (file.st_mode & 07777) != fileMode)
            ::fchmodat(fd.get(), entryName, fileMode, 0);
    }
    ::closedir(dir);
}

} // namespace RegularFile
