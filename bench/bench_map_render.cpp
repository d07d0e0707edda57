// Rendering a full-HD view of the largest map at 1:1, reduced by 4 and enlarged 8 times (with
// the pixel grid), with and without the mask overlay.

#include <benchmark/benchmark.h>

#include "map/display_palette.h"
#include "map/map_image.h"

using namespace orva::map;

namespace {

MapImage& BigMap() {
    static std::unique_ptr<MapImage> map = [] {
        auto m = MapImage::Create(kMaxMapSide, kMaxMapSide);
        for (int y = 0; y < m->Height(); ++y) {
            uint8_t* row = m->Image().scanLine(y);
            for (int x = 0; x < m->Width(); ++x) row[x] = uint8_t((x / 7 + y / 5) % 40);
        }
        // A masked band a third of the way down, and scattered masked pixels.
        for (int y = 3000; y < 3400; ++y)
            for (int x = 0; x < m->Width(); x += 3) m->Mask().setPixel(x, y, 1);
        for (int i = 0; i < 40; ++i) m->Palette().SetRgb(i, std::nullopt, i * 6, 255 - i * 5, i * 3);
        return m;
    }();
    return *map;
}

void Render(benchmark::State& state, int zoom, bool withMask) {
    MapImage& map = BigMap();
    QImage dest(1920, 1080, QImage::Format_RGB32);
    const QRect rect(0, 0, 1920, 1080);
    // An origin that puts the masked band into the view.
    const int sx = 2000, sy = zoom < 0 ? 2500 : 2950;
    for (auto _ : state) {
        bool ok = DisplayPalette_Render(dest, map.Palette(), rect, sx, sy, zoom, map.Image(),
                                        withMask ? &map.Mask() : nullptr);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(dest.constBits());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1920 * 1080);
}

}  // namespace

BENCHMARK_CAPTURE(Render, zoom_1, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Render, zoom_minus4, -4, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Render, zoom_8, 8, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Render, zoom_1_mask, 1, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Render, zoom_minus4_mask, -4, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Render, zoom_8_mask, 8, true)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
