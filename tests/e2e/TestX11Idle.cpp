#include "X11TestSupport.h"

#include "platform/linux/IdleMonitorX11.h"
#include "platform/linux/XConnection.h"

#include <QElapsedTimer>
#include <QThread>

// Idle times from a real X server after synthetic input (XTEST goes through the same input
// path as a real keyboard and mouse). Each check bounds the reading by the clock around the
// input, so a slow machine makes no difference: the input happened after `before` started and
// before `after` started. The server may take a moment to handle xdotool's requests, hence the
// waits for the reading to come down. Each case runs with the idle counters' alarms and without
// them (the screen saver asked each time, raw key events), as on a server without SYNC.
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
};

void TestX11Idle::initTestCase()
{
    if (!X11Test::skipReason().isEmpty())
        QSKIP(X11Test::skipReason().constData());
    m_x = std::make_shared<XConnection>(true);
    m_asking = std::make_shared<XConnection>(true, nullptr, false);
    QVERIFY(m_x->isConnected() && m_asking->isConnected());
    // Xvfb has the SYNC extension with both counters; this test would not test them otherwise.
    QVERIFY(m_x->followsIdle());
    QVERIFY(m_x->followsKeyboard());
    QVERIFY(!m_asking->followsIdle() && !m_asking->followsKeyboard());
    m_alarms = std::make_unique<IdleMonitorX11>(m_x);
    m_asked = std::make_unique<IdleMonitorX11>(m_asking);
}

void TestX11Idle::cleanupTestCase()
{
    m_alarms.reset();
    m_asked.reset();
    m_x.reset();
    m_asking.reset();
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
    after.start();
    QVERIFY(sinceInput());
    QTRY_VERIFY2(*sinceInput() <= seconds(before) + slack, qPrintable(QString::number(*sinceInput())));

    QTest::qWait(1200);
    QVERIFY2(*sinceInput() >= seconds(after) - slack, qPrintable(QString::number(*sinceInput())));
    QVERIFY(*sinceInput() <= seconds(before) + slack);

    before.start();
    QVERIFY(mouseTo(200, 150));
    QTRY_VERIFY(*sinceInput() <= seconds(before) + slack);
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
        QTRY_VERIFY(sinceKey() && *sinceKey() >= 0.0);
    }

    QElapsedTimer before, after;
    before.start();
    QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("shift") }));
    after.start();
    QTRY_VERIFY(sinceKey() && *sinceKey() <= seconds(before) + slack);

    QTest::qWait(1200);
    QElapsedTimer pointer;
    pointer.start();
    QVERIFY(mouseTo(300, 300));
    QTRY_VERIFY(*sinceInput() <= seconds(pointer) + slack);
    // The pointer moved, no key went down.
    QVERIFY2(*sinceKey() >= seconds(after) - slack, qPrintable(QString::number(*sinceKey())));
    QVERIFY(*sinceKey() >= 1.0);

    before.start();
    QVERIFY(X11Test::xdotool({ QStringLiteral("type"), QStringLiteral("ab") }));
    QTRY_VERIFY(*sinceKey() <= seconds(before) + slack);
    const double input = *sinceInput();
    QVERIFY(*sinceKey() >= input);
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
    QTRY_VERIFY(sinceKey());
    QElapsedTimer before;
    before.start();
    QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("shift") }));
    QTRY_VERIFY(*sinceKey() <= seconds(before) + slack);

    // A key, a second later the pointer; busy, without the event loop, from the key on until well
    // past the moment each pause began to count.
    QElapsedTimer beforeKey, afterKey, beforeInput, afterInput;
    beforeKey.start();
    QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("shift") }));
    afterKey.start();
    QThread::msleep(1000);
    beforeInput.start();
    QVERIFY(mouseTo(160, 170));
    afterInput.start();
    QThread::msleep(1500);
    const double input = *sinceInput();
    const double key = *sinceKey();
    QVERIFY2(input >= seconds(afterInput) - slack && input <= seconds(beforeInput) + slack,
        qPrintable(QStringLiteral("%1 s since the input, %2 s after it").arg(input).arg(seconds(afterInput))));
    QVERIFY2(key >= seconds(afterKey) - slack && key <= seconds(beforeKey) + slack,
        qPrintable(QStringLiteral("%1 s since the key press, %2 s after it").arg(key).arg(seconds(afterKey))));
}

// Once the user stops, the idle time grows by itself: asking sends nothing to the server.
void TestX11Idle::alarmsCostNoRequests()
{
    QVERIFY(mouseTo(120, 120));
    QTRY_VERIFY(*m_alarms->secondsSinceInput() < 1.0);
    QTest::qWait(1500);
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

    QVERIFY(mouseTo(130, 130));
    QTRY_VERIFY(*m_alarms->secondsSinceInput() < 1.0);
    QCOMPARE(m_x->requestsSent(), requests);
}

// Input that never pauses for a second brings no event; a pause of a second is one alarm for the
// idle time and one for the keyboard, and the next key press one more of each.
void TestX11Idle::typingWakesNobody()
{
    QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("shift") }));
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    QTRY_VERIFY(*m_alarms->secondsSinceKeyPress() < 1.0);
    // The alarms of that first press may arrive late on a busy machine: count from when none
    // has come for a while.
    quint64 events = m_x->eventsRead();
    for (int quiet = 0; quiet < 3;) {
        QTest::qWait(100);
        const quint64 now = m_x->eventsRead();
        quiet = now == events ? quiet + 1 : 0;
        events = now;
    }
    const bool settledSoon = sinceFirst.elapsed() < 700;
    QElapsedTimer typing;
    typing.start();
    for (int i = 0; i < 6; ++i) {
        QVERIFY(i % 2 ? mouseTo(140 + i, 140) : X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("shift") }));
        QTest::qWait(250);
    }
    // The events are counted only when xdotool kept the pauses short: on a loaded machine one
    // of them may last a second, and that is a pause with its alarms.
    const bool counted = settledSoon && typing.elapsed() < 6 * 250 + 500;
    if (counted)
        QCOMPARE(m_x->eventsRead(), events);

    QTRY_VERIFY(*m_alarms->secondsSinceKeyPress() >= 1.0);
    if (counted)
        QTRY_COMPARE(m_x->eventsRead(), events + 2);
    QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("shift") }));
    QTRY_VERIFY(*m_alarms->secondsSinceKeyPress() < 1.0);
    if (counted)
        QTRY_COMPARE(m_x->eventsRead(), events + 4);
}

ZY_X11_TEST_MAIN(TestX11Idle)
#include "TestX11Idle.moc"
