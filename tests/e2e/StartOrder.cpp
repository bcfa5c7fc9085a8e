// What a launched zy (LD_PRELOAD) does to its environment while its start goes on: every change
// (setenv, unsetenv, putenv, clearenv) is noted as a line "<name> <reading>" at the end of the
// file named by ZY_TEST_START_ORDER, where <reading> is 1 once the font library's reading
// (FcInit) has begun on any thread, 0 before. The file name is read once, at load, so that a
// change of the environment never has this library read it.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<bool> readingBegan = false;
// Plain storage, filled at load: nothing here is constructed later, to undo it.
char orderFile[4096];

__attribute__((constructor)) void readOrderFile()
{
    if (const char *name = std::getenv("ZY_TEST_START_ORDER"))
        std::strncpy(orderFile, name, sizeof orderFile - 1);
}

template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void note(const char *change)
{
    if (!orderFile[0])
        return;
    std::string line = change ? change : "(all)";
    line.resize(std::min(line.find('='), line.size()));
    line += readingBegan ? " 1\n" : " 0\n";
    const int fd = ::open(orderFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    (void)!::write(fd, line.data(), line.size());
    ::close(fd);
}

} // namespace

extern "C" int FcInit()
{
    readingBegan = true;
    static const auto real = next<int (*)()>("FcInit");
    return real ? real() : 0;
}

extern "C" int setenv(const char *name, const char *value, int overwrite)
{
    note(name);
    static const auto real = next<int (*)(const char *, const char *, int)>("setenv");
    return real(name, value, overwrite);
}

extern "C" int unsetenv(const char *name)
{
    note(name);
    static const auto real = next<int (*)(const char *)>("unsetenv");
    return real(name);
}

extern "C" int putenv(char *assignment)
{
    note(assignment);
    static const auto real = next<int (*)(char *)>("putenv");
    return real(assignment);
}

extern "C" int clearenv()
{
    note(nullptr);
    static const auto real = next<int (*)()>("clearenv");
    return real();
}
