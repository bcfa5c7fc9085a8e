// What one read of the front tab's host costs against a real browser, as the one-second tick
// asks for it: the browser's window in front, the bridge warmed up (its process, window and the
// browser's tree known), then one read after another. Prints the median and the 95th
// percentile per browser, with the slowest read.
//
// It runs beside real browsers cut off from every network but loopback; started directly, it
// runs itself again through the rig's script:
//
//   build/bench/BenchBrowserHost            (or tests/e2e/run-browsers.sh build/bench/BenchBrowserHost)
//
// Where the rig cannot run (a tool or the namespaces missing) the script says so and exits
// with 77.
#include "e2e/BrowserRig.h"

#include "platform/linux/BrowserBridgeLinux.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int warmUpReads = 50;
constexpr int measuredReads = 500;
// Reads are spaced as the tick spaces them, only closer: back to back they would measure the
// bridge turning reads away while the browser still works on one it gave up waiting for.
constexpr int pauseMs = 10;

bool measure(BrowserRig::Browser browser, const QString &appId)
{
    const QByteArray name = BrowserRig::program(browser).toLocal8Bit();
    if (!BrowserRig::isInstalled(browser)) {
        std::printf("%-12s not installed\n", name.constData());
        return true;
    }
    BrowserRig rig(browser);
    if (!rig.start({ BrowserTest::pageA() }) || !rig.activate() || !rig.waitForTitle(BrowserTest::titleA())) {
        std::fprintf(stderr, "%s did not come up: %s\n", name.constData(), qPrintable(rig.failure()));
        return false;
    }
    const qint32 pid = qint32(rig.pid());
    BrowserBridgeLinux bridge;
    // The browser shows itself on the accessibility bus a while after its start.
    const QDeadlineTimer ready(60000);
    int inARow = 0;
    while (inARow < warmUpReads && !ready.hasExpired()) {
        inARow = bridge.frontTabHost(appId, pid).host ? inARow + 1 : 0;
        QThread::msleep(pauseMs);
    }

    std::vector<qint64> microseconds;
    microseconds.reserve(measuredReads);
    int misses = 0;
    QElapsedTimer timer;
    for (int i = 0; i < measuredReads; ++i) {
        timer.start();
        const bool read = bridge.frontTabHost(appId, pid).host.has_value();
        microseconds.push_back(timer.nsecsElapsed() / 1000);
        misses += read ? 0 : 1;
        QThread::msleep(pauseMs);
    }
    std::sort(microseconds.begin(), microseconds.end());
    const auto at = [&](double share) { return microseconds[size_t(share * double(microseconds.size() - 1))]; };
    std::printf("%-12s %d reads: median %.3f ms, p95 %.3f ms, slowest %.3f ms, without a host %d\n", name.constData(),
        measuredReads, double(at(0.5)) / 1000, double(at(0.95)) / 1000, double(microseconds.back()) / 1000, misses);
    rig.stop();
    return misses == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    int status = 0;
    if (BrowserTest::handOff(argc, argv, &status))
        return status;
    if (!BrowserTest::skipReason().isEmpty()) {
        std::printf("BenchBrowserHost: %s\n", BrowserTest::skipReason().constData());
        return 0;
    }
    QCoreApplication app(argc, argv);
    bool fine = measure(BrowserRig::Browser::Chromium, QStringLiteral("chromium"));
    fine = measure(BrowserRig::Browser::Firefox, QStringLiteral("firefox-esr")) && fine;
    return fine ? 0 : 1;
}
