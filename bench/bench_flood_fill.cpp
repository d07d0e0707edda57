// Flood fill of a 9999 x 5001 area (50 million pixels): the scan-line fill alone, and as one
// committed canvas action (undo copy, counts and changed area included).

#include <benchmark/benchmark.h>

#include "map/canvas.h"
#include "map/flood_fill.h"
#include "map/map_image.h"

using namespace orva::map;

namespace {

constexpr int kWidth = 9999;
constexpr int kHeight = 5001;

void BM_FloodFillPlane(benchmark::State& state) {
    QImage plane(kWidth, kHeight, QImage::Format_Grayscale8);
    plane.fill(0);
    int value = 1;
    for (auto _ : state) {
        QRect r = FloodFillSurface(plane, kWidth / 2, kHeight / 2, value, kSolidPattern8);
        benchmark::DoNotOptimize(r);
        // Swapping between 1 and 0 leaves a plane of one colour that differs from the next fill
        // value, so every pass refills the whole area without a reset.
        value = 1 - value;
    }
    // One pass is 50,004,999 pixels, so 43 passes would already overflow a 32-bit count.
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_FloodFillPlane)->Unit(benchmark::kMillisecond);

// A hatched fill takes the visited-bitmap path.
void BM_FloodFillPlaneHatched(benchmark::State& state) {
    QImage plane(kWidth, kHeight, QImage::Format_Grayscale8);
    FillPattern8 hatch{0xFF, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    for (auto _ : state) {
        // The fill value stays 1 here, so the plane has to be cleared before each pass; pausing
        // keeps the clearing out of the time.
        state.PauseTiming();
        plane.fill(0);
        state.ResumeTiming();
        QRect r = FloodFillSurface(plane, 1, 1, 1, hatch);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_FloodFillPlaneHatched)->Unit(benchmark::kMillisecond);

void BM_FloodFillCanvasAction(benchmark::State& state) {
    auto map = MapImage::Create(kWidth, kHeight);
    map->Palette().SetRgb(0, "Background", 255, 255, 255);
    map->Palette().SetRgb(1, "Fill", 255, 0, 0);
    map->RecountColours();
    // Declared before the canvas, the target and the map outlive it.
    MapDrawingTarget target(*map);
    Canvas canvas;
    // Without a target there is nothing to time, so the benchmark is marked as failed before its
    // loop starts.
    if (!canvas.SetTarget(&target)) {
        state.SkipWithError("no target");
        return;
    }
    int value = 1;
    for (auto _ : state) {
        // Standing at the head of the loop, this commits what the pass before drew; the first pass
        // has drawn nothing yet.
        canvas.Commit();
        canvas.BeginDrawing();
        // The brush is made anew in each pass because its colour alternates; otherwise the second
        // fill would find its own colour already there.
        canvas.SelectTools(Canvas::CreateBrush(Qt::SolidPattern, value));
        canvas.FloodFill(0, 0);
        canvas.EndDrawing();
        canvas.UpdateColourCounts();
        value = 1 - value;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_FloodFillCanvasAction)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
