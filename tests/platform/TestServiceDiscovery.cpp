/*
 * Checks how service discovery behaves when there is no daemon to talk to, and how its fake stands
 * in for it. The Avahi cases point DBUS_SYSTEM_BUS_ADDRESS at a dead path or at a private bus
 * before they make the discovery object, then read the state from the object, its browser and its
 * advertisement. The fake cases drive results, daemon state and name clashes by hand and count the
 * signals that come out. The bus variable belongs to the whole process, so it is cleared after
 * each case.
 */
#include "PrivateBus.h"

#include "platform/ServiceDiscovery.h"
#include "platform/fake/FakeServiceDiscovery.h"
#include "platform/linux/ServiceDiscoveryAvahi.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString type = QStringLiteral("_zy-buddy._tcp");
// A list of pairs and not a map, so comparing it with what an advertisement holds checks the order
// of the entries too.
const QList<QPair<QString, QString>> roomTxt { { QStringLiteral("id"), QStringLiteral("id-1") },
    { QStringLiteral("name"), QStringLiteral("Ana") }, { QStringLiteral("v"), QStringLiteral("1") } };

// The name goes into both the endpoint and the TXT entries; address and port are fixed, so two
// rooms differ by name and id alone.
DiscoveredService room(const QString &name, const QString &id)
{
    DiscoveredService found;
    found.endpoint = { name, type, QStringLiteral("local"), 2, false };
    found.address = QStringLiteral("10.0.0.2");
    found.port = 4242;
    found.txt = { { QStringLiteral("id"), id }, { QStringLiteral("name"), name } };
    return found;
}

} // namespace

// The Avahi layer where no daemon answers (the real one is tried in tests/e2e), and the fake.
class TestServiceDiscovery : public QObject
{
    Q_OBJECT

private slots:
    // Runs after a failed case too, so a dead address or a stopped private bus is not left for the
    // next one.
    void cleanup() { qunsetenv("DBUS_SYSTEM_BUS_ADDRESS"); }

    // No system bus at all: everything says noDaemon at once, and nothing is published or found.
    void withoutSystemBus()
    {
        QTemporaryDir dir;
        // The folder is new and nothing listens at this path, so connecting fails without a wait.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(dir.filePath(QStringLiteral("none"))));
        ServiceDiscoveryAvahi discovery;
        // Checked without running the event loop in between: the state has to be right as soon as
        // the constructor returns.
        QVERIFY(discovery.daemonState() == DiscoveryState::noDaemon);
        std::unique_ptr<ServiceBrowser> browser = discovery.browse(type);
        std::unique_ptr<ServiceAdvertisement> advertisement
            = discovery.advertise(QStringLiteral("Ana"), type, 4242, roomTxt);
        QVERIFY(browser->state() == DiscoveryState::noDaemon);
        QVERIFY(advertisement->state() == DiscoveryState::noDaemon);
        QCOMPARE(advertisement->name(), QStringLiteral("Ana"));
        QSignalSpy results(browser.get(), &ServiceBrowser::resultsChanged);
        // Runs the event loop, so that a signal queued by the browser would be counted.
        QTest::qWait(100);
        QCOMPARE(results.count(), 0);
        QVERIFY(browser->results().isEmpty());
    }

    // A bus on which no avahi-daemon runs: the client waits for one (NO_FAIL) and says noDaemon.
    void busWithoutDaemon()
    {
        PrivateBus bus;
        if (!bus.start())
            QSKIP("dbus-daemon is not installed");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
        ServiceDiscoveryAvahi discovery;
        std::unique_ptr<ServiceBrowser> browser = discovery.browse(type);
        std::unique_ptr<ServiceAdvertisement> advertisement
            = discovery.advertise(QStringLiteral("Ana"), type, 4242, roomTxt);
        // Unlike the case without a bus, the state is reached through the event loop here, hence
        // the retrying checks.
        QTRY_VERIFY(discovery.daemonState() == DiscoveryState::noDaemon);
        QTRY_VERIFY(browser->state() == DiscoveryState::noDaemon);
        QTRY_VERIFY(advertisement->state() == DiscoveryState::noDaemon);
    }

    // Browsers and advertisements share the client: one outliving the object that made it still
    // works and is freed cleanly.
    void outlivesItsMaker()
    {
        QTemporaryDir dir;
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(dir.filePath(QStringLiteral("none"))));
        auto discovery = std::make_unique<ServiceDiscoveryAvahi>();
        std::unique_ptr<ServiceBrowser> browser = discovery->browse(type);
        std::unique_ptr<ServiceAdvertisement> advertisement
            = discovery->advertise(QStringLiteral("Ana"), type, 1, roomTxt);
        // The maker goes first, while both of its objects are alive; they are then used and freed
        // one after the other.
        discovery.reset();
        QVERIFY(browser->state() == DiscoveryState::noDaemon);
        browser.reset();
        advertisement.reset();
    }

    void fakeBrowsersFollowTheTest()
    {
        FakeServiceDiscovery discovery;
        discovery.setResults({ room(QStringLiteral("Ana"), QStringLiteral("1")) });
        std::unique_ptr<ServiceBrowser> first = discovery.browse(type);
        QCOMPARE(first->results().size(), 1);
        QVERIFY(first->state() == DiscoveryState::ready);

        // The spies are attached after the first result was there, so they count later changes
        // alone.
        QSignalSpy changed(first.get(), &ServiceBrowser::resultsChanged);
        QSignalSpy state(first.get(), &ServiceBrowser::stateChanged);
        discovery.setResults({});
        QCOMPARE(changed.count(), 1);
        QVERIFY(first->results().isEmpty());
        discovery.setDaemonState(DiscoveryState::noDaemon);
        QCOMPARE(state.count(), 1);

        // A browser made while the daemon is away starts empty and waiting for it.
        discovery.setResults({ room(QStringLiteral("Bo"), QStringLiteral("2")) });
        std::unique_ptr<ServiceBrowser> second = discovery.browse(type);
        QVERIFY(second->state() == DiscoveryState::noDaemon);
        QVERIFY(second->results().isEmpty());

        // One browser is left of the two made: the fake's list follows the living ones, its count
        // the calls to browse().
        first.reset();
        QCOMPARE(discovery.browsers().size(), 1);
        QCOMPARE(discovery.browseCount(), 2);
    }

    void fakeAdvertisementsRecordAndClash()
    {
        FakeServiceDiscovery discovery;
        std::unique_ptr<ServiceAdvertisement> advertisement
            = discovery.advertise(QStringLiteral("Ana"), type, 4242, roomTxt);
        QCOMPARE(discovery.advertisements().size(), 1);
        // Borrowed from the advertisement above, so it must not be used after the reset at the
        // end.
        FakeServiceAdvertisement *fake = discovery.advertisements().first();
        QCOMPARE(fake->type(), type);
        QCOMPARE(fake->port(), quint16(4242));
        QCOMPARE(fake->txt(), roomTxt);

        QSignalSpy renamed(advertisement.get(), &ServiceAdvertisement::nameChanged);
        // Each clash moves the number on: "Ana" becomes "Ana #2", then "Ana #3". The signal
        // carries the new name as its first argument.
        fake->collide();
        fake->collide();
        QCOMPARE(renamed.count(), 2);
        QCOMPARE(renamed.at(0).at(0).toString(), QStringLiteral("Ana #2"));
        QCOMPARE(advertisement->name(), QStringLiteral("Ana #3"));

        advertisement.reset();
        QVERIFY(discovery.advertisements().isEmpty());
    }
};

// The signal spies and waits need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestServiceDiscovery)
#include "TestServiceDiscovery.moc"
