// Throughput of the display formatter and parsers: every grid cell, status-bar update and
// text-file value goes through them. Reports values per second; printf/strtod give a floor to
// compare with.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/display_format.h"

namespace {

using namespace orva::common;

// 4096 pseudo-random values in [-span, span). The seed is fixed, so calls with the same span give
// the same values. It must not be zero, since the xorshift step below would then yield zero for
// ever.
std::vector<double> Values(double span) {
    std::vector<double> v(4096);
    uint64_t s = 88172645463325252ull;
    for (auto& x : v) {
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        // The shift leaves 53 bits, as many as a double holds exactly, and the division by 2^53
        // brings them into [0, 1). A quotient of 0.75 with span 180 gives (1.5 - 1) * 180 = 90.
        x = (static_cast<double>(s >> 11) / 9007199254740992.0 * 2.0 - 1.0) * span;
    }
    return v;
}

void Format(benchmark::State& state, unsigned flags, double span) {
    auto values = Values(span);
    std::string out;
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index, 4096 & 4095 being 0, and works because the number of values is
        // a power of two.
        int rc = FormatValue(values[i++ & 4095], out, 64, 2, flags);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// The texts are formatted with the same flags before the loop, so the parser is timed alone and on
// the notation those flags produce.
void Parse(benchmark::State& state, unsigned flags, double span) {
    auto values = Values(span);
    std::vector<std::string> texts;
    for (double v : values) {
        std::string t;
        FormatValue(v, t, 64, 4, flags);
        texts.push_back(t);
    }
    size_t i = 0;
    double result = 0.0;
    for (auto _ : state) {
        uint32_t rc = ParseValue(texts[i++ & 4095], flags, result);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FormatFixed(benchmark::State& s) {
    Format(s, kFmtFixed, 1e6);
}
void BM_FormatScientific(benchmark::State& s) {
    Format(s, kFmtScientific, 1e6);
}
void BM_FormatDecimalDegrees(benchmark::State& s) {
    Format(s, kFmtLongitude, 180.0);
}
void BM_FormatDms(benchmark::State& s) {
    // The span matches the coordinate: 90 for latitude here, 180 for longitude above.
    Format(s, kFmtLatitude | kFmtDms | kFmtLetter, 90.0);
}
void BM_ParseNumber(benchmark::State& s) {
    Parse(s, kFmtFixed, 1e6);
}
void BM_ParseDecimalDegrees(benchmark::State& s) {
    Parse(s, kFmtLongitude, 180.0);
}
void BM_ParseDms(benchmark::State& s) {
    Parse(s, kFmtLatitude | kFmtDms | kFmtLetter, 90.0);
}

// The floor: the C library's own conversions of the same values.
void BM_SnprintfFixed(benchmark::State& state) {
    // The same span as BM_FormatFixed, hence the same values and a fair comparison.
    auto values = Values(1e6);
    char buf[64];
    size_t i = 0;
    for (auto _ : state) {
        int n = std::snprintf(buf, sizeof buf, "%.2f", values[i++ & 4095]);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buf);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Strtod(benchmark::State& state) {
    auto values = Values(1e6);
    std::vector<std::string> texts;
    char buf[64];
    // Texts are prepared ahead so that the loop holds the conversion alone.
    for (double v : values) {
        std::snprintf(buf, sizeof buf, "%.4f", v);
        texts.emplace_back(buf);
    }
    size_t i = 0;
    for (auto _ : state) {
        double v = std::strtod(texts[i++ & 4095].c_str(), nullptr);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Registration order is the order of the report: each C library floor follows the group it belongs
// with.
BENCHMARK(BM_FormatFixed);
BENCHMARK(BM_FormatScientific);
BENCHMARK(BM_FormatDecimalDegrees);
BENCHMARK(BM_FormatDms);
BENCHMARK(BM_SnprintfFixed);
BENCHMARK(BM_ParseNumber);
BENCHMARK(BM_ParseDecimalDegrees);
BENCHMARK(BM_ParseDms);
BENCHMARK(BM_Strtod);

BENCHMARK_MAIN();
