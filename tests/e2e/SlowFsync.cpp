// A disk whose flush waits, for a launched zy (LD_PRELOAD): while the file named by
// ZY_TEST_FSYNC_GATE exists, every fsync of a file whose path holds ZY_TEST_FSYNC_ONLY waits (at
// most a minute), and the file named by ZY_TEST_FSYNC_WAITING is made while one does, so that a
// test knows that save is under way. So does every close of a file whose path holds
// ZY_TEST_CLOSE_ONLY, as a network disk's close flushes the file.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

bool held(int fd, const char *onlyName = "ZY_TEST_FSYNC_ONLY", bool unlessNamed = true)
{
    const char *only = std::getenv(onlyName);
    if (!only && !unlessNamed)
        return false;
    const char *gate = std::getenv("ZY_TEST_FSYNC_GATE");
    struct stat info {};
    if (!gate || ::stat(gate, &info) != 0)
        return false;
    if (!only)
        return true;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096] {};
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    return length > 0 && std::strstr(path, only);
}

// Says that a call waits, then waits while the gate is there.
void hold()
{
    using Close = int (*)(int);
    static const auto realClose = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
    if (const char *waiting = std::getenv("ZY_TEST_FSYNC_WAITING")) {
        const int marker = ::open(waiting, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (marker >= 0)
            realClose(marker);
    }
    const char *gate = std::getenv("ZY_TEST_FSYNC_GATE");
    struct stat info {};
    const timespec step { 0, 10 * 1000 * 1000 };
    for (int i = 0; i < 6000 && ::stat(gate, &info) == 0; ++i)
        ::nanosleep(&step, nullptr);
}

} // namespace

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    if (held(fd))
        hold();
    return real(fd);
}

extern "C" int close(int fd)
{
    using Close = int (*)(int);
    static const auto real = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
    if (held(fd, "ZY_TEST_CLOSE_ONLY", false))
        hold();
    return real(fd);
}
