// What one activity poll costs against a real X server: the active window, both title
// properties, the class and application hints, the pid, the frame and the idle time. The
// pipelined poll sends each round's requests together (two round trips); the reference sends
// one request at a time and waits for each answer.
//
// It needs an X display with a window manager; the script gives it a private one:
//
//   tests/e2e/run-x11.sh build/bench/BenchX11Poll
//
// Without a display it says so and exits with 0.
#include "platform/Platform.h"
#include "platform/linux/FrontWindowX11.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>

namespace {

Platform *platform = nullptr;

void pollPipelined(benchmark::State &state)
{
    for (auto _ : state) {
        FrontWindowInfo info = platform->frontWindow->current();
        std::optional<double> idle = platform->idleMonitor->secondsSinceInput();
        benchmark::DoNotOptimize(info);
        benchmark::DoNotOptimize(idle);
    }
}

void pollOneRequestAtATime(benchmark::State &state)
{
    auto *x11 = static_cast<FrontWindowX11 *>(platform->frontWindow.get());
    for (auto _ : state) {
        FrontWindowInfo info = x11->currentOneRequestAtATime();
        std::optional<double> idle = platform->idleMonitor->secondsSinceInput();
        benchmark::DoNotOptimize(info);
        benchmark::DoNotOptimize(idle);
    }
}

BENCHMARK(pollPipelined)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(pollOneRequestAtATime)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("BenchX11Poll: skipped, no X display (run it as tests/e2e/run-x11.sh build/bench/BenchX11Poll)");
        return 0;
    }
    QCoreApplication app(argc, argv);
    Platform real = Platform::create();
    if (!real.trust->isTrusted()) {
        std::printf("BenchX11Poll: skipped, %s\n", qPrintable(real.trust->reason()));
        return 0;
    }
    platform = &real;

    // A window to be in front, so the poll reads a whole window and not just "none".
    QProcess window;
    if (!QStandardPaths::findExecutable(QStringLiteral("xmessage")).isEmpty()) {
        window.start(QStringLiteral("xmessage"),
            { QStringLiteral("-title"), QStringLiteral("Quarterly report.ods - Spreadsheet"),
                QStringLiteral("Zy poll benchmark") });
        window.waitForStarted(5000);
    }
    const QDeadlineTimer deadline(5000);
    while (real.frontWindow->current().windowId == 0 && !deadline.hasExpired())
        QThread::msleep(20);
    const FrontWindowInfo front = real.frontWindow->current();
    std::printf("BenchX11Poll: front window %s (app \"%s\", title %s)\n",
        front.windowId ? "found" : "missing: the poll stops after its first round trip", qPrintable(front.appId),
        front.title ? "read" : "absent");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (window.state() != QProcess::NotRunning) {
        window.kill();
        window.waitForFinished(2000);
    }
    platform = nullptr;
    return 0;
}
