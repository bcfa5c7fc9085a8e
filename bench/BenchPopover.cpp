// The popover's two costs that a user feels: the time from a click on the tray item to the
// popover on screen (goal: under 50 ms), and what an open popover costs each second while a
// session runs (goal: under 1 ms a tick). The click is the controller's own open path; "on
// screen" is the window exposed, which under X11 means mapped by the server and the window
// manager. Run it against a real X server to count the round trips:
//
//   tests/e2e/run-x11.sh build/bench/BenchPopover
//
// Without a display it runs on Qt's offscreen platform, which measures the building and the
// layout only.
//
// The popover opens on its main page, the start screen, as a click on the tray item does.
#include "app/StatusItemController.h"
#include "engine/AppModel.h"
#include "panels/FloatingPanel.h"
#include "platform/fake/FakeStatusIcon.h"
#include "snapshots/StagedModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

const Route page = Route::main;

// Runs the event loop until the popover is on screen, or gives up after two seconds.
bool waitExposed(FloatingPanel *panel)
{
    QElapsedTimer waited;
    waited.start();
    while (!(panel->windowHandle() && panel->windowHandle()->isExposed() && panel->isVisible())) {
        if (waited.elapsed() > 2000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void waitHidden(FloatingPanel *panel)
{
    QElapsedTimer waited;
    waited.start();
    while (panel->isVisible() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Let the server catch up with the unmap, so the next open starts from rest.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A staged model with a session running and the tray item linked, as the launch links them.
struct Tray
{
    explicit Tray(bool session)
        : item(staged.model(), icon)
    {
        AppModel &model = staged.model();
        model.setStatusItem(&item);
        model.setReduceMotion(true);
        // The tray item tells where it is, as a StatusNotifierItem host or an XEmbed tray does.
        icon.setGeometry(QRect(1180, 0, 24, 24));
        if (session)
            model.startSession(QStringLiteral("Fix the budget calculation bug"), 25, std::nullopt, std::nullopt,
                SessionOrigin::typed, std::nullopt);
    }

    StagedModel staged;
    FakeStatusIcon icon;
    StatusItemController item;
};

// The first click of a run: the popover is built, laid out, placed and shown.
void BM_FirstOpen(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto tray = std::make_unique<Tray>(false);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // What a click on the item comes to when the popover is closed.
        tray->item.open(page);
        if (!waitExposed(tray->item.panel())) {
            state.SkipWithError("the popover never came on screen");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        tray.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// The first click when the launch has built the popover beforehand, as it does a moment after
// the start.
void BM_FirstOpenPrepared(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto tray = std::make_unique<Tray>(false);
        tray->staged.model().setRoute(page);
        tray->item.preparePopover();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        tray->item.open(page);
        if (!waitExposed(tray->item.panel())) {
            state.SkipWithError("the popover never came on screen");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        tray.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// Every later click: the panel is kept and only shown again, caught up with the model.
void BM_Reopen(benchmark::State &state)
{
    Tray tray(state.range(0) != 0);
    tray.item.open(page);
    if (!waitExposed(tray.item.panel())) {
        state.SkipWithError("the popover never came on screen");
        return;
    }
    for (auto _ : state) {
        tray.item.close();
        waitHidden(tray.item.panel());
        // A second passes with the popover closed.
        tray.staged.clock().advance(1);
        tray.staged.model().tick();
        const auto start = std::chrono::steady_clock::now();
        tray.item.open(page);
        if (!waitExposed(tray.item.panel())) {
            state.SkipWithError("the popover never came on screen");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// One second of a session with the popover open: the model's tick and whatever the popover
// then lays out and paints.
void BM_OpenTick(benchmark::State &state)
{
    Tray tray(true);
    tray.item.open(state.range(0) ? Route::main : page);
    if (!waitExposed(tray.item.panel())) {
        state.SkipWithError("the popover never came on screen");
        return;
    }
    QCoreApplication::processEvents();
    for (auto _ : state) {
        tray.staged.clock().advance(1);
        tray.staged.model().tick();
        // The repaint the tick asked for.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The same second with the popover closed, to tell the popover's share from the model's.
void BM_ClosedTick(benchmark::State &state)
{
    Tray tray(true);
    tray.item.open(page);
    waitExposed(tray.item.panel());
    tray.item.close();
    waitHidden(tray.item.panel());
    for (auto _ : state) {
        tray.staged.clock().advance(1);
        tray.staged.model().tick();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

BENCHMARK(BM_FirstOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_FirstOpenPrepared)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_Reopen)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
// Arg 1: on the main screen (the session screen once it is written).
BENCHMARK(BM_OpenTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClosedTick)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The first click of a fresh process, the one a user meets after each login: everything
    // is made for the first time. "--first-open" times it as it comes, "--first-open-prepared"
    // after the launch has built the popover; each prints milliseconds.
    const QStringList arguments = app.arguments();
    if (arguments.contains(QStringLiteral("--first-open"))
        || arguments.contains(QStringLiteral("--first-open-prepared"))) {
        Tray tray(false);
        QCoreApplication::processEvents();
        if (arguments.contains(QStringLiteral("--first-open-prepared"))) {
            // Prepared on the page it will open on, as the launch prepares the main page.
            tray.staged.model().setRoute(page);
            tray.item.preparePopover();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        const auto start = std::chrono::steady_clock::now();
        tray.item.open(page);
        const double openMs
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const bool shown = waitExposed(tray.item.panel());
        if (qEnvironmentVariableIsSet("ZY_BENCH_SPLIT"))
            fprintf(stderr, "open() %.1f ms\n", openMs);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        printf("%.1f\n", shown ? ms : -1.0);
        return shown ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
