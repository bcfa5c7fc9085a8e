// The cost of a card on screen. Part one: a model on fakes drifts on a distracting site until the
// tick that raises the drift level to caught; measured is the time from the start of that tick
// until the intervention panel's window is mapped and exposed (goal: under 50 ms). Part two:
// the card is shown and closed in three batches of 1,000 rounds; from the end of the second
// batch to the end of the third the process's resident memory must grow by at most 1 MB (the
// first batches may still fill caches and malloc's arenas).
//
// Run it on a real X server to include the map (tests/e2e/run-x11.sh build/bench/BenchPanels);
// under QT_QPA_PLATFORM=offscreen it measures Qt's side alone. The model runs in a temporary
// folder of its own.
#include "engine/AppModel.h"
#include "engine/StatusItemView.h"
#include "panels/PanelCoordinator.h"
#include "platform/PanelWindows.h"
#include "platform/fake/FakeAppControl.h"
#include "platform/fake/FakeAudioStream.h"
#include "platform/fake/FakeBrowserBridge.h"
#include "platform/fake/FakeCalendarSource.h"
#include "platform/fake/FakeFrontWindow.h"
#include "platform/fake/FakeIdleMonitor.h"
#include "platform/fake/FakeTrust.h"
#include "sensing/ActivityWatcher.h"
#include "storage/Clock.h"
#include "storage/SettingsStore.h"
#include "storage/Storage.h"
#include "storage/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <memory>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

qint64 rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// What malloc has handed out and not got back: a leak raises it, a fuller arena does not.
qint64 heapInUseKb()
{
#ifdef __GLIBC__
    return qint64(mallinfo2().uordblks / 1024);
#else
    return 0;
#endif
}

class QuietStatusItem : public StatusItemView
{
public:
    void refresh() override { }
    void open(Route) override { }
    void close() override { }
    bool popoverShowing() const override { return false; }
};

FrontWindowInfo window(quint64 id, const char *appId, const char *name, const QString &title)
{
    FrontWindowInfo info;
    info.windowId = id;
    info.appId = QString::fromLatin1(appId);
    info.appName = QString::fromLatin1(name);
    info.pid = qint32(id) + 100;
    info.title = title;
    return info;
}

// Lets the event loop run until the window is on screen, at most a second.
bool waitExposed(QWidget *widget)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 1000) {
        if (widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return false;
}

// For finding where memory goes: ZY_BENCH_PLAIN=1 asks nothing of the desktop but says no
// compositor runs.
class PlainWindows : public PanelWindows
{
public:
    void dress(quint64, Kind, bool) override { }
    bool compositing() override { return false; }
    quint64 activeWindow() override { return 0; }
    void activate(quint64) override { }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir folder;
    qputenv("XDG_DATA_HOME", (folder.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (folder.path() + QStringLiteral("/config")).toUtf8());
    Storage::setDirectory(folder.path() + QStringLiteral("/data/Zy"));

    UserDefaults defaults(folder.path() + QStringLiteral("/config/Zy/settings.json"));
    SettingsStore settings(defaults);
    settings.setBrowserConsent({ { QStringLiteral("google-chrome"), 0 } });
    ManualClock clock(QDateTime(QDate(2026, 3, 9), QTime(9, 0)));
    FakeFrontWindow front;
    FakeTrust trust;
    FakeIdleMonitor idle;
    FakeAppControl apps;
    FakeBrowserBridge bridge;
    FakeCalendarSource calendar;
    QuietStatusItem statusItem;
    AppModel::Facilities facilities;
    facilities.frontWindow = &front;
    facilities.trust = &trust;
    facilities.idleMonitor = &idle;
    facilities.appControl = &apps;
    facilities.browserBridge = &bridge;
    facilities.calendarSource = &calendar;
    facilities.audio = std::make_unique<FakeAudioStream>();
    auto model = std::make_unique<AppModel>(settings, std::move(facilities), clock);
    model->watcher().setOwnApp(QStringLiteral("zy"), 999999);

    std::unique_ptr<PanelWindows> windows = qEnvironmentVariableIsSet("ZY_BENCH_PLAIN")
        ? std::unique_ptr<PanelWindows>(std::make_unique<PlainWindows>())
        : PanelWindows::create();
    FloatingPanel::setWindows(windows.get());
    auto coordinator = std::make_unique<PanelCoordinator>(*model);
    model->setPanels(coordinator.get());
    model->setStatusItem(&statusItem);

    front.activate(window(1, "code", "Visual Studio Code", QStringLiteral("report.md — zy")));
    model->startSession(QStringLiteral("Write the quarterly report"), 50, std::nullopt, std::nullopt,
        SessionOrigin::justGo, std::nullopt);
    bridge.open(QStringLiteral("google-chrome"), QStringLiteral("https://www.youtube.com/watch?v=1"));
    front.activate(window(2, "google-chrome", "Google Chrome", QStringLiteral("Video - YouTube - Google Chrome")));

    // Up to the tick that raises the level to caught.
    double showMs = -1;
    for (int second = 0; second < 3600 && showMs < 0; ++second) {
        clock.advance(1);
        idle.sinceInput = 0.0;
        QElapsedTimer timer;
        timer.start();
        model->tick();
        if (model->intervention()) {
            FloatingPanel *panel = coordinator->panel(PanelCoordinator::Which::intervention);
            if (!panel || !waitExposed(panel)) {
                std::fprintf(stderr, "the card did not show\n");
                return 1;
            }
            showMs = double(timer.nsecsElapsed()) / 1e6;
            std::printf("drift to caught after %d s of distraction\n", second + 1);
        } else {
            QCoreApplication::processEvents();
        }
    }
    if (showMs < 0) {
        std::fprintf(stderr, "the drift never reached the card\n");
        return 1;
    }
    std::printf("tick raising the level -> card mapped: %.2f ms (goal < 50 ms; %s)\n", showMs,
        windows->compositing() ? "compositor" : "no compositor");

    // Show and close the card, each time until its window is really gone from the screen. A
    // window hidden without a compositor goes at once, but Qt calls it exposed until the unmap
    // comes back from the server; a round that stops at isVisible() starts the next show with
    // that stale state, never lets the loop run, and piles up the server's events and Qt's posted
    // repaints (megabytes per thousand rounds) that a running program would have handled.
    FloatingPanel *panel = coordinator->panel(PanelCoordinator::Which::intervention);
    model->setReduceMotion(true);
    const auto round = [&] {
        coordinator->showIntervention();
        waitExposed(panel);
        coordinator->hideIntervention();
        while (panel->isVisible() || (panel->windowHandle() && panel->windowHandle()->isExposed()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    for (int i = 0; i < 20; ++i)
        round();
    constexpr int batch = 1000;
    qint64 rss = rssKb();
    qint64 heap = heapInUseKb();
    qint64 growth = 0;
    for (int b = 1; b <= 3; ++b) {
        QElapsedTimer took;
        took.start();
        for (int i = 0; i < batch; ++i)
            round();
        const qint64 nowRss = rssKb();
        const qint64 nowHeap = heapInUseKb();
        std::printf("batch %d: %d show/close rounds in %.1f s: resident %lld kB (%+lld kB), heap in use %lld kB "
                    "(%+lld kB)\n",
            b, batch, double(took.elapsed()) / 1000.0, static_cast<long long>(nowRss),
            static_cast<long long>(nowRss - rss), static_cast<long long>(nowHeap),
            static_cast<long long>(nowHeap - heap));
        growth = nowRss - rss;
        rss = nowRss;
        heap = nowHeap;
    }
    // The third batch against the second: caches and arenas have settled by then.
    std::printf("resident growth over the third batch: %+lld kB (goal within 1024; %s)\n",
        static_cast<long long>(growth), growth <= 1024 ? "met" : "missed");

    model->setPanels(nullptr);
    coordinator.reset();
    FloatingPanel::setWindows(nullptr);
    return 0;
}
