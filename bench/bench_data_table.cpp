// Table access costs on a 200,000-record MFD table: a sequential scan of every cell (the path of
// sort, statistics, merge and algorithms), random reads, and random edits through copy on write.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <random>

#include "data/data_table.h"

namespace {

using namespace orva::data;

constexpr int32_t kRecords = 200000;

// Path of the MFD file the benchmarks read. The static's initializer runs on the first call, so
// the table is built and saved once per process and later calls just return the path.
const std::string& TablePath() {
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "bench_data_table.mfd").string();
        FieldList list;
        list.add(FieldDef{"id", "", kLong});
        list.add(FieldDef{"latitude", "", kDouble});
        list.add(FieldDef{"longitude", "", kDouble});
        list.add(FieldDef{"depth", "", kFloat});
        list.add(FieldDef{"name", "", kText});
        auto t = DataTable::createTable(list);
        for (int32_t r = 0; r < kRecords; ++r) {
            t->setNumber(r, 0, r);
            // Record 200 gets latitude 200 % 180 - 90 = -70 and, on the next line, longitude 200 %
            // 360 - 180 = 20.
            t->setNumber(r, 1, (r % 180) - 90.0);
            t->setNumber(r, 2, (r % 360) - 180.0);
            t->setNumber(r, 3, r * 0.5);
            t->setText(r, 4, "station " + std::to_string(r % 1000));
        }
        DataTable::saveToFile(t, {p, kMfdFile, {}});
        return p;
    }();
    return path;
}

// The same records as delimited text, converted from the MFD file, which TablePath() builds first
// if need be. Whoever opens this file must pass the same text options as the save below.
const std::string& CsvPath() {
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "bench_data_table.csv").string();
        auto t = DataTable::openFile({TablePath(), kMfdFile, {}});
        DataTable::saveToFile(t, {p, kTextFile, {1, kCharSetUtf8, ',', '"'}});
        return p;
    }();
    return path;
}

// On Linux ru_maxrss is in kilobytes. It is the high-water mark of the whole process and does not
// fall, so a benchmark's figure includes the peaks of those that ran before it.
double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_SequentialScan(benchmark::State& state) {
    auto t = DataTable::openFile({TablePath(), kMfdFile, {}});
    double v, sum = 0;
    std::string s;
    for (auto _ : state) {
        for (int32_t r = 0; r < t->recordCount(); ++r) {
            // Fields 0 to 3 are the numeric ones; the text field is read apart, into a string
            // reused for all records.
            for (int f = 0; f < 4; ++f) {
                t->getNumber(r, f, v);
                sum += v;
            }
            t->getText(r, 4, s);
        }
    }
    benchmark::DoNotOptimize(sum);
    // An item is a record, so one item stands for five cell reads.
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["peak_MB"] = PeakRssMb();
}
BENCHMARK(BM_SequentialScan)->Unit(benchmark::kMillisecond);

void BM_RandomReads(benchmark::State& state) {
    auto t = DataTable::openFile({TablePath(), kMfdFile, {}});
    // The fixed seed repeats the same record sequence in every run, which keeps runs comparable.
    // The generator lives outside the loop, so each iteration goes on to other records.
    std::mt19937 rng(7);
    double v;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) t->getNumber(static_cast<int32_t>(rng() % kRecords), 1, v);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RandomReads)->Unit(benchmark::kMillisecond);

void BM_TextSequentialScan(benchmark::State& state) {
    auto t = DataTable::openFile({CsvPath(), kTextFile, {1, kCharSetUtf8, ',', '"'}});
    std::string s;
    size_t bytes = 0;
    for (auto _ : state) {
        // Every field is fetched as text, the numeric ones too, unlike the MFD scan.
        for (int32_t r = 0; r < t->recordCount(); ++r)
            for (int f = 0; f < t->fieldCount(); ++f) {
                t->getText(r, f, s);
                bytes += s.size();
            }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_TextSequentialScan)->Unit(benchmark::kMillisecond);

void BM_TextRandomReads(benchmark::State& state) {
    auto t = DataTable::openFile({CsvPath(), kTextFile, {1, kCharSetUtf8, ',', '"'}});
    std::mt19937 rng(7);
    std::string s;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) t->getText(static_cast<int32_t>(rng() % kRecords), 4, s);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TextRandomReads)->Unit(benchmark::kMillisecond);

void BM_RandomEditsThenScan(benchmark::State& state) {
    std::mt19937 rng(11);
    double v, sum = 0;
    for (auto _ : state) {
        // Opening inside the loop gives each pass a table without the edits of the pass before, so
        // the time includes the open. The edits are not saved, which leaves the shared file as the
        // other benchmarks expect it.
        auto t = DataTable::openFile({TablePath(), kMfdFile, {}});
        // At most 2000 of the 200,000 records change, 1 percent, so the scan that follows meets
        // mostly unedited ones.
        for (int i = 0; i < 2000; ++i) t->setNumber(static_cast<int32_t>(rng() % kRecords), 3, i);
        for (int32_t r = 0; r < t->recordCount(); ++r) {
            t->getNumber(r, 3, v);
            sum += v;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["peak_MB"] = PeakRssMb();
}
BENCHMARK(BM_RandomEditsThenScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
