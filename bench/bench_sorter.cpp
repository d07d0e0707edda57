// The external sorter on 10 million 16-byte records with a 4 MB buffer: add them all, read them
// back in rank order. Reports records per second and the process's peak memory, which must stay
// far below the data size (64 MB here for 160 MB of records).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>

#include "common/sorter.h"

namespace {

using namespace orva::common;

constexpr double kMemoryLimitMb = 64.0;

// Only key decides the order; seq holds the insertion index and fills the record to 16 bytes.
struct Rec {
    uint64_t key;
    uint64_t seq;
};

// key is the first member, so copying the leading 8 bytes reads it, whatever the alignment of the
// pointers.
int CompareRec(const void* a, const void* b, void*) {
    uint64_t x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x < y ? kSortBefore : x > y ? kSortAfter : kSortEqual;
}

// The splitmix64 generator: an odd step and a reversible mix, so no key repeats within a run.
uint64_t SplitMix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The high-water mark of the whole process since its start; it does not fall when memory is freed.
double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_SortRecords(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        // 4u << 20 is 4,194,304 bytes, room for 262,144 of these records out of 10 million.
        Sorter* s = SorterCreate({}, 0, sizeof(Rec), CompareRec, nullptr, 4u << 20);
        if (s == nullptr) {
            state.SkipWithError("SorterCreate failed");
            return;
        }
        // The same seed each time, so each iteration sorts the same keys.
        uint64_t rng = 12345;
        for (int64_t i = 0; i < n; ++i) {
            Rec r{SplitMix(rng), static_cast<uint64_t>(i)};
            if (!SorterAdd(s, &r)) {
                state.SkipWithError("SorterAdd failed");
                SorterDestroy(s, true);
                return;
            }
        }
        uint64_t previous = 0;
        bool ordered = true;
        for (int64_t i = 0; i < n; ++i) {
            Rec r;
            if (!SorterGet(s, i, &r)) {
                state.SkipWithError("SorterGet failed");
                SorterDestroy(s, true);
                return;
            }
            ordered = ordered && r.key >= previous;
            previous = r.key;
        }
        SorterDestroy(s, true);
        if (!ordered) {
            state.SkipWithError("records out of order");
            return;
        }
    }
    // The library multiplies n by the iterations and divides by the elapsed time.
    state.counters["records_per_second"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
    const double peak = PeakRssMb();
    state.counters["peak_rss_mb"] = peak;
    // Turns the memory limit into a reported error instead of a mere number.
    if (peak >= kMemoryLimitMb) state.SkipWithError("peak memory above 64 MB");
}
BENCHMARK(BM_SortRecords)->Arg(10'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
