// The pointer's themes handed to the X cursor library from outside the home: links to the
// user's own themes, made without the main thread ever waiting for the home, in a folder only Zy
// made.
#include "platform/PointerThemes.h"

#include "PlantedName.h"
#include "SlowFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>
#include <thread>

#include <sys/stat.h>

class TestPointerThemes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theUsersThemesAreLinked();
    void aPathSetAlreadyIsKept();
    void aPlantedNameIsLeftAlone_data();
    void aPlantedNameIsLeftAlone();
    void aNamePlantedWhileTheHomeHoldsIsLeftAlone();

private:
    // Each case's own folders, so that nothing of one case reaches the next.
    std::optional<QTemporaryDir> m_home;
    std::optional<QTemporaryDir> m_runtime;
    std::thread m_work;
    QByteArray m_saved[3];
};

namespace {
const char *const variables[] = { "HOME", "XDG_RUNTIME_DIR", "XCURSOR_PATH" };
} // namespace

void TestPointerThemes::init()
{
    for (int i = 0; i < 3; ++i)
        m_saved[i] = qgetenv(variables[i]);
    m_home.emplace();
    m_runtime.emplace();
    QVERIFY(m_home->isValid() && m_runtime->isValid());
    qputenv("HOME", QFile::encodeName(m_home->path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    qunsetenv("XCURSOR_PATH");
}

void TestPointerThemes::cleanup()
{
    // A case ends only once the work it started has: a held home is let go first.
    SlowFolder::stopWatching();
    if (m_work.joinable())
        m_work.join();
    m_home.reset();
    m_runtime.reset();
    for (int i = 0; i < 3; ++i) {
        if (m_saved[i].isNull())
            qunsetenv(variables[i]);
        else
            qputenv(variables[i], m_saved[i]);
    }
}

// While the home holds every call: prepare() returns without looking at it and the library's
// list names Zy's folder in the user's place; once the home answers, the folder links each of
// the user's themes, a link left by an earlier run to a theme since removed is gone, and what is
// not a link stays.
void TestPointerThemes::theUsersThemesAreLinked()
{
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral(".icons/Mine/cursors"))));
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral(".icons/Other"))));
    const QString links = PointerThemes::linksFolder(m_runtime->path());
    QVERIFY(QDir().mkpath(links));
    QVERIFY(QFile::setPermissions(links, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::link(m_home->filePath(QStringLiteral(".icons/Gone")), links + QStringLiteral("/Gone")));
    QVERIFY(QFile::link(m_home->filePath(QStringLiteral("elsewhere")), links + QStringLiteral("/Mine")));
    QVERIFY(PlantedName::makeFile(links + QStringLiteral("/notes.txt")));
    SlowFolder::watch(m_home->path());
    SlowFolder::hold(true);
    std::function<void()> work = PointerThemes::prepare();
    QVERIFY(work);
    m_work = std::thread(std::move(work));
    QCOMPARE(qEnvironmentVariable("XCURSOR_PATH"), links + QStringLiteral(":/usr/share/icons:/usr/share/pixmaps"));
    QTRY_VERIFY(SlowFolder::heldLooks() > 0);
    SlowFolder::hold(false);
    m_work.join();
    QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
    SlowFolder::stopWatching();
    QCOMPARE(QDir(links).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
        (QStringList { QStringLiteral("Mine"), QStringLiteral("notes.txt"), QStringLiteral("Other") }));
    QCOMPARE(
        QFileInfo(links + QStringLiteral("/Mine")).symLinkTarget(), m_home->filePath(QStringLiteral(".icons/Mine")));
    QVERIFY(QFileInfo(links + QStringLiteral("/Mine/cursors")).isDir());
    QVERIFY(QFileInfo(links + QStringLiteral("/notes.txt")).isFile());
}

// A list the user set is the one the library reads: nothing is made.
void TestPointerThemes::aPathSetAlreadyIsKept()
{
    qputenv("XCURSOR_PATH", "/opt/cursors");
    QVERIFY(!PointerThemes::prepare());
    QCOMPARE(qEnvironmentVariable("XCURSOR_PATH"), QStringLiteral("/opt/cursors"));
    QVERIFY(QDir(m_runtime->path()).isEmpty());
}

void TestPointerThemes::aPlantedNameIsLeftAlone_data()
{
    QTest::addColumn<int>("runtimeMode");
    QTest::addColumn<QString>("planted");
    for (const int mode : { 0700, 01777 }) {
        const QByteArray folder = mode == 0700 ? "0700 runtime folder: " : "1777 runtime folder: ";
        QTest::newRow(folder + "a link to the user's folder") << mode << QStringLiteral("link");
        QTest::newRow(folder + "a link to the user's file") << mode << QStringLiteral("file link");
        QTest::newRow(folder + "a link to where nothing is yet") << mode << QStringLiteral("dangling link");
        QTest::newRow(folder + "a folder of another mode") << mode << QStringLiteral("folder");
        QTest::newRow(folder + "a file") << mode << QStringLiteral("file");
    }
    QTest::newRow("1777 runtime folder: nothing") << 01777 << QString();
}

// Whatever stands at the folder's name that Zy did not make there (or a runtime folder that is
// not the user's alone) leaves the library to look in the home itself: the user's folder and file
// keep their files, bytes and modes, and nothing is made or linked in the runtime folder.
void TestPointerThemes::aPlantedNameIsLeftAlone()
{
    QFETCH(int, runtimeMode);
    QFETCH(QString, planted);
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral(".icons/Mine/cursors"))));
    const QString links = PointerThemes::linksFolder(m_runtime->path());
    const QString users = m_home->filePath(QStringLiteral("Documents"));
    const QString usersFile = m_home->filePath(QStringLiteral("thesis.tex"));
    QVERIFY(PlantedName::makeFolder(users));
    QVERIFY(PlantedName::makeFile(usersFile));
    if (planted == QLatin1String("link"))
        QVERIFY(QFile::link(users, links));
    else if (planted == QLatin1String("file link"))
        QVERIFY(QFile::link(usersFile, links));
    else if (planted == QLatin1String("dangling link"))
        QVERIFY(QFile::link(m_home->filePath(QStringLiteral("new")), links));
    else if (planted == QLatin1String("folder"))
        QVERIFY(PlantedName::makeFolder(links));
    else if (planted == QLatin1String("file"))
        QVERIFY(PlantedName::makeFile(links));
    QCOMPARE(::chmod(QFile::encodeName(m_runtime->path()).constData(), mode_t(runtimeMode)), 0);
    const auto home = PlantedName::record(m_home->path());
    const auto folder = PlantedName::record(users);
    const auto runtime = PlantedName::record(m_runtime->path());
    const auto atName = PlantedName::record(links);

    // Whatever the start would hand to its thread runs to its end before anything is looked at.
    const std::function<void()> work = PointerThemes::prepare();
    if (work) {
        m_work = std::thread(work);
        m_work.join();
    }
    QCOMPARE(PlantedName::record(m_home->path()), home);
    QCOMPARE(PlantedName::record(users), folder);
    QCOMPARE(PlantedName::record(links), atName);
    QCOMPARE(PlantedName::record(m_runtime->path()), runtime);
    QVERIFY(!work);
    QVERIFY(qEnvironmentVariableIsEmpty("XCURSOR_PATH"));
}

// Zy's folder moved away and a link to the user's folder put in its place while the thread waits
// for the home: the thread goes on in the folder it made, and the user's folder keeps every file,
// its bytes and its mode.
void TestPointerThemes::aNamePlantedWhileTheHomeHoldsIsLeftAlone()
{
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral(".icons/Mine/cursors"))));
    const QString links = PointerThemes::linksFolder(m_runtime->path());
    const QString moved = m_runtime->filePath(QStringLiteral("moved"));
    const QString users = m_home->filePath(QStringLiteral("Documents"));
    QVERIFY(PlantedName::makeFolder(users));
    SlowFolder::watch(m_home->path());
    SlowFolder::hold(true);
    std::function<void()> work = PointerThemes::prepare();
    QVERIFY(work);
    m_work = std::thread(std::move(work));
    QTRY_VERIFY(SlowFolder::heldLooks() > 0);
    QVERIFY(QDir().rename(links, moved));
    QVERIFY(QFile::link(users, links));
    const auto home = PlantedName::record(users);
    SlowFolder::hold(false);
    m_work.join();
    SlowFolder::stopWatching();
    QCOMPARE(PlantedName::record(users), home);
    QCOMPARE(QFileInfo(links).symLinkTarget(), users);
    QCOMPARE(
        QFileInfo(moved + QStringLiteral("/Mine")).symLinkTarget(), m_home->filePath(QStringLiteral(".icons/Mine")));
}

QTEST_GUILESS_MAIN(TestPointerThemes)
#include "TestPointerThemes.moc"
