// What a screen reader hears of the cards and bubbles, on the accessibility bus it listens to.
// The test is the application: Qt serves its panels on a real X display to a private session's
// accessibility bus, and the test listens there as a screen reader does. A reader speaks a
// window that comes without the keyboard when the bus says that a notification is now showing
// ("object:state-changed:showing" on the role notification); it asks the object for its role and
// name as it speaks, so those are read back over the bus too.

#include "X11TestSupport.h"

#include "engine/EngineFakes.h"
#include "panels/FloatingPanel.h"
#include "panels/PanelCoordinator.h"
#include "settings/SettingsView.h"
#include "companion/views/Environment.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Which = PanelCoordinator::Which;

constexpr int waitMs = 20000;
// AT-SPI's number for the role "notification".
constexpr uint roleNotification = 101;

// The program that starts the accessibility bus, as a desktop's session bus starts it.
QString busLauncher()
{
    for (const QString &path : { QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
             QStringLiteral("/usr/lib/at-spi2-core/at-spi-bus-launcher") })
        if (QFileInfo(path).isExecutable())
            return path;
    return QString();
}

// A session bus of the test's own that starts the accessibility bus when asked for it.
class SessionBus
{
public:
    ~SessionBus()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(3000)) {
                m_daemon.kill();
                m_daemon.waitForFinished(1000);
            }
        }
    }

    QString start()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || busLauncher().isEmpty())
            return QStringLiteral("needs dbus-daemon and at-spi-bus-launcher");
        const QString services = m_dir.filePath(QStringLiteral("services"));
        QDir().mkpath(services);
        QFile service(services + QStringLiteral("/org.a11y.Bus.service"));
        QFile config(m_dir.filePath(QStringLiteral("session.conf")));
        if (!service.open(QIODevice::WriteOnly) || !config.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the bus's files");
        service.write("[D-BUS Service]\nName=org.a11y.Bus\nExec=" + QFile::encodeName(busLauncher()) + '\n');
        service.close();
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig>\n"
                     "  <type>session</type>\n"
                     "  <listen>unix:dir="
            + QFile::encodeName(m_dir.path())
            + "</listen>\n"
              "  <auth>EXTERNAL</auth>\n"
              "  <servicedir>"
            + QFile::encodeName(services)
            + "</servicedir>\n"
              "  <policy context=\"default\">\n"
              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
              "    <allow eavesdrop=\"true\"/>\n"
              "    <allow own=\"*\"/>\n"
              "  </policy>\n"
              "</busconfig>\n");
        config.close();
        // What the bus starts keeps its sockets in this folder, never in the user's own.
        const QString runtime = m_dir.filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_daemon.setProcessEnvironment(environment);
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(daemon,
            { QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1") });
        if (!m_daemon.waitForStarted(5000))
            return QStringLiteral("dbus-daemon did not start");
        QDeadlineTimer deadline(waitMs);
        while (!m_daemon.canReadLine() && !deadline.hasExpired())
            m_daemon.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return m_address.isEmpty() ? QStringLiteral("dbus-daemon gave no address") : QString();
    }

    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

SessionBus *sessionBus = nullptr;

// One "showing" event as the bus carried it, and what its object said when asked.
struct Heard
{
    QString service;
    QString path;
    int showing = 0;
    uint role = 0;
    QString name;
};

// A screen reader's ear on the accessibility bus: it tells the registry which events it wants
// (which is what makes an application send them) and hears them.
class Ear : public QObject
{
    Q_OBJECT

public:
    ~Ear() override
    {
        // The hook goes while the connection is open: closing it with the hook in place has the
        // bus thread touch the ear as it is being deleted.
        if (m_bus.isConnected())
            m_bus.disconnect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
        QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
    }

    QString connect(const QString &sessionAddress)
    {
        QDBusConnection session = QDBusConnection::connectToBus(sessionAddress, QStringLiteral("reader-session"));
        const QDBusMessage reply = session.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
                                                    QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
                                                    QStringLiteral("GetAddress")),
            QDBus::Block, waitMs);
        QDBusConnection::disconnectFromBus(QStringLiteral("reader-session"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QStringLiteral("no accessibility bus: ") + reply.errorMessage();
        m_bus = QDBusConnection::connectToBus(reply.arguments().constFirst().toString(), QStringLiteral("reader"));
        if (!m_bus.isConnected())
            return QStringLiteral("cannot reach the accessibility bus");
        m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
            this, SLOT(stateChanged(QDBusMessage)));
        const QDBusMessage registered = m_bus.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                QStringLiteral("/org/a11y/atspi/registry"), QStringLiteral("org.a11y.atspi.Registry"),
                QStringLiteral("RegisterEvent"))
                << QStringLiteral("object:state-changed:showing"),
            QDBus::Block, waitMs);
        if (registered.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("the registry did not take the event: ") + registered.errorMessage();
        return QString();
    }

    // Runs an action of the object's, by its name as the bus lists it; false when it has none.
    bool doAction(const QString &service, const QString &path, const QString &name)
    {
        const Heard object { service, path };
        const int count = ask(object, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
            { QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("NActions") })
                              .value<QDBusVariant>()
                              .variant()
                              .toInt();
        for (int i = 0; i < count; ++i) {
            if (ask(object, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetName"), { i }).toString() == name)
                return ask(object, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), { i }).toBool();
        }
        return false;
    }

    // The connection the application serves its objects on, as its events name it.
    QString application() const { return m_application; }

    // Every "showing" set heard since the last take, each read back from its object.
    QList<Heard> take()
    {
        // Taken out first: more may come while the objects answer.
        const QList<Heard> events = std::exchange(m_heard, {});
        QList<Heard> heard;
        for (Heard event : events) {
            event.role = ask(event, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRole")).toUInt();
            event.name = ask(event, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                { QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name") })
                             .value<QDBusVariant>()
                             .variant()
                             .toString();
            heard << event;
        }
        return heard;
    }

    // Waits for the first notification that showed with a name matching `matches`.
    std::optional<Heard> waitFor(const std::function<bool(const Heard &)> &matches)
    {
        QDeadlineTimer deadline(waitMs);
        do {
            for (const Heard &event : take()) {
                if (event.showing == 1)
                    m_shown << event.name;
                if (event.showing == 1 && event.role == roleNotification && matches(event))
                    return event;
            }
            QTest::qWait(20);
        } while (!deadline.hasExpired());
        return std::nullopt;
    }

    // The names of everything heard showing so far, cards' parts included.
    QStringList shown() const { return m_shown; }

private slots:
    void stateChanged(const QDBusMessage &message)
    {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 2 || arguments.at(0).toString() != QLatin1String("showing"))
            return;
        m_heard << Heard { message.service(), message.path(), arguments.at(1).toInt() };
        m_application = message.service();
    }

private:
    // Asks the object and waits for the answer, the application answering on this same thread.
    QVariant ask(const Heard &event, const QString &interface, const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(event.service, event.path, interface, method);
        call.setArguments(arguments);
        QDBusPendingCall pending = m_bus.asyncCall(call, waitMs);
        QDeadlineTimer deadline(waitMs);
        while (!pending.isFinished() && !deadline.hasExpired())
            QTest::qWait(10);
        const QDBusMessage reply = pending.reply();
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() ? reply.arguments().first()
                                                                                          : QVariant();
    }

    QDBusConnection m_bus { QString() };
    QList<Heard> m_heard;
    QStringList m_shown;
    QString m_application;
};

} // namespace

class TestX11ScreenReader : public QObject
{
    Q_OBJECT

public:
    // Why the private session bus is missing; empty when it is up.
    void setBusProblem(const QString &problem) { m_busProblem = problem; }

private slots:
    void initTestCase()
    {
        if (!X11Test::skipReason().isEmpty())
            QSKIP(X11Test::skipReason().constData());
        if (!m_busProblem.isEmpty())
            QSKIP(qPrintable(m_busProblem));
        QString why = m_ear.connect(sessionBus->address());
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // Qt learns of the reader's wish from the registry a moment later: a window shown until
        // its "showing" is heard proves that it sends.
        QWidget probe;
        probe.setAccessibleName(QStringLiteral("probe"));
        probe.resize(20, 20);
        QDeadlineTimer deadline(waitMs);
        bool heard = false;
        while (!heard && !deadline.hasExpired()) {
            probe.show();
            QTest::qWait(100);
            probe.hide();
            for (const Heard &event : m_ear.take())
                heard = heard || event.showing == 1;
        }
        QVERIFY2(heard, "Qt sent no event to the accessibility bus");
    }

    // The "hmm." bubble, the Caught card, a firmer card in its place, and a card whose line
    // holds "·": each is heard as a notification showing, under its own words.
    void eachCardAndBubbleIsHeardAsItComes()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        model.setReduceMotion(true);
        PanelCoordinator panels(model);
        model.setPanels(&panels);
        const auto unlink = qScopeGuard([&model] { model.setPanels(nullptr); });

        panels.flashHint();
        std::optional<Heard> hint = m_ear.waitFor([](const Heard &heard) { return heard.name == QLatin1String("hmm."); });
        QVERIFY2(hint, "the bubble came unheard");

        // A line of parts ("Focused 0m · 0 sessions · caught 0×") reads with commas.
        model.showNudge(NudgeKind::endOfDay());
        std::optional<Heard> day
            = m_ear.waitFor([](const Heard &heard) { return heard.name.contains(QLatin1String("Focused")); });
        QVERIFY2(day, "the end-of-day card came unheard");
        QVERIFY2(!day->name.contains(QChar(0x00B7)), qPrintable(day->name));
        QVERIFY2(day->name.contains(QLatin1String(", caught")), qPrintable(day->name));

        model.setIntervention(InterventionKind::caught);
        model.setShownIntervention(InterventionKind::caught);
        panels.showIntervention();
        FloatingPanel *card = panels.panel(Which::intervention);
        QVERIFY(card);
        const QString caughtWords = QAccessible::queryAccessibleInterface(card)->text(QAccessible::Name);
        QVERIFY2(caughtWords.size() > 10, qPrintable(caughtWords));
        std::optional<Heard> caught
            = m_ear.waitFor([&caughtWords](const Heard &heard) { return heard.name == caughtWords; });
        QVERIFY2(caught, "the Caught card came unheard");
        // The dot between its links is drawn, not read.
        QVERIFY2(!m_ear.shown().contains(QStringLiteral("\u00B7")), qPrintable(m_ear.shown().join(u'|')));

        // The firmer card takes the Caught card's place in the panel up already: heard again,
        // from the same object, under the new words.
        model.setIntervention(InterventionKind::strong);
        model.setShownIntervention(InterventionKind::strong);
        panels.showIntervention();
        std::optional<Heard> strong = m_ear.waitFor(
            [&caught](const Heard &heard) { return heard.path == caught->path && heard.name != caught->name; });
        QVERIFY2(strong, "the firmer card came unheard");
        QVERIFY(!strong->name.isEmpty());
    }

    // The stakes' spin box steps by one through the bus's Increase and Decrease, as its arrow
    // keys do: Qt's bridge otherwise steps a tenth of the range (3 → 5 in 1 … 20).
    void aSpinBoxStepsOnTheBusAsItsKeysDo()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        model.settings().setStoredStakes(true);
        model.settings().setStakeLimit(3);
        model.setSettingsPane(SettingsPane::extras);
        SettingsView view(model);
        zyEnvironment(&view, model);
        view.resize(780, 580);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *box = view.findChild<QSpinBox *>();
        QVERIFY(box);
        QVERIFY(box->isEnabled());
        const QString path = QStringLiteral("/org/a11y/atspi/accessible/")
            + QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(box)));
        QVERIFY(!m_ear.application().isEmpty());
        // The keys step by the box's single step.
        for (const auto &[action, step] : { std::pair(QStringLiteral("Increase"), box->singleStep()),
                 std::pair(QStringLiteral("Decrease"), -box->singleStep()) }) {
            model.settings().setStakeLimit(3);
            QVERIFY(m_ear.doAction(m_ear.application(), path, action));
            QTRY_COMPARE(model.settings().stakeLimit(), 3 + step);
        }
    }

private:
    Ear m_ear;
    QString m_busProblem;
};

// The session bus comes first: Qt asks it for the accessibility bus as the application starts.
int main(int argc, char *argv[])
{
    int status = 0;
    if (X11Test::handOff(argc, argv, &status))
        return status;
    SessionBus bus;
    sessionBus = &bus;
    QString problem;
    if (X11Test::skipReason().isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        problem = bus.start();
        if (problem.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        // Qt serves the accessibility bus whether or not a screen reader said it runs.
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    QApplication app(argc, argv);
    TestX11ScreenReader test;
    test.setBusProblem(problem);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "TestX11ScreenReader.moc"
