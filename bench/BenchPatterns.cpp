// What the patterns page computes on each redraw (once a second while it is open): the insight
// lines and both best-hours ranges, over a full year of history with every map filled. The goal
// is under 5 ms a redraw.
#include "dayviews/PatternsView.h"

#include <benchmark/benchmark.h>

#include <QDateTime>

namespace {

QMap<QString, DayStats> aYear(const QDate &today)
{
    QMap<QString, DayStats> days;
    for (int d = 0; d < 365; ++d) {
        DayStats day;
        day.focusSeconds = 3600 + d;
        day.driftSeconds = 900 + d;
        for (int h = 0; h < 24; ++h) {
            const QString hour = QString::number(h);
            day.hourFocus[hour] = 300 + h;
            day.hourDrift[hour] = 30 + h;
            day.deepFocus[hour] = 200 + h;
            day.deepDrift[hour] = 20 + h;
        }
        for (int i = 0; i < 20; ++i) {
            const QString label = QStringLiteral("Site ") + QString::number(i);
            day.distractions[label] = DistractionStat { i, i * 60, std::nullopt };
            day.gateways[label] = i % 4;
        }
        days.insert(today.addDays(-d).toString(Qt::ISODate), day);
    }
    return days;
}

void patternsPageOverAYear(benchmark::State &state)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QMap<QString, DayStats> days = aYear(now.date());
    for (auto _ : state) {
        PatternsView::Content content = PatternsView::content(days, now, true);
        benchmark::DoNotOptimize(content);
    }
}
BENCHMARK(patternsPageOverAYear)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
