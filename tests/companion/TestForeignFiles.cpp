#include "TestSupport.h"

#include "companion/views/AppIcon.h"
#include "dayviews/AppIcons.h"
#include "platform/DesktopEntries.h"
#include "settings/AppListEditor.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>

// Files Zy does not own (desktop entries, icon themes, the pictures they name) may stand on a
// file system whose every call takes seconds: a home on NFS or sshfs, a disk under heavy
// writes. This program stands in for one: it defines the C library's calls that open, list and
// look up files itself (a program's own definitions come before the library's for every
// library it loads, Qt's included), and for a path under the slow folder it notes a call made
// on the main thread and holds a call made on any other. Whatever Settings and the views look
// up, the main thread never makes such a call, and the icons still come.
class TestForeignFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void theListOfApplicationsTouchesNoSlowFileOnTheMainThread();
    void aReadHeldForGoodHoldsNeitherTheLookupNorTheEnd();
    void newApplicationsAreSeenWhileZyRuns();

private:
    QString slow() const { return m_storage->root() + QStringLiteral("/slow"); }
    void writeFile(const QString &path, const QByteArray &bytes);
    void writeEntry(const QString &id, const QByteArray &icon);

    std::unique_ptr<ScopedStorage> m_storage;
    QByteArray m_savedHome;
    QByteArray m_savedDirs;
};

namespace {

std::atomic<bool> watching = false;
char slowRoot[4096];
size_t slowRootLength = 0;
pthread_t mainThread;
std::atomic<int> mainThreadCalls = 0;
char firstMainThreadCall[4096];
// How long a call off the main thread is held, in ms; -1 until released.
std::atomic<int> holdMs = 0;
std::atomic<bool> released = false;
std::atomic<int> heldCalls = 0;

void noteCall(const char *what, const char *path)
{
    if (!watching || !path || std::strncmp(path, slowRoot, slowRootLength) != 0)
        return;
    if (pthread_equal(pthread_self(), mainThread)) {
        if (mainThreadCalls++ == 0)
            std::snprintf(firstMainThreadCall, sizeof firstMainThreadCall, "%s %s", what, path);
        if (qEnvironmentVariableIsSet("ZY_TEST_SHOW_CALLS"))
            std::fprintf(stderr, "main thread: %s %s\n", what, path);
        return;
    }
    ++heldCalls;
    const auto start = std::chrono::steady_clock::now();
    while (!released) {
        const int ms = holdMs;
        if (ms >= 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(ms))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

template <typename Function> Function real(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : 0;
}

} // namespace

// Weak: where a sanitizer's runtime defines these calls itself, its definitions stay, and the
// tests that need the stand-in are skipped (initTestCase finds out).
#define STAND_IN __attribute__((weak))

extern "C" {

STAND_IN int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    noteCall("open", path);
    static const auto next = real<int (*)(const char *, int, ...)>("open");
    return next(path, flags, mode);
}

STAND_IN int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    noteCall("open64", path);
    static const auto next = real<int (*)(const char *, int, ...)>("open64");
    return next(path, flags, mode);
}

STAND_IN int openat(int folder, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    noteCall("openat", path);
    static const auto next = real<int (*)(int, const char *, int, ...)>("openat");
    return next(folder, path, flags, mode);
}

STAND_IN int openat64(int folder, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    noteCall("openat64", path);
    static const auto next = real<int (*)(int, const char *, int, ...)>("openat64");
    return next(folder, path, flags, mode);
}

STAND_IN int stat(const char *__restrict path, struct stat *__restrict info) noexcept
{
    noteCall("stat", path);
    static const auto next = real<int (*)(const char *, struct stat *)>("stat");
    return next(path, info);
}

STAND_IN int stat64(const char *__restrict path, struct stat64 *__restrict info) noexcept
{
    noteCall("stat64", path);
    static const auto next = real<int (*)(const char *, struct stat64 *)>("stat64");
    return next(path, info);
}

STAND_IN int lstat(const char *__restrict path, struct stat *__restrict info) noexcept
{
    noteCall("lstat", path);
    static const auto next = real<int (*)(const char *, struct stat *)>("lstat");
    return next(path, info);
}

STAND_IN int lstat64(const char *__restrict path, struct stat64 *__restrict info) noexcept
{
    noteCall("lstat64", path);
    static const auto next = real<int (*)(const char *, struct stat64 *)>("lstat64");
    return next(path, info);
}

STAND_IN int fstatat(int folder, const char *__restrict path, struct stat *__restrict info, int flags) noexcept
{
    noteCall("fstatat", path);
    static const auto next = real<int (*)(int, const char *, struct stat *, int)>("fstatat");
    return next(folder, path, info, flags);
}

STAND_IN int fstatat64(int folder, const char *__restrict path, struct stat64 *__restrict info, int flags) noexcept
{
    noteCall("fstatat64", path);
    static const auto next = real<int (*)(int, const char *, struct stat64 *, int)>("fstatat64");
    return next(folder, path, info, flags);
}

STAND_IN int statx(
    int folder, const char *__restrict path, int flags, unsigned int mask, struct statx *__restrict info) noexcept
{
    noteCall("statx", path);
    static const auto next = real<int (*)(int, const char *, int, unsigned int, struct statx *)>("statx");
    return next(folder, path, flags, mask, info);
}

STAND_IN DIR *opendir(const char *path)
{
    noteCall("opendir", path);
    static const auto next = real<DIR *(*)(const char *)>("opendir");
    return next(path);
}

} // extern "C"

namespace {

QByteArray redPng(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool placeholder(QWidget *row)
{
    return row->findChild<QLabel *>(QStringLiteral("appIcon"))->property("placeholder").toBool();
}

} // namespace

void TestForeignFiles::initTestCase()
{
    mainThread = pthread_self();
    // Whether the stand-in is the one called: a call on the main thread is noted.
    QTemporaryDir probe;
    const QByteArray root = QFile::encodeName(probe.path());
    std::memcpy(slowRoot, root.constData(), size_t(root.size()) + 1);
    slowRootLength = size_t(root.size());
    watching = true;
    struct stat info = {};
    ::stat(root.constData(), &info);
    QDir(probe.path()).entryList();
    watching = false;
    if (mainThreadCalls < 2)
        QSKIP("the C library's file calls cannot be stood in for in this build (a sanitizer's runtime has them)");
}

void TestForeignFiles::init()
{
    m_storage = std::make_unique<ScopedStorage>();
    m_savedHome = qgetenv("XDG_DATA_HOME");
    m_savedDirs = qgetenv("XDG_DATA_DIRS");
    QVERIFY(QDir().mkpath(slow() + QStringLiteral("/data/applications")));
    QVERIFY(QDir().mkpath(slow() + QStringLiteral("/system/applications")));
    qputenv("XDG_DATA_HOME", (slow() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_DATA_DIRS", (slow() + QStringLiteral("/system")).toUtf8());
    const QByteArray root = QFile::encodeName(slow() + QLatin1Char('/'));
    QVERIFY(root.size() < qsizetype(sizeof slowRoot));
    std::memcpy(slowRoot, root.constData(), size_t(root.size()) + 1);
    slowRootLength = size_t(root.size());
    mainThreadCalls = 0;
    heldCalls = 0;
    holdMs = 0;
    released = false;
    AppIcon::setDecoding(QString(), 0, 10000);
    AppIcon::forget();
    AppIcons::reset();
}

void TestForeignFiles::cleanup()
{
    watching = false;
    released = true;
    AppIcon::forget();
    AppIcons::reset();
    AppIcon::setDecoding(QString(), 0);
    AppIcon::setThemeFolders(QString(), {}, {});
    qputenv("XDG_DATA_HOME", m_savedHome);
    qputenv("XDG_DATA_DIRS", m_savedDirs);
    m_storage.reset();
}

void TestForeignFiles::writeFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

void TestForeignFiles::writeEntry(const QString &id, const QByteArray &icon)
{
    writeFile(slow() + QStringLiteral("/data/applications/") + id + QStringLiteral(".desktop"),
        "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=app\nIcon=" + icon + "\n");
}

// Settings → Focus lists applications with their icons: the entries, the theme's index, its
// folders and the pictures are all read, and none of it on the main thread.
void TestForeignFiles::theListOfApplicationsTouchesNoSlowFileOnTheMainThread()
{
    const QString icons = slow() + QStringLiteral("/icons");
    writeFile(icons + QStringLiteral("/zytest/index.theme"),
        "[Icon Theme]\nName=Test\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    writeFile(icons + QStringLiteral("/zytest/48x48/apps/themed.png"), redPng(48));
    writeFile(slow() + QStringLiteral("/pictures/own.png"), redPng(48));
    AppIcon::setThemeFolders(QStringLiteral("zytest"), { icons }, { slow() + QStringLiteral("/pixmaps") });
    writeEntry(QStringLiteral("org.example.Themed"), "themed");
    writeEntry(QStringLiteral("org.example.Own"), QFile::encodeName(slow() + QStringLiteral("/pictures/own.png")));
    const AppRuleList rules { { "org.example.Themed", "Themed" }, { "org.example.Own", "Own" } };

    // The toolkit's font database looks for font folders in the data folders once, the first time
    // text is laid out (at the program's start, before any window): not what is tested here.
    (void)QFontDatabase::families();
    // Each call the slow file system answers takes 100 ms.
    holdMs = 100;
    watching = true;
    AppListEditor editor;
    editor.setRules(rules);
    const auto rows = editor.findChildren<QWidget *>(QStringLiteral("appRow"));
    QCOMPARE(rows.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!placeholder(rows.at(0)) && !placeholder(rows.at(1)), 60000);
    // The day views' icons and the restore card's take the same road.
    QTRY_VERIFY_WITH_TIMEOUT(!AppIcons::forId(QStringLiteral("org.example.Own")).isNull(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!AppIcons::forId(QStringLiteral("org.example.Themed")).isNull(), 60000);
    watching = false;
    QVERIFY(heldCalls > 0);
    QVERIFY2(mainThreadCalls == 0,
        qPrintable(QStringLiteral("the main thread made %1 calls on the slow file system, first: %2")
                       .arg(mainThreadCalls.load())
                       .arg(QString::fromLocal8Bit(firstMainThreadCall))));
}

// A file system that never answers (a server gone): the lookup is put off, and dropping the
// icons' thread (as the program's end does) does not wait for the read.
void TestForeignFiles::aReadHeldForGoodHoldsNeitherTheLookupNorTheEnd()
{
    writeFile(slow() + QStringLiteral("/pictures/held.png"), redPng(48));
    holdMs = -1;
    watching = true;
    // A failing test must not hang the suite: the file system answers after 20 s whatever happens.
    std::thread unblock([] {
        for (int n = 0; n < 2000 && !released; ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        released = true;
    });
    AppIcon::setDecoding(QString(), 0, 100);
    bool putOff = false;
    QVERIFY(AppIcon::fromIconKey(slow() + QStringLiteral("/pictures/held.png"), &putOff).isNull());
    QVERIFY(putOff);
    QTRY_VERIFY(heldCalls > 0);
    QElapsedTimer ending;
    ending.start();
    AppIcon::setDecoding(QString(), 0);
    const qint64 endMs = ending.elapsed();
    const bool stillHeld = !released;
    released = true;
    unblock.join();
    watching = false;
    QVERIFY2(stillHeld, qPrintable(QStringLiteral("the end waited for the read (%1 ms)").arg(endMs)));
    QCOMPARE(mainThreadCalls.load(), 0);
}

// An application installed while Zy runs is seen without a restart: the folders are watched,
// and a burst of files gives few readings.
void TestForeignFiles::newApplicationsAreSeenWhileZyRuns()
{
    DesktopEntries entries;
    QVERIFY(entries.waitUntilRead(20000));
    QVERIFY(!entries.entry(QStringLiteral("org.example.New")));
    const quint64 before = entries.generation();
    for (int n = 0; n < 200; ++n)
        writeEntry(QStringLiteral("org.example.Burst%1").arg(n), "burst");
    writeEntry(QStringLiteral("org.example.New"), "new");
    // In a folder that was not there when the entries were read.
    writeFile(slow() + QStringLiteral("/data/applications/vendor/sub.desktop"),
        "[Desktop Entry]\nType=Application\nName=Sub\nExec=sub\n");
    QTRY_VERIFY_WITH_TIMEOUT(entries.entry(QStringLiteral("org.example.New")).has_value()
            && entries.entry(QStringLiteral("vendor-sub")).has_value(),
        20000);
    QCOMPARE(entries.entry(QStringLiteral("org.example.New"))->name, QStringLiteral("org.example.New"));
    // 202 files written in a burst: read again a few times, not once per file.
    QVERIFY2(entries.generation() - before <= 5,
        qPrintable(QStringLiteral("%1 readings").arg(entries.generation() - before)));
    // A folder of entries made later is seen too.
    QVERIFY(QDir(slow() + QStringLiteral("/system/applications")).removeRecursively());
    QVERIFY(entries.waitUntilRead(20000));
    writeFile(slow() + QStringLiteral("/system/applications/late.desktop"),
        "[Desktop Entry]\nType=Application\nName=Late\nExec=late\n");
    QTRY_VERIFY_WITH_TIMEOUT(entries.entry(QStringLiteral("late")).has_value(), 20000);
}

QTEST_MAIN(TestForeignFiles)
#include "TestForeignFiles.moc"
