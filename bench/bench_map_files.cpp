// Reading and writing the largest map (9999 x 9999 O3M, about 112 MB), each against copying the
// same file with the file system's copy: the counter "vs_cp" is the ratio to that copy. Saving
// syncs the new file before renaming it over the old one, so writing is also set against a copy
// followed by fsync ("vs_cp_sync").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

#include "map/map_file.h"
#include "map/map_image.h"

using namespace orva::map;
namespace fs = std::filesystem;

namespace {

// The process id in the name keeps two runs at the same time apart. The folder is made on the
// first call, and main removes it at the end.
std::string Folder() {
    static std::string dir = [] {
        fs::path d = fs::temp_directory_path() / ("orva_bench_map_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d.string();
    }();
    return dir;
}

// What the benchmarks share: the map in memory, the file they read (source), and separate targets
// for plain copies (copy) and for the map writer (written), so that no benchmark overwrites the
// source.
struct Fixture {
    std::unique_ptr<MapImage> map;
    std::string source, copy, written;
    double copySeconds = 0;
    double syncedCopySeconds = 0;
};

// Copies and then waits until the data is on the disk. A failed copy throws, while a failed open
// just skips the sync.
void SyncedCopy(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // A read-only descriptor is enough on Linux: fsync flushes the file's pending data, whichever
    // descriptor wrote it.
    int fd = ::open(to.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Built on the first call and kept for the process. The benchmarks call it before their timed
// loops, so making the map and measuring the reference copies stay out of their times.
Fixture& Files() {
    static Fixture f = [] {
        Fixture x;
        x.map = MapImage::Create(kMaxMapSide, kMaxMapSide);
        for (int y = 0; y < x.map->Height(); ++y) {
            uint8_t* row = x.map->Image().scanLine(y);
            // Blocks 9 pixels wide and 4 high with values 0 to 59, the entries given colours
            // below. Pixel (90, 40) gets (10 + 10) % 60 = 20.
            for (int i = 0; i < x.map->Width(); ++i) row[i] = uint8_t((i / 9 + y / 4) % 60);
        }
        for (int i = 0; i < 60; ++i) x.map->Palette().SetRgb(i, "colour " + std::to_string(i), i, 2 * i, 3 * i);
        x.map->RecountColours();
        x.source = Folder() + "/big.o3m";
        x.copy = Folder() + "/copy.o3m";
        x.written = Folder() + "/written.o3m";
        MapFile_Write(*x.map, x.source, kMapFileO3m);
        // The best of a few copies, as a warm cache gives them.
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            fs::copy_file(x.source, x.copy, fs::copy_options::overwrite_existing);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        x.copySeconds = best;
        best = 1e9;
        for (int i = 0; i < 3; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            SyncedCopy(x.source, x.copy);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        x.syncedCopySeconds = best;
        return x;
    }();
    return f;
}

void Report(benchmark::State& state, double seconds, bool synced) {
    // With 1.0 s over 5 iterations and a reference copy of 0.1 s, each is 0.2 s and vs_cp is 2.
    double each = seconds / double(state.iterations());
    state.counters["vs_cp"] = each / Files().copySeconds;
    state.counters["cp_ms"] = Files().copySeconds * 1000;
    if (synced) {
        state.counters["vs_cp_sync"] = each / Files().syncedCopySeconds;
        state.counters["cp_sync_ms"] = Files().syncedCopySeconds * 1000;
    }
}

void BM_CopyFile(benchmark::State& state) {
    Fixture& f = Files();
    for (auto _ : state) fs::copy_file(f.source, f.copy, fs::copy_options::overwrite_existing);
    state.counters["cp_ms"] = f.copySeconds * 1000;
}

void BM_ReadO3m(benchmark::State& state) {
    Fixture& f = Files();
    double total = 0;
    for (auto _ : state) {
        // Timed by hand beside the library's own clock because Report needs the seconds for its
        // ratios. The map is freed after the sum is taken, so freeing counts in the library's time
        // but not in the ratio.
        auto t0 = std::chrono::steady_clock::now();
        auto map = MapFile_Read(f.source);
        benchmark::DoNotOptimize(map.get());
        if (!map) state.SkipWithError("read failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    Report(state, total, false);
}

void BM_WriteO3m(benchmark::State& state) {
    Fixture& f = Files();
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // The target stays the same, so from the second iteration on the write replaces an
        // existing file.
        bool ok = MapFile_Write(*f.map, f.written, kMapFileO3m);
        if (!ok) state.SkipWithError("write failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    Report(state, total, true);
}

}  // namespace

// The count is fixed at 5 instead of letting the library choose one, which bounds the run with
// files of this size.
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadO3m)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WriteO3m)->Unit(benchmark::kMillisecond)->Iterations(5);

// Takes the place of BENCHMARK_MAIN() so that the folder can be deleted once all benchmarks are
// done.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code overload does not throw, so a failed removal does not change the exit code.
    fs::remove_all(Folder(), ec);
    return 0;
}
