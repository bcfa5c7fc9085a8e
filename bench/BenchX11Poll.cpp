// What one activity poll costs against a real X server: the window in front, its title and the
// idle times, as the engine's tick asks for them. The X server's events keep the answers up to
// date, so while the same window stays in front with the same title a poll sends nothing; a new
// title is read in one round trip, a window switch in two (the active window, then the window
// whole), and a window seen for the first time is read whole and its application resolved.
// Each case reports per poll the requests sent, the round trips and how often the thread
// blocked again for an answer that came in pieces. The changes are made by a second client
// between polls, outside the timing; the switch is also measured one request at a time (the
// slow way the pipelined reading is checked against).
//
// It needs an X display with a window manager; the script gives it a private one:
//
//   tests/e2e/run-x11.sh build/bench/BenchX11Poll
//
// Without a display it says so and exits with 0.
#include "platform/DesktopEntries.h"
#include "platform/linux/FrontWindowX11.h"
#include "platform/linux/IdleMonitorX11.h"
#include "platform/linux/LinuxSession.h"
#include "platform/linux/TrustX11.h"
#include "platform/linux/XConnection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

std::shared_ptr<XConnection> x;
std::shared_ptr<DesktopEntries> entries;
FrontWindowX11 *front = nullptr;
IdleMonitorX11 *idle = nullptr;
// The other client, which switches windows and changes titles as a window manager and a program
// would.
xcb_connection_t *other = nullptr;
std::array<xcb_window_t, 2> windows {};

xcb_atom_t intern(const char *name)
{
    XReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(other, xcb_intern_atom(other, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

// Until the server has carried out what `other` sent, and `x` has read the events that follow
// from it (the value given is what was read before).
void settle(quint64 eventsBefore)
{
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    const QDeadlineTimer deadline(1000);
    while (x->eventsRead() == eventsBefore && !deadline.hasExpired()) {
        x->readEvents();
        if (x->eventsRead() == eventsBefore)
            QThread::usleep(50);
    }
}

// Per poll, from the connection's counters, counted around the polls alone.
class Costs
{
public:
    void start()
    {
        m_requests -= x->requestsSent();
        m_roundTrips -= x->roundTrips();
        m_waits -= x->socketWaits();
    }
    void stop()
    {
        m_requests += x->requestsSent();
        m_roundTrips += x->roundTrips();
        m_waits += x->socketWaits();
    }
    void report(benchmark::State &state) const
    {
        const auto perPoll
            = [&](quint64 total) { return benchmark::Counter(double(total), benchmark::Counter::kAvgIterations); };
        state.counters["requests"] = perPoll(m_requests);
        state.counters["round_trips"] = perPoll(m_roundTrips);
        state.counters["extra_waits"] = perPoll(m_waits);
    }

private:
    quint64 m_requests = 0, m_roundTrips = 0, m_waits = 0;
};

void poll(bool oneAtATime = false)
{
    FrontWindowInfo info = oneAtATime ? front->currentOneRequestAtATime() : front->current();
    std::optional<double> sinceInput = idle->secondsSinceInput();
    std::optional<double> sinceKey = idle->secondsSinceKeyPress();
    benchmark::DoNotOptimize(info);
    benchmark::DoNotOptimize(sinceInput);
    benchmark::DoNotOptimize(sinceKey);
}

// Makes the window active as a window manager would, and lets the poll read it.
void makeActive(xcb_window_t window)
{
    static const xcb_atom_t active = intern("_NET_ACTIVE_WINDOW");
    const quint64 events = x->eventsRead();
    xcb_change_property(other, XCB_PROP_MODE_REPLACE, x->root(), active, XCB_ATOM_WINDOW, 32, 1, &window);
    settle(events);
}

void pollSteady(benchmark::State &state)
{
    poll();
    Costs costs;
    costs.start();
    for (auto _ : state)
        poll();
    costs.stop();
    costs.report(state);
}

// Another window is made active before each poll.
void pollWindowSwitch(benchmark::State &state)
{
    const bool oneAtATime = state.range(0) != 0;
    size_t next = 0;
    poll();
    Costs costs;
    for (auto _ : state) {
        state.PauseTiming();
        makeActive(windows[next]);
        next = 1 - next;
        state.ResumeTiming();
        costs.start();
        poll(oneAtATime);
        costs.stop();
    }
    costs.report(state);
}

// The window in front gets a new title before each poll. It is made active anew each time: a
// window that changes its properties many times a second for seconds is no longer followed.
void pollTitleChange(benchmark::State &state)
{
    const xcb_atom_t netWmName = intern("_NET_WM_NAME");
    const xcb_atom_t utf8 = intern("UTF8_STRING");
    const xcb_window_t window = windows[0];
    int n = 0;
    Costs costs;
    for (auto _ : state) {
        state.PauseTiming();
        makeActive(windows[1]);
        poll();
        makeActive(window);
        poll();
        const quint64 events = x->eventsRead();
        const QByteArray title = "Quarterly report " + QByteArray::number(++n) + ".ods - Spreadsheet";
        xcb_change_property(
            other, XCB_PROP_MODE_REPLACE, window, netWmName, utf8, 8, uint32_t(title.size()), title.constData());
        settle(events);
        state.ResumeTiming();
        costs.start();
        poll();
        costs.stop();
    }
    costs.report(state);
}

// A reader that has not seen the window yet reads it whole (its constructor reads once).
void pollFirstSight(benchmark::State &state)
{
    Costs costs;
    costs.start();
    for (auto _ : state) {
        FrontWindowX11 fresh(x, entries);
        FrontWindowInfo info = fresh.current();
        benchmark::DoNotOptimize(info);
    }
    costs.stop();
    costs.report(state);
}

BENCHMARK(pollSteady)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
// A change costs more outside the timing than inside: a fixed number of them.
BENCHMARK(pollTitleChange)->Unit(benchmark::kMicrosecond)->Iterations(100)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(pollWindowSwitch)
    ->ArgName("oneAtATime")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(100)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(pollFirstSight)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

// A window to be in front, titled as a document; its id once the window manager made it active.
xcb_window_t openWindow(QProcess &process, const QString &title)
{
    const quint64 before = front->current().windowId;
    process.start(QStringLiteral("xmessage"), { QStringLiteral("-title"), title, QStringLiteral("Zy poll benchmark") });
    process.waitForStarted(5000);
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        const quint64 now = front->current().windowId;
        if (now != 0 && now != before)
            return xcb_window_t(now);
        QThread::msleep(20);
    }
    return XCB_NONE;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("BenchX11Poll: skipped, no X display (run it as tests/e2e/run-x11.sh build/bench/BenchX11Poll)");
        return 0;
    }
    QCoreApplication app(argc, argv);
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    x = std::make_shared<XConnection>(LinuxSession::untrustedReason(environment).isEmpty());
    TrustX11 trust(x, environment);
    if (!trust.isTrusted()) {
        std::printf("BenchX11Poll: skipped, %s\n", qPrintable(trust.reason()));
        return 0;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xmessage")).isEmpty()) {
        std::puts("BenchX11Poll: skipped, needs xmessage for the windows in front");
        return 0;
    }
    other = xcb_connect(nullptr, nullptr);
    entries = std::make_shared<DesktopEntries>();
    FrontWindowX11 frontWindow(x, entries);
    IdleMonitorX11 idleMonitor(x);
    front = &frontWindow;
    idle = &idleMonitor;

    std::array<QProcess, 2> processes;
    windows[0] = openWindow(processes[0], QStringLiteral("Quarterly report.ods - Spreadsheet"));
    windows[1] = openWindow(processes[1], QStringLiteral("Inbox (3) - Mail"));
    const FrontWindowInfo info = frontWindow.current();
    std::printf("BenchX11Poll: windows %s (app \"%s\", title %s); idle times %s\n",
        windows[0] && windows[1] ? "found" : "missing: the polls find no window", qPrintable(info.appId),
        info.title ? "read" : "absent", x->followsIdle() ? "followed by alarms" : "asked each time");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (QProcess &process : processes) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
    }
    xcb_disconnect(other);
    front = nullptr;
    idle = nullptr;
    return 0;
}
