#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>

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

// The folder part of a path in bytes, "." for a bare name.
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Where a write to the path lands: through every symbolic link to the file it leads to, which
// need not exist yet. Empty with ELOOP for a circle of links, and with errno for a link that
// cannot be read whole: the link itself must never be what is replaced.
QByteArray writeTarget(QByteArray path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info = {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        // One byte more than the longest target, so that a full buffer shows a cut one.
        QByteArray target(qsizetype(PATH_MAX) + 1, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return {};
        if (length == 0 || length >= target.size()) {
            errno = ENAMETOOLONG;
            return {};
        }
        target.truncate(qsizetype(length));
        path = target.startsWith('/') ? target : folderOf(path) + '/' + target;
    }
    errno = ELOOP;
    return {};
}

constexpr char temporaryMark[] = ".saving-";
constexpr int temporaryRandomLength = 6;

// ".<name>.saving-", the name shortened so that the whole fits the longest name a folder takes.
QByteArray temporaryPrefix(QByteArray base)
{
    const qsizetype room = NAME_MAX - 1 - qsizetype(sizeof temporaryMark - 1) - temporaryRandomLength;
    if (base.size() > room)
        base.truncate(room);
    return '.' + base + temporaryMark;
}

bool isTemporaryOf(const QByteArray &entry, const QByteArray &name)
{
    const QByteArray prefix = temporaryPrefix(name);
    if (entry.size() != prefix.size() + temporaryRandomLength || !entry.startsWith(prefix))
        return false;
    return std::all_of(entry.cend() - temporaryRandomLength, entry.cend(),
        [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// A new temporary file beside the target, made only by this call (never through a link), with
// the given mode less the umask. Answers the descriptor and sets `name`; -1 with errno.
int createTemporary(const QByteArray &target, mode_t mode, QByteArray *name)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray prefix = folderOf(target) + '/' + temporaryPrefix(target.mid(target.lastIndexOf('/') + 1));
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray candidate = prefix;
        for (int i = 0; i < temporaryRandomLength; ++i)
            candidate += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        int fd = -1;
        do
            fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            *name = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A regular file that takes nothing has no room left.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        at += n;
        left -= n;
    }
    return true;
}

RegularFile::Stamp stampFrom(const struct stat &info)
{
    return { quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec),
        qint64(info.st_mtim.tv_nsec) };
}

} // namespace

namespace RegularFile {

QString Stamp::keyFor(const QString &name) const
{
    return name + QLatin1Char('\n')
        + QStringLiteral("%1:%2:%3:%4.%5")
              .arg(device)
              .arg(inode)
              .arg(size)
              .arg(modifiedSeconds)
              .arg(modifiedNanoseconds);
}

Read read(const QString &path, QByteArray *bytes, qint64 limit, Stamp *stamp, int *systemError)
{
    const auto failed = [systemError](int code) {
        if (systemError)
            *systemError = code;
        return Read::refused;
    };
    if (systemError)
        *systemError = 0;
    const QByteArray name = QFile::encodeName(path);
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    const Descriptor fd(openRetrying(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        // A loop of links, a socket or a device without its driver is what stands there; any
        // other failure is the system's.
        if (errno == ELOOP || errno == ENXIO || errno == ENODEV)
            return Read::refused;
        if (errno != ENOENT && errno != ENOTDIR)
            return failed(errno);
        // A link that leads nowhere still stands in the file's place.
        struct stat link = {};
        return ::lstat(name.constData(), &link) == 0 ? Read::refused : Read::missing;
    }
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0)
        return failed(errno);
    if (limit < 0 || !S_ISREG(info.st_mode) || info.st_size > limit)
        return Read::refused;

    // The size is only a hint: the file may grow while it is read, never past the limit. One
    // byte past it shows a file that grew too large; the cap is kept in range even for the
    // largest limit.
    const qint64 cap = std::min<qint64>(limit, std::numeric_limits<qsizetype>::max() / 2 - 1) + 1;
    QByteArray data;
    data.resize(qsizetype(std::min<qint64>(cap, std::max<qint64>(info.st_size + 1, 4096))));
    qint64 total = 0;
    while (total < cap) {
        if (total == data.size())
            data.resize(qsizetype(std::min<qint64>(cap, total * 2)));
        const ssize_t n = ::read(fd.get(), data.data() + total, size_t(data.size() - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(errno);
        }
        if (n == 0)
            break;
        total += n;
    }
    if (total >= cap)
        return Read::refused;
    data.truncate(qsizetype(total));
    *bytes = std::move(data);
    if (stamp)
        *stamp = stampFrom(info);
    return Read::read;
}

std::optional<Stamp> stampOf(const QString &path, bool *regular)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    if (regular)
        *regular = S_ISREG(info.st_mode);
    return stampFrom(info);
}

bool isRegular(const QString &path)
{
    bool regular = false;
    return stampOf(path, &regular) && regular;
}

bool makePrivateFolder(const QString &path, QString *error, int *systemError)
{
    const QString clean = QDir::cleanPath(path);
    if (const int failure = makeFolders(clean)) {
        if (error)
            *error = qt_error_string(failure);
        if (systemError)
            *systemError = failure;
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

    // Close-on-exec like every descriptor Zy opens: a process started meanwhile gets none.
    const int copy = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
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

bool writeWhole(const QString &path, const QByteArray &bytes, Access access, QString *error, int *systemError,
    const Placing *placing)
{
    const auto fail = [error, systemError](int code) {
        if (error)
            *error = qt_error_string(code);
        if (systemError)
            *systemError = code;
        return false;
    };
    const QByteArray target = writeTarget(QFile::encodeName(path));
    if (target.isEmpty())
        return fail(errno ? errno : ENOENT);

    // Zy's own files are the user's alone whatever the umask; anything else keeps the old
    // file's mode, and a new one gets what the umask lets through.
    mode_t mode = fileMode;
    bool setMode = true;
    if (access == Access::ordinary) {
        struct stat old = {};
        setMode = ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
        mode = setMode ? mode_t(old.st_mode & 07777) : 0666;
    }
    const auto mayGoOn = [placing] { return !placing || !placing->mayGoOn || placing->mayGoOn(); };
    if (!mayGoOn())
        return fail(ECANCELED);
    QByteArray temporary;
    const int fd = createTemporary(target, access == Access::ordinary ? mode & 0666 : fileMode, &temporary);
    if (fd < 0)
        return fail(errno);

    // Every step is checked: a full disk may only show at the flush or even at the close, and
    // then the old file must stay where it is.
    bool written = writeAll(fd, bytes);
    if (written && setMode)
        written = ::fchmod(fd, mode) == 0;
    int failure = written ? 0 : errno;
    if (written && !mayGoOn()) {
        written = false;
        failure = ECANCELED;
    }
    if (written && ::fsync(fd) != 0 && errno != EINVAL) {
        written = false;
        failure = errno;
    }
    if (::close(fd) != 0 && written && errno != EINTR) {
        written = false;
        failure = errno;
    }
    if (written && placing && placing->mayPlace && !placing->mayPlace()) {
        written = false;
        failure = ECANCELED;
    } else if (written) {
        written = ::rename(temporary.constData(), target.constData()) == 0;
        failure = written ? 0 : errno;
        if (placing && placing->placed)
            placing->placed(written);
    }
    if (!written) {
        ::unlink(temporary.constData());
        return fail(failure ? failure : EIO);
    }
    // The new name is only safe from a power cut once the folder that holds it is on the disk
    // too. A folder that cannot be opened for reading cannot be synced. A failed sync does not
    // undo the write: the file is in its place and reads back as written, so it is told but
    // counts as written.
    const Descriptor folder(openRetrying(folderOf(target), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid() && ::fsync(folder.get()) != 0 && errno != EINVAL)
        fail(errno);
    return true;
}

bool isTemporaryNameOf(const QString &fileName, const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/'))
        && isTemporaryOf(QFile::encodeName(fileName), QFile::encodeName(name));
}

void removeTemporaryFiles(const QString &folder, const QStringList &names)
{
    QList<QByteArray> known;
    for (const QString &name : names) {
        if (!name.isEmpty() && !name.contains(QLatin1Char('/')))
            known << QFile::encodeName(name);
    }
    // Like makePrivateWithFiles: a link named like Zy's folder may lead anywhere.
    const Descriptor fd(
        openRetrying(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (known.isEmpty() || !fd.valid())
        return;
    // Close-on-exec like every descriptor Zy opens: a process started meanwhile gets none.
    const int copy = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
    DIR *dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (std::none_of(known.cbegin(), known.cend(),
                [&entryName](const QByteArray &name) { return isTemporaryOf(entryName, name); }))
            continue;
        struct stat file = {};
        if (::fstatat(fd.get(), entry->d_name, &file, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(file.st_mode)
            && isMine(file))
            ::unlinkat(fd.get(), entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace RegularFile
