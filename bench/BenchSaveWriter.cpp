// The main thread while the disk is slow: 100 thoughts put in the jar, one every 20 ms, each a
// save of the jar, with a writer whose every flush takes a second (as a disk does while another
// program writes gigabytes to it). The figure is the main thread's longest stall: the longest it
// spent on any one event (a thought and its save, an answer from the writer, a timer), which is
// the longest anything else on it had to wait. It is measured twice: in the thread's own time
// (what Zy does; the goal, under 5 ms) and on the clock (which adds the time the scheduler gave
// to other programs meanwhile). The same hundred saves written on the main thread would hold it
// a second each. A 1 ms heartbeat shows how late the event loop woke besides.
#include "storage/JarStore.h"
#include "storage/SaveWriter.h"
#include "storage/Storage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <time.h>

namespace {

qint64 threadTimeNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Times every event the main thread handles, on the clock and in the thread's own time.
class TimedApplication : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        QElapsedTimer took;
        took.start();
        const qint64 ownStart = threadTimeNs();
        const bool handled = QCoreApplication::notify(receiver, event);
        longest = std::max(longest, took.nsecsElapsed());
        longestOwn = std::max(longestOwn, threadTimeNs() - ownStart);
        return handled;
    }

    qint64 longest = 0;
    qint64 longestOwn = 0;
};

constexpr int saves = 100;
constexpr int saveEveryMs = 20;
constexpr int flushMs = 1000;
constexpr double goalMs = 5.0;

} // namespace

int main(int argc, char *argv[])
{
    TimedApplication app(argc, argv);
    QTemporaryDir folder;
    Storage::setDirectory(folder.path());

    std::atomic<int> written = 0;
    SaveWriter writer([&written](const QString &path, const QByteArray &bytes) {
        std::this_thread::sleep_for(std::chrono::milliseconds(flushMs));
        const SaveWriter::Outcome outcome = SaveWriter::writeFile(path, bytes);
        ++written;
        return outcome;
    });
    Storage::setWriter(&writer);
    JarStore jar;

    // The heartbeat: the longest gap between two beats, less the beat itself.
    QElapsedTimer clock;
    clock.start();
    qint64 lastBeat = clock.nsecsElapsed();
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastBeat);
        lastBeat = now;
    });
    heartbeat.start(1);

    // Each save as the main thread pays for it: the change, its encoding and the hand-over.
    int made = 0;
    std::vector<qint64> saveTimes;
    QTimer thoughts;
    QObject::connect(&thoughts, &QTimer::timeout, [&] {
        QElapsedTimer took;
        took.start();
        jar.add(QStringLiteral("thought ") + QString::number(made));
        saveTimes.push_back(took.nsecsElapsed());
        if (++made == saves) {
            thoughts.stop();
            Storage::whenSaved([] { QCoreApplication::quit(); });
        }
    });
    thoughts.start(saveEveryMs);
    app.exec();

    const bool saved = jar.saveIfNeeded() && JarStore().items().size() == saves;
    const double stallMs = double(app.longestOwn) / 1e6;
    const double clockMs = double(app.longest) / 1e6;
    const double lateMs = double(std::max<qint64>(0, longestGap - 1000000)) / 1e6;
    std::sort(saveTimes.begin(), saveTimes.end());
    std::printf("BenchSaveWriter: %d saves, one every %d ms, flushes of %d ms: %d writes, %s; longest stall of "
                "the main thread %.2f ms of its own time (goal < %.0f ms), %.2f ms on the clock; a save on it "
                "takes %.3f ms (median), %.3f ms at most; the 1 ms heartbeat came %.2f ms late at most\n",
        saves, saveEveryMs, flushMs, written.load(), saved ? "all saved" : "NOT all saved", stallMs, goalMs, clockMs,
        double(saveTimes[saveTimes.size() / 2]) / 1e6, double(saveTimes.back()) / 1e6, lateMs);
    Storage::setWriter(nullptr);
    return saved && stallMs < goalMs ? 0 : 1;
}
