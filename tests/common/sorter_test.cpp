/*
 * Checks the disk-backed sorter by feeding it records, reading them back by rank and comparing the
 * result with a stable sort of the same input. Most tests build records with a fixed seed, create
 * a sorter with a buffer far smaller than the data so that runs spill, add the records one by one
 * and then read; the first read finishes the sort. Errors come back as a false or null result plus
 * a last-error code that is cleared when read, so a test queries it right after the failing call.
 */
#include "common/sorter.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/temp_file.h"

using namespace orva::common;

namespace {

// 16-byte records: a key that is compared and a sequence number that tells equals apart.
struct Rec {
    uint32_t key;
    uint32_t seq;
    // Sits at offset 8, behind two 4-byte fields, and brings the record to 16 bytes. The key-bytes
    // case stores a second form of the key here.
    uint64_t pad;
};

// Reaches the callback through the sorter's context pointer, so tests declare it before the sorter
// and it is destroyed after it.
struct Counter {
    int64_t calls = 0;
    int64_t abortAt = -1;  // answer kSortAbort on this call
};

int CompareRec(const void* a, const void* b, void* context) {
    auto* c = static_cast<Counter*>(context);
    // The count starts at 0 and is raised after the comparison: abortAt = 0 stops the very first
    // call, and the default -1 never matches. A null context skips both counting and aborting.
    if (c != nullptr && c->calls++ == c->abortAt) return kSortAbort;
    // The keys are compared, not subtracted, because uint32_t differences wrap: 1 - 2 gives
    // 4294967295, which would look like "after".
    uint32_t x = static_cast<const Rec*>(a)->key;
    uint32_t y = static_cast<const Rec*>(b)->key;
    return x < y ? kSortBefore : x > y ? kSortAfter : kSortEqual;
}

// Reads the bytes as unsigned, so 200 sorts after 100, matching the std::sort over unsigned char
// that supplies the expected order.
int CompareByte(const void* a, const void* b, void*) {
    unsigned char x = *static_cast<const unsigned char*>(a);
    unsigned char y = *static_cast<const unsigned char*>(b);
    return x < y ? kSortBefore : x > y ? kSortAfter : kSortEqual;
}

// Passes true, so the sorter's file is deleted when the pointer leaves scope. A test that wants to
// keep the file has to release the pointer and call SorterDestroy with false itself.
struct SorterDeleter {
    void operator()(Sorter* s) const { SorterDestroy(s, true); }
};
using SorterPtr = std::unique_ptr<Sorter, SorterDeleter>;

SorterPtr Make(std::size_t bufferBytes, Counter* counter = nullptr, std::string file = {},
               int64_t base = 0) {
    SorterPtr s(SorterCreate(file, base, sizeof(Rec), CompareRec, counter, bufferBytes));
    // EXPECT is used because ASSERT returns without a value, which a function with a result cannot
    // do. Callers can therefore receive null.
    EXPECT_NE(s, nullptr);
    return s;
}

std::vector<Rec> ReadAll(Sorter* s, int64_t n) {
    std::vector<Rec> out(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        // EXPECT lets the loop go on after a failed rank, so one run reports each rank that could
        // not be read.
        EXPECT_TRUE(SorterGet(s, i, &out[i])) << "rank " << i;
    }
    return out;
}

// What a stable sort of the same input gives.
std::vector<Rec> Expected(std::vector<Rec> in) {
    // Looks at the key alone, so records with equal keys stay in input order; ExpectSame relies on
    // that when it checks seq.
    std::stable_sort(in.begin(), in.end(),
                     [](const Rec& a, const Rec& b) { return a.key < b.key; });
    return in;
}

// The size check comes first because the loop indexes both vectors by the size of one. The pad
// field is left out: the sorted copies may carry key bytes there while the input holds 0.
void ExpectSame(const std::vector<Rec>& got, const std::vector<Rec>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].key, want[i].key) << "rank " << i;
        ASSERT_EQ(got[i].seq, want[i].seq) << "rank " << i;
    }
}

// The fixed seed gives the same records on each run. Only the "random" shape uses keys, as a
// modulus, so there it must not be 0; the other shapes may pass 0.
std::vector<Rec> Input(const std::string& shape, int n, uint32_t keys, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Rec> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        uint32_t k;
        // The last branch makes 50 rising keys followed by 50 falling ones: with n = 10000, i = 49
        // gives 49, i = 50 gives 9950, i = 51 gives 9949, and i = 100 starts rising again at 100.
        if (shape == "random")
            k = rng() % keys;
        else if (shape == "ascending")
            k = static_cast<uint32_t>(i);
        else if (shape == "descending")
            k = static_cast<uint32_t>(n - i);
        else if (shape == "equal")
            k = 7;
        else
            k = (i % 100 < 50) ? static_cast<uint32_t>(i) : static_cast<uint32_t>(n - i);  // saw
        // seq is the input position, so in a stable result it must ascend within a group of equal
        // keys.
        v[i] = {k, static_cast<uint32_t>(i), 0};
    }
    return v;
}

}  // namespace

// Many runs with a tiny buffer force multi-pass merges; a larger buffer merges in one pass or
// keeps everything in one block. The result must match a stable sort, equal keys included.
TEST(SorterTest, MatchesStableSortForManyShapes) {
    struct Case {
        const char* shape;
        int n;
        uint32_t keys;
        std::size_t buffer;
    };
    const Case cases[] = {
        {"random", 20000, 1u << 30, 1024},       // 64 records: 625 runs, several passes
        {"random", 20000, 50, 1024},             // heavy duplicates across runs
        {"random", 50000, 1u << 30, 64 * 1024},  // one merge pass
        {"random", 3000, 1000, 1u << 20},        // one block, never spilled
        {"ascending", 10000, 0, 2048},
        {"descending", 10000, 0, 2048},
        {"equal", 5000, 0, 1024},
        {"saw", 10000, 0, 4096},
        {"random", 1, 10, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " n=" + std::to_string(c.n) +
                     " buffer=" + std::to_string(c.buffer));
        auto in = Input(c.shape, c.n, c.keys, 42);
        // Compared by the callback, and by key bytes that order as the keys do: the key
        // big-endian in the last 8 bytes.
        for (bool keyBytes : {false, true}) {
            SCOPED_TRACE(keyBytes ? "key bytes" : "callback");
            Counter counter;
            auto s = Make(c.buffer, &counter);
            ASSERT_TRUE(s);
            if (keyBytes) {
                // Set before the first record is added. The range covers the pad field, bytes 8 to
                // 15 of the record.
                ASSERT_TRUE(SorterSetKeyBytes(s.get(), 8, 8));
            }
            // Takes a copy, so filling pad leaves the input as it was for Expected and for the
            // other pass.
            for (Rec r : in) {
                // On a little-endian machine this puts the high byte first: key 0x01020304 is
                // stored as 00 00 00 00 01 02 03 04. Without the swap, 256 (00 01 ...) would
                // compare before 1 (01 00 ...) byte by byte.
                r.pad = __builtin_bswap64(r.key);
                ASSERT_TRUE(SorterAdd(s.get(), &r));
            }
            EXPECT_EQ(SorterCount(s.get()), c.n);
            ExpectSame(ReadAll(s.get(), c.n), Expected(in));
            EXPECT_EQ(SorterLastError(), kSorterOk);
            if (keyBytes) {
                EXPECT_EQ(counter.calls, 0) << "the sorter compares the bytes itself";
            }
        }
    }
    auto s = Make(1024);
    // 9 + 8 = 17 reaches one byte past the 16-byte record; the next call shows that an empty range
    // is refused as well.
    EXPECT_FALSE(SorterSetKeyBytes(s.get(), 9, 8));
    EXPECT_FALSE(SorterSetKeyBytes(s.get(), 0, 0));
    EXPECT_EQ(SorterLastError(), kSorterBadArguments);
}

TEST(SorterTest, HundredOneByteRecords) {
    SorterPtr s(SorterCreate({}, 0, 1, CompareByte, nullptr));
    ASSERT_TRUE(s);
    std::vector<unsigned char> in(100);
    // 101 is prime, so i from 0 to 99 gives 100 different values. With no equal records, the order
    // is unique and a plain std::sort is enough for comparison.
    for (int i = 0; i < 100; ++i) in[i] = static_cast<unsigned char>((i * 37) % 101);
    for (unsigned char c : in) ASSERT_TRUE(SorterAdd(s.get(), &c));
    std::sort(in.begin(), in.end());
    for (int i = 0; i < 100; ++i) {
        unsigned char c = 0;
        ASSERT_TRUE(SorterGet(s.get(), i, &c));
        EXPECT_EQ(c, in[i]);
    }
    // Kept, the sorted file holds exactly the records.
    std::string path = SorterFilePath(s.get());
    // release() gives up ownership first, otherwise the deleter would destroy the sorter a second
    // time. The path was copied beforehand because the sorter is gone afterwards.
    SorterDestroy(s.release(), false);
    EXPECT_EQ(std::filesystem::file_size(path), 100u);
    std::filesystem::remove(path);
}

// A 1 KB buffer holds 64 records and spills every 32.
TEST(SorterTest, PendingRecordsAfterAFullBlockAreMergedOnFirstRead) {
    // The counts sit on both sides of a spill: 32 and 64 leave nothing pending, 33 and 65 leave
    // one record. Since the input descends, that last record has the smallest key and must come
    // out at rank 0.
    for (int n : {32, 33, 64, 65}) {
        SCOPED_TRACE(n);
        auto in = Input("descending", n, 0, 1);
        auto s = Make(1024);
        for (const Rec& r : in) ASSERT_TRUE(SorterAdd(s.get(), &r));
        ExpectSame(ReadAll(s.get(), n), Expected(in));
    }
}

TEST(SorterTest, ReadsInAnyOrder) {
    auto in = Input("random", 5000, 1u << 30, 9);
    auto want = Expected(in);
    auto s = Make(1024);  // windows of 64 records over 5000
    for (const Rec& r : in) ASSERT_TRUE(SorterAdd(s.get(), &r));
    std::vector<int64_t> order;
    for (int64_t i = 4999; i >= 0; --i) order.push_back(i);  // backwards
    std::mt19937 rng(3);
    for (int i = 0; i < 2000; ++i) order.push_back(rng() % 5000);  // random
    for (int64_t i : order) {
        Rec r{};
        ASSERT_TRUE(SorterGet(s.get(), i, &r));
        // seq is unique within the input, so matching it alone proves that the right record came
        // back.
        ASSERT_EQ(r.seq, want[i].seq) << "rank " << i;
    }
}

TEST(SorterTest, AddingAfterReadingSortsEverything) {
    auto in = Input("random", 3000, 1u << 30, 5);
    auto s = Make(1024);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(SorterAdd(s.get(), &in[i]));
    Rec r{};
    // Reading the last of the first 1000 ranks forces a complete sort, so the 2000 records added
    // next have to be combined with data that is already in order.
    ASSERT_TRUE(SorterGet(s.get(), 999, &r));
    for (int i = 1000; i < 3000; ++i) ASSERT_TRUE(SorterAdd(s.get(), &in[i]));
    ExpectSame(ReadAll(s.get(), 3000), Expected(in));
}

TEST(SorterTest, IndexOutOfRange) {
    auto s = Make(1024);
    Rec r{};
    // With no records added, even rank 0 is out of range.
    EXPECT_FALSE(SorterGet(s.get(), 0, &r));
    EXPECT_EQ(SorterLastError(), kSorterIndexOutOfRange);
    EXPECT_EQ(SorterLastError(), kSorterOk);  // reading clears it
    for (const Rec& x : Input("random", 100, 10, 2)) ASSERT_TRUE(SorterAdd(s.get(), &x));
    // 100 is the first rank past the end, -1 lies before the start, and 2^40 would become the
    // valid rank 0 if it were cut to 32 bits.
    for (int64_t i : {int64_t{100}, int64_t{-1}, int64_t{1} << 40}) {
        EXPECT_FALSE(SorterGet(s.get(), i, &r));
        EXPECT_EQ(SorterLastError(), kSorterIndexOutOfRange);
    }
    EXPECT_TRUE(SorterGet(s.get(), 99, &r));  // still usable
}

TEST(SorterTest, BadArguments) {
    struct Case {
        int64_t base;
        int size;
        SorterCompare compare;
    };
    // Each entry breaks one argument and keeps the others valid: record size zero, negative or too
    // large, no callback, and a negative base.
    const Case cases[] = {{0, 0, CompareRec},
                          {0, -4, CompareRec},
                          {0, 70000, CompareRec},
                          {0, 16, nullptr},
                          {-1, 16, CompareRec}};
    for (const Case& c : cases) {
        EXPECT_EQ(SorterCreate({}, c.base, c.size, c.compare, nullptr), nullptr);
        EXPECT_EQ(SorterLastError(), kSorterBadArguments);
    }
    Rec r{};
    EXPECT_FALSE(SorterAdd(nullptr, &r));
    EXPECT_EQ(SorterLastError(), kSorterNotASorter);
    EXPECT_FALSE(SorterGet(nullptr, 0, &r));
    EXPECT_EQ(SorterLastError(), kSorterNotASorter);
    auto s = Make(1024);
    // A null record on a valid sorter is a bad argument, unlike the null sorter above, which has
    // its own error code.
    EXPECT_FALSE(SorterAdd(s.get(), nullptr));
    EXPECT_EQ(SorterLastError(), kSorterBadArguments);
}

// An abort answered anywhere (in-memory sort of a spilled block, the final block, the merge)
// fails the read and leaves the sorter failing.
TEST(SorterTest, AbortFails) {
    for (int64_t abortAt : {int64_t{0}, int64_t{100}, int64_t{5000}, int64_t{40000}}) {
        SCOPED_TRACE(abortAt);
        Counter counter;
        counter.abortAt = abortAt;
        auto s = Make(1024, &counter);
        bool ok = true;
        // Stops adding at the first failure. The abort may surface in an add, when a block is
        // sorted for spilling, or only in the read below, and ok catches both.
        for (const Rec& r : Input("random", 4000, 1u << 30, 8)) ok = ok && SorterAdd(s.get(), &r);
        Rec r{};
        if (ok) ok = SorterGet(s.get(), 0, &r);
        EXPECT_FALSE(ok);
        // The counter has moved past abortAt, so the callback would answer normally again; these
        // calls must fail because the sorter remembers the abort.
        EXPECT_FALSE(SorterGet(s.get(), 0, &r));
        EXPECT_FALSE(SorterAdd(s.get(), &r));
    }
}

TEST(SorterTest, NamedFileKeepsWhatLiesBeforeTheBase) {
    auto temp = TempFile::Create("TST");
    ASSERT_TRUE(temp);
    const std::string header = "HEADER-0123456789";
    {
        // The inner scope closes the stream, so the header is on disk before the sorter opens the
        // file.
        std::ofstream f(temp->Path(), std::ios::binary);
        f << header;
    }
    auto in = Input("random", 1000, 1u << 30, 4);
    auto want = Expected(in);
    // The base is the header's length, 17 bytes, so the records start at an offset that is not a
    // multiple of their size.
    Sorter* s = SorterCreate(temp->Path(), static_cast<int64_t>(header.size()), sizeof(Rec),
                             CompareRec, nullptr, 1024);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SorterFilePath(s), temp->Path());
    for (const Rec& r : in) ASSERT_TRUE(SorterAdd(s, &r));
    ExpectSame(ReadAll(s, 1000), want);
    SorterDestroy(s, false);

    // The file keeps its header and the sorted records right behind it.
    std::ifstream f(temp->Path(), std::ios::binary);
    std::string head(header.size(), '\0');
    f.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, header);
    std::vector<Rec> stored(1000);
    f.read(reinterpret_cast<char*>(stored.data()), 1000 * sizeof(Rec));
    // A read that falls short of the 16000 bytes sets the fail state, so this also proves that all
    // 1000 records are in the file.
    ASSERT_TRUE(f);
    ExpectSame(stored, want);
}

TEST(SorterTest, FileThatCannotBeCreated) {
    EXPECT_EQ(SorterCreate("/nonexistent-folder/sorted.tmp", 0, 16, CompareRec, nullptr), nullptr);
    EXPECT_EQ(SorterLastError(), kSorterCannotCreate);
}

// Spilled runs live in a second temporary file until the first read merges them; nothing of
// the sorter is left behind after destroying it.
TEST(SorterTest, TemporaryFilesAreRemoved) {
    auto folder =
        std::filesystem::temp_directory_path() / ("sorter_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const char* old = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the text getenv pointed to; afterwards old is only
    // tested for null.
    std::string saved = old ? old : "";
    ::setenv("TMPDIR", folder.c_str(), 1);
    auto count = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            // Searching backwards from position 0 can match only at the start of the name, so this
            // is a prefix test, and the bool adds 1 per match.
            n += e.path().filename().string().rfind("RYX", 0) == 0;
        }
        return n;
    };
    {
        // The sorted file and the spilled runs are anonymous: nothing shows, even mid-sort.
        auto s = Make(1024);
        for (const Rec& r : Input("random", 500, 100, 6)) ASSERT_TRUE(SorterAdd(s.get(), &r));
        EXPECT_EQ(count(), 0);
        Rec r{};
        ASSERT_TRUE(SorterGet(s.get(), 0, &r));
        EXPECT_EQ(count(), 0);
    }
    EXPECT_EQ(count(), 0);
    // Restores the environment for later tests in this process. A variable that was not set is
    // removed, since an empty one would be a different state.
    if (old) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    std::filesystem::remove_all(folder);
}

TEST(SorterTest, DestroyDeletesOrKeepsTheTemporaryFile) {
    // Also where the file system refuses O_TMPFILE: the kept file is then a copy.
    for (int mode = 0; mode < 4; ++mode) {
        // Bit 0 chooses deletion and bit 1 forces named files, so modes 0 to 3 cover the four
        // combinations.
        bool deleteFile = mode & 1;
        ForceNamedTemporaryFiles(mode & 2);
        Sorter* s = SorterCreate({}, 0, sizeof(Rec), CompareRec, nullptr, 1024);
        ASSERT_NE(s, nullptr);
        std::string path = SorterFilePath(s);
        EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("RYX", 0), 0u) << path;
        for (const Rec& r : Input("random", 500, 100, 6)) ASSERT_TRUE(SorterAdd(s, &r));
        Rec r{};
        ASSERT_TRUE(SorterGet(s, 0, &r));
        EXPECT_FALSE(std::filesystem::exists(path));  // anonymous until kept
        SorterDestroy(s, deleteFile);
        EXPECT_EQ(std::filesystem::exists(path), !deleteFile);
        if (!deleteFile) {
            // Kept, it holds the sorted records.
            std::ifstream in(path, std::ios::binary);
            Rec first{};
            in.read(reinterpret_cast<char*>(&first), sizeof first);
            EXPECT_TRUE(in.good());
            // r was read at rank 0, so it must equal the first 16 bytes of the kept file. Rec has
            // no padding bytes, which makes memcmp valid here.
            EXPECT_EQ(std::memcmp(&first, &r, sizeof r), 0);
            std::filesystem::remove(path);
        }
    }
    // The setting outlives the loop, so it is switched back for tests that run later.
    ForceNamedTemporaryFiles(false);
}
