#pragma once

// Shared pieces of the X11 end-to-end tests. Each test binary, when CTest starts it, runs itself
// again through run-x11.sh, which gives it a private Xvfb display with openbox and stops both
// at the end. Without Xvfb the tests skip.

#include "X11TestWindow.h"

#include "platform/FrontWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace X11Test {

inline QByteArray skipReason()
{
    return qgetenv("ZY_X11_SKIP");
}

// Whether CI runs the test (CI set, and not to "false" or "0"). CI installs every package the
// install script lists, so a test that would skip for want of one of them fails there instead.
inline bool inCi()
{
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return !ci.isEmpty() && ci != "false" && ci != "0";
}

// Runs the window program, or hands the run over to run-x11.sh. Returns true with the exit
// status when main has nothing more to do.
inline bool handOff(int argc, char **argv, int *status)
{
    if (argc > 1 && std::strcmp(argv[1], "--test-window") == 0) {
        *status = X11TestWindow::run(argc, argv);
        return true;
    }
    if (qEnvironmentVariableIsSet("ZY_X11_E2E") || qEnvironmentVariableIsSet("ZY_X11_SKIP"))
        return false;
    const QString script = QStringLiteral(ZY_TEST_SOURCE_DIR "/e2e/run-x11.sh");
    QString missing;
    std::vector<const char *> tools { "Xvfb", "openbox", "xdotool", "xprop" };
    // A test that needs a system tray asks run-x11.sh for the tint2 panel.
    if (qgetenv("ZY_X11_TRAY") == "1")
        tools.push_back("tint2");
    for (const char *tool : tools) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing += QLatin1Char(' ') + QString::fromLatin1(tool);
    }
    if (!QFileInfo::exists(script))
        missing += QStringLiteral(" run-x11.sh");
    if (!missing.isEmpty()) {
        qputenv("ZY_X11_SKIP", ("needs" + missing).toLocal8Bit());
        return false;
    }
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const QByteArray scriptBytes = QFile::encodeName(script);
    std::vector<char *> arguments { const_cast<char *>("bash"), const_cast<char *>(scriptBytes.constData()) };
    arguments.push_back(length > 0 ? self : argv[0]);
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    ::execvp("bash", arguments.data());
    qputenv("ZY_X11_SKIP", "could not start run-x11.sh");
    return false;
}

// The socket and lock file of display `number`, where X servers keep them.
inline QString socketPath(const QByteArray &number)
{
    return QStringLiteral("/tmp/.X11-unix/X") + QString::fromLatin1(number);
}
inline QString lockPath(const QByteArray &number)
{
    return QStringLiteral("/tmp/.X") + QString::fromLatin1(number) + QStringLiteral("-lock");
}

// The process named by the lock file of display `number`; 0 without one.
inline qint64 lockOwner(const QByteArray &number)
{
    QFile lock(lockPath(number));
    if (!lock.open(QIODevice::ReadOnly))
        return 0;
    return lock.readAll().trimmed().toLongLong();
}

// Which socket file display `number` has: its inode and the moment it was made, to the
// nanosecond; empty without one. The inode alone is not enough: a socket made just after
// another was deleted may get its inode number, and another test's cleanup would then take
// this server's socket for its own dead one's.
inline QByteArray socketIdentity(const QByteArray &number)
{
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(socketPath(number)).constData(), &status) != 0)
        return {};
    return QByteArray::number(quint64(status.st_ino)) + ':' + QByteArray::number(qint64(status.st_ctim.tv_sec)) + '.'
        + QByteArray::number(qint64(status.st_ctim.tv_nsec));
}

// What an X server started by a test leaves on disk when it is killed outright: its socket and,
// started without -displayfd, a lock file naming it. Taken while the server runs.
struct ServerFiles
{
    QByteArray number;
    qint64 pid = 0;
    QByteArray socket;
};

inline ServerFiles serverFiles(const QByteArray &number, qint64 pid)
{
    return ServerFiles { number, pid, socketIdentity(number) };
}

// Removes what is left of that server. A server that has taken the number since keeps its
// files: its socket is another file and its lock names another process.
inline void removeServerLeftovers(const ServerFiles &files)
{
    if (files.number.isEmpty())
        return;
    if (!files.socket.isEmpty() && socketIdentity(files.number) == files.socket)
        QFile::remove(socketPath(files.number));
    if (files.pid > 0 && lockOwner(files.number) == files.pid)
        QFile::remove(lockPath(files.number));
}

// Whether something of that server is still on disk.
inline bool serverLeftSomething(const ServerFiles &files)
{
    return (!files.socket.isEmpty() && socketIdentity(files.number) == files.socket)
        || (files.pid > 0 && lockOwner(files.number) == files.pid);
}

// Runs a command of the X tools with a time limit, which a loaded machine may need most of;
// true when it exited with 0.
inline bool run(const QString &program, const QStringList &arguments, int timeoutMs = 30000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline bool xdotool(const QStringList &arguments)
{
    return run(QStringLiteral("xdotool"), arguments);
}

// The shown windows whose name matches the pattern, by id.
inline QStringList shownWindowsNamed(const QString &pattern)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern });
    if (!search.waitForFinished(5000)) {
        search.kill();
        search.waitForFinished();
        return {};
    }
    return QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Why a test that starts the built program cannot run here (no display of its own, or no
// program), or nothing.
inline QByteArray programSkipReason(const QString &program)
{
    if (!skipReason().isEmpty())
        return skipReason();
    if (!QFileInfo(program).isExecutable())
        return QByteArrayLiteral("zy is not built");
    return {};
}

inline bool activate(quint64 window)
{
    return xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window) });
}

// Activates the window and waits until the front-window layer sees it in front.
inline bool activateAndWait(FrontWindow &front, quint64 window)
{
    if (!activate(window))
        return false;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (front.current().windowId == window)
            return true;
        QTest::qWait(20);
    }
    return false;
}

// Where the X server has window `id` now: the top left of its inside, on the screen; none when
// there is no such window. Read on a connection of its own, so that it is the server's answer
// and not what a program was last told.
inline std::optional<QPoint> screenPosition(quint64 id)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    std::optional<QPoint> at;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_translate_coordinates_reply_t *reply
            = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, xcb_window_t(id), root, 0, 0), nullptr);
        if (reply)
            at = QPoint(reply->dst_x, reply->dst_y);
        std::free(reply);
    }
    xcb_disconnect(c);
    return at;
}

// Waits until `read` (a function giving a value that can be compared) gives the same answer
// throughout `stillMs`, as a window does once its window manager and its animation leave it
// alone; false when it is still changing after `timeoutMs`. `seen`, when given, gets the last
// answer, for the message of a failing check.
template <typename Read, typename Value = std::invoke_result_t<Read>>
inline bool waitUntilStill(Read read, Value *seen = nullptr, int stillMs = 300, int timeoutMs = 30000)
{
    const QDeadlineTimer deadline(timeoutMs);
    Value last = read();
    QDeadlineTimer still(stillMs);
    while (!deadline.hasExpired()) {
        QTest::qWait(50);
        Value now = read();
        if (!(now == last)) {
            last = std::move(now);
            still.setRemainingTime(stillMs);
        } else if (still.hasExpired()) {
            break;
        }
    }
    if (seen)
        *seen = last;
    return still.hasExpired();
}

// Writes "<dataHome>/applications/<fileName>" as an application desktop entry with `body`.
inline bool writeDesktopEntry(const QString &dataHome, const QString &fileName, const QByteArray &body)
{
    const QString folder = dataHome + QStringLiteral("/applications");
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("[Desktop Entry]\nType=Application\n" + body);
    return true;
}

// One window program run by the test; killed at the end if still there.
class TestWindow
{
public:
    TestWindow() = default;
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;
    ~TestWindow()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    bool open(const QString &title, const QString &instance, const QString &windowClass, const QStringList &extra = {})
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments(QStringList { QStringLiteral("--test-window"), QStringLiteral("--title"), title,
                                   QStringLiteral("--instance"), instance, QStringLiteral("--class"), windowClass }
            + extra);
        m_process.start();
        // The window's program is a Qt program: on a loaded machine it may take many seconds to
        // start and map its window. The wait ends as soon as it says so.
        if (!m_process.waitForStarted(startMs))
            return false;
        const QString line = waitForLine(QStringLiteral("window "), startMs);
        if (line.isEmpty())
            return false;
        id = line.section(QLatin1Char(' '), 1).toULongLong();
        pid = qint32(m_process.processId());
        if (extra.contains(QStringLiteral("--palette")))
            paletteId = waitForLine(QStringLiteral("palette "), startMs).section(QLatin1Char(' '), 1).toULongLong();
        return id != 0;
    }

    // The next line the program prints that starts with `prefix`; empty after the time limit.
    QString waitForLine(const QString &prefix, int timeoutMs = 30000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            if (m_process.state() == QProcess::NotRunning)
                return {};
            m_process.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(100, deadline.remainingTime()))));
        }
        return {};
    }

    bool waitForExit(int timeoutMs = 30000)
    {
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
    }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }

    // How long the window's program may take to start and show its window.
    static constexpr int startMs = 30000;

    quint64 id = 0;
    quint64 paletteId = 0;
    qint32 pid = 0;

private:
    QProcess m_process;
};

} // namespace X11Test

#define ZY_X11_TEST_MAIN(TestObject)                                                                                   \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        int status = 0;                                                                                                \
        if (X11Test::handOff(argc, argv, &status))                                                                     \
            return status;                                                                                             \
        QCoreApplication app(argc, argv);                                                                              \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

// For a test that shows widgets of its own on the X display, with a tint2 panel's system tray
// beside openbox. Qt draws on X (not offscreen) once under run-x11.sh. The session bus is made
// unreachable, so that Qt's tray icon never goes to a StatusNotifierItem host of the machine.
#define ZY_X11_TRAY_TEST_MAIN(TestObject)                                                                              \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        int status = 0;                                                                                                \
        qputenv("ZY_X11_TRAY", "1");                                                                                   \
        if (X11Test::handOff(argc, argv, &status))                                                                     \
            return status;                                                                                             \
        if (X11Test::skipReason().isEmpty())                                                                           \
            qputenv("QT_QPA_PLATFORM", "xcb");                                                                         \
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zy-no-bus");                                       \
        QApplication app(argc, argv);                                                                                  \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
