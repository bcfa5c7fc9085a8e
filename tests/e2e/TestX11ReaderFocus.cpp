// What a screen reader hears of the keyboard in Zy's windows, on a real X display with a window
// manager: Qt serves the windows to a private session's accessibility bus, and the test listens
// there as a screen reader does. A reader speaks every control that the bus says has taken the
// focus ("object:state-changed:focused"), so a popover on its way out must give none the focus;
// and a control that is switched off must take no action from the bus.

#include "X11TestSupport.h"

#include "app/StatusItemController.h"
#include "companion/views/Environment.h"
#include "engine/EngineFakes.h"
#include "panels/FloatingPanel.h"
#include "platform/fake/FakeStatusIcon.h"
#include "popover/PopoverRoot.h"
#include "settings/SettingsView.h"
#include "storage/SettingsStore.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

namespace {

constexpr int waitMs = 20000;

// The program that starts the accessibility bus, as a desktop's session bus starts it.
inline QString launcher()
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

    // Empty when the bus is up, else why not.
    QString start()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || launcher().isEmpty())
            return QStringLiteral("needs dbus-daemon and at-spi-bus-launcher");
        const QString services = m_dir.filePath(QStringLiteral("services"));
        QDir().mkpath(services);
        QFile service(services + QStringLiteral("/org.a11y.Bus.service"));
        QFile config(m_dir.filePath(QStringLiteral("session.conf")));
        if (!service.open(QIODevice::WriteOnly) || !config.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the bus's files");
        service.write("[D-BUS Service]\nName=org.a11y.Bus\nExec=" + QFile::encodeName(launcher()) + '\n');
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

// One state change as the bus carried it ("focused" set, for instance), and the name its object
// gave when asked.
struct Heard
{
    QString service;
    QString path;
    QString state;
    int value = 0;
    QString name;
    uint role = 0;
};

// A screen reader's ear on the accessibility bus: it tells the registry which events it wants
// (which is what makes an application send them) and hears every state change.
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
        QDBusConnection::disconnectFromBus(QStringLiteral("ear"));
    }

    // Reaches the accessibility bus of the session and asks for these events; empty when done.
    QString connect(const QString &sessionAddress, const QStringList &events)
    {
        QDBusConnection session = QDBusConnection::connectToBus(sessionAddress, QStringLiteral("ear-session"));
        const QDBusMessage reply = session.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, waitMs);
        QDBusConnection::disconnectFromBus(QStringLiteral("ear-session"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QStringLiteral("no accessibility bus: ") + reply.errorMessage();
        m_bus = QDBusConnection::connectToBus(reply.arguments().constFirst().toString(), QStringLiteral("ear"));
        if (!m_bus.isConnected())
            return QStringLiteral("cannot reach the accessibility bus");
        m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
            QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
        for (const QString &event : events) {
            const QDBusMessage registered
                = m_bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                 QStringLiteral("/org/a11y/atspi/registry"), QStringLiteral("org.a11y.atspi.Registry"),
                                 QStringLiteral("RegisterEvent"))
                        << event,
                    QDBus::Block, waitMs);
            if (registered.type() != QDBusMessage::ReplyMessage)
                return QStringLiteral("the registry did not take the event: ") + registered.errorMessage();
        }
        return QString();
    }

    // The connection the application serves its objects on, as its events name it.
    QString application() const { return m_application; }

    // Every state change heard since the last take, each object's name read back.
    QList<Heard> take()
    {
        // Taken out first: more may come while the objects answer.
        const QList<Heard> events = std::exchange(m_heard, {});
        QList<Heard> heard;
        for (Heard event : events) {
            event.name = property(
                event.service, event.path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name"))
                             .toString();
            event.role
                = ask(event.service, event.path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRole"))
                      .toUInt();
            heard << event;
        }
        return heard;
    }

    // What was heard since the last take, names not asked for.
    QList<Heard> peek() const { return m_heard; }

    // A property of an object on the bus; invalid when it did not answer.
    QVariant property(const QString &service, const QString &path, const QString &interface, const QString &name)
    {
        return ask(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
            { interface, name })
            .value<QDBusVariant>()
            .variant();
    }

    // Sets a property of an object on the bus, as a reader sets a value; false when refused.
    bool setProperty(const QString &service, const QString &path, const QString &interface, const QString &name,
        const QVariant &value)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        call.setArguments({ interface, name, QVariant::fromValue(QDBusVariant(value)) });
        return reply(call).type() == QDBusMessage::ReplyMessage;
    }

    // Runs an action of the object's, by its name as the bus lists it; false when it has none.
    bool doAction(const QString &service, const QString &path, const QString &name)
    {
        const int count
            = property(service, path, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("NActions")).toInt();
        for (int i = 0; i < count; ++i) {
            if (ask(service, path, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetName"), { i }).toString()
                == name)
                return ask(service, path, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), { i })
                    .toBool();
        }
        return false;
    }

private slots:
    void stateChanged(const QDBusMessage &message)
    {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 2)
            return;
        m_heard << Heard { message.service(), message.path(), arguments.at(0).toString(), arguments.at(1).toInt() };
        m_application = message.service();
    }

private:
    QDBusMessage reply(const QDBusMessage &call)
    {
        // Asked without blocking: the application answers on this same thread.
        QDBusPendingCall pending = m_bus.asyncCall(call, waitMs);
        QDeadlineTimer deadline(waitMs);
        while (!pending.isFinished() && !deadline.hasExpired())
            QTest::qWait(10);
        return pending.reply();
    }

    QVariant ask(const QString &service, const QString &path, const QString &interface, const QString &method,
        const QVariantList &arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        call.setArguments(arguments);
        const QDBusMessage answer = reply(call);
        return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() ? answer.arguments().first()
                                                                                            : QVariant();
    }

    QDBusConnection m_bus { QString() };
    QList<Heard> m_heard;
    QString m_application;
};

SessionBus *sessionBus = nullptr;

// The tray item at the top right of the screen, and its popover under it.
struct Tray
{
    Tray()
        : model(rig.build())
        , item(model, icon)
    {
        model.setStatusItem(&item);
        model.setPanels(&rig.panels);
        icon.setGeometry(QRect(1180, 0, 24, 24));
    }

    ModelRig rig;
    AppModel &model;
    FakeStatusIcon icon;
    StatusItemController item;
};

QString pathOf(QObject *object)
{
    return QStringLiteral("/org/a11y/atspi/accessible/")
        + QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(object)));
}

} // namespace

class TestX11ReaderFocus : public QObject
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
        const QString why = m_ear.connect(
            sessionBus->address(), { QStringLiteral("object:state-changed:focused"), QStringLiteral("focus:") });
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // Qt learns of the reader's wish from the registry a moment later: a mark sent until it is
        // heard proves that it sends.
        QDeadlineTimer deadline(waitMs);
        bool heard = false;
        while (!heard && !deadline.hasExpired())
            heard = mark(500);
        QVERIFY2(heard, "Qt sent no event to the accessibility bus");
    }

    // A screen's answer that starts a session or sends the user back to work closes the popover:
    // the keyboard goes back to the user's window, and the screen that takes the answered one's
    // place while the popover goes gives none of its controls the focus on the way out.
    void aClosingPopoverGivesNothingTheFocus_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("start, Return in the task field") << QStringLiteral("start");
        QTest::newRow("break, Return on I'M BACK") << QStringLiteral("break");
        QTest::newRow("suspicious, Return on Get back to it") << QStringLiteral("suspicious");
    }

    void aClosingPopoverGivesNothingTheFocus()
    {
        QFETCH(QString, screen);
        const std::unique_ptr<PanelWindows> windows = PanelWindows::create();
        FloatingPanel::setWindows(windows.get());
        const auto unset = qScopeGuard([] { FloatingPanel::setWindows(nullptr); });
        Tray tray;
        if (screen == u"start") {
            tray.model.setDraftTask(QStringLiteral("Write the intro"));
        } else {
            tray.model.startSession(QStringLiteral("Write the intro"), 25, {}, {}, SessionOrigin::typed, {});
            if (screen == u"break")
                tray.model.startBreak();
            else
                tray.model.setDriftLevel(DriftLevel::suspicious);
        }
        tray.item.open(Route::main);
        FloatingPanel *panel = tray.item.panel();
        QVERIFY(QTest::qWaitForWindowActive(panel, waitMs));
        // The opening's own focus is given once the window is active: it is heard before the mark.
        QTRY_VERIFY_WITH_TIMEOUT(
            QApplication::focusWidget() && panel->isAncestorOf(QApplication::focusWidget()), waitMs);
        const QString opened = QString::fromLatin1(
            qobject_cast<PopoverRoot *>(panel->root())->screenWidget()->metaObject()->className());
        // What the opening said is heard and set aside.
        QVERIFY2(mark(waitMs), "the mark came unheard");
        m_ear.take();

        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
        QTRY_VERIFY_WITH_TIMEOUT(tray.model.phase() == Phase::focus && !tray.model.isSuspicious(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), waitMs);
        // Everything sent before the mark is heard before it.
        QVERIFY2(mark(waitMs), "the mark came unheard");
        QStringList focused;
        // An object gone by the time it is asked (role 0) is one a reader can say nothing of: Qt
        // tells of the keyboard taken off a control of the screen that is going, and a loaded
        // machine may still have the window active then.
        for (const Heard &heard : m_ear.take()) {
            if (heard.state == u"focused" && heard.value == 1 && heard.name != u"mark" && heard.role != 0)
                focused << heard.name + QStringLiteral(" (role ") + QString::number(heard.role) + QLatin1Char(')');
        }
        QVERIFY2(focused.isEmpty(), qPrintable(opened + QStringLiteral(": focus heard on ") + focused.join(u'|')));
    }

    // The stakes' limit is off while "Stakes you set yourself" is: neither the bus's Increase
    // and Decrease nor a value set through it changes the limit.
    void aSwitchedOffControlTakesNothingFromTheBus_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Increase") << QStringLiteral("Increase");
        QTest::newRow("Decrease") << QStringLiteral("Decrease");
        QTest::newRow("a value set") << QStringLiteral("set");
    }

    void aSwitchedOffControlTakesNothingFromTheBus()
    {
        QFETCH(QString, way);
        ModelRig rig;
        AppModel &model = rig.build();
        model.settings().setStoredStakes(false);
        model.settings().setStakeLimit(3);
        model.setSettingsPane(SettingsPane::extras);
        SettingsView view(model);
        zyEnvironment(&view, model);
        view.resize(780, 580);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *box = view.findChild<QSpinBox *>();
        QVERIFY(box);
        QVERIFY(!box->isEnabled());
        if (way == u"set")
            m_ear.setProperty(m_ear.application(), pathOf(box), QStringLiteral("org.a11y.atspi.Value"),
                QStringLiteral("CurrentValue"), 7.0);
        else
            m_ear.doAction(m_ear.application(), pathOf(box), way);
        // The box's own value is what the bus reads back; a mark after the call proves the
        // application has handled it.
        QVERIFY(mark(waitMs));
        QCOMPARE(model.settings().stakeLimit(), 3);
        QCOMPARE(box->value(), 3);
    }

private:
    // Sends a focus event for the mark and waits until the ear hears it: whatever the
    // application sent before has been heard then too.
    bool mark(int timeoutMs)
    {
        m_mark.setAccessibleName(QStringLiteral("mark"));
        QAccessibleEvent event(&m_mark, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
        QDeadlineTimer deadline(timeoutMs);
        do {
            QTest::qWait(20);
            for (const Heard &heard : m_ear.peek()) {
                if (heard.state == u"focused" && heard.value == 1 && heard.path == pathOf(&m_mark))
                    return true;
            }
        } while (!deadline.hasExpired());
        return false;
    }

    Ear m_ear;
    QWidget m_mark;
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
    TestX11ReaderFocus test;
    test.setBusProblem(problem);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "TestX11ReaderFocus.moc"
