#include "X11TestSupport.h"

#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <utility>

// An X server that goes away while Zy runs: every facility answers "unknown" from then on,
// quickly, and the program goes on.
class TestX11ServerLoss : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void answersUnknownOnceTheServerIsGone();

private:
    QProcess m_server;
    X11Test::ServerFiles m_serverFiles;
    QByteArray m_savedDisplay;
};

void TestX11ServerLoss::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("needs Xvfb");
    m_savedDisplay = qgetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
}

void TestX11ServerLoss::cleanup()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.kill();
        m_server.waitForFinished(2000);
    }
    if (m_savedDisplay.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", m_savedDisplay);
    // Killed, the server could not remove its socket: the display is ours to tidy, so that no
    // later program takes a dead display for a live one.
    const X11Test::ServerFiles files = std::exchange(m_serverFiles, {});
    X11Test::removeServerLeftovers(files);
    QVERIFY(!X11Test::serverLeftSomething(files));
}

void TestX11ServerLoss::answersUnknownOnceTheServerIsGone()
{
    // A server of this test's own, told to write its display number on standard output.
    m_server.start(QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
            QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24") });
    QVERIFY(m_server.waitForStarted(30000));
    // The display's number, once the server is ready: a loaded machine may take a while.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), 60000);
    const QByteArray number = m_server.readLine().trimmed();
    QVERIFY(!number.isEmpty());
    m_serverFiles = X11Test::serverFiles(number, m_server.processId());
    QVERIFY(!m_serverFiles.socket.isEmpty());
    qputenv("DISPLAY", ":" + number);

    Platform platform = Platform::create();
    QVERIFY(platform.idleMonitor->secondsSinceInput());
    // No window manager runs on this server.
    QVERIFY(!platform.trust->isTrusted());

    m_server.kill();
    QVERIFY(m_server.waitForFinished(5000));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^lost the X connection")));

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(platform.frontWindow->current(), FrontWindowInfo());
        QVERIFY(!platform.idleMonitor->secondsSinceInput());
        QVERIFY(!platform.idleMonitor->secondsSinceKeyPress());
        QVERIFY(platform.frontWindow->clientList().isEmpty());
        QVERIFY(!platform.frontWindow->raise(0x200001));
        QVERIFY(!platform.appControl->closePolitely(QStringLiteral("firefox-esr"), 4242));
    }
    QVERIFY2(timer.elapsed() < 2000, QByteArray::number(timer.elapsed()));
    QTest::qWait(50); // the event loop runs with the connection gone
}

QTEST_GUILESS_MAIN(TestX11ServerLoss)
#include "TestX11ServerLoss.moc"
