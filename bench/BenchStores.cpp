// What a running session costs the stores: one second's bookings into the day history, and
// encoding a full sixty-day history the way the periodic save does. And what a thought costs the
// main thread in a jar as large as Zy keeps (Storage::maxFileBytes): the whole jar is encoded
// for its save.
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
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

// Thoughts of 150 characters until the jar's file is just under the bound.
QList<JarItem> fullJar()
{
    QList<JarItem> items;
    const QDateTime at = QDateTime::currentDateTimeUtc();
    const QString text(150, u'x');
    const qsizetype each = Storage::encode(JarStore::encode({ JarItem { QUuid::createUuid(), text, at, false } }))->size();
    while ((items.size() + 1) * each < Storage::maxFileBytes)
        items.append({ QUuid::createUuid(), text, at.addSecs(-items.size()), false });
    return items;
}

void encodeAFullJar(benchmark::State &state)
{
    const QList<JarItem> items = fullJar();
    qsizetype size = 0;
    for (auto _ : state) {
        auto bytes = Storage::encode(JarStore::encode(items));
        size = bytes->size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB"] = double(size) / (1024 * 1024);
    state.counters["thoughts"] = double(items.size());
}
BENCHMARK(encodeAFullJar)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
