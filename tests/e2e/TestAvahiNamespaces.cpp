// Discovery between two machines for real: run-netns.sh makes two network namespaces on one veth
// pair, each with its own bus and avahi-daemon, and this binary plays both ends. Started by
// CTest, it runs itself again through the rig; the rig then starts it in a side with --publish
// or --browse, where it is a small program driven by lines on stdin that tells what happens on
// stdout. Exits with 77 (a skip) where the machine cannot make namespaces.

#include "NetnsHelpers.h"
#include "platform/ServiceDiscovery.h"
#include "platform/linux/ServiceDiscoveryAvahi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace Netns;

namespace {

const QString serviceType = QStringLiteral("_zy-buddy._tcp");

QString stateName(DiscoveryState state)
{
    switch (state) {
    case DiscoveryState::waiting:
        return QStringLiteral("waiting");
    case DiscoveryState::ready:
        return QStringLiteral("ready");
    case DiscoveryState::noDaemon:
        return QStringLiteral("noDaemon");
    case DiscoveryState::failed:
        return QStringLiteral("failed");
    }
    return {};
}

// What the discovery module tells, down to its debug lines (a resolve that failed and is tried
// again later), as lines of their own among the helper's: a transcript shows why a service was
// late.
void tellDiscoveryLog()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zy.discovery.debug=true"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
        say(QStringLiteral("log ") + QString::fromLatin1(context.category) + QStringLiteral(": ") + message);
    });
}

// --publish NAME ID: listens on a port of the system's choosing, advertises it, and greets every
// connection with "hello from SIDE".
int publishMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tellDiscoveryLog();
    const QStringList args = app.arguments();
    const QString name = args.value(2);
    const QString id = args.value(3);
    QTcpServer server;
    if (!server.listen(QHostAddress::Any, 0))
        return 2;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            socket->write("hello from " + qgetenv("ZY_NETNS_SIDE") + '\n');
            socket->disconnectFromHost();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    say(QStringLiteral("port ") + QString::number(server.serverPort()));

    ServiceDiscoveryAvahi discovery;
    std::unique_ptr<ServiceAdvertisement> advertisement;
    auto advertise = [&] {
        advertisement = discovery.advertise(name, serviceType, server.serverPort(),
            { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
                { QStringLiteral("v"), QStringLiteral("1") } });
        QObject::connect(advertisement.get(), &ServiceAdvertisement::stateChanged, &app,
            [](DiscoveryState state) { say(QStringLiteral("state ") + stateName(state)); });
        QObject::connect(advertisement.get(), &ServiceAdvertisement::nameChanged, &app,
            [](const QString &now) { say(QStringLiteral("name ") + now); });
        // A name this daemon already publishes is replaced before advertise() returns.
        if (advertisement->name() != name)
            say(QStringLiteral("name ") + advertisement->name());
        say(QStringLiteral("state ") + stateName(advertisement->state()));
    };
    advertise();
    onCommand([&](const QString &command) {
        if (command == QLatin1String("withdraw")) {
            advertisement.reset();
            say(QStringLiteral("withdrawn"));
        } else if (command == QLatin1String("quit")) {
            app.quit();
        }
    });
    return app.exec();
}

// --publish-crowd COUNT ID NAME [holding]: COUNT services named "NAME #3", "NAME #4", … carrying
// that id, as a stranger's look-alikes would, all on one port that never takes a connection; they
// take the names Avahi gives a renamed service, all but the first ("NAME #2"). With "holding",
// first a service under NAME itself, as a stranger who took a room's name. Says "crowd ready"
// once every one is published; "more COUNT" publishes that many more, numbered on, and says it
// again.
int publishCrowdMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString id = args.value(3);
    const QString name = args.value(4);
    QTcpServer server;
    server.setMaxPendingConnections(1);
    if (!server.listen(QHostAddress::Any, 0))
        return 2;
    server.pauseAccepting();
    ServiceDiscoveryAvahi discovery;
    std::vector<std::unique_ptr<ServiceAdvertisement>> adverts;
    int published = 0;
    int numbered = 0;
    auto publish = [&](const QString &serviceName) {
        adverts.push_back(discovery.advertise(serviceName, serviceType, server.serverPort(),
            { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
                { QStringLiteral("v"), QStringLiteral("2") } }));
        QObject::connect(adverts.back().get(), &ServiceAdvertisement::stateChanged, &app, [&](DiscoveryState state) {
            if (state == DiscoveryState::ready && ++published == int(adverts.size()))
                say(QStringLiteral("crowd ready"));
            if (state == DiscoveryState::failed)
                say(QStringLiteral("crowd failed"));
        });
    };
    auto publishNumbered = [&](int count) {
        for (int i = 0; i < count; ++i, ++numbered)
            publish(name + QStringLiteral(" #") + QString::number(numbered + 3));
    };
    if (args.value(5) == QLatin1String("holding"))
        publish(name);
    publishNumbered(args.value(2).toInt());
    onCommand([&](const QString &command) {
        const QStringList words = command.split(u' ');
        if (words.value(0) == QLatin1String("more"))
            publishNumbered(words.value(1).toInt());
        else if (command == QLatin1String("quit"))
            app.quit();
    });
    return app.exec();
}

QString resultsLine(const QList<DiscoveredService> &results)
{
    QJsonArray list;
    for (const DiscoveredService &found : results) {
        QJsonObject txt;
        for (auto it = found.txt.cbegin(); it != found.txt.cend(); ++it)
            txt.insert(it.key(), it.value());
        list.append(QJsonObject { { QStringLiteral("name"), found.endpoint.name },
            { QStringLiteral("type"), found.endpoint.type }, { QStringLiteral("domain"), found.endpoint.domain },
            { QStringLiteral("interface"), found.endpoint.interfaceIndex },
            { QStringLiteral("ipv6"), found.endpoint.ipv6 }, { QStringLiteral("host"), found.hostName },
            { QStringLiteral("address"), found.address }, { QStringLiteral("port"), found.port },
            { QStringLiteral("txt"), txt } });
    }
    return QStringLiteral("results ") + QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// --browse: tells every change of the results and the state; "connect ADDRESS PORT" connects with
// QTcpSocket and tells the first line it reads; "resolve-again NAME" asks the browser to resolve
// that service again. "unresolved N" whenever the services it is resolving change in number.
int browseMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tellDiscoveryLog();
    ServiceDiscoveryAvahi discovery;
    std::unique_ptr<ServiceBrowser> browser = discovery.browse(serviceType);
    QObject::connect(browser.get(), &ServiceBrowser::stateChanged, &app,
        [](DiscoveryState state) { say(QStringLiteral("state ") + stateName(state)); });
    QObject::connect(
        browser.get(), &ServiceBrowser::resultsChanged, &app, [&browser] { say(resultsLine(browser->results())); });
    QObject::connect(browser.get(), &ServiceBrowser::resolvingChanged, &app,
        [&browser] { say(QStringLiteral("unresolved ") + QString::number(browser->unresolvedCount())); });
    say(QStringLiteral("state ") + stateName(browser->state()));
    onCommand([&](const QString &command) {
        const QStringList words = command.split(u' ');
        if (words.value(0) == QLatin1String("connect") && words.size() == 3) {
            auto *socket = new QTcpSocket(&app);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->canReadLine())
                    return;
                say(QStringLiteral("reply ") + QString::fromUtf8(socket->readLine()).trimmed());
                socket->deleteLater();
            });
            QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [socket] {
                if (socket->error() == QAbstractSocket::RemoteHostClosedError)
                    return;
                say(QStringLiteral("error ") + socket->errorString());
                socket->deleteLater();
            });
            socket->connectToHost(words.at(1), quint16(words.at(2).toUInt()));
        } else if (words.value(0) == QLatin1String("resolve-again")) {
            browser->resolveAgain(command.section(u' ', 1));
        } else if (command == QLatin1String("quit")) {
            app.quit();
        }
    });
    return app.exec();
}

// --browse-for NAME [PREFERRED]: a browser that tells how many services it has resolved
// ("resolved N in T ms", at each hundred more) and, once, when NAME is among them ("found NAME
// after N in T ms", N the others resolved by then); PREFERRED, when given, is the service name it
// resolves first. Each time it has nothing left to resolve it says "unresolved 0, most M, listed
// L": the most it had waiting since it last said so, and how many services it lists.
int browseForMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tellDiscoveryLog();
    const QStringList args = app.arguments();
    const QString wanted = args.value(2);
    ServiceDiscoveryAvahi discovery;
    std::unique_ptr<ServiceBrowser> browser = discovery.browse(serviceType);
    if (args.size() > 3)
        browser->preferNames({ args.value(3) });
    QObject::connect(browser.get(), &ServiceBrowser::stateChanged, &app,
        [](DiscoveryState state) { say(QStringLiteral("state ") + stateName(state)); });
    bool found = false;
    qsizetype told = 0;
    QElapsedTimer browsing;
    browsing.start();
    int most = 0;
    QObject::connect(browser.get(), &ServiceBrowser::resolvingChanged, &app, [&] {
        const int unresolved = browser->unresolvedCount();
        most = std::max(most, unresolved);
        if (unresolved > 0)
            return;
        say(QStringLiteral("unresolved 0, most ") + QString::number(std::exchange(most, 0))
            + QStringLiteral(", listed ") + QString::number(browser->results().size()));
    });
    QObject::connect(browser.get(), &ServiceBrowser::resultsChanged, &app, [&] {
        const QList<DiscoveredService> results = browser->results();
        if (results.size() / 100 > told / 100) {
            told = results.size();
            say(QStringLiteral("resolved ") + QString::number(told) + QStringLiteral(" in ")
                + QString::number(browsing.elapsed()) + QStringLiteral(" ms"));
        }
        if (found)
            return;
        qsizetype others = 0;
        for (const DiscoveredService &service : results) {
            if (service.endpoint.name == wanted)
                found = true;
            else
                ++others;
        }
        if (found)
            say(QStringLiteral("found ") + wanted + QStringLiteral(" after ") + QString::number(others)
                + QStringLiteral(" in ") + QString::number(browsing.elapsed()) + QStringLiteral(" ms"));
    });
    onCommand([&](const QString &command) {
        if (command == QLatin1String("quit"))
            app.quit();
    });
    return app.exec();
}

QList<QJsonObject> named(const QJsonArray &results, const QString &name)
{
    QList<QJsonObject> found;
    for (const QJsonValue &value : results)
        if (value.toObject().value(QStringLiteral("name")).toString() == name)
            found.append(value.toObject());
    return found;
}

} // namespace

class TestAvahiNamespaces : public QObject
{
    Q_OBJECT

public:
    // Look-alikes in the crowd test, and the objects the rig's daemons let a client hold.
    static constexpr int crowdSize = 200;
    static constexpr int crowdObjects = 256;

    // A --browse-for line that says it has nothing left to resolve with at least `count` listed.
    static std::function<bool(const QString &)> nothingLeftToResolve(int count)
    {
        return [count](const QString &line) {
            return line.startsWith(QLatin1String("unresolved 0, ")) && line.section(u' ', 5, 5).toInt() >= count;
        };
    }

private slots:
    void initTestCase()
    {
        // The run's time: the test's time limit (which Qt Test is given too), less what the rig
        // took to start and a margin for the report.
        const int limitMs = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT");
        if (limitMs > 0)
            Helper::runEnd.setRemainingTime(limitMs - 60 * 1000);
    }

    void sidesAreClosedOff()
    {
        for (const QString &side : { QStringLiteral("a"), QStringLiteral("b") }) {
            QProcess links;
            links.start(rig(),
                { QStringLiteral("--in"), side, QStringLiteral("ip"), QStringLiteral("-o"), QStringLiteral("link") });
            QVERIFY(links.waitForFinished(10000));
            const QString out = QString::fromUtf8(links.readAllStandardOutput());
            QCOMPARE(out.count(u'\n'), 2);
            QVERIFY2(out.contains(QStringLiteral(": lo:")) && out.contains(QStringLiteral(": zy-") + side + u'@'),
                qPrintable(out));
            for (const QString &family : { QStringLiteral("-4"), QStringLiteral("-6") }) {
                QProcess routes;
                routes.start(rig(),
                    { QStringLiteral("--in"), side, QStringLiteral("ip"), family, QStringLiteral("route"),
                        QStringLiteral("show"), QStringLiteral("default") });
                QVERIFY(routes.waitForFinished(10000));
                QCOMPARE(routes.readAllStandardOutput(), QByteArray());
            }
        }
    }

    // Published in a, found in b over IPv4 and IPv6 with its TXT record, and reached at each
    // resolved address, the link-local one through its scope.
    void publishedServiceIsFoundResolvedAndReached()
    {
        Helper publisher(
            QStringLiteral("a"), { QStringLiteral("--publish"), QStringLiteral("Ana Lopez"), QStringLiteral("id-a") });
        const auto port = publisher.waitFor([](const QString &l) { return l.startsWith(QLatin1String("port ")); });
        QVERIFY2(port, qPrintable(publisher.transcript()));
        QVERIFY2(publisher.waitForLine(QStringLiteral("state ready")), qPrintable(publisher.transcript()));

        Helper browser(QStringLiteral("b"), { QStringLiteral("--browse") });
        const auto results = browser.waitForResults(
            [](const QJsonArray &results) { return named(results, QStringLiteral("Ana Lopez")).size() == 2; });
        QVERIFY2(results, qPrintable(browser.transcript()));
        QVERIFY2(browser.waitForLine(QStringLiteral("state ready")), qPrintable(browser.transcript()));

        bool sawIpv4 = false, sawIpv6 = false;
        for (const QJsonObject &found : named(*results, QStringLiteral("Ana Lopez"))) {
            QCOMPARE(found.value(QStringLiteral("type")).toString(), serviceType);
            QCOMPARE(found.value(QStringLiteral("domain")).toString(), QStringLiteral("local"));
            QCOMPARE(found.value(QStringLiteral("host")).toString(), QStringLiteral("zy-a.local"));
            QCOMPARE(QStringLiteral("port ") + QString::number(found.value(QStringLiteral("port")).toInt()), *port);
            const QJsonObject txt = found.value(QStringLiteral("txt")).toObject();
            QCOMPARE(txt,
                (QJsonObject { { QStringLiteral("id"), QStringLiteral("id-a") },
                    { QStringLiteral("name"), QStringLiteral("Ana Lopez") },
                    { QStringLiteral("v"), QStringLiteral("1") } }));
            // Reached first: the address as given must be enough for QTcpSocket.
            const QString address = found.value(QStringLiteral("address")).toString();
            browser.mark();
            browser.send(QStringLiteral("connect ") + address + u' '
                + QString::number(found.value(QStringLiteral("port")).toInt()));
            const auto reply = browser.waitFor([](const QString &l) {
                return l.startsWith(QLatin1String("reply ")) || l.startsWith(QLatin1String("error "));
            });
            QVERIFY2(reply, qPrintable(browser.transcript()));
            QCOMPARE(*reply, QStringLiteral("reply hello from a"));
            if (found.value(QStringLiteral("ipv6")).toBool()) {
                sawIpv6 = true;
                QCOMPARE(address, qEnvironmentVariable("ZY_NETNS_LINK_LOCAL_A") + QStringLiteral("%zy-b"));
            } else {
                sawIpv4 = true;
                QCOMPARE(address, qEnvironmentVariable("ZY_NETNS_IPV4_A"));
            }
        }
        QVERIFY(sawIpv4 && sawIpv6);

        // Withdrawn: gone from the other side's list.
        browser.mark();
        publisher.send(QStringLiteral("withdraw"));
        QVERIFY(publisher.waitForLine(QStringLiteral("withdrawn")));
        QVERIFY2(browser.waitForResults(
                     [](const QJsonArray &results) { return named(results, QStringLiteral("Ana Lopez")).isEmpty(); }),
            qPrintable(browser.transcript()));
        QVERIFY(publisher.finish());
        QVERIFY(browser.finish());
    }

    // A name already held on the network: the later one is published as "NAME #2" and says so,
    // and both are found.
    void clashingNameIsRenamed()
    {
        Helper first(
            QStringLiteral("a"), { QStringLiteral("--publish"), QStringLiteral("Sam"), QStringLiteral("id-a") });
        QVERIFY2(first.waitForLine(QStringLiteral("state ready")), qPrintable(first.transcript()));
        Helper second(
            QStringLiteral("b"), { QStringLiteral("--publish"), QStringLiteral("Sam"), QStringLiteral("id-b") });
        QVERIFY2(second.waitForLine(QStringLiteral("name Sam #2")), qPrintable(second.transcript()));
        QVERIFY2(second.waitForLine(QStringLiteral("state ready")), qPrintable(second.transcript()));

        Helper browser(QStringLiteral("a"), { QStringLiteral("--browse") });
        const auto results = browser.waitForResults([](const QJsonArray &results) {
            return !named(results, QStringLiteral("Sam")).isEmpty()
                && !named(results, QStringLiteral("Sam #2")).isEmpty();
        });
        QVERIFY2(results, qPrintable(browser.transcript()));
        for (const QJsonObject &found : named(*results, QStringLiteral("Sam #2")))
            QCOMPARE(found.value(QStringLiteral("txt")).toObject().value(QStringLiteral("id")).toString(),
                QStringLiteral("id-b"));
        QVERIFY(first.finish());
        QVERIFY(second.finish());
        QVERIFY(browser.finish());
    }

    // Another program's record, as it is on the wire: keys without case, the first of a
    // repeated key kept, a key without "=" present and empty.
    void foreignRecordIsRead()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("avahi-publish")).isEmpty())
            QSKIP("avahi-publish is not installed (package avahi-utils)");
        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedChannels);
        other.start(rig(),
            { QStringLiteral("--in"), QStringLiteral("a"), QStringLiteral("avahi-publish"), QStringLiteral("-s"),
                QStringLiteral("Odd"), serviceType, QStringLiteral("4242"), QStringLiteral("ID=first"),
                QStringLiteral("id=second"), QStringLiteral("Name"), QStringLiteral("=nokey") });
        QVERIFY(other.waitForStarted());
        Helper browser(QStringLiteral("b"), { QStringLiteral("--browse") });
        const auto results = browser.waitForResults(
            [](const QJsonArray &results) { return !named(results, QStringLiteral("Odd")).isEmpty(); });
        other.kill();
        other.waitForFinished(5000);
        QVERIFY2(results, qPrintable(browser.transcript()));
        for (const QJsonObject &found : named(*results, QStringLiteral("Odd")))
            QCOMPARE(found.value(QStringLiteral("txt")).toObject(),
                (QJsonObject {
                    { QStringLiteral("id"), QStringLiteral("first") }, { QStringLiteral("name"), QString() } }));
        QVERIFY(browser.finish());
    }

    // A crowd of look-alikes advertised around the room, from another machine, one of them under
    // the room's own name and the rest under the names Avahi would rename it to: heard over IPv4
    // and IPv6, they are twice as many services to resolve, more than the daemon lets one client
    // hold objects. The rig's daemons allow 256 (`crowdObjects`; 1,024 by default), so 200
    // look-alikes are past the limit as a thousand are past the default, at a fifth of the
    // daemons' work. The room, renamed by the clash and advertised after three quarters of the
    // crowd, is still resolved, and the browser then says it has nothing left to resolve; a
    // browser told the room's name resolves it before the crowd of its renames.
    void roomIsResolvedPastACrowdOfLookAlikes()
    {
        const int before = crowdSize * 3 / 4;
        Helper crowd(QStringLiteral("b"),
            { QStringLiteral("--publish-crowd"), QString::number(before), QStringLiteral("id-a"), QStringLiteral("Ana"),
                QStringLiteral("holding") });
        QVERIFY2(crowd.waitForLine(QStringLiteral("crowd ready"), 240 * 1000), qPrintable(crowd.transcript()));

        Helper browser(QStringLiteral("a"), { QStringLiteral("--browse-for"), QStringLiteral("Ana #2") });
        QVERIFY2(browser.waitFor(nothingLeftToResolve(2 * (before + 1)), 120 * 1000), qPrintable(browser.transcript()));
        Helper room(
            QStringLiteral("b"), { QStringLiteral("--publish"), QStringLiteral("Ana"), QStringLiteral("id-a") });
        QVERIFY2(room.waitForLine(QStringLiteral("name Ana #2"), 120 * 1000), qPrintable(room.transcript()));
        // Side b's daemon is still busy with the crowd it announces: the room's name may take it a
        // while on a loaded machine.
        QVERIFY2(room.waitForLine(QStringLiteral("state ready"), 120 * 1000), qPrintable(room.transcript()));
        QVERIFY2(browser.waitFor(
                     [](const QString &l) { return l.startsWith(QLatin1String("found Ana #2 after ")); }, 120 * 1000),
            qPrintable(browser.transcript()));
        crowd.mark();
        crowd.send(QStringLiteral("more ") + QString::number(crowdSize - before));
        QVERIFY2(crowd.waitForLine(QStringLiteral("crowd ready"), 240 * 1000), qPrintable(crowd.transcript()));
        QVERIFY2(
            browser.waitFor(nothingLeftToResolve(2 * (crowdSize + 2)), 120 * 1000), qPrintable(browser.transcript()));

        // The same crowd, heard by a browser that prefers the room's name: the room's two services
        // come with the first few others. The crowd's names are Avahi's renames of the same
        // name, which the preference must not take for the room's own.
        Helper preferring(QStringLiteral("a"),
            { QStringLiteral("--browse-for"), QStringLiteral("Ana #2"), QStringLiteral("Ana #2") });
        const auto found = preferring.waitFor(
            [](const QString &l) { return l.startsWith(QLatin1String("found Ana #2 after ")); }, 120 * 1000);
        QVERIFY2(found, qPrintable(preferring.transcript()));
        const int others = found->section(u' ', 4, 4).toInt();
        // Within the first resolvers' 16 and one more round (the renames preferred too: after 50).
        QVERIFY2(others < 32, qPrintable(*found));
        std::fprintf(stderr, "%s\n", qPrintable(browser.transcript().replace(u'\n', QStringLiteral("; "))));
        std::fprintf(stderr, "%s\n", qPrintable(preferring.transcript().replace(u'\n', QStringLiteral("; "))));
        QVERIFY(preferring.finish());
        QVERIFY(browser.finish());
        QVERIFY(room.finish());
        // Taking the services back is a call to the daemon for each, which a loaded machine's
        // daemon answers slowly.
        QVERIFY(crowd.finish(240 * 1000));
    }

    // A room's address changes while its advertisement stays (a new lease): side b's IPv4 address
    // moves to another network, which side a reaches on its link. The browser keeps what it
    // resolved until it is told to resolve the service again, then lists the new address, which
    // answers; the advertisement was listed all along.
    void movedAddressIsFoundWhenResolvedAgain()
    {
        const QString moved = QStringLiteral("10.23.2.2");
        Helper publisher(
            QStringLiteral("b"), { QStringLiteral("--publish"), QStringLiteral("Ben"), QStringLiteral("id-b") });
        QVERIFY2(publisher.waitForLine(QStringLiteral("state ready"), 120 * 1000), qPrintable(publisher.transcript()));
        Helper browser(QStringLiteral("a"), { QStringLiteral("--browse") });
        auto ipv4At = [](const QJsonArray &results, const QString &address) {
            for (const QJsonObject &found : named(results, QStringLiteral("Ben")))
                if (!found.value(QStringLiteral("ipv6")).toBool())
                    return found.value(QStringLiteral("address")).toString() == address;
            return false;
        };
        const QString old = qEnvironmentVariable("ZY_NETNS_IPV4_B");
        QVERIFY2(browser.waitForResults([&](const QJsonArray &results) { return ipv4At(results, old); }, 120 * 1000),
            qPrintable(browser.transcript()));

        auto ip = [](const QString &side, const QString &command) {
            return rigCommand(QStringList { QStringLiteral("--in"), side, QStringLiteral("ip") } + command.split(u' '));
        };
        // Put back as the rig made it, whatever happens here.
        const auto restore = qScopeGuard([&] {
            ip(QStringLiteral("a"), QStringLiteral("route del 10.23.2.0/24 dev zy-a"));
            ip(QStringLiteral("b"), QStringLiteral("route del 10.23.0.0/30 dev zy-b"));
            ip(QStringLiteral("b"), QStringLiteral("addr add ") + old + QStringLiteral("/30 dev zy-b"));
            ip(QStringLiteral("b"), QStringLiteral("addr del ") + moved + QStringLiteral("/24 dev zy-b"));
        });
        browser.mark();
        // The new address first, so that the interface never goes without one.
        QCOMPARE(ip(QStringLiteral("b"), QStringLiteral("addr add ") + moved + QStringLiteral("/24 dev zy-b")), 0);
        QCOMPARE(ip(QStringLiteral("b"), QStringLiteral("addr del ") + old + QStringLiteral("/30 dev zy-b")), 0);
        QCOMPARE(ip(QStringLiteral("b"), QStringLiteral("route add 10.23.0.0/30 dev zy-b")), 0);
        QCOMPARE(ip(QStringLiteral("a"), QStringLiteral("route add 10.23.2.0/24 dev zy-a")), 0);

        // Side a's daemon learns of the new address from b's announcement a moment later: until
        // then a resolve still gives the old one, and the browser is asked again.
        std::optional<QJsonArray> now;
        const QDeadlineTimer trying(Helper::within(60 * 1000));
        while (!now && !trying.hasExpired()) {
            browser.send(QStringLiteral("resolve-again Ben"));
            now = browser.waitForResults([&](const QJsonArray &results) { return ipv4At(results, moved); }, 2000);
        }
        QVERIFY2(now, qPrintable(browser.transcript()));
        QCOMPARE(named(*now, QStringLiteral("Ben")).size(), 2);
        // Resolved again, both services were counted as being resolved, so that a join that asked
        // waits for the answer; and nothing is left.
        QVERIFY2(browser.waitForLine(QStringLiteral("unresolved 2"), 0), qPrintable(browser.transcript()));
        QVERIFY2(browser.waitForLine(QStringLiteral("unresolved 0")), qPrintable(browser.transcript()));
        // Listed all along: the advertisement stayed, only its address changed.
        QVERIFY2(!browser.waitForResults(
                     [](const QJsonArray &results) { return named(results, QStringLiteral("Ben")).size() < 2; }, 0),
            qPrintable(browser.transcript()));

        browser.mark();
        const auto port = publisher.waitFor([](const QString &l) { return l.startsWith(QLatin1String("port ")); });
        QVERIFY(port);
        browser.send(QStringLiteral("connect ") + moved + u' ' + port->section(u' ', 1));
        const auto reply = browser.waitFor([](const QString &l) {
            return l.startsWith(QLatin1String("reply ")) || l.startsWith(QLatin1String("error "));
        });
        QVERIFY2(reply, qPrintable(browser.transcript()));
        QCOMPARE(*reply, QStringLiteral("reply hello from b"));
        QVERIFY(publisher.finish());
        QVERIFY(browser.finish());
    }

    // The daemon stopped under a running browser and advertisement: both say so, the browser
    // forgets what it found, and both come back by themselves with a new daemon.
    void daemonGoneAndBack()
    {
        // The daemons may still be taking back the crowd of the test before: the first answers
        // get a loaded machine's time.
        Helper publisher(
            QStringLiteral("a"), { QStringLiteral("--publish"), QStringLiteral("Kim"), QStringLiteral("id-a") });
        QVERIFY2(publisher.waitForLine(QStringLiteral("state ready"), 120 * 1000), qPrintable(publisher.transcript()));
        Helper browser(QStringLiteral("b"), { QStringLiteral("--browse") });
        auto listed = [](const QJsonArray &results) { return !named(results, QStringLiteral("Kim")).isEmpty(); };
        QVERIFY2(browser.waitForResults(listed, 120 * 1000), qPrintable(browser.transcript()));

        browser.mark();
        QCOMPARE(rigCommand({ QStringLiteral("--avahi"), QStringLiteral("b"), QStringLiteral("stop") }), 0);
        QVERIFY2(browser.waitForLine(QStringLiteral("state noDaemon")), qPrintable(browser.transcript()));
        QVERIFY2(browser.waitForResults([](const QJsonArray &results) { return results.isEmpty(); }),
            qPrintable(browser.transcript()));
        browser.mark();
        QCOMPARE(rigCommand({ QStringLiteral("--avahi"), QStringLiteral("b"), QStringLiteral("start") }), 0);
        QVERIFY2(browser.waitForResults(listed), qPrintable(browser.transcript()));

        browser.mark();
        publisher.mark();
        QCOMPARE(rigCommand({ QStringLiteral("--avahi"), QStringLiteral("a"), QStringLiteral("stop") }), 0);
        QVERIFY2(publisher.waitForLine(QStringLiteral("state noDaemon")), qPrintable(publisher.transcript()));
        QVERIFY2(browser.waitForResults([](const QJsonArray &results) { return results.isEmpty(); }),
            qPrintable(browser.transcript()));
        browser.mark();
        publisher.mark();
        QCOMPARE(rigCommand({ QStringLiteral("--avahi"), QStringLiteral("a"), QStringLiteral("start") }), 0);
        QVERIFY2(publisher.waitForLine(QStringLiteral("state ready")), qPrintable(publisher.transcript()));
        QVERIFY2(browser.waitForResults(listed), qPrintable(browser.transcript()));
        QVERIFY(publisher.finish());
        QVERIFY(browser.finish());
    }
};

int main(int argc, char *argv[])
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--publish")
        return publishMain(argc, argv);
    if (mode == "--browse")
        return browseMain(argc, argv);
    if (mode == "--publish-crowd")
        return publishCrowdMain(argc, argv);
    if (mode == "--browse-for")
        return browseForMain(argc, argv);
    if (qEnvironmentVariableIsEmpty("ZY_NETNS_RIG")) {
        // Again, inside the rig, whose daemons hold each client to fewer objects than by default.
        qputenv("ZY_NETNS_AVAHI_OBJECTS", QByteArray::number(TestAvahiNamespaces::crowdObjects));
        return runInRig(argc, argv, ZY_TEST_SOURCE_DIR "/e2e/run-netns.sh");
    }
    QCoreApplication app(argc, argv);
    TestAvahiNamespaces test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestAvahiNamespaces.moc"
