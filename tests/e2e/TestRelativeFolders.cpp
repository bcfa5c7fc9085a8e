// Zy started in the home with every XDG folder variable it or its libraries read set to a relative
// path, as a script or another program of the user's may start it. A relative path in these
// variables names no folder: Zy reads and saves in the home's default folders, and nothing is
// made beside the home nor the root (Zy's working folder once it runs), by Zy or by a program it
// starts.

#include "BuildDir.h"
#include "e2e/ProgramHome.h"
#include "platform/PrivateBus.h"
#include "platform/linux/AppInstanceDBus.h"
#include "storage/SaveWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

namespace {

const QString program = buildDir() + QStringLiteral("/zy");

// The settings a start reads: onboarded, and commands allowed (or not) from the command line.
void writeSettings(const QString &folder, bool allowAutomation)
{
    QDir().mkpath(folder);
    UserDefaults defaults(folder + QStringLiteral("/settings.json"));
    SettingsStore settings(defaults);
    settings.setHasOnboarded(true);
    settings.setStoredAllowAutomation(allowAutomation);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRelativeFolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFileInfo(program).isExecutable())
            QSKIP("zy is not built");
        if (!m_bus.start())
            QSKIP("needs dbus-daemon");
    }

    void savesLandInTheHomesDefaultFolders()
    {
        ProgramHome home(m_bus.address());
        // Names no other run uses, so that one made at the root is this run's.
        const QString tag
            = QStringLiteral("zy-relative-") + QString::number(QRandomGenerator::global()->generate(), 36);
        const QStringList variables { QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_CONFIG_HOME"),
            QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("XDG_STATE_HOME"), QStringLiteral("XDG_RUNTIME_DIR"),
            QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("XDG_CONFIG_DIRS") };
        QStringList relative;
        for (const QString &name : variables)
            relative << tag + QLatin1Char('-') + name.mid(4).toLower();
        const auto tidy = qScopeGuard([&relative] {
            for (const QString &name : std::as_const(relative))
                QDir(QDir::rootPath() + name).removeRecursively();
        });
        for (qsizetype i = 0; i < variables.size(); ++i) {
            // The lists keep a system folder beside their relative entry.
            QString value = relative.at(i);
            if (variables.at(i) == QLatin1String("XDG_DATA_DIRS"))
                value += QStringLiteral(":/usr/share");
            else if (variables.at(i) == QLatin1String("XDG_CONFIG_DIRS"))
                value += QStringLiteral(":/etc/xdg");
            home.environment.insert(variables.at(i), value);
        }
        home.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The home's own settings allow the command line; the ones a relative XDG_CONFIG_HOME would
        // name from the home do not, so a start that read those would refuse the command below.
        writeSettings(home.path(QStringLiteral(".config/Zy")), true);
        const QString decoy = home.path(relative.at(1) + QStringLiteral("/Zy"));
        writeSettings(decoy, false);
        const QByteArray decoyBytes = contents(decoy + QStringLiteral("/settings.json"));
        const QStringList homeBefore
            = QDir(home.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        QProcess zy;
        zy.setProcessEnvironment(home.environment);
        zy.setWorkingDirectory(home.dir.path());
        zy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        zy.setStandardOutputFile(QProcess::nullDevice());
        zy.start(program, {});
        QVERIFY(zy.waitForStarted());
        const auto stop = qScopeGuard([&zy] {
            if (zy.state() != QProcess::NotRunning) {
                zy.kill();
                zy.waitForFinished();
            }
        });
        const QString lock = home.path(QStringLiteral(".local/share/Zy/zy.lock"));
        const QByteArray pid = QByteArray::number(zy.processId()) + '\n';
        QTRY_VERIFY_WITH_TIMEOUT(contents(lock) == pid, 30000);

        QProcess command;
        command.setProcessEnvironment(home.environment);
        command.setWorkingDirectory(home.dir.path());
        command.start(program, { QStringLiteral("jar"), QStringLiteral("a thought") });
        QVERIFY(command.waitForFinished(AppInstanceDBus::sendTimeoutMs + 30000));
        QCOMPARE(QString::fromLocal8Bit(command.readAllStandardError()), QString());
        QCOMPARE(command.exitCode(), 0);
        zy.terminate();
        QVERIFY(zy.waitForFinished(SaveWriter::quitBoundMs + 20000));
        QCOMPARE(zy.exitCode(), 0);

        QVERIFY(contents(home.path(QStringLiteral(".local/share/Zy/jar.json"))).contains("a thought"));
        QVERIFY(QFileInfo::exists(home.path(QStringLiteral(".config/Zy/settings.json"))));
        QCOMPARE(contents(decoy + QStringLiteral("/settings.json")), decoyBytes);
        // Nothing new in the home but its default folders, and nothing at the root.
        QStringList homeAfter = QDir(home.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &name : homeBefore)
            homeAfter.removeAll(name);
        homeAfter.removeAll(QStringLiteral(".local"));
        homeAfter.removeAll(QStringLiteral(".cache"));
        QCOMPARE(homeAfter, QStringList());
        for (const QString &name : std::as_const(relative))
            QVERIFY2(!QFileInfo::exists(QDir::rootPath() + name), qPrintable(name));
    }

private:
    PrivateBus m_bus;
};

QTEST_GUILESS_MAIN(TestRelativeFolders)
#include "TestRelativeFolders.moc"
