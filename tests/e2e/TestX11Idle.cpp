#include "X11TestSupport.h"

#include "platform/Platform.h"

#include <QElapsedTimer>

// Idle times from a real X server after synthetic input (XTEST goes through the same input
// path as a real keyboard and mouse). Each check bounds the reading by the clock around the
// input, so a slow machine makes no difference: the input happened after `before` started and
// before `after` started. The server may take a moment to handle xdotool's requests, hence the
// waits for the reading to come down.
class TestX11Idle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pointerInputResetsIdleTime();
    void keyPressTimeIgnoresThePointer();

private:
    static double seconds(const QElapsedTimer &timer) { return timer.elapsed() / 1000.0; }
    static constexpr double slack = 0.05; // the server's clock and ours tick apart
    std::optional<double> sinceInput() { return m_platform.idleMonitor->secondsSinceInput(); }
    std::optional<double> sinceKey() { return m_platform.idleMonitor->secondsSinceKeyPress(); }

    Platform m_platform;
};

void TestX11Idle::initTestCase()
{
    if (!X11Test::skipReason().isEmpty())
        QSKIP(X11Test::skipReason().constData());
    m_platform = Platform::create();
    QVERIFY(m_platform.trust->isTrusted());
}

void TestX11Idle::cleanupTestCase()
{
    m_platform = Platform();
}

void TestX11Idle::pointerInputResetsIdleTime()
{
    QElapsedTimer before, after;
    before.start();
    QVERIFY(X11Test::xdotool({ QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100") }));
    after.start();
    QVERIFY(sinceInput());
    QTRY_VERIFY2(*sinceInput() <= seconds(before) + slack, qPrintable(QString::number(*sinceInput())));

    QTest::qWait(1200);
    QVERIFY2(*sinceInput() >= seconds(after) - slack, qPrintable(QString::number(*sinceInput())));
    QVERIFY(*sinceInput() <= seconds(before) + slack);

    before.start();
    QVERIFY(X11Test::xdotool({ QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("150") }));
    QTRY_VERIFY(*sinceInput() <= seconds(before) + slack);
}

void TestX11Idle::keyPressTimeIgnoresThePointer()
{
    // The keyboard is watched from the first question on; that one has no answer yet.
    QCOMPARE(sinceKey(), std::nullopt);
    QTRY_VERIFY(sinceKey() && *sinceKey() >= 0.0);

    QElapsedTimer before, after;
    before.start();
    QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("shift") }));
    after.start();
    QTRY_VERIFY(sinceKey() && *sinceKey() <= seconds(before) + slack);

    QTest::qWait(1200);
    QElapsedTimer pointer;
    pointer.start();
    QVERIFY(X11Test::xdotool({ QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("300") }));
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

ZY_X11_TEST_MAIN(TestX11Idle)
#include "TestX11Idle.moc"
