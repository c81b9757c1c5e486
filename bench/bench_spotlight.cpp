// The spotlight at a 40-pixel cursor move: the plain full rebuild of the
// picture against the incremental update of the disc, and a full repaint of
// the overlay from a picture against a repaint of the dirty rectangle only,
// from the picture or straight from the disc (what the overlay does).
#include "common/SpotlightReference.h"
#include "form/floating/SpotlightMask.h"

#include <QPainter>

#include <benchmark/benchmark.h>

namespace {
QRect screenOf(const benchmark::State& state)
{
    return QRect(0, 0, int(state.range(0)), int(state.range(1)));
}

// Alternates between two positions 40 pixels apart in the middle of the screen.
QPoint positionAt(const QRect& screen, int step)
{
    return screen.center() + QPoint((step & 1) ? 40 : 0, 0);
}

void referenceRebuild(benchmark::State& state)
{
    const QRect screen = screenOf(state);
    const int radius = int(state.range(2));
    int step = 0;
    for (auto _ : state) {
        QImage image = spotlightReference(screen, positionAt(screen, step++), radius);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void incrementalUpdate(benchmark::State& state)
{
    const QRect screen = screenOf(state);
    const int radius = int(state.range(2));
    SpotlightMask mask;
    mask.moveTo(screen, positionAt(screen, 0), radius);
    int step = 1;
    for (auto _ : state) {
        QRect dirty = mask.moveTo(screen, positionAt(screen, step++), radius);
        benchmark::DoNotOptimize(dirty);
    }
}

// The overlay's paintEvent: a painter on the window surface (a premultiplied
// ARGB image, as the translucent window's backing store), the picture drawn
// over the exposed rectangle.
void repaint(benchmark::State& state, bool dirtyOnly)
{
    const QRect screen = screenOf(state);
    const int radius = int(state.range(2));
    SpotlightMask mask;
    mask.moveTo(screen, positionAt(screen, 0), radius);
    const QRect dirty = mask.moveTo(screen, positionAt(screen, 1), radius);
    const QRect area = dirtyOnly ? dirty : screen;
    const QImage picture = mask.image();
    QImage surface(screen.size(), QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    for (auto _ : state) {
        QPainter painter(&surface);
        SpotlightMask::paint(painter, picture, area);
        painter.end();
        benchmark::DoNotOptimize(surface.constBits());
    }
    state.counters["pixels"] = double(area.width()) * area.height();
}

void fullRepaint(benchmark::State& state)
{
    repaint(state, false);
}
void dirtyRepaint(benchmark::State& state)
{
    repaint(state, true);
}

void discRepaint(benchmark::State& state)
{
    const QRect screen = screenOf(state);
    const int radius = int(state.range(2));
    SpotlightMask mask;
    mask.moveTo(screen, positionAt(screen, 0), radius);
    const QRect dirty = mask.moveTo(screen, positionAt(screen, 1), radius);
    QImage surface(screen.size(), QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    for (auto _ : state) {
        QPainter painter(&surface);
        mask.paint(painter, dirty);
        painter.end();
        benchmark::DoNotOptimize(surface.constBits());
    }
    state.counters["pixels"] = double(dirty.width()) * dirty.height();
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int radius : {150, 400}) {
        b->Args({1920, 1080, radius});
        b->Args({3840, 2160, radius});
    }
    b->ArgNames({"w", "h", "r"});
    b->Unit(benchmark::kMicrosecond);
    b->Repetitions(5);
    b->DisplayAggregatesOnly(true);
}
} // namespace

BENCHMARK(referenceRebuild)->Apply(sizes);
BENCHMARK(incrementalUpdate)->Apply(sizes);
BENCHMARK(fullRepaint)->Apply(sizes);
BENCHMARK(dirtyRepaint)->Apply(sizes);
BENCHMARK(discRepaint)->Apply(sizes);

BENCHMARK_MAIN();
