/*
 * Keeps files, folders and symbolic links inside directories that belong to the current user
 * alone, working from an open directory descriptor instead of a path. A folder comes from at() or
 * runtime(), and folder() steps into one below it; each gives an empty OwnFolder when a check
 * fails, and on that the other methods fail or return nothing. Names are resolved relative to the
 * held descriptor, so renaming the directory does not redirect later calls. file() yields the
 * identity that replace() later requires. readSmallFile() stands apart and takes a plain path.
 */
#include "platform/linux/OwnFolder.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Owns one directory descriptor and closes it on destruction. Copying is deleted because two
// owners would close the same number twice, the second time perhaps hitting an unrelated file.
class OwnFolder::Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    ~Descriptor() { ::close(m_fd); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }

private:
    int m_fd;
};

namespace {

constexpr mode_t ownFolderMode = 0700;
constexpr mode_t ownFileMode = 0600;

// Repeats a system call interrupted by a signal. The callable must return a negative value and set
// errno on failure; other errors go back to the caller with errno intact.
int retryingCall(const auto &call)
{
    int result = -1;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

// The mode must match exactly, set-id and sticky bits included: for 0700, both 0750 and 01700 are
// refused.
bool isOwnEntry(const struct stat &info, mode_t type, mode_t mode)
{
    return (info.st_mode & S_IFMT) == type && info.st_uid == ::geteuid() && (info.st_mode & 07777) == mode;
}

// A write may take only part of the data: if 4 of 10 bytes go out, the next round starts at offset
// 4 with 6 left. A return of 0 counts as failure, since retrying it could loop forever.
bool writeAllBytes(int fd, const std::string &bytes)
{
    const char *at = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        left -= size_t(n);
    }
    return true;
}

// A new file at a name nobody uses, beside `name`, made by this call alone; -1 when none could be.
// The folder is the user's alone, so the names need not be hard to guess: a name taken is skipped.
int createBeside(int folder, const std::string &name, std::string *made)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The counter makes seeds differ between calls in one process even when the clock reads the
    // same.
    static std::atomic<unsigned> calls = 0;
    struct timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::minstd_rand next(unsigned(now.tv_nsec) ^ unsigned(::getpid()) ^ (calls++ << 20));
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For the name "table" this gives something like ".table.new-aB3xYz".
        std::string candidate = '.' + name + ".new-";
        for (int i = 0; i < 6; ++i)
            candidate += letters[next() % (sizeof letters - 1)];
        const int fd = retryingCall([&] {
            return ::openat(
                folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ownFileMode);
        });
        if (fd >= 0) {
            *made = candidate;
            return fd;
        }
        // Only a taken name is worth another attempt; a full disk or a missing permission would
        // fail the same way each time.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

OwnFolder OwnFolder::at(const std::string &path)
{
    OwnFolder folder;
    if (path.empty() || path.front() != '/')
        return folder;
    const int fd = retryingCall([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0)
        return folder;
    // Wrapped before the checks, so that the early return below closes it. The checks use fstat on
    // the open descriptor, so what is judged is the very directory that is kept.
    auto descriptor = std::make_shared<const Descriptor>(fd);
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !isOwnEntry(info, S_IFDIR, ownFolderMode))
        return folder;
    folder.m_fd = std::move(descriptor);
    folder.m_path = path;
    return folder;
}

OwnFolder OwnFolder::runtime()
{
    const char *path = std::getenv("XDG_RUNTIME_DIR");
    return at(path ? std::string(path) : std::string());
}

OwnFolder OwnFolder::folder(const std::string &name) const
{
    OwnFolder inside;
    if (!m_fd || name.empty() || name.find('/') != std::string::npos)
        return inside;
    // An existing entry is no error here, but it has to pass the ownership and mode check below;
    // its mode is not repaired. Only a folder made by this call is, as when a umask of 0277 leaves
    // 0500.
    const bool made = ::mkdirat(m_fd->get(), name.c_str(), ownFolderMode) == 0;
    if (!made && errno != EEXIST)
        return inside;
    const int fd = retryingCall(
        [&] { return ::openat(m_fd->get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
    if (fd < 0)
        return inside;
    auto descriptor = std::make_shared<const Descriptor>(fd);
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return inside;
    // One made just now is Zy's: a tight umask may have taken bits from it.
    if (made && info.st_uid == ::geteuid() && (info.st_mode & 07777) != ownFolderMode
        && ::fchmod(fd, ownFolderMode) == 0)
        info.st_mode = (info.st_mode & ~mode_t(07777)) | ownFolderMode;
    if (!isOwnEntry(info, S_IFDIR, ownFolderMode))
        return inside;
    inside.m_fd = std::move(descriptor);
    inside.m_path = m_path + '/' + name;
    return inside;
}

// Creates the file with the given bytes, or accepts one already there and leaves its contents
// alone, ignoring the bytes. With a non-null descriptor pointer the caller must close what it
// receives: read-write and positioned after the bytes for a new file, read-only and at the start
// for an existing one. On failure the pointer's target is not touched.
std::optional<OwnFolder::FileId> OwnFolder::file(
    const std::string &name, const std::string &bytes, int *descriptor) const
{
    if (!m_fd || name.empty() || name.find('/') != std::string::npos)
        return std::nullopt;
    const auto handOut = [descriptor](int fd) {
        if (descriptor)
            *descriptor = fd;
        else
            ::close(fd);
    };
    int fd = retryingCall([&] {
        return ::openat(m_fd->get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ownFileMode);
    });
    struct stat info = {};
    if (fd >= 0) {
        const bool written = ::fchmod(fd, ownFileMode) == 0 && writeAllBytes(fd, bytes) && ::fstat(fd, &info) == 0;
        // A partly written file must not stay, or the next call would accept it as an existing
        // one.
        if (!written) {
            ::close(fd);
            ::unlinkat(m_fd->get(), name.c_str(), 0);
            return std::nullopt;
        }
        handOut(fd);
        return FileId { info.st_dev, info.st_ino };
    }
    if (errno != EEXIST)
        return std::nullopt;
    // Without O_NONBLOCK, opening a named pipe put there would wait for a writer.
    fd = retryingCall(
        [&] { return ::openat(m_fd->get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0)
        return std::nullopt;
    // A link count above 1 means the same file is also reachable under another name, so it is
    // refused.
    const bool own = ::fstat(fd, &info) == 0 && isOwnEntry(info, S_IFREG, ownFileMode) && info.st_nlink == 1;
    if (!own) {
        ::close(fd);
        return std::nullopt;
    }
    handOut(fd);
    return FileId { info.st_dev, info.st_ino };
}

// Writes a complete temporary file in the same folder, then renames it over the name, so readers
// see either the old contents or the new. Success gives the name a new inode, so the same id will
// not match in a second call.
bool OwnFolder::replace(const std::string &name, const FileId &id, const std::string &bytes, int descriptor) const
{
    if (!m_fd || name.empty() || name.find('/') != std::string::npos)
        return false;
    std::string temporary;
    const int fd = createBeside(m_fd->get(), name, &temporary);
    if (fd < 0)
        return false;
    bool written = ::fchmod(fd, ownFileMode) == 0 && writeAllBytes(fd, bytes);
    // The new file, whole, for the descriptor handed out: the old table or the new one is read
    // through it, never a part.
    const int kept = written && descriptor >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    // On Linux the descriptor is gone even after EINTR, so that is not counted as a failed write.
    if (::close(fd) != 0 && errno != EINTR)
        written = false;
    struct stat info = {};
    // The name must still be the file the caller knows, or be absent; anything else there is left
    // in place.
    if (written && ::fstatat(m_fd->get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        written = S_ISREG(info.st_mode) && info.st_dev == id.device && info.st_ino == id.inode;
    else if (written)
        written = errno == ENOENT;
    // The name itself is replaced, never what a link there would lead to.
    if (written)
        written = ::renameat(m_fd->get(), temporary.c_str(), m_fd->get(), name.c_str()) == 0;
    if (!written)
        ::unlinkat(m_fd->get(), temporary.c_str(), 0);
    if (kept >= 0) {
        // dup3 swaps what the descriptor holds in one step, close-on-exec kept.
        if (written)
            written = retryingCall([&] { return ::dup3(kept, descriptor, O_CLOEXEC); }) >= 0;
        ::close(kept);
    }
    return written;
}

std::vector<std::pair<std::string, std::string>> OwnFolder::links() const
{
    std::vector<std::pair<std::string, std::string>> found;
    if (!m_fd)
        return found;
    // closedir() closes the descriptor it was given, so it gets a duplicate. The duplicate shares
    // its read position with the original, hence the rewind: without it a second call would start
    // at the end.
    const int copy = ::fcntl(m_fd->get(), F_DUPFD_CLOEXEC, 0);
    DIR *dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return found;
    }
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir)) {
        struct stat info = {};
        if (::fstatat(m_fd->get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode))
            continue;
        std::string target(PATH_MAX + 1, '\0');
        const ssize_t length = ::readlinkat(m_fd->get(), entry->d_name, target.data(), target.size());
        // readlinkat() cuts long targets silently and adds no terminator. A completely filled
        // buffer may be a cut target, so it is skipped.
        if (length <= 0 || size_t(length) >= target.size())
            continue;
        target.resize(size_t(length));
        found.emplace_back(entry->d_name, std::move(target));
    }
    ::closedir(dir);
    return found;
}

bool OwnFolder::removeLink(const std::string &name) const
{
    struct stat info = {};
    return m_fd && !name.empty() && name.find('/') == std::string::npos
        && ::fstatat(m_fd->get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)
        && ::unlinkat(m_fd->get(), name.c_str(), 0) == 0;
}

// The target is stored as given and need not exist. A name already taken makes this fail; nothing
// is replaced.
bool OwnFolder::makeLink(const std::string &name, const std::string &target) const
{
    return m_fd && !name.empty() && name.find('/') == std::string::npos && name != "." && name != ".."
        && ::symlinkat(target.c_str(), m_fd->get(), name.c_str()) == 0;
}

// Gives the whole contents or nothing, never a truncated part. An empty regular file gives an
// empty string, distinct from nullopt.
std::optional<std::string> readSmallFile(const std::string &path, long long limit)
{
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    const int fd = retryingCall([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> bytes;
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limit) {
        std::string data;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            // Checked again while reading, because the file can grow after fstat. With a limit of
            // 10, exactly 10 bytes pass and an 11th gives nullopt.
            if (n < 0 || (long long)(data.size()) + n > limit) {
                data.clear();
                ::close(fd);
                return std::nullopt;
            }
            if (n == 0)
                break;
            data.append(buffer, size_t(n));
        }
        bytes = std::move(data);
    }
    ::close(fd);
    return bytes;
}
