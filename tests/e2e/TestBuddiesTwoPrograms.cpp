// Two built programs meet over a real network: run-netns.sh makes two sides joined by a veth
// pair, each with its own avahi-daemon, and each side runs one zy with a home, an X display
// (Xvfb with openbox, by run-x11.sh, one per side) and a session bus of its own. The test plays
// the desktop around them: the panel that shows the tray item (its menu opens the buddies page)
// and a screen reader's client that presses buttons and types through the accessibility bus.
// Ana in side a opens a room; Ben in side b finds it nearby, joins with the code read from Ana's
// screen, and each then lists the other.
//
// Started by CTest it runs itself again through run-netns.sh, then through run-x11.sh twice (a
// display for each side). Exits with 77 (a skip) where namespaces, displays or a tool are
// missing.

#include "BuildDir.h"
#include "buddies/Flooder.h"
#include "e2e/ProgramHome.h"

#include "platform/ServiceDiscovery.h"
#include "platform/fake/FakeDBusMenuHost.h"
#include "platform/fake/FakeStatusNotifierHost.h"
#include "storage/SettingsStore.h"
#include "storage/UserDefaults.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString program = buildDir() + QStringLiteral("/zy");
const QByteArray netnsRig = ZY_TEST_SOURCE_DIR "/e2e/run-netns.sh";
const QByteArray x11Rig = ZY_TEST_SOURCE_DIR "/e2e/run-x11.sh";
// Given to the first run under run-x11.sh: keep that display for side a and get another.
const char *const secondDisplay = "--second-display";
const char *const displayAVariable = "ZY_TWO_PROGRAMS_DISPLAY_A";

// Discovery over avahi and a program under the sanitizers on a loaded machine: generous.
constexpr int startMs = 60000;
constexpr int discoveryMs = 60000;
constexpr int stepMs = 30000;

// The program that starts the accessibility bus, as the session bus would start it.
QString atspiLauncher()
{
    QFile service(QStringLiteral("/usr/share/dbus-1/services/org.a11y.Bus.service"));
    if (service.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : service.readAll().split('\n')) {
            const QString exec = QString::fromUtf8(line.trimmed());
            if (exec.startsWith(QLatin1String("Exec="))) {
                const QString path = exec.mid(5).section(u' ', 0, 0);
                if (QFileInfo(path).isExecutable())
                    return path;
            }
        }
    }
    for (const QString &path : { QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
             QStringLiteral("/usr/lib/at-spi2-core/at-spi-bus-launcher") })
        if (QFileInfo(path).isExecutable())
            return path;
    return {};
}

// Polls until `done` holds, running the event loop in between (the panel's side of the tray
// item answers from there).
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (done())
            return true;
        QTest::qWait(250);
    }
    return done();
}

QString tail(const QString &path, int lines = 40)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no %1)").arg(path);
    QStringList all = QString::fromUtf8(file.readAll()).split(u'\n');
    if (all.size() > lines)
        all = all.mid(all.size() - lines);
    return all.join(u'\n');
}

// A program run in one side through `run-netns.sh --in`. nsenter forks to enter the side's
// process namespace and passes no signals on, so the program itself is found (nsenter's child)
// and signalled; nsenter then exits with its status.
class InSide
{
public:
    InSide() = default;
    InSide(const InSide &) = delete;
    InSide &operator=(const InSide &) = delete;
    ~InSide() { stop(5000); }

    bool start(
        const QString &side, const QProcessEnvironment &environment, const QStringList &command, const QString &logFile)
    {
        QProcessEnvironment withRig = environment;
        const QProcessEnvironment outside = QProcessEnvironment::systemEnvironment();
        withRig.insert(QStringLiteral("ZY_NETNS_DIR"), outside.value(QStringLiteral("ZY_NETNS_DIR")));
        if (!withRig.contains(QStringLiteral("PATH")))
            withRig.insert(QStringLiteral("PATH"), outside.value(QStringLiteral("PATH")));
        m_process.setProcessEnvironment(withRig);
        // Both channels into one file; a program started again adds to it.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(logFile, QIODevice::Append);
        m_process.start(qEnvironmentVariable("ZY_NETNS_RIG"), QStringList { QStringLiteral("--in"), side } + command);
        return m_process.waitForStarted(10000);
    }

    bool running() const { return m_process.state() != QProcess::NotRunning; }

    // The program's process id out here; 0 until nsenter has forked it.
    pid_t pid() const
    {
        if (!running())
            return 0;
        const QString outer = QString::number(m_process.processId());
        // Before its exec the rig's bash may have children of its own (command substitutions).
        if (!QFileInfo(QStringLiteral("/proc/") + outer + QStringLiteral("/exe"))
                 .symLinkTarget()
                 .endsWith(QLatin1String("/nsenter")))
            return 0;
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(outer));
        if (!children.open(QIODevice::ReadOnly))
            return 0;
        return pid_t(children.readAll().trimmed().split(' ').value(0).toInt());
    }

    // Asks the program to end (SIGTERM) and waits; true when it ended by itself with status 0.
    bool stop(int timeoutMs)
    {
        if (!running())
            return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        QDeadlineTimer deadline(timeoutMs);
        pid_t child = 0;
        while (running() && !(child = pid()) && !deadline.hasExpired())
            QThread::msleep(20);
        if (child > 0)
            ::kill(child, SIGTERM);
        if (m_process.waitForFinished(int(qMax<qint64>(1, deadline.remainingTime()))))
            return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        if ((child = pid()) > 0)
            ::kill(child, SIGKILL);
        m_process.kill();
        m_process.waitForFinished(5000);
        return false;
    }

    QString status() const
    {
        if (running())
            return QStringLiteral("running");
        return m_process.exitStatus() == QProcess::NormalExit
            ? QStringLiteral("exited with %1").arg(m_process.exitCode())
            : QStringLiteral("crashed");
    }

private:
    QProcess m_process;
};

// A screen reader's view of one session: the accessibility bus that session bus names, read
// with AT-SPI calls of its own.
class Accessibility
{
public:
    struct Node
    {
        QString service;
        QString path;
        QString name;
    };

    explicit Accessibility(const QString &connectionName)
        : m_name(connectionName)
    { }
    ~Accessibility()
    {
        QDBusConnection::disconnectFromBus(m_name);
        QDBusConnection::disconnectFromBus(m_name + QStringLiteral("-session"));
    }

    // Asks the session bus for the accessibility bus (which starts it) and connects to it.
    bool connect(const QString &sessionAddress, QString *why)
    {
        QDBusConnection session = QDBusConnection::connectToBus(sessionAddress, m_name + QStringLiteral("-session"));
        const QDBusMessage reply = session.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, stepMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            *why = QStringLiteral("no accessibility bus: ") + reply.errorMessage();
            return false;
        }
        m_bus = QDBusConnection::connectToBus(reply.arguments().constFirst().toString(), m_name);
        if (!m_bus.isConnected())
            *why = QStringLiteral("cannot reach the accessibility bus at ") + reply.arguments().constFirst().toString();
        return m_bus.isConnected();
    }

    // How long one call may wait for its answer.
    void setCallTimeout(int timeoutMs) { m_callTimeoutMs = timeoutMs; }

    // Everything on screen in every application of the session, in tree order.
    QList<Node> shown()
    {
        QList<Node> nodes;
        QList<Node> applications = children(
            { QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root"), {} });
        for (const Node &application : std::as_const(applications))
            walk(application, &nodes, 0);
        return nodes;
    }

    // The first shown node with that name.
    std::optional<Node> find(const QString &name)
    {
        return findIf([&](const Node &node) { return node.name == name; });
    }
    std::optional<Node> findIf(const std::function<bool(const Node &)> &matches)
    {
        for (const Node &node : shown())
            if (matches(node))
                return node;
        return std::nullopt;
    }

    // The button's "Press" action, as a screen reader's user would press it.
    bool press(const Node &node)
    {
        const QDBusMessage actions = call(node, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetActions"));
        int index = 0;
        if (actions.type() == QDBusMessage::ReplyMessage && !actions.arguments().isEmpty()) {
            const QDBusArgument list = actions.arguments().constFirst().value<QDBusArgument>();
            list.beginArray();
            for (int i = 0; !list.atEnd(); ++i) {
                QString name, description, keys;
                list.beginStructure();
                list >> name >> description >> keys;
                list.endStructure();
                if (name.compare(QLatin1String("press"), Qt::CaseInsensitive) == 0)
                    index = i;
            }
            list.endArray();
        }
        const QDBusMessage done
            = call(node, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), { index });
        return done.type() == QDBusMessage::ReplyMessage && !done.arguments().isEmpty()
            && done.arguments().constFirst().toBool();
    }

    // Types one character after another at the end of a text field.
    bool type(const Node &node, const QString &text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QDBusMessage done = call(node, QStringLiteral("org.a11y.atspi.EditableText"),
                QStringLiteral("InsertText"), { int(i), QString(text.at(i)), 1 });
            if (done.type() != QDBusMessage::ReplyMessage || done.arguments().isEmpty()
                || !done.arguments().constFirst().toBool())
                return false;
        }
        return true;
    }

private:
    QDBusMessage call(
        const Node &node, const QString &interface, const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
        message.setArguments(arguments);
        return m_bus.call(message, QDBus::Block, m_callTimeoutMs);
    }

    QList<Node> children(const Node &node)
    {
        QList<Node> found;
        const QDBusMessage reply
            = call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return found;
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Node child;
            QDBusObjectPath path;
            list.beginStructure();
            list >> child.service >> path;
            list.endStructure();
            child.path = path.path();
            found.append(child);
        }
        list.endArray();
        return found;
    }

    bool showing(const Node &node)
    {
        constexpr uint stateShowing = 25;
        const QDBusMessage reply = call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        const QList<uint> words = qdbus_cast<QList<uint>>(reply.arguments().constFirst());
        return !words.isEmpty() && (words.constFirst() & (1u << stateShowing));
    }

    QString name(const Node &node)
    {
        const QDBusMessage reply = call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
            { QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name") });
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toString();
    }

    // Only what is on screen: a hidden widget's children are hidden too.
    void walk(const Node &parent, QList<Node> *nodes, int depth)
    {
        if (depth > 40)
            return;
        for (Node child : children(parent)) {
            if (child.path == parent.path && child.service == parent.service)
                continue;
            if (!showing(child))
                continue;
            child.name = name(child);
            nodes->append(child);
            walk(child, nodes, depth + 1);
        }
    }

    QString m_name;
    QDBusConnection m_bus { QString() };
    int m_callTimeoutMs = stepMs;
};

// One side: a session bus, the panel on it, and a zy with its own home and display.
class Side
{
public:
    Side(const QString &side, const QString &buddyName, const QString &display)
        : m_side(side)
        , m_buddyName(buddyName)
        , m_home(QString())
        , m_accessibility(QStringLiteral("zy-two-programs-atspi-") + side)
    {
        m_busAddress = QStringLiteral("unix:path=") + m_home.path(QStringLiteral("bus"));
        m_home.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        m_home.environment.insert(QStringLiteral("DISPLAY"), display);
        // Qt serves its widgets to the accessibility bus whether or not a screen reader asked.
        m_home.environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }
    Side(const Side &) = delete;
    Side &operator=(const Side &) = delete;

    ~Side()
    {
        m_menu.reset();
        stopProgram();
        m_panel.reset();
        m_bus.stop(5000);
    }

    // The session bus (with only the accessibility bus to start on demand), the panel and the
    // accessibility client; then the program. An empty answer when all is up, else what is not.
    QString start()
    {
        const QString launcher = atspiLauncher();
        QDir(m_home.dir.path()).mkpath(QStringLiteral("services"));
        QFile service(m_home.path(QStringLiteral("services/org.a11y.Bus.service")));
        if (!service.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write ") + service.fileName();
        service.write("[D-BUS Service]\nName=org.a11y.Bus\nExec=" + QFile::encodeName(launcher) + '\n');
        service.close();
        QFile config(m_home.path(QStringLiteral("session.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write ") + config.fileName();
        config.write(
            QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n"
                           "  <type>session</type>\n"
                           "  <listen>%1</listen>\n"
                           "  <auth>EXTERNAL</auth>\n"
                           "  <servicedir>%2</servicedir>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n")
                .arg(m_busAddress, m_home.path(QStringLiteral("services")))
                .toUtf8());
        config.close();

        // In the side, so that what it starts (the accessibility bus and its registry) lives and
        // ends with the side; the sockets are files out here, which both ends reach.
        if (!m_bus.start(m_side, m_home.environment,
                inRuntime({ QStringLiteral("dbus-daemon"),
                    QStringLiteral("--config-file=") + m_home.path(QStringLiteral("session.conf")),
                    QStringLiteral("--nofork"), QStringLiteral("--nopidfile") }),
                m_home.path(QStringLiteral("bus.log"))))
            return QStringLiteral("dbus-daemon did not start");
        if (!waitUntil(
                [&] {
                    const QString name = QStringLiteral("zy-two-programs-probe-") + m_side;
                    const bool up = QDBusConnection::connectToBus(m_busAddress, name).isConnected();
                    QDBusConnection::disconnectFromBus(name);
                    return up || !m_bus.running();
                },
                startMs)
            || !m_bus.running())
            return QStringLiteral("the session bus did not come up (%1)").arg(m_bus.status());

        m_panel = std::make_unique<FakeStatusNotifierHost>();
        if (!m_panel->start(m_busAddress))
            return QStringLiteral("the panel could not take the watcher's name");
        // Before the program: Qt's bridge waits for the accessibility bus rather than start it.
        QString why;
        if (!m_accessibility.connect(m_busAddress, &why))
            return why;

        QDir().mkpath(m_home.path(QStringLiteral("config/Zy")));
        {
            UserDefaults defaults(m_home.path(QStringLiteral("config/Zy/settings.json")));
            SettingsStore settings(defaults);
            settings.setHasOnboarded(true);
            settings.setBuddiesEnabled(true);
            settings.setBuddyName(m_buddyName);
        }
        return startProgram() ? QString() : QStringLiteral("zy did not start");
    }

    // The buddies page through the tray item's menu, as a panel shows it.
    QString openBuddies()
    {
        const auto registered = [&] {
            return waitUntil([&] { return !m_panel->registrations().isEmpty() || !m_program.running(); }, startMs)
                && m_program.running();
        };
        if (!registered() && m_program.running()) {
            // The program asks whether a panel is there once, at its start, and gives the answer
            // a third of a second; a machine busy enough to miss that gets the X11 tray icon,
            // which no panel here takes. The next start asks again.
            std::fprintf(
                stderr, "side %s: no tray item after %d s, starting zy again\n", qPrintable(m_side), startMs / 1000);
            m_program.stop(30000);
            if (!startProgram())
                return QStringLiteral("zy did not start again");
            registered();
        }
        if (!m_program.running())
            return QStringLiteral("zy ended: ") + m_program.status();
        if (m_panel->registrations().isEmpty())
            return QStringLiteral("the tray item never registered with the panel");
        m_item = m_panel->registrations().constFirst();
        if (!m_menu) {
            m_menu = std::make_unique<FakeDBusMenuHost>();
            // The program answers from its main thread, which its own start may hold for seconds.
            m_menu->setCallTimeout(stepMs);
            if (!m_menu->start(m_busAddress, m_item))
                return QStringLiteral("cannot reach the tray item's menu");
        }
        QString error;
        const FakeDBusMenuHost::Item root = m_menu->layout(0, -1, {}, nullptr, &error);
        for (const FakeDBusMenuHost::Item &item : root.children) {
            if (item.properties.value(QStringLiteral("label")).toString() == QLatin1String("Buddies"))
                return m_menu->event(item.id, QStringLiteral("clicked"), &error) ? QString() : error;
        }
        return QStringLiteral("no \"Buddies\" in the tray menu ") + error;
    }

    // Waits for a shown node with that name, or for one `matches` accepts.
    std::optional<Accessibility::Node> waitFor(const QString &name, int timeoutMs = stepMs)
    {
        return waitFor([&](const Accessibility::Node &node) { return node.name == name; }, timeoutMs);
    }
    std::optional<Accessibility::Node> waitFor(
        const std::function<bool(const Accessibility::Node &)> &matches, int timeoutMs = stepMs)
    {
        std::optional<Accessibility::Node> found;
        waitUntil(
            [&] { return (found = m_accessibility.findIf(matches)).has_value() || !m_program.running(); }, timeoutMs);
        return found;
    }

    // Presses the shown button of that name once it is there. A list that is filled anew (the
    // rooms nearby) may replace the button between finding and pressing: it is found again.
    bool press(const QString &name)
    {
        return waitUntil(
                   [&] {
                       if (!m_program.running())
                           return true;
                       const std::optional<Accessibility::Node> button = m_accessibility.find(name);
                       return button && m_accessibility.press(*button);
                   },
                   stepMs)
            && m_program.running();
    }

    Accessibility &accessibility() { return m_accessibility; }
    bool running() const { return m_program.running(); }

    // The tray item's tool tip as the panel reads it.
    QString toolTip() { return m_item.isEmpty() ? QString() : m_panel->toolTip(m_item).description; }

    bool stopProgram() { return m_program.stop(30000); }

    // Everything the program wrote on its standard output and error.
    QString output() const
    {
        QFile file(log());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    bool startProgram() { return m_program.start(m_side, m_home.environment, inRuntime({ program }), log()); }

    QString diagnostics()
    {
        // A program that hangs answers nothing: a short wait for each call.
        m_accessibility.setCallTimeout(2000);
        QStringList names;
        for (const Accessibility::Node &node : m_accessibility.shown())
            if (!node.name.isEmpty())
                names << node.name;
        return QStringLiteral("--- side %1 (%2): zy %3; tray items %4, tool tip \"%5\"; on screen: %6\n"
                              "--- end of its output:\n%7\n--- end of its bus's:\n%8")
            .arg(m_side, m_buddyName, m_program.status(), m_panel ? m_panel->registrations().join(u' ') : QString(),
                toolTip(), names.join(QStringLiteral(" | ")), tail(log()),
                tail(m_home.path(QStringLiteral("bus.log")), 10));
    }

    // A file of this side's home.
    QString file(const QString &name) const { return m_home.path(name); }

private:
    QString log() const { return m_home.path(QStringLiteral("zy.log")); }

    // The rig gives every program the side's own runtime folder under its private /run; these
    // get the home's, which the test reaches too.
    QStringList inRuntime(const QStringList &command) const
    {
        return QStringList { QStringLiteral("env"),
            QStringLiteral("XDG_RUNTIME_DIR=") + m_home.path(QStringLiteral("run")) }
        + command;
    }

    QString m_side;
    QString m_buddyName;
    ProgramHome m_home;
    QString m_busAddress;
    InSide m_bus;
    InSide m_program;
    std::unique_ptr<FakeStatusNotifierHost> m_panel;
    std::unique_ptr<FakeDBusMenuHost> m_menu;
    QString m_item;
    Accessibility m_accessibility;
};

// Runs a command of the rig (`run-netns.sh --in SIDE ...`) to its end; its output, or "" when it
// failed.
std::optional<QString> inSide(const QString &side, const QStringList &command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(qEnvironmentVariable("ZY_NETNS_RIG"), QStringList { QStringLiteral("--in"), side } + command);
    if (!process.waitForFinished(stepMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(command.join(u' ')), process.readAll().constData());
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAll());
}

// The port zy listens on in side a: its room.
quint16 roomPort()
{
    const std::optional<QString> listening
        = inSide(QStringLiteral("a"), { QStringLiteral("ss"), QStringLiteral("-Hltnp") });
    for (const QString &line : listening.value_or(QString()).split(u'\n')) {
        if (!line.contains(QLatin1String("\"zy\"")))
            continue;
        const QString local = line.simplified().section(u' ', 3, 3);
        return quint16(local.section(u':', -1).toUInt());
    }
    return 0;
}

// Runs a worker of the test's own (a flood, bursts) until the helper is asked to end (SIGTERM or
// SIGINT). The worker's thread, made by start(), takes the mask: only this one waits for the signal.
template<typename Worker>
void runUntilAskedToEnd(Worker &worker)
{
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    worker.start();
    int signal = 0;
    sigwait(&ending, &signal);
    worker.stop();
}

// The flood helper: floods from the given addresses until it is asked to end (SIGTERM), then
// says how many connections it made. Arguments: KIND PORT TARGET PER_SECOND SOURCE...
int flood(int argc, char **argv)
{
    if (argc < 6)
        return 2;
    Flooder::Options options;
    options.kind = Flooder::Kind(std::atoi(argv[1]));
    options.port = quint16(std::atoi(argv[2]));
    options.target = QString::fromLatin1(argv[3]);
    options.perSecond = std::atoi(argv[4]);
    for (int i = 5; i < argc; ++i)
        options.sources.append(QString::fromLatin1(argv[i]));
    options.limitMs = 30 * 60 * 1000;
    Flooder flooder(options);
    runUntilAskedToEnd(flooder);
    std::printf("flood: %lld connections made of %lld started\n", static_cast<long long>(flooder.connected()),
        static_cast<long long>(flooder.started()));
    return 0;
}

// The burst helper: bursts of pairing hellos, one from each source every EVERY_MS, until it is
// asked to end (SIGTERM), then says how many it sent. Arguments: PORT TARGET EVERY_MS SOURCE...
int bursts(int argc, char **argv)
{
    if (argc < 5)
        return 2;
    PairingBursts::Options options;
    options.port = quint16(std::atoi(argv[1]));
    options.target = QString::fromLatin1(argv[2]);
    options.everyMs = std::atoi(argv[3]);
    for (int i = 4; i < argc; ++i)
        options.sources.append(QString::fromLatin1(argv[i]));
    options.limitMs = 30 * 60 * 1000;
    PairingBursts bursts(options);
    runUntilAskedToEnd(bursts);
    std::printf("bursts: %lld hellos sent in %lld bursts\n", static_cast<long long>(bursts.sent()),
        static_cast<long long>(bursts.bursts()));
    return 0;
}

// The look-alike helper: COUNT services of the buddy type carrying a room's id and name, each
// with a listener (all addresses, both IP versions) that never takes its connections, as a
// stranger's machine would advertise them; says when all are published, and withdraws them when
// asked to end (SIGTERM). Arguments: COUNT ID NAME.
int lookAlikes(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const int count = std::atoi(argv[1]);
    const QString id = QString::fromUtf8(argv[2]);
    const QString name = QString::fromUtf8(argv[3]);
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, std::min<rlim_t>(limit.rlim_max, rlim_t(count) + 1024));
    ::setrlimit(RLIMIT_NOFILE, &limit);
    QCoreApplication app(argc, argv);
    std::unique_ptr<ServiceDiscovery> discovery = ServiceDiscovery::create();
    std::vector<std::unique_ptr<ServiceAdvertisement>> adverts;
    std::vector<int> listeners;
    int published = 0;
    for (int i = 0; i < count; ++i) {
        const int listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int both = 0;
        ::setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &both, sizeof both);
        sockaddr_in6 where {};
        where.sin6_family = AF_INET6;
        where.sin6_addr = in6addr_any;
        socklen_t length = sizeof where;
        if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr *>(&where), sizeof where) != 0
            || ::listen(listener, 4) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&where), &length) != 0) {
            std::perror("look-alike listener");
            return 1;
        }
        listeners.push_back(listener);
        adverts.push_back(discovery->advertise(name + QStringLiteral(" (") + QString::number(i + 2) + QLatin1Char(')'),
            QStringLiteral("_zy-buddy._tcp"), ntohs(where.sin6_port),
            { { QStringLiteral("id"), id }, { QStringLiteral("name"), name }, { QStringLiteral("v"), QStringLiteral("2") } }));
        QObject::connect(adverts.back().get(), &ServiceAdvertisement::stateChanged, &app, [&](DiscoveryState state) {
            if (state == DiscoveryState::ready && ++published == count) {
                std::printf("look-alikes: %d published\n", count);
                std::fflush(stdout);
            }
        });
    }
    QTimer ended;
    QObject::connect(&ended, &QTimer::timeout, &app, [&] {
        timespec now {};
        if (sigtimedwait(&ending, nullptr, &now) > 0)
            app.quit();
    });
    ended.start(100);
    app.exec();
    adverts.clear();
    for (int listener : listeners)
        ::close(listener);
    return 0;
}

// The names of the buddy services side b's daemon has heard of (not resolved: resolving a
// thousand takes it longer than a step).
QSet<QString> heardInB()
{
    const std::optional<QString> found = inSide(
        QStringLiteral("b"), { QStringLiteral("avahi-browse"), QStringLiteral("-pt"), QStringLiteral("_zy-buddy._tcp") });
    QSet<QString> services;
    for (const QString &line : found.value_or(QString()).split(u'\n')) {
        const QStringList fields = line.split(u';');
        if (fields.size() >= 6 && fields.at(0) == QLatin1String("+"))
            services.insert(fields.at(3));
    }
    return services;
}

// The four digits of "Join code 1 2 3 4", the name the code's key caps are read by.
QString codeFrom(const QString &accessibleName)
{
    static const QRegularExpression spoken(QStringLiteral("^Join code ((?:\\d ){3}\\d)$"));
    const QRegularExpressionMatch match = spoken.match(accessibleName);
    return match.hasMatch() ? match.captured(1).remove(u' ') : QString();
}

} // namespace

class TestBuddiesTwoPrograms : public QObject
{
    Q_OBJECT

private slots:
    void hostAndGuestMeetAcrossTheNetwork()
    {
        Side ana(QStringLiteral("a"), QStringLiteral("Ana"), qEnvironmentVariable(displayAVariable));
        Side ben(QStringLiteral("b"), QStringLiteral("Ben"), qEnvironmentVariable("DISPLAY"));
        // On a failure, what both showed and said, before either is stopped.
        const auto report = qScopeGuard([&] {
            if (QTest::currentTestFailed())
                std::fprintf(stderr, "%s\n%s\n", qPrintable(ana.diagnostics()), qPrintable(ben.diagnostics()));
        });
        QString problem = ana.start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        problem = ben.start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        problem = ana.openBuddies();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        problem = ben.openBuddies();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        // Ana opens a room; the code is on her screen only.
        QVERIFY(ana.press(QStringLiteral("Open a room")));
        const auto codeCaps
            = ana.waitFor([](const Accessibility::Node &node) { return !codeFrom(node.name).isEmpty(); });
        QVERIFY(codeCaps);
        const QString code = codeFrom(codeCaps->name);

        // Ben's lobby lists her room, found through the two avahi-daemons; it needs the code.
        QVERIFY(ben.waitFor(QStringLiteral("Ana's room"), discoveryMs));
        QVERIFY(ben.waitFor(QStringLiteral("Needs their code")));
        QVERIFY(ben.press(QStringLiteral("Join\u2026")));
        const auto field = ben.waitFor(QStringLiteral("Join code"));
        QVERIFY(field);
        QVERIFY(ben.waitFor(QStringLiteral("Type the code on Ana's screen")));
        // Measuring (ZY_BUDDY_PAIRING_BURSTS=1): side b sends Ana's room a burst of pairing
        // hellos every 1.003 s, two from each of four addresses and one from a fifth, never
        // answered, as another machine would; once Ana's room asks them to wait, Ben types the
        // code, and the test prints how long it took to be in (or what Ben read).
        std::unique_ptr<InSide> bursts;
        if (qEnvironmentVariableIntValue("ZY_BUDDY_PAIRING_BURSTS") == 1) {
            const quint16 port = roomPort();
            QVERIFY(port != 0);
            QVERIFY(inSide(QStringLiteral("a"),
                { QStringLiteral("ip"), QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("10.23.2.0/24"),
                    QStringLiteral("dev"), qEnvironmentVariable("ZY_NETNS_IF_A") }));
            QStringList sources;
            for (int i = 1; i <= 5; ++i) {
                const QString address = QStringLiteral("10.23.2.") + QString::number(i);
                QVERIFY(inSide(QStringLiteral("b"),
                    { QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("add"),
                        address + QStringLiteral("/32"), QStringLiteral("dev"),
                        qEnvironmentVariable("ZY_NETNS_IF_B") }));
                sources << address;
                if (i < 5)
                    sources << address;
            }
            bursts = std::make_unique<InSide>();
            QVERIFY(bursts->start(QStringLiteral("b"), QProcessEnvironment::systemEnvironment(),
                QStringList { QCoreApplication::applicationFilePath(), QStringLiteral("--bursts"),
                    QString::number(port), qEnvironmentVariable("ZY_NETNS_IPV4_A"), QStringLiteral("1003") }
                    + sources,
                QDir::temp().filePath(
                    QStringLiteral("zy-bursts-") + QString::number(::getpid()) + QStringLiteral(".log"))));
            QVERIFY(ana.waitFor(
                [](const Accessibility::Node &node) { return node.name.endsWith(QLatin1String("until it stops.")); },
                30000));
            QTest::qWait(3000);
        }
        const auto typed = std::chrono::steady_clock::now();
        // The fourth digit sends the code.
        QVERIFY(ben.accessibility().type(*field, code));
        if (bursts) {
            const auto ended = [](const Accessibility::Node &node) {
                return node.name == QLatin1String("In Ana's room") || node.name.startsWith(QLatin1String("Ana's room "))
                    || node.name.startsWith(QLatin1String("Too many"));
            };
            const auto outcome = ben.waitFor(ended);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - typed).count();
            std::fprintf(stderr, "a first pairing under the 5-address burst: %s after %.2f s\n",
                qPrintable(outcome ? outcome->name : QStringLiteral("nothing")), seconds);
            QVERIFY(bursts->stop(10000));
        }

        // In each other's room: Ben sees Ana as its host, Ana sees Ben.
        QVERIFY(ben.waitFor(QStringLiteral("In Ana's room")));
        QVERIFY(ben.waitFor(
            [](const Accessibility::Node &node) { return node.name.startsWith(QLatin1String("Ana, host, ")); }));
        QVERIFY(
            ana.waitFor([](const Accessibility::Node &node) { return node.name.startsWith(QLatin1String("Ben, ")); }));
        // And the tray item tells of the buddy beside its own eyes.
        QVERIFY2(waitUntil([&] { return ben.toolTip().contains(QLatin1String(". Buddies: ")); }, stepMs),
            qPrintable(ben.toolTip()));
        QVERIFY2(waitUntil([&] { return ana.toolTip().contains(QLatin1String(". Buddies: ")); }, stepMs),
            qPrintable(ana.toolTip()));

        // Ben leaves and comes back with one click: the key both ends derived at the pairing, in
        // a fresh exchange; no code is asked for.
        const auto benRow
            = [](const Accessibility::Node &node) { return node.name.startsWith(QLatin1String("Ben, ")); };
        QVERIFY(ben.press(QStringLiteral("Leave")));
        QVERIFY(waitUntil([&] { return !ana.accessibility().findIf(benRow).has_value(); }, stepMs));
        QVERIFY(ben.waitFor(QStringLiteral("Remembered, one click"), discoveryMs));
        QVERIFY(ben.press(QStringLiteral("Join")));
        QVERIFY(ben.waitFor(QStringLiteral("In Ana's room")));
        QVERIFY(ana.waitFor(benRow));

        // Measuring (ZY_BUDDY_FLOOD_REJOINS=1): Ben's one-click rejoin, three times, while side b
        // floods Ana's room as another machine would: from 64 IPv4 addresses, then from one
        // link-local address (sharing Ben's /64) at 80 connections a second.
        if (qEnvironmentVariableIntValue("ZY_BUDDY_FLOOD_REJOINS") == 1) {
            const quint16 port = roomPort();
            QVERIFY(port != 0);
            // 64 more addresses in b, which a reaches over the cable; one more link-local.
            QVERIFY(inSide(QStringLiteral("a"),
                { QStringLiteral("ip"), QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("10.23.1.0/24"),
                    QStringLiteral("dev"), qEnvironmentVariable("ZY_NETNS_IF_A") }));
            QStringList many;
            for (int i = 1; i <= 64; ++i) {
                const QString address = QStringLiteral("10.23.1.") + QString::number(i);
                QVERIFY(inSide(QStringLiteral("b"),
                    { QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("add"), address + QStringLiteral("/32"),
                        QStringLiteral("dev"), qEnvironmentVariable("ZY_NETNS_IF_B") }));
                many.append(address);
            }
            QVERIFY(inSide(QStringLiteral("b"),
                { QStringLiteral("ip"), QStringLiteral("-6"), QStringLiteral("addr"), QStringLiteral("add"),
                    QStringLiteral("fe80::23:c/64"), QStringLiteral("dev"), qEnvironmentVariable("ZY_NETNS_IF_B"),
                    QStringLiteral("nodad") }));
            const QString scope = QLatin1Char('%') + qEnvironmentVariable("ZY_NETNS_IF_B");
            struct Flood
            {
                const char *name;
                QString target;
                int perSecond;
                QStringList sources;
            };
            const QList<Flood> floods {
                { "64 IPv4 addresses, silent connections", qEnvironmentVariable("ZY_NETNS_IPV4_A"), 0, many },
                { "one link-local address, 80 silent connections a second",
                    qEnvironmentVariable("ZY_NETNS_LINK_LOCAL_A") + scope, 80,
                    { QStringLiteral("fe80::23:c") + scope } },
            };
            QList<int> ins;
            for (const Flood &flood : floods) {
                InSide flooder;
                const QStringList arguments { QString::number(int(Flooder::Kind::silent)), QString::number(port),
                    flood.target, QString::number(flood.perSecond) };
                QVERIFY(flooder.start(QStringLiteral("b"), QProcessEnvironment::systemEnvironment(),
                    QStringList { QCoreApplication::applicationFilePath(), QStringLiteral("--flood") }
                        + arguments + flood.sources,
                    QDir::temp().filePath(QStringLiteral("zy-flood-") + QString::number(::getpid()) + QStringLiteral(".log"))));
                QTest::qWait(3000);
                QStringList times;
                int in = 0;
                for (int round = 0; round < 3; ++round) {
                    if (ben.accessibility().find(QStringLiteral("Leave"))) {
                        QVERIFY(ben.press(QStringLiteral("Leave")));
                        QVERIFY(waitUntil([&] { return !ana.accessibility().findIf(benRow).has_value(); }, stepMs));
                    }
                    QVERIFY(ben.waitFor(QStringLiteral("Remembered, one click"), discoveryMs));
                    // In, or a line saying why not.
                    const auto ended = [](const Accessibility::Node &node) {
                        return node.name == QLatin1String("In Ana's room")
                            || node.name.startsWith(QLatin1String("Ana's room "))
                            || node.name.startsWith(QLatin1String("Couldn't reach"));
                    };
                    const bool lineBefore = ben.accessibility().findIf(ended).has_value();
                    const auto clicked = std::chrono::steady_clock::now();
                    QVERIFY(ben.press(QStringLiteral("Join")));
                    // The join clears the last round's line first.
                    if (lineBefore)
                        waitUntil([&] { return !ben.accessibility().findIf(ended).has_value(); }, 3000);
                    const auto outcome = ben.waitFor(ended);
                    const double seconds
                        = std::chrono::duration<double>(std::chrono::steady_clock::now() - clicked).count();
                    const bool joined = outcome && outcome->name == QLatin1String("In Ana's room");
                    in += joined ? 1 : 0;
                    times.append(QString::number(seconds, 'f', 1) + QStringLiteral(" s")
                        + (joined ? QString() : QStringLiteral(" (\"") + (outcome ? outcome->name : QString()) + QStringLiteral("\")")));
                }
                QVERIFY(flooder.stop(10000));
                std::fprintf(stderr, "rejoins under a flood from %s: %d of 3 in, %s\n", flood.name, in,
                    qPrintable(times.join(QStringLiteral(", "))));
                ins.append(in);
            }
            // Each one gets in every time.
            QCOMPARE(ins, (QList<int> { 3, 3 }));
        }

        // Measuring (ZY_BUDDY_LOOKALIKE_REJOINS=45,1000): Ben's one-click rejoin, three times, past
        // that many silent look-alikes that side b advertises with Ana's id and name while her
        // room is closed, so they are listed before it when she opens it again (on a new port).
        const QStringList crowds = qEnvironmentVariable("ZY_BUDDY_LOOKALIKE_REJOINS").split(u',', Qt::SkipEmptyParts);
        for (const QString &crowd : crowds) {
            if (ben.accessibility().find(QStringLiteral("Leave"))) {
                QVERIFY(ben.press(QStringLiteral("Leave")));
                QVERIFY(waitUntil([&] { return !ana.accessibility().findIf(benRow).has_value(); }, stepMs));
            }
            QVERIFY(ana.press(QStringLiteral("Close room")));
            QVERIFY(ana.waitFor(QStringLiteral("Open a room")));
            QVERIFY(waitUntil([] { return !heardInB().contains(QStringLiteral("Ana")); }, discoveryMs));
            // Ana's id, as Ben remembers it.
            QFile remembered(ben.file(QStringLiteral("data/Zy/buddies.json")));
            QVERIFY(remembered.open(QIODevice::ReadOnly));
            const QString anaID = QJsonDocument::fromJson(remembered.readAll()).array().at(0).toObject().value(QStringLiteral("id")).toString();
            QVERIFY(!anaID.isEmpty());
            InSide stranger;
            const QString strangerLog = QDir::temp().filePath(QStringLiteral("zy-look-alikes-") + QString::number(::getpid()) + QStringLiteral(".log"));
            QFile::remove(strangerLog);
            QVERIFY(stranger.start(QStringLiteral("b"), QProcessEnvironment::systemEnvironment(),
                { QCoreApplication::applicationFilePath(), QStringLiteral("--look-alikes"), crowd, anaID, QStringLiteral("Ana") },
                strangerLog));
            const int count = crowd.toInt();
            QElapsedTimer published;
            published.start();
            QVERIFY2(waitUntil([&] { return heardInB().size() >= count; }, 600 * 1000),
                qPrintable(QString::number(heardInB().size())));
            std::fprintf(stderr, "%d look-alikes heard in side b after %.1f s\n", count, published.elapsed() / 1000.0);
            QVERIFY(ben.waitFor(QStringLiteral("Ana's room"), discoveryMs));
            // Ben's program resolves them through its own browser, which the test cannot read: a
            // measurement, not run by default, so it gives it as long as side b's daemon took, at
            // least 5 s.
            QTest::qWait(int(std::max<qint64>(5000, published.elapsed())));
            QVERIFY(ana.press(QStringLiteral("Open a room")));
            QVERIFY(ana.waitFor([](const Accessibility::Node &node) { return !codeFrom(node.name).isEmpty(); }));
            QVERIFY(waitUntil([] { return heardInB().contains(QStringLiteral("Ana")); }, discoveryMs));
            // And Ana's room, listed last.
            QTest::qWait(2000);
            QStringList times;
            int in = 0;
            for (int round = 0; round < 3; ++round) {
                if (ben.accessibility().find(QStringLiteral("Leave"))) {
                    QVERIFY(ben.press(QStringLiteral("Leave")));
                    QVERIFY(waitUntil([&] { return !ana.accessibility().findIf(benRow).has_value(); }, stepMs));
                }
                QVERIFY(ben.waitFor(
                    QStringLiteral("A look-alike room is nearby, one click joins only the real one"), discoveryMs));
                const auto ended = [](const Accessibility::Node &node) {
                    return node.name == QLatin1String("In Ana's room") || node.name.startsWith(QLatin1String("Ana's room "))
                        || node.name.startsWith(QLatin1String("Couldn't reach"));
                };
                const bool lineBefore = ben.accessibility().findIf(ended).has_value();
                const auto clicked = std::chrono::steady_clock::now();
                QVERIFY(ben.press(QStringLiteral("Join")));
                if (lineBefore)
                    waitUntil([&] { return !ben.accessibility().findIf(ended).has_value(); }, 3000);
                const auto outcome = ben.waitFor(ended);
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - clicked).count();
                const bool joined = outcome && outcome->name == QLatin1String("In Ana's room");
                in += joined ? 1 : 0;
                times.append(QString::number(seconds, 'f', 2) + QStringLiteral(" s")
                    + (joined ? QString() : QStringLiteral(" (\"") + (outcome ? outcome->name : QString()) + QStringLiteral("\")")));
            }
            QVERIFY(stranger.stop(30000));
            std::fprintf(stderr, "rejoins past %d look-alikes listed first: %d of 3 in, %s\n", count, in,
                qPrintable(times.join(QStringLiteral(", "))));
            QCOMPARE(in, 3);
        }

        // The code is a secret between the two screens: neither program wrote it anywhere.
        const QRegularExpression codeAlone(QStringLiteral("\\b") + code + QStringLiteral("\\b"));
        QVERIFY2(!ana.output().contains(codeAlone), qPrintable(ana.output()));
        QVERIFY2(!ben.output().contains(codeAlone), qPrintable(ben.output()));

        // Both end cleanly while in the room.
        QVERIFY(ben.stopProgram());
        QVERIFY(ana.stopProgram());
    }
};

int main(int argc, char *argv[])
{
    const auto self = []() -> QByteArray {
        char path[4096] = {};
        const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
        return length > 0 ? QByteArray(path, length) : QByteArray();
    };
    const auto execute = [&](std::vector<QByteArray> command, int from) {
        for (int i = from; i < argc; ++i)
            command.emplace_back(argv[i]);
        std::vector<char *> arguments;
        for (QByteArray &word : command)
            arguments.push_back(word.data());
        arguments.push_back(nullptr);
        ::execvp(arguments.front(), arguments.data());
        std::perror("exec");
        return 1;
    };

    if (argc > 1 && std::strcmp(argv[1], "--flood") == 0)
        return flood(argc - 1, argv + 1);
    if (argc > 1 && std::strcmp(argv[1], "--bursts") == 0)
        return bursts(argc - 1, argv + 1);
    if (argc > 1 && std::strcmp(argv[1], "--look-alikes") == 0)
        return lookAlikes(argc - 1, argv + 1);
    if (argc > 1 && std::strcmp(argv[1], secondDisplay) == 0) {
        // Under the first run-x11.sh: its display is side a's; the second run-x11.sh gives b's.
        // Ends with the first, which then takes its display down.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        qputenv(displayAVariable, qgetenv("DISPLAY"));
        return execute({ "bash", x11Rig, self() }, 2);
    }
    if (qEnvironmentVariableIsEmpty("ZY_NETNS_RIG")) {
        QStringList missing;
        if (!QFileInfo(program).isExecutable())
            missing << QStringLiteral("zy (not built)");
        for (const char *tool : { "dbus-daemon", "Xvfb", "openbox", "xprop" })
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                missing << QString::fromLatin1(tool);
        if (atspiLauncher().isEmpty())
            missing << QStringLiteral("at-spi-bus-launcher (package at-spi2-core)");
        if (!missing.isEmpty()) {
            std::fprintf(stderr, "TestBuddiesTwoPrograms: skipped, needs %s\n", qPrintable(missing.join(u' ')));
            return 77;
        }
        // Again, inside the rigs: the namespaces, then a display for each side.
        return execute({ "bash", netnsRig, "bash", x11Rig, self(), secondDisplay }, 1);
    }
    // Under the second run-x11.sh; ends with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    QCoreApplication app(argc, argv);
    TestBuddiesTwoPrograms test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestBuddiesTwoPrograms.moc"
