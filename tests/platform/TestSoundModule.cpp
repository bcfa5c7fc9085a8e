#include "platform/linux/SoundModule.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <algorithm>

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

    void theFirstSoundLoadsIt()
    {
        auto out = AudioOut::create();
        // A file that is not there plays nothing, but the output had to be made to say so.
        QVERIFY(!out->playRecording(QStringLiteral("/nonexistent/line.m4a"), 0.5));
        QVERIFY(isLoaded("libzy_audio.so"));
        QVERIFY(isLoaded("libQt6Multimedia"));
    }

    void theProgramDoesNotLinkIt()
    {
        const QString zy = QStringLiteral(ZY_TEST_BUILD_DIR "/zy");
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
