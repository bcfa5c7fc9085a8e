// Qt's compose table named by Zy: a copy outside the home, of the user's own table when there is
// one, made without the main thread ever waiting for the home, and only where the name is Zy's.
#include "platform/ComposeTable.h"

#include "PlantedName.h"
#include "SlowFolder.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestComposeTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theCopyHoldsTheUsersTable_data();
    void theCopyHoldsTheUsersTable();
    void aTableNamedAlreadyIsKept();
    void aCopyMadeBeforeStaysUntilTheHomeAnswers();
    void aPlantedNameIsLeftAlone_data();
    void aPlantedNameIsLeftAlone();
    void aNamePlantedWhileTheHomeHoldsIsLeftAlone();
    void aNameSwappedLaterIsNeverOpened_data();
    void aNameSwappedLaterIsNeverOpened();
    void aRelativeConfigFolderIsIgnored();

private:
    // What the library reads at the first key press: the file XCOMPOSEFILE names, opened as it
    // opens it but without waiting on a pipe; "not a file" for anything but a regular file.
    static QByteArray tableRead();
    static QByteArray contents(const QString &path);
    // Runs the work prepare() handed over on a thread the case ends.
    void start(std::function<void()> work);

    // Each case's own folders, so that nothing of one case reaches the next.
    std::optional<QTemporaryDir> m_home;
    std::optional<QTemporaryDir> m_runtime;
    std::thread m_work;
    QByteArray m_saved[4];
};

namespace {
const char *const variables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XCOMPOSEFILE" };
} // namespace

void TestComposeTable::init()
{
    for (int i = 0; i < 4; ++i)
        m_saved[i] = qgetenv(variables[i]);
    m_home.emplace();
    m_runtime.emplace();
    QVERIFY(m_home->isValid() && m_runtime->isValid());
    qputenv("HOME", QFile::encodeName(m_home->path()));
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    qunsetenv("XCOMPOSEFILE");
}

void TestComposeTable::cleanup()
{
    // A case ends only once the work it started has: a held home is let go first.
    SlowFolder::stopWatching();
    if (m_work.joinable())
        m_work.join();
    // The descriptor prepare() held for the run.
    const QString held = qEnvironmentVariable("XCOMPOSEFILE");
    if (held.startsWith(QLatin1String("/proc/self/fd/")))
        ::close(held.mid(14).toInt());
    m_home.reset();
    m_runtime.reset();
    for (int i = 0; i < 4; ++i) {
        if (m_saved[i].isNull())
            qunsetenv(variables[i]);
        else
            qputenv(variables[i], m_saved[i]);
    }
}

QByteArray TestComposeTable::contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray TestComposeTable::tableRead()
{
    const QByteArray path = qgetenv("XCOMPOSEFILE");
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "not there";
    struct stat info = {};
    QByteArray bytes;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        bytes = "not a file";
    } else {
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

void TestComposeTable::start(std::function<void()> work)
{
    QVERIFY(work);
    m_work = std::thread(std::move(work));
}

void TestComposeTable::theCopyHoldsTheUsersTable_data()
{
    QTest::addColumn<QString>("own");
    QTest::addColumn<QByteArray>("table");
    const QByteArray locale = "include \"%L\"\n";
    const QByteArray mine = "include \"%L\"\n<Multi_key> <a> <a> : \"\\303\\245\"\n";
    QTest::newRow("none: the locale's") << QString() << locale;
    QTest::newRow("~/.XCompose") << QStringLiteral(".XCompose") << mine;
    QTest::newRow("~/.config/XCompose") << QStringLiteral(".config/XCompose") << mine;
}

// While the home holds every call: prepare() returns without looking at it, the copy holds the
// locale's table at once and the user's own once the home answers.
void TestComposeTable::theCopyHoldsTheUsersTable()
{
    QFETCH(QString, own);
    QFETCH(QByteArray, table);
    if (!own.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(m_home->filePath(own)).absolutePath()));
        QFile file(m_home->filePath(own));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(table);
    }
    const QString copy = ComposeTable::copyPath(m_runtime->path());
    SlowFolder::watch(m_home->path());
    SlowFolder::hold(true);
    start(ComposeTable::prepare());
    QVERIFY(qEnvironmentVariable("XCOMPOSEFILE").startsWith(QLatin1String("/proc/self/fd/")));
    QCOMPARE(contents(copy), QByteArray("include \"%L\"\n"));
    QCOMPARE(tableRead(), QByteArray("include \"%L\"\n"));
    QTRY_VERIFY(SlowFolder::heldLooks() > 0);
    SlowFolder::hold(false);
    m_work.join();
    QCOMPARE(contents(copy), table);
    QCOMPARE(tableRead(), table);
    QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
    // The user's alone, and nothing but the copy is left in the runtime folder.
    struct stat info = {};
    QCOMPARE(::lstat(QFile::encodeName(copy).constData(), &info), 0);
    QCOMPARE(info.st_mode, mode_t(S_IFREG | 0600));
    QCOMPARE(QDir(m_runtime->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList { QFileInfo(copy).fileName() });
}

// A table the user named is the one read: nothing is written.
void TestComposeTable::aTableNamedAlreadyIsKept()
{
    qputenv("XCOMPOSEFILE", "/etc/mine/Compose");
    QVERIFY(!ComposeTable::prepare());
    QCOMPARE(qEnvironmentVariable("XCOMPOSEFILE"), QStringLiteral("/etc/mine/Compose"));
    QVERIFY(QDir(m_runtime->path()).isEmpty());
}

// A copy made by an earlier Zy (or by a command line's Zy while one runs) is not overwritten with
// the locale's table: a running Zy that has not read its table yet would lose the user's. It is
// made again once the home answers, of the locale's table when the user has none any more.
void TestComposeTable::aCopyMadeBeforeStaysUntilTheHomeAnswers()
{
    const QString copy = ComposeTable::copyPath(m_runtime->path());
    const QByteArray earlier = "include \"%L\"\n<Multi_key> <o> <o> : \"\\303\\270\"\n";
    {
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    SlowFolder::watch(m_home->path());
    SlowFolder::hold(true);
    start(ComposeTable::prepare());
    QCOMPARE(tableRead(), earlier);
    QCOMPARE(contents(copy), earlier);
    QTRY_VERIFY(SlowFolder::heldLooks() > 0);
    SlowFolder::hold(false);
    m_work.join();
    QCOMPARE(contents(copy), QByteArray("include \"%L\"\n"));
    QCOMPARE(tableRead(), QByteArray("include \"%L\"\n"));
    QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
}

void TestComposeTable::aPlantedNameIsLeftAlone_data()
{
    QTest::addColumn<int>("runtimeMode");
    QTest::addColumn<QString>("planted");
    for (const int mode : { 0700, 01777 }) {
        const QByteArray folder = mode == 0700 ? "0700 runtime folder: " : "1777 runtime folder: ";
        QTest::newRow(folder + "a link to the user's file") << mode << QStringLiteral("link");
        QTest::newRow(folder + "a link to the user's folder") << mode << QStringLiteral("folder link");
        QTest::newRow(folder + "a link to where nothing is yet") << mode << QStringLiteral("dangling link");
        QTest::newRow(folder + "a second name of the user's file") << mode << QStringLiteral("hard link");
        QTest::newRow(folder + "a file of another mode") << mode << QStringLiteral("file");
        QTest::newRow(folder + "a folder") << mode << QStringLiteral("folder");
    }
    QTest::newRow("1777 runtime folder: nothing") << 01777 << QString();
}

// Whatever stands at the copy's name that Zy did not make there (or a runtime folder that is not
// the user's alone) leaves the library to read the user's table itself: the user's file and
// folder keep their files, bytes and modes, the name keeps what stands there, and nothing is
// written into the runtime folder.
void TestComposeTable::aPlantedNameIsLeftAlone()
{
    QFETCH(int, runtimeMode);
    QFETCH(QString, planted);
    const QString copy = ComposeTable::copyPath(m_runtime->path());
    const QString users = m_home->filePath(QStringLiteral("thesis.tex"));
    const QString usersFolder = m_home->filePath(QStringLiteral("Documents"));
    QVERIFY(PlantedName::makeFile(users, planted == QLatin1String("hard link") ? 0600 : 0644));
    QVERIFY(PlantedName::makeFolder(usersFolder));
    QFile table(m_home->filePath(QStringLiteral(".XCompose")));
    QVERIFY(table.open(QIODevice::WriteOnly) && table.write("<Multi_key> <a> <a> : \"x\"\n") > 0);
    table.close();
    if (planted == QLatin1String("link"))
        QVERIFY(QFile::link(users, copy));
    else if (planted == QLatin1String("folder link"))
        QVERIFY(QFile::link(usersFolder, copy));
    else if (planted == QLatin1String("dangling link"))
        QVERIFY(QFile::link(m_home->filePath(QStringLiteral("new")), copy));
    else if (planted == QLatin1String("hard link"))
        QCOMPARE(::link(QFile::encodeName(users).constData(), QFile::encodeName(copy).constData()), 0);
    else if (planted == QLatin1String("file"))
        QVERIFY(PlantedName::makeFile(copy));
    else if (planted == QLatin1String("folder"))
        QVERIFY(PlantedName::makeFolder(copy));
    QCOMPARE(::chmod(QFile::encodeName(m_runtime->path()).constData(), mode_t(runtimeMode)), 0);
    const auto home = PlantedName::record(m_home->path());
    const auto folder = PlantedName::record(usersFolder);
    const auto runtime = PlantedName::record(m_runtime->path());
    const auto atName = PlantedName::record(copy);

    // Whatever the start would hand to its thread runs to its end before anything is looked at.
    const std::function<void()> work = ComposeTable::prepare();
    if (work) {
        start(work);
        m_work.join();
    }
    QCOMPARE(PlantedName::record(m_home->path()), home);
    QCOMPARE(PlantedName::record(usersFolder), folder);
    QCOMPARE(PlantedName::record(copy), atName);
    QCOMPARE(PlantedName::record(m_runtime->path()), runtime);
    QVERIFY(!work);
    QVERIFY(qEnvironmentVariableIsEmpty("XCOMPOSEFILE"));
}

// A link put in the copy's place while the thread waits for the home: the thread's table goes
// nowhere, and neither the link nor the user's file it leads to changes.
void TestComposeTable::aNamePlantedWhileTheHomeHoldsIsLeftAlone()
{
    const QString copy = ComposeTable::copyPath(m_runtime->path());
    const QString users = m_home->filePath(QStringLiteral("thesis.tex"));
    QVERIFY(PlantedName::makeFile(users, 0600));
    QFile table(m_home->filePath(QStringLiteral(".XCompose")));
    QVERIFY(table.open(QIODevice::WriteOnly) && table.write("<Multi_key> <a> <a> : \"x\"\n") > 0);
    table.close();
    SlowFolder::watch(m_home->path());
    SlowFolder::hold(true);
    start(ComposeTable::prepare());
    QTRY_VERIFY(SlowFolder::heldLooks() > 0);
    QVERIFY(QFile::remove(copy));
    QVERIFY(QFile::link(users, copy));
    const auto home = PlantedName::record(m_home->path());
    const auto atName = PlantedName::record(copy);
    SlowFolder::hold(false);
    m_work.join();
    SlowFolder::stopWatching();
    QCOMPARE(PlantedName::record(m_home->path()), home);
    QCOMPARE(PlantedName::record(copy), atName);
    QCOMPARE(QFileInfo(copy).symLinkTarget(), users);
}

void TestComposeTable::aNameSwappedLaterIsNeverOpened_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("a named pipe") << QStringLiteral("pipe");
    QTest::newRow("a link to the user's file") << QStringLiteral("link");
}

// Something put at the copy's name once the start is over, before the first key press (hours
// may pass): the library still reads the table Zy made, and never opens what stands there now,
// neither a pipe (which would hold the main thread for good) nor a link's file.
void TestComposeTable::aNameSwappedLaterIsNeverOpened()
{
    QFETCH(QString, planted);
    const QByteArray mine = "include \"%L\"\n<Multi_key> <e> <e> : \"\303\251\"\n";
    {
        QFile table(m_home->filePath(QStringLiteral(".XCompose")));
        QVERIFY(table.open(QIODevice::WriteOnly) && table.write(mine) > 0);
    }
    start(ComposeTable::prepare());
    m_work.join();
    const QString copy = ComposeTable::copyPath(m_runtime->path());
    const QString users = m_home->filePath(QStringLiteral("thesis.tex"));
    QVERIFY(PlantedName::makeFile(users));
    QVERIFY(QFile::remove(copy));
    if (planted == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(copy).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(users, copy));
    const auto home = PlantedName::record(m_home->path());
    QCOMPARE(tableRead(), mine);
    QCOMPARE(PlantedName::record(m_home->path()), home);
}

// A relative XDG_CONFIG_HOME names no folder: the user's table is the one in ~/.config, never one
// beside the working folder.
void TestComposeTable::aRelativeConfigFolderIsIgnored()
{
    const QByteArray mine = "include \"%L\"\n<Multi_key> <u> <u> : \"\303\274\"\n";
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral(".config"))));
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("relative"))));
    for (const auto &[name, bytes] : { std::pair { ".config/XCompose", mine },
             std::pair { "relative/XCompose", QByteArray("<Multi_key> <x> <x> : \"wrong\"\n") } }) {
        QFile table(m_home->filePath(QLatin1String(name)));
        QVERIFY(table.open(QIODevice::WriteOnly) && table.write(bytes) > 0);
    }
    const QString working = QDir::currentPath();
    const auto back = qScopeGuard([&working] { QDir::setCurrent(working); });
    QVERIFY(QDir::setCurrent(m_home->path()));
    qputenv("XDG_CONFIG_HOME", "relative");
    start(ComposeTable::prepare());
    m_work.join();
    QCOMPARE(tableRead(), mine);
}

QTEST_GUILESS_MAIN(TestComposeTable)
#include "TestComposeTable.moc"
