// The XDG folders by their rules: a relative path names no folder and is ignored, by Zy, by the
// libraries in its process and by every program it starts.
#include "platform/Processes.h"
#include "platform/XdgFolders.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <iterator>

// The tests change the environment of their own process, which later tests and child processes
// would see, so init() and cleanup() bracket each data row and leave the variables as they were.
class TestXdgFolders : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void foldersFollowTheRules_data();
    void foldersFollowTheRules();
    void relativeValuesLeaveTheEnvironment_data();
    void relativeValuesLeaveTheEnvironment();
    void programsStartedGetNoneOfThem();

private:
    // The name and the earlier value of each variable. A null value means it was not set; an empty
    // one that is not null means it was set to nothing, and cleanup() needs the difference.
    QList<std::pair<QByteArray, QByteArray>> m_saved;
};

namespace {

// One list serves init() with cleanup() and the filter over the child's environment, so a variable
// a test sets has to be named here, or it would outlive the test and go unnoticed in the output.
const char *const variables[] = { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
    "XDG_RUNTIME_DIR", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS" };

} // namespace

void TestXdgFolders::init()
{
    m_saved.clear();
    for (const char *name : variables) {
        // Read before it is unset: qgetenv() gives a null array for a variable that does not
        // exist.
        m_saved.append({ name, qgetenv(name) });
        qunsetenv(name);
    }
}

void TestXdgFolders::cleanup()
{
    for (const auto &[name, value] : std::as_const(m_saved)) {
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

// A null QString leaves the variable unset, while "" sets it to an empty value; both, like a
// relative path, have to end at the default below HOME. In the absolute row the paths are tidied:
// "/srv/data/" loses its last slash and "/srv//config" its double one.
void TestXdgFolders::foldersFollowTheRules_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("expectedData");
    QTest::addColumn<QString>("expectedConfig");
    QTest::newRow("unset") << "/home/ada" << QString() << QString() << "/home/ada/.local/share"
                           << "/home/ada/.config";
    QTest::newRow("empty") << "/home/ada"
                           << ""
                           << ""
                           << "/home/ada/.local/share"
                           << "/home/ada/.config";
    QTest::newRow("absolute") << "/home/ada"
                              << "/srv/data/"
                              << "/srv//config"
                              << "/srv/data"
                              << "/srv/config";
    QTest::newRow("relative") << "/home/ada"
                              << "reldata"
                              << "relcfg"
                              << "/home/ada/.local/share"
                              << "/home/ada/.config";
    QTest::newRow("relative with dots") << "/home/ada"
                                        << "./data"
                                        << "../config"
                                        << "/home/ada/.local/share"
                                        << "/home/ada/.config";
    QTest::newRow("home with a trailing slash") << "/home/ada/" << QString() << QString() << "/home/ada/.local/share"
                                                << "/home/ada/.config";
}

// Zy's own environment and any other give the same folders.
void TestXdgFolders::foldersFollowTheRules()
{
    QFETCH(QString, home);
    QFETCH(QString, data);
    QFETCH(QString, config);
    QFETCH(QString, expectedData);
    QFETCH(QString, expectedConfig);
    // Starts empty, so it holds nothing but what is inserted here; a variable left out of it is
    // unset for the overloads that take an environment.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home);
    qputenv("HOME", QFile::encodeName(home));
    if (!data.isNull()) {
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    }
    if (!config.isNull()) {
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    }
    QCOMPARE(XdgFolders::dataHome(environment), expectedData);
    QCOMPARE(XdgFolders::configHome(environment), expectedConfig);
    QCOMPARE(XdgFolders::dataHome(), expectedData);
    QCOMPARE(XdgFolders::configHome(), expectedConfig);
    QCOMPARE(XdgFolders::home(), QDir::cleanPath(home));
}

void TestXdgFolders::relativeValuesLeaveTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after"); // null: unset
    for (const char *name :
        { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR" }) {
        QTest::addRow("%s relative", name) << QByteArray(name) << QByteArray("rel") << QByteArray();
        QTest::addRow("%s with a dot", name) << QByteArray(name) << QByteArray("./rel") << QByteArray();
        QTest::addRow("%s absolute", name) << QByteArray(name) << QByteArray("/srv/x") << QByteArray("/srv/x");
        QTest::addRow("%s empty", name) << QByteArray(name) << QByteArray("") << QByteArray("");
    }
    // In the lists the rule goes entry by entry: "rel:/usr/share::./x:/opt/share" keeps its two
    // absolute folders and loses the empty entry along with the relative ones. With no relative
    // entry the value stays as it was, its empty entry included.
    for (const char *name : { "XDG_DATA_DIRS", "XDG_CONFIG_DIRS" }) {
        QTest::addRow("%s mixed", name) << QByteArray(name) << QByteArray("rel:/usr/share::./x:/opt/share")
                                        << QByteArray("/usr/share:/opt/share");
        QTest::addRow("%s all relative", name) << QByteArray(name) << QByteArray("rel:x") << QByteArray();
        QTest::addRow("%s all absolute", name)
            << QByteArray(name) << QByteArray("/usr/share::/opt/share") << QByteArray("/usr/share::/opt/share");
    }
}

void TestXdgFolders::relativeValuesLeaveTheEnvironment()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    qputenv(name.constData(), value);
    const QStringList changed = XdgFolders::dropRelative();
    // Null and empty arrays compare equal in Qt, so the empty row expects no change here, while
    // "rel" against null does. That is why the next check asks separately whether the variable is
    // still set.
    QCOMPARE(changed.contains(QString::fromLatin1(name)), after != value);
    QCOMPARE(qEnvironmentVariableIsSet(name.constData()), !after.isNull());
    QCOMPARE(qgetenv(name.constData()), after);
}

// What Zy ignored is ignored by the programs it starts too: none of them finds a relative value
// (a program started with a relative XDG_RUNTIME_DIR would make its folders in the root, Zy's
// working folder).
void TestXdgFolders::programsStartedGetNoneOfThem()
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", "reldata");
    qputenv("XDG_CONFIG_HOME", "relcfg");
    qputenv("XDG_CACHE_HOME", "relcache");
    qputenv("XDG_STATE_HOME", "relstate");
    qputenv("XDG_RUNTIME_DIR", "rt");
    qputenv("XDG_DATA_DIRS", "reldirs:/usr/share");
    qputenv("XDG_CONFIG_DIRS", "relconf");
    // Has to come before the start: the child gets the environment of this process as it is at
    // that moment.
    XdgFolders::dropRelative();
    const QString written = dir.filePath(QStringLiteral("environment"));
    // The shell takes the path as $0, so it need not be quoted into the script. env writes to a
    // side file that is renamed when complete; whoever sees the final name can read the whole
    // output.
    QVERIFY(Processes::system().startDetached(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), QStringLiteral("env > \"$0.part\" && mv \"$0.part\" \"$0\""), written }));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(written), 30000);
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList xdg;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The output ends in a newline, so the last piece is empty and its name matches nothing.
        const QByteArray name = line.left(line.indexOf('='));
        if (std::find(std::begin(variables), std::end(variables), name) != std::end(variables))
            xdg << QString::fromLocal8Bit(line);
    }
    // init() unset HOME, so no line for it appears; the single-folder variables and the
    // all-relative XDG_CONFIG_DIRS are gone, and "reldirs:/usr/share" is down to its absolute
    // entry.
    QCOMPARE(xdg, QStringList { QStringLiteral("XDG_DATA_DIRS=/usr/share") });
}

QTEST_GUILESS_MAIN(TestXdgFolders)
#include "TestXdgFolders.moc"
