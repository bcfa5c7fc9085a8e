#include "BuildDir.h"
#include "platform/linux/SoundModule.h"

#include "companion/CueSounds.h"

#include "CaseDeadline.h"
#include "PrivatePulse.h"
#include "SlowFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>
#include <optional>

namespace {
const char *const endChildVariable = "ZY_TEST_SOUND_END_CHILD";
}

// Zy's start must not load Qt Multimedia: sound comes from a module loaded when it is first
// needed.
class TestSoundModule : public QObject
{
    Q_OBJECT

private slots:
    void theModuleIsFound()
    {
        const QStringList candidates = SoundModule::candidates();
        QVERIFY(std::any_of(
            candidates.begin(), candidates.end(), [](const QString &path) { return QFileInfo(path).isFile(); }));
    }

    void nothingIsLoadedBeforeTheFirstSound()
    {
        auto out = AudioOut::create();
        auto stream = AudioStream::create();
        // Volume before the module: kept, and clamped like the real stream does.
        stream->setVolume(1.5f);
        QCOMPARE(stream->volume(), 1.0f);
        stream->setVolume(-1.0f);
        QCOMPARE(stream->volume(), 0.0f);
        QVERIFY(!stream->isRunning());
        QVERIFY(!out->recordingPlaying());
        out->stopRecording();
        stream->stop();
        QVERIFY(!isLoaded("libQt6Multimedia"));
    }

    // Without a sound server the first sound asks nothing of Qt Multimedia and answers at once.
    // With one, the module is loaded (on the sound system's thread), which changes nothing in the
    // environment another thread may be reading while it starts a process: the backend was
    // chosen at start.
    void theFirstSoundLoadsIt()
    {
        {
            QTemporaryDir noServer;
            const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
            const QByteArray server = qgetenv("PULSE_SERVER");
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(noServer.path()));
            qunsetenv("PULSE_SERVER");
            const auto restore = qScopeGuard([&] {
                for (const auto &[name, value] :
                    { std::pair { "XDG_RUNTIME_DIR", runtime }, std::pair { "PULSE_SERVER", server } }) {
                    if (value.isNull())
                        qunsetenv(name);
                    else
                        qputenv(name, value);
                }
            });
            auto out = AudioOut::create();
            QVERIFY(!out->playRecording(QStringLiteral("/nonexistent/line.m4a"), 0.5));
            out->playCue(CueSounds::sound(QStringLiteral("Glass")), 0.6);
            QVERIFY(!isLoaded("libQt6Multimedia"));
        }

        if (!PrivatePulse::available())
            QSKIP("needs pulseaudio");
        const CaseDeadline within;
        PrivatePulse &pulse = server(within);
        QVERIFY(pulse.answers());
        // As Zy's main does, before any thread starts.
        AudioOut::chooseBackend();
        const QStringList before = QProcessEnvironment::systemEnvironment().toStringList();
        auto out = AudioOut::create();
        // A file that is not there is refused at once, without the sound system.
        QVERIFY(!out->playRecording(QStringLiteral("/nonexistent/line.m4a"), 0.5));
        QVERIFY(!isLoaded("libQt6Multimedia"));
        // A line that is there is told whether it started in its time, whether or not the
        // connection was made by then.
        const QString file = pulse.folder() + QStringLiteral("/line.wav");
        QFile written(file);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(CueSounds::wav(QStringLiteral("Hero")));
        written.close();
        std::optional<bool> told;
        QVERIFY(out->playRecording(file, 0.5, [&told](bool started) { told = started; }));
        // Told by the sound system's own time limit at the latest, however late the loop gets to it.
        QVERIFY(within.until([&told] { return told.has_value(); }));
        QVERIFY(within.until([] { return SoundModule::connected(); }));
        QVERIFY(isLoaded("libzy_audio.so"));
        QVERIFY(isLoaded("libQt6Multimedia"));
        QCOMPARE(QProcessEnvironment::systemEnvironment().toStringList(), before);
    }

    void startedMeansThePlayerPlays_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // empty: a real recording
        QTest::addColumn<bool>("starts");
        QTest::newRow("a recording") << "line.wav" << QByteArray() << true;
        QTest::newRow("text named .wav") << "line.wav" << QByteArray("not a sound at all\n") << false;
        QTest::newRow("text named .m4a") << "line.m4a" << QByteArray("not a sound at all\n") << false;
    }

    void startedMeansThePlayerPlays()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, starts);
        if (!PrivatePulse::available())
            QSKIP("needs pulseaudio");
        const CaseDeadline within;
        PrivatePulse &pulse = server(within);
        QVERIFY(pulse.answers());

        const QString file = pulse.folder() + QLatin1Char('/') + name;
        QFile written(file);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(bytes.isEmpty() ? CueSounds::wav(QStringLiteral("Hero")) : bytes);
        written.close();

        const auto out = AudioOut::create();
        std::optional<bool> told;
        // A file that fails at once may say so by the answer or by refusing outright.
        const bool taken = out->playRecording(file, 0.5, [&told](bool started) {
            QVERIFY(!told);
            told = started;
        });
        // Told by the sound system's own time limit at the latest, however late the loop gets to it.
        if (taken)
            QVERIFY(within.until([&told] { return told.has_value(); }));
        QCOMPARE(taken && told.value_or(false), starts);
        QCOMPARE(out->recordingPlaying(), starts);
        if (!starts) {
            // Not even later: a failure is final.
            QTest::qWait(200);
            QVERIFY(!out->recordingPlaying());
        }
    }

    // The sound server goes away and comes back while the home stands on a disk that stopped
    // answering: the connection made again reads the client's configuration and cookie there, on
    // the sound system's thread, and the main thread never waits for it: every sound asked for
    // meanwhile returns at once, and the main thread looks at nothing in the home. Once the home
    // answers, a cue plays again.
    void aServerThatComesBackNeverHoldsTheMainThread()
    {
        if (!PrivatePulse::available() || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
            QSKIP("needs pulseaudio and pactl");
        const CaseDeadline within;
        PrivatePulse &pulse = server(within);
        QVERIFY(pulse.answers());
        const auto streams = [&pulse] {
            QProcess list;
            list.setProcessEnvironment(pulse.environment());
            list.start(QStringLiteral("pactl"),
                { QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs") });
            list.waitForFinished(10000);
            return list.readAllStandardOutput().count('\n');
        };

        QTemporaryDir root;
        const QString home = root.path() + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(home + QStringLiteral("/.config/pulse")));
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
        const auto restore = qScopeGuard([&] {
            SlowFolder::stopWatching();
            qputenv("HOME", savedHome);
            if (savedConfig.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", savedConfig);
            if (!pulse.answers())
                (void)pulse.startAgain();
        });
        const QString line = pulse.folder() + QStringLiteral("/line.wav");
        QFile written(line);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(CueSounds::wav(QStringLiteral("Hero")));
        written.close();
        const QByteArray glass = CueSounds::sound(QStringLiteral("Glass"));

        auto out = AudioOut::create();
        auto stream = AudioStream::create();
        out->playCue(glass, 0.6);
        // Played: the sound system has nothing of the first connection left to do.
        QVERIFY(within.until([&] { return streams() > 0; }));

        SlowFolder::watch(root.path());
        pulse.kill();
        QVERIFY(pulse.startAgain());
        SlowFolder::hold(true);
        // The first sound once the server is back connects again, and waits for the home (the
        // client's cookie).
        out->playCue(glass, 0.6);
        QVERIFY(within.until([] { return SlowFolder::heldNow(); }));
        // Meanwhile everything the program asks of the sound returns at once.
        out->playCue(glass, 0.6);
        QVERIFY(out->playRecording(line, 0.5));
        QVERIFY(!out->recordingPlaying());
        out->stopRecording();
        QVERIFY(stream->start([](const AudioBlock &block) {
            if (block.floats)
                std::fill(block.floats, block.floats + block.frames * block.channels, 0.0f);
        }));
        stream->setVolume(0.2f);
        stream->stop();
        auto gone = AudioOut::create();
        gone->playCue(glass, 0.6);
        gone.reset();
        QVERIFY2(SlowFolder::heldNow(), "the home was let go before the calls returned");
        QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
        SlowFolder::hold(false);

        // Once the home answers, a cue plays again.
        bool played = false;
        while (!played && within.left() > 1) {
            out->playCue(glass, 0.6);
            played = QTest::qWaitFor([&] { return streams() > 0; }, 1500);
        }
        QVERIFY(played);
        QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
    }

    // The sound system's thread ends with the application object: nothing of Qt Multimedia runs
    // there while the process ends and its libraries are torn down (a reconnection after the
    // server went away crashed the end of the process now and then). A program of its own, as
    // this one's application object lives on.
    void theSoundThreadEndsWithTheApplication()
    {
        PrivatePulse pulse;
        if (PrivatePulse::available())
            QVERIFY(pulse.start());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(endChildVariable), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray said = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, said.constData());
        QVERIFY2(child.exitCode() == 0, said.constData());
    }

    void theProgramDoesNotLinkIt()
    {
        const QString zy = buildDir() + QStringLiteral("/zy");
        if (!QFileInfo(zy).isFile())
            QSKIP("zy is not built");
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), { zy });
        if (!ldd.waitForFinished(10000) || ldd.exitCode() != 0)
            QSKIP("ldd did not answer");
        QVERIFY(!ldd.readAllStandardOutput().contains("Multimedia"));
    }

private:
    // One server for the cases that play, kept from the first to the last: the sound system's
    // connection is the process's, and a server ended between cases would have it reconnect.
    PrivatePulse &server(const CaseDeadline &within)
    {
        if (!m_pulse) {
            m_pulse = std::make_unique<PrivatePulse>();
            if (m_pulse->start())
                (void)within.until([this] { return m_pulse->answers(); });
        }
        return *m_pulse;
    }

    std::unique_ptr<PrivatePulse> m_pulse;

    static bool isLoaded(const char *name)
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
    }
};

// The program of theSoundThreadEndsWithTheApplication: makes the first connection, lets the
// application object go and says whether the sound system's thread is still there.
int endWithSound(int argc, char *argv[])
{
    const auto soundThreadRuns = [] {
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile name(tasks.filePath(task + QStringLiteral("/comm")));
            if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "zy-sound")
                return true;
        }
        return false;
    };
    {
        QCoreApplication app(argc, argv);
        AudioOut::chooseBackend();
        SoundModule::connect(&app, [&app](bool) { app.quit(); });
        app.exec();
        if (!soundThreadRuns()) {
            fprintf(stderr, "no sound thread was made\n");
            return 2;
        }
    }
    // Once its event loop is done the thread still takes a moment to leave the process.
    QDeadlineTimer gone(30000);
    while (soundThreadRuns()) {
        if (gone.hasExpired()) {
            fprintf(stderr, "the sound thread outlived the application object\n");
            return 1;
        }
        QThread::msleep(5);
    }
    return 0;
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(endChildVariable))
        return endWithSound(argc, argv);
    QCoreApplication app(argc, argv);
    TestSoundModule test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "TestSoundModule.moc"
