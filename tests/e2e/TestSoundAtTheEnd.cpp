// Sound never takes Zy down: a quit with a cue still playing, the display's end with one playing,
// and a sound server that goes away and comes back while cues play. A launched zy plays to a
// private PulseAudio server with a null output (tests/platform/PrivatePulse.h), and the test
// follows the streams it opens there.

#include "BuildDir.h"
#include "e2e/ProgramHome.h"
#include "e2e/X11TestSupport.h"
#include "platform/PrivateBus.h"
#include "platform/PrivatePulse.h"
#include "storage/SaveWriter.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

const QString program = buildDir() + QStringLiteral("/zy");

// How many times each case runs: a fault of the process's end showed in some runs only.
constexpr int rounds = 3;

// The run's own time: the test's time limit (which Qt Test is given too), less a margin for the
// report and the clean-up. Set as the run begins.
QDeadlineTimer runEnd;

// At most `ms`, and no later than the run's end: a slow run fails at the wait that ran out rather
// than at the test's time limit.
int within(int ms)
{
    return int(std::min<qint64>(ms, runEnd.remainingTime()));
}

// The sound server's events as `pactl subscribe` tells them: each stream that begins to play is
// a new sink input.
class ServerEvents
{
public:
    ~ServerEvents()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Follows the server; true once a change made after the start has been told, so that no
    // stream opened from then on goes unseen.
    bool start(const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral("pactl"), { QStringLiteral("subscribe") });
        if (!m_process.waitForStarted(within(30000)))
            return false;
        for (int attempt = 0; attempt < 30 && m_process.state() == QProcess::Running; ++attempt) {
            QProcess change;
            change.setProcessEnvironment(environment);
            change.start(QStringLiteral("pactl"),
                { QStringLiteral("set-sink-volume"), QStringLiteral("@DEFAULT_SINK@"), QStringLiteral("-1%") });
            change.waitForFinished(within(10000));
            if (QTest::qWaitFor([this] { return told().contains("on sink #"); }, within(1000)))
                return true;
        }
        return false;
    }

    int newStreams() { return int(told().count("'new' on sink-input")); }

private:
    QByteArray told()
    {
        m_told += m_process.readAllStandardOutput();
        return m_told;
    }

    QProcess m_process;
    QByteArray m_told;
};

// Zy as the user runs it, with its standard error kept for the test.
class Zy
{
public:
    Zy(const ProgramHome &home, const QProcessEnvironment &environment)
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
                       return (lock.open(QIODevice::ReadOnly) && lock.readAll() == pid)
                           || m_process.state() == QProcess::NotRunning;
                   },
                   within(60000))
            && m_process.state() == QProcess::Running;
    }
    // `zy <command>` against it; true when it answered done. A session's start names its task.
    bool command(const QString &name)
    {
        QProcess run;
        run.setProcessEnvironment(m_home.environment);
        QStringList arguments { name };
        if (name == QLatin1String("start"))
            arguments << QStringLiteral("write the report");
        run.start(program, arguments);
        if (!run.waitForFinished(within(60000))) {
            run.kill();
            run.waitForFinished();
            return false;
        }
        m_errors += QString::fromLocal8Bit(run.readAllStandardError());
        return run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    }
    // Waits for its end, at most the quit's bound and a loaded machine's margin: none is a hang.
    bool ended() { return m_process.waitForFinished(within(SaveWriter::quitBoundMs + 25000)); }
    QProcess &process() { return m_process; }
    QString errors()
    {
        m_errors += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_errors;
    }

private:
    const ProgramHome &m_home;
    QProcess m_process;
    QString m_errors;
};

} // namespace

class TestSoundAtTheEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aQuitWithACuePlayingEndsAtOnce();
    void theDisplaysEndWithACuePlayingEndsWithOne();
    void aSoundServerThatRestartsTakesNothingDown();

private:
    // A home whose zy plays to the test's server; its platform as given.
    std::unique_ptr<ProgramHome> home(QProcessEnvironment *environment, const QString &platform);
    // `zy start`, then `zy stop`: the session's two cues, the second still playing when this
    // returns true.
    bool playTwoCues(Zy &zy, ServerEvents &events);

    PrivateBus m_bus;
    PrivatePulse m_pulse;
};

void TestSoundAtTheEnd::initTestCase()
{
    const int limitMs = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT");
    runEnd.setRemainingTime(limitMs > 0 ? limitMs - 20 * 1000 : 280 * 1000);
    if (!QFileInfo(program).isExecutable())
        QSKIP("zy is not built");
    if (!PrivatePulse::available() || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        QSKIP("needs pulseaudio and pactl");
    if (!m_bus.start())
        QSKIP("needs dbus-daemon");
    QVERIFY(m_pulse.start());
    QTRY_VERIFY_WITH_TIMEOUT(m_pulse.answers(), within(60000));
}

std::unique_ptr<ProgramHome> TestSoundAtTheEnd::home(QProcessEnvironment *environment, const QString &platform)
{
    auto made = std::make_unique<ProgramHome>(m_bus.address());
    made->writeSettings(true);
    made->environment.insert(
        QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_pulse.folder() + QStringLiteral("/pulse/native"));
    *environment = made->environment;
    environment->insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // Zy's log lines on its standard error, whatever the desktop's logging.
    environment->insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    return made;
}

bool TestSoundAtTheEnd::playTwoCues(Zy &zy, ServerEvents &events)
{
    const int before = events.newStreams();
    if (!zy.command(QStringLiteral("start")))
        return false;
    // The first sound connects to the server on the sound system's thread first.
    if (!QTest::qWaitFor([&] { return events.newStreams() > before; }, within(60000)))
        return false;
    if (!zy.command(QStringLiteral("stop")))
        return false;
    return QTest::qWaitFor([&] { return events.newStreams() > before + 1; }, within(30000));
}

// A quit (SIGTERM, as a session's end sends it) while a cue still plays: the process ends within
// the quit's bound, with 0, never with a signal or a wait that does not end.
void TestSoundAtTheEnd::aQuitWithACuePlayingEndsAtOnce()
{
    for (int round = 1; round <= rounds; ++round) {
        QProcessEnvironment environment;
        const auto made = home(&environment, QStringLiteral("offscreen"));
        ServerEvents events;
        QVERIFY(events.start(made->environment));
        Zy zy(*made, environment);
        QVERIFY2(zy.ready(), qPrintable(zy.errors()));
        QVERIFY2(playTwoCues(zy, events), qPrintable(zy.errors()));

        QElapsedTimer quitting;
        quitting.start();
        zy.process().terminate();
        QVERIFY2(zy.ended(), qPrintable(QStringLiteral("round %1: no end; ").arg(round) + zy.errors()));
        QVERIFY2(zy.process().exitStatus() == QProcess::NormalExit,
            qPrintable(QStringLiteral("round %1: ended by a signal; ").arg(round) + zy.errors()));
        QVERIFY2(zy.process().exitCode() == 0,
            qPrintable(QStringLiteral("round %1: exit %2 after %3 ms; ")
                           .arg(round)
                           .arg(zy.process().exitCode())
                           .arg(quitting.elapsed())
                + zy.errors()));
    }
}

// The display ends (a logout) while a cue plays: Qt ends Zy with 1, and nothing of the sound
// system's teardown runs on the way (it waited forever, or crashed).
void TestSoundAtTheEnd::theDisplaysEndWithACuePlayingEndsWithOne()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("needs Xvfb");
    for (int round = 1; round <= rounds; ++round) {
        QProcess server;
        server.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24") });
        QVERIFY(server.waitForStarted(within(30000)));
        // The display's number, once the server is ready: a loaded machine may take a while.
        QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), within(60000));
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

        QProcessEnvironment environment;
        const auto made = home(&environment, QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number));
        ServerEvents events;
        QVERIFY(events.start(made->environment));
        Zy zy(*made, environment);
        QVERIFY2(zy.ready(), qPrintable(zy.errors()));
        QVERIFY2(playTwoCues(zy, events), qPrintable(zy.errors()));

        server.kill();
        QVERIFY(server.waitForFinished(within(5000)));
        QVERIFY2(zy.ended(), qPrintable(QStringLiteral("round %1: no end; ").arg(round) + zy.errors()));
        QVERIFY2(zy.process().exitStatus() == QProcess::NormalExit,
            qPrintable(QStringLiteral("round %1: ended by a signal; ").arg(round) + zy.errors()));
        QVERIFY2(zy.process().exitCode() == 1,
            qPrintable(QStringLiteral("round %1: exit %2; ").arg(round).arg(zy.process().exitCode()) + zy.errors()));
        QVERIFY2(zy.errors().contains(QStringLiteral("X11 connection broke")), qPrintable(zy.errors()));
    }
}

// The sound server goes away while cues play and comes back (a restart of the user's session
// services, a Bluetooth headset): Zy goes on, the cues asked for meanwhile are dropped, and a cue
// plays again once the server is back. Then it quits as ever.
void TestSoundAtTheEnd::aSoundServerThatRestartsTakesNothingDown()
{
    const auto restore = qScopeGuard([this] {
        if (!m_pulse.answers())
            (void)m_pulse.startAgain();
    });
    for (int round = 1; round <= rounds; ++round) {
        QProcessEnvironment environment;
        const auto made = home(&environment, QStringLiteral("offscreen"));
        auto events = std::make_unique<ServerEvents>();
        QVERIFY(events->start(made->environment));
        Zy zy(*made, environment);
        QVERIFY2(zy.ready(), qPrintable(zy.errors()));
        QVERIFY2(playTwoCues(zy, *events), qPrintable(zy.errors()));

        QVERIFY2(zy.command(QStringLiteral("start")), qPrintable(zy.errors()));
        m_pulse.kill();
        // Cues while the server is gone.
        QVERIFY2(zy.command(QStringLiteral("stop")), qPrintable(zy.errors()));
        QVERIFY2(zy.command(QStringLiteral("start")), qPrintable(zy.errors()));
        QVERIFY(m_pulse.startAgain());
        events = std::make_unique<ServerEvents>();
        QVERIFY(events->start(made->environment));
        // The client tries the server again every few seconds: a cue asked for once it is back
        // plays.
        bool played = false;
        while (!played && !runEnd.hasExpired()) {
            QVERIFY2(zy.process().state() == QProcess::Running, qPrintable(zy.errors()));
            QVERIFY2(zy.command(QStringLiteral("stop")), qPrintable(zy.errors()));
            QVERIFY2(zy.command(QStringLiteral("start")), qPrintable(zy.errors()));
            played = QTest::qWaitFor([&] { return events->newStreams() > 0; }, within(2000));
        }
        QVERIFY2(
            played, qPrintable(QStringLiteral("round %1: no cue once the server was back; ").arg(round) + zy.errors()));
        QVERIFY2(zy.process().state() == QProcess::Running, qPrintable(zy.errors()));

        zy.process().terminate();
        QVERIFY2(zy.ended(), qPrintable(QStringLiteral("round %1: no end; ").arg(round) + zy.errors()));
        QVERIFY2(zy.process().exitStatus() == QProcess::NormalExit,
            qPrintable(QStringLiteral("round %1: ended by a signal; ").arg(round) + zy.errors()));
        QVERIFY2(zy.process().exitCode() == 0,
            qPrintable(QStringLiteral("round %1: exit %2; ").arg(round).arg(zy.process().exitCode()) + zy.errors()));
    }
}

QTEST_GUILESS_MAIN(TestSoundAtTheEnd)
#include "TestSoundAtTheEnd.moc"
