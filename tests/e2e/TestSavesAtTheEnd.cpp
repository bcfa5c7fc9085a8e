// A save the disk still holds when Zy ends: a quit gives it a bounded wait and keeps the lock to
// the process's end, and so does the display going away, which ends Zy from inside Qt. The disk
// is a launched zy's own fsync of the jar made to wait while a file exists (SlowFsync.cpp,
// LD_PRELOAD).

#include "BuildDir.h"
#include "e2e/ProgramHome.h"
#include "e2e/X11TestSupport.h"
#include "platform/PrivateBus.h"
#include "platform/fake/FakeNotificationServer.h"
#include "platform/linux/AppInstanceDBus.h"
#include "storage/JarStore.h"
#include "storage/SaveWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <utility>

namespace {

const QString program = buildDir() + QStringLiteral("/zy");

// A home whose zy writes over a disk that holds every flush while the gate file exists.
struct Home : ProgramHome
{
    explicit Home(const QString &busAddress)
        : ProgramHome(busAddress)
    {
        writeSettings(true);
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZY_SLOW_FSYNC));
        environment.insert(QStringLiteral("ZY_TEST_FSYNC_GATE"), gate());
        environment.insert(QStringLiteral("ZY_TEST_FSYNC_WAITING"), waiting());
        // Only the jar's saves (unless a test says otherwise): the other files Zy writes meanwhile
        // go on as usual.
        environment.insert(QStringLiteral("ZY_TEST_FSYNC_ONLY"), QStringLiteral("jar.json.saving-"));
        // Zy's log lines on its standard error, whatever the desktop's logging.
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    }

    QString gate() const { return path(QStringLiteral("disk-held")); }
    QString waiting() const { return path(QStringLiteral("flush-waiting")); }
    void holdTheDisk() const
    {
        QFile file(gate());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    void letTheDiskGo() const { QVERIFY(QFile::remove(gate())); }

    QStringList temporaryCopies() const
    {
        return QDir(path(QStringLiteral("data/Zy")))
            .entryList({ QStringLiteral(".jar.json.saving-*") }, QDir::Files | QDir::Hidden);
    }
};

// Zy as the user runs it, with its standard error kept for the test.
class Zy
{
public:
    Zy(const Home &home, const QProcessEnvironment &environment)
        : m_home(home)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(program, {});
    }
    ~Zy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Its lock names it once it also owns the bus name that the commands call.
    bool ready()
    {
        if (!m_process.waitForStarted())
            return false;
        const QByteArray pid = QByteArray::number(m_process.processId()) + '\n';
        return QTest::qWaitFor(
            [&] {
                QFile lock(m_home.path(QStringLiteral("data/Zy/zy.lock")));
                return lock.open(QIODevice::ReadOnly) && lock.readAll() == pid;
            },
            30000);
    }
    QProcess &process() { return m_process; }
    QString errors()
    {
        m_errors += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_errors;
    }

private:
    const Home &m_home;
    QProcess m_process;
    QString m_errors;
};

// `zy jar "…"`, left to wait for its answer while the test goes on.
void throwInTheJar(QProcess &command, const Home &home, const QString &thought)
{
    QProcessEnvironment environment = home.environment;
    environment.remove(QStringLiteral("LD_PRELOAD"));
    command.setProcessEnvironment(environment);
    command.start(program, { QStringLiteral("jar"), thought });
    QVERIFY(command.waitForStarted());
}

} // namespace

class TestSavesAtTheEnd : public QObject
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

    // A quit while the disk holds a save past the quit's bound (and past the 8 s after which the
    // command line is told the change is made): the user is told what was not saved, and so is
    // the log, and the process ends with 1 within the bound without letting the lock go first, so
    // the late write dies with it and no second Zy can start before.
    void aQuitPastTheBoundEndsWithTheLockHeld()
    {
        FakeNotificationServer desktop({ QStringLiteral("body") });
        QVERIFY(desktop.start(m_bus.address()));
        Home home(m_bus.address());
        QProcessEnvironment environment = home.environment;
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Zy zy(home, environment);
        QVERIFY(zy.ready());

        home.holdTheDisk();
        QProcess command;
        throwInTheJar(command, home, QStringLiteral("late thought"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home.waiting()), 20000);
        // The command line hears in time that the change is made, not that Zy does not answer.
        QVERIFY(command.waitForFinished(AppInstanceDBus::sendTimeoutMs + 30000));
        QCOMPARE(QString::fromLocal8Bit(command.readAllStandardError()), QString());
        QCOMPARE(command.exitCode(), 0);

        QElapsedTimer quitting;
        quitting.start();
        zy.process().terminate();
        // The desktop answers on this thread: it runs while Zy quits.
        QTRY_VERIFY_WITH_TIMEOUT(zy.process().state() == QProcess::NotRunning, SaveWriter::quitBoundMs + 20000);
        // The save had its wait, most of the bound.
        QVERIFY2(quitting.elapsed() >= SaveWriter::quitBoundMs - 1000,
            qPrintable(QString::number(quitting.elapsed()) + QLatin1Char(' ') + zy.errors()));
        QCOMPARE(zy.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(zy.process().exitCode(), 1);
        QVERIFY2(zy.errors().contains(QRegularExpression(QStringLiteral("not saved: .*jar\\.json"))),
            qPrintable(zy.errors()));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.received.size(), 1, 10000);
        QCOMPARE(desktop.received.constFirst().summary, QStringLiteral("ZU! could not save jar.json"));
        QCOMPARE(desktop.received.constFirst().body,
            QStringLiteral("The disk was too slow: ZU! had to quit before it could save the latest changes to the "
                           "jar, and they are lost."));

        // Gone with the process: nothing is left to land once the disk lets go, and the temporary
        // copy waits for the next start to remove it.
        home.letTheDiskGo();
        QVERIFY(!home.jar().contains(QStringLiteral("late thought")));
        QCOMPARE(home.temporaryCopies().size(), 1);
        command.waitForFinished();
    }

    // Everything is saved, but letting go of the lock file takes the disk ages (a network disk
    // flushes the file as it is closed): the quit ends within its bound all the same, with 0.
    void aLockSlowToLetGoHoldsUpNoQuit()
    {
        Home home(m_bus.address());
        QProcessEnvironment environment = home.environment;
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZY_TEST_FSYNC_ONLY"), QStringLiteral("no file of Zy's"));
        environment.insert(QStringLiteral("ZY_TEST_CLOSE_ONLY"), QStringLiteral("zy.lock"));
        Zy zy(home, environment);
        QVERIFY(zy.ready());
        QProcess command;
        throwInTheJar(command, home, QStringLiteral("saved in time"));
        QVERIFY(command.waitForFinished(AppInstanceDBus::sendTimeoutMs + 30000));
        QCOMPARE(command.exitCode(), 0);

        home.holdTheDisk();
        const auto letGo = qScopeGuard([&home] { QFile::remove(home.gate()); });
        zy.process().terminate();
        QVERIFY2(zy.process().waitForFinished(SaveWriter::quitBoundMs + 15000), qPrintable(zy.errors()));
        QVERIFY2(QFileInfo::exists(home.waiting()),
            qPrintable(QStringLiteral("the lock's close was never held; exit ") + QString::number(zy.process().exitCode())
                + QLatin1Char(' ') + zy.errors()));
        QCOMPARE(zy.process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(zy.process().exitCode() == 0, qPrintable(zy.errors()));
        QCOMPARE(home.jar(), QStringList { QStringLiteral("saved in time") });
    }

    // A script that tries `zy jar` again on any answer but success, while the jar's save takes
    // 10 s: the slow save is answered as done, so each thought is in the jar once.
    void aRetryingScriptThrowsEachThoughtInOnce()
    {
        Home home(m_bus.address());
        QProcessEnvironment environment = home.environment;
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Zy zy(home, environment);
        QVERIFY(zy.ready());

        home.holdTheDisk();
        const auto letGo = qScopeGuard([&home] { QFile::remove(home.gate()); });
        QElapsedTimer held;
        held.start();
        const QStringList thoughts { QStringLiteral("first thought"), QStringLiteral("second thought"),
            QStringLiteral("third thought") };
        QString said;
        for (const QString &thought : thoughts) {
            for (int attempt = 0; attempt < 5; ++attempt) {
                QProcess command;
                throwInTheJar(command, home, thought);
                // The disk answers 10 s after it was held, whatever the script is doing then.
                while (command.state() != QProcess::NotRunning && !command.waitForFinished(100)) {
                    if (held.isValid() && held.elapsed() >= 10000) {
                        home.letTheDiskGo();
                        held.invalidate();
                    }
                }
                said += QString::fromLocal8Bit(command.readAllStandardError());
                if (command.exitStatus() == QProcess::NormalExit && command.exitCode() == 0)
                    break;
            }
        }
        if (held.isValid())
            home.letTheDiskGo();
        QTRY_COMPARE_WITH_TIMEOUT(home.jar(), (QStringList { thoughts[2], thoughts[1], thoughts[0] }), 20000);
        QVERIFY2(said.isEmpty(), qPrintable(said));
        zy.process().terminate();
        QVERIFY(zy.process().waitForFinished(SaveWriter::quitBoundMs + 20000));
        QCOMPARE(zy.process().exitCode(), 0);
        QCOMPARE(home.jar(), (QStringList { thoughts[2], thoughts[1], thoughts[0] }));
    }

    // The X server goes away during a save: Qt ends the program from inside, and the save still
    // gets the quit's wait: written once the disk lets go, no temporary copy left.
    void theDisplayGoingAwayGivesTheSaveItsWait()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("needs Xvfb");
        QProcess server;
        server.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24") });
        QVERIFY(server.waitForStarted(30000));
        // The display's number, once the server is ready: a loaded machine may take a while.
        QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), 60000);
        const QByteArray number = server.readLine().trimmed();
        QVERIFY(!number.isEmpty());
        const X11Test::ServerFiles files = X11Test::serverFiles(number, server.processId());
        const auto tidy = qScopeGuard([&] {
            if (server.state() != QProcess::NotRunning) {
                server.kill();
                server.waitForFinished(2000);
            }
            X11Test::removeServerLeftovers(files);
        });

        Home home(m_bus.address());
        QProcessEnvironment environment = home.environment;
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        Zy zy(home, environment);
        QVERIFY(zy.ready());

        home.holdTheDisk();
        QProcess command;
        throwInTheJar(command, home, QStringLiteral("said as the screen went"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home.waiting()), 20000);

        server.kill();
        QVERIFY(server.waitForFinished(5000));
        // Zy has seen the display go; only then may the disk finish the save.
        QTRY_VERIFY_WITH_TIMEOUT(zy.errors().contains(QStringLiteral("X11 connection broke")), 20000);
        QVERIFY2(zy.process().state() == QProcess::Running, qPrintable(zy.errors()));
        home.letTheDiskGo();
        QVERIFY(zy.process().waitForFinished(SaveWriter::quitBoundMs + 20000));
        QVERIFY2(zy.process().exitStatus() == QProcess::NormalExit, qPrintable(zy.errors()));
        QCOMPARE(zy.process().exitCode(), 1);
        QVERIFY2(home.jar() == QStringList { QStringLiteral("said as the screen went") }, qPrintable(zy.errors()));
        QCOMPARE(home.temporaryCopies(), QStringList());
        command.waitForFinished();
    }

private:
    PrivateBus m_bus;
};

QTEST_GUILESS_MAIN(TestSavesAtTheEnd)
#include "TestSavesAtTheEnd.moc"
