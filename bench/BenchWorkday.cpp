// An eight-hour workday through the model's one-second heartbeat: 28,800 ticks, the clock one
// second further each time, a scripted user switching between an editor, a file manager, a
// distracting site and a distracting app. Drift escalates to the cards and recovers (by the
// card's answer or on its own), the break reminder comes due, sessions complete, a break runs
// and the next round starts. What it reports: the tick's cost in the first and the last hour
// (a tick must not grow with the day) and the process's memory before and after the day (it
// must stay flat). The same script over three days shows whether either grows with the length
// of the run.
//
// The model runs on the platform fakes in a temporary folder of its own, so nothing touches
// the user's files.
#include "engine/AppModel.h"
#include "engine/Panels.h"
#include "engine/StatusItemView.h"
#include "platform/fake/FakeAppControl.h"
#include "platform/fake/FakeAudioStream.h"
#include "platform/fake/FakeBrowserBridge.h"
#include "platform/fake/FakeCalendarSource.h"
#include "platform/fake/FakeFrontWindow.h"
#include "platform/fake/FakeIdleMonitor.h"
#include "platform/fake/FakeTrust.h"
#include "sensing/ActivityWatcher.h"
#include "storage/Clock.h"
#include "storage/HistoryStore.h"
#include "storage/SettingsStore.h"
#include "storage/Storage.h"
#include "storage/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int ticksPerDay = 8 * 60 * 60;
constexpr int ticksPerHour = 60 * 60;
constexpr int sessionMinutes = 50;

// Panels and a status item that only count; recording every call would itself grow all day.
class CountingPanels : public Panels
{
public:
    using Panels::Panels;
    void showIntervention() override { ++interventions; }
    void hideIntervention() override { }
    void showBreakPrompt() override { ++breakCards; }
    void hideBreakPrompt() override { }
    void showNudge() override { ++nudges; }
    void hideNudge() override { }
    void flashHint() override { ++hints; }
    void flashPoke() override { }
    void flashEgg() override { }
    void movingUser() override { }
    void showCapture(bool) override { }

    int interventions = 0;
    int breakCards = 0;
    int hints = 0;
    int nudges = 0;
};

class CountingStatusItem : public StatusItemView
{
public:
    using StatusItemView::StatusItemView;
    void refresh() override { ++refreshes; }
    void open(Route) override { }
    void close() override { }
    bool popoverShowing() const override { return false; }

    qint64 refreshes = 0;
};

// VmHWM (peak) and VmRSS (now) of this process, in kB.
struct Memory
{
    qint64 peakKb = 0;
    qint64 rssKb = 0;

    static Memory read()
    {
        Memory memory;
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return memory;
        const auto field
            = [](const QByteArray &line) { return line.mid(6).trimmed().split(' ').value(0).toLongLong(); };
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                memory.peakKb = field(line);
            else if (line.startsWith("VmRSS:"))
                memory.rssKb = field(line);
        }
        return memory;
    }
};

FrontWindowInfo window(quint64 id, const char *appId, const char *name, const QString &title)
{
    FrontWindowInfo info;
    info.windowId = id;
    info.appId = QString::fromLatin1(appId);
    info.appName = QString::fromLatin1(name);
    info.pid = qint32(id % 1000) + 100;
    info.title = title;
    return info;
}

// The model on fakes in a folder of its own, started on a Monday at nine.
struct Day
{
    Day()
    {
        qputenv("XDG_DATA_HOME", (folder.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (folder.path() + QStringLiteral("/config")).toUtf8());
        Storage::setDisabled(false);
        Storage::setDirectory(folder.path() + QStringLiteral("/data/Zy"));
        defaults = std::make_unique<UserDefaults>(folder.path() + QStringLiteral("/config/Zy/settings.json"));
        settings = std::make_unique<SettingsStore>(*defaults);
        settings->setBreakThresholdMinutes(30);
        settings->setBreakLengthMinutes(10);
        settings->setBrowserConsent({ { QStringLiteral("google-chrome"), 0 } });
        // The whole routine runs: the workday rules within work hours, the calendar (empty, but
        // asked), and check-ins (the sessions are "just go" ones) and stuck detection.
        settings->setStoredWorkHours(true);
        settings->setStoredCalendarSync(true);
        settings->setStoredStuckCheck(true);

        AppModel::Facilities facilities;
        facilities.frontWindow = &front;
        facilities.trust = &trust;
        facilities.idleMonitor = &idle;
        facilities.appControl = &apps;
        facilities.browserBridge = &bridge;
        facilities.calendarSource = &calendar;
        facilities.audio = std::make_unique<FakeAudioStream>();
        model = std::make_unique<AppModel>(*settings, std::move(facilities), clock);
        model->watcher().setOwnApp(QStringLiteral("zy"), 999999);
        model->setPanels(&panels);
        model->setStatusItem(&statusItem);
        bridge.open(QStringLiteral("google-chrome"), QStringLiteral("https://www.youtube.com/watch?v=0"));
        front.activate(window(1, "code", "Visual Studio Code", QStringLiteral("report.md — zy")));
        model->startSession(QStringLiteral("Write the quarterly report"), sessionMinutes, std::nullopt, std::nullopt,
            SessionOrigin::justGo, std::nullopt);
    }

    // What the user does in second `t` of the day, before the tick.
    void script(int t)
    {
        switch (model->phase()) {
        case Phase::complete:
            // The session-done card: take the break.
            model->closeBreakPrompt();
            model->startBreak();
            ++breaksTaken;
            return;
        case Phase::rest:
            // Back to the same task once the break is announced over.
            if (model->rest() && model->rest()->announcedOver) {
                front.activate(window(1, "code", "Visual Studio Code", QStringLiteral("report.md — zy")));
                model->endBreak(true);
                ++rounds;
            }
            return;
        case Phase::idle:
            model->startSession(QStringLiteral("Write the quarterly report"), sessionMinutes, std::nullopt,
                std::nullopt, SessionOrigin::justGo, std::nullopt);
            return;
        case Phase::focus:
            break;
        }

        // A reminder in the middle of a session: noted, and work goes on.
        if (model->breakPrompt())
            model->closeBreakPrompt();

        // A ten-minute pattern; titles change every cycle, as documents and videos do.
        const int cycle = t / 600;
        const int at = t % 600;
        const quint64 base = quint64(cycle) * 10;
        idle.sinceInput = 0.0;
        if (at == 0)
            front.activate(
                window(base + 1, "code", "Visual Studio Code", QStringLiteral("section%1.md — report").arg(cycle)));
        else if (at == 300)
            front.activate(window(base + 2, "org.gnome.Nautilus", "Files", QStringLiteral("Downloads")));
        else if (at == 360)
            front.activate(
                window(base + 3, "code", "Visual Studio Code", QStringLiteral("notes%1.md — report").arg(cycle)));
        else if (at == 420) {
            bridge.open(
                QStringLiteral("google-chrome"), QStringLiteral("https://www.youtube.com/watch?v=%1").arg(cycle));
            front.activate(window(base + 4, "google-chrome", "Google Chrome",
                QStringLiteral("Video %1 - YouTube - Google Chrome").arg(cycle)));
        } else if (at == 510) {
            // Half the time the card's answer brings the user back; else they return on their own.
            if (cycle % 2 == 0 && model->intervention())
                model->backToWork();
            front.activate(
                window(base + 5, "code", "Visual Studio Code", QStringLiteral("section%1.md — report").arg(cycle)));
        } else if (at == 540)
            front.activate(window(base + 6, "slack", "Slack", QStringLiteral("#general - Slack")));
        else if (at == 575)
            front.activate(
                window(base + 7, "code", "Visual Studio Code", QStringLiteral("section%1.md — report").arg(cycle)));
        // Three minutes away from the keyboard once an hour.
        if (t % 3600 >= 1800 && t % 3600 < 1980)
            idle.sinceInput = double(t % 3600 - 1800) + 1;
    }

    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SettingsStore> settings;
    ManualClock clock { QDateTime(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC) };
    FakeFrontWindow front;
    FakeTrust trust;
    FakeIdleMonitor idle;
    FakeAppControl apps;
    FakeBrowserBridge bridge;
    FakeCalendarSource calendar;
    CountingPanels panels;
    CountingStatusItem statusItem;
    std::unique_ptr<AppModel> model;
    int breaksTaken = 0;
    int rounds = 0;
};

double medianMicros(std::vector<qint64> nanos)
{
    if (nanos.empty())
        return 0;
    const auto middle = nanos.begin() + nanos.size() / 2;
    std::nth_element(nanos.begin(), middle, nanos.end());
    return double(*middle) / 1000.0;
}

double meanMicros(const std::vector<qint64> &nanos)
{
    if (nanos.empty())
        return 0;
    qint64 sum = 0;
    for (const qint64 n : nanos)
        sum += n;
    return double(sum) / double(nanos.size()) / 1000.0;
}

void BM_Workday(benchmark::State &state)
{
    const int ticks = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto day = std::make_unique<Day>();
        std::vector<qint64> cost(size_t(ticks), 0);
        // Settle the setup's queued work before the first reading.
        QCoreApplication::sendPostedEvents();
        const Memory before = Memory::read();
        Memory afterFirstHour;
        state.ResumeTiming();

        for (int t = 0; t < ticks; ++t) {
            day->script(t);
            day->clock.advance(1);
            const auto started = std::chrono::steady_clock::now();
            day->model->tick();
            cost[size_t(t)]
                = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started)
                      .count();
            // What the event loop would run between two ticks.
            QCoreApplication::sendPostedEvents();
            if (t + 1 == ticksPerHour)
                afterFirstHour = Memory::read();
        }

        state.PauseTiming();
        const Memory after = Memory::read();
        const int hour = std::min(ticksPerHour, ticks);
        const std::vector<qint64> first(cost.begin(), cost.begin() + hour);
        const std::vector<qint64> last(cost.end() - hour, cost.end());
        state.counters["us_per_tick_first_hour"] = medianMicros(first);
        state.counters["us_per_tick_last_hour"] = medianMicros(last);
        state.counters["us_per_tick_median"] = medianMicros(cost);
        state.counters["us_mean_first_hour"] = meanMicros(first);
        state.counters["us_mean_last_hour"] = meanMicros(last);
        // The save ticks (every 30th writes the day's history) apart from the rest.
        const auto split = [&](int from, int to, bool saving) {
            std::vector<qint64> part;
            for (int t = from; t < to; ++t) {
                if (((t + 1) % AppModel::saveEvery == 0) == saving)
                    part.push_back(cost[size_t(t)]);
            }
            return part;
        };
        state.counters["us_save_tick_mean_first_hour"] = meanMicros(split(0, hour, true));
        state.counters["us_save_tick_mean_last_hour"] = meanMicros(split(ticks - hour, ticks, true));
        state.counters["us_other_tick_mean_first_hour"] = meanMicros(split(0, hour, false));
        state.counters["us_other_tick_mean_last_hour"] = meanMicros(split(ticks - hour, ticks, false));
        state.counters["us_per_tick_max"] = double(*std::max_element(cost.begin(), cost.end())) / 1000.0;
        state.counters["peak_rss_kb"] = double(after.peakKb);
        state.counters["rss_before_kb"] = double(before.rssKb);
        state.counters["rss_growth_kb"] = double(after.rssKb - before.rssKb);
        state.counters["rss_growth_after_first_hour_kb"]
            = double(after.rssKb - (afterFirstHour.rssKb ? afterFirstHour.rssKb : before.rssKb));
        state.counters["cards"] = day->panels.interventions;
        state.counters["break_cards"] = day->panels.breakCards;
        state.counters["breaks"] = day->breaksTaken;
        state.counters["rounds"] = day->rounds;
        state.counters["caught"] = double(day->model->history().today().caught);
        state.counters["nudges"] = day->panels.nudges;
        day.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_Workday)->Arg(ticksPerDay)->Arg(3 * ticksPerDay)->Iterations(1)->Unit(benchmark::kMillisecond);

// Signals, queued redraws and the stores want an application object.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
