// Drawing the day's crimes receipt as the image the page shows, copies and saves: 648 pixels
// wide at scale 2, eight items. The goal is under 20 ms for a fresh picture; asking again for
// an unchanged receipt gives the kept image and costs only the building of its lines.
#include "dayviews/CrimesReceipt.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

CrimesReceipt busyDay()
{
    CrimesReceipt receipt;
    receipt.date = QDateTime(QDate(2026, 3, 9), QTime(18, 5));
    receipt.personality = Personality::passiveAggressive;
    receipt.cashierLine = CrimesReceipt::cashierLineFor(Personality::passiveAggressive);
    receipt.streak = 3;
    DayStats &day = receipt.day;
    day.focusSeconds = 8460;
    day.driftSeconds = 1740;
    day.sessionsStarted = 4;
    day.breaks = 2;
    day.escapes = 9;
    day.caught = 5;
    day.longestRabbitHole = 642;
    day.fastestRecovery = 38;
    for (int i = 0; i < 10; ++i)
        day.distractions.insert(QStringLiteral("distraction %1").arg(i), DistractionStat { 10 - i, 60 * i, {} });
    return receipt;
}

void BM_FreshImage(benchmark::State &state)
{
    CrimesReceipt receipt = busyDay();
    for (auto _ : state) {
        // A new focus second each time: nothing kept can be reused.
        receipt.day.focusSeconds += 1;
        QImage image = receipt.image(2.0);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_UnchangedImage(benchmark::State &state)
{
    const CrimesReceipt receipt = busyDay();
    receipt.image(2.0);
    for (auto _ : state) {
        QImage image = receipt.image(2.0);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_FreshImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedImage)->Unit(benchmark::kMicrosecond);

// Drawing text wants a GUI application; the offscreen platform needs no display.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
