// What a running session costs the stores: one second's bookings into the day history, and
// encoding a full sixty-day history the way the periodic save does.
#include "storage/HistoryStore.h"
#include "storage/Storage.h"

#include <benchmark/benchmark.h>

#include <QDateTime>

namespace {

HistoryFile sixtyDays()
{
    HistoryFile file;
    const QDate today = QDate::currentDate();
    for (int d = 0; d < 60; ++d) {
        DayStats day;
        day.focusSeconds = 3600 + d;
        for (int h = 8; h < 18; ++h) {
            day.hourFocus[QString::number(h)] = 300 + h;
            day.hourDrift[QString::number(h)] = 30 + h;
        }
        for (int i = 0; i < 12; ++i)
            day.distractions[QStringLiteral("Site %1").arg(i)] = DistractionStat{i, i * 10, std::nullopt};
        file.days.insert(HistoryStore::dayKey(QDateTime(today.addDays(-d), QTime(12, 0))), day);
    }
    file.recentTasks = {QStringLiteral("Write intro"), QStringLiteral("Fix the API docs")};
    return file;
}

void bookOneSecond(benchmark::State &state)
{
    Storage::setDisabled(true);
    HistoryStore history;
    history.setFile(sixtyDays());
    const QDateTime at = QDateTime::currentDateTime();
    const QString label = QStringLiteral("YouTube");
    const std::optional<QString> from = QStringLiteral("Visual Studio Code");
    for (auto _ : state) {
        history.addFocusTime(1, false, at);
        history.addDistractionTime(label, 1, false, at);
        history.countIncident(label, std::nullopt, from);
    }
}
BENCHMARK(bookOneSecond);

void encodeSixtyDays(benchmark::State &state)
{
    const HistoryFile file = sixtyDays();
    for (auto _ : state) {
        auto bytes = Storage::encode(file.toJson());
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(encodeSixtyDays)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
