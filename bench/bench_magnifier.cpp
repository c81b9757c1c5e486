// Building the magnifier's lens at one cursor move: the whole build (the
// source piece copied by rows, then enlarged) against the smooth scaling alone.
#include "form/floating/Magnifier.h"

#include <benchmark/benchmark.h>

namespace {
QImage screenshot()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 13) & 0xff, (x ^ y) & 0xff));
    return image.convertToFormat(QImage::Format_RGB888); // as the magnifier keeps it
}

// Lens width, lens height and ratio x 10.
void lensArgs(benchmark::internal::Benchmark* b)
{
    b->Args({600, 400, 20});
    b->Args({400, 266, 30});
    b->ArgNames({"w", "h", "ratio10"});
    b->Unit(benchmark::kMicrosecond);
    b->Repetitions(5);
    b->DisplayAggregatesOnly(true);
}

void wholeLens(benchmark::State& state)
{
    const QImage screen = screenshot();
    const double ratio = state.range(2) / 10.0;
    const QSize source(int(state.range(0) / ratio), int(state.range(1) / ratio));
    int step = 0;
    for (auto _ : state) {
        const QPoint corner(800 + (step++ & 1) * 40, 500);
        QImage lens = Magnifier::enlarge(Magnifier::sourcePiece(screen, corner, source), int(state.range(0)), ratio);
        benchmark::DoNotOptimize(lens.constBits());
    }
}

// The row copy alone (the part the lens adds to the scaling).
void pieceOnly(benchmark::State& state)
{
    const QImage screen = screenshot();
    const double ratio = state.range(2) / 10.0;
    const QSize source(int(state.range(0) / ratio), int(state.range(1) / ratio));
    int step = 0;
    for (auto _ : state) {
        const QPoint corner(800 + (step++ & 1) * 40, 500);
        QImage piece = Magnifier::sourcePiece(screen, corner, source);
        benchmark::DoNotOptimize(piece.constBits());
    }
}

void scalingOnly(benchmark::State& state)
{
    const QImage screen = screenshot();
    const double ratio = state.range(2) / 10.0;
    const QSize source(int(state.range(0) / ratio), int(state.range(1) / ratio));
    const QImage piece = Magnifier::sourcePiece(screen, QPoint(800, 500), source);
    for (auto _ : state) {
        QImage lens = piece.scaledToWidth(int(state.range(0)), Qt::SmoothTransformation);
        benchmark::DoNotOptimize(lens.constBits());
    }
}
} // namespace

BENCHMARK(wholeLens)->Apply(lensArgs);
BENCHMARK(pieceOnly)->Apply(lensArgs);
BENCHMARK(scalingOnly)->Apply(lensArgs);

BENCHMARK_MAIN();
