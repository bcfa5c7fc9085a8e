#include "platform/AudioOut.h"
#include "platform/AudioStream.h"

#include "SpecialFiles.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>

namespace {

QStringList g_messages;

void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

} // namespace

// The real output, on whatever this machine has: with a sound server the stream must pull from
// its callback; without one it must give up at once and say nothing.
class TestAudioStreamQt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As Zy's main does before any thread starts.
        AudioOut::chooseBackend();
    }

    void startsOrGivesUpQuietly()
    {
        ScopedStorage storage;
        auto stream = AudioStream::create();
        QVERIFY(!stream->isRunning());
        // Silent even where a device exists.
        stream->setVolume(0.0f);

        std::atomic<int> pulls = 0;
        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        // The start waits for nothing but the sound server's connection (a held server and home are
        // the sound module's tests'): no device, and no time of its own.
        const bool started = stream->start([&pulls](const AudioBlock &block) {
            ++pulls;
            if (block.floats)
                std::fill(block.floats, block.floats + block.frames * block.channels, 0.0f);
            if (block.ints)
                std::fill(block.ints, block.ints + block.frames * block.channels, qint16(0));
        });
        qInstallMessageHandler(previous);

        QCOMPARE(stream->isRunning(), started);
        if (started) {
            QTRY_VERIFY_WITH_TIMEOUT(pulls > 0, 3000);
        } else {
            QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join(u'\n')));
            QCOMPARE(pulls.load(), 0);
        }
        stream->stop();
        QVERIFY(!stream->isRunning());
        const int after = pulls;
        QTest::qWait(100);
        QCOMPARE(pulls.load(), after);
    }

    void aMissingLoopFileIsRefused()
    {
        ScopedStorage storage;
        auto stream = AudioStream::create();
        QVERIFY(!stream->startLoop(storage.path(QStringLiteral("ambient-cafe.mp3"))));
        QVERIFY(!stream->isRunning());
    }

    // The loop is read whole before anything plays it: what is not a regular file of at most
    // maxLoopBytes is refused at once, and a pipe is never waited on.
    void specialLoopFilesAreRefused_data() { SpecialFiles::addKindRows(); }

    void specialLoopFilesAreRefused()
    {
        QFETCH(SpecialFiles::Kind, kind);
        ScopedStorage storage;
        const QString path = storage.path(QStringLiteral("ambient-cafe.mp3"));
        QString pipe;
        QVERIFY(SpecialFiles::place(kind, path, 64 * 1024 * 1024, &pipe));
        auto stream = AudioStream::create();
        bool started = true;
        const bool finished = SpecialFiles::finishesHere(pipe, [&] { started = stream->startLoop(path); });
        QVERIFY2(finished, "starting the loop waited on a special file");
        QVERIFY(!started);
        QVERIFY(!stream->isRunning());
    }

    void volumeIsKeptWithinRange()
    {
        auto stream = AudioStream::create();
        QCOMPARE(stream->volume(), 1.0f);
        stream->setVolume(0.4f);
        QCOMPARE(stream->volume(), 0.4f);
        stream->setVolume(3.0f);
        QCOMPARE(stream->volume(), 1.0f);
        stream->setVolume(-0.5f);
        QCOMPARE(stream->volume(), 0.0f);
        // Stopping a stream that never ran is harmless and keeps the level.
        stream->setVolume(0.25f);
        stream->stop();
        QCOMPARE(stream->volume(), 0.25f);
    }
};

QTEST_GUILESS_MAIN(TestAudioStreamQt)
#include "TestAudioStreamQt.moc"
