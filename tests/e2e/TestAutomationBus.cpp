// Scripts drive the running Zy: the zy subcommands and the D-Bus methods behind them, links
// handed over by a second launch and by xdg-open through the desktop file. A private session
// bus and a home of its own per test; the effects are read from the files the running Zy
// writes when it is told to quit. Each row starts one Zy and sends it everything in turn.

#include "BuildDir.h"
#include "e2e/ProgramHome.h"
#include "platform/AppInstance.h"
#include "platform/PrivateBus.h"

#include "storage/HistoryFile.h"
#include "storage/JarStore.h"
#include "storage/SettingsStore.h"
#include "storage/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

namespace {

const QString program = buildDir() + QStringLiteral("/zy");
const QString desktopFile = QStringLiteral(ZY_TEST_SOURCE_DIR "/../packaging/zy.desktop");
const QString gateMessage = QStringLiteral("Turn on “Shortcuts and zy:// links” in ZU! Settings → Starting first.");

// The running Zy draws off screen; the command line gets no display at all.
struct Home : ProgramHome
{
    explicit Home(const QString &busAddress)
        : ProgramHome(busAddress)
    {
        // The desktop file runs "zy": this one.
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        QFile::link(program, path(QStringLiteral("bin/zy")));
        environment.insert(QStringLiteral("PATH"),
            path(QStringLiteral("bin")) + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    }

    void writeSettings(bool allowAutomation) const { ProgramHome::writeSettings(allowAutomation, true); }

    // The desktop file as a package installs it, and the user's choice of it for zy:// links.
    void installDesktopFile() const
    {
        QDir().mkpath(path(QStringLiteral("data/applications")));
        QFile::copy(desktopFile, path(QStringLiteral("data/applications/zy.desktop")));
        QFile choice(path(QStringLiteral("config/mimeapps.list")));
        QDir().mkpath(path(QStringLiteral("config")));
        if (choice.open(QIODevice::WriteOnly))
            choice.write("[Default Applications]\nx-scheme-handler/zy=zy.desktop\n");
    }
};

struct Ran
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

Ran run(const QString &executable, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(executable, arguments);
    Ran ran;
    ran.finished = process.waitForFinished(30000);
    if (!ran.finished) {
        process.kill();
        process.waitForFinished();
    }
    ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = QString::fromUtf8(process.readAllStandardOutput());
    ran.err = QString::fromUtf8(process.readAllStandardError());
    return ran;
}

qint64 total(const HistoryFile &history, qint64 DayStats::*field)
{
    qint64 sum = 0;
    // The run may straddle midnight.
    for (const DayStats &day : history.days)
        sum += day.*field;
    return sum;
}

// The running Zy of a test, stopped the way the session ends it (which saves the day).
class RunningZy
{
public:
    explicit RunningZy(const Home &home)
        : m_home(home)
    {
        QProcessEnvironment environment = home.environment;
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {});
    }
    ~RunningZy() { stop(); }

    // Its lock names it once it also owns the bus name that the commands call.
    bool ready()
    {
        if (!m_process.waitForStarted())
            return false;
        const QByteArray pid = QByteArray::number(m_process.processId()) + '\n';
        const auto lockNamesIt = [&] {
            QFile lock(m_home.path(QStringLiteral("data/Zy/zy.lock")));
            return lock.open(QIODevice::ReadOnly) && lock.readAll() == pid;
        };
        return QTest::qWaitFor(lockNamesIt, 30000);
    }

    bool alive() const { return m_process.state() == QProcess::Running; }

    // True when it ended by itself after the request, with 0.
    bool stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        m_process.terminate();
        if (!m_process.waitForFinished(30000)) {
            m_process.kill();
            m_process.waitForFinished();
            return false;
        }
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    const Home &m_home;
    QProcess m_process;
};

} // namespace

class TestAutomationBus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFileInfo(program).isExecutable())
            QSKIP("zy is not built");
        if (!m_bus.start())
            QSKIP("needs dbus-daemon");
        // This test's own calls go over the same private bus.
        m_bus.makeSessionBus();
    }

    void commandLineWithoutARunningZy()
    {
        Home home(m_bus.address());
        // Help needs nothing at all, not even a bus.
        QProcessEnvironment bare = home.environment;
        bare.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        const Ran help = run(program, { QStringLiteral("--help") }, bare);
        QVERIFY(help.finished);
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.contains(QStringLiteral("zy start \"task\" [minutes]")), qPrintable(help.out));

        // Said once, on one line, and none is started in its place.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const Ran go = run(program, { QStringLiteral("go") }, home.environment);
            QVERIFY(go.finished);
            QCOMPARE(go.exitCode, 1);
            QCOMPARE(go.err, QStringLiteral("zy: ZU! is not running.\n"));
        }
        QVERIFY(!QFile::exists(home.path(QStringLiteral("data/Zy/zy.lock"))));
        QVERIFY(!QFile::exists(home.path(QStringLiteral("data/Zy"))));

        const Ran bad = run(
            program, { QStringLiteral("start"), QStringLiteral("Write"), QStringLiteral("-5") }, home.environment);
        QCOMPARE(bad.exitCode, 2);
        QCOMPARE(bad.err, QStringLiteral("zy: Minutes must be from 0 to 600.\n"));
    }

    void scriptsDriveTheRunningZy_data()
    {
        QTest::addColumn<bool>("automation");
        QTest::newRow("automation on") << true;
        QTest::newRow("automation off") << false;
    }

    void scriptsDriveTheRunningZy()
    {
        QFETCH(bool, automation);

        Home home(m_bus.address());
        home.writeSettings(automation);
        home.installDesktopFile();
        RunningZy zy(home);
        QVERIFY(zy.ready());

        // The command line: each subcommand, answered at once.
        const QString refusedLine = QStringLiteral("zy: ") + gateMessage + u'\n';
        const auto command = [&](const QStringList &arguments) {
            const Ran ran = run(program, arguments, home.environment);
            QVERIFY2(ran.finished, qPrintable(arguments.join(u' ')));
            if (automation) {
                QVERIFY2(ran.exitCode == 0, qPrintable(arguments.join(u' ') + QStringLiteral(": ") + ran.err));
                QCOMPARE(ran.err, QString());
            } else {
                QCOMPARE(ran.exitCode, 1);
                QCOMPARE(ran.err, refusedLine);
            }
        };
        command({ QStringLiteral("start"), QStringLiteral("Write intro"), QStringLiteral("25") });
        command({ QStringLiteral("jar"), QStringLiteral("idea") });
        command({ QStringLiteral("break") });
        command({ QStringLiteral("stop") });
        command({ QStringLiteral("go") });
        // Only the running session's end to come: refused, it would only say the same again.
        if (automation)
            command({ QStringLiteral("stop") });

        // The methods themselves, as another program calls them.
        const auto call = [&](const ExternalCommand &sent, AppInstance::Sent::Result result, const QString &message) {
            const AppInstance::Sent answer = AppInstance::sendToRunning(sent);
            QCOMPARE(int(answer.result), int(result));
            QCOMPARE(answer.message, message);
        };
        const auto done = automation ? AppInstance::Sent::Result::done : AppInstance::Sent::Result::refused;
        const QString refusal = automation ? QString() : gateMessage;
        call(ExternalCommand::start(QStringLiteral("Plan"), 30), done, refusal);
        call(ExternalCommand::go(), done, refusal);
        call(ExternalCommand::takeBreak(), done, refusal);
        call(ExternalCommand::stop(), done, refusal);
        call(ExternalCommand::jar(QStringLiteral("milk")), done, refusal);

        // Hostile arguments: refused before the gate is asked, cleaned, or clamped; never fatal.
        const auto invalid = AppInstance::Sent::Result::refused;
        call(ExternalCommand::start(QString(1 << 20, u'x'), 25), invalid,
            QStringLiteral("The task is longer than 1000 characters."));
        call(ExternalCommand::jar(QString(1 << 20, u'x')), invalid,
            QStringLiteral("The thought is longer than 1000 characters."));
        call(ExternalCommand::start(QStringLiteral("Neg"), -5), invalid,
            QStringLiteral("Minutes must be from 0 to 600."));
        call(ExternalCommand::start(QStringLiteral("Huge"), 1000000000), invalid,
            QStringLiteral("Minutes must be from 0 to 600."));
        call(ExternalCommand::start(QStringLiteral("Line\nbreak\x01"), 5), done, refusal);
        // The bus carries no NUL in a string: the task arrives cut there.
        call(ExternalCommand::start(QStringLiteral("Line") + QChar(0) + QStringLiteral("X"), 5), done, refusal);
        QVERIFY(zy.alive());

        // What a script sees: the error's name and the reason, as dbus-send prints them.
        const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
        const auto send = [&](const QStringList &method) {
            return run(dbusSend,
                QStringList { QStringLiteral("--bus=") + m_bus.address(), QStringLiteral("--print-reply"),
                    QStringLiteral("--dest=app.zy.Zy"), QStringLiteral("/app/zy/Zy") }
                    + method,
                home.environment);
        };
        const Ran badMinutes
            = send({ QStringLiteral("app.zy.Zy.Start"), QStringLiteral("string:Neg"), QStringLiteral("int32:-5") });
        QVERIFY(badMinutes.exitCode != 0);
        QVERIFY2(badMinutes.err.contains(
                     QStringLiteral("Error org.freedesktop.DBus.Error.InvalidArgs: Minutes must be from 0 to 600.")),
            qPrintable(badMinutes.err));
        const Ran go = send({ QStringLiteral("app.zy.Zy.JustGo") });
        if (automation) {
            QVERIFY2(go.exitCode == 0, qPrintable(go.err));
        } else {
            QVERIFY(go.exitCode != 0);
            QVERIFY2(go.err.contains(QStringLiteral("Error app.zy.Zy.Error.NotAllowed: ") + gateMessage),
                qPrintable(go.err));
        }

        // Links from a second launch, and from the desktop through the desktop file. A launch
        // with a link looks for a display like any launch; off screen stands in for one. One
        // launch hands all its links over, each taken in turn: the one whose effect shows comes
        // last, so a link that stopped the others would be seen.
        QProcessEnvironment launch = home.environment;
        launch.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const Ran handedOver = run(program,
            { QStringLiteral("zy://start?task=%E0%A4&minutes=5"), QStringLiteral("zy://jar?text=%00%0A"),
                QStringLiteral("zy://start?task=Link%20task&minutes=1000000000") },
            launch);
        QVERIFY(handedOver.finished);
        QVERIFY2(handedOver.exitCode == 0, qPrintable(handedOver.err));
        const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!xdgOpen.isEmpty()) {
            // A display as far as xdg-open can tell, and a desktop it has no special way for: it
            // looks the handler up in mimeapps.list and runs the desktop file's Exec line.
            QProcessEnvironment desktop = launch;
            desktop.insert(QStringLiteral("DISPLAY"), QStringLiteral(":98"));
            desktop.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("X-Generic"));
            const Ran opened = run(xdgOpen, { QStringLiteral("zy://start?task=Opened%20task") }, desktop);
            QVERIFY(opened.finished);
            QVERIFY2(opened.exitCode == 0, qPrintable(opened.err));
        }

        if (automation) {
            // A folder with something in it where the jar's file is: no save can replace it. The
            // command hears so from the running Zy, which writes on a thread of its own.
            const QString jarFile = home.path(QStringLiteral("data/Zy/jar.json"));
            QVERIFY(QFile::exists(jarFile));
            QVERIFY(QFile::remove(jarFile));
            QVERIFY(QDir().mkpath(jarFile + QStringLiteral("/inside")));
            const Ran failed = run(program, { QStringLiteral("jar"), QStringLiteral("last") }, home.environment);
            QVERIFY(failed.finished);
            QCOMPARE(failed.exitCode, 1);
            QCOMPARE(failed.err,
                QStringLiteral("zy: ZU! could not save the jar: ") + qt_error_string(EISDIR).toLower()
                    + QStringLiteral(".\n"));
            QVERIFY(zy.alive());
            // The thought the command heard was not saved is not kept: once the file can be
            // written again, trying again (just below) keeps it once.
            QVERIFY(QDir(jarFile).removeRecursively());
        }

        // Still up, and still answering.
        command({ QStringLiteral("jar"), QStringLiteral("last") });
        QVERIFY(zy.alive());
        // Not behind the switch: the Focus filter is the filter setting's business.
        const Ran filter = send({ QStringLiteral("app.zy.Zy.SetFocusFilter"), QStringLiteral("boolean:true"),
            QStringLiteral("boolean:true") });
        QVERIFY2(filter.exitCode == 0, qPrintable(filter.err));

        QVERIFY(zy.stop());

        const HistoryFile history = home.history();
        const QStringList jar = home.jar();
        if (!automation) {
            QCOMPARE(total(history, &DayStats::sessionsStarted), qint64(0));
            QCOMPARE(total(history, &DayStats::breaks), qint64(0));
            QCOMPARE(history.recentTasks, QStringList());
            QCOMPARE(jar, QStringList());
            return;
        }
        QStringList recent { QStringLiteral("Link task"), QStringLiteral("Line"), QStringLiteral("Line break"),
            QStringLiteral("Plan"), QStringLiteral("Write intro") };
        // Started: Write intro, go, Plan, JustGo, Line break, Line, JustGo from dbus-send, Link
        // task (+ Opened task).
        qint64 started = 8;
        if (!xdgOpen.isEmpty()) {
            recent.prepend(QStringLiteral("Opened task"));
            ++started;
        }
        QCOMPARE(history.recentTasks.join(u'|'), recent.join(u'|'));
        QCOMPARE(total(history, &DayStats::sessionsStarted), started);
        QCOMPARE(total(history, &DayStats::breaks), qint64(2));
        // Newest first; the blank thought kept nothing.
        QCOMPARE(jar, (QStringList { QStringLiteral("last"), QStringLiteral("milk"), QStringLiteral("idea") }));
        if (xdgOpen.isEmpty())
            QSKIP("xdg-open is not installed: the desktop's way in was not tried");
    }

private:
    PrivateBus m_bus;
};

QTEST_GUILESS_MAIN(TestAutomationBus)
#include "TestAutomationBus.moc"
