#pragma once

// A screen reader's side of the accessibility bus, for the X11 tests that listen as a reader does.
// The test is the application: a session bus of the test's own starts the accessibility bus
// before Qt asks for it, Qt serves the test's windows there, and the test's ear hears their
// events and asks their objects as a reader does. A test that includes this header includes its
// moc output too ("moc_AccessibilityBus.cpp", after its own).

#include "X11TestSupport.h"

#include "companion/views/AccessibleEvents.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace AccessibilityBus {

constexpr int waitMs = 20000;

// AT-SPI's numbers for the roles and states a reader decides by.
namespace Role {
constexpr uint alert = 2;
constexpr uint checkBox = 7;
constexpr uint dialog = 16;
constexpr uint filler = 20;
constexpr uint frame = 23;
constexpr uint panel = 39;
constexpr uint pushButton = 43;
constexpr uint window = 69;
constexpr uint application = 75;
constexpr uint notification = 101;
} // namespace Role
namespace State {
constexpr int active = 1;
constexpr int checked = 4;
constexpr int focused = 12;
constexpr int showing = 25;
} // namespace State

// The roles a reader takes for a window: the nearest ancestor of one of them decides whether
// an event is spoken (it must be active).
inline bool windowLike(uint role)
{
    return role == Role::frame || role == Role::dialog || role == Role::window || role == Role::alert;
}

// The program that starts the accessibility bus, as a desktop's session bus starts it.
inline QString busLauncher()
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

    // Before the application is made (Qt asks the session bus for the accessibility bus as it
    // starts): starts the bus, makes it the session's, and has Qt serve the accessibility bus
    // whether or not a screen reader said it runs. Nothing without a display.
    void serveTheApplication()
    {
        if (!X11Test::skipReason().isEmpty())
            return;
        qputenv("QT_QPA_PLATFORM", "xcb");
        m_problem = start();
        if (m_problem.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }

    // Why the bus is missing; empty when it is up.
    QString problem() const { return m_problem; }
    QString address() const { return m_address; }

private:
    // Empty when the bus is up; else why not.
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

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_problem;
};

// An object on the accessibility bus.
struct Object
{
    QString service;
    QString path;

    bool isNull() const { return path.isEmpty() || path == QLatin1String("/org/a11y/atspi/null"); }
    bool operator==(const Object &) const = default;
};

// Where Qt serves an object of the application's on the bus.
inline QString pathOf(QObject *object)
{
    return QStringLiteral("/org/a11y/atspi/accessible/")
        + QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(object)));
}

inline Object objectOf(QObject *object, const QString &service)
{
    return { service, pathOf(object) };
}

// One event as the bus carried it: a state change under the state's name ("focused", "checked",
// "showing", "active"; detail 1 for set and 0 for cleared), "activate" (a window), "name" (a
// name change), "value" and "description" (a value's or description's change, when the ear
// registered "object:property-change:accessible-value" or "…-description"), "caret" (a text's
// caret moved, detail its offset), "selection" (a text's selection changed) and "text" (a text
// changed), the last three only when the ear registered them ("object:text-caret-moved",
// "object:text-selection-changed", "object:text-changed").
struct Event
{
    QString kind;
    int detail = 0;
    Object source;
};

// A screen reader's ear on the accessibility bus: it tells the registry which events it wants
// (which is what makes an application send them), hears them, and asks their objects.
class Ear : public QObject
{
    Q_OBJECT

public:
    ~Ear() override
    {
        // The hooks go while the connection is open: closing it with them in place has the bus
        // thread touch the ear as it is being deleted.
        if (m_bus.isConnected()) {
            m_bus.disconnect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
            m_bus.disconnect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                QStringLiteral("PropertyChange"), this, SLOT(propertyChanged(QDBusMessage)));
            m_bus.disconnect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Window"),
                QStringLiteral("Activate"), this, SLOT(activated(QDBusMessage)));
            for (const QString &member : textEvents())
                m_bus.disconnect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), member, this,
                    SLOT(textChanged(QDBusMessage)));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("reader-ear"));
    }

    // Reaches the session's accessibility bus and registers these events, as a reader does
    // ("object:state-changed:focused", "window:activate"); empty once the ear hears the bus,
    // else why not.
    QString connect(const QString &sessionAddress, const QStringList &events)
    {
        QDBusConnection session = QDBusConnection::connectToBus(sessionAddress, QStringLiteral("reader-ear-session"));
        const QDBusMessage reply = session.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, waitMs);
        QDBusConnection::disconnectFromBus(QStringLiteral("reader-ear-session"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QStringLiteral("no accessibility bus: ") + reply.errorMessage();
        m_bus = QDBusConnection::connectToBus(reply.arguments().constFirst().toString(), QStringLiteral("reader-ear"));
        if (!m_bus.isConnected())
            return QStringLiteral("cannot reach the accessibility bus");
        m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
            QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
        m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
            QStringLiteral("PropertyChange"), this, SLOT(propertyChanged(QDBusMessage)));
        m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Window"), QStringLiteral("Activate"),
            this, SLOT(activated(QDBusMessage)));
        for (const QString &member : textEvents())
            m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), member, this,
                SLOT(textChanged(QDBusMessage)));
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

    // Qt learns of the reader's wishes from the registry a moment later: a window shown until
    // its "showing" is heard proves that it sends. False when none was heard in time.
    bool hearsAShowingWindow()
    {
        QWidget probe;
        probe.setAccessibleName(QStringLiteral("probe"));
        probe.resize(20, 20);
        QDeadlineTimer deadline(waitMs);
        bool heard = false;
        while (!heard && !deadline.hasExpired()) {
            probe.show();
            QTest::qWait(100);
            probe.hide();
            for (const Event &event : take())
                heard = heard || (event.kind == QLatin1String("showing") && event.detail == 1);
        }
        return heard;
    }

    // Qt learns of the reader's wishes from the registry a moment later: a mark sent until it is
    // heard proves that it sends. False when none was heard in time. The ear must have registered
    // "object:property-change:accessible-name" (or all property changes).
    bool hearsAMark()
    {
        QDeadlineTimer deadline(waitMs);
        bool heard = false;
        while (!heard && !deadline.hasExpired())
            heard = mark(500);
        return heard;
    }

    // The connection the application serves its objects on, as its events name it.
    QString application() const { return m_application; }

    // The events heard since the last take.
    QList<Event> take() { return std::exchange(m_heard, {}); }
    // What was heard since the last take, left to be taken.
    QList<Event> peek() const { return m_heard; }
    void forget() { m_heard.clear(); }

    // Names a widget of the ear's own, made for this mark, and waits until the name change is
    // heard, leaving everything heard to be taken: the bus carries one application's events in
    // order, so what the application sent before has been heard by then too. A mark is not a
    // focus, which would move what the bus was told has the keyboard. Only this mark ends the
    // wait, not an earlier one that a loaded bus brings late: Qt's event carries the object, not
    // its name, and each mark's widget is an object of its own (kept, so that no later object
    // takes its number). False when it was not heard in time (Qt sends nothing before it learns
    // that a reader listens). The ear must have registered "object:property-change:accessible-name"
    // (or all property changes).
    bool mark(int timeoutMs = waitMs)
    {
        // On a board that shows without the window manager (so it takes no keyboard): a widget
        // that never showed sends no name change through the event filter main installs.
        if (!m_board) {
            m_board = std::make_unique<QWidget>(
                nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
            m_board->setAttribute(Qt::WA_ShowWithoutActivating);
            m_board->setGeometry(0, 0, 1, 1);
            m_board->show();
        }
        QWidget *marker = m_marks.emplace_back(std::make_unique<QWidget>(m_board.get())).get();
        marker->show();
        marker->setAccessibleName(QStringLiteral("mark ") + QString::number(m_marks.size()));
        const QString path = pathOf(marker);
        QDeadlineTimer deadline(timeoutMs);
        for (qsizetype looked = 0;;) {
            for (; looked < m_heard.size(); ++looked) {
                const Event &event = m_heard.at(looked);
                if (event.kind == QLatin1String("name") && event.source.path == path)
                    return true;
            }
            if (deadline.hasExpired())
                return false;
            QEventLoop loop;
            QObject::connect(this, &Ear::heard, &loop, &QEventLoop::quit);
            QTimer::singleShot(qMax<qint64>(1, deadline.remainingTime()), &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    // Waits for an event that `matches`, keeping every event heard in `seen` when given.
    std::optional<Event> waitFor(
        const std::function<bool(const Event &)> &matches, QList<Event> *seen = nullptr, int timeoutMs = waitMs)
    {
        // What was heard already is looked at first; then each event as it comes.
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            const QList<Event> events = take();
            for (qsizetype i = 0; i < events.size(); ++i) {
                if (seen)
                    *seen << events.at(i);
                if (matches(events.at(i))) {
                    // What came after stays to be taken.
                    m_heard = events.mid(i + 1) + m_heard;
                    return events.at(i);
                }
            }
            if (deadline.hasExpired())
                return std::nullopt;
            QEventLoop loop;
            QObject::connect(this, &Ear::heard, &loop, &QEventLoop::quit);
            QTimer::singleShot(qMax<qint64>(1, deadline.remainingTime()), &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    uint role(const Object &object) { return ask(object, accessible(), QStringLiteral("GetRole")).toUInt(); }
    QString name(const Object &object) { return property(object, accessible(), QStringLiteral("Name")).toString(); }
    QString description(const Object &object)
    {
        return property(object, accessible(), QStringLiteral("Description")).toString();
    }

    bool has(const Object &object, int state)
    {
        const QDBusArgument words = ask(object, accessible(), QStringLiteral("GetState")).value<QDBusArgument>();
        QList<uint> bits;
        words >> bits;
        return bits.size() > state / 32 && (bits.at(state / 32) & (1u << (state % 32)));
    }

    Object parent(const Object &object)
    {
        const QDBusArgument value = property(object, accessible(), QStringLiteral("Parent")).value<QDBusArgument>();
        return reference(value, object.service);
    }

    QList<Object> children(const Object &object)
    {
        const QDBusArgument list = ask(object, accessible(), QStringLiteral("GetChildren")).value<QDBusArgument>();
        QList<Object> children;
        list.beginArray();
        while (!list.atEnd())
            children << reference(list, object.service);
        list.endArray();
        return children;
    }

    // The ancestor a reader judges the object's events by: the nearest frame, dialog, window or
    // alert above it (or itself); null when there is none.
    Object readersWindow(const Object &object)
    {
        Object at = object;
        for (int depth = 0; depth < 64 && !at.isNull(); ++depth) {
            const uint kind = role(at);
            if (windowLike(kind))
                return at;
            if (kind == Role::application)
                break;
            at = parent(at);
        }
        return {};
    }

    // A property of an object on the bus; invalid when it did not answer.
    QVariant property(const Object &object, const QString &interface, const QString &name)
    {
        return ask(
            object, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), { interface, name })
            .value<QDBusVariant>()
            .variant();
    }

    // Sets a property of an object on the bus, as a reader sets a value; false when refused.
    bool setProperty(const Object &object, const QString &interface, const QString &name, const QVariant &value)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            object.service, object.path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        call.setArguments({ interface, name, QVariant::fromValue(QDBusVariant(value)) });
        return reply(call).type() == QDBusMessage::ReplyMessage;
    }

    // Runs an action of the object's, by its name as the bus lists it; false when it has none.
    bool doAction(const Object &object, const QString &name)
    {
        const QString action = QStringLiteral("org.a11y.atspi.Action");
        const int count = property(object, action, QStringLiteral("NActions")).toInt();
        for (int i = 0; i < count; ++i) {
            if (ask(object, action, QStringLiteral("GetName"), { i }).toString() == name)
                return ask(object, action, QStringLiteral("DoAction"), { i }).toBool();
        }
        return false;
    }

signals:
    // An event was heard.
    void heard();

private slots:
    void stateChanged(const QDBusMessage &message)
    {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 2)
            return;
        m_heard << Event { arguments.at(0).toString(), arguments.at(1).toInt(), { message.service(), message.path() } };
        m_application = message.service();
        emit heard();
    }
    void propertyChanged(const QDBusMessage &message)
    {
        const QList<QVariant> arguments = message.arguments();
        const QString property = arguments.isEmpty() ? QString() : arguments.at(0).toString();
        QString kind;
        if (property == QLatin1String("accessible-name"))
            kind = QStringLiteral("name");
        else if (property == QLatin1String("accessible-value"))
            kind = QStringLiteral("value");
        else if (property == QLatin1String("accessible-description"))
            kind = QStringLiteral("description");
        else
            return;
        m_heard << Event { kind, 0, { message.service(), message.path() } };
        emit heard();
    }
    void textChanged(const QDBusMessage &message)
    {
        const QList<QVariant> arguments = message.arguments();
        const bool caret = message.member() == QLatin1String("TextCaretMoved");
        const QString kind = caret                             ? QStringLiteral("caret")
            : message.member() == QLatin1String("TextChanged") ? QStringLiteral("text")
                                                               : QStringLiteral("selection");
        m_heard << Event { kind, caret && arguments.size() > 1 ? arguments.at(1).toInt() : 0,
            { message.service(), message.path() } };
        emit heard();
    }
    void activated(const QDBusMessage &message)
    {
        m_heard << Event { QStringLiteral("activate"), 1, { message.service(), message.path() } };
        m_application = message.service();
        emit heard();
    }

private:
    static QString accessible() { return QStringLiteral("org.a11y.atspi.Accessible"); }
    static QStringList textEvents()
    {
        return { QStringLiteral("TextCaretMoved"), QStringLiteral("TextSelectionChanged"),
            QStringLiteral("TextChanged") };
    }

    static Object reference(const QDBusArgument &argument, const QString &service)
    {
        QString owner;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> owner >> path;
        argument.endStructure();
        return { owner.isEmpty() ? service : owner, path.path() };
    }

    // Asks without blocking and waits for the answer, the application answering on this same
    // thread: its events are handled until the answer comes (the call ends on its own at waitMs).
    QDBusMessage reply(const QDBusMessage &call)
    {
        QDBusPendingCall pending = m_bus.asyncCall(call, waitMs);
        if (!pending.isFinished()) {
            QDBusPendingCallWatcher watcher(pending);
            QEventLoop loop;
            QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
            if (!pending.isFinished())
                loop.exec();
        }
        return pending.reply();
    }

    QVariant ask(
        const Object &object, const QString &interface, const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(object.service, object.path, interface, method);
        call.setArguments(arguments);
        const QDBusMessage answer = reply(call);
        return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() ? answer.arguments().first()
                                                                                            : QVariant();
    }

    QDBusConnection m_bus { QString() };
    QList<Event> m_heard;
    QString m_application;
    // The board goes after its marks.
    std::unique_ptr<QWidget> m_board;
    std::vector<std::unique_ptr<QWidget>> m_marks;
};

// Whether a reader test has the event filter main installs (filterAccessibleEvents), first thing
// as main has it, before any window; or hears what Qt's bridge sends without it.
enum class Filter { asMain, none };
// How a reader test proves that Qt sends to the bus once the ear registered its events: a window
// shown until its "showing" is heard (Ear::hearsAShowingWindow), or a mark until it is heard
// (Ear::hearsAMark).
enum class Proof { showingWindow, mark };

// What a reader test's start came to: why it cannot run here (no X display, no bus of its own),
// or why the ear does not hear the application; both empty when it does.
struct Start
{
    QString skip;
    QString failure;
};

// A reader test's start, before any window of its own: the filter where the test has it, then
// the ear on the bus with these events, and Qt's proof that it sends them.
inline Start start(Ear &ear, const SessionBus &bus, Filter filter, Proof proof, const QStringList &events)
{
    if (!X11Test::skipReason().isEmpty())
        return { QString::fromLocal8Bit(X11Test::skipReason()), {} };
    if (!bus.problem().isEmpty())
        return { bus.problem(), {} };
    if (filter == Filter::asMain)
        filterAccessibleEvents();
    if (const QString why = ear.connect(bus.address(), events); !why.isEmpty())
        return { {}, why };
    const bool heard = proof == Proof::mark ? ear.hearsAMark() : ear.hearsAShowingWindow();
    return { {}, heard ? QString() : QStringLiteral("Qt sent no event to the accessibility bus") };
}

} // namespace AccessibilityBus

// A reader test's initTestCase starts with it: skipped where it cannot run, failed where the ear
// does not hear the application (AccessibilityBus::start; the events follow the proof).
#define ZY_READER_START(ear, bus, filter, proof, ...)                                                                  \
    do {                                                                                                               \
        const AccessibilityBus::Start started_                                                                         \
            = AccessibilityBus::start(ear, bus, filter, proof, QStringList { __VA_ARGS__ });                           \
        if (!started_.skip.isEmpty())                                                                                  \
            QSKIP(qPrintable(started_.skip));                                                                          \
        QVERIFY2(started_.failure.isEmpty(), qPrintable(started_.failure));                                            \
    } while (false)

// For a test that listens on the accessibility bus: hands the run over to run-x11.sh, starts the
// session bus before the application, and gives it to the test object.
#define ZY_X11_READER_TEST_MAIN(TestObject)                                                                            \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        int status = 0;                                                                                                \
        if (X11Test::handOff(argc, argv, &status))                                                                     \
            return status;                                                                                             \
        AccessibilityBus::SessionBus bus;                                                                              \
        bus.serveTheApplication();                                                                                     \
        QApplication app(argc, argv);                                                                                  \
        TestObject test(bus);                                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
