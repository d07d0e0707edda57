#include "data/table_sort.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

#include "common/parallel.h"
#include "common/sorter.h"
#include "data/table_file_writer.h"
#include "data/text_collation.h"
#include "data/text_codec.h"
#include "data/text_store.h"

namespace orva::data {

int SortElementSize(const SortKeys& keys) {
    int size = SortKeyOffset(keys, static_cast<int>(keys.size()));
    for (const SortKey& k : keys)
        if (k.text) return size + 8;
    return size;
}

int SortKeyOffset(const SortKeys& keys, int j) {
    int offset = 4;
    for (int i = 0; i < j; ++i) offset += keys[static_cast<size_t>(i)].text ? kTextKeyBytes : 8;
    return offset;
}

void PutTextSortKey(void* element, int offset, std::string_view key, bool ascending) {
    auto* e = static_cast<unsigned char*>(element) + offset;
    std::memset(e, 0, kTextKeyBytes);
    if (!key.empty()) {
        e[0] = 1;
        std::memcpy(e + 1, key.data(), std::min<size_t>(key.size(), kTextKeyBytes - 1));
    }
    if (!ascending)
        for (int i = 0; i < kTextKeyBytes; ++i) e[i] = static_cast<unsigned char>(~e[i]);
}

void PutSortTieBreak(void* element, const SortKeys& keys, uint32_t record) {
    const int size = SortElementSize(keys), keyEnd = SortKeyOffset(keys, static_cast<int>(keys.size()));
    if (size == keyEnd) return;
    const uint64_t big = __builtin_bswap64(record);
    std::memcpy(static_cast<unsigned char*>(element) + keyEnd, &big, 8);
}

void PutSortKey(void* element, int j, double value, bool ascending) {
    PutSortKeyAt(element, 4 + 8 * j, value, ascending);
}

void PutSortKeyAt(void* element, int offset, double value, bool ascending) {
    if (value != value) value = kUndefined;
    value += 0.0;  // minus zero becomes zero
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    // Negative numbers order backwards as bits: inverted they order forwards below the others.
    bits = (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
    if (!ascending) bits = ~bits;
    bits = __builtin_bswap64(bits);
    std::memcpy(static_cast<unsigned char*>(element) + offset, &bits, 8);
}

int CompareSortElements(const void* a, const void* b, void* context) {
    const auto& keys = *static_cast<const SortKeys*>(context);
    int c = std::memcmp(static_cast<const unsigned char*>(a) + 4,
                        static_cast<const unsigned char*>(b) + 4,
                        static_cast<size_t>(SortElementSize(keys) - 4));
    return c < 0 ? common::kSortBefore : c > 0 ? common::kSortAfter : common::kSortEqual;
}

std::string CheckSortKeys(const DataTable& table, const SortKeys& keys) {
    if (keys.empty()) return "no sort key was given";
    if (static_cast<int>(keys.size()) > table.fieldCount()) return "more keys than fields";
    std::vector<bool> used(static_cast<size_t>(table.fieldCount()), false);
    for (const SortKey& k : keys) {
        if (k.field < 0 || k.field >= table.fieldCount()) return "a sort key names no field";
        if (used[static_cast<size_t>(k.field)])
            return "the field " + table.fields()[k.field].name + " is a key twice";
        used[static_cast<size_t>(k.field)] = true;
    }
    return {};
}

namespace {

// The top bit of an element's record number: the record's line writes as it is (see
// LineWritesAsItIs), so a copy into a text file of the same delimiter and qualifier takes it.
constexpr uint32_t kLineAsItIs = 0x80000000u;

// The threads that read the records of a text file: the cores this process may run on, at
// most 8.
int ReaderThreads() {
    return std::clamp(common::AvailableCores(), 1, 8);
}

// Owns a sorter and its temporary file.
struct SorterHandle {
    common::Sorter* s = nullptr;
    ~SorterHandle() {
        if (s) common::SorterDestroy(s, true);
    }
};

// "the sorter cannot <what>": with the reason when a write failed for one the system gave
// (a full disk, say), else with the sorter's error code.
std::string SorterFailureText(const char* what, int code, const common::Sorter* sorter) {
    const std::string why = common::SorterWriteFailure(sorter);
    if (code == common::kSorterWriteFailed && !why.empty())
        return std::string("the sorter cannot ") + what + ": " + why;
    return std::string("the sorter cannot ") + what + " (error " + std::to_string(code) + ")";
}

std::string SorterFailure(const char* what, const common::Sorter* sorter = nullptr) {
    return SorterFailureText(what, common::SorterLastError(), sorter);
}

// Where the copier writes: a table or the store of a file being written. `text` tells how a
// field travels: as text (numbers formatted by the source) or as a number.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual bool IsText(int f) const = 0;
    virtual bool PutText(int32_t r, int f, std::string_view text) = 0;
    virtual bool PutNumber(int32_t r, int f, double value) = 0;
    virtual const std::string& Error() const = 0;
    // The text file being written, which takes whole record lines; nullptr for others.
    virtual TextStore* LineTarget() { return nullptr; }
};

class TableSink final : public RecordSink {
public:
    explicit TableSink(DataTable& t) : t_(t) {}
    bool IsText(int f) const override { return t_.fieldType(f) == kText; }
    bool PutText(int32_t r, int f, std::string_view text) override {
        return t_.setText(r, f, text);
    }
    bool PutNumber(int32_t r, int f, double v) override { return t_.setNumber(r, f, v); }
    const std::string& Error() const override { return t_.lastError(); }

private:
    DataTable& t_;
};

// A new file: numbers travel as numbers, and the writer puts them into a text file as its
// numbers are written there (counting what their display format rounds).
class WriterSink final : public RecordSink {
public:
    explicit WriterSink(TableFileWriter& w, const FieldList& fields) : w_(w), fields_(fields) {}
    bool IsText(int f) const override { return fields_.type(f) == kText; }
    bool PutText(int32_t r, int f, std::string_view text) override {
        return w_.Store().SetText(r, f, text);
    }
    bool PutNumber(int32_t r, int f, double v) override { return w_.setNumber(r, f, v); }
    const std::string& Error() const override { return w_.Store().error(); }
    TextStore* LineTarget() override { return dynamic_cast<TextStore*>(&w_.Store()); }

private:
    TableFileWriter& w_;
    const FieldList& fields_;
};

// The records of a block of ranks, read from the source and waiting to be written: each as
// its cells, or as the line of text the target takes as it is.
struct CellBlock {
    struct Cell {
        double number = kUndefined;
        uint32_t offset = 0, length = 0;
        bool owned = false;  // a long text: offset is its place in `owned`, not in the arena
    };
    struct Rank {
        int32_t cells = -1;   // its first cell; -1: the record is a line in lines[part]
        int32_t record = -1;  // the source record (with cells)
        uint32_t part = 0;
        uint32_t offset = 0, length = 0;
    };
    int32_t first = 0;  // the block's first rank
    int32_t ready = 0;  // ranks from `first` on that are loaded
    std::vector<Rank> ranks;
    std::vector<Cell> cells;
    std::string arena;               // the texts of the cells
    std::vector<std::string> owned;  // long texts, each kept as it was read (never copied)
    size_t ownedBytes = 0;
    // The bytes of records the block holds.
    size_t held() const { return arena.size() + lines.back().size() + ownedBytes; }
    std::vector<std::string> lines;  // the lines, one store per reading thread and one more
};

// Copies the records to the destination in rank order, a block of ranks at a time: the block's
// records are read from the source in record order (so a file is read forward, not at random)
// into memory, then written in rank order. A block holds a bounded number of bytes. Fill uses
// the source and the sorter, Store only the sink, so one block can be written while the next
// is read. From a plain text file into one of the same delimiter and qualifier, a record whose
// line is what its fields would write travels as that line.
class RankCopier {
public:
    RankCopier(DataTable& source, RecordSink& destination, common::Sorter* sorter, int elementSize,
               const CopiedRecord& copied)
        : src_(source),
          dst_(destination),
          copied_(copied),
          sorter_(sorter),
          nf_(source.fieldCount()),
          element_(static_cast<size_t>(elementSize)) {
        for (int f = 0; f < nf_; ++f) isText_.push_back(dst_.IsText(f));
        TextStore* from = source.plainTextStore();
        TextStore* to = destination.LineTarget();
        if (from && to && from->delimiterByte() == to->delimiterByte() &&
            from->qualifierByte() == to->qualifierByte() && to->fields().count() == nf_) {
            lineSource_ = from;
            lineTarget_ = to;
            // Lines of the average size need no first block to measure them.
            if (from->recordCount() > 0) {
                const int64_t average = from->fileSize() / from->recordCount();
                block_ = static_cast<int32_t>(std::clamp<int64_t>(
                    static_cast<int64_t>(kArenaBudget) /
                        (average + static_cast<int64_t>(sizeof(CellBlock::Rank))),
                    kMinBlock, kMaxBlock));
            }
        }
    }

    // Reads ranks from `first` on (at most up to n) into the block.
    bool Fill(int32_t first, int32_t n, CellBlock& b) {
        const int32_t count = std::min(block_, n - first);
        slots_.resize(static_cast<size_t>(count));
        for (int32_t k = 0; k < count; ++k) {
            if (!common::SorterGet(sorter_, first + k, element_.data()))
                return Fail(SorterFailure("sort the records", sorter_));
            uint32_t rec;
            std::memcpy(&rec, element_.data(), 4);
            if ((rec & ~kLineAsItIs) >= static_cast<uint32_t>(src_.recordCount()))
                return Fail("the sorter lost a record");
            slots_[static_cast<size_t>(k)] = {rec, k};
        }
        SortSlots();
        b.first = first;
        b.ranks.assign(static_cast<size_t>(count), CellBlock::Rank{});
        b.cells.clear();
        b.arena.clear();
        b.owned.clear();
        b.ownedBytes = 0;
        // Large blocks of lines are read on several threads.
        const bool parallel = lineSource_ && count >= kParallelBlock && Readers();
        const size_t parts = parallel ? size_t(readers_.size()) : 0;
        b.lines.resize(parts + 1);
        for (std::string& l : b.lines) l.clear();
        // Each reading thread takes its share of the block's bytes: room for it at once, rather
        // than twice as much by growing.
        for (size_t t = 0; t < parts; ++t) b.lines[t].reserve(kArenaBudget / parts + (1 << 16));
        loaded_.assign(static_cast<size_t>(count), 0);
        size_t largest = 0;
        if (parallel && !LoadLines(b, largest)) return false;
        for (const Slot& s : slots_) {
            if (loaded_[static_cast<size_t>(s.rank)]) continue;
            // A line its thread left for the next block, having read its share of bytes.
            if (parallel && (s.record & kLineAsItIs)) continue;
            size_t before = b.held(), cellsBefore = b.cells.size();
            if (!Load(s, b)) return false;
            largest = std::max(largest, b.held() - before +
                                            sizeof(CellBlock::Rank) +
                                            (b.cells.size() - cellsBefore) *
                                                sizeof(CellBlock::Cell));
            // Records larger than the ones seen so far: write what is complete and go on with
            // smaller blocks.
            if (b.held() > kArenaLimit) break;
        }
        // The ranks from the first whose record is loaded on.
        int32_t ready = 0;
        while (ready < count && loaded_[static_cast<size_t>(ready)]) ++ready;
        if (ready == 0) {
            if (!Load(Slot{RankRecord(0), 0}, b)) return false;
            ready = 1;
        }
        // The next block takes as many records as the budget holds at the largest size seen.
        block_ = static_cast<int32_t>(
            std::clamp<size_t>(kArenaBudget / std::max<size_t>(largest, 1), kMinBlock, kMaxBlock));
        b.ready = ready;
        return true;
    }
    // Writes the loaded ranks of the block; false with the reason in `why`.
    bool Store(const CellBlock& b, std::string& why) {
        const std::string_view arena(b.arena);
        for (int32_t k = 0; k < b.ready;) {
            if (b.ranks[static_cast<size_t>(k)].cells < 0) {
                // A run of lines goes out in pieces of about a megabyte.
                constexpr size_t kPiece = 1 << 20;
                const int32_t start = k;
                out_.clear();
                std::string_view single;  // a line of a piece's size goes as it is, uncopied
                for (; k < b.ready && b.ranks[static_cast<size_t>(k)].cells < 0 &&
                       out_.size() < kPiece;
                     ++k) {
                    const CellBlock::Rank& l = b.ranks[static_cast<size_t>(k)];
                    if (l.length >= kPiece) {
                        if (k == start) {
                            single = std::string_view(b.lines[l.part]).substr(l.offset, l.length);
                            ++k;
                        }
                        break;
                    }
                    out_.append(b.lines[l.part], l.offset, l.length);
                    out_.append(TextStore::kLineEnd);
                }
                const bool ok = single.data()
                                    ? lineTarget_->WriteRecordLines(b.first + start, 1, single,
                                                                    TextStore::kLineEnd)
                                    : lineTarget_->WriteRecordLines(b.first + start, k - start, out_);
                if (!ok) {
                    why = lineTarget_->error();
                    return false;
                }
                continue;
            }
            const CellBlock::Cell* c =
                &b.cells[static_cast<size_t>(b.ranks[static_cast<size_t>(k)].cells)];
            for (int f = 0; f < nf_; ++f) {
                bool ok = isText_[static_cast<size_t>(f)]
                              ? dst_.PutText(b.first + k, f,
                                             c[f].owned ? std::string_view(b.owned[c[f].offset])
                                                        : arena.substr(c[f].offset, c[f].length))
                              : dst_.PutNumber(b.first + k, f, c[f].number);
                if (!ok) {
                    why = dst_.Error();
                    return false;
                }
            }
            if (copied_ && !copied_(b.first + k, b.ranks[static_cast<size_t>(k)].record)) {
                why = dst_.Error();
                return false;
            }
            ++k;
        }
        return true;
    }
    const std::string& error() const { return error_; }

private:
    static constexpr size_t kArenaBudget = 8u << 20;  // bytes of records per block
    static constexpr size_t kArenaLimit = 24u << 20;   // never more, even if records grow
    static constexpr size_t kOwnedText = 1u << 20;     // a text this long stays out of the arena
    static constexpr int32_t kMinBlock = 64, kMaxBlock = 1 << 18, kParallelBlock = 1 << 14;
    struct Slot {
        uint32_t record;  // with kLineAsItIs
        int32_t rank;     // within the block
    };
    // The slots in record order (the flag bit above the numbers does not change it), by
    // radix passes of 11 bits over the record numbers.
    void SortSlots() {
        uint32_t all = 0;
        for (const Slot& s : slots_) all |= s.record & ~kLineAsItIs;
        work_.resize(slots_.size());
        for (int shift = 0; shift < 31 && (all >> shift) != 0; shift += 11) {
            size_t counts[2049] = {};
            auto digit = [shift](const Slot& s) {
                return ((s.record & ~kLineAsItIs) >> shift) & 2047;
            };
            for (const Slot& s : slots_) ++counts[digit(s) + 1];
            for (size_t i = 1; i < 2049; ++i) counts[i] += counts[i - 1];
            for (const Slot& s : slots_) work_[counts[digit(s)]++] = s;
            slots_.swap(work_);
        }
    }
    uint32_t RankRecord(int32_t k) const {
        for (const Slot& s : slots_)
            if (s.rank == k) return s.record;
        return 0;
    }
    bool Load(const Slot& s, CellBlock& b) {
        CellBlock::Rank& rank = b.ranks[static_cast<size_t>(s.rank)];
        int32_t r = static_cast<int32_t>(s.record & ~kLineAsItIs);
        if (lineSource_ && (s.record & kLineAsItIs)) {
            std::string_view line;
            if (!lineSource_->RawRecord(r, line))
                return Fail("record " + std::to_string(r + 1) + ": " + lineSource_->error());
            std::string& lines = b.lines.back();
            rank.cells = -1;
            rank.part = static_cast<uint32_t>(b.lines.size() - 1);
            rank.offset = static_cast<uint32_t>(lines.size());
            rank.length = static_cast<uint32_t>(line.size());
            lines += line;
            loaded_[static_cast<size_t>(s.rank)] = 1;
            return true;
        }
        rank.cells = static_cast<int32_t>(b.cells.size());
        rank.record = r;
        b.cells.resize(b.cells.size() + static_cast<size_t>(nf_));
        CellBlock::Cell* c = &b.cells[static_cast<size_t>(rank.cells)];
        for (int f = 0; f < nf_; ++f) {
            if (isText_[static_cast<size_t>(f)]) {
                if (!src_.getText(r, f, text_)) return Fail(src_.lastError());
                c[f].length = static_cast<uint32_t>(text_.size());
                if (text_.size() >= kOwnedText) {
                    // Taken over as it is rather than copied into the arena: a long text
                    // would otherwise be held twice.
                    c[f].owned = true;
                    c[f].offset = static_cast<uint32_t>(b.owned.size());
                    b.ownedBytes += text_.size();
                    b.owned.push_back(std::move(text_));
                    text_ = std::string();
                } else {
                    c[f].offset = static_cast<uint32_t>(b.arena.size());
                    b.arena += text_;
                }
            } else if (!src_.getNumber(r, f, c[f].number)) {
                return Fail(src_.lastError());
            }
        }
        loaded_[static_cast<size_t>(s.rank)] = 1;
        return true;
    }
    // A reader of the source for each reading thread, and the threads, made on the first
    // call; false when there is only one thread or no reader can be had.
    bool Readers() {
        if (!opened_) {
            opened_ = true;
            readers_.Open(ReaderThreads(), [this] { return lineSource_->Reader(); });
            if (!readers_.empty()) pool_.emplace(readers_.size());
        }
        return !readers_.empty();
    }
    // The block's lines that write as they are, on the reader threads: the slots in record
    // order are cut into one stretch per thread, so each reads its own part of the file.
    bool LoadLines(CellBlock& b, size_t& largest) {
        const size_t parts = size_t(readers_.size()), n = slots_.size();
        std::vector<size_t> partLargest(parts, 0);
        std::vector<std::string> errors(parts);
        auto part = [&](int k, TextStore& reader) {
            const size_t t = size_t(k);
            std::string& lines = b.lines[t];
            try {
                for (size_t i = n * t / parts, end = n * (t + 1) / parts; i < end; ++i) {
                    const Slot& s = slots_[i];
                    if (!(s.record & kLineAsItIs)) continue;
                    const int32_t r = static_cast<int32_t>(s.record & ~kLineAsItIs);
                    std::string_view line;
                    if (!reader.RawRecord(r, line)) {
                        errors[t] = "record " + std::to_string(r + 1) + ": " + reader.error();
                        return;
                    }
                    CellBlock::Rank& rank = b.ranks[static_cast<size_t>(s.rank)];
                    rank.cells = -1;
                    rank.part = static_cast<uint32_t>(t);
                    rank.offset = static_cast<uint32_t>(lines.size());
                    rank.length = static_cast<uint32_t>(line.size());
                    lines += line;
                    loaded_[static_cast<size_t>(s.rank)] = 1;
                    partLargest[t] =
                        std::max(partLargest[t], line.size() + sizeof(CellBlock::Rank));
                    if (lines.size() > kArenaLimit / parts) break;
                }
            } catch (...) {
                errors[t] = "out of memory while reading the records";
            }
        };
        readers_.RunParts(*pool_, part);
        for (size_t t = 0; t < parts; ++t) {
            if (!errors[t].empty()) return Fail(errors[t]);
            largest = std::max(largest, partLargest[t]);
        }
        return true;
    }
    bool Fail(std::string why) {
        error_ = std::move(why);
        return false;
    }

    DataTable& src_;
    RecordSink& dst_;
    const CopiedRecord& copied_;
    common::Sorter* sorter_;
    int nf_;
    std::vector<bool> isText_;
    TextStore* lineSource_ = nullptr;
    TextStore* lineTarget_ = nullptr;
    std::vector<unsigned char> element_;
    int32_t block_ = 4096;  // the first block measures the records
    std::vector<Slot> slots_, work_;
    std::vector<uint8_t> loaded_;
    common::ReaderSet<TextStore> readers_;
    std::optional<common::WorkerPool> pool_;  // the readers' threads
    bool opened_ = false;
    std::string out_;  // the lines being written
    std::string text_;
    std::string error_;
};

// Runs work beside the caller on a second thread, one piece at a time: Start waits for the
// piece before and gives its answer (false: this one was not started).
class Beside {
public:
    bool Start(std::function<bool()> work) {
        if (!Wait()) return false;
        lane_.Start(std::move(work));
        return true;
    }
    // Waits for the running piece; its answer.
    bool Wait() { return !lane_.Pending() || lane_.Wait(); }

private:
    common::Lane<bool> lane_;
};
}  // namespace

namespace {

// Puts the keys of elements where the keys' layout says, text keys through a collator of its
// own (one a thread).
class KeyMaker {
public:
    explicit KeyMaker(const SortKeys& keys) : keys_(keys) {
        for (size_t j = 0; j < keys.size(); ++j)
            offsets_.push_back(SortKeyOffset(keys, static_cast<int>(j)));
    }
    void PutNumber(unsigned char* e, size_t j, double v) const {
        PutSortKeyAt(e, offsets_[j], v, keys_[j].ascending);
    }
    void PutText(unsigned char* e, size_t j, std::string_view text) {
        key_.clear();
        if (!text.empty()) collator_.Key(text, key_);
        PutTextSortKey(e, offsets_[j], key_, keys_[j].ascending);
    }

private:
    SortKeys keys_;
    std::vector<int> offsets_;
    TextCollator collator_;
    std::string key_;
};

// Reads the keys of records straight from their text in a plain text file: a record is split
// once, up to its last key field, and each key text parsed as its cell would be.
class TextKeyReader {
public:
    TextKeyReader(const DataTable& table, const TextStore& store, const SortKeys& keys)
        : d_(store.delimiterByte()),
          q_(store.qualifierByte()),
          fieldCount_(table.fieldCount()),
          keys_(keys),
          fields_(store.delimiterByte(), store.qualifierByte(), store.charSet(), KeyFields(keys)) {
        for (const SortKey& k : keys) defs_.push_back(table.fields()[k.field]);
    }
    // The sort element of the record with this number and text.
    void Element(uint32_t record, std::string_view line, unsigned char* e) {
        PutSortTieBreak(e, keys_, record);
        if (LineWritesAsItIs(line, fieldCount_, d_, q_)) record |= kLineAsItIs;
        std::memcpy(e, &record, 4);
        fields_.Split(line);
        for (size_t j = 0; j < keys_.size(); ++j) {
            if (keys_[j].text)
                maker_.PutText(e, j, fields_.text(j));
            else
                maker_.PutNumber(e, j, TextNumber(defs_[j], fields_.text(j)));
        }
    }

private:
    static std::vector<int> KeyFields(const SortKeys& keys) {
        std::vector<int> fields;
        for (const SortKey& k : keys) fields.push_back(k.field);
        return fields;
    }

    unsigned char d_, q_;
    int fieldCount_;
    SortKeys keys_;
    LineFields fields_;
    std::vector<FieldDef> defs_;
    KeyMaker maker_{keys_};
};

// Sorts a batch of elements by their key bytes, stably; `order` and `sorted` are work space.
void SortPiece(std::vector<unsigned char>& elements, int size, std::vector<uint32_t>& order,
               std::vector<unsigned char>& sorted) {
    const size_t rs = static_cast<size_t>(size), n = elements.size() / rs;
    const size_t words = (rs - 4) / 8;
    const unsigned char* e = elements.data();
    order.resize(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [e, rs, words](uint32_t a, uint32_t b) {
        const unsigned char* x = e + a * rs + 4;
        const unsigned char* y = e + b * rs + 4;
        for (size_t w = 0; w < words; ++w) {
            uint64_t u, v;
            std::memcpy(&u, x + 8 * w, 8);
            std::memcpy(&v, y + 8 * w, 8);
            if (u != v) return __builtin_bswap64(u) < __builtin_bswap64(v);
        }
        return false;
    });
    sorted.resize(elements.size());
    for (size_t i = 0; i < n; ++i) std::memcpy(sorted.data() + i * rs, e + order[i] * rs, rs);
    elements.swap(sorted);
}

// Adds a batch of elements to the sorter; false with the sorter's error code in `error`.
bool AddElements(common::Sorter* sorter, const std::vector<unsigned char>& batch, int size,
                 int& error) {
    for (size_t at = 0; at < batch.size(); at += static_cast<size_t>(size))
        if (!common::SorterAdd(sorter, batch.data() + at)) {
            error = common::SorterLastError();
            return false;
        }
    return true;
}

OpResult AddFailed(int sorterError, const common::Sorter* sorter) {
    return OpResult::Failed(SorterFailureText("take a record", sorterError, sorter));
}

// The keys of a plain text file's records, in pieces of consecutive records, read on the
// threads of a pool, each through a reader of its own, split and put in key order a few pieces
// ahead; the caller's thread hands the pieces to the sorter in record order.
OpResult CollectTextKeys(DataTable& source, TextStore& store, const SortKeys& keys, int size,
                         common::Progress& progress, common::Sorter* sorter) {
    const int32_t n = source.recordCount();
    constexpr int32_t kPiece = 4096;
    constexpr int64_t kPieceBytes = 512 * 1024;
    const int32_t pieces = (n + kPiece - 1) / kPiece;
    struct Piece {
        RecordSpan span;
        std::vector<unsigned char> elements, sorted;
        std::vector<uint32_t> order;
        std::string error;  // why it could not be read
    };
    common::ReaderSet<TextStore> readers;
    readers.Open(std::min<int>(ReaderThreads(), pieces), [&store] { return store.Reader(); });
    std::optional<common::WorkerPool> pool;
    if (!readers.empty()) pool.emplace(readers.size());
    // A key reader for each worker: its splitter keeps the fields of the line it split.
    std::vector<std::unique_ptr<TextKeyReader>> keyReaders;
    for (int w = 0; w < (pool ? pool->Threads() : 1); ++w)
        keyReaders.push_back(std::make_unique<TextKeyReader>(source, store, keys));
    // Reads and splits piece i through the worker's reader (the store itself without a pool).
    auto make = [&](int64_t index, Piece& p, int worker) {
        TextStore& from = readers.empty() ? store : readers[worker];
        TextKeyReader& reader = *keyReaders[size_t(worker)];
        const int32_t first = int32_t(index) * kPiece, count = std::min(kPiece, n - first);
        p.error.clear();
        try {
            p.elements.resize(static_cast<size_t>(count) * static_cast<size_t>(size));
            int32_t failed = 0;
            if (!from.ReadEachRecord(first, count, kPieceBytes, p.span,
                                     [&](int32_t r, std::string_view line) {
                                         reader.Element(static_cast<uint32_t>(r), line,
                                                        p.elements.data() +
                                                            static_cast<size_t>(r - first) *
                                                                static_cast<size_t>(size));
                                     },
                                     failed)) {
                p.error = from.error();
                return true;
            }
            // In key order (ties in record order), the piece is one run for the sorter, which
            // then only merges.
            SortPiece(p.elements, size, p.order, p.sorted);
        } catch (...) {
            p.error = "out of memory while reading the keys";
        }
        return true;
    };
    common::OrderedPipeline<Piece> keyPieces(
        pieces, nullptr, make, common::PipelinePlan{pool ? &*pool : nullptr, pool.has_value(), 0});
    int sorterError = 0;
    while (Piece* p = keyPieces.Next()) {
        if (!progress.step(keyPieces.Index() * kPiece)) return OpResult::Cancelled();
        if (!p->error.empty()) return OpResult::Failed(p->error);
        if (!AddElements(sorter, p->elements, size, sorterError)) return AddFailed(sorterError, sorter);
    }
    if (keyPieces.status() != common::PipelineCore::Status::kDone)
        return OpResult::Failed("the keys cannot be read");
    return OpResult::Done();
}

// Adds the key elements of every record to a new sorter (the first n progress steps).
OpResult CollectKeys(DataTable& source, const SortKeys& keys, common::Progress& progress,
                     std::size_t bufferBytes, SortKeys& context, SorterHandle& sorter) {
    if (source.fieldCount() < 1) return OpResult::Failed("the table has no fields");
    if (std::string why = CheckSortKeys(source, keys); !why.empty()) return OpResult::Failed(why);
    const int32_t n = source.recordCount();
    const int size = SortElementSize(keys);
    context = keys;
    sorter.s = common::SorterCreate({}, 0, size, CompareSortElements, &context, bufferBytes);
    if (!sorter.s) return OpResult::Failed(SorterFailure("start"));
    // The key bytes order as the comparison does: the sorter compares them itself.
    if (!common::SorterSetKeyBytes(sorter.s, 4, size - 4))
        return OpResult::Failed(SorterFailure("start"));
    progress.restart(2 * static_cast<int64_t>(n));
    if (TextStore* text = source.plainTextStore())
        return CollectTextKeys(source, *text, keys, size, progress, sorter.s);
    // The keys of one batch are read while the sorter takes the batch before.
    constexpr int32_t kBatch = 16384;
    std::vector<unsigned char> batches[2];
    int sorterError = 0;
    Beside adder;
    KeyMaker maker(keys);
    std::string text;
    int cur = 0;
    for (int32_t start = 0; start < n; start += kBatch) {
        if (!progress.step(start)) return OpResult::Cancelled();
        const int32_t count = std::min(kBatch, n - start);
        std::vector<unsigned char>& batch = batches[cur];
        batch.resize(static_cast<size_t>(count) * static_cast<size_t>(size));
        for (int32_t k = 0; k < count; ++k) {
            unsigned char* e = batch.data() + static_cast<size_t>(k) * static_cast<size_t>(size);
            uint32_t rec = static_cast<uint32_t>(start + k);
            std::memcpy(e, &rec, 4);
            PutSortTieBreak(e, keys, rec);
            for (size_t j = 0; j < keys.size(); ++j) {
                double v;
                const bool ok = keys[j].text ? source.getText(start + k, keys[j].field, text)
                                             : source.getNumber(start + k, keys[j].field, v);
                if (!ok) return OpResult::Failed(source.lastError());
                if (keys[j].text)
                    maker.PutText(e, j, text);
                else
                    maker.PutNumber(e, j, v);
            }
        }
        bool ok = adder.Start([&sorter, &batch, &sorterError, size] {
            return AddElements(sorter.s, batch, size, sorterError);
        });
        if (!ok) break;
        cur ^= 1;
    }
    if (!adder.Wait() || sorterError != 0) return AddFailed(sorterError, sorter.s);
    return OpResult::Done();
}

// Copies the records in rank order to the sink (the second n progress steps).
OpResult CopyRanks(DataTable& source, RecordSink& sink, const SortKeys& keys,
                   common::Progress& progress, SorterHandle& sorter,
                   const CopiedRecord& copied = {}) {
    const int32_t n = source.recordCount();
    RankCopier copier(source, sink, sorter.s, SortElementSize(keys), copied);
    // One block is written while the next is read.
    CellBlock blocks[2];
    std::string writeError;
    Beside writer;
    int cur = 0;
    for (int32_t i = 0; i < n;) {
        if (!progress.step(static_cast<int64_t>(n) + i)) return OpResult::Cancelled();
        CellBlock& b = blocks[cur];
        if (!copier.Fill(i, n, b)) return OpResult::Failed(copier.error());
        i += b.ready;
        if (!writer.Start([&copier, &b, &writeError] { return copier.Store(b, writeError); }))
            return OpResult::Failed(writeError);
        cur ^= 1;
    }
    if (!writer.Wait()) return OpResult::Failed(writeError);
    progress.step(2 * static_cast<int64_t>(n));
    return OpResult::Done();
}

}  // namespace

OpResult SortInto(DataTable& source, DataTable& destination, const SortKeys& keys,
                  common::Progress& progress, std::size_t bufferBytes,
                  const CopiedRecord& copied) {
    if (destination.recordCount() != 0 || destination.fieldCount() < source.fieldCount())
        return OpResult::Failed("the destination table does not suit the sort");
    for (int f = 0; f < source.fieldCount(); ++f)
        if (destination.fieldType(f) != source.fieldType(f))
            return OpResult::Failed("the destination table does not suit the sort");
    SortKeys context;
    SorterHandle sorter;
    OpResult r = CollectKeys(source, keys, progress, bufferBytes, context, sorter);
    if (!r.ok()) return r;
    TableSink sink(destination);
    return CopyRanks(source, sink, keys, progress, sorter, copied);
}

OpResult SortToFile(DataTable& source, const SortKeys& keys, const FileSpec& where,
                    common::Progress& progress, SaveReport* report, std::size_t bufferBytes) {
    SortKeys context;
    SorterHandle sorter;
    OpResult r = CollectKeys(source, keys, progress, bufferBytes, context, sorter);
    if (!r.ok()) return r;
    std::string why;
    auto writer = TableFileWriter::Begin(where, source.fields(), source.comment(),
                                         source.recordCount(), &why);
    if (!writer) return OpResult::Failed(why);
    WriterSink sink(*writer, source.fields());
    r = CopyRanks(source, sink, keys, progress, sorter);
    if (!r.ok()) return r;  // the writer abandons the new file
    if (!writer->Commit(&why)) return OpResult::Failed(why);
    if (report) *report = writer->report();
    return OpResult::Done();
}

TableResult SortTable(DataTable& source, const SortKeys& keys, common::Progress& progress,
                      std::size_t bufferBytes) {
    auto table = DataTable::createLike(source);
    if (!table) return OpResult::Failed("the table has no fields");
    TableResult result = SortInto(source, *table, keys, progress, bufferBytes);
    if (result.ok()) result.table = std::move(table);
    return result;
}

std::optional<SortKeys> LatLonKeys(const DataTable& table) {
    int lat = table.latitudeField(), lon = table.longitudeField();
    if (lat < 0 || lon < 0) return std::nullopt;
    return SortKeys{{lat, true}, {lon, true}};
}

TableResult SortByLatLon(DataTable& source, common::Progress& progress) {
    auto keys = LatLonKeys(source);
    if (!keys) return OpResult::Failed("the table has no latitude or no longitude field");
    return SortTable(source, *keys, progress);
}

std::optional<SortKey> ParseSortKey(const DataTable& table, const std::string& text,
                                    std::string& why) {
    SortKey key;
    size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    while (colon != std::string::npos) {
        const size_t next = text.find(':', colon + 1);
        const std::string part = text.substr(colon + 1, next == std::string::npos ? next : next - colon - 1);
        colon = next;
        if (SameName(part, "asc") || SameName(part, "ascending")) {
            key.ascending = true;
        } else if (SameName(part, "desc") || SameName(part, "descending")) {
            key.ascending = false;
        } else if (SameName(part, "text")) {
            key.text = true;
        } else {
            why = "a key ends in :asc or :desc, not :" + part;
            return std::nullopt;
        }
    }
    key.field = table.findField(name);
    if (key.field < 0) {
        why = "no field named " + name;
        return std::nullopt;
    }
    return key;
}

}  // namespace orva::data
