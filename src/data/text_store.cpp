#include "data/text_store.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/code_page.h"
#include "common/parallel.h"
#include "data/field_names.h"
#include "data/text_codec.h"

namespace orva::data {
namespace {

constexpr int64_t kWindow = 256 * 1024;
// Files from four times this size on are indexed and checked in parts on several threads.
constexpr int64_t kStretchBytes = 2 << 20;
constexpr int32_t kOffsetsWindow = 8192;  // reading on
constexpr int32_t kOffsetsJump = 512;     // after a jump

// A byte that shows something: the printable set of the file character sets.
bool PrintableByte(unsigned char c) {
    return (c > 32 && c <= 126) || (c >= 130 && c <= 140) || (c >= 145 && c <= 156) ||
           (c >= 159 && c != 160);
}

bool BlankLine(std::string_view text) {
    for (char c : text)
        if (PrintableByte(static_cast<unsigned char>(c))) return false;
    return true;
}

// Delimiter and qualifier codes are characters of the program's single-byte set; a PC-8
// file holds them as code page 437 bytes.
unsigned char FileByte(int code, int charSet) {
    unsigned char c = static_cast<unsigned char>(code & 0xFF);
    if (c < 128 || charSet != kCharSetPc8) return c;
    std::string s = common::Cp1252ToCp437(std::string(1, static_cast<char>(c)));
    return s.size() == 1 ? static_cast<unsigned char>(s[0]) : c;
}

// Finds where a record ends, byte by byte: at a line feed outside qualified values, so a
// value whose qualifiers enclose line breaks is one value of one record. It follows the
// extraction rules exactly: a qualifier opens a value only at the start of a field, a doubled
// one inside stands for itself, and the next single one closes it.
// Marks the bytes that mean something to RecordScanner: bit 0 outside qualified values (the
// delimiter, the qualifier, the line feed), bit 1 inside them (the qualifier, the line feed).
void MarkScanBytes(uint8_t* classes, unsigned char d, unsigned char q) {
    std::memset(classes, 0, 256);
    classes[static_cast<unsigned char>('\n')] = 3;
    classes[d] |= 1;
    if (q != 0) classes[q] |= 3;
}

// The bits set among the low 16 (without a library call where the processor has no
// instruction for it).
inline int BitsSet16(unsigned x) {
    x = x - ((x >> 1) & 0x5555u);
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return static_cast<int>((x + (x >> 8)) & 0x1Fu);
}

struct RecordScanner {
    const uint8_t* classes;  // see MarkScanBytes
    unsigned char d, q;
    bool inQuote = false, quotePending = false, fieldStart = true;
    int delimiters = 0;  // outside qualified values, counted up to kMaxFields
    int64_t lineFeeds = 0;  // inside the record (its own ending not counted)
    int64_t bytes = 0;      // taken so far, the ending line feed not counted
    unsigned char last = 0;  // the last of those

    RecordScanner(const uint8_t* c, unsigned char delimiter, unsigned char qualifier)
        : classes(c), d(delimiter), q(qualifier) {}

    // Takes bytes up to and including the record's ending line feed; answers how many, and
    // sets `done` when the ending was among them.
    size_t Feed(const char* p, size_t n, bool& done) {
        done = false;
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        size_t i = 0;
        for (; i < n; ++i) {
            // A stretch of bytes that mean nothing here is taken at once: outside qualified
            // values each only ends the field's start.
            if (!quotePending) {
                const uint8_t mask = inQuote ? 2 : 1;
                bool startAfter = fieldStart;
                const size_t blocks = SkipBlocks(u, i, n, startAfter);
                size_t j = blocks;
                while (j < n && !(classes[u[j]] & mask)) ++j;
                if (j > i) {
                    if (!inQuote) fieldStart = j > blocks ? false : startAfter;
                    i = j;
                    if (i == n) break;
                }
            }
            unsigned char c = u[i];
            if (!inQuote && !quotePending && c == '\n') {
                done = true;
                bytes += static_cast<int64_t>(i);
                if (i > 0) last = static_cast<unsigned char>(p[i - 1]);
                return i + 1;
            }
            if (quotePending) {  // the qualifier before c was the closing one, or half of a pair
                quotePending = false;
                if (c == q) continue;
                inQuote = false;
            } else if (inQuote) {
                if (c == q) {
                    quotePending = true;
                } else if (c == '\n') {
                    ++lineFeeds;
                }
                continue;
            }
            if (c == '\n') {  // the qualifier just closed: the record ends here
                done = true;
                bytes += static_cast<int64_t>(i);
                if (i > 0) last = static_cast<unsigned char>(p[i - 1]);
                return i + 1;
            }
            if (c == d) {
                if (delimiters <= kMaxFields) ++delimiters;
                fieldStart = true;
            } else if (fieldStart && q != 0 && c == q) {
                inQuote = true;
                fieldStart = false;
            } else {
                fieldStart = false;
            }
        }
        bytes += static_cast<int64_t>(n);
        if (n > 0) last = static_cast<unsigned char>(p[n - 1]);
        return n;
    }
    // Whole blocks of 16 bytes from i that hold no line feed and no qualifier, taken at once
    // where the processor compares 16 bytes at a time: outside qualified values their
    // delimiters are counted and `startAfter` tells whether the last byte was one. Answers
    // where they end (i itself without such blocks).
    size_t SkipBlocks(const unsigned char* u, size_t i, size_t n, bool& startAfter) {
#ifdef __SSE2__
        const __m128i lf = _mm_set1_epi8('\n'), qv = _mm_set1_epi8(static_cast<char>(q)),
                      dv = _mm_set1_epi8(static_cast<char>(d));
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
            __m128i stop = _mm_cmpeq_epi8(v, lf);
            if (q != 0) stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, qv));
            const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(stop));
            // The bytes before the first that means something here are taken too.
            const int take = stops ? __builtin_ctz(stops) : 16;
            if (!inQuote && take > 0) {
                const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, dv))) &
                                      ((1u << take) - 1);
                delimiters = std::min(delimiters + BitsSet16(hits), kMaxFields + 1);
                startAfter = (hits >> (take - 1)) & 1;
            }
            if (stops) return i + static_cast<size_t>(take);
        }
#else
        (void)u;
        (void)n;
        (void)startAfter;
#endif
        return i;
    }
    // True when the record's text (without its line end) is empty.
    bool Empty() const { return bytes == 0 || (bytes == 1 && last == '\r'); }
};

// The text of a record of `length` bytes: without its line feed and the carriage return
// before it (a record that the end of the file ends inside a qualified value keeps both).
std::string_view RecordText(const char* p, int64_t length, const RecordScanner& scan) {
    size_t n = static_cast<size_t>(length);
    if (scan.inQuote && !scan.quotePending) return std::string_view(p, n);
    if (n > 0 && p[n - 1] == '\n') --n;
    if (n > 0 && p[n - 1] == '\r') --n;
    return std::string_view(p, n);
}

// A record larger than this is refused rather than read into memory.
constexpr int64_t kMaxRecordBytes = int64_t(256) << 20;

// What the index pass learns from a stretch of records: their starts (8 bytes each, as the
// line index holds them) and what the whole pass keeps of them.
struct IndexStretch {
    int64_t from = 0;  // where its first record starts
    int64_t to = 0;    // where the record after its last one starts
    std::vector<uint8_t> starts;
    int64_t records = 0, longest = 0, lines = 0;  // lines: the line feeds taken, one a record more
    int widest = 0;
    int64_t tooWideAt = -1;  // the lines before its first record of more than kMaxFields fields
    int64_t tooLongAt = -1;  // the lines before a record longer than kMaxRecordBytes (it ends there)
    int64_t nulAt = -1;      // where a NUL byte was met (the stretch ends there)
    bool unsure = false;     // it gave up: the record it was in ran on too far
    // With the UTF-8 check: the bytes of its records are no UTF-8, or hold a character beyond
    // ASCII. A stretch begins and ends at a record's bounds, after a line feed, where no
    // character of valid UTF-8 is split: the stretches' verdicts together are the file's.
    bool notUtf8 = false, multiByte = false;
};

std::string NulByteText(int64_t at) {
    return "byte " + std::to_string(at + 1) + " is a NUL byte: the file is not text";
}

// The UTF-8 check of the bytes a pass takes, fed from its buffer in large pieces.
struct PassUtf8Check {
    common::Utf8Check check;
    int64_t checked = 0;  // the bytes of the file before this were fed
    bool bad = false;     // they cannot be UTF-8 (no more are fed)

    // Feeds bytes up to `to` from a buffer that holds the file's bytes from `bufferStart`.
    void FeedTo(const char* buffer, int64_t bufferStart, int64_t to) {
        if (!bad && to > checked)
            bad = !check.Feed(std::string_view(buffer + (checked - bufferStart),
                                               static_cast<size_t>(to - checked)));
        checked = std::max(checked, to);
    }
    // At the end of the bytes: they are no UTF-8 (a character left unfinished too).
    bool NotUtf8() const { return bad || !check.Valid(); }
};

// Indexes the records that start at `from` (a record start), up to and including the one that
// ends at or after `until` or at `end`, the end of the file; with `utf8` it checks their bytes
// for UTF-8 too. It stops at a NUL byte. With `spill` >= 0 it gives up (unsure) when a record
// runs more than `spill` bytes past `until`. `buffer` is the caller's, used again.
bool IndexRecords(common::BufferedFile& file, const uint8_t* classes, unsigned char d,
                  unsigned char q, int64_t from, int64_t until, int64_t end, int64_t spill,
                  bool utf8, std::vector<char>& buffer, IndexStretch& out) {
    out = IndexStretch{};
    out.from = out.to = from;
    constexpr int64_t kBlock = 1 << 20;
    buffer.resize(static_cast<size_t>(kBlock));
    RecordScanner scan(classes, d, q);
    int64_t start = from, length = 0, pos = from;
    int64_t blockStart = from, blockLength = 0;
    std::optional<PassUtf8Check> check;
    if (utf8) check.emplace().checked = from;
    auto verdict = [&] {
        if (!check) return;
        check->FeedTo(buffer.data(), blockStart, pos);
        out.notUtf8 = check->NotUtf8();
        out.multiByte = check->check.MultiByte();
    };
    while (pos < end || length > 0) {
        const char* p = nullptr;
        size_t n = 0;
        if (pos < end) {
            if (pos >= blockStart + blockLength) {
                if (spill >= 0 && pos > until + spill) {
                    out.unsure = true;
                    return true;
                }
                if (check) check->FeedTo(buffer.data(), blockStart, pos);
                const int64_t want = std::min(kBlock, end - pos);
                if (file.Seek(pos, 0) != pos || file.Read(buffer.data(), want) != want) return false;
                blockStart = pos;
                blockLength = want;
                if (const void* nul = std::memchr(buffer.data(), 0, static_cast<size_t>(want))) {
                    out.nulAt = pos + (static_cast<const char*>(nul) - buffer.data());
                    return true;
                }
            }
            p = buffer.data() + (pos - blockStart);
            n = static_cast<size_t>(blockStart + blockLength - pos);
        }
        bool done = false;
        const size_t took = n ? scan.Feed(p, n, done) : 0;
        length += static_cast<int64_t>(took);
        pos += static_cast<int64_t>(took);
        if (!done && pos < end) continue;
        // A record ends here (at its line feed or at the end of the file).
        if (length > kMaxRecordBytes) {
            out.tooLongAt = out.lines;
            return true;
        }
        uint8_t bytes[8];  // in one go: a record costs little more than its bytes
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(start) >> (8 * i));
        out.starts.insert(out.starts.end(), bytes, bytes + 8);
        ++out.records;
        out.longest = std::max(out.longest, length);
        const int nf = scan.Empty() ? 0 : 1 + scan.delimiters;
        if (nf > kMaxFields && out.tooWideAt < 0) out.tooWideAt = out.lines;
        out.widest = std::max(out.widest, nf);
        out.lines += scan.lineFeeds + 1;
        start = out.to = pos;
        length = 0;
        scan = RecordScanner(classes, d, q);
        if (pos >= until) break;
    }
    verdict();
    return true;
}

}  // namespace

namespace {

// The bytes from `at` that continue a character begun before it (at most 3 are taken).
int64_t ContinuationBytes(common::BufferedFile& file, int64_t at, int64_t size) {
    unsigned char b[3];
    const int64_t n = std::min<int64_t>(3, size - at);
    if (n <= 0 || file.Seek(at, 0) != at || file.Read(b, n) != n) return 0;
    int64_t k = 0;
    while (k < n && (b[k] & 0xC0) == 0x80) ++k;
    return k;
}

// LooksLikeUtf8File of a large file in parts checked on the idle cores, each from the first
// byte that begins a character: a character is never split between two parts, and a run of
// more continuation bytes than a character takes is refused by the part it begins. nullopt
// when the file cannot be read so (it changed meanwhile, say): then it is read in one pass.
std::optional<bool> Utf8InParts(common::BufferedFile& file, int64_t size, int threads) {
    char bom[3];
    if (file.Seek(0, 0) != 0 || file.Read(bom, 3) != 3) return std::nullopt;
    if (std::string_view(bom, 3) == "\xEF\xBB\xBF") return true;
    constexpr int64_t kPart = 4 << 20, kBlock = 1 << 20;
    const int64_t parts = (size + kPart - 1) / kPart;
    common::WorkerPool pool(threads);
    std::vector<std::unique_ptr<common::BufferedFile>> files;
    for (int w = 0; w < pool.Threads(); ++w) {
        files.push_back(file.Duplicate(512));
        if (!files.back()) return std::nullopt;
    }
    std::vector<std::vector<char>> blocks(files.size());
    std::vector<char> bad(static_cast<size_t>(parts), 0), multi(static_cast<size_t>(parts), 0),
        failed(static_cast<size_t>(parts), 0);
    const bool ran = pool.RunOnWorkers(parts, [&](int64_t k, int worker) {
        common::BufferedFile& f = *files[static_cast<size_t>(worker)];
        std::vector<char>& block = blocks[static_cast<size_t>(worker)];
        block.resize(static_cast<size_t>(kBlock));
        const int64_t lo = k * kPart, hi = std::min(size, lo + kPart);
        const int64_t from = k > 0 ? lo + ContinuationBytes(f, lo, size) : 0;
        const int64_t to = hi < size ? hi + ContinuationBytes(f, hi, size) : size;
        common::Utf8Check check;
        for (int64_t at = from; at < to; at += kBlock) {
            const int64_t n = std::min(kBlock, to - at);
            if (f.Seek(at, 0) != at || f.Read(block.data(), n) != n) {
                failed[static_cast<size_t>(k)] = 1;
                return;
            }
            if (!check.Feed(std::string_view(block.data(), static_cast<size_t>(n)))) break;
        }
        bad[static_cast<size_t>(k)] = !check.Valid();
        multi[static_cast<size_t>(k)] = check.MultiByte();
    });
    if (!ran) return std::nullopt;
    bool multiByte = false;
    for (int64_t k = 0; k < parts; ++k) {
        if (failed[static_cast<size_t>(k)]) return std::nullopt;
        if (bad[static_cast<size_t>(k)]) return false;
        multiByte = multiByte || multi[static_cast<size_t>(k)];
    }
    return multiByte;
}

}  // namespace

bool LooksLikeUtf8File(const std::string& path) {
    auto file = common::BufferedFile::Open(path, common::BufferedFile::kRead, 512);
    if (!file) return false;
    const int64_t size = file->Size();
    if (size >= 4 * kStretchBytes) {
        const int threads = std::min(common::UsefulThreads(), 8);
        if (threads > 1)
            if (std::optional<bool> answer = Utf8InParts(*file, size, threads)) return *answer;
        if (file->Seek(0, 0) != 0) return false;
    }
    std::vector<char> block(static_cast<size_t>(kWindow) * 4);
    common::Utf8Check check;
    for (bool first = true;; first = false) {
        const int64_t n = file->Read(block.data(), static_cast<int64_t>(block.size()));
        if (n < 0) return false;
        const std::string_view bytes(block.data(), static_cast<size_t>(n));
        if (first && bytes.substr(0, 3) == "\xEF\xBB\xBF") return true;
        if (n == 0) break;
        if (!check.Feed(bytes)) return false;
    }
    return check.Valid() && check.MultiByte();
}

namespace {

// Where the first byte `c` lies in text[pos, n), or n: for the short fields of a line, without
// a library call and 16 bytes at a time where the processor allows.
inline size_t FindByte(const char* text, size_t pos, size_t n, char c) {
#ifdef __SSE2__
    const __m128i cv = _mm_set1_epi8(c);
    for (; pos + 16 <= n; pos += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos));
        if (const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cv))))
            return pos + static_cast<size_t>(__builtin_ctz(hits));
    }
#endif
    while (pos < n && text[pos] != c) ++pos;
    return pos;
}

// Where byte `c` lies in text[0, n) (n <= 64), and where the bytes beyond ASCII lie, as bits
// (bit i for byte i), 16 bytes at a time where the processor allows.
struct ByteMasks {
    uint64_t hits = 0, high = 0;
};
inline ByteMasks MaskBytes(const char* text, size_t n, char c) {
    ByteMasks m;
    size_t i = 0;
#ifdef __SSE2__
    const __m128i cv = _mm_set1_epi8(c);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        m.hits |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cv))))
                  << i;
        m.high |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))) << i;
    }
    if (i < n && n >= 16) {
        // The last bytes within the 16 that end the text, the ones looked at already dropped.
        const unsigned drop = static_cast<unsigned>(16 - (n - i));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + n - 16));
        m.hits |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cv))) >> drop)
                  << i;
        m.high |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v)) >> drop) << i;
        i = n;
    }
#endif
    for (; i < n; ++i) {
        m.hits |= static_cast<uint64_t>(text[i] == c) << i;
        m.high |= static_cast<uint64_t>(static_cast<unsigned char>(text[i]) >= 0x80) << i;
    }
    return m;
}

// The value of the field from `pos` when it stands in the line as it is (unqualified, or
// qualified with no doubled qualifier and nothing after the closing one), so it can be read
// without a copy; false otherwise. Sets the position after the field as ExtractField does.
bool PlainField(std::string_view line, size_t pos, unsigned char d, unsigned char q,
                std::string_view& value, size_t& next, bool& delimited) {
    if (q == d) return false;  // a qualifier that is also the delimiter: as ExtractField reads it
    const size_t end = line.size();
    size_t from = pos, to;
    if (q != 0 && pos < end && line[pos] == static_cast<char>(q)) {
        from = pos + 1;
        const void* hit = std::memchr(line.data() + from, q, end - from);
        to = hit ? static_cast<size_t>(static_cast<const char*>(hit) - line.data()) : end;
        pos = hit ? to + 1 : end;
        // A doubled qualifier, or text after the closing one, makes the value differ from
        // its bytes.
        if (pos < end && line[pos] != static_cast<char>(d)) return false;
        delimited = pos < end;
    } else {
        const void* hit = pos < end ? std::memchr(line.data() + pos, d, end - pos) : nullptr;
        to = hit ? static_cast<size_t>(static_cast<const char*>(hit) - line.data()) : end;
        pos = to;
        delimited = hit != nullptr;
    }
    value = line.substr(from, to - from);
    next = delimited ? pos + 1 : end;
    return true;
}

}  // namespace

size_t ExtractField(std::string_view line, size_t pos, unsigned char d, unsigned char q,
                    std::string* out, bool& delimited) {
    if (out) {
        out->clear();
        // The value is never longer than the field's bytes: room for it at once, so a long
        // value is not copied again and again as it grows.
        bool more;
        out->reserve(ExtractField(line, pos, d, q, nullptr, more) - pos);
    }
    size_t end = line.size();
    const char dc = static_cast<char>(d), qc = static_cast<char>(q);
    if (q != 0 && pos < end && line[pos] == qc) {
        ++pos;
        // Runs up to each qualifier: a doubled one stands for itself, the next single one
        // closes the value (and is dropped).
        while (pos < end) {
            const void* hit = std::memchr(line.data() + pos, qc, end - pos);
            size_t stop = hit ? static_cast<size_t>(static_cast<const char*>(hit) - line.data()) : end;
            if (out) out->append(line.data() + pos, stop - pos);
            pos = stop;
            if (!hit) break;
            if (pos + 1 < end && line[pos + 1] == qc) {
                if (out) out->push_back(qc);
                pos += 2;
                continue;
            }
            ++pos;
            break;
        }
    }
    // Up to the next delimiter (this also takes what follows a closing qualifier).
    const void* hit = pos < end ? std::memchr(line.data() + pos, dc, end - pos) : nullptr;
    size_t stop = hit ? static_cast<size_t>(static_cast<const char*>(hit) - line.data()) : end;
    if (out) out->append(line.data() + pos, stop - pos);
    delimited = hit != nullptr;
    return hit ? stop + 1 : end;
}

LineFields::LineFields(unsigned char delimiter, unsigned char qualifier, int charSet,
                       const std::vector<int>& fields)
    : d_(delimiter), q_(qualifier), charSet_(charSet) {
    for (int f : fields) last_ = std::max(last_, f);
    chosen_.resize(static_cast<size_t>(last_ + 1));
    for (size_t j = 0; j < fields.size(); ++j)
        if (fields[j] >= 0) chosen_[static_cast<size_t>(fields[j])].push_back(j);
    texts_.resize(fields.size());
    raw_.resize(fields.size());
    utf8_.resize(fields.size());
}

void LineFields::SplitShort(std::string_view line) {
    // The delimiters of the whole line at once (a qualifier matters only where a field starts;
    // such a field is read as ever and the delimiters inside it passed over).
    const size_t n = line.size();
    const char qc = static_cast<char>(q_);
    const ByteMasks masks = MaskBytes(line.data(), n, static_cast<char>(d_));
    uint64_t delimiters = masks.hits;
    const bool ascii = masks.high == 0;
    size_t pos = 0;
    bool more = n > 0;
    for (int f = 0; f <= last_; ++f) {
        const std::vector<size_t>& choices = chosen_[static_cast<size_t>(f)];
        std::string_view text;
        if (more) {
            if (q_ != 0 && pos < n && line[pos] == qc) {
                std::string* raw = choices.empty() ? nullptr : &raw_[choices.front()];
                pos = ExtractField(line, pos, d_, q_, raw, more);
                if (raw) text = *raw;
                delimiters &= pos < 64 ? ~uint64_t(0) << pos : 0;
            } else {
                const size_t e = delimiters ? static_cast<size_t>(__builtin_ctzll(delimiters)) : n;
                text = line.substr(pos, e - pos);
                more = e < n;
                pos = more ? e + 1 : e;
                delimiters &= delimiters - 1;
            }
        }
        if (choices.empty()) continue;
        if (!ascii && !IsAscii(text)) {
            std::string& utf8 = utf8_[choices.front()];
            FileToUtf8(text, charSet_, utf8);
            text = utf8;
        }
        for (size_t j : choices) texts_[j] = text;
    }
}

void LineFields::Split(std::string_view line) {
    // Most lines are short enough to be looked at whole.
    if (line.size() <= 64) {
        SplitShort(line);
        return;
    }
    size_t pos = 0;
    bool more = !line.empty();
    const char qc = static_cast<char>(q_), dc = static_cast<char>(d_);
    for (int f = 0; f <= last_; ++f) {
        const std::vector<size_t>& choices = chosen_[static_cast<size_t>(f)];
        std::string_view text;
        if (more) {
            if (choices.empty()) {
                if (q_ != 0 && pos < line.size() && line[pos] == qc) {
                    pos = ExtractField(line, pos, d_, q_, nullptr, more);
                } else {
                    // A plain field is passed over to its delimiter.
                    const size_t e = FindByte(line.data(), pos, line.size(), dc);
                    more = e < line.size();
                    pos = more ? e + 1 : e;
                }
                continue;
            }
            if (q_ != 0 && pos < line.size() && line[pos] == qc) {
                std::string& raw = raw_[choices.front()];
                pos = ExtractField(line, pos, d_, q_, &raw, more);
                text = raw;
            } else {
                // A plain field is the bytes up to the delimiter, taken where they are.
                const size_t e = FindByte(line.data(), pos, line.size(), dc);
                text = line.substr(pos, e - pos);
                more = e < line.size();
                pos = more ? e + 1 : e;
            }
        }
        if (choices.empty()) continue;
        if (!IsAscii(text)) {
            std::string& utf8 = utf8_[choices.front()];
            FileToUtf8(text, charSet_, utf8);
            text = utf8;
        }
        for (size_t j : choices) texts_[j] = text;
    }
}

bool LineWritesAsItIs(std::string_view line, int fieldCount, unsigned char d, unsigned char q) {
    // The common line first, in one pass (16 bytes at a time where the processor allows):
    // ASCII without a qualifier or a line break writes as it is when it has the fields.
    {
        int delimiters = 0;
        bool other = false;
        const unsigned char qq = q != 0 ? q : '\n';  // no qualifier: nothing more to look for
        const auto* u = reinterpret_cast<const unsigned char*>(line.data());
        const size_t n = line.size();
        size_t i = 0;
#ifdef __SSE2__
        const __m128i dv = _mm_set1_epi8(static_cast<char>(d)), lf = _mm_set1_epi8('\n'),
                      cr = _mm_set1_epi8('\r'), qv = _mm_set1_epi8(static_cast<char>(qq));
        unsigned stops = 0;
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
            delimiters += BitsSet16(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, dv))));
            const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr));
            stops |= static_cast<unsigned>(_mm_movemask_epi8(v)) |
                     static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(breaks, _mm_cmpeq_epi8(v, qv))));
        }
        other = stops != 0;
#endif
        for (; i < n; ++i) {
            const unsigned char c = u[i];
            delimiters += c == d;
            other |= (c >= 0x80) | (c == '\n') | (c == '\r') | (c == qq);
        }
        if (!other) return delimiters + 1 == fieldCount;
    }
    if (!IsAscii(line)) return false;
    // An empty record reads as empty fields, which write as their delimiters alone.
    if (line.empty()) return fieldCount == 1;
    const char dc = static_cast<char>(d), qc = static_cast<char>(q);
    const char* p = line.data();
    const char* end = p + line.size();
    int fields = 0;
    for (;;) {
        ++fields;
        bool needs = false;  // the value holds what the writer encloses in qualifiers
        if (q != 0 && p < end && *p == qc) {
            // Qualified: the writer encloses only a value that needs it, doubling qualifiers,
            // and nothing follows the closing qualifier but the delimiter.
            ++p;
            for (;;) {
                if (p == end) return false;  // never closed
                char c = *p++;
                if (c == qc) {
                    if (p < end && *p == qc) {
                        needs = true;
                        ++p;
                        continue;
                    }
                    break;
                }
                needs = needs || c == dc || c == '\n' || c == '\r';
            }
            if (!needs) return false;
            if (p == end) break;
            if (*p != dc) return false;
            ++p;
        } else {
            // Plain: nothing in it that the writer would enclose (or refuse).
            for (; p < end && *p != dc; ++p)
                if (*p == '\n' || *p == '\r' || (q != 0 && *p == qc)) return false;
            if (p == end) break;
            ++p;
        }
    }
    return fields == fieldCount;
}

namespace {

// A line break inside qualifiers stays in the value; outside them it would end the record.
// One pass over the value: this runs for every cell written.
bool NeedsQualifier(std::string_view value, unsigned char d, unsigned char q) {
    if (q == 0) return false;
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == d || c == q || c == '\n' || c == '\r') return true;
    }
    return false;
}

}  // namespace

void QuoteField(std::string_view value, unsigned char d, unsigned char q, std::string& line) {
    const char qc = static_cast<char>(q);
    if (NeedsQualifier(value, d, q)) {
        // Never cut: a value without its closing qualifier would swallow the rest of the line.
        line.push_back(qc);
        for (char c : value) {
            if (c == qc) line.push_back(qc);
            line.push_back(c);
        }
        line.push_back(qc);
    } else {
        line.append(value);
    }
}

bool TextStore::SetFormat(const TextFormat& format, bool writing, std::string& why) {
    format_ = format;
    format_.charSet = std::clamp(format.charSet, 1, 3);
    delimiter_ = FileByte(format.delimiter, format_.charSet);
    qualifier_ = FileByte(format.qualifier, format_.charSet);
    MarkScanBytes(scanBytes_, delimiter_, qualifier_);
    // In UTF-8 such a byte is part of other characters: splitting there would cut them.
    if (format_.charSet == kCharSetUtf8 && (delimiter_ >= 0x80 || qualifier_ >= 0x80)) {
        why = "in UTF-8 the delimiter and qualifier must be ASCII characters";
        return false;
    }
    if (!writing) return true;
    // Either would write a file whose records no longer split into the fields written.
    if (delimiter_ == 0) {
        why = "the text format has no delimiter";
        return false;
    }
    if (qualifier_ == delimiter_) {
        why = "the text qualifier must differ from the delimiter";
        return false;
    }
    return true;
}

TextStore::~TextStore() {
    if (index_) index_->CloseAndDelete();
    // An unclosed file keeps the records completed, not the one being written.
    if (mode_ == 2 && !closed_ && file_) {
        if (!failed_) {
            if (streamed_) {
                CutFile(lineFileStart_);
            } else {
                WriteOut(lineStart_);
                if (cutAtClose_) CutFile(file_->Position());
            }
        }
        file_->Close();
    }
}

bool TextStore::Fill(int64_t at, int64_t want) {
    want = std::min<int64_t>(want, static_cast<int64_t>(window_.size()));
    if (file_->Seek(at, 0) != at) return false;
    int64_t n = file_->Read(window_.data(), want);
    if (n < 0) return false;
    windowStart_ = at;
    windowLength_ = n;
    return true;
}

// The record starting at `at`: its text and the bytes it takes (line feed included; 0 at the
// end of the file). No record is longer than the longest one the index pass saw, so a window
// of that size holds it whole. With `length` known (from where the next record starts) the
// record is not scanned again.
bool TextStore::LineAt(int64_t at, std::string_view& text, int64_t& consumed, int64_t length) {
    int64_t windowEnd = windowStart_ + windowLength_;
    // The bytes the record may take: its length where known, else (the last record) no more
    // than the longest and than what the file has left; the window grows only for a long
    // record that is read.
    int64_t need = length >= 0 ? length : std::min(longest_, fileSize_ - at);
    need = std::max<int64_t>(need, 1);
    bool covered = at >= windowStart_ && at <= windowEnd &&
                   (at + need <= windowEnd || windowEnd >= fileSize_);
    if (!covered) {
        // Reading forward takes a large window; a jump reads little more than a record.
        bool forward = at >= windowStart_ && at <= windowEnd + kWindow;
        int64_t want = forward || longest_ == 0 ? kWindow : std::max<int64_t>(need, 256);
        want = std::max(want, need);
        if (static_cast<int64_t>(window_.size()) < want) window_.resize(static_cast<size_t>(want));
        if (!Fill(at, want)) return false;
        windowEnd = windowStart_ + windowLength_;
    }
    const char* p = window_.data() + (at - windowStart_);
    int64_t avail = windowEnd - at;
    if (length >= 0 && length <= avail) {
        consumed = length;
        size_t n = static_cast<size_t>(length);
        // It ends in its line feed (the next record starts after it), CR LF or LF alone.
        if (n > 0 && p[n - 1] == '\n') --n;
        if (n > 0 && p[n - 1] == '\r') --n;
        text = std::string_view(p, n);
        return true;
    }
    RecordScanner scan(scanBytes_, delimiter_, qualifier_);
    bool done;
    consumed = static_cast<int64_t>(scan.Feed(p, static_cast<size_t>(avail), done));
    text = RecordText(p, consumed, scan);
    return true;
}

std::unique_ptr<TextStore> TextStore::Open(const std::string& path, const TextFormat& format,
                                           std::string* error, common::Progress* progress,
                                           bool utf8WhenItIs) {
    return OpenFirst(path, format, -1, error, progress, utf8WhenItIs);
}

std::unique_ptr<TextStore> TextStore::OpenFirst(const std::string& path, const TextFormat& format,
                                                int64_t bytes, std::string* error,
                                                common::Progress* progress, bool utf8WhenItIs) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return nullptr;
    };
    std::unique_ptr<TextStore> s(new TextStore());
    s->path_ = path;
    std::string why;
    // The index pass reads every byte anyway, so it also tells whether the file is UTF-8 where
    // the records split the same in every character set (an ASCII delimiter and qualifier);
    // otherwise the file is checked before.
    TextFormat chosen = format;
    bool checkUtf8 = utf8WhenItIs && std::clamp(format.charSet, 1, 3) != kCharSetUtf8;
    if (checkUtf8 && ((format.delimiter & 0xFF) >= 0x80 || (format.qualifier & 0xFF) >= 0x80)) {
        checkUtf8 = false;
        if (LooksLikeUtf8File(path)) chosen.charSet = kCharSetUtf8;
    }
    if (!s->SetFormat(chosen, false, why)) return fail(why);
    s->file_ = common::BufferedFile::Open(path, common::BufferedFile::kRead, 512);
    if (!s->file_) return fail("the file cannot be opened");
    s->fileSize_ = s->file_->Size();
    if (s->fileSize_ < 0) return fail("the file cannot be read");
    // A preview reads only the first bytes, but the whole file tells.
    if (checkUtf8 && bytes >= 0 && bytes < s->fileSize_) {
        checkUtf8 = false;
        if (LooksLikeUtf8File(path)) s->format_.charSet = kCharSetUtf8;
    }
    s->index_ = common::OpenScratchFile("TO", 4096);
    if (!s->index_) return fail("the line index cannot be created");
    s->window_.resize(static_cast<size_t>(kWindow));

    auto& prog = common::OrNull(progress);
    prog.restart(s->fileSize_);
    int64_t at = 0;
    // A UTF-8 byte-order mark is no part of the first line.
    // A NUL byte is in no text: such a file (a map, a program, a word processor's file) would
    // become a table of garbage.
    auto holdsNul = [&] {
        const void* nul = std::memchr(s->window_.data(), 0, static_cast<size_t>(s->windowLength_));
        if (!nul) return false;
        const int64_t at = s->windowStart_ + (static_cast<const char*>(nul) - s->window_.data());
        if (error) *error = NulByteText(at);
        return true;
    };
    if (!s->Fill(0, kWindow)) return fail("the file cannot be read");
    if (holdsNul()) return nullptr;
    if (s->windowLength_ >= 3 && std::memcmp(s->window_.data(), "\xEF\xBB\xBF", 3) == 0) at = 3;
    // A byte-order mark says UTF-8 at once.
    bool utf8 = checkUtf8 && at == 3;
    std::optional<PassUtf8Check> check;
    if (checkUtf8 && !utf8) check.emplace().checked = at;
    bool namesTaken = format.namesFlag == 0;
    std::string names;
    int64_t records = 0, lineNumber = 1, tooWideLine = 0, namesLine = 0, tooLongLine = 0;
    int widest = 0;
    uint8_t buf[8];
    // One pass over the file in large blocks; a record may span blocks (and lines).
    constexpr size_t kNamesCapture = 1 << 20;
    std::string record;  // the bytes of the record while the names line is looked for
    int64_t start = at, length = 0;
    std::optional<RecordScanner> scan;
    // A preview reads the records that end within its first bytes.
    int64_t end = bytes >= 0 ? std::min(s->fileSize_, bytes) : s->fileSize_;
    // A large file is indexed on several threads past its first stretch (see IndexInStretches).
    const int threads = bytes < 0 && end >= 4 * kStretchBytes ? std::min(common::UsefulThreads(), 8) : 1;
    int64_t stretchesFrom = -1;
    for (int64_t pos = at; pos < end || length > 0;) {
        if (!scan) scan.emplace(s->scanBytes_, s->delimiter_, s->qualifier_);
        const char* p = nullptr;
        size_t n = 0;
        if (pos < end) {
            if (pos < s->windowStart_ || pos >= s->windowStart_ + s->windowLength_) {
                if (check) check->FeedTo(s->window_.data(), s->windowStart_, pos);
                if (!s->Fill(pos, kWindow)) return fail("the file cannot be read");
                if (s->windowLength_ == 0) {  // the file is shorter than it was
                    end = s->fileSize_ = pos;
                    continue;
                }
                if (holdsNul()) return nullptr;
            }
            p = s->window_.data() + (pos - s->windowStart_);
            n = static_cast<size_t>(std::min(s->windowStart_ + s->windowLength_, end) - pos);
        }
        bool done = false;
        size_t took = n ? scan->Feed(p, n, done) : 0;
        if (!namesTaken && record.size() < kNamesCapture)
            record.append(p, std::min(took, kNamesCapture - record.size()));
        length += static_cast<int64_t>(took);
        pos += static_cast<int64_t>(took);
        if (length > kMaxRecordBytes && tooLongLine == 0) tooLongLine = lineNumber;
        if (!done && pos < end) continue;
        // A preview leaves out the record its bytes end in.
        if (!done && end < s->fileSize_ && namesTaken) break;
        // A record ends here (at its line feed or at the end of the file).
        std::string_view text;
        if (!namesTaken) {
            text = RecordText(record.data(), static_cast<int64_t>(record.size()), *scan);
            if (!BlankLine(text)) {
                names.assign(text);
                namesTaken = true;
                namesLine = lineNumber;
            }
        } else {
            if (records >= std::numeric_limits<int32_t>::max())
                return fail("the file has too many records");
            for (int i = 0; i < 8; ++i)
                buf[i] = static_cast<uint8_t>(static_cast<uint64_t>(start) >> (8 * i));
            if (s->index_->Write(buf, 8) != 8)
                return fail("the line index cannot be written: " + common::WriteFailure(*s->index_));
            ++records;
            s->longest_ = std::max(s->longest_, length);
            // The fields of a record: none when it is empty, else one more than its delimiters.
            int nf = scan->Empty() ? 0 : 1 + scan->delimiters;
            if (nf > kMaxFields && tooWideLine == 0) tooWideLine = lineNumber;
            widest = std::max(widest, nf);
        }
        lineNumber += scan->lineFeeds + 1;
        record.clear();
        start = pos;
        length = 0;
        scan.reset();
        if ((records & 0x3FFF) == 0 && !prog.step(pos)) return fail("cancelled");
        if (tooLongLine) break;
        if (threads > 1 && namesTaken && pos >= kStretchBytes && pos < end) {
            stretchesFrom = pos;
            break;
        }
    }
    IndexTotals totals{records, lineNumber, tooWideLine, tooLongLine, widest};
    if (check) {
        check->FeedTo(s->window_.data(), s->windowStart_, std::max(check->checked, start));
        totals.checkUtf8 = true;
        totals.notUtf8 = check->NotUtf8();
        totals.multiByte = check->check.MultiByte();
    }
    if (stretchesFrom >= 0) {
        std::string why;
        if (!s->IndexInStretches(stretchesFrom, end, threads, totals, prog, why)) return fail(why);
        records = totals.records;
        lineNumber = totals.lineNumber;
        tooWideLine = totals.tooWideLine;
        tooLongLine = totals.tooLongLine;
        widest = totals.widest;
    }
    if (check && !totals.notUtf8 && totals.multiByte) utf8 = true;
    if (utf8) s->format_.charSet = kCharSetUtf8;
    if (tooLongLine)
        return fail("line " + std::to_string(tooLongLine) + " starts a record longer than 256 MB");
    // A file of names alone is an empty table (what saving an emptied table writes), so its
    // fields come from the names.
    if (widest == 0 && !names.empty()) {
        RecordScanner n(s->scanBytes_, s->delimiter_, s->qualifier_);
        bool done;
        n.Feed(names.data(), names.size(), done);
        widest = 1 + n.delimiters;
        if (widest > kMaxFields) tooWideLine = namesLine;
    }
    if (tooWideLine)
        return fail("line " + std::to_string(tooWideLine) + " has more than 32 fields");
    if (widest == 0) return fail("no line of the file holds a field");
    if (!s->index_->Flush())
        return fail("the line index cannot be written: " + common::WriteFailure(*s->index_));

    std::vector<std::string> cells;
    {
        size_t pos = 0;
        bool more = !names.empty();
        std::string raw, name;
        while (more && static_cast<int>(cells.size()) < widest) {
            pos = ExtractField(names, pos, s->delimiter_, s->qualifier_, &raw, more);
            FileToUtf8(raw, s->format_.charSet, name);
            cells.push_back(name);
        }
    }
    std::vector<std::string> fieldNames = FieldNamesFromHeader(cells, widest, &s->nameChanges_);
    for (int i = 0; i < widest; ++i) {
        FieldDef def;
        def.type = kText;
        def.name = fieldNames[static_cast<size_t>(i)];
        setDefaultDisplayFormat(def);
        FieldError why;
        if (s->fields_.add(def, &why) < 0)
            return fail("field " + std::to_string(i + 1) + " " + FieldErrorText(why));
    }
    s->count_ = static_cast<int32_t>(records);
    s->mode_ = 1;
    return s;
}

// Stretches of the file from `from` (a record start) to `end`, indexed on the threads of a
// pool: each guesses that a record starts after its first line feed, and the guesses are
// checked in order. Where one was wrong (a qualified value with line breaks runs across the
// stretch's start) or gave up, the stretch is indexed again here from where the records before
// it ended, so the index is exactly what one pass over the file makes.
bool TextStore::IndexInStretches(int64_t from, int64_t end, int threads, IndexTotals& totals,
                                 common::Progress& progress, std::string& why) {
    const int64_t stretches = (end - from + kStretchBytes - 1) / kStretchBytes;
    common::WorkerPool pool(threads);
    std::vector<std::unique_ptr<common::BufferedFile>> files;
    for (int w = 0; w < pool.Threads(); ++w) {
        files.push_back(file_->Duplicate(512));
        if (!files.back()) {
            why = "the file cannot be opened twice";
            return false;
        }
    }
    std::vector<std::vector<char>> buffers(static_cast<size_t>(pool.Threads()));
    auto stretchEnd = [&](int64_t k) { return std::min(end, from + (k + 1) * kStretchBytes); };
    auto work = [&](int64_t k, IndexStretch& stretch, int worker) {
        common::BufferedFile& file = *files[static_cast<size_t>(worker)];
        std::vector<char>& buffer = buffers[static_cast<size_t>(worker)];
        const int64_t lo = from + k * kStretchBytes, hi = stretchEnd(k);
        int64_t first = lo;
        if (k > 0) {
            // After the first line feed from the byte before the stretch on, looked for a
            // little at a time (the stretch is read again from there).
            constexpr int64_t kLook = 64 * 1024;
            buffer.resize(static_cast<size_t>(kLook));
            first = hi;
            for (int64_t at = lo - 1; at < hi; at += kLook) {
                const int64_t n = std::min(kLook, hi - at);
                if (file.Seek(at, 0) != at || file.Read(buffer.data(), n) != n) {
                    stretch = IndexStretch{};
                    stretch.unsure = true;
                    return true;
                }
                if (const void* lf = std::memchr(buffer.data(), '\n', static_cast<size_t>(n))) {
                    first = at + (static_cast<const char*>(lf) - buffer.data()) + 1;
                    break;
                }
            }
        }
        if (!IndexRecords(file, scanBytes_, delimiter_, qualifier_, first, hi, end, kStretchBytes,
                          totals.checkUtf8, buffer, stretch))
            stretch.unsure = true;
        return true;
    };
    common::OrderedPipeline<IndexStretch> pipeline(stretches, nullptr, work,
                                                   common::PipelinePlan{&pool, true, 0});
    int64_t expected = from;
    IndexStretch again;
    std::vector<char> buffer;
    while (IndexStretch* stretch = pipeline.Next()) {
        const int64_t hi = stretchEnd(pipeline.Index());
        if (expected >= hi) continue;  // the records before took the whole stretch
        const IndexStretch* use = stretch;
        if (stretch->unsure || stretch->from != expected) {
            if (!IndexRecords(*file_, scanBytes_, delimiter_, qualifier_, expected, hi, end, -1,
                              totals.checkUtf8, buffer, again)) {
                why = "the file cannot be read";
                return false;
            }
            use = &again;
        }
        if (use->nulAt >= 0) {
            why = NulByteText(use->nulAt);
            return false;
        }
        totals.notUtf8 = totals.notUtf8 || use->notUtf8;
        totals.multiByte = totals.multiByte || use->multiByte;
        if (use->tooWideAt >= 0 && totals.tooWideLine == 0)
            totals.tooWideLine = totals.lineNumber + use->tooWideAt;
        if (use->tooLongAt >= 0) {
            totals.tooLongLine = totals.lineNumber + use->tooLongAt;
            return true;
        }
        if (totals.records + use->records > std::numeric_limits<int32_t>::max()) {
            why = "the file has too many records";
            return false;
        }
        const auto n = static_cast<int64_t>(use->starts.size());
        if (index_->Write(use->starts.data(), n) != n) {
            why = "the line index cannot be written: " + common::WriteFailure(*index_);
            return false;
        }
        totals.records += use->records;
        totals.lineNumber += use->lines;
        totals.widest = std::max(totals.widest, use->widest);
        longest_ = std::max(longest_, use->longest);
        expected = use->to;
        if (!progress.step(expected)) {
            why = "cancelled";
            return false;
        }
    }
    if (pipeline.status() != common::PipelineCore::Status::kDone) {
        why = "the file cannot be read";
        return false;
    }
    return true;
}

bool TextStore::LoadOffsets(int32_t start, int32_t n) {
    n = std::min<int32_t>(n, count_ - start);
    std::vector<uint8_t> bytes(static_cast<size_t>(n) * 8);
    int64_t pos = static_cast<int64_t>(start) * 8;
    if (index_->Seek(pos, 0) != pos ||
        index_->Read(bytes.data(), static_cast<int64_t>(bytes.size())) !=
            static_cast<int64_t>(bytes.size()))
        return Fail("the line index cannot be read");
    offsets_.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        uint64_t v = 0;
        for (int k = 0; k < 8; ++k)
            v |= static_cast<uint64_t>(bytes[static_cast<size_t>(i) * 8 + k]) << (8 * k);
        offsets_[static_cast<size_t>(i)] = static_cast<int64_t>(v);
    }
    offsetsStart_ = start;
    offsetsCount_ = n;
    return true;
}

bool TextStore::Offset(int32_t r, int64_t& at) {
    if (r < offsetsStart_ || r >= offsetsStart_ + offsetsCount_) {
        bool onward = offsetsCount_ > 0 && r == offsetsStart_ + offsetsCount_;
        if (!(onward ? LoadOffsets(r, kOffsetsWindow)
                     : LoadOffsets(r - r % kOffsetsJump, kOffsetsJump)))
            return false;
    }
    at = offsets_[static_cast<size_t>(r - offsetsStart_)];
    return true;
}

bool TextStore::LoadLine(int32_t r) {
    if (r == current_) return true;
    current_ = -1;
    int64_t at, consumed, next = -1;
    // Records follow one another: one ends where the next begins. The last one (or the last
    // of a preview) is scanned for its end.
    if (!Offset(r, at)) return false;
    if (r + 1 < count_ && !Offset(r + 1, next)) return false;
    std::string_view text;
    if (!LineAt(at, text, consumed, next >= at ? next - at : -1))
        return Fail("its line cannot be read");
    line_ = text;
    current_ = r;
    lastField_ = -1;
    position_ = 0;
    atEnd_ = false;
    return true;
}

bool TextStore::GetText(int32_t r, int f, std::string& out) {
    if (mode_ != 1 || r < 0 || r >= count_ || f < 0 || f >= fields_.count())
        return Fail("no such cell");
    if (!LoadLine(r)) return false;
    // Fields are found onward from the last one read; reading one again or an earlier one
    // starts from the line's beginning.
    if (lastField_ < 0 || f <= lastField_) {
        position_ = 0;
        lastField_ = -1;
        atEnd_ = line_.empty();
    }
    while (lastField_ + 1 < f && !atEnd_) {
        bool delimited;
        position_ = ExtractField(line_, position_, delimiter_, qualifier_, nullptr, delimited);
        atEnd_ = !delimited;
        ++lastField_;
    }
    lastField_ = f - 1;
    out.clear();
    if (atEnd_) {
        lastField_ = f;
        return true;
    }
    // The value goes from the line into `out` in one copy; only one whose qualifiers must be
    // undone and whose characters need converting takes a second.
    std::string_view value;
    size_t next;
    bool delimited;
    if (PlainField(line_, position_, delimiter_, qualifier_, value, next, delimited)) {
        FileToUtf8(value, format_.charSet, out);
    } else {
        next = ExtractField(line_, position_, delimiter_, qualifier_, &out, delimited);
        if (!IsAscii(out)) {
            std::string utf8;
            FileToUtf8(out, format_.charSet, utf8);
            out.swap(utf8);
        }
    }
    position_ = next;
    atEnd_ = !delimited;
    lastField_ = f;
    return true;
}

bool TextStore::ReadRecords(int32_t first, int32_t count, int64_t maxBytes, RecordSpan& span) {
    span.bounds.clear();
    if (mode_ != 1 || first < 0 || count < 1 || first >= count_) return Fail("no such record");
    count = std::min(count, count_ - first);
    // The line index of exactly these records (and the start of the next) when it is not at
    // hand: readers that take every so many pieces of the file decode no more than their own.
    const int32_t last = std::min(first + count, count_ - 1);
    if ((first < offsetsStart_ || last >= offsetsStart_ + offsetsCount_) &&
        !LoadOffsets(first, std::clamp(last - first + 1, kOffsetsJump, kOffsetsWindow)))
        return false;
    int64_t begin;
    if (!Offset(first, begin)) return false;
    // Each record ends where the next one starts; the last of the file is scanned for its end.
    int64_t end = begin;
    int32_t known = 0;
    while (known < count && first + known + 1 < count_) {
        int64_t next;
        if (!Offset(first + known + 1, next)) return false;
        if (next < end) return Fail("the line index is damaged");
        if (known > 0 && next - begin > maxBytes) break;
        end = next;
        ++known;
        span.bounds.push_back(static_cast<size_t>(next - begin));
    }
    span.bytes.resize(static_cast<size_t>(end - begin));
    if (end > begin && (file_->Seek(begin, 0) != begin ||
                        file_->Read(span.bytes.data(), end - begin) != end - begin))
        return Fail("its line cannot be read");
    // The ends found become the bounds of the texts, without their line ends.
    std::vector<size_t>& b = span.bounds;
    b.resize(2 * static_cast<size_t>(known));
    for (int32_t i = known - 1; i >= 0; --i) {
        size_t e = b[static_cast<size_t>(i)];
        size_t s = i > 0 ? b[static_cast<size_t>(i) - 1] : 0;
        if (e > s && span.bytes[e - 1] == '\n') --e;
        if (e > s && span.bytes[e - 1] == '\r') --e;
        b[2 * static_cast<size_t>(i)] = s;
        b[2 * static_cast<size_t>(i) + 1] = e;
    }
    if (known < count && first + known == count_ - 1 &&
        (known == 0 || static_cast<int64_t>(span.bytes.size()) < maxBytes)) {
        if (!LoadLine(first + known)) return false;
        size_t s = span.bytes.size();
        span.bytes.insert(span.bytes.end(), line_.begin(), line_.end());
        b.push_back(s);
        b.push_back(span.bytes.size());
    }
    return true;
}

bool TextStore::ReadEachRecord(int32_t first, int32_t count, int64_t maxBytes, RecordSpan& span,
                               const std::function<void(int32_t, std::string_view)>& each,
                               int32_t& failed) {
    for (int32_t done = 0; done < count;) {
        failed = first + done;
        if (!ReadRecords(first + done, count - done, maxBytes, span)) return false;
        if (span.count() == 0) return Fail("its line cannot be read");
        for (int32_t k = 0; k < span.count(); ++k) each(first + done + k, span.text(k));
        done += span.count();
    }
    return true;
}

bool TextStore::RawRecord(int32_t r, std::string_view& text) {
    if (mode_ != 1 || r < 0 || r >= count_) return Fail("no such record");
    if (!LoadLine(r)) return false;
    text = line_;
    return true;
}

std::unique_ptr<TextStore> TextStore::SameFormat() const {
    std::unique_ptr<TextStore> s(new TextStore());
    s->path_ = path_;
    s->fields_ = fields_;
    s->format_ = format_;
    s->delimiter_ = delimiter_;
    s->qualifier_ = qualifier_;
    std::memcpy(s->scanBytes_, scanBytes_, sizeof scanBytes_);
    std::memcpy(s->byteClass_, byteClass_, sizeof byteClass_);
    return s;
}

std::unique_ptr<TextStore> TextStore::Reader() const {
    if (mode_ != 1 || !file_ || !index_) return nullptr;
    try {
        std::unique_ptr<TextStore> s = SameFormat();
        s->count_ = count_;
        s->fileSize_ = fileSize_;
        s->longest_ = longest_;
        s->file_ = file_->Duplicate(512);
        s->index_ = index_->Duplicate(4096);
        if (!s->file_ || !s->index_) return nullptr;
        s->window_.resize(static_cast<size_t>(kWindow));
        return s;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool TextStore::GetNumber(int32_t, int, double&) {
    return Fail("every field is text");
}
bool TextStore::SetNumber(int32_t, int, double) {
    return Fail("every field is text");
}

std::unique_ptr<TextStore> TextStore::Create(const std::string& path, const FieldList& fields,
                                             const TextFormat& format, std::string* error) {
    auto file = common::BufferedFile::Open(
        path, common::BufferedFile::kWrite | common::BufferedFile::kCreate);
    if (!file) {
        if (error) *error = "the file cannot be created";
        return nullptr;
    }
    return Create(std::move(file), fields, format, error);
}

std::unique_ptr<TextStore> TextStore::Create(std::unique_ptr<common::BufferedFile> file,
                                             const FieldList& fields, const TextFormat& format,
                                             std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (fields.count() == 0) return fail("the table has no fields");
    if (!file) return fail("the file cannot be created");
    std::unique_ptr<TextStore> s(new TextStore());
    s->mode_ = 2;
    s->path_ = file->Path();
    std::string why;
    if (!s->SetFormat(format, true, why)) return fail(why);
    for (int i = 0; i < fields.count(); ++i) {
        FieldDef def = fields[i];
        def.type = kText;
        s->fields_.add(def);
    }
    s->file_ = std::move(file);
    s->lineBuffer_.reserve(128 * 1024);
    for (int c = 0x80; c < 256; ++c) s->byteClass_[c] = 2;
    // With no qualifier nothing is enclosed; line breaks are refused before they get here.
    if (s->qualifier_ != 0) {
        for (unsigned char c : {s->delimiter_, s->qualifier_, static_cast<unsigned char>('\n'),
                                static_cast<unsigned char>('\r')})
            s->byteClass_[c] |= 1;
    }
    if (format.namesFlag) {
        std::string line, name;
        for (int i = 0; i < s->fields_.count(); ++i) {
            if (i > 0) line.push_back(static_cast<char>(s->delimiter_));
            s->CountUnrepresentable(
                Utf8ToFileCounting(s->fields_[i].name, s->format_.charSet, name), -1, i);
            QuoteField(name, s->delimiter_, s->qualifier_, line);
        }
        if (s->file_->WriteLine(line) < 0) return fail(common::WriteFailure(*s->file_));
    }
    return s;
}

// The value of field f at the end of the record being written, after the delimiters of the
// fields before it. Plain ASCII needs no qualifier and is the same in every character set: it
// goes in as it is, found in one pass.
void TextStore::AppendField(int f, std::string_view text) {
    for (int k = appended_; k <= f; ++k)
        if (k > 0) lineBuffer_.push_back(static_cast<char>(delimiter_));
    fieldStart_ = lineBuffer_.size();
    unsigned char kinds = 0;
    for (char c : text) kinds |= byteClass_[static_cast<unsigned char>(c)];
    lastUnrepresentable_ = 0;
    appended_ = f + 1;
    writtenField_ = f;
    if (kinds == 0 && text.size() < kStreamAt) {
        lineBuffer_.append(text);
        return;
    }
    std::string_view bytes = text;
    // UTF-8 is the file's own set: its bytes go as they are.
    if ((kinds & 2) && format_.charSet != kCharSetUtf8) {
        lastUnrepresentable_ = Utf8ToFileCounting(text, format_.charSet, scratch_);
        bytes = scratch_;
    }
    // A piece (no file) keeps even a long value in its lines.
    if (bytes.size() < kStreamAt || !file_) {
        QuoteField(bytes, delimiter_, qualifier_, lineBuffer_);
    } else if (!StreamField(bytes)) {
        failed_ = true;
    }
    if (scratch_.capacity() >= kStreamAt) std::string().swap(scratch_);
}

// A long value goes from the caller's text straight to the file, after the lines gathered and
// the start of its own line, so no copy of it is made; it may still be set again (see SetText).
bool TextStore::StreamField(std::string_view bytes) {
    if (!streamed_) lineFileStart_ = file_->Position() + static_cast<int64_t>(lineStart_);
    if (!WriteOut(lineBuffer_.size())) return false;
    streamed_ = true;
    lineStart_ = fieldStart_ = 0;
    streamedAt_ = file_->Position();
    if (!NeedsQualifier(bytes, delimiter_, qualifier_)) return WriteStraight(bytes);
    // As QuoteField writes it: enclosed in qualifiers, each one inside doubled.
    const char q = static_cast<char>(qualifier_);
    if (!WriteStraight(std::string_view(&q, 1))) return false;
    for (size_t at = 0; at < bytes.size();) {
        size_t hit = bytes.find(q, at);
        size_t stop = hit == std::string_view::npos ? bytes.size() : hit + 1;
        if (!WriteStraight(bytes.substr(at, stop - at))) return false;
        if (hit != std::string_view::npos && !WriteStraight(std::string_view(&q, 1))) return false;
        at = stop;
    }
    return WriteStraight(std::string_view(&q, 1));
}

bool TextStore::WriteStraight(std::string_view bytes) {
    if (bytes.empty()) return true;
    if (file_->Write(bytes.data(), static_cast<int64_t>(bytes.size())) !=
        static_cast<int64_t>(bytes.size())) {
        failed_ = true;
        return Fail(common::WriteFailure(*file_));
    }
    // Large amounts go on to the disk while more are written, so the save's final sync does
    // not wait for all of them.
    constexpr size_t kWritebackAt = 8u << 20;
    unsynced_ += bytes.size();
    if (unsynced_ >= kWritebackAt) {
        file_->StartWriteback();
        unsynced_ = 0;
    }
    return true;
}

// Cuts the file at `size` (what was written after it is dropped).
bool TextStore::CutFile(int64_t size) {
    if (!file_->Flush() || ::ftruncate(file_->Descriptor(), size) != 0) {
        failed_ = true;
        return Fail(common::WriteFailure(*file_));
    }
    return file_->Seek(size, 0) == size;
}

void TextStore::CountLastField() {
    if (writtenField_ >= 0) CountUnrepresentable(lastUnrepresentable_, count_, writtenField_);
    writtenField_ = -1;
    lastUnrepresentable_ = 0;
}

// Hands the first `bytes` of the buffer to the file.
bool TextStore::WriteOut(size_t bytes) {
    if (bytes == 0) return true;
    if (file_->Write(lineBuffer_.data(), static_cast<int64_t>(bytes)) !=
        static_cast<int64_t>(bytes)) {
        failed_ = true;
        return Fail(common::WriteFailure(*file_));
    }
    lineBuffer_.erase(0, bytes);
    lineStart_ = lineStart_ > bytes ? lineStart_ - bytes : 0;
    return true;
}

bool TextStore::CompleteLine() {
    CountLastField();
    for (int k = appended_; k < fields_.count(); ++k)
        if (k > 0) lineBuffer_.push_back(static_cast<char>(delimiter_));
    lineBuffer_.append("\r\n", 2);
    lineStart_ = lineBuffer_.size();
    streamed_ = false;
    appended_ = 0;
    filling_ = false;
    ++count_;
    constexpr size_t kFlushAt = 64 * 1024;
    // A piece (no file) keeps every line it is given.
    return !file_ || lineBuffer_.size() < kFlushAt || WriteOut(lineBuffer_.size());
}

bool TextStore::BeginRecord(int32_t r) {
    if (failed_ || closed_) return Fail("the file is closed");
    if (filling_ && r == count_) return true;
    if (filling_ && r == count_ + 1 && !CompleteLine()) return false;
    if (filling_ || r != count_) return Fail("records are written in order");
    filling_ = true;
    appended_ = 0;
    writtenField_ = -1;
    return true;
}

bool TextStore::WriteRecordLines(int32_t r, int32_t count, std::string_view lines,
                                 std::string_view end) {
    if (mode_ != 2) return Fail("no such record");
    if (failed_ || closed_) return Fail("the file is closed");
    if (filling_ && r == count_ + 1 && !CompleteLine()) return false;
    if (filling_ || r != count_) return Fail("records are written in order");
    // After what the buffer holds; a large piece goes straight to the file.
    constexpr size_t kFlushAt = 64 * 1024;
    if (lineBuffer_.size() + lines.size() + end.size() >= kFlushAt) {
        if (!WriteOut(lineBuffer_.size()) || !WriteStraight(lines) || !WriteStraight(end))
            return false;
    } else {
        lineBuffer_.append(lines);
        lineBuffer_.append(end);
    }
    lineStart_ = lineBuffer_.size();
    count_ += count;
    return true;
}

bool TextStore::SetLeadingFields(int32_t r, int fields, std::string_view text) {
    if (mode_ != 2 || fields < 1 || fields > fields_.count()) return Fail("no such cell");
    if (!BeginRecord(r)) return false;
    if (appended_ > 0) return Fail("fields are written in order");
    lineBuffer_.append(text);
    appended_ = fields;
    writtenField_ = -1;
    return true;
}

std::unique_ptr<RecordStore> TextStore::NewPiece() const {
    if (mode_ != 2) return nullptr;
    std::unique_ptr<TextStore> s = SameFormat();
    s->mode_ = 2;
    return s;
}

bool TextStore::AppendPiece(RecordStore& piece, int32_t& failedRecord, int& failedField) {
    failedRecord = -1;
    failedField = -1;
    auto* p = dynamic_cast<TextStore*>(&piece);
    if (mode_ != 2 || !file_ || !p || p->mode_ != 2 || p->file_) return Fail("no such piece");
    if (p->failed_ || (p->filling_ && !p->CompleteLine())) return Fail(p->error_);
    const int32_t first = count_;
    if (!WriteRecordLines(count_, p->count_, p->lineBuffer_)) return false;
    CountPieceUnrepresentable(*p, first);
    return true;
}

bool TextStore::SetText(int32_t r, int f, std::string_view text) {
    if (mode_ != 2 || f < 0 || f >= fields_.count()) return Fail("no such cell");
    if (!BeginRecord(r)) return false;
    if (f < appended_ && f != writtenField_) return Fail("fields are written in order");
    // Every value is written whole. A line break stays inside qualifiers; without a qualifier
    // it would split the record, so such a value is refused.
    if (qualifier_ == 0 && HasLineBreak(text))
        return Fail("its text holds a line break, which needs a text qualifier in this file");
    if (f == writtenField_ && streamed_ && lineBuffer_.empty() && fieldStart_ == 0 &&
        file_->Position() > streamedAt_) {
        // Set again after it went to the file: written over from where it began, and the
        // file cut at its end when it is closed.
        if (file_->Seek(streamedAt_, 0) != streamedAt_) {
            failed_ = true;
            return Fail(common::WriteFailure(*file_));
        }
        cutAtClose_ = true;
    } else if (f == writtenField_) {
        lineBuffer_.resize(fieldStart_);  // set again: the new value replaces the last one
    } else {
        CountLastField();
    }
    AppendField(f, text);
    return true;
}

bool TextStore::Close() {
    if (mode_ != 2 || closed_) {
        closed_ = true;
        return !failed_;
    }
    closed_ = true;
    bool ok = !failed_;
    if (ok && filling_) ok = CompleteLine();
    if (ok) ok = WriteOut(lineBuffer_.size());
    if (ok && cutAtClose_) ok = CutFile(file_->Position());
    if (!file_->Close()) ok = false;
    if (!ok && error_.empty()) error_ = common::WriteFailure(*file_);
    failed_ = !ok;
    return ok;
}

}  // namespace orva::data
