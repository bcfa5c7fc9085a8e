#include "BuildDir.h"
#include "platform/linux/SoundModule.h"

#include "companion/CueSounds.h"

#include "PrivatePulse.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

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

    // Loading it changes nothing in the environment, which another thread may be reading while
    // it starts a process: the backend was chosen at start.
    void theFirstSoundLoadsIt()
    {
        const QByteArray backend = qgetenv("QT_MEDIA_BACKEND");
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray server = qgetenv("PULSE_SERVER");
        const auto restore = qScopeGuard([&] {
            for (const auto &[name, value] : { std::pair { "XDG_RUNTIME_DIR", runtime },
                     std::pair { "PULSE_SERVER", server }, std::pair { "QT_MEDIA_BACKEND", backend } }) {
                if (value.isNull())
                    qunsetenv(name);
                else
                    qputenv(name, value);
            }
            // As Zy's main does, for the sounds that follow.
            AudioOut::chooseBackend();
        });
        // No sound server, so that Qt Multimedia is not asked before its backend is chosen.
        QTemporaryDir noServer;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(noServer.path()));
        qunsetenv("PULSE_SERVER");
        qunsetenv("QT_MEDIA_BACKEND");
        const QStringList before = QProcessEnvironment::systemEnvironment().toStringList();
        {
            auto out = AudioOut::create();
            // A file that is not there plays nothing, but the output had to be made to say so.
            QVERIFY(!out->playRecording(QStringLiteral("/nonexistent/line.m4a"), 0.5));
        }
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
        PrivatePulse pulse;
        if (!PrivatePulse::available())
            QSKIP("needs pulseaudio");
        QVERIFY(pulse.start());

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
        if (taken)
            QTRY_VERIFY_WITH_TIMEOUT(told.has_value(), AudioOut::startBoundMs + 2000);
        QCOMPARE(taken && told.value_or(false), starts);
        QCOMPARE(out->recordingPlaying(), starts);
        if (!starts) {
            // Not even later: a failure is final.
            QTest::qWait(200);
            QVERIFY(!out->recordingPlaying());
        }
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
    static bool isLoaded(const char *name)
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
    }
};

QTEST_GUILESS_MAIN(TestSoundModule)
#include "TestSoundModule.moc"
