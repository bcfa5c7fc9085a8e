#pragma once

// A folder on a slow disk, for tests. Every stat, listing or open of a path under the folder
// watched is seen: one made on the main thread is counted (the program must never make one
// there), and while the folder is held the ones made on other threads wait until it is let go,
// as on a network disk that stopped answering; with a delay set, each of those takes that long,
// as on one that answers slowly. The program's own definitions of the C
// library's calls below stand in for the library's, in the code under test and in Qt alike (a
// definition in the program comes first), and hand every call on.
//
// Include it in one file of a test program only.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SlowFolder {

namespace Detail {

inline std::mutex mutex;
inline char prefix[4096] = {};
inline std::atomic<bool> watching = false;
inline std::atomic<bool> held = false;
inline std::atomic<int> delayMs = 0;
inline std::atomic<int> mainThreadLooks = 0;
inline std::atomic<int> heldLooks = 0;
inline std::atomic<int> heldNow = 0;
inline pthread_t mainThread;
// The last call made on the main thread, for the failure message.
inline char lastMainThreadCall[4160] = {};

inline bool under(const char *path)
{
    if (!watching.load() || path == nullptr)
        return false;
    const size_t length = std::strlen(prefix);
    return std::strncmp(path, prefix, length) == 0 && (path[length] == '\0' || path[length] == '/');
}

// Called by each stand-in before it hands the call on. A relative path is the working folder's.
inline void look(const char *call, const char *path)
{
    char absolute[8300];
    if (path && path[0] != '/' && watching.load()) {
        char base[4096];
        if (::getcwd(base, sizeof base)) {
            std::snprintf(absolute, sizeof absolute, "%s/%s", base, path);
            path = absolute;
        }
    }
    if (!under(path))
        return;
    if (pthread_equal(pthread_self(), mainThread)) {
        ++mainThreadLooks;
        const std::lock_guard lock(mutex);
        std::snprintf(lastMainThreadCall, sizeof lastMainThreadCall, "%s %s", call, path);
        return;
    }
    if (const int delay = delayMs.load(); delay > 0)
        ::usleep(useconds_t(delay) * 1000);
    if (!held.load())
        return;
    ++heldLooks;
    ++heldNow;
    // Bounded, so that a failing test ends.
    for (int waited = 0; held.load() && waited < 60000; waited += 5)
        ::usleep(5000);
    --heldNow;
}

template<typename F> F real(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace Detail

// Watches `folder` from now on; call it on the main thread.
inline void watch(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    Detail::mainThread = pthread_self();
    Detail::mainThreadLooks = 0;
    Detail::heldLooks = 0;
    std::strncpy(Detail::prefix, name.constData(), sizeof Detail::prefix - 1);
    Detail::watching = true;
}

inline void stopWatching()
{
    Detail::held = false;
    Detail::delayMs = 0;
    Detail::watching = false;
}

inline void hold(bool on) { Detail::held = on; }

// Each look from another thread takes this long (0: none).
inline void delayEach(int ms) { Detail::delayMs = ms; }

// How many looks the main thread made at the folder, and the last one's call and path.
inline int mainThreadLooks() { return Detail::mainThreadLooks.load(); }
inline QByteArray lastMainThreadCall()
{
    const std::lock_guard lock(Detail::mutex);
    return QByteArray(Detail::lastMainThreadCall);
}
// How many looks from other threads found the folder held.
inline int heldLooks() { return Detail::heldLooks.load(); }
// Whether a look from another thread waits for the folder to be let go now.
inline bool heldNow() { return Detail::heldNow.load() > 0; }

} // namespace SlowFolder

extern "C" {

DIR *opendir(const char *path)
{
    SlowFolder::Detail::look("opendir", path);
    return SlowFolder::Detail::real<DIR *(*)(const char *)>("opendir")(path);
}

int stat(const char *path, struct stat *info) noexcept
{
    SlowFolder::Detail::look("stat", path);
    return SlowFolder::Detail::real<int (*)(const char *, struct stat *)>("stat")(path, info);
}

int stat64(const char *path, struct stat64 *info) noexcept
{
    SlowFolder::Detail::look("stat64", path);
    return SlowFolder::Detail::real<int (*)(const char *, struct stat64 *)>("stat64")(path, info);
}

int lstat64(const char *path, struct stat64 *info) noexcept
{
    SlowFolder::Detail::look("lstat64", path);
    return SlowFolder::Detail::real<int (*)(const char *, struct stat64 *)>("lstat64")(path, info);
}

int statx(int dirfd, const char *path, int flags, unsigned int mask, struct statx *info) noexcept
{
    SlowFolder::Detail::look("statx", path);
    return SlowFolder::Detail::real<int (*)(int, const char *, int, unsigned int, struct statx *)>("statx")(
        dirfd, path, flags, mask, info);
}

int access(const char *path, int mode) noexcept
{
    SlowFolder::Detail::look("access", path);
    return SlowFolder::Detail::real<int (*)(const char *, int)>("access")(path, mode);
}

int faccessat(int folder, const char *path, int mode, int flags) noexcept
{
    SlowFolder::Detail::look("faccessat", path);
    return SlowFolder::Detail::real<int (*)(int, const char *, int, int)>("faccessat")(folder, path, mode, flags);
}

char *realpath(const char *path, char *resolved) noexcept
{
    SlowFolder::Detail::look("realpath", path);
    return SlowFolder::Detail::real<char *(*)(const char *, char *)>("realpath")(path, resolved);
}

// A watch on a folder of a slow disk waits for the disk as a look at it does.
int inotify_add_watch(int fd, const char *path, uint32_t mask) noexcept
{
    SlowFolder::Detail::look("inotify_add_watch", path);
    return SlowFolder::Detail::real<int (*)(int, const char *, uint32_t)>("inotify_add_watch")(fd, path, mask);
}

} // extern "C"

// open and open64 alike; the mode is passed on only where the flags say there is one.
#define SLOW_FOLDER_OPEN(name)                                                                    \
    extern "C" int name(const char *path, int flags, ...)                                         \
    {                                                                                             \
        SlowFolder::Detail::look(#name, path);                                                    \
        mode_t mode = 0;                                                                          \
        if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {                         \
            va_list arguments;                                                                    \
            va_start(arguments, flags);                                                           \
            mode = va_arg(arguments, mode_t);                                                     \
            va_end(arguments);                                                                    \
        }                                                                                         \
        return SlowFolder::Detail::real<int (*)(const char *, int, ...)>(#name)(path, flags, mode); \
    }
SLOW_FOLDER_OPEN(open)
SLOW_FOLDER_OPEN(open64)
#undef SLOW_FOLDER_OPEN

// The checked opens that C libraries built with fortification call (the font library's caches).
#define SLOW_FOLDER_OPEN_2(name)                                                                  \
    extern "C" int name(const char *path, int flags)                                              \
    {                                                                                             \
        SlowFolder::Detail::look(#name, path);                                                    \
        return SlowFolder::Detail::real<int (*)(const char *, int)>(#name)(path, flags);          \
    }
SLOW_FOLDER_OPEN_2(__open_2)
SLOW_FOLDER_OPEN_2(__open64_2)
#undef SLOW_FOLDER_OPEN_2
