// What a slow home costs the main thread. The program stands in for a file system whose every
// call on a path under its home takes `--ms` milliseconds (a home on NFS or sshfs gone slow): it
// defines the C library's calls that open, list and look up files itself, waits that long in
// each call on the home, on whichever thread makes it, and counts the ones made on the main
// thread. A 5 ms timer on the main thread stands for everything else Zy answers; printed are
// its longest gap and the main thread's calls on the home:
//   start       Zy's start up to its bus name: the font library's reading handed to its thread,
//               the application object made meanwhile
//   first font  the first font, which waits for the rest of that reading; printed with the
//               reading's own time on its thread
//   a minute on a new look at the font database a minute later (an application font added)
//   chooser     Settings -> Focus -> Add app... -> "Choose from Applications..." until the
//               dialog shows and lists its folder, the applications folders not read before
// Usage: BenchSlowHome [--ms N] [--only-applications] (the user's applications folder alone is
// slow instead of the whole home). Runs off screen; one process per delay, since the font library
// reads its configuration once per process.
#include "platform/DesktopEntries.h"
#include "platform/FontLibrary.h"
#include "settings/AppListEditor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> slowOn = false;
char slowRoot[4096];
size_t slowRootLength = 0;
std::atomic<int> delayMs = 0;
pthread_t mainThread;
std::atomic<int> mainThreadCalls = 0;
std::atomic<long> secondsAhead = 0;

void call(const char *path)
{
    if (!slowOn || !path || std::strncmp(path, slowRoot, slowRootLength) != 0)
        return;
    if (pthread_equal(pthread_self(), mainThread))
        ++mainThreadCalls;
    ::usleep(useconds_t(delayMs.load()) * 1000);
}

template <typename Function> Function real(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list arguments)
{
    // O_TMPFILE holds O_DIRECTORY's bit: a folder's open passes no mode.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

} // namespace

extern "C" {

#define BENCH_OPEN(name)                                                                                               \
    int name(const char *path, int flags, ...)                                                                         \
    {                                                                                                                  \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        const mode_t mode = modeOf(flags, arguments);                                                                  \
        va_end(arguments);                                                                                             \
        call(path);                                                                                                    \
        static const auto next = real<int (*)(const char *, int, ...)>(#name);                                         \
        return next(path, flags, mode);                                                                                \
    }
BENCH_OPEN(open)
BENCH_OPEN(open64)
#undef BENCH_OPEN

// The fortified open that the font library calls for its cache files.
#define BENCH_OPEN_2(name)                                                                                             \
    int name(const char *path, int flags)                                                                              \
    {                                                                                                                  \
        call(path);                                                                                                    \
        static const auto next = real<int (*)(const char *, int)>(#name);                                              \
        return next(path, flags);                                                                                      \
    }
BENCH_OPEN_2(__open_2)
BENCH_OPEN_2(__open64_2)
#undef BENCH_OPEN_2

#define BENCH_OPENAT(name)                                                                                             \
    int name(int folder, const char *path, int flags, ...)                                                             \
    {                                                                                                                  \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        const mode_t mode = modeOf(flags, arguments);                                                                  \
        va_end(arguments);                                                                                             \
        call(path);                                                                                                    \
        static const auto next = real<int (*)(int, const char *, int, ...)>(#name);                                    \
        return next(folder, path, flags, mode);                                                                        \
    }
BENCH_OPENAT(openat)
BENCH_OPENAT(openat64)
#undef BENCH_OPENAT

#define BENCH_STAT(name, type)                                                                                         \
    int name(const char *__restrict path, type *__restrict info) noexcept                                              \
    {                                                                                                                  \
        call(path);                                                                                                    \
        static const auto next = real<int (*)(const char *, type *)>(#name);                                           \
        return next(path, info);                                                                                       \
    }
BENCH_STAT(stat, struct stat)
BENCH_STAT(stat64, struct stat64)
BENCH_STAT(lstat, struct stat)
BENCH_STAT(lstat64, struct stat64)
#undef BENCH_STAT

int fstatat(int folder, const char *__restrict path, struct stat *__restrict info, int flags) noexcept
{
    call(path);
    static const auto next = real<int (*)(int, const char *, struct stat *, int)>("fstatat");
    return next(folder, path, info, flags);
}

int fstatat64(int folder, const char *__restrict path, struct stat64 *__restrict info, int flags) noexcept
{
    call(path);
    static const auto next = real<int (*)(int, const char *, struct stat64 *, int)>("fstatat64");
    return next(folder, path, info, flags);
}

int statx(int folder, const char *__restrict path, int flags, unsigned int mask, struct statx *__restrict info) noexcept
{
    call(path);
    static const auto next = real<int (*)(int, const char *, int, unsigned int, struct statx *)>("statx");
    return next(folder, path, flags, mask, info);
}

int access(const char *path, int mode) noexcept
{
    call(path);
    static const auto next = real<int (*)(const char *, int)>("access");
    return next(path, mode);
}

int faccessat(int folder, const char *path, int mode, int flags) noexcept
{
    call(path);
    static const auto next = real<int (*)(int, const char *, int, int)>("faccessat");
    return next(folder, path, mode, flags);
}

DIR *opendir(const char *path)
{
    call(path);
    static const auto next = real<DIR *(*)(const char *)>("opendir");
    return next(path);
}

int inotify_add_watch(int fd, const char *path, uint32_t mask) noexcept
{
    call(path);
    static const auto next = real<int (*)(int, const char *, uint32_t)>("inotify_add_watch");
    return next(fd, path, mask);
}

time_t time(time_t *out) noexcept
{
    static const auto next = real<time_t (*)(time_t *)>("time");
    const time_t now = next(nullptr) + secondsAhead.load();
    if (out)
        *out = now;
    return now;
}

} // extern "C"

namespace {

// The main thread's longest gap so far, from a 5 ms timer.
struct Gaps
{
    qint64 longest = 0;
    QElapsedTimer last;
};

void report(const char *what, qint64 longestMs, int calls)
{
    std::printf("%-12s longest gap %7lld ms, main-thread calls on the home %d\n", what, (long long)longestMs, calls);
    std::fflush(stdout);
}

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

int main(int argc, char *argv[])
{
    int ms = 50;
    bool onlyApplications = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ms") == 0 && i + 1 < argc)
            ms = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--only-applications") == 0)
            onlyApplications = true;
    }
    mainThread = pthread_self();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The home: the font folders and configuration folders the system's fonts.conf names there.
    QTemporaryDir scratch;
    const QString home = scratch.path() + QStringLiteral("/home");
    for (const char *folder : { "/.local/share/fonts", "/.config/fontconfig", "/.cache/fontconfig",
             "/.local/share/applications", "/.config" })
        QDir().mkpath(home + QString::fromLatin1(folder));
    write(home + QStringLiteral("/.local/share/applications/org.example.Mine.desktop"),
        "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n");
    qputenv("HOME", QFile::encodeName(home));
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CACHE_HOME");
    const QString root = onlyApplications ? home + QStringLiteral("/.local/share/applications") : home;
    const QByteArray rootName = QFile::encodeName(root);
    std::memcpy(slowRoot, rootName.constData(), size_t(rootName.size()) + 1);
    slowRootLength = size_t(rootName.size());
    delayMs = ms;
    std::printf("every call on %s takes %d ms\n", onlyApplications ? "the applications folder" : "the home", ms);

    // Zy's start: the font library's reading handed to its thread before the application object,
    // then the first font.
    slowOn = true;
    QElapsedTimer start;
    start.start();
    FontLibrary::readInBackground();
    QApplication app(argc, argv);
    report("start", start.elapsed(), mainThreadCalls.exchange(0));
    QElapsedTimer firstFont;
    firstFont.start();
    FontLibrary::settle();
    (void)QFontDatabase::families();
    report("first font", firstFont.elapsed(), mainThreadCalls.exchange(0));
    std::printf("the reading took %lld ms on its thread\n", (long long)start.elapsed());
    mainThreadCalls = 0;

    Gaps gaps;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&gaps] {
        gaps.longest = std::max(gaps.longest, gaps.last.restart());
    });
    const auto measure = [&](const char *what, const std::function<void()> &work, const std::function<bool()> &until) {
        gaps.longest = 0;
        mainThreadCalls = 0;
        tick.start();
        gaps.last.start();
        work();
        QElapsedTimer limit;
        limit.start();
        while (!until() && limit.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        gaps.longest = std::max(gaps.longest, gaps.last.elapsed());
        tick.stop();
        report(what, gaps.longest, mainThreadCalls.exchange(0));
    };

    // A minute on: the font database is looked at again.
    secondsAhead = 60;
    measure(
        "a minute on",
        [] {
            const int id = QFontDatabase::addApplicationFont(
                QStringLiteral("/usr/share/fonts/truetype/lato/Lato-Regular.ttf"));
            (void)QFontDatabase::families();
            QFontDatabase::removeApplicationFont(id);
            (void)QFontDatabase::families();
        },
        [] { return true; });

    // The applications chooser, before the applications folders were ever read.
    AppListEditor editor;
    editor.show();
    QFileDialog *dialog = nullptr;
    measure(
        "chooser",
        [&editor] {
            emit editor.addMenu()->aboutToShow();
            editor.addMenu()->actions().constLast()->trigger();
        },
        [&] {
            dialog = editor.findChild<QFileDialog *>();
            if (!dialog || !dialog->isVisible())
                return false;
            auto *files = dialog->findChild<QFileSystemModel *>();
            return files && files->rowCount(files->index(dialog->directory().absolutePath())) > 0;
        });
    std::printf("chooser opened in %s\n", dialog ? qPrintable(dialog->directory().absolutePath()) : "(none)");
    if (dialog)
        dialog->reject();
    slowOn = false;
    return 0;
}
