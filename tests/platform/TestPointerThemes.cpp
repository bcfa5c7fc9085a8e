// The pointer's themes handed to the X cursor library from outside the home: links to the
// user's own themes, made without the main thread ever waiting for the home.
#include "platform/PointerThemes.h"

#include "SlowFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestPointerThemes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theUsersThemesAreLinked();
    void aPathSetAlreadyIsKept();

private:
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QByteArray m_saved[3];
};

namespace {
const char *const variables[] = { "HOME", "XDG_RUNTIME_DIR", "XCURSOR_PATH" };
} // namespace

void TestPointerThemes::init()
{
    for (int i = 0; i < 3; ++i)
        m_saved[i] = qgetenv(variables[i]);
    QVERIFY(m_home.isValid() && m_runtime.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    qunsetenv("XCURSOR_PATH");
}

void TestPointerThemes::cleanup()
{
    SlowFolder::stopWatching();
    for (int i = 0; i < 3; ++i) {
        if (m_saved[i].isNull())
            qunsetenv(variables[i]);
        else
            qputenv(variables[i], m_saved[i]);
    }
}

// While the home holds every call: prepare() returns without looking at it and the library's
// list names Zy's folder in the user's place; once the home answers, the folder links each of
// the user's themes, and a link left by an earlier run to a theme since removed is gone.
void TestPointerThemes::theUsersThemesAreLinked()
{
    QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral(".icons/Mine/cursors"))));
    QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral(".icons/Other"))));
    const QString links = PointerThemes::linksFolder(m_runtime.path());
    QVERIFY(QDir().mkpath(links));
    QVERIFY(QFile::link(m_home.filePath(QStringLiteral(".icons/Gone")), links + QStringLiteral("/Gone")));
    SlowFolder::watch(m_home.path());
    SlowFolder::hold(true);
    PointerThemes::prepare();
    QCOMPARE(qEnvironmentVariable("XCURSOR_PATH"), links + QStringLiteral(":/usr/share/icons:/usr/share/pixmaps"));
    QTRY_VERIFY(SlowFolder::heldLooks() > 0);
    SlowFolder::hold(false);
    QTRY_COMPARE(QDir(links).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
        (QStringList { QStringLiteral("Mine"), QStringLiteral("Other") }));
    QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
    SlowFolder::stopWatching();
    QCOMPARE(
        QFileInfo(links + QStringLiteral("/Mine")).symLinkTarget(), m_home.filePath(QStringLiteral(".icons/Mine")));
    QVERIFY(QFileInfo(links + QStringLiteral("/Mine/cursors")).isDir());
}

// A list the user set is the one the library reads: nothing is made.
void TestPointerThemes::aPathSetAlreadyIsKept()
{
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("XCURSOR_PATH", "/opt/cursors");
    PointerThemes::prepare();
    QCOMPARE(qEnvironmentVariable("XCURSOR_PATH"), QStringLiteral("/opt/cursors"));
    QVERIFY(QDir(runtime.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestPointerThemes)
#include "TestPointerThemes.moc"
