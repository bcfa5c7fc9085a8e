// What one activity poll costs against a real X server: the active window, its title and the
// idle time. While the same window stays in front that is one round trip; a window seen for the
// first time is read whole (both titles, the class and application hints, the pid) in a second
// one, and its application resolved. The reference sends one request at a time and waits for
// each answer. Beside the time, each reports per poll the requests sent, the round trips and how
// often the thread blocked again for an answer that came in pieces.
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

#include <cstdio>
#include <memory>

namespace {

std::shared_ptr<XConnection> x;
std::shared_ptr<DesktopEntries> entries;
FrontWindowX11 *front = nullptr;
IdleMonitorX11 *idle = nullptr;

// Per poll, from the connection's counters.
class Costs
{
public:
    Costs()
        : m_requests(x->requestsSent())
        , m_roundTrips(x->roundTrips())
        , m_waits(x->socketWaits())
    { }
    void report(benchmark::State &state) const
    {
        const auto perPoll = [&](quint64 now, quint64 before) {
            return benchmark::Counter(double(now - before), benchmark::Counter::kAvgIterations);
        };
        state.counters["requests"] = perPoll(x->requestsSent(), m_requests);
        state.counters["round_trips"] = perPoll(x->roundTrips(), m_roundTrips);
        state.counters["extra_waits"] = perPoll(x->socketWaits(), m_waits);
    }

private:
    quint64 m_requests, m_roundTrips, m_waits;
};

void pollSameWindow(benchmark::State &state)
{
    const Costs costs;
    for (auto _ : state) {
        FrontWindowInfo info = front->current();
        std::optional<double> seconds = idle->secondsSinceInput();
        benchmark::DoNotOptimize(info);
        benchmark::DoNotOptimize(seconds);
    }
    costs.report(state);
}

void pollOneRequestAtATime(benchmark::State &state)
{
    const Costs costs;
    for (auto _ : state) {
        FrontWindowInfo info = front->currentOneRequestAtATime();
        std::optional<double> seconds = idle->secondsSinceInput();
        benchmark::DoNotOptimize(info);
        benchmark::DoNotOptimize(seconds);
    }
    costs.report(state);
}

// A reader that has not seen the window yet reads it whole (its constructor reads once).
void pollFirstSight(benchmark::State &state)
{
    const Costs costs;
    for (auto _ : state) {
        FrontWindowX11 fresh(x, entries);
        FrontWindowInfo info = fresh.current();
        benchmark::DoNotOptimize(info);
    }
    costs.report(state);
}

BENCHMARK(pollSameWindow)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(pollOneRequestAtATime)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(pollFirstSight)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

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
    entries = std::make_shared<DesktopEntries>();
    FrontWindowX11 frontWindow(x, entries);
    IdleMonitorX11 idleMonitor(x);
    front = &frontWindow;
    idle = &idleMonitor;

    // A window to be in front, so the poll reads a whole window and not just "none".
    QProcess window;
    if (!QStandardPaths::findExecutable(QStringLiteral("xmessage")).isEmpty()) {
        window.start(QStringLiteral("xmessage"),
            { QStringLiteral("-title"), QStringLiteral("Quarterly report.ods - Spreadsheet"),
                QStringLiteral("Zy poll benchmark") });
        window.waitForStarted(5000);
    }
    const QDeadlineTimer deadline(5000);
    while (frontWindow.current().windowId == 0 && !deadline.hasExpired())
        QThread::msleep(20);
    const FrontWindowInfo info = frontWindow.current();
    std::printf("BenchX11Poll: front window %s (app \"%s\", title %s)\n",
        info.windowId ? "found" : "missing: the poll stops after its first round trip", qPrintable(info.appId),
        info.title ? "read" : "absent");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (window.state() != QProcess::NotRunning) {
        window.kill();
        window.waitForFinished(2000);
    }
    front = nullptr;
    idle = nullptr;
    return 0;
}
