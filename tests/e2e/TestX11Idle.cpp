#include "X11TestSupport.h"

#include "platform/linux/IdleMonitorX11.h"
#include "platform/linux/XConnection.h"

#include <xcb/screensaver.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <QThread>

#include <algorithm>
#include <functional>

// Idle times from a real X server after synthetic input (XTEST goes through the same input
// path as a real keyboard and mouse). Each check bounds the reading by the clocks around the
// input and around the reading, so a slow machine makes no difference: the input happened after
// `before` started and before `after` started, and the reading tells of a moment between its
// start and its end. The server may take a moment to handle xdotool's requests and to notice a
// pause, hence the waits for the reading to come down and to go past a second. Each case runs
// with the idle counters' alarms and without them (the screen saver asked each time, raw key
// events), as on a server without SYNC.
class TestX11Idle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pointerInputResetsIdleTime_data();
    void pointerInputResetsIdleTime();
    void keyPressTimeIgnoresThePointer_data();
    void keyPressTimeIgnoresThePointer();
    void busyThreadCountsFromTheInput_data();
    void busyThreadCountsFromTheInput();
    void alarmsCostNoRequests();
    void typingWakesNobody();

private:
    static double seconds(const QElapsedTimer &timer) { return timer.elapsed() / 1000.0; }
    static constexpr double slack = 0.05; // the server's clock and ours tick apart
    static bool mouseTo(int x, int y)
    {
        return X11Test::xdotool({ QStringLiteral("mousemove"), QString::number(x), QString::number(y) });
    }
    // A reading with its bounds: at least `after` as it was when the reading began, at most
    // `before` as it was when it ended (an answer of the server tells of a moment in between).
    struct Reading
    {
        std::optional<double> value;
        double least = 0;
        double most = 0;
        bool holds() const { return value && *value >= least - slack && *value <= most + slack; }
        QByteArray text() const
        {
            return QStringLiteral("%1 s, not within %2 to %3 s")
                .arg(value ? QString::number(*value) : QStringLiteral("no answer"))
                .arg(least)
                .arg(most)
                .toUtf8();
        }
    };
    static Reading read(
        const std::function<std::optional<double>()> &reading, const QElapsedTimer &before, const QElapsedTimer &after)
    {
        Reading r;
        r.least = seconds(after);
        r.value = reading();
        r.most = seconds(before);
        return r;
    }
    // The first reading of at least `least` seconds, each taken in a pass of the event loop of its own
    // (within one pass the screen saver's answer is reused, advanced from when it was read, which
    // may be later than the server gave it); the last one when none came within pauseMs.
    static Reading readFrom(double least, const std::function<std::optional<double>()> &reading,
        const QElapsedTimer &before, const QElapsedTimer &after)
    {
        const QDeadlineTimer deadline(within(pauseMs));
        Reading r;
        do {
            QTest::qWait(50);
            r = read(reading, before, after);
        } while (r.value.value_or(0) < least && !deadline.hasExpired());
        return r;
    }
    // Whether the reading, if the server answered, counts from an input after `before` started.
    static bool since(const std::optional<double> &reading, const QElapsedTimer &before)
    {
        return reading && *reading <= seconds(before) + slack;
    }
    // How long the server may take to tell of a pause of a second on a loaded machine.
    static constexpr int pauseMs = 20000;
    // At most `ms`, and no later than the run's end: a slow run fails at the wait that ran out
    // rather than at the test's time limit.
    static int within(int ms) { return int(std::min<qint64>(ms, s_run.remainingTime())); }
    // The run's own time: the test's time limit (which Qt Test is given too), less a margin for
    // the report.
    static inline QDeadlineTimer s_run;
    // Waits until the server has taken in the input sent after `before` started: xdotool may end
    // before a busy server has handled what it sent. Asks on a connection of its own, so that the
    // monitors' connections read nothing meanwhile, and without the event loop.
    bool handled(const QElapsedTimer &before);
    // Changes a property of the root window and waits with the event loop running until the
    // connection has read the news.
    static bool changeRootProperty(XConnection &x);
    void addWays();
    // The monitor of the row's way.
    void pickWay();
    std::optional<double> sinceInput() { return m_monitor->secondsSinceInput(); }
    std::optional<double> sinceKey() { return m_monitor->secondsSinceKeyPress(); }

    std::shared_ptr<XConnection> m_x; // with alarms
    std::shared_ptr<XConnection> m_asking; // without
    std::unique_ptr<IdleMonitorX11> m_alarms;
    std::unique_ptr<IdleMonitorX11> m_asked;
    IdleMonitorX11 *m_monitor = nullptr;
    xcb_connection_t *m_probe = nullptr;
};

void TestX11Idle::initTestCase()
{
    if (!X11Test::skipReason().isEmpty())
        QSKIP(X11Test::skipReason().constData());
    const int limitMs = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT");
    s_run.setRemainingTime(limitMs > 0 ? limitMs - 20 * 1000 : 280 * 1000);
    m_x = std::make_shared<XConnection>(true);
    m_asking = std::make_shared<XConnection>(true, nullptr, false);
    QVERIFY(m_x->isConnected() && m_asking->isConnected());
    // Xvfb has the SYNC extension with both counters; this test would not test them otherwise.
    QVERIFY(m_x->followsIdle());
    QVERIFY(m_x->followsKeyboard());
    QVERIFY(!m_asking->followsIdle() && !m_asking->followsKeyboard());
    m_alarms = std::make_unique<IdleMonitorX11>(m_x);
    m_asked = std::make_unique<IdleMonitorX11>(m_asking);
    m_probe = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(m_probe));
    // As in a program that has run a while, events read as they came have shown how the server's
    // clock runs beside ours (input comes from xdotool while this thread waits for it to end, so
    // its events are read late).
    for (XConnection *x : { m_x.get(), m_asking.get() }) {
        for (int i = 0; i < 5; ++i)
            QVERIFY(changeRootProperty(*x));
    }
}

void TestX11Idle::cleanupTestCase()
{
    if (m_probe)
        xcb_disconnect(m_probe);
    m_alarms.reset();
    m_asked.reset();
    m_x.reset();
    m_asking.reset();
}

bool TestX11Idle::handled(const QElapsedTimer &before)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_probe)).data->root;
    QDeadlineTimer deadline(within(20000));
    while (!deadline.hasExpired()) {
        XReply<xcb_screensaver_query_info_reply_t> info(
            xcb_screensaver_query_info_reply(m_probe, xcb_screensaver_query_info(m_probe, root), nullptr));
        if (info && info->ms_since_user_input / 1000.0 <= seconds(before) + slack)
            return true;
    }
    return false;
}

bool TestX11Idle::changeRootProperty(XConnection &x)
{
    static const char name[] = "ZY_TEST_IDLE_CLOCK";
    XReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(x.connection(), xcb_intern_atom(x.connection(), 0, sizeof name - 1, name), nullptr));
    if (!atom)
        return false;
    const quint64 events = x.eventsRead();
    xcb_change_property(
        x.connection(), XCB_PROP_MODE_REPLACE, x.root(), atom->atom, XCB_ATOM_STRING, 8, sizeof name - 1, name);
    x.flush();
    QDeadlineTimer deadline(within(20000));
    while (x.eventsRead() == events && !deadline.hasExpired())
        QTest::qWait(1);
    return x.eventsRead() > events;
}

void TestX11Idle::addWays()
{
    QTest::addColumn<bool>("alarms");
    QTest::newRow("alarms") << true;
    QTest::newRow("asked each time") << false;
}

void TestX11Idle::pickWay()
{
    QFETCH(bool, alarms);
    m_monitor = alarms ? m_alarms.get() : m_asked.get();
}

void TestX11Idle::pointerInputResetsIdleTime_data()
{
    addWays();
}

void TestX11Idle::pointerInputResetsIdleTime()
{
    pickWay();
    QElapsedTimer before, after;
    before.start();
    QVERIFY(mouseTo(100, 100));
    QVERIFY(handled(before));
    after.start();
    QTRY_VERIFY_WITH_TIMEOUT(since(sinceInput(), before), within(pauseMs));

    // Once the pause has lasted a second, it counts from the input.
    const Reading paused = readFrom(
        1.0, [this] { return sinceInput(); }, before, after);
    QVERIFY2(paused.holds(), paused.text());

    before.start();
    QVERIFY(mouseTo(200, 150));
    QTRY_VERIFY_WITH_TIMEOUT(since(sinceInput(), before), within(pauseMs));
}

void TestX11Idle::keyPressTimeIgnoresThePointer_data()
{
    addWays();
}

void TestX11Idle::keyPressTimeIgnoresThePointer()
{
    pickWay();
    QFETCH(bool, alarms);
    if (alarms) {
        // The keyboard's own counter answers from the first question on.
        QVERIFY(sinceKey());
    } else {
        // Raw key events are watched from the first question on; that one has no answer yet.
        QCOMPARE(sinceKey(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(sinceKey() && *sinceKey() >= 0.0, within(pauseMs));
    }

    QElapsedTimer before, after;
    before.start();
    QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("shift") }));
    QVERIFY(handled(before));
    after.start();
    QTRY_VERIFY_WITH_TIMEOUT(since(sinceKey(), before), within(pauseMs));

    // A second after the key, the pointer moves (away from wherever the last case left it).
    QTRY_VERIFY_WITH_TIMEOUT(sinceKey().value_or(0) >= 1.0, within(pauseMs));
    QElapsedTimer pointer;
    pointer.start();
    QVERIFY(mouseTo(alarms ? 300 : 310, 300));
    QVERIFY(handled(pointer));
    QTRY_VERIFY_WITH_TIMEOUT(since(sinceInput(), pointer), within(pauseMs));
    // The pointer moved, no key went down.
    const Reading key = read([this] { return sinceKey(); }, before, after);
    QVERIFY2(key.holds(), key.text());
    QVERIFY(*key.value >= 1.0);

    before.start();
    QVERIFY(X11Test::xdotool({ QStringLiteral("type"), QStringLiteral("ab") }));
    QTRY_VERIFY_WITH_TIMEOUT(since(sinceKey(), before), within(pauseMs));
    std::optional<double> input;
    QTRY_VERIFY_WITH_TIMEOUT((input = sinceInput()).has_value(), within(pauseMs));
    QVERIFY(sinceKey().value_or(0) >= *input);
}

void TestX11Idle::busyThreadCountsFromTheInput_data()
{
    addWays();
}

// A thread kept busy past the pause (a long layout, a slow disk) reads the server's news of it
// only when it gets back: the times still count from the input, not from when the news was read.
void TestX11Idle::busyThreadCountsFromTheInput()
{
    pickWay();
    // Input read at once first, as in any running program: the server's clock is known by then.
    QTRY_VERIFY_WITH_TIMEOUT(sinceKey(), within(pauseMs));
    QElapsedTimer before;
    before.start();
    QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("shift") }));
    QTRY_VERIFY_WITH_TIMEOUT(since(sinceKey(), before), within(pauseMs));

    // A key, a second later the pointer; busy, without the event loop, from the key on until well
    // past the moment each pause began to count.
    QElapsedTimer beforeKey, afterKey, beforeInput, afterInput;
    beforeKey.start();
    QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("shift") }));
    QVERIFY(handled(beforeKey));
    afterKey.start();
    QThread::msleep(1000);
    beforeInput.start();
    QVERIFY(mouseTo(160, 170));
    QVERIFY(handled(beforeInput));
    afterInput.start();
    QThread::msleep(1500);
    // A server slower still tells of the pause later: it is waited for.
    const Reading input = readFrom(
        1.0, [this] { return sinceInput(); }, beforeInput, afterInput);
    QVERIFY2(input.holds(), input.text());
    const Reading key = readFrom(
        2.0, [this] { return sinceKey(); }, beforeKey, afterKey);
    QVERIFY2(key.holds(), key.text());
}

// Once the user stops, the idle time grows by itself: asking sends nothing to the server.
void TestX11Idle::alarmsCostNoRequests()
{
    QElapsedTimer before;
    before.start();
    QVERIFY(mouseTo(120, 120));
    QTRY_VERIFY_WITH_TIMEOUT(since(m_alarms->secondsSinceInput(), before), within(pauseMs));
    QTRY_VERIFY_WITH_TIMEOUT(*m_alarms->secondsSinceInput() >= 1.0, within(pauseMs));
    const quint64 requests = m_x->requestsSent();
    const quint64 roundTrips = m_x->roundTrips();
    // It grows as our clock does, however long a busy machine makes the wait: by at least the
    // time between the two questions, and by at most the time around them.
    QElapsedTimer around;
    around.start();
    const double first = *m_alarms->secondsSinceInput();
    QElapsedTimer between;
    between.start();
    QVERIFY2(first >= 1.0, qPrintable(QString::number(first)));
    QTest::qWait(300);
    const double atLeast = seconds(between);
    const double second = *m_alarms->secondsSinceInput();
    const double atMost = seconds(around);
    QVERIFY2(second - first >= atLeast - slack && second - first <= atMost + slack,
        qPrintable(QString::number(second - first) + QStringLiteral(" s in ") + QString::number(atLeast)
            + QStringLiteral(" to ") + QString::number(atMost) + QStringLiteral(" s")));
    QVERIFY(*m_alarms->secondsSinceKeyPress() >= second);
    QCOMPARE(m_x->requestsSent(), requests);
    QCOMPARE(m_x->roundTrips(), roundTrips);

    before.start();
    QVERIFY(mouseTo(130, 130));
    QTRY_VERIFY_WITH_TIMEOUT(since(m_alarms->secondsSinceInput(), before), within(pauseMs));
    QCOMPARE(m_x->requestsSent(), requests);
}

// Input that never pauses for a second brings no event; a pause of a second is one alarm for the
// idle time and one for the keyboard, and the next key press one more of each.
void TestX11Idle::typingWakesNobody()
{
    // Below a second each counter reads 0 until its alarm of a pause has been read, and that
    // alarm's news of the next input sets it back to 0: the readings tell which alarms are in.
    const auto paused = [this] {
        return m_alarms->secondsSinceInput().value_or(0) >= 1.0 && m_alarms->secondsSinceKeyPress().value_or(0) >= 1.0;
    };
    const auto key = [] { return X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("shift") }); };
    // The inputs on a clock of the test's: each came between the start of its xdotool and the
    // moment the server was seen to have taken it in.
    struct Input
    {
        qint64 from = 0;
        qint64 to = 0;
    };
    QElapsedTimer clock;
    clock.start();
    const auto send = [&](const std::function<bool()> &input, Input *sent) {
        QElapsedTimer before;
        before.start();
        sent->from = clock.elapsed();
        const bool done = input() && handled(before);
        sent->to = clock.elapsed();
        return done;
    };
    // At most this long between two inputs, as the server may have seen it, is no pause.
    const qint64 shortMs = 1000 - qint64(slack * 1000);

    // Typing that brings no alarm, counted when the machine kept each pause of the server's
    // under a second: a loaded one may not, and that is a pause with its alarms. Tried again
    // from a pause then.
    quint64 events = 0;
    bool counted = false;
    for (int attempt = 0; attempt < 3 && !counted; ++attempt) {
        QTRY_VERIFY_WITH_TIMEOUT(paused(), within(pauseMs));
        events = m_x->eventsRead();
        Input lastKey, lastInput;
        QVERIFY(send(key, &lastKey));
        lastInput = lastKey;
        // The press after the pause: the idle time's alarm and the keyboard's.
        QTRY_COMPARE_WITH_TIMEOUT(m_x->eventsRead(), events + 2, within(pauseMs));
        events += 2;
        qint64 longest = 0;
        for (int i = 0; i < 6; ++i) {
            QTest::qWait(100);
            Input input;
            if (i % 2) {
                QVERIFY(send([&] { return mouseTo(140 + i, 140); }, &input));
            } else {
                QVERIFY(send(key, &input));
                longest = std::max(longest, input.to - lastKey.from);
                lastKey = input;
            }
            longest = std::max(longest, input.to - lastInput.from);
            lastInput = input;
        }
        QTest::qWait(100);
        const quint64 read = m_x->eventsRead();
        const qint64 at = clock.elapsed();
        longest = std::max({ longest, at - lastKey.from, at - lastInput.from });
        counted = longest < shortMs;
        if (counted)
            QCOMPARE(read, events);
        else
            qInfo("attempt %d: %lld ms between inputs, which is a pause", attempt + 1, longest);
    }

    // Once the typing stops, the pause's two alarms.
    QTRY_VERIFY_WITH_TIMEOUT(paused(), within(pauseMs));
    if (counted)
        QTRY_COMPARE_WITH_TIMEOUT(m_x->eventsRead(), events + 2, within(pauseMs));
    events = m_x->eventsRead();
    Input next;
    QVERIFY(send(key, &next));
    QTRY_COMPARE_WITH_TIMEOUT(m_x->eventsRead(), events + 2, within(pauseMs));
}

ZY_X11_TEST_MAIN(TestX11Idle)
#include "TestX11Idle.moc"
