#pragma once

// A real browser for the browser end-to-end tests and benchmarks. Each test binary, when CTest
// starts it, runs itself again through run-browsers.sh (ZY_BROWSER_TEST_MAIN), which gives it a
// network namespace with loopback only, a private X display with openbox, a session bus with the
// accessibility bus switched on, and two test pages on 127.0.0.1 and localhost. BrowserRig then
// starts Chromium or Firefox with a fresh profile and every background service it has switched
// off, and ends all of the browser's processes when it goes.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class BrowserRig
{
public:
    enum class Browser { Chromium, Firefox };

    explicit BrowserRig(Browser browser);
    ~BrowserRig();
    BrowserRig(const BrowserRig &) = delete;
    BrowserRig &operator=(const BrowserRig &) = delete;

    // "chromium" or "firefox-esr": the program started, found on PATH.
    static QString program(Browser browser);
    static bool isInstalled(Browser browser);

    // Starts the browser with these addresses as tabs and waits until its window is mapped.
    // False (with failure() telling why, and what the display shows) when it ended first, spent
    // busyWithoutWindowMs of processor time or stood still for stillMs without a window, or
    // when `timeoutMs` passed.
    bool start(const QStringList &addresses, int timeoutMs = 180000);
    static constexpr qint64 busyWithoutWindowMs = 60000;
    static constexpr qint64 stillMs = 30000;

    Browser browser() const { return m_browser; }
    // The browser's main process: the one its windows name in _NET_WM_PID. 0 before start.
    qint64 pid() const;
    // The browser's top-level window; 0 before start() succeeded.
    quint64 window() const { return m_window; }
    // The profile folder, fresh for this browser and removed with it.
    QString profile() const;

    // The window's title now (the front tab's page title and the browser's name).
    QString title() const;
    // Waits until the window's title contains `part`.
    bool waitForTitle(const QString &part, int timeoutMs = 20000);

    // Brings the window to the front with the keyboard focus.
    bool activate();
    // Shows the n-th tab (from 1, up to 8) as the user would: Ctrl+n (Chromium) or Alt+n
    // (Firefox) typed into the window, which is brought to the front first.
    bool switchToTab(int number);
    // Switches to the n-th tab until the window's title contains `titlePart`: a browser that
    // has only just shown its window may miss the first keys.
    bool showTab(int number, const QString &titlePart, int timeoutMs = 20000);

    // Stops (SIGSTOP) and continues (SIGCONT) every process of the browser: a hung browser.
    bool pause();
    bool resume();

    // Asks the browser to quit (SIGTERM) and waits for all of its processes to go. True
    // when it went on its own within the time; false when it had to be killed.
    bool stop(int timeoutMs = 15000);
    bool isRunning() const;
    // The browser's processes still there: its process group, and the crash helpers that left
    // the group.
    QList<qint64> processes() const;

    // Why the last step failed, with the end of the browser's own log.
    QString failure() const { return m_failure; }
    QString logTail(int lines = 30) const;
    // Every window shown on the display: its id, the process it names and its title.
    static QString shownWindows();
    // The processor time all of the browser's processes have used, in ms.
    qint64 processorMs() const;

private:
    QStringList arguments(const QStringList &addresses) const;
    bool writeFirefoxProfile() const;
    void signalAll(int signal) const;
    bool fail(const QString &why);

    Browser m_browser;
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_process;
    qint64 m_group = 0;
    quint64 m_window = 0;
    QString m_failure;
};

namespace BrowserTest {

// Why the browser tests skip here (a tool missing, no namespace allowed); empty when they run.
QByteArray skipReason();

// Runs the test again through run-browsers.sh, unless it runs there already. Returns true with
// the exit status when main has nothing more to do.
bool handOff(int argc, char **argv, int *status);

// The two test pages: on 127.0.0.1 and on localhost, two different hosts.
QString pageA();
QString pageB();
// The title each page shows.
QString titleA();
QString titleB();

// The accessibility bus's address, from the session bus; empty when there is none.
QString a11yBusAddress();
// The processes of the applications registered on the accessibility bus now.
QList<qint64> a11yApplicationPids();

// Runs a program with a time limit; its standard output when it exited with 0, else nothing.
std::optional<QByteArray> run(const QString &program, const QStringList &arguments, int timeoutMs = 5000);

} // namespace BrowserTest

// For a browser test: hands the run to run-browsers.sh (which exits with 77, a skip for CTest,
// where browsers cannot run), then runs the test object with a QCoreApplication.
#define ZY_BROWSER_TEST_MAIN(TestObject)                                                                               \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        int status = 0;                                                                                                \
        if (BrowserTest::handOff(argc, argv, &status))                                                                 \
            return status;                                                                                             \
        QCoreApplication app(argc, argv);                                                                              \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
