// Qt's compose table named by Zy: a copy outside the home, of the user's own table when there is
// one, made without the main thread ever waiting for the home.
#include "platform/ComposeTable.h"

#include "SlowFolder.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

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

private:
    static QByteArray contents(const QString &path);

    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QByteArray m_saved[4];
};

namespace {
const char *const variables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XCOMPOSEFILE" };
} // namespace

void TestComposeTable::init()
{
    for (int i = 0; i < 4; ++i)
        m_saved[i] = qgetenv(variables[i]);
    QVERIFY(m_home.isValid() && m_runtime.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    qunsetenv("XCOMPOSEFILE");
    // Each case starts without the copy an earlier one made.
    QFile::remove(ComposeTable::copyPath(m_runtime.path()));
    QFile::remove(m_home.filePath(QStringLiteral(".XCompose")));
    QFile::remove(m_home.filePath(QStringLiteral(".config/XCompose")));
}

void TestComposeTable::cleanup()
{
    SlowFolder::stopWatching();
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
        QVERIFY(QDir().mkpath(QFileInfo(m_home.filePath(own)).absolutePath()));
        QFile file(m_home.filePath(own));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(table);
    }
    const QString copy = ComposeTable::copyPath(m_runtime.path());
    SlowFolder::watch(m_home.path());
    SlowFolder::hold(true);
    ComposeTable::prepare();
    QCOMPARE(qEnvironmentVariable("XCOMPOSEFILE"), copy);
    QCOMPARE(contents(copy), QByteArray("include \"%L\"\n"));
    QTRY_VERIFY(SlowFolder::heldLooks() > 0);
    SlowFolder::hold(false);
    QTRY_COMPARE(contents(copy), table);
    QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
}

// A table the user named is the one read: nothing is written.
void TestComposeTable::aTableNamedAlreadyIsKept()
{
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("XCOMPOSEFILE", "/etc/mine/Compose");
    ComposeTable::prepare();
    QCOMPARE(qEnvironmentVariable("XCOMPOSEFILE"), QStringLiteral("/etc/mine/Compose"));
    QVERIFY(QDir(runtime.path()).isEmpty());
}

// A copy made by an earlier Zy (or by a command line's Zy while one runs) is not overwritten with
// the locale's table: a running Zy that has not read its table yet would lose the user's. It is
// made again once the home answers, of the locale's table when the user has none any more.
void TestComposeTable::aCopyMadeBeforeStaysUntilTheHomeAnswers()
{
    const QString copy = ComposeTable::copyPath(m_runtime.path());
    const QByteArray earlier = "include \"%L\"\n<Multi_key> <o> <o> : \"\\303\\270\"\n";
    {
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    SlowFolder::watch(m_home.path());
    SlowFolder::hold(true);
    ComposeTable::prepare();
    QCOMPARE(qEnvironmentVariable("XCOMPOSEFILE"), copy);
    QCOMPARE(contents(copy), earlier);
    QTRY_VERIFY(SlowFolder::heldLooks() > 0);
    SlowFolder::hold(false);
    QTRY_COMPARE(contents(copy), QByteArray("include \"%L\"\n"));
    QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
}

QTEST_GUILESS_MAIN(TestComposeTable)
#include "TestComposeTable.moc"
