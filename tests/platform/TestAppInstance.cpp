#include "PrivateBus.h"

#include "platform/AppInstance.h"
#include "platform/linux/AppInstanceDBus.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using Claim = AppInstance::Claim;

Q_DECLARE_METATYPE(AppInstance::Claim)

class TestAppInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void laterLaunchHandsItsLinksOver_data();
    void laterLaunchHandsItsLinksOver();
    void callersOutsideZyReachTheInterface();
    void primaryStaysPrimary();
    void nameIsFreeAgainWhenThePrimaryGoes();
    void sessionBusIsUsedByDefault();
    void noBusMeansRunningAlone();

private:
    void requireBus()
    {
        if (m_bus.address().isEmpty())
            QSKIP("needs dbus-daemon");
    }

    PrivateBus m_bus;
};

void TestAppInstance::initTestCase()
{
    if (m_bus.start())
        m_bus.makeSessionBus();
}

void TestAppInstance::laterLaunchHandsItsLinksOver_data()
{
    QTest::addColumn<QStringList>("links");

    QTest::newRow("one link") << QStringList { QStringLiteral("zy://start?task=Write&minutes=25") };
    QTest::newRow("several, in order") << QStringList { QStringLiteral("zy://jar?text=milk"),
        QStringLiteral("zy://open"), QStringLiteral("zy://jar?text=eggs") };
    QTest::newRow("outside text as it came") << QStringList { QStringLiteral("zy://jar?text=<b>“%1” & é"), QString() };
    QTest::newRow("no links: a reopen") << QStringList();
}

void TestAppInstance::laterLaunchHandsItsLinksOver()
{
    requireBus();
    QFETCH(QStringList, links);

    AppInstanceDBus running(m_bus.address());
    QCOMPARE(running.claim({}), Claim::primary);
    QSignalSpy received(&running, &AppInstance::linksReceived);
    QSignalSpy reopened(&running, &AppInstance::reopenRequested);

    AppInstanceDBus later(m_bus.address());
    QCOMPARE(later.claim(links), Claim::forwarded);
    if (links.isEmpty()) {
        QTRY_COMPARE(reopened.size(), 1);
        QCOMPARE(received.size(), 0);
    } else {
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received[0][0].toStringList(), links);
        QCOMPARE(reopened.size(), 0);
    }
    // The later launch never serves anything itself.
    QSignalSpy laterReceived(&later, &AppInstance::linksReceived);
    AppInstanceDBus third(m_bus.address());
    QCOMPARE(third.claim({ QStringLiteral("zy://open") }), Claim::forwarded);
    QTRY_COMPARE(received.size(), links.isEmpty() ? 1 : 2);
    QCOMPARE(laterReceived.size(), 0);
}

void TestAppInstance::callersOutsideZyReachTheInterface()
{
    requireBus();
    const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (dbusSend.isEmpty())
        QSKIP("needs dbus-send");
    AppInstanceDBus running(m_bus.address());
    QCOMPARE(running.claim({}), Claim::primary);
    QSignalSpy received(&running, &AppInstance::linksReceived);
    QSignalSpy reopened(&running, &AppInstance::reopenRequested);

    // The names a script or a desktop launcher would use, spelt out rather than taken from the
    // class, so a change to them shows here.
    const auto send = [&](const QStringList &call) {
        auto *process = new QProcess(this);
        process->start(dbusSend,
            QStringList { QStringLiteral("--bus=") + m_bus.address(), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=app.zy.Zy"), QStringLiteral("/app/zy/Zy") }
                + call);
        return process;
    };
    QProcess *open = send({ QStringLiteral("app.zy.Zy.Open"), QStringLiteral("array:string:zy://open,zy://jar") });
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received[0][0].toStringList(), (QStringList { QStringLiteral("zy://open"), QStringLiteral("zy://jar") }));
    QTRY_COMPARE(open->state(), QProcess::NotRunning);
    QCOMPARE(open->exitCode(), 0);

    QProcess *activate = send({ QStringLiteral("app.zy.Zy.Activate") });
    QTRY_COMPARE(reopened.size(), 1);
    QTRY_COMPARE(activate->state(), QProcess::NotRunning);
    QCOMPARE(activate->exitCode(), 0);
}

void TestAppInstance::primaryStaysPrimary()
{
    requireBus();
    AppInstanceDBus running(m_bus.address());
    QCOMPARE(running.claim({}), Claim::primary);
    QCOMPARE(running.claim({ QStringLiteral("zy://open") }), Claim::primary);
}

void TestAppInstance::nameIsFreeAgainWhenThePrimaryGoes()
{
    requireBus();
    auto first = std::make_unique<AppInstanceDBus>(m_bus.address());
    QCOMPARE(first->claim({}), Claim::primary);
    first.reset();

    AppInstanceDBus second(m_bus.address());
    QCOMPARE(second.claim({ QStringLiteral("zy://open") }), Claim::primary);
    AppInstanceDBus third(m_bus.address());
    QSignalSpy reopened(&second, &AppInstance::reopenRequested);
    QCOMPARE(third.claim({}), Claim::forwarded);
    QTRY_COMPARE(reopened.size(), 1);
}

void TestAppInstance::sessionBusIsUsedByDefault()
{
    requireBus();
    const std::unique_ptr<AppInstance> running = AppInstance::create();
    QCOMPARE(running->claim({}), Claim::primary);
    QSignalSpy received(running.get(), &AppInstance::linksReceived);

    AppInstanceDBus later(m_bus.address());
    QCOMPARE(later.claim({ QStringLiteral("zy://today") }), Claim::forwarded);
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received[0][0].toStringList(), QStringList { QStringLiteral("zy://today") });
}

void TestAppInstance::noBusMeansRunningAlone()
{
    QTemporaryDir nowhere;
    AppInstanceDBus alone(QStringLiteral("unix:path=") + nowhere.filePath(QStringLiteral("no-bus")));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(alone.claim({ QStringLiteral("zy://open") }), Claim::unavailable);
    QVERIFY(timer.elapsed() < 1000);
}

QTEST_GUILESS_MAIN(TestAppInstance)
#include "TestAppInstance.moc"
