#include "platform/SessionEnd.h"
#include "platform/linux/SessionEndLinux.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace {

using Handler = void (*)(int);

Handler currentHandler(int signal)
{
    struct sigaction action = {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

} // namespace

class TestSessionEnd : public QObject
{
    Q_OBJECT

private slots:
    void terminationSignalAsksToQuit_data();
    void terminationSignalAsksToQuit();
    void signalsArrivingTogetherAskOnce();
    void handlersComeBackAfterwards();
    void onlyOneInstanceHandlesSignals();
};

void TestSessionEnd::terminationSignalAsksToQuit_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestSessionEnd::terminationSignalAsksToQuit()
{
    QFETCH(int, signal);
    const std::unique_ptr<SessionEnd> end = SessionEnd::create();
    QSignalSpy quit(end.get(), &SessionEnd::quitRequested);
    QSignalSpy save(end.get(), &SessionEnd::saveRequested);

    QCOMPARE(::raise(signal), 0);
    // The handler only wrote a byte: nothing is emitted until the event loop reads it.
    QCOMPARE(quit.size(), 0);
    QVERIFY(quit.wait(30000));
    QCOMPARE(quit.size(), 1);
    QCOMPARE(save.size(), 0);
}

void TestSessionEnd::signalsArrivingTogetherAskOnce()
{
    SessionEndLinux end;
    QSignalSpy quit(&end, &SessionEnd::quitRequested);
    QCOMPARE(::raise(SIGTERM), 0);
    QCOMPARE(::raise(SIGHUP), 0);
    QVERIFY(quit.wait(30000));
    QTest::qWait(50);
    QCOMPARE(quit.size(), 1);
}

void TestSessionEnd::handlersComeBackAfterwards()
{
    // Whatever was there before (Qt Test's own crash handler for SIGTERM and SIGINT, the
    // program's choice to ignore SIGHUP) is there again once the instance is gone.
    ::signal(SIGHUP, SIG_IGN);
    const Handler term = currentHandler(SIGTERM);
    const Handler interrupt = currentHandler(SIGINT);
    {
        SessionEndLinux end;
        QVERIFY(end.handlesSignals());
        QVERIFY(currentHandler(SIGTERM) != term);
        QVERIFY(currentHandler(SIGHUP) != SIG_IGN);
    }
    QVERIFY(currentHandler(SIGTERM) == term);
    QVERIFY(currentHandler(SIGINT) == interrupt);
    QVERIFY(currentHandler(SIGHUP) == SIG_IGN);
    ::signal(SIGHUP, SIG_DFL);
}

void TestSessionEnd::onlyOneInstanceHandlesSignals()
{
    auto first = std::make_unique<SessionEndLinux>();
    QVERIFY(first->handlesSignals());
    {
        SessionEndLinux second;
        QVERIFY(!second.handlesSignals());
    }
    // The second one leaving takes nothing from the first.
    QSignalSpy quit(first.get(), &SessionEnd::quitRequested);
    QCOMPARE(::raise(SIGTERM), 0);
    QVERIFY(quit.wait(30000));

    first.reset();
    SessionEndLinux third;
    QVERIFY(third.handlesSignals());
}

QTEST_GUILESS_MAIN(TestSessionEnd)
#include "TestSessionEnd.moc"
