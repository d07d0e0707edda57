#include "common/sorter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "common/buffered_file.h"
#include "common/temp_file.h"

namespace orva::common {
namespace {

thread_local int g_lastError = kSorterOk;

constexpr uint32_t kMagic = 0x53585952;  // "RYXS"
constexpr int64_t kMinCapacity = 16;
// Short natural runs are extended to this length by insertion before merging, which bounds the
// run list and saves merge passes on random data.
constexpr int64_t kMinRun = 32;
// Each run being merged gets a slice of the buffer of at least this size, so the reads of a
// merge stay large; this fixes the fan-in.
constexpr int64_t kMinSliceBytes = 16 * 1024;
constexpr int64_t kMaxFanIn = 512;
// All transfers go straight between the record buffer and the file; the file's own buffer only
// serves stray small pieces.
constexpr std::size_t kFileBuffer = 4096;

bool Fail(int code) {
    g_lastError = code;
    return false;
}

// Copies one record; the common small sizes become inline moves instead of library calls,
// which matters in the merge loops.
inline void CopyRecord(char* dst, const char* src, size_t size) {
    if (size <= 64 && size % 8 == 0) {
        for (size_t i = 0; i < size; i += 8) std::memcpy(dst + i, src + i, 8);
    } else if (size <= 64 && size % 4 == 0) {
        for (size_t i = 0; i < size; i += 4) std::memcpy(dst + i, src + i, 4);
    } else {
        std::memcpy(dst, src, size);
    }
}

// The key bytes of a compared as a big-endian unsigned number, strictly greater than b's.
inline bool KeyAfter(const char* a, const char* b, int length) {
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return __builtin_bswap64(x) > __builtin_bswap64(y);
    }
    for (; i < length; ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return x > y;
    }
    return false;
}

struct Run {
    int64_t offset;  // byte offset in the scratch file
    int64_t count;
};

}  // namespace

struct Sorter {
    uint32_t magic = kMagic;
    std::string path;
    bool owned = false;  // the sorter made the (anonymous) sorted file
    std::unique_ptr<BufferedFile> file;
    int64_t baseOffset = 0;
    int64_t recordSize = 0;
    SorterCompare compare = nullptr;
    void* context = nullptr;

    std::unique_ptr<char[]> buffer;
    int64_t capacity = 0;
    int64_t half = 0;

    int64_t sortedCount = 0;  // records in the sorted region of `file`
    int64_t pending = 0;      // records in the lower half of the buffer, not sorted yet
    int64_t windowStart = 0;
    int64_t windowCount = 0;  // records of the sorted region held in the buffer

    // Spilled runs wait in a second temporary file until the first read merges them.
    std::unique_ptr<BufferedFile> scratch;
    std::vector<Run> runs;
    int64_t spilled = 0;

    std::vector<int64_t> runStarts;  // work list of the in-memory sort
    std::unique_ptr<char[]> record;  // one record of work space

    bool aborted = false;
    int brokenCode = 0;  // an I/O failure left the sorter unusable
    std::string brokenWhy;  // for a failed write, the system's reason in words

    char* At(char* base, int64_t i) const { return base + i * recordSize; }

    int keyOffset = 0, keyLength = 0;  // the key bytes, when the sorter compares them itself

    // True when a sorts strictly after b; an abort answer counts as equal and is remembered.
    bool After(const char* a, const char* b) {
        if (keyLength > 0) return KeyAfter(a + keyOffset, b + keyOffset, keyLength);
        int c = compare(a, b, context);
        if (c == kSortAbort) aborted = true;
        return c == kSortAfter;
    }

    bool Broken(int code) {
        brokenCode = code;
        return Fail(code);
    }
    bool AbortFail() { return Fail(kSorterOk); }
};

namespace {

bool Usable(const Sorter* s) {
    if (s == nullptr || s->magic != kMagic) return Fail(kSorterNotASorter);
    if (s->aborted) return Fail(kSorterOk);
    if (s->brokenCode != 0) return Fail(s->brokenCode);
    return true;
}

void Reverse(Sorter& s, char* base, int64_t begin, int64_t end) {
    const auto rs = static_cast<size_t>(s.recordSize);
    char* tmp = s.record.get();
    for (int64_t i = begin, j = end - 1; i < j; ++i, --j) {
        CopyRecord(tmp, s.At(base, i), rs);
        std::memcpy(s.At(base, i), s.At(base, j), rs);
        std::memcpy(s.At(base, j), tmp, rs);
    }
}

// [begin, sorted) is in order; inserts the records up to end, each after its equals.
void InsertionExtend(Sorter& s, char* base, int64_t begin, int64_t sorted, int64_t end) {
    const auto rs = static_cast<size_t>(s.recordSize);
    char* tmp = s.record.get();
    for (int64_t k = sorted; k < end; ++k) {
        CopyRecord(tmp, s.At(base, k), rs);
        int64_t lo = begin, hi = k;
        while (lo < hi) {
            int64_t mid = lo + (hi - lo) / 2;
            if (s.After(s.At(base, mid), tmp)) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        if (lo < k) {
            std::memmove(s.At(base, lo + 1), s.At(base, lo), static_cast<size_t>(k - lo) * rs);
            std::memcpy(s.At(base, lo), tmp, rs);
        }
    }
}

// Merges the neighbouring runs [a0, a1) and [a1, b1) of src into the same places of dst.
void MergePair(Sorter& s, char* src, char* dst, int64_t a0, int64_t a1, int64_t b1) {
    const auto rs = static_cast<size_t>(s.recordSize);
    if (!s.After(s.At(src, a1 - 1), s.At(src, a1))) {
        std::memcpy(s.At(dst, a0), s.At(src, a0), static_cast<size_t>(b1 - a0) * rs);
        return;
    }
    if (s.After(s.At(src, a0), s.At(src, b1 - 1))) {
        std::memcpy(s.At(dst, a0), s.At(src, a1), static_cast<size_t>(b1 - a1) * rs);
        std::memcpy(s.At(dst, a0 + (b1 - a1)), s.At(src, a0), static_cast<size_t>(a1 - a0) * rs);
        return;
    }
    int64_t i = a0, j = a1, o = a0;
    while (i < a1 && j < b1) {
        if (s.After(s.At(src, i), s.At(src, j))) {
            CopyRecord(s.At(dst, o++), s.At(src, j++), rs);
        } else {
            CopyRecord(s.At(dst, o++), s.At(src, i++), rs);
        }
    }
    if (i < a1) std::memcpy(s.At(dst, o), s.At(src, i), static_cast<size_t>(a1 - i) * rs);
    if (j < b1) std::memcpy(s.At(dst, o), s.At(src, j), static_cast<size_t>(b1 - j) * rs);
}

// Sorts the n pending records at the start of the buffer (stable), using the upper half as
// work space: a natural merge sort whose short runs are first lengthened by insertion.
bool SortBlock(Sorter& s, int64_t n) {
    char* block = s.buffer.get();
    char* work = s.At(block, s.half);
    auto& starts = s.runStarts;
    starts.clear();
    int64_t i = 0;
    while (i < n) {
        int64_t j = i + 1;
        if (j < n) {
            if (s.After(s.At(block, i), s.At(block, j))) {
                // Strictly descending only: reversing equal records would lose their order.
                while (j + 1 < n && s.After(s.At(block, j), s.At(block, j + 1))) ++j;
                ++j;
                Reverse(s, block, i, j);
            } else {
                while (j + 1 < n && !s.After(s.At(block, j), s.At(block, j + 1))) ++j;
                ++j;
            }
        }
        if (j - i < kMinRun && j < n) {
            int64_t end = std::min(n, i + kMinRun);
            InsertionExtend(s, block, i, j, end);
            j = end;
        }
        if (s.aborted) return false;
        if (starts.empty() || s.After(s.At(block, i - 1), s.At(block, i))) starts.push_back(i);
        i = j;
    }
    char* src = block;
    char* dst = work;
    while (starts.size() > 1) {
        size_t out = 0;
        for (size_t r = 0; r < starts.size(); r += 2) {
            int64_t a0 = starts[r];
            if (r + 1 >= starts.size()) {
                std::memcpy(s.At(dst, a0), s.At(src, a0),
                            static_cast<size_t>((n - a0) * s.recordSize));
                starts[out++] = a0;
                break;
            }
            int64_t a1 = starts[r + 1];
            int64_t b1 = r + 2 < starts.size() ? starts[r + 2] : n;
            MergePair(s, src, dst, a0, a1, b1);
            starts[out++] = a0;
            if (s.aborted) return false;
        }
        starts.resize(out);
        std::swap(src, dst);
    }
    if (src != block) std::memcpy(block, src, static_cast<size_t>(n * s.recordSize));
    return !s.aborted;
}

bool EnsureScratch(Sorter& s) {
    if (s.scratch) return true;
    // Anonymous: the runs vanish with the process, however it ends.
    s.scratch = OpenScratchFile("RYX", kFileBuffer);
    if (!s.scratch) return s.Broken(kSorterCannotCreate);
    return true;
}

void DropScratch(Sorter& s) {
    s.scratch.reset();  // the anonymous file goes with its handle
    s.runs.clear();
    s.spilled = 0;
}

// A write to `f` failed: the sorter is broken, and the reason kept for SorterWriteFailure.
bool WriteBroken(Sorter& s, const BufferedFile& f) {
    s.brokenWhy = WriteFailure(f);
    return s.Broken(kSorterWriteFailed);
}

bool WriteAt(Sorter& s, BufferedFile& f, int64_t offset, const char* data, int64_t bytes) {
    if (f.Seek(offset, 0) != offset) return s.Broken(kSorterSeekFailed);
    if (f.Write(data, bytes) != bytes) return WriteBroken(s, f);
    return true;
}

// Sorts the pending block and appends it to the scratch file as one run.
bool SpillPending(Sorter& s) {
    if (!SortBlock(s, s.pending)) return s.AbortFail();
    if (!EnsureScratch(s)) return false;
    int64_t offset = s.spilled * s.recordSize;
    if (!WriteAt(s, *s.scratch, offset, s.buffer.get(), s.pending * s.recordSize)) return false;
    s.runs.push_back({offset, s.pending});
    s.spilled += s.pending;
    s.pending = 0;
    return true;
}

// New records after a read: the sorted region becomes the first run of a new merge.
bool ReopenSortedRegion(Sorter& s) {
    if (!EnsureScratch(s)) return false;
    char* buf = s.buffer.get();
    for (int64_t done = 0; done < s.sortedCount;) {
        int64_t n = std::min(s.capacity, s.sortedCount - done);
        int64_t bytes = n * s.recordSize;
        int64_t from = s.baseOffset + done * s.recordSize;
        if (s.file->Seek(from, 0) != from) return s.Broken(kSorterSeekFailed);
        int64_t got = s.file->Read(buf, bytes);
        if (got < 0) return s.Broken(kSorterReadFailed);
        if (got != bytes) return s.Broken(kSorterShortWindow);
        if (!WriteAt(s, *s.scratch, done * s.recordSize, buf, bytes)) return false;
        done += n;
    }
    s.runs.assign(1, Run{0, s.sortedCount});
    s.spilled = s.sortedCount;
    s.sortedCount = 0;
    return true;
}

int64_t FanIn(const Sorter& s) {
    int64_t minSlice = std::max<int64_t>(1, kMinSliceBytes / s.recordSize);
    int64_t k = s.capacity / minSlice - 1;
    return std::clamp<int64_t>(k, 2, std::min<int64_t>(kMaxFanIn, s.capacity - 1));
}

struct MergeInput {
    char* data;
    int64_t have;
    int64_t used;
    int64_t next;  // byte offset of the records still on disk
    int64_t left;  // records still on disk
};

// Merges `count` runs of the scratch file into `out` at `outOffset`, through the buffer: one
// slice per run and one for the output. Ties go to the earlier run, which keeps the sort stable.
bool MergeRuns(Sorter& s, const Run* runs, int64_t count, BufferedFile& out, int64_t outOffset) {
    const int64_t rs = s.recordSize;
    const int64_t slice = s.capacity / (count + 1);
    const int64_t outCapacity = s.capacity - count * slice;
    char* outBuf = s.At(s.buffer.get(), count * slice);
    int64_t expected = 0;
    std::vector<MergeInput> in(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        in[i] = {s.At(s.buffer.get(), i * slice), 0, 0, runs[i].offset, runs[i].count};
        expected += runs[i].count;
    }
    auto refill = [&](MergeInput& m) {
        int64_t n = std::min(slice, m.left);
        m.have = m.used = 0;
        if (n == 0) return true;
        if (s.scratch->Seek(m.next, 0) != m.next) return s.Broken(kSorterSeekFailed);
        int64_t got = s.scratch->Read(m.data, n * rs);
        if (got < 0) return s.Broken(kSorterReadFailed);
        if (got != n * rs) return s.Broken(kSorterShortMerge);
        m.have = n;
        m.next += n * rs;
        m.left -= n;
        return true;
    };
    for (auto& m : in) {
        if (!refill(m)) return false;
    }
    auto less = [&](int64_t a, int64_t b) {
        const MergeInput& x = in[a];
        const MergeInput& y = in[b];
        if (x.used >= x.have) return false;
        if (y.used >= y.have) return true;
        if (s.keyLength > 0) {
            const char* pa = s.At(x.data, x.used) + s.keyOffset;
            const char* pb = s.At(y.data, y.used) + s.keyOffset;
            if (KeyAfter(pb, pa, s.keyLength)) return true;
            if (KeyAfter(pa, pb, s.keyLength)) return false;
            return a < b;
        }
        int c = s.compare(s.At(x.data, x.used), s.At(y.data, y.used), s.context);
        if (c == kSortBefore) return true;
        if (c == kSortAfter) return false;
        if (c == kSortAbort) s.aborted = true;
        return a < b;
    };
    // Tree of losers: node n < count holds the loser of its match, tree[0] the winner.
    std::vector<int64_t> tree(static_cast<size_t>(count));
    auto build = [&](auto& self, int64_t node) -> int64_t {
        if (node >= count) return node - count;
        int64_t l = self(self, 2 * node);
        int64_t r = self(self, 2 * node + 1);
        if (less(r, l)) {
            tree[node] = l;
            return r;
        }
        tree[node] = r;
        return l;
    };
    tree[0] = build(build, 1);

    int64_t outFill = 0, outPos = outOffset, written = 0;
    auto flush = [&]() {
        if (outFill == 0) return true;
        if (!WriteAt(s, out, outPos, outBuf, outFill * rs)) return false;
        outPos += outFill * rs;
        written += outFill;
        outFill = 0;
        return true;
    };
    for (;;) {
        int64_t w = tree[0];
        MergeInput& m = in[w];
        if (m.used >= m.have) break;  // every run is exhausted
        CopyRecord(s.At(outBuf, outFill++), s.At(m.data, m.used++), static_cast<size_t>(rs));
        if (m.used == m.have && !refill(m)) return false;
        if (outFill == outCapacity) {
            if (!flush()) return false;
            if (s.aborted) return s.AbortFail();
        }
        int64_t cur = w;
        for (int64_t node = (w + count) / 2; node >= 1; node /= 2) {
            if (less(tree[node], cur)) std::swap(tree[node], cur);
        }
        tree[0] = cur;
    }
    if (!flush()) return false;
    if (s.aborted) return s.AbortFail();
    if (!out.Flush()) return WriteBroken(s, out);
    if (written != expected) return s.Broken(kSorterShortMerge);
    return true;
}

// Brings the added records into the sorted region of the file.
bool Finalize(Sorter& s) {
    const int64_t rs = s.recordSize;
    if (s.runs.empty()) {
        // Everything fits in one block: sort it, write it once, keep it as the read window.
        if (!SortBlock(s, s.pending)) return s.AbortFail();
        if (!WriteAt(s, *s.file, s.baseOffset, s.buffer.get(), s.pending * rs)) return false;
        if (!s.file->Flush()) return WriteBroken(s, *s.file);
        s.sortedCount = s.pending;
        s.pending = 0;
        s.windowStart = 0;
        s.windowCount = s.sortedCount;
        return true;
    }
    if (s.pending > 0 && !SpillPending(s)) return false;
    const int64_t total = s.spilled;
    const int64_t k = FanIn(s);
    std::vector<Run> current = s.runs;
    bool inUpper = false;  // intermediate passes alternate between two halves of the scratch file
    while (static_cast<int64_t>(current.size()) > k) {
        int64_t outPos = inUpper ? 0 : total * rs;
        std::vector<Run> next;
        for (size_t g = 0; g < current.size(); g += static_cast<size_t>(k)) {
            int64_t n = std::min<int64_t>(k, static_cast<int64_t>(current.size() - g));
            int64_t records = 0;
            for (int64_t i = 0; i < n; ++i) records += current[g + i].count;
            if (!MergeRuns(s, &current[g], n, *s.scratch, outPos)) return false;
            next.push_back({outPos, records});
            outPos += records * rs;
        }
        current.swap(next);
        inUpper = !inUpper;
    }
    if (!MergeRuns(s, current.data(), static_cast<int64_t>(current.size()), *s.file,
                   s.baseOffset)) {
        return false;
    }
    s.sortedCount = total;
    s.windowCount = 0;
    DropScratch(s);
    return true;
}

bool LoadWindow(Sorter& s, int64_t index) {
    int64_t start;
    if (s.sortedCount <= s.capacity) {
        start = 0;
    } else if (s.windowCount > 0 && index < s.windowStart) {
        // Reading backwards: end the window at the index so the next reads hit it.
        start = std::max<int64_t>(0, index - s.capacity + 1);
    } else {
        start = index;
    }
    int64_t n = std::min(s.capacity, s.sortedCount - start);
    s.windowCount = 0;
    int64_t from = s.baseOffset + start * s.recordSize;
    if (s.file->Seek(from, 0) != from) return Fail(kSorterSeekFailed);
    int64_t got = s.file->Read(s.buffer.get(), n * s.recordSize);
    if (got < 0) return Fail(kSorterReadFailed);
    if (got != n * s.recordSize) return Fail(kSorterShortWindow);
    s.windowStart = start;
    s.windowCount = n;
    return true;
}

}  // namespace

Sorter* SorterCreate(const std::string& fileName, int64_t baseOffset, int recordSize,
                     SorterCompare compare, void* context, std::size_t bufferBytes) {
    if (recordSize <= 0 || recordSize > kSorterMaxRecordSize || compare == nullptr ||
        baseOffset < 0) {
        Fail(kSorterBadArguments);
        return nullptr;
    }
    std::unique_ptr<Sorter> s(new (std::nothrow) Sorter);
    if (!s) {
        Fail(kSorterNoMemory);
        return nullptr;
    }
    try {
        s->baseOffset = baseOffset;
        s->recordSize = recordSize;
        s->compare = compare;
        s->context = context;

        int64_t capacity =
            std::max<int64_t>(kMinCapacity, static_cast<int64_t>(bufferBytes) / recordSize);
        for (;;) {
            s->buffer.reset(new (std::nothrow) char[static_cast<size_t>(capacity * recordSize)]);
            if (s->buffer || capacity / 2 <= 11) break;
            capacity /= 2;
        }
        if (!s->buffer) {
            Fail(kSorterNoMemoryForBuffer);
            return nullptr;
        }
        s->capacity = capacity;
        s->half = capacity / 2;
        s->record.reset(new (std::nothrow) char[static_cast<size_t>(recordSize)]);
        if (!s->record) {
            Fail(kSorterNoMemoryForBuffer);
            return nullptr;
        }
        s->runStarts.reserve(static_cast<size_t>(s->half / kMinRun + 2));

        if (fileName.empty()) {
            // Anonymous, so a killed program leaves no sorted file behind; it gets its name
            // only when its owner keeps it (SorterDestroy without deleting).
            s->file = OpenScratchFile("RYX", kFileBuffer);
            if (s->file) s->path = s->file->Path();
            s->owned = true;
        } else {
            s->path = fileName;
            s->file = BufferedFile::Open(s->path, BufferedFile::kReadWrite, kFileBuffer);
            if (!s->file) {
                // Missing: create it. An existing file is never truncated, so whatever the
                // caller keeps before baseOffset survives.
                s->file = BufferedFile::Open(
                    s->path, BufferedFile::kReadWrite | BufferedFile::kCreate, kFileBuffer);
            }
        }
        if (!s->file) {
            Fail(kSorterCannotCreate);
            return nullptr;  // the temporary file goes with s
        }
        g_lastError = kSorterOk;
        return s.release();
    } catch (const std::bad_alloc&) {
        Fail(kSorterNoMemory);
        return nullptr;
    }
}

bool SorterSetKeyBytes(Sorter* sorter, int offset, int length) {
    if (!Usable(sorter)) return false;
    if (offset < 0 || length < 1 || offset + static_cast<int64_t>(length) > sorter->recordSize)
        return Fail(kSorterBadArguments);
    sorter->keyOffset = offset;
    sorter->keyLength = length;
    return true;
}

bool SorterAdd(Sorter* sorter, const void* record) {
    if (!Usable(sorter)) return false;
    if (record == nullptr) return Fail(kSorterBadArguments);
    Sorter& s = *sorter;
    try {
        s.windowCount = 0;  // the buffer now collects records
        if (s.pending == 0 && s.sortedCount > 0 && !ReopenSortedRegion(s)) return false;
        CopyRecord(s.At(s.buffer.get(), s.pending), static_cast<const char*>(record),
                   static_cast<size_t>(s.recordSize));
        ++s.pending;
        if (s.pending == s.half) return SpillPending(s);
        return true;
    } catch (const std::bad_alloc&) {
        return s.Broken(kSorterNoMemoryForRuns);
    }
}

bool SorterGet(Sorter* sorter, int64_t index, void* destination) {
    if (!Usable(sorter)) return false;
    if (destination == nullptr) return Fail(kSorterBadArguments);
    Sorter& s = *sorter;
    try {
        if ((s.pending > 0 || !s.runs.empty()) && !Finalize(s)) return false;
    } catch (const std::bad_alloc&) {
        return s.Broken(kSorterNoMemoryForRuns);
    }
    if (index < 0 || index >= s.sortedCount) return Fail(kSorterIndexOutOfRange);
    if (index < s.windowStart || index >= s.windowStart + s.windowCount) {
        if (!LoadWindow(s, index)) return false;
    }
    CopyRecord(static_cast<char*>(destination), s.At(s.buffer.get(), index - s.windowStart),
               static_cast<size_t>(s.recordSize));
    return true;
}

int64_t SorterCount(const Sorter* sorter) {
    if (sorter == nullptr || sorter->magic != kMagic) return 0;
    return sorter->sortedCount + sorter->spilled + sorter->pending;
}

std::string SorterFilePath(const Sorter* sorter) {
    if (sorter == nullptr || sorter->magic != kMagic) return {};
    return sorter->path;
}

void SorterDestroy(Sorter* sorter, bool deleteFile) {
    if (sorter == nullptr || sorter->magic != kMagic) {
        Fail(kSorterNotASorter);
        return;
    }
    std::unique_ptr<Sorter> s(sorter);
    s->magic = 0;
    DropScratch(*s);
    if (deleteFile) {
        s->file->CloseAndDelete();  // an anonymous file only goes away
    } else {
        bool ok = s->file->Flush();
        if (ok && s->owned) ok = NameAnonymousFile(s->file->Descriptor(), s->path);
        if (!s->file->Close() || !ok) Fail(kSorterCannotClose);
    }
}

int SorterLastError() {
    int code = g_lastError;
    g_lastError = kSorterOk;
    return code;
}

std::string SorterWriteFailure(const Sorter* sorter) {
    return sorter && sorter->magic == kMagic ? sorter->brokenWhy : std::string();
}

}  // namespace orva::common
