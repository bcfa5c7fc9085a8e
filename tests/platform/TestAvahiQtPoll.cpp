#include "platform/linux/AvahiQtPoll.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

timeval in(int ms)
{
    timeval now;
    gettimeofday(&now, nullptr);
    const qint64 usec = qint64(now.tv_usec) + qint64(ms) * 1000;
    timeval tv;
    tv.tv_sec = now.tv_sec + usec / 1000000;
    tv.tv_usec = usec % 1000000;
    if (tv.tv_usec < 0) {
        tv.tv_usec += 1000000;
        tv.tv_sec -= 1;
    }
    return tv;
}

struct Pipe
{
    int fds[2] = { -1, -1 };
    Pipe() { QVERIFY(::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0); }
    ~Pipe() { closeWrite(), closeRead(); }
    int readEnd() const { return fds[0]; }
    int writeEnd() const { return fds[1]; }
    void closeWrite()
    {
        if (fds[1] >= 0)
            ::close(fds[1]);
        fds[1] = -1;
    }
    void closeRead()
    {
        if (fds[0] >= 0)
            ::close(fds[0]);
        fds[0] = -1;
    }
};

// What one watch's callbacks saw, and what to do inside them.
struct WatchLog
{
    explicit WatchLog(const AvahiPoll *api = nullptr)
        : api(api)
    { }
    const AvahiPoll *api;
    QList<int> events;
    QList<int> eventsAskedInside;
    bool drain = true;
    bool freeInside = false;
    bool stopWanting = false;

    static void callback(AvahiWatch *w, int fd, AvahiWatchEvent event, void *userdata)
    {
        auto *log = static_cast<WatchLog *>(userdata);
        log->events.append(event);
        log->eventsAskedInside.append(log->api->watch_get_events(w));
        if (log->drain && (event & AVAHI_WATCH_IN)) {
            char buffer[64];
            while (::read(fd, buffer, sizeof buffer) > 0) { }
        }
        if (log->stopWanting)
            log->api->watch_update(w, AvahiWatchEvent(0));
        if (log->freeInside)
            log->api->watch_free(w);
    }
};

struct TimeoutLog
{
    explicit TimeoutLog(const AvahiPoll *api = nullptr)
        : api(api)
    { }
    const AvahiPoll *api;
    int fired = 0;
    QElapsedTimer since;
    qint64 firstAfterMs = -1;
    int rearmMs = -1; // when >= 0, the callback enables itself again this far ahead, once
    bool freeInside = false;

    static void callback(AvahiTimeout *t, void *userdata)
    {
        auto *log = static_cast<TimeoutLog *>(userdata);
        if (log->fired++ == 0)
            log->firstAfterMs = log->since.elapsed();
        if (log->rearmMs >= 0) {
            timeval tv = in(log->rearmMs);
            log->rearmMs = -1;
            log->api->timeout_update(t, &tv);
        }
        if (log->freeInside)
            log->api->timeout_free(t);
    }
};

void spin(int ms)
{
    QTest::qWait(ms);
}

} // namespace

class TestAvahiQtPoll : public QObject
{
    Q_OBJECT

private slots:
    void readableWatchGetsInAndEventsOnlyInside()
    {
        AvahiQtPoll poll;
        Pipe pipe;
        WatchLog log(poll.api());
        AvahiWatch *w = poll.api()->watch_new(poll.api(), pipe.readEnd(), AVAHI_WATCH_IN, &WatchLog::callback, &log);
        spin(30);
        QVERIFY(log.events.isEmpty());

        QCOMPARE(::write(pipe.writeEnd(), "x", 1), 1);
        QTRY_COMPARE(log.events.size(), 1);
        QCOMPARE(log.events.first(), int(AVAHI_WATCH_IN));
        QCOMPARE(log.eventsAskedInside.first(), int(AVAHI_WATCH_IN));
        // Outside a callback nothing is pending.
        QCOMPARE(int(poll.api()->watch_get_events(w)), 0);
        // Drained: the level-triggered notifier stays quiet.
        spin(30);
        QCOMPARE(log.events.size(), 1);
        poll.api()->watch_free(w);
        QCOMPARE(poll.liveWatches(), 0);
    }

    void hangUpIsReported()
    {
        AvahiQtPoll poll;
        Pipe pipe;
        WatchLog log(poll.api());
        AvahiWatch *w = poll.api()->watch_new(poll.api(), pipe.readEnd(), AVAHI_WATCH_IN, &WatchLog::callback, &log);
        pipe.closeWrite();
        QTRY_VERIFY(!log.events.isEmpty());
        QVERIFY(log.events.first() & AVAHI_WATCH_HUP);
        // Freed from the callback from now on, or it would fire for ever on the hung-up pipe.
        log.freeInside = true;
        spin(30);
        QCOMPARE(poll.liveWatches(), 0);
        Q_UNUSED(w);
    }

    // A descriptor ready both ways is handed each direction once per wake-up, not both twice.
    void directionsAreToldApart()
    {
        AvahiQtPoll poll;
        Pipe pipe;
        WatchLog writer(poll.api());
        writer.stopWanting = true;
        AvahiWatch *w
            = poll.api()->watch_new(poll.api(), pipe.writeEnd(), AVAHI_WATCH_OUT, &WatchLog::callback, &writer);
        QTRY_COMPARE(writer.events.size(), 1);
        QCOMPARE(writer.events.first(), int(AVAHI_WATCH_OUT));
        // The callback asked for nothing more: no further calls although the pipe stays writable.
        spin(30);
        QCOMPARE(writer.events.size(), 1);
        poll.api()->watch_update(w, AVAHI_WATCH_OUT);
        QTRY_COMPARE(writer.events.size(), 2);
        poll.api()->watch_free(w);
    }

    void watchFreedInsideItsCallback()
    {
        AvahiQtPoll poll;
        Pipe pipe;
        WatchLog log(poll.api());
        log.drain = false;
        log.freeInside = true;
        poll.api()->watch_new(poll.api(), pipe.readEnd(), AVAHI_WATCH_IN, &WatchLog::callback, &log);
        QCOMPARE(poll.liveWatches(), 1);
        QCOMPARE(::write(pipe.writeEnd(), "x", 1), 1);
        QTRY_COMPARE(log.events.size(), 1);
        QCOMPARE(poll.liveWatches(), 0);
        // Still readable, but the watch is gone: no call into freed memory.
        spin(30);
        QCOMPARE(log.events.size(), 1);
    }

    void timeouts_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<int>("rearmMs");
        QTest::addColumn<int>("expectedFired");
        QTest::addColumn<int>("atLeastMs");

        QTest::newRow("no time: disabled") << false << 0 << -1 << 0 << 0;
        QTest::newRow("in 60 ms, once") << true << 60 << -1 << 1 << 60;
        QTest::newRow("already past: at once") << true << -500 << -1 << 1 << 0;
        QTest::newRow("enabled again from its callback") << true << 10 << 20 << 2 << 10;
    }

    void timeouts()
    {
        QFETCH(bool, enabled);
        QFETCH(int, afterMs);
        QFETCH(int, rearmMs);
        QFETCH(int, expectedFired);
        QFETCH(int, atLeastMs);

        AvahiQtPoll poll;
        TimeoutLog log(poll.api());
        log.rearmMs = rearmMs;
        log.since.start();
        const timeval tv = in(afterMs);
        AvahiTimeout *t = poll.api()->timeout_new(poll.api(), enabled ? &tv : nullptr, &TimeoutLog::callback, &log);
        // Each firing waited for as long as a loaded machine needs; then nothing more comes.
        QVERIFY(QTest::qWaitFor([&log, expectedFired] { return log.fired >= expectedFired; }, 30000));
        spin(250);
        QCOMPARE(log.fired, expectedFired);
        if (expectedFired > 0)
            QVERIFY2(log.firstAfterMs >= atLeastMs, qPrintable(QString::number(log.firstAfterMs)));
        poll.api()->timeout_free(t);
        QCOMPARE(poll.liveTimeouts(), 0);
    }

    void timeoutUpdatedAndCancelled()
    {
        AvahiQtPoll poll;
        TimeoutLog log(poll.api());
        log.since.start();
        timeval soon = in(30);
        AvahiTimeout *t = poll.api()->timeout_new(poll.api(), &soon, &TimeoutLog::callback, &log);
        // Moved later: it does not fire at the first time, however late it is looked at.
        timeval later = in(150);
        poll.api()->timeout_update(t, &later);
        QVERIFY(QTest::qWaitFor([&log] { return log.fired > 0; }, 30000));
        QCOMPARE(log.fired, 1);
        QVERIFY2(log.firstAfterMs >= 150, qPrintable(QString::number(log.firstAfterMs)));
        // Enabled, then cancelled with no time.
        timeval again = in(30);
        poll.api()->timeout_update(t, &again);
        poll.api()->timeout_update(t, nullptr);
        spin(100);
        QCOMPARE(log.fired, 1);
        poll.api()->timeout_free(t);
    }

    void timeoutFreedInsideItsCallback()
    {
        AvahiQtPoll poll;
        TimeoutLog log(poll.api());
        log.freeInside = true;
        log.since.start();
        timeval now = in(0);
        poll.api()->timeout_new(poll.api(), &now, &TimeoutLog::callback, &log);
        QTRY_COMPARE(log.fired, 1);
        QCOMPARE(poll.liveTimeouts(), 0);
    }

    // Whatever Avahi did not free goes with the adapter, and fires no more.
    void adapterFreesWhatIsLeft()
    {
        Pipe pipe;
        WatchLog log;
        TimeoutLog timeoutLog;
        {
            AvahiQtPoll poll;
            log.api = poll.api();
            timeoutLog.api = poll.api();
            poll.api()->watch_new(poll.api(), pipe.readEnd(), AVAHI_WATCH_IN, &WatchLog::callback, &log);
            poll.api()->watch_new(poll.api(), pipe.writeEnd(), AVAHI_WATCH_OUT, &WatchLog::callback, &log);
            timeval tv = in(20);
            poll.api()->timeout_new(poll.api(), &tv, &TimeoutLog::callback, &timeoutLog);
            QCOMPARE(poll.liveWatches(), 2);
            QCOMPARE(poll.liveTimeouts(), 1);
        }
        QCOMPARE(::write(pipe.writeEnd(), "x", 1), 1);
        spin(60);
        QVERIFY(log.events.isEmpty());
        QCOMPARE(timeoutLog.fired, 0);
    }
};

QTEST_GUILESS_MAIN(TestAvahiQtPoll)
#include "TestAvahiQtPoll.moc"
