// A home on a slow disk, for a real program: preloaded (LD_PRELOAD), it stands in for the C
// library's calls that look at, open, list, change, read and write files, and makes each one on a
// path under the slow folder take SLOW_HOME_MS milliseconds, on whichever thread makes it, as a
// network disk with its caches off would. Calls made through a descriptor opened there (read,
// write, fsync) are slowed too. Every slowed call can be logged with the thread that made it.
//
//   SLOW_HOME_ROOT       the slow folder (default: $HOME)
//   SLOW_HOME_MS         each call's delay in milliseconds (default 0: only logged)
//   SLOW_HOME_LOG        a file that gets one line per slowed call: the time it began (seconds
//                        since 1970), pid, "main" or the thread's id, the call and its path
//   SLOW_HOME_BACKTRACE  when set, a main thread's call is followed by its stack (symbols of the
//                        program and its libraries), for finding who makes it
//
// What it cannot see: calls the C library makes to itself (a directory listing's reads, a
// `realpath`'s steps), memory-mapped reads.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

char root[4096];
size_t rootLength = 0;
int delayMs = 0;
int logFd = -1;
bool backtraces = false;
// Descriptors opened on the slow folder; their reads and writes are slow too.
constexpr int maxFds = 65536;
std::atomic<bool> slowFd[maxFds];
thread_local bool inside = false;

template <typename Function> Function real(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool isMainThread()
{
    return ::syscall(SYS_gettid) == ::getpid();
}

bool underRoot(const char *path)
{
    return rootLength > 0 && path && std::strncmp(path, root, rootLength) == 0
        && (path[rootLength] == '\0' || path[rootLength] == '/');
}

// The absolute path of `path` relative to `folder` (a descriptor or AT_FDCWD), in `out`.
const char *absolute(int folder, const char *path, char *out, size_t size)
{
    if (!path || path[0] == '/')
        return path;
    char base[4096];
    if (folder == AT_FDCWD) {
        if (!::getcwd(base, sizeof base))
            return path;
    } else {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
        static const auto readlinkReal = real<ssize_t (*)(const char *, char *, size_t)>("readlink");
        const ssize_t length = readlinkReal(link, base, sizeof base - 1);
        if (length <= 0)
            return path;
        base[length] = '\0';
    }
    std::snprintf(out, size, "%s/%s", base, path);
    return out;
}

void logLine(const char *call, const char *path)
{
    if (logFd < 0)
        return;
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const double seconds = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    const bool main = isMainThread();
    char line[4400];
    int length = 0;
    if (main)
        length = std::snprintf(line, sizeof line, "%.3f %d main %s %s\n", seconds, int(::getpid()), call, path);
    else
        length = std::snprintf(line, sizeof line, "%.3f %d t%ld %s %s\n", seconds, int(::getpid()),
            long(::syscall(SYS_gettid)), call, path);
    static const auto writeReal = real<ssize_t (*)(int, const void *, size_t)>("write");
    (void)writeReal(logFd, line, size_t(std::min(length, int(sizeof line) - 1)));
    if (main && backtraces) {
        void *frames[48];
        const int count = ::backtrace(frames, 48);
        ::backtrace_symbols_fd(frames, count, logFd);
        (void)writeReal(logFd, "--\n", 3);
    }
}

// Called by each stand-in before it hands the call on: slow when the path is under the root.
void slow(const char *call, const char *path)
{
    if (inside || !path)
        return;
    // A relative path is the working folder's, which for a program started from the desktop is
    // the home.
    char buffer[8300];
    path = absolute(AT_FDCWD, path, buffer, sizeof buffer);
    if (!underRoot(path))
        return;
    inside = true;
    const int saved = errno;
    logLine(call, path);
    if (delayMs > 0) {
        timespec wait = { delayMs / 1000, long(delayMs % 1000) * 1000000L };
        while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) { }
    }
    errno = saved;
    inside = false;
}

void slowAt(const char *call, int folder, const char *path)
{
    if (inside || !path)
        return;
    char buffer[8300];
    slow(call, absolute(folder, path, buffer, sizeof buffer));
}

void slowDescriptor(const char *call, int fd)
{
    if (fd < 0 || fd >= maxFds || !slowFd[fd].load(std::memory_order_relaxed) || inside)
        return;
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    static const auto readlinkReal = real<ssize_t (*)(const char *, char *, size_t)>("readlink");
    const ssize_t length = readlinkReal(link, path, sizeof path - 1);
    path[length > 0 ? length : 0] = '\0';
    slow(call, length > 0 ? path : root);
}

void opened(int fd, int folder, const char *path)
{
    if (fd < 0 || fd >= maxFds)
        return;
    char buffer[8300];
    slowFd[fd] = underRoot(absolute(folder, path, buffer, sizeof buffer));
}

__attribute__((constructor)) void setUp()
{
    const char *folder = std::getenv("SLOW_HOME_ROOT");
    if (!folder || !*folder)
        folder = std::getenv("HOME");
    if (folder && *folder && std::strlen(folder) < sizeof root) {
        std::strcpy(root, folder);
        rootLength = std::strlen(root);
        while (rootLength > 1 && root[rootLength - 1] == '/')
            root[--rootLength] = '\0';
    }
    if (const char *ms = std::getenv("SLOW_HOME_MS"))
        delayMs = std::atoi(ms);
    backtraces = std::getenv("SLOW_HOME_BACKTRACE") != nullptr;
    if (const char *log = std::getenv("SLOW_HOME_LOG"); log && *log) {
        static const auto openReal = real<int (*)(const char *, int, ...)>("open");
        logFd = openReal(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    if (backtraces) {
        void *frames[2];
        (void)::backtrace(frames, 2); // loads the unwinder now, not inside a call
    }
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

} // namespace

extern "C" {

#define SLOW_OPEN(name)                                                                                                \
    int name(const char *path, int flags, ...)                                                                         \
    {                                                                                                                  \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        const mode_t mode = modeOf(flags, arguments);                                                                  \
        va_end(arguments);                                                                                             \
        slowAt(#name, AT_FDCWD, path);                                                                                 \
        static const auto next = real<int (*)(const char *, int, ...)>(#name);                                         \
        const int fd = next(path, flags, mode);                                                                        \
        opened(fd, AT_FDCWD, path);                                                                                    \
        return fd;                                                                                                     \
    }
SLOW_OPEN(open)
SLOW_OPEN(open64)
#undef SLOW_OPEN

#define SLOW_OPENAT(name)                                                                                              \
    int name(int folder, const char *path, int flags, ...)                                                             \
    {                                                                                                                  \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        const mode_t mode = modeOf(flags, arguments);                                                                  \
        va_end(arguments);                                                                                             \
        slowAt(#name, folder, path);                                                                                   \
        static const auto next = real<int (*)(int, const char *, int, ...)>(#name);                                    \
        const int fd = next(folder, path, flags, mode);                                                                \
        opened(fd, folder, path);                                                                                      \
        return fd;                                                                                                     \
    }
SLOW_OPENAT(openat)
SLOW_OPENAT(openat64)
#undef SLOW_OPENAT

#define SLOW_FOPEN(name)                                                                                               \
    FILE *name(const char *__restrict path, const char *__restrict mode)                                               \
    {                                                                                                                  \
        slowAt(#name, AT_FDCWD, path);                                                                                 \
        static const auto next = real<FILE *(*)(const char *, const char *)>(#name);                                   \
        FILE *file = next(path, mode);                                                                                 \
        if (file)                                                                                                      \
            opened(::fileno(file), AT_FDCWD, path);                                                                    \
        return file;                                                                                                   \
    }
SLOW_FOPEN(fopen)
SLOW_FOPEN(fopen64)
#undef SLOW_FOPEN

#define SLOW_PATH(name, result, parameters, arguments)                                                                 \
    result name parameters noexcept                                                                                    \
    {                                                                                                                  \
        slowAt(#name, AT_FDCWD, path);                                                                                 \
        static const auto next = real<result(*) parameters>(#name);                                                    \
        return next arguments;                                                                                         \
    }
SLOW_PATH(stat, int, (const char *__restrict path, struct stat *__restrict info), (path, info))
SLOW_PATH(stat64, int, (const char *__restrict path, struct stat64 *__restrict info), (path, info))
SLOW_PATH(lstat, int, (const char *__restrict path, struct stat *__restrict info), (path, info))
SLOW_PATH(lstat64, int, (const char *__restrict path, struct stat64 *__restrict info), (path, info))
SLOW_PATH(access, int, (const char *path, int mode), (path, mode))
SLOW_PATH(mkdir, int, (const char *path, mode_t mode), (path, mode))
SLOW_PATH(rmdir, int, (const char *path), (path))
SLOW_PATH(unlink, int, (const char *path), (path))
SLOW_PATH(chdir, int, (const char *path), (path))
SLOW_PATH(statfs, int, (const char *path, struct statfs *info), (path, info))
SLOW_PATH(statfs64, int, (const char *path, struct statfs64 *info), (path, info))
SLOW_PATH(readlink, ssize_t, (const char *__restrict path, char *__restrict buffer, size_t size), (path, buffer, size))
SLOW_PATH(realpath, char *, (const char *__restrict path, char *__restrict resolved), (path, resolved))
SLOW_PATH(truncate, int, (const char *path, off_t length), (path, length))
#undef SLOW_PATH

#define SLOW_AT(name, result, parameters, arguments)                                                                   \
    result name parameters noexcept                                                                                    \
    {                                                                                                                  \
        slowAt(#name, folder, path);                                                                                   \
        static const auto next = real<result(*) parameters>(#name);                                                    \
        return next arguments;                                                                                         \
    }
SLOW_AT(fstatat, int, (int folder, const char *__restrict path, struct stat *__restrict info, int flags),
    (folder, path, info, flags))
SLOW_AT(fstatat64, int, (int folder, const char *__restrict path, struct stat64 *__restrict info, int flags),
    (folder, path, info, flags))
SLOW_AT(statx, int,
    (int folder, const char *__restrict path, int flags, unsigned int mask, struct statx *__restrict info),
    (folder, path, flags, mask, info))
SLOW_AT(faccessat, int, (int folder, const char *path, int mode, int flags), (folder, path, mode, flags))
SLOW_AT(mkdirat, int, (int folder, const char *path, mode_t mode), (folder, path, mode))
SLOW_AT(unlinkat, int, (int folder, const char *path, int flags), (folder, path, flags))
SLOW_AT(readlinkat, ssize_t, (int folder, const char *__restrict path, char *__restrict buffer, size_t size),
    (folder, path, buffer, size))
#undef SLOW_AT

int rename(const char *from, const char *to) noexcept
{
    slowAt("rename", AT_FDCWD, from);
    static const auto next = real<int (*)(const char *, const char *)>("rename");
    return next(from, to);
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to) noexcept
{
    slowAt("renameat", fromFolder, from);
    static const auto next = real<int (*)(int, const char *, int, const char *)>("renameat");
    return next(fromFolder, from, toFolder, to);
}

int link(const char *from, const char *to) noexcept
{
    slowAt("link", AT_FDCWD, to);
    static const auto next = real<int (*)(const char *, const char *)>("link");
    return next(from, to);
}

int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags) noexcept
{
    slowAt("linkat", toFolder, to);
    static const auto next = real<int (*)(int, const char *, int, const char *, int)>("linkat");
    return next(fromFolder, from, toFolder, to, flags);
}

DIR *opendir(const char *path)
{
    slowAt("opendir", AT_FDCWD, path);
    static const auto next = real<DIR *(*)(const char *)>("opendir");
    return next(path);
}

int inotify_add_watch(int fd, const char *path, uint32_t mask) noexcept
{
    slowAt("inotify_add_watch", AT_FDCWD, path);
    static const auto next = real<int (*)(int, const char *, uint32_t)>("inotify_add_watch");
    return next(fd, path, mask);
}

ssize_t read(int fd, void *buffer, size_t size)
{
    slowDescriptor("read", fd);
    static const auto next = real<ssize_t (*)(int, void *, size_t)>("read");
    return next(fd, buffer, size);
}

ssize_t write(int fd, const void *buffer, size_t size)
{
    slowDescriptor("write", fd);
    static const auto next = real<ssize_t (*)(int, const void *, size_t)>("write");
    return next(fd, buffer, size);
}

ssize_t pread64(int fd, void *buffer, size_t size, off64_t offset)
{
    slowDescriptor("pread64", fd);
    static const auto next = real<ssize_t (*)(int, void *, size_t, off64_t)>("pread64");
    return next(fd, buffer, size, offset);
}

int fsync(int fd)
{
    slowDescriptor("fsync", fd);
    static const auto next = real<int (*)(int)>("fsync");
    return next(fd);
}

int fdatasync(int fd)
{
    slowDescriptor("fdatasync", fd);
    static const auto next = real<int (*)(int)>("fdatasync");
    return next(fd);
}

int close(int fd)
{
    if (fd >= 0 && fd < maxFds)
        slowFd[fd] = false;
    static const auto next = real<int (*)(int)>("close");
    return next(fd);
}

} // extern "C"
