// Forward and inverse transforms of each geometry, points per second; with PROJ available,
// its spherical Mercator on the same points, and the ratio of the two.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "projection/projection.h"

#ifdef ORVA_HAVE_PROJ
#include <proj.h>
#endif

namespace {

using namespace orva::geo;

// Points per map, and so the items counted for one pass of a benchmark loop.
constexpr int kPoints = 100000;

// The size 2000 x 1600 is shared by all the maps and must agree with the pixel ranges drawn in
// DataFor.
ProjectionParams Params(int16_t geometry, double cm, double top, double bottom, double tr = 0.0,
                        double tr2 = 0.0) {
    return MakeProjectionParams(geometry, 2000, 1600, cm, top, bottom, tr, tr2);
}

// The order follows the geometry numbers from 1, because DataFor reads entry geometry - 1. A new
// geometry also needs its name below and a wider DenseRange.
const ProjectionParams kMaps[] = {
    Params(PROJ_EQUIRECTANGULAR, 0, 80, -80, 0),
    Params(PROJ_LAMBERT, -95, 75, 20, 60, 30),
    Params(PROJ_MERCATOR, 10, 80, -80, 0),
    Params(PROJ_POLAR, 0, 20, 20),
};
// The empty first entry lets the geometry number be the index: 3 gives "Mercator".
const char* const kNames[] = {"", "Equirectangular", "Lambert", "Mercator", "Polar"};

// The two lists run in parallel: points[i] is the inverse of pixels[i].
struct Data {
    MapProjection projection;
    std::vector<LatLon> points;
    std::vector<PixelPoint> pixels;
};

// Points spread over each map's image (the inverse of random pixels), so every point lands on it.
const Data& DataFor(int geometry) {
    // Kept for the whole run, since the library may call a benchmark function several times while
    // it settles the iteration count. References into a std::map stay valid when other geometries
    // are added.
    static std::map<int, Data> cache;
    auto it = cache.find(geometry);
    if (it != cache.end()) return it->second;
    Data d;
    // The result is dereferenced directly, so each entry of kMaps must be one ProjectionCreate
    // accepts.
    d.projection = *ProjectionCreate(kMaps[geometry - 1]);
    // A fixed seed for each geometry, 45 for Mercator, gives every benchmark of that map the same
    // points and repeats them from run to run.
    std::mt19937 rng(42 + geometry);
    std::uniform_int_distribution<int> x(0, 1999), y(0, 1599);
    for (int i = 0; i < kPoints; ++i) {
        // Braces fix the order of evaluation, x before y, so the sequence of pixels does not
        // depend on the compiler.
        PixelPoint px{x(rng), y(rng)};
        LatLon ll;
        ProjectionPixelToLatLon(d.projection, px.x, px.y, ll);
        d.pixels.push_back(px);
        d.points.push_back(ll);
    }
    return cache.emplace(geometry, std::move(d)).first->second;
}

void BM_Forward(benchmark::State& state) {
    const Data& d = DataFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PixelPoint px;
        for (const auto& p : d.points) {
            ProjectionLatLonToPixel(d.projection, p, px);
            // Makes each result count as used, so the compiler cannot drop the transform.
            benchmark::DoNotOptimize(px);
        }
    }
    // Gives the items_per_second counter that RatioReporter collects.
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetLabel(kNames[state.range(0)]);
}

void BM_ForwardBatch(benchmark::State& state) {
    const Data& d = DataFor(static_cast<int>(state.range(0)));
    // Allocated before the loop, so the time covers the transform alone.
    std::vector<PixelPoint> out(kPoints);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProjectionLatLonToPixels(d.projection, d.points, out));
        // Makes the compiler treat the written results as read, so that the stores are kept.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetLabel(kNames[state.range(0)]);
}

void BM_Inverse(benchmark::State& state) {
    const Data& d = DataFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        LatLon ll;
        // Starts from the whole pixels the points were made from, one call for each.
        for (const auto& p : d.pixels) {
            ProjectionPixelToLatLon(d.projection, p.x, p.y, ll);
            benchmark::DoNotOptimize(ll);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetLabel(kNames[state.range(0)]);
}

void BM_InverseBatch(benchmark::State& state) {
    const Data& d = DataFor(static_cast<int>(state.range(0)));
    std::vector<LatLon> out(kPoints);
    for (auto _ : state) {
        // One call converts the whole list, against one call per pixel in BM_Inverse.
        benchmark::DoNotOptimize(ProjectionPixelsToLatLon(d.projection, d.pixels, out));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetLabel(kNames[state.range(0)]);
}

// Registers one run per geometry, with its number in the name, such as "BM_Forward/3" for
// Mercator. main() looks the rates up by these names.
BENCHMARK(BM_Forward)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForwardBatch)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inverse)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InverseBatch)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

#ifdef ORVA_HAVE_PROJ
// PROJ's spherical Mercator with the map's horizontal scale and central meridian, on the same
// points, plane coordinates only (the pixel step is ORVA's extra work).
struct ProjMercator {
    PJ_CONTEXT* ctx = nullptr;
    PJ* pj = nullptr;
    ProjMercator() {
        const ProjectionParams& m = kMaps[PROJ_MERCATOR - 1];
        // Degrees of longitude per plane unit at ten units to the pixel. For the Mercator map, 160
        // degrees over 1 * 1600 * 10 units gives 0.01.
        double lonPerUnit =
            (m.top - m.bottom) / (std::cos(m.trueLat * M_PI / 180) * m.height * 10.0);
        // The radius at which one radian of longitude spans as many units as on the map: 0.01
        // degrees per unit gives about 5729.58.
        double r = 1.0 / (lonPerUnit * M_PI / 180);
        char def[200];
        // 17 significant digits carry a double through text without loss. The offset of width * 5
        // is half the width in plane units, 10,000 here, which puts the central meridian in the
        // middle.
        std::snprintf(def, sizeof def, "+proj=merc +R=%.17g +lon_0=%.17g +x_0=%.17g", r,
                      m.centralMeridian, m.width * 5.0);
        ctx = proj_context_create();
        pj = proj_create(ctx, def);
    }
    ~ProjMercator() {
        // The projection goes before the context it was created in.
        if (pj) proj_destroy(pj);
        if (ctx) proj_context_destroy(ctx);
    }
};

void BM_ProjMercatorForward(benchmark::State& state) {
    // Static, so PROJ is set up once and outside the timed loop.
    static ProjMercator proj;
    if (!proj.pj) {
        state.SkipWithError("PROJ could not set up +proj=merc");
        return;
    }
    const Data& d = DataFor(PROJ_MERCATOR);
    std::vector<double> lon0(kPoints), lat0(kPoints), x(kPoints), y(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        // PROJ takes longitude and latitude in radians here, and they are converted beforehand to
        // stay out of its time.
        lon0[i] = proj_torad(d.points[i].lon);
        lat0[i] = proj_torad(d.points[i].lat);
    }
    for (auto _ : state) {
        // The transform overwrites its arrays, so every pass needs fresh input; without the copy
        // the second pass would transform plane coordinates. The clock stands still meanwhile.
        state.PauseTiming();
        x = lon0;
        y = lat0;
        state.ResumeTiming();
        // Both arrays are stepped through one double at a time; the null pointers with zero counts
        // say there is no height or time.
        proj_trans_generic(proj.pj, PJ_FWD, x.data(), sizeof(double), kPoints, y.data(),
                           sizeof(double), kPoints, nullptr, 0, 0, nullptr, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetLabel("PROJ");
}

void BM_ProjMercatorInverse(benchmark::State& state) {
    static ProjMercator proj;
    if (!proj.pj) {
        state.SkipWithError("PROJ could not set up +proj=merc");
        return;
    }
    const Data& d = DataFor(PROJ_MERCATOR);
    std::vector<double> x0(kPoints), y0(kPoints), x(kPoints), y(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        // The step from pixel to plane is done before the loop, so PROJ's time leaves it out,
        // while BM_Inverse includes it.
        WorldPoint w = ProjectionPixelToWorld(d.projection, d.pixels[i].x, d.pixels[i].y);
        x0[i] = w.x;
        y0[i] = w.y;
    }
    for (auto _ : state) {
        state.PauseTiming();
        x = x0;
        y = y0;
        state.ResumeTiming();
        proj_trans_generic(proj.pj, PJ_INV, x.data(), sizeof(double), kPoints, y.data(),
                           sizeof(double), kPoints, nullptr, 0, 0, nullptr, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetLabel("PROJ");
}

BENCHMARK(BM_ProjMercatorForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjMercatorInverse)->Unit(benchmark::kMillisecond);
#endif

// Prints the results and remembers the rates needed for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Items per second by full benchmark name, filled while the benchmarks run and read by main()
    // afterwards.
    std::map<std::string, double> rate;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            // A run without the counter, such as one skipped with an error, leaves no entry, and
            // ratio() then prints nothing for it.
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end()) rate[r.benchmark_name()] = it->second;
        }
        // The base class still has to print the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
#ifdef ORVA_HAVE_PROJ
    auto ratio = [&](const char* ours, const char* theirs) {
        auto a = reporter.rate.find(ours), b = reporter.rate.find(theirs);
        // Either rate may be absent, for instance when a filter on the command line left its
        // benchmark out. The last test keeps the division from a zero rate.
        if (a == reporter.rate.end() || b == reporter.rate.end() || b->second <= 0) return;
        // Above 1 means ORVA is faster: 50 M/s against 25 M/s prints 2.00.
        std::printf("%-28s %8.2f x PROJ (%.1f M/s vs %.1f M/s)\n", ours, a->second / b->second,
                    a->second / 1e6, b->second / 1e6);
    };
    std::printf("\nMercator, ORVA points per second over PROJ's:\n");
    // The single and the batch form are both set against the same PROJ figure, which comes from
    // one call over the whole array.
    ratio("BM_Forward/3", "BM_ProjMercatorForward");
    ratio("BM_ForwardBatch/3", "BM_ProjMercatorForward");
    ratio("BM_Inverse/3", "BM_ProjMercatorInverse");
    ratio("BM_InverseBatch/3", "BM_ProjMercatorInverse");
#else
    std::printf("\nPROJ (libproj-dev) not found at configure time: no comparison.\n");
#endif
    benchmark::Shutdown();
    return 0;
}
