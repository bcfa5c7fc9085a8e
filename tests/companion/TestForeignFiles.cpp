#include "TestSupport.h"

#include "companion/views/AppIcon.h"
#include "dayviews/AppIcons.h"
#include "platform/DesktopEntries.h"
#include "platform/FontLibrary.h"
#include "settings/AppListEditor.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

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
    void theApplicationsChooserOpensWhereItsFolderAnswers_data();
    void theApplicationsChooserOpensWhereItsFolderAnswers();
    void chosenFilesFromElsewhereShareOneWait();
    void theFontLibraryLooksAtTheHomeOnceAtStart();

private:
    QString slow() const { return m_storage->root() + QStringLiteral("/slow"); }
    // A folder on a disk that answers at once.
    QString fast() const { return m_storage->root() + QStringLiteral("/fast"); }
    void watchFolder(const QString &folder);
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
// Added to the C library's time(): the font library's interval between its looks passes at once.
std::atomic<long> secondsAhead = 0;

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

STAND_IN int access(const char *path, int mode) noexcept
{
    noteCall("access", path);
    static const auto next = real<int (*)(const char *, int)>("access");
    return next(path, mode);
}

STAND_IN int faccessat(int folder, const char *path, int mode, int flags) noexcept
{
    noteCall("faccessat", path);
    static const auto next = real<int (*)(int, const char *, int, int)>("faccessat");
    return next(folder, path, mode, flags);
}

STAND_IN int euidaccess(const char *path, int mode) noexcept
{
    noteCall("euidaccess", path);
    static const auto next = real<int (*)(const char *, int)>("euidaccess");
    return next(path, mode);
}

// A watch on a folder of a slow disk waits for the disk as a look at it does.
STAND_IN int inotify_add_watch(int fd, const char *path, uint32_t mask) noexcept
{
    noteCall("inotify_add_watch", path);
    static const auto next = real<int (*)(int, const char *, uint32_t)>("inotify_add_watch");
    return next(fd, path, mask);
}

STAND_IN time_t time(time_t *out) noexcept
{
    static const auto next = real<time_t (*)(time_t *)>("time");
    const time_t now = next(nullptr) + secondsAhead.load();
    if (out)
        *out = now;
    return now;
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

namespace {

// The font library's configuration for this program, set before anything asks for a font: the
// system's fonts, and a folder of the user's own (as ~/.local/share/fonts) with a configuration
// folder and a cache of its own beside it, looked at again every 30 s as Debian's fonts.conf
// says.
struct FontHome
{
    QByteArray root;

    FontHome()
    {
        char name[] = "/tmp/zy-fonts-XXXXXX";
        if (!::mkdtemp(name))
            return;
        root = name;
        QDir().mkpath(QString::fromLocal8Bit(root + "/fonts"));
        QDir().mkpath(QString::fromLocal8Bit(root + "/conf.d"));
        QFile file(QString::fromLocal8Bit(root + "/fonts.conf"));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>/usr/share/fonts</dir>\n<dir>" + root
            + "/fonts</dir>\n<cachedir>/var/cache/fontconfig</cachedir>\n<cachedir>" + root
            + "/cache</cachedir>\n<include ignore_missing=\"yes\">" + root
            + "/conf.d</include>\n<config><rescan><int>30</int></rescan></config>\n</fontconfig>\n");
        file.close();
        qputenv("FONTCONFIG_FILE", root + "/fonts.conf");
    }
    ~FontHome()
    {
        if (!root.isEmpty())
            QDir(QString::fromLocal8Bit(root)).removeRecursively();
    }
};

// Made before main(), and so before the application object and its first font.
const FontHome fontHome;

} // namespace

void TestForeignFiles::initTestCase()
{
    mainThread = pthread_self();
    // What Zy's start does: the font library reads its folders once, before any test's disk is slow.
    FontLibrary::settle();
    (void)QFontDatabase::families();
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
    secondsAhead = 0;
    released = true;
    AppIcon::forget();
    AppIcons::reset();
    AppIcon::setDecoding(QString(), 0);
    AppIcon::setThemeFolders(QString(), {}, {});
    qputenv("XDG_DATA_HOME", m_savedHome);
    qputenv("XDG_DATA_DIRS", m_savedDirs);
    m_storage.reset();
}

void TestForeignFiles::watchFolder(const QString &folder)
{
    const QByteArray root = QFile::encodeName(folder + QLatin1Char('/'));
    std::memcpy(slowRoot, root.constData(), size_t(root.size()) + 1);
    slowRootLength = size_t(root.size());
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
    // One bound for all three waits, well within the program's own: a failure says which icons
    // never came, and never runs into the test runner's time-out.
    const QDeadlineTimer bound(60000);
    const auto within = [&bound](const auto &done) { return QTest::qWaitFor(done, int(bound.remainingTime())); };
    QVERIFY2(
        within([&] { return !placeholder(rows.at(0)) && !placeholder(rows.at(1)); }), "the list's icons never came");
    // The day views' icons and the restore card's take the same road.
    QVERIFY2(within([] { return !AppIcons::forId(QStringLiteral("org.example.Own")).isNull(); }),
        "the day views' icon of a picture file never came");
    QVERIFY2(within([] { return !AppIcons::forId(QStringLiteral("org.example.Themed")).isNull(); }),
        "the day views' icon from the theme never came");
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

void TestForeignFiles::theApplicationsChooserOpensWhereItsFolderAnswers_data()
{
    QTest::addColumn<bool>("systemFolder");
    QTest::addColumn<bool>("wholeHome");
    // Where the chooser opens, relative to the fast folder; empty for the root.
    QTest::addColumn<QString>("start");
    QTest::newRow("the user's applications held: the system's") << true << false << "/system/applications";
    QTest::newRow("the whole home held: the system's") << true << true << "/system/applications";
    QTest::newRow("no other: the root") << false << false << QString();
}

// Settings → Focus → Add app… → "Choose from Applications…" while the user's applications folder
// (or the whole home: the data, the configuration, the desktop's places) stands on a disk that
// holds every call, before its entries were ever read: the chooser opens where its folder
// answered, the menu's click returns at once, and the main thread never waits for the disk.
void TestForeignFiles::theApplicationsChooserOpensWhereItsFolderAnswers()
{
    QFETCH(bool, systemFolder);
    QFETCH(bool, wholeHome);
    QFETCH(QString, start);
    const QString home = slow() + QStringLiteral("/home");
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.config")));
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
    });
    if (wholeHome) {
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    }
    if (systemFolder)
        writeFile(fast() + QStringLiteral("/system/applications/org.example.Fast.desktop"),
            "[Desktop Entry]\nType=Application\nName=Fast\nExec=fast\n");
    QVERIFY(QDir().mkpath(fast()));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(fast() + QStringLiteral("/system")));
    writeEntry(QStringLiteral("org.example.Held"), "held");
    holdMs = -1;
    watching = true;
    // A failing test still ends: a dialog in a loop of its own is closed after a while, and the
    // disk answers after 30 s whatever happens.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(window); dialog && dialog->isVisible())
                dialog->reject();
        }
    });
    guard.start(20000);
    std::thread letGo([] {
        for (int n = 0; n < 3000 && !released; ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        released = true;
    });
    const auto join = qScopeGuard([&letGo] {
        released = true;
        letGo.join();
    });

    AppListEditor editor;
    editor.show();
    emit editor.addMenu()->aboutToShow();
    editor.addMenu()->actions().constLast()->trigger();
    QVERIFY2(guard.isActive(), "the menu's click waited for the dialog to close");
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = editor.findChild<QFileDialog *>()) && dialog->isVisible(), 15000);
    const auto close = qScopeGuard([dialog] { dialog->reject(); });
    QCOMPARE(dialog->directory().absolutePath(), start.isEmpty() ? QDir::rootPath() : fast() + start);
    // It lists its folder, with the names the entries give.
    if (systemFolder) {
        auto *files = dialog->findChild<QFileSystemModel *>();
        QVERIFY(files);
        QTRY_VERIFY(files->rowCount(files->index(fast() + start)) == 1);
    }
    QVERIFY(heldCalls > 0);
    QVERIFY2(mainThreadCalls == 0,
        qPrintable(QStringLiteral("the main thread made %1 calls on the slow file system, first: %2")
                       .arg(mainThreadCalls.load())
                       .arg(QString::fromLocal8Bit(firstMainThreadCall))));
}

// Ten desktop files chosen from a folder outside the applications folders, on a disk that holds
// every call: they are read on one thread, with one time limit for all of them, and the main
// thread never waits for them. The file from the applications folders is added meanwhile.
void TestForeignFiles::chosenFilesFromElsewhereShareOneWait()
{
    QStringList chosen;
    for (int n = 0; n < 10; ++n) {
        const QString path = slow() + QStringLiteral("/elsewhere/chosen") + QString::number(n) + QStringLiteral(".desktop");
        writeFile(path, "[Desktop Entry]\nType=Application\nName=Chosen\nExec=chosen\n");
        chosen << path;
    }
    writeFile(fast() + QStringLiteral("/system/applications/org.example.Fast.desktop"),
        "[Desktop Entry]\nType=Application\nName=Fast\nExec=fast\n");
    qputenv("XDG_DATA_DIRS", QFile::encodeName(fast() + QStringLiteral("/system")));
    DesktopEntries entries;
    QVERIFY(entries.waitUntilRead(20000));
    chosen << fast() + QStringLiteral("/system/applications/org.example.Fast.desktop");
    // Only the chosen files' folder: the entries' reader may look at its folders meanwhile.
    watchFolder(slow() + QStringLiteral("/elsewhere"));
    holdMs = -1;
    watching = true;
    // A failing test must not hang the suite: the disk answers after 30 s whatever happens.
    std::thread letGo([] {
        for (int n = 0; n < 3000 && !released; ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        released = true;
    });
    const auto join = qScopeGuard([&letGo] {
        released = true;
        letGo.join();
    });

    AppListEditor editor;
    QSignalSpy edits(&editor, &AppListEditor::rulesEdited);
    QElapsedTimer call;
    call.start();
    editor.addDesktopFiles(chosen);
    const qint64 callMs = call.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(edits.size(), 1, 20000);
    QCOMPARE(editor.rules(), (AppRuleList { { "org.example.Fast", "Fast" } }));
    const bool stillHeld = !released;
    // One thread waits for the disk, not one per file.
    QCOMPARE(heldCalls.load(), 1);
    QVERIFY2(stillHeld, qPrintable(QStringLiteral("the call took %1 ms").arg(callMs)));
    QCOMPARE(mainThreadCalls.load(), 0);
}

// The font library reads the font folders and its configuration once, at start; after that, a
// new look at the font database (as an application font added, or the desktop's font changed,
// makes) never has it look at them again on the main thread, however long Zy runs.
void TestForeignFiles::theFontLibraryLooksAtTheHomeOnceAtStart()
{
    QVERIFY(!fontHome.root.isEmpty());
    // What Zy's start does, before its first window.
    FontLibrary::settle();
    QVERIFY(!QFontDatabase::families().isEmpty());
    watchFolder(QString::fromLocal8Bit(fontHome.root));
    holdMs = 50;
    watching = true;
    // A minute later, as Zy runs: fonts are looked up again.
    secondsAhead = 60;
    const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/lato/Lato-Regular.ttf"));
    QVERIFY(id >= 0);
    QVERIFY(!QFontDatabase::families().isEmpty());
    QFontMetrics(QFont(QStringLiteral("No Such Family"))).horizontalAdvance(QStringLiteral("Zy"));
    QFontDatabase::removeApplicationFont(id);
    QVERIFY(!QFontDatabase::families().isEmpty());
    watching = false;
    QVERIFY2(mainThreadCalls == 0,
        qPrintable(QStringLiteral("the main thread made %1 calls on the font folders, first: %2")
                       .arg(mainThreadCalls.load())
                       .arg(QString::fromLocal8Bit(firstMainThreadCall))));
    QVERIFY(!FontLibrary::rescans());
}

QTEST_MAIN(TestForeignFiles)
#include "TestForeignFiles.moc"
