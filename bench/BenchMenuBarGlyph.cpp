// The tray glyph is rebuilt on every blink and every change of mood, costume or buddies, so one
// image must cost far less than a frame. Measured at 1 and 2 pixels per point: the plain eyes,
// the eyes in the costume with the most drawing (Santa hat: fills, strokes and two erasures),
// and the eyes with three buddies.
#include "companion/views/MenuBarGlyph.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace {

void BM_Plain(benchmark::State &state)
{
    const qreal ratio = qreal(state.range(0));
    for (auto _ : state) {
        QImage image = MenuBarGlyph::image(Mood::suspicious, false, {}, std::nullopt, false, ratio, Qt::black);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Costume(benchmark::State &state)
{
    const qreal ratio = qreal(state.range(0));
    for (auto _ : state) {
        QImage image = MenuBarGlyph::image(Mood::idle, false, {}, Costume::santaHat, false, ratio, Qt::black);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_ThreeBuddies(benchmark::State &state)
{
    const qreal ratio = qreal(state.range(0));
    const QList<Mood> buddies { Mood::focused, Mood::tired, Mood::cool };
    for (auto _ : state) {
        QImage image = MenuBarGlyph::image(Mood::glare, false, buddies, std::nullopt, false, ratio, Qt::black);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_Plain)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Costume)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThreeBuddies)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Drawing wants a GUI application; the offscreen platform needs no display.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
