// A link given to a second launch of the built program reaches the running one, which obeys it
// only while automation is allowed. Both launches share a private session bus and a home of
// their own; the effect is read from the day history the running Zy writes when it is told to
// quit.

#include "BuildDir.h"
#include "platform/PrivateBus.h"
#include "e2e/ProgramHome.h"

#include "storage/HistoryFile.h"
#include "storage/SettingsStore.h"
#include "storage/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString program = buildDir() + QStringLiteral("/zy");

// Qt's offscreen platform stands in for a display; the hand-over does not need one.
struct Home : ProgramHome
{
    explicit Home(const QString &busAddress)
        : ProgramHome(busAddress)
    {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
};

qint64 sessionsStarted(const HistoryFile &history)
{
    qint64 started = 0;
    // The run may straddle midnight.
    for (const DayStats &day : history.days)
        started += day.sessionsStarted;
    return started;
}

} // namespace

class TestLinkHandOver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFileInfo(program).isExecutable())
            QSKIP("zy is not built");
        if (!m_bus.start())
            QSKIP("needs dbus-daemon");
    }

    void startLinkFromASecondLaunch_data()
    {
        QTest::addColumn<bool>("automation");
        QTest::addColumn<qint64>("started");
        QTest::addColumn<QStringList>("recentTasks");

        QTest::newRow("automation on") << true << qint64(1) << QStringList { QStringLiteral("Write intro") };
        QTest::newRow("automation off") << false << qint64(0) << QStringList();
    }

    void startLinkFromASecondLaunch()
    {
        QFETCH(bool, automation);
        QFETCH(qint64, started);
        QFETCH(QStringList, recentTasks);

        Home home(m_bus.address());
        home.writeSettings(automation);

        QProcess running;
        running.setProcessEnvironment(home.environment);
        running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        running.start(program, {});
        QVERIFY(running.waitForStarted());
        // Its lock names it once it also owns the bus name that later launches call.
        const QByteArray pid = QByteArray::number(running.processId()) + '\n';
        const auto lockNamesIt = [&] {
            QFile lock(home.path(QStringLiteral("data/Zy/zy.lock")));
            return lock.open(QIODevice::ReadOnly) && lock.readAll() == pid;
        };
        QTRY_VERIFY_WITH_TIMEOUT(lockNamesIt(), 30000);

        QProcess second;
        second.setProcessEnvironment(home.environment);
        second.start(program, { QStringLiteral("zy://start?task=Write%20intro&minutes=25") });
        const bool handedOver = second.waitForFinished(30000);
        if (!handedOver)
            second.kill();
        const QString secondSaid = QString::fromLocal8Bit(second.readAllStandardError());

        // Told to quit, the running Zy saves the day first.
        running.terminate();
        const bool ended = running.waitForFinished(30000);
        if (!ended) {
            running.kill();
            running.waitForFinished();
        }

        QVERIFY2(handedOver, "the second launch did not leave");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        // 0: the running Zy took the link. It is ignored or obeyed there, never reported back.
        QVERIFY2(second.exitCode() == 0, qPrintable(secondSaid));
        QVERIFY(ended);
        QCOMPARE(running.exitStatus(), QProcess::NormalExit);
        QCOMPARE(running.exitCode(), 0);

        const HistoryFile history = home.history();
        QCOMPARE(sessionsStarted(history), started);
        QCOMPARE(history.recentTasks, recentTasks);
    }

private:
    PrivateBus m_bus;
};

QTEST_GUILESS_MAIN(TestLinkHandOver)
#include "TestLinkHandOver.moc"
