#include "X11TestSupport.h"

#include "BuildDir.h"
#include "e2e/ProgramHome.h"
#include "platform/Platform.h"
#include "platform/PrivateBus.h"
#include "platform/fake/FakeDBusMenuHost.h"
#include "platform/fake/FakeStatusNotifierHost.h"
#include "platform/linux/PanelWindowsX11.h"
#include "platform/linux/XConnection.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <utility>

// An X server that goes away while Zy runs: every facility answers "unknown" from then on,
// quickly, and the program goes on; Zy itself ends as Qt ends it, whatever window it had open,
// never with a crash.
class TestX11ServerLoss : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void answersUnknownOnceTheServerIsGone();
    void zyEndsWithoutACrashWhateverWindowIsOpen_data();
    void zyEndsWithoutACrashWhateverWindowIsOpen();

private:
    // Starts this test's own server and points DISPLAY at it; empty when it did not come up.
    QByteArray startServer();
    // At most `ms`, and no later than the run's end: a slow run fails at the wait that ran out
    // rather than at the test's time limit.
    int within(int ms) const { return int(std::min<qint64>(ms, m_run.remainingTime())); }

    QProcess m_server;
    X11Test::ServerFiles m_serverFiles;
    QByteArray m_savedDisplay;
    PrivateBus m_bus;
    // The run's own time: the test's time limit (which Qt Test is given too), less a margin for
    // the report and the clean-up.
    QDeadlineTimer m_run;
};

void TestX11ServerLoss::initTestCase()
{
    const int limitMs = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT");
    m_run.setRemainingTime(limitMs > 0 ? limitMs - 20 * 1000 : 280 * 1000);
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("needs Xvfb");
    m_savedDisplay = qgetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
}

void TestX11ServerLoss::cleanup()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.kill();
        m_server.waitForFinished(2000);
    }
    if (m_savedDisplay.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", m_savedDisplay);
    // Killed, the server could not remove its socket: the display is ours to tidy, so that no
    // later program takes a dead display for a live one.
    const X11Test::ServerFiles files = std::exchange(m_serverFiles, {});
    X11Test::removeServerLeftovers(files);
    QVERIFY(!X11Test::serverLeftSomething(files));
}

QByteArray TestX11ServerLoss::startServer()
{
    // A server of this test's own, told to write its display number on standard output.
    m_server.start(QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
            QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24") });
    if (!m_server.waitForStarted(within(30000)))
        return {};
    // The display's number, once the server is ready: a loaded machine may take a while.
    if (!QTest::qWaitFor([this] { return m_server.canReadLine(); }, within(60000)))
        return {};
    const QByteArray number = m_server.readLine().trimmed();
    if (number.isEmpty())
        return {};
    m_serverFiles = X11Test::serverFiles(number, m_server.processId());
    if (m_serverFiles.socket.isEmpty())
        return {};
    qputenv("DISPLAY", ":" + number);
    return number;
}

void TestX11ServerLoss::answersUnknownOnceTheServerIsGone()
{
    QVERIFY(!startServer().isEmpty());

    Platform platform = Platform::create();
    QVERIFY(platform.idleMonitor->secondsSinceInput());
    // No window manager runs on this server.
    QVERIFY(!platform.trust->isTrusted());

    m_server.kill();
    QVERIFY(m_server.waitForFinished(within(30000)));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^lost the X connection")));

    // Nothing is left to wait for: the server is gone, and its socket with it. A call that still
    // waited would wait as for a server slow to answer, the connection's reply time-out at the
    // least, in every round: the rounds are bounded by that, not by how fast a machine runs them.
    constexpr int rounds = 20;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        QCOMPARE(platform.frontWindow->current(), FrontWindowInfo());
        QVERIFY(!platform.idleMonitor->secondsSinceInput());
        QVERIFY(!platform.idleMonitor->secondsSinceKeyPress());
        QVERIFY(platform.frontWindow->clientList().isEmpty());
        QVERIFY(!platform.frontWindow->raise(0x200001));
        QVERIFY(!platform.appControl->closePolitely(QStringLiteral("firefox-esr"), 4242));
    }
    QVERIFY2(timer.elapsed() < rounds * XConnection::replyTimeoutMs, QByteArray::number(timer.elapsed()));
    QTest::qWait(50); // the event loop runs with the connection gone
}

namespace {

const QString program = buildDir() + QStringLiteral("/zy");

// What a command-line program printed, or empty when it failed.
QString output(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Zy's windows on the screen, by the process id Qt sets on each, and by name when one is given.
QStringList shownWindowsOf(qint64 pid, const QString &name = {})
{
    QStringList arguments { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
        QString::number(pid) };
    if (!name.isEmpty())
        arguments << QStringLiteral("--name") << name;
    return output(QStringLiteral("xdotool"), arguments).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A step of the way to a window that is no item of the tray menu: a compositor comes, so the
// next panel shown is made anew (its window destroyed and made again on another visual).
const QString compositorComes = QStringLiteral("(a compositor comes)");

bool compositorRuns()
{
    XConnection x(true, nullptr, false);
    return x.ensureConnected() && PanelWindowsX11(x.connection(), 0).compositing();
}

} // namespace

void TestX11ServerLoss::zyEndsWithoutACrashWhateverWindowIsOpen_data()
{
    // How each window is opened: zy's launch arguments, then `zy …` commands, then items of the
    // tray item's menu, clicked as a panel does; and how many of Zy's windows are shown then.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<QStringList>>("commands");
    QTest::addColumn<QStringList>("menuItems");
    QTest::addColumn<int>("windows");

    const QList<QStringList> none;
    QTest::newRow("no window") << QStringList() << none << QStringList() << 0;
    QTest::newRow("popover") << QStringList() << none << QStringList { QStringLiteral("Open ZU!") } << 1;
    QTest::newRow("settings") << QStringList() << none << QStringList { QStringLiteral("Settings…") } << 1;
    // A window of Qt's destroyed while Zy runs, after Settings was made: what Qt tears down at
    // the end then comes before what Zy made earlier.
    QTest::newRow("onboarding and settings, then the popover made anew")
        << QStringList { QStringLiteral("--onboarding") } << none
        << QStringList { QStringLiteral("Open ZU!"), QStringLiteral("Settings…"), compositorComes,
               QStringLiteral("Open ZU!") }
        << 3;
    QTest::newRow("onboarding") << QStringList { QStringLiteral("--onboarding") } << none << QStringList() << 1;
    QTest::newRow("quick capture") << QStringList() << none << QStringList { QStringLiteral("Throw it in the jar…") }
                                   << 1;
    QTest::newRow("jar") << QStringList() << none << QStringList { QStringLiteral("Distraction Jar") } << 1;
    QTest::newRow("today") << QStringList() << none << QStringList { QStringLiteral("Today's crimes") } << 1;
    QTest::newRow("plan") << QStringList() << none << QStringList { QStringLiteral("Today's plan") } << 1;
    QTest::newRow("buddies") << QStringList() << none << QStringList { QStringLiteral("Buddies") } << 1;
    // A thought waiting at a break brings up the jar's card.
    QTest::newRow("card") << QStringList()
                          << QList<QStringList> { { QStringLiteral("jar"), QStringLiteral("call the bank") },
                                 { QStringLiteral("break") } }
                          << QStringList() << 1;
    QTest::newRow("guest bubble") << QStringList { QStringLiteral("zy://paperclip") } << none << QStringList() << 1;
}

// The display ends (a logout, a dropped `ssh -X`) with one of Zy's windows open: Qt ends Zy with
// 1, and nothing of Zy's is torn down in a way that crashes on the way out.
void TestX11ServerLoss::zyEndsWithoutACrashWhateverWindowIsOpen()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<QStringList>, commands);
    QFETCH(QStringList, menuItems);
    QFETCH(int, windows);
    if (!QFileInfo(program).isExecutable())
        QSKIP("zy is not built");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool");
    if (m_bus.address().isEmpty() && !m_bus.start())
        QSKIP("needs dbus-daemon");

    const QByteArray number = startServer();
    QVERIFY(!number.isEmpty());
    FakeStatusNotifierHost panel;
    QVERIFY(panel.start(m_bus.address()));

    ProgramHome home(m_bus.address());
    home.writeSettings(true);
    {
        UserDefaults defaults(home.path(QStringLiteral("config/Zy/settings.json")));
        SettingsStore settings(defaults);
        settings.setStoredDailyPlan(true);
        settings.setStoredJarAtBreak(true);
    }
    QProcessEnvironment environment = home.environment;
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));

    QProcess zy;
    zy.setProcessEnvironment(environment);
    const auto stop = qScopeGuard([&zy] {
        if (zy.state() != QProcess::NotRunning) {
            zy.kill();
            zy.waitForFinished();
        }
    });
    QString errors;
    const auto said = [&] { return errors += QString::fromLocal8Bit(zy.readAllStandardError()); };
    // Its lock names it once it also owns the bus name that the commands call.
    const auto launch = [&] {
        zy.start(program, arguments);
        if (!zy.waitForStarted())
            return false;
        const QByteArray pid = QByteArray::number(zy.processId()) + '\n';
        return QTest::qWaitFor(
                   [&] {
                       QFile lock(home.path(QStringLiteral("data/Zy/zy.lock")));
                       return (lock.open(QIODevice::ReadOnly) && lock.readAll() == pid)
                           || zy.state() == QProcess::NotRunning;
                   },
                   within(60000))
            && zy.state() == QProcess::Running;
    };
    QVERIFY2(launch(), qPrintable(said()));

    for (const QStringList &command : commands) {
        QProcess run;
        run.setProcessEnvironment(home.environment);
        run.start(program, command);
        QVERIFY(run.waitForFinished(within(60000)));
        QVERIFY2(run.exitCode() == 0,
            qPrintable(command.join(QLatin1Char(' ')) + QStringLiteral(": ")
                + QString::fromLocal8Bit(run.readAllStandardError())));
    }

    QProcess compositor;
    const auto noCompositor = qScopeGuard([&compositor] {
        compositor.kill();
        compositor.waitForFinished();
    });
    for (const QString &menuItem : menuItems) {
        if (menuItem == compositorComes) {
            if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty())
                QSKIP("needs xcompmgr");
            // Once Settings is up and the popover has faded out: a panel on the screen keeps its
            // window. Settings is named after its pane.
            const int others = arguments.contains(QStringLiteral("--onboarding")) ? 2 : 1;
            QTRY_VERIFY_WITH_TIMEOUT(!shownWindowsOf(zy.processId(), QStringLiteral("General")).isEmpty()
                    && shownWindowsOf(zy.processId()).size() == others,
                within(30000));
            compositor.start(QStringLiteral("xcompmgr"), {});
            QVERIFY(compositor.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(compositorRuns(), within(30000));
            continue;
        }
        // Zy asks whether a panel is there once, as it starts, and waits a moment for the answer:
        // a machine busy enough to miss it gets an X11 tray icon, which no panel here takes. The
        // next start asks again.
        if (!QTest::qWaitFor([&] { return !panel.registrations().isEmpty(); }, within(30000))) {
            zy.terminate();
            QVERIFY(zy.waitForFinished(within(30000)));
            QVERIFY2(launch(), qPrintable(said()));
            QTRY_VERIFY_WITH_TIMEOUT(!panel.registrations().isEmpty(), within(30000));
        }
        FakeDBusMenuHost menu;
        // The menu is served by zy's main thread, which its own start may hold for seconds.
        menu.setCallTimeout(30000);
        QVERIFY(menu.start(m_bus.address(), panel.registrations().constLast()));
        QString error;
        const FakeDBusMenuHost::Item root = menu.layout(0, -1, {}, nullptr, &error);
        int id = -1;
        QStringList labels;
        for (const FakeDBusMenuHost::Item &item : root.children) {
            const QString label = item.properties.value(QStringLiteral("label")).toString();
            labels << label;
            if (label == menuItem)
                id = item.id;
        }
        QVERIFY2(id >= 0, qPrintable(labels.join(QStringLiteral(", ")) + QLatin1Char(' ') + error));
        QVERIFY2(menu.event(id, QStringLiteral("clicked"), &error), qPrintable(error));
    }

    QTRY_VERIFY2_WITH_TIMEOUT(shownWindowsOf(zy.processId()).size() >= windows || zy.state() != QProcess::Running,
        qPrintable(said()), within(60000));
    QVERIFY2(zy.state() == QProcess::Running, qPrintable(said()));

    m_server.terminate();
    QVERIFY(m_server.waitForFinished(within(30000)));
    QVERIFY2(zy.waitForFinished(within(60000)), qPrintable(said()));
    said();
    QVERIFY2(zy.exitStatus() == QProcess::NormalExit, qPrintable(QStringLiteral("crashed: ") + errors));
    QVERIFY2(zy.exitCode() == 1, qPrintable(QString::number(zy.exitCode()) + QLatin1Char(' ') + errors));
    // The sanitizers report what they found and end with 1 too.
    QVERIFY2(!errors.contains(QLatin1String("Sanitizer")) && !errors.contains(QLatin1String("runtime error")),
        qPrintable(errors));
}

QTEST_GUILESS_MAIN(TestX11ServerLoss)
#include "TestX11ServerLoss.moc"
