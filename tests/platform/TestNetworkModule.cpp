/*
 * Checks when the network module gets loaded and how the program behaves when it cannot be. One
 * executable serves three kinds of run, told apart by ZY_NETWORK_MODULE: empty or unset for the
 * ordinary run, the stale module's path, or a path with no file behind it. The last two cases
 * start the same executable again with the variable set and one function name as argument, and the
 * child then takes the other branch of that function. In the ordinary run the declaration order
 * matters, as the check for unloaded libraries has to precede the first use.
 */
#include "BuildDir.h"
#include "platform/linux/NetworkModule.h"

#include "buddies/BuddyRoom.h"
#include "buddies/BuddyTrustStore.h"
#include "platform/BuddyConnection.h"
#include "platform/BuddyListener.h"
#include "platform/Crypto.h"
#include "platform/ServiceDiscovery.h"
#include "storage/Clock.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <memory>

// A start with buddies off must not load libcrypto, Qt Network or Avahi's client: they come from
// a module loaded when the buddies first need them. Without the module the buddies fail the way
// they do without a network, and Zy goes on.
class TestNetworkModule : public QObject
{
    Q_OBJECT

private slots:
    void theModuleIsFound()
    {
        if (missingRun())
            QSKIP("the run without the module");
        const QStringList candidates = NetworkModule::candidates();
        QVERIFY(std::any_of(
            candidates.begin(), candidates.end(), [](const QString &path) { return QFileInfo(path).isFile(); }));
    }

    // Has to run before theFirstUseLoadsIt: QtTest runs the slots in the order declared, and once
    // randomBytes has mapped the module these checks would fail.
    void nothingIsLoadedBeforeTheFirstUse()
    {
        if (missingRun())
            QSKIP("the run without the module");
        // Wiping needs no library.
        QByteArray secret("secret");
        Crypto::wipe(secret);
        QVERIFY(secret.isEmpty());
        QVERIFY(!isLoaded("libzy_network.so"));
        QVERIFY(!isLoaded("libcrypto.so"));
        QVERIFY(!isLoaded("libQt6Network"));
        QVERIFY(!isLoaded("libavahi-client"));
    }

    void theFirstUseLoadsIt()
    {
        if (missingRun())
            QSKIP("the run without the module");
        // This call triggers the load. Its result alone would prove little, because random bytes
        // also come without the module; the isLoaded checks below tell the two apart.
        const std::optional<QByteArray> random = Crypto::randomBytes(16);
        QVERIFY(random && random->size() == 16);
        QVERIFY(NetworkModule::available());
        QVERIFY(isLoaded("libzy_network.so"));
        QVERIFY(isLoaded("libcrypto.so"));

        // The module's objects speak the program's interfaces: a listener hands over a connection
        // whose signals reach the program.
        std::unique_ptr<BuddyListener> listener(BuddyListener::create());
        QVERIFY(listener);
        QVERIFY(listener->listen(0, true));
        QSignalSpy incoming(listener.get(), &BuddyListener::incoming);
        std::unique_ptr<BuddyConnection> out(BuddyConnection::create(QStringLiteral("127.0.0.1"), listener->port()));
        QSignalSpy ready(out.get(), &BuddyConnection::ready);
        out->start();
        QVERIFY(ready.wait(5000));
        // The outgoing side can be ready before the listener has announced its end, so the count
        // is polled instead of compared once.
        QTRY_COMPARE(incoming.count(), 1);
        // The signal carries a bare pointer and the test takes ownership of it here. As locals go
        // in reverse order, both connections are deleted before the listener.
        std::unique_ptr<BuddyConnection> in(incoming.at(0).at(0).value<BuddyConnection *>());
        QSignalSpy received(in.get(), &BuddyConnection::received);
        in->start();
        out->write("hello");
        QTRY_VERIFY(!received.isEmpty());
        QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("hello"));
    }

    // ldd also lists what the linked libraries pull in themselves, so an indirect dependency fails
    // the case too. A module loaded at run time does not show up there.
    void theProgramDoesNotLinkIt()
    {
        if (missingRun())
            QSKIP("the run without the module");
        const QString zy = buildDir() + QStringLiteral("/zy");
        if (!QFileInfo(zy).isFile())
            QSKIP("zy is not built");
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), { zy });
        if (!ldd.waitForFinished(10000) || ldd.exitCode() != 0)
            QSKIP("ldd did not answer");
        const QByteArray linked = ldd.readAllStandardOutput();
        QVERIFY(!linked.contains("libcrypto"));
        QVERIFY(!linked.contains("Network"));
        QVERIFY(!linked.contains("avahi"));
    }

    // A module left by an older install is never called through: its table is of another layout.
    void aModuleFromAnotherVersionIsNotUsed()
    {
        const QString stale = QStringLiteral(ZY_STALE_NETWORK_MODULE);
        // The parent's half: the variable is empty here and set in the child, so the child passes
        // this block and cannot start another process.
        if (!missingRun()) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("ZY_NETWORK_MODULE"), stale);
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(
                QCoreApplication::applicationFilePath(), { QStringLiteral("aModuleFromAnotherVersionIsNotUsed") });
            QVERIFY(child.waitForFinished(60000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            // A skipped case also exits with code 0, so the PASS line is what proves that the
            // child got through the checks further down.
            QVERIFY2(output.contains("PASS   : TestNetworkModule::aModuleFromAnotherVersionIsNotUsed()"),
                output.constData());
            return;
        }
        if (qEnvironmentVariable("ZY_NETWORK_MODULE") != stale)
            QSKIP("the run with another module");

        QTest::ignoreMessage(QtWarningMsg,
            qPrintable(QStringLiteral("the network module ") + stale
                + QStringLiteral(" is from another version of Zy; it is not used")));
        // Both expected warnings are registered before available() makes the search: the stale
        // file is refused, then nothing else is found. A registered message that never comes fails
        // the case.
        QTest::ignoreMessage(QtWarningMsg, "no network module found; buddies cannot reach the network");
        QVERIFY(!NetworkModule::available());
        // As without a module: random bytes from the kernel, no sealing.
        const std::optional<QByteArray> random = Crypto::randomBytes(16);
        QVERIFY(random && random->size() == 16);
        QVERIFY(!Crypto::aeadSeal(
            QByteArray(Crypto::aeadKeyBytes, 'k'), QByteArray(Crypto::aeadNonceBytes, 'n'), "aad", "plain"));
    }

    // The module is looked for once per process, so the case without it runs in a process of
    // its own, pointed at a file that is not there.
    void withoutTheModule()
    {
        if (!missingRun()) {
            QTemporaryDir folder;
            QVERIFY(folder.isValid());
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("ZY_NETWORK_MODULE"), folder.filePath(QStringLiteral("libzy_network.so")));
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("withoutTheModule") });
            QVERIFY(child.waitForFinished(60000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            QVERIFY2(output.contains("PASS   : TestNetworkModule::withoutTheModule()"), output.constData());
            return;
        }
        if (qEnvironmentVariable("ZY_NETWORK_MODULE") == QLatin1String(ZY_STALE_NETWORK_MODULE))
            QSKIP("the run with a module from another version");

        // Said once, at the first use.
        QTest::ignoreMessage(QtWarningMsg, "no network module found; buddies cannot reach the network");
        QVERIFY(!NetworkModule::available());
        // Set after the one expected warning: from here to the end of the case, another one that
        // mentions the network module is a failure, so the later calls are checked for silence as
        // well.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("network module")));
        QVERIFY(!NetworkModule::available());

        // Random bytes still come, from the kernel; nothing seals, opens or derives.
        const std::optional<QByteArray> first = Crypto::randomBytes(32);
        const std::optional<QByteArray> second = Crypto::randomBytes(32);
        QVERIFY(first && first->size() == 32);
        QVERIFY(second && second->size() == 32 && *second != *first);
        // Asking for nothing succeeds: an optional without a value would not equal an empty array.
        QVERIFY(Crypto::randomBytes(0) == QByteArray());
        const QByteArray key(Crypto::aeadKeyBytes, 'k');
        const QByteArray nonce(Crypto::aeadNonceBytes, 'n');
        QVERIFY(!Crypto::aeadSeal(key, nonce, "aad", "plain"));
        QVERIFY(!Crypto::aeadOpen(key, nonce, "aad", QByteArray(40, 's')));
        // Failure shows as an empty array here, so a caller has to check for that before using the
        // result as a key.
        QVERIFY(Crypto::hkdfSha256("ikm", "salt", "info", 32).isEmpty());
        QByteArray secret("secret");
        Crypto::wipe(secret);
        QVERIFY(secret.isEmpty());

        // A connection ends as soon as it starts, unless cancelled first; there is no listener.
        std::unique_ptr<BuddyConnection> connection(BuddyConnection::create(QStringLiteral("127.0.0.1"), 1));
        QVERIFY(connection);
        QSignalSpy ended(connection.get(), &BuddyConnection::ended);
        connection->start();
        connection->write("dropped");
        // wait() counts only signals that arrive after it begins. Its success shows that ended
        // comes from the event loop and not from inside start(), which is what leaves time to call
        // cancel().
        QVERIFY(ended.wait(30000));
        QCOMPARE(ended.count(), 1);
        std::unique_ptr<BuddyConnection> cancelled(BuddyConnection::create(QStringLiteral("127.0.0.1"), 1));
        QSignalSpy cancelledEnded(cancelled.get(), &BuddyConnection::ended);
        cancelled->start();
        cancelled->cancel();
        // Runs the event loop for 50 ms so that a pending ended would be delivered; without it the
        // count of 0 would prove nothing.
        QTest::qWait(50);
        QCOMPARE(cancelledEnded.count(), 0);
        // Unlike BuddyConnection::create, this returns null without the module, so callers have to
        // test it.
        QVERIFY(!BuddyListener::create());

        // Discovery is as without avahi-daemon.
        const std::unique_ptr<ServiceDiscovery> discovery = ServiceDiscovery::create();
        QVERIFY(discovery);
        const std::unique_ptr<ServiceBrowser> browser = discovery->browse(QStringLiteral("_zy._tcp"));
        QVERIFY(browser->state() == DiscoveryState::noDaemon);
        QVERIFY(browser->results().isEmpty());
        const std::unique_ptr<ServiceAdvertisement> advertisement
            = discovery->advertise(QStringLiteral("Ana"), QStringLiteral("_zy._tcp"), 4242, {});
        QVERIFY(advertisement->state() == DiscoveryState::noDaemon);
        QCOMPARE(advertisement->name(), QStringLiteral("Ana"));

        // A room on the real entry points: browsing shows the local-network line, hosting and
        // joining fail with their own lines, and nothing stops the program.
        ManualClock clock(QDateTime(QDate(2026, 12, 15), QTime(9, 0), QTimeZone::utc()));
        BuddyTrustStore trust(std::nullopt, clock);
        BuddyRoom room(QStringLiteral("own-id"), QStringLiteral("Ana"), true, &trust);
        room.setClock(clock);
        room.setEnabled(true);
        room.updateBrowsing();
        QVERIFY(room.problem() == BuddyRoom::localNetworkProblem());

        room.openRoom(true);
        // Opening fails within the call, with no event loop in between, whereas join below first
        // reaches the joining role and falls back later.
        QVERIFY(room.role() == BuddyRole::off());
        QVERIFY(room.problem() == QStringLiteral("Couldn't open a room."));

        NearbyRoom nearby;
        nearby.hostID = QStringLiteral("host-id");
        nearby.hostName = QStringLiteral("Bo");
        nearby.address = QStringLiteral("127.0.0.1");
        nearby.port = 1;
        room.join(nearby, QStringLiteral("123456"));
        QVERIFY(room.role() == BuddyRole::joining(QStringLiteral("Bo")));
        QTRY_VERIFY(room.role() == BuddyRole::off());
        QVERIFY(room.problem() == QStringLiteral("Couldn't reach Bo's room."));
    }

private:
    // True for any non-empty value, the stale module's path included. Unset and empty count alike
    // as the ordinary run.
    static bool missingRun() { return !qEnvironmentVariableIsEmpty("ZY_NETWORK_MODULE"); }

    // Searches the list of files mapped into this process, read afresh on each call. The name is
    // matched as a substring, so libcrypto.so also finds a file with a version number after it.
    static bool isLoaded(const char *name)
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
    }
};

QTEST_GUILESS_MAIN(TestNetworkModule)
#include "TestNetworkModule.moc"
