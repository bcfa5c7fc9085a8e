// From a key press to its hot key's action: a synthetic press of Ctrl+Alt+J (XTest, from a
// second client) until the action bound to it has run on the event loop. The goal is under
// 10 ms. It needs an X display; the script gives it a private one:
//
//   tests/e2e/run-x11.sh build/bench/BenchHotKey
//
// Without a display or the XTest extension it says so and exits with 0.
#include "app/HotKey.h"
#include "platform/linux/GlobalHotKeysX11.h"
#include "platform/linux/XConnection.h"

#include <benchmark/benchmark.h>

#include <xcb/xtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

constexpr quint8 xControl = 37, xAlt = 64, xJ = 44;

GlobalHotKeysX11 *keys = nullptr;
xcb_connection_t *other = nullptr;

void fake(quint8 type, quint8 key)
{
    xcb_test_fake_input(other, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void pressToAction(benchmark::State &state)
{
    bool ran = false;
    QElapsedTimer clock;
    auto key = HotKey::create(*keys, 38, 0x900, [&] { ran = true; });
    if (!key) {
        state.SkipWithError("Ctrl+Alt+J could not be grabbed");
        return;
    }
    for (auto _ : state) {
        ran = false;
        clock.start();
        fake(XCB_KEY_PRESS, xControl);
        fake(XCB_KEY_PRESS, xAlt);
        fake(XCB_KEY_PRESS, xJ);
        xcb_flush(other);
        while (!ran && !clock.hasExpired(1000))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!ran) {
            state.SkipWithError("the action did not run within a second");
            break;
        }
        // Let go outside the timing, and wait until the server has it. A press in the same
        // millisecond as the release would be taken for the key's own repeat, as it is from a
        // held key, so the next one comes a little later.
        fake(XCB_KEY_RELEASE, xJ);
        fake(XCB_KEY_RELEASE, xAlt);
        fake(XCB_KEY_RELEASE, xControl);
        std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
        QThread::msleep(2);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(pressToAction)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5);

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("BenchHotKey: skipped, no X display (run it as tests/e2e/run-x11.sh build/bench/BenchHotKey)");
        return 0;
    }
    QCoreApplication app(argc, argv);
    other = xcb_connect(nullptr, nullptr);
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(other, &xcb_test_id);
    if (xcb_connection_has_error(other) || !xtest || !xtest->present) {
        std::puts("BenchHotKey: skipped, the X server has no XTest extension");
        return 0;
    }
    auto x = std::make_shared<XConnection>(true, nullptr, false);
    GlobalHotKeysX11 layer(x);
    if (!layer.installHandler()) {
        std::puts("BenchHotKey: skipped, cannot reach the X server");
        return 0;
    }
    keys = &layer;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xcb_disconnect(other);
    return 0;
}
