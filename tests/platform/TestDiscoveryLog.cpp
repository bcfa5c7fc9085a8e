// What the Avahi layer writes to the log while it cannot reach the system bus: the same problem
// is told once, however often the client is asked for again.

#include "platform/linux/ServiceDiscoveryAvahi.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

namespace {

QStringList lines;
QtMessageHandler previous = nullptr;

void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category) == "zy.discovery")
        lines.append(message);
    else if (previous)
        previous(type, context, message);
}

} // namespace

class TestDiscoveryLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("zy.discovery.info=true"));
        previous = qInstallMessageHandler(record);
    }
    void cleanupTestCase()
    {
        qInstallMessageHandler(previous);
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    void noSystemBusIsLoggedOnce()
    {
        QTemporaryDir dir;
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(dir.filePath(QStringLiteral("none"))));
        lines.clear();
        using namespace std::chrono_literals;
        ServiceDiscoveryAvahi discovery(nullptr, 20ms);
        std::unique_ptr<ServiceBrowser> browser = discovery.browse(QStringLiteral("_zy-buddy._tcp"));
        QVERIFY(discovery.daemonState() == DiscoveryState::noDaemon);
        // Many retries' worth of time: still the one line.
        QTest::qWait(600);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.constFirst().startsWith(QStringLiteral("no Avahi client")), qPrintable(lines.constFirst()));
        QVERIFY(discovery.daemonState() == DiscoveryState::noDaemon);
        QVERIFY(browser->state() == DiscoveryState::noDaemon);
    }
};

QTEST_GUILESS_MAIN(TestDiscoveryLog)
#include "TestDiscoveryLog.moc"
