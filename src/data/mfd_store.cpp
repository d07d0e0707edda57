/*
 * Reads and writes tables as chunked binary files: an outer "MFD " header, then an optional
 * comment, the field list, fixed-size records and an area of zero-terminated strings. A text cell
 * in a record holds only the place of its string in that area, 0 standing for empty. A store
 * opened for reading loads one record at a time and fetches strings through a window. A store made
 * for writing takes cells in record order, or whole pieces filled in memory, whose bytes a
 * background lane writes. Chunk lengths are patched in afterwards, so a written file is complete
 * only after Close succeeds.
 */
#include "data/mfd_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "data/text_codec.h"

namespace orva::data {
namespace {

// One entry of the field list: 12 bytes of name, 16 of tag and 2 of type.
constexpr int kFieldRecord = 30;
// Chunk lengths are stored in 32 bits, so this bounds each of them as well as the outer length.
constexpr uint32_t kMaxLength = std::numeric_limits<uint32_t>::max();

// Puts the number together byte by byte, lowest first, so the result does not depend on the
// machine's byte order: 10 27 00 00 (hex) gives 0x2710, or 10000. PutU32 is the reverse.
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A short write counts as a failure.
bool WriteAll(common::BufferedFile& f, const void* p, int64_t n) {
    return f.Write(p, n) == n;
}

// The length covers the bytes after this 8-byte header. Writers pass 0 where it is not known yet
// and fill it in through PatchLength, 4 bytes before the chunk's data.
bool WriteChunkHeader(common::BufferedFile& f, const char* id, uint32_t length) {
    uint8_t h[8];
    std::memcpy(h, id, 4);
    PutU32(h + 4, length);
    return WriteAll(f, h, 8);
}

}  // namespace

// Looks at the first four bytes only, so true does not mean that Open will accept the file.
bool IsMfdFile(const std::string& path) {
    auto f = common::BufferedFile::Open(path, common::BufferedFile::kRead, 512);
    char id[4];
    return f && f->Read(id, 4) == 4 && std::memcmp(id, "MFD ", 4) == 0;
}

MfdStore::~MfdStore() {
    // The lane's task uses this store's handles and buffers, so it must end before they are
    // destroyed.
    WaitForWrite();
    if (mode_ == 2 && !closed_) {
        // An unfinished writer only lets go of its handles; saving writes into a temporary
        // file, which its owner removes, so no half-written file takes the target's place.
        if (records_) records_->Close();
        if (texts_) texts_->Close();
    }
}

// Computes where each cell starts in a record: the fields lie side by side without padding, so an
// offset is the sum of the widths before it. It must run after the field list is set and before a
// record is read or filled, because it also sizes the record buffer.
void MfdStore::Layout() {
    offsets_.clear();
    textOffsets_.clear();
    recordSize_ = 0;
    for (int i = 0; i < fields_.count(); ++i) {
        offsets_.push_back(recordSize_);
        if (fields_.type(i) == kText) textOffsets_.push_back(recordSize_);
        recordSize_ += TypeWidth(fields_.type(i));
    }
    record_.assign(static_cast<size_t>(recordSize_), 0);
}

std::unique_ptr<MfdStore> MfdStore::Open(const std::string& path, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return nullptr;
    };
    std::unique_ptr<MfdStore> s(new MfdStore());
    s->path_ = path;
    // Small buffers: a sequential scan still reads large blocks, a jump reads little.
    s->records_ = common::BufferedFile::Open(path, common::BufferedFile::kRead, 8 * 1024);
    if (!s->records_) return fail("the file cannot be opened");
    auto& f = *s->records_;
    int64_t size = f.Size();
    uint8_t head[8];
    if (size < 8 || f.Read(head, 8) != 8 || std::memcmp(head, "MFD ", 4) != 0)
        return fail("not an MFD file");

    // Walk the chunks once; the first of each kind counts, unknown ones are skipped.
    struct Chunk {
        const char* id;
        int64_t start = -1;
        int64_t length = 0;
    } chunks[4] = {{"COMM"}, {"FLDS"}, {"DATA"}, {"TEXT"}};
    // Starts after the outer header, whose stored length is not consulted; the real file size
    // bounds the walk.
    int64_t pos = 8;
    while (pos + 8 <= size) {
        uint8_t h[8];
        if (f.Seek(pos, 0) != pos || f.Read(h, 8) != 8) return fail("the file cannot be read");
        // Widened to 64 bits, so that adding a length near 4 GB to the position cannot wrap
        // around.
        int64_t len = U32(h + 4);
        int64_t data = pos + 8;
        if (std::memcmp(h, "MFD ", 4) == 0) {  // an enclosing chunk is entered, not skipped
            pos = data;
            continue;
        }
        Chunk* known = nullptr;
        for (auto& c : chunks)
            if (std::memcmp(h, c.id, 4) == 0) known = &c;
        if (data + len > size) {
            if (known)
                return fail("the " + std::string(known->id) +
                            " chunk runs past the end of the file");
            break;  // trailing bytes that are no chunk
        }
        if (known && known->start < 0) {
            known->start = data;
            known->length = len;
        }
        // Chunks follow each other without padding: a field list of two entries at position 8 has
        // its data at 16 and a length of 60, so the next header is looked for at 76.
        pos = data + len;
    }

    if (chunks[0].start >= 0 && chunks[0].length > 0) {
        std::string raw(static_cast<size_t>(chunks[0].length), '\0');
        if (f.Seek(chunks[0].start, 0) < 0 ||
            f.Read(raw.data(), chunks[0].length) != chunks[0].length)
            return fail("the comment cannot be read");
        FileToUtf8(raw, kCharSetAnsi, s->comment_);
    }

    // Whole entries only: a length of 65 gives 2 fields, and the last 5 bytes are ignored.
    int64_t nFields = chunks[1].start >= 0 ? chunks[1].length / kFieldRecord : 0;
    if (nFields == 0) return fail("the file has no fields");
    if (nFields > kMaxFields) return fail("the file has more than 32 fields");
    if (f.Seek(chunks[1].start, 0) < 0) return fail("the field list cannot be read");
    for (int i = 0; i < nFields; ++i) {
        uint8_t rec[kFieldRecord];
        if (f.Read(rec, kFieldRecord) != kFieldRecord) return fail("the field list cannot be read");
        // Reads a fixed slot that ends at the first zero byte or, when full, at its end, and keeps
        // at most `keep` bytes. A name that fills all 12 bytes is cut to 11.
        auto slot = [](const uint8_t* p, size_t n, size_t keep) {
            size_t len = 0;
            while (len < n && p[len] != 0) ++len;
            return std::string(reinterpret_cast<const char*>(p), std::min(len, keep));
        };
        FieldDef def;
        FileToUtf8(slot(rec, 12, kMaxReadNameLength), kCharSetAnsi, def.name);
        FileToUtf8(slot(rec + 12, 16, kMaxTagLength), kCharSetAnsi, def.tag);
        def.type = rec[28] | rec[29] << 8;
        // The file's entry holds no display format, so it is derived from the name and type just
        // read.
        setDefaultDisplayFormat(def);
        FieldError why;
        if (s->fields_.add(def, &why) < 0)
            return fail("field " + std::to_string(i + 1) + " " + FieldErrorText(why));
    }
    s->Layout();

    if (chunks[2].start >= 0) {
        s->dataStart_ = chunks[2].start;
        // A partial record at the end is not counted: 95 bytes of data with records of 10 bytes
        // give 9 records.
        int64_t n = chunks[2].length / s->recordSize_;
        s->count_ = static_cast<int32_t>(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
    }
    if (chunks[3].start >= 0 && chunks[3].length > 0) {
        s->textStart_ = chunks[3].start;
        s->textLength_ = chunks[3].length;
        // Strings get a handle of their own, so that fetching one does not move the position and
        // buffer of the record scan.
        s->texts_ = common::BufferedFile::Open(path, common::BufferedFile::kRead, 512);
        if (!s->texts_) return fail("the file cannot be opened twice");
    }
    s->mode_ = 1;
    return s;
}

// Makes record_ hold record r; callers check the range of r first. The old number is forgotten
// before reading, so a failed read cannot leave a half-filled buffer that passes for a loaded
// record. textField_ is reset because the decoded text belongs to the record before.
bool MfdStore::LoadRecord(int32_t r) {
    if (r == buffered_) return true;
    buffered_ = -1;
    textField_ = -1;
    // The product is formed in 64 bits; record number times record size can exceed 32 bits.
    int64_t at = dataStart_ + static_cast<int64_t>(r) * recordSize_;
    if (records_->Seek(at, 0) != at || records_->Read(record_.data(), recordSize_) != recordSize_)
        return Fail("the record cannot be read");
    buffered_ = r;
    return true;
}

bool MfdStore::GetNumber(int32_t r, int f, double& value) {
    if (mode_ != 1 || r < 0 || r >= count_ || f < 0 || f >= fields_.count() ||
        fields_.type(f) == kText)
        return Fail("no such cell");
    if (!LoadRecord(r)) return false;
    value = DecodeNumber(fields_.type(f), record_.data() + offsets_[static_cast<size_t>(f)]);
    return true;
}

// `want` bytes of the text area from `off`, through a window: strings written in record order
// are read with few large reads, a jump reads little more than one string.
const char* MfdStore::TextBytes(int64_t off, int64_t want) {
    constexpr int64_t kWindow = 64 * 1024;
    if (off < windowStart_ || off + want > windowStart_ + windowLength_) {
        // A place inside the window or up to 64 KB past its end counts as reading onward. With a
        // window over bytes 0 to 65536, a string at 70000 loads another 64 KB, while one at 200000
        // is a jump and loads at most 512 bytes.
        bool onward = off >= windowStart_ && off <= windowStart_ + windowLength_ + kWindow;
        int64_t n = std::min<int64_t>(onward ? kWindow : 512, textLength_ - off);
        n = std::max(n, want);
        window_.resize(static_cast<size_t>(kWindow));
        int64_t at = textStart_ + off;
        // Cleared before reading, because the read overwrites the window's bytes; after a failure
        // the old bounds would describe the wrong text.
        windowStart_ = windowLength_ = 0;
        if (texts_->Seek(at, 0) != at || texts_->Read(window_.data(), n) != n) return nullptr;
        windowStart_ = off;
        windowLength_ = n;
    }
    // The pointer leads into the window and holds only until the next call, which may refill it.
    return window_.data() + (off - windowStart_);
}

bool MfdStore::GetText(int32_t r, int f, std::string& out) {
    if (mode_ != 1 || r < 0 || r >= count_ || f < 0 || f >= fields_.count() ||
        fields_.type(f) != kText)
        return Fail("no such cell");
    if (!LoadRecord(r)) return false;
    // text_ keeps the decoded text of field textField_ in the loaded record, so asking for the
    // same cell again decodes nothing.
    if (textField_ != f) {
        uint32_t off = U32(record_.data() + offsets_[static_cast<size_t>(f)]);
        text_.clear();
        if (off != 0) {
            if (!texts_ || off >= textLength_) return Fail("its text lies outside the text area");
            // The length of a string is not stored, so as many bytes are fetched as a cell may
            // hold, or fewer where the text area ends.
            int64_t want = std::min<int64_t>(kMaxTextLength, textLength_ - off);
            const char* p = TextBytes(off, want);
            if (!p) return Fail("its text cannot be read");
            size_t len = static_cast<size_t>(want);
            // The text ends at its zero byte, or after the fetched bytes when there is none among
            // them.
            if (const void* z = std::memchr(p, 0, len))
                len = static_cast<size_t>(static_cast<const char*>(z) - p);
            // Shortening len also ends the loop, so the text is cut at its first line break: "AB",
            // a line feed and "CD" give "AB".
            for (size_t i = 0; i < len; ++i)
                if (p[i] == '\r' || p[i] == '\n') len = i;
            FileToUtf8(std::string_view(p, len), kCharSetAnsi, text_);
        }
        textField_ = f;
    }
    out = text_;
    return true;
}

std::unique_ptr<MfdStore> MfdStore::Create(const std::string& path, const FieldList& fields,
                                           const std::string& comment, int32_t expected,
                                           std::string* error) {
    auto file = common::BufferedFile::Open(
        path, common::BufferedFile::kReadWrite | common::BufferedFile::kCreate);
    if (!file) {
        if (error) *error = "the file cannot be created";
        return nullptr;
    }
    return Create(std::move(file), fields, comment, expected, error);
}

std::unique_ptr<MfdStore> MfdStore::Create(std::unique_ptr<common::BufferedFile> file,
                                           const FieldList& fields, const std::string& comment,
                                           int32_t expected, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (fields.count() == 0) return fail("the table has no fields");
    if (!file) return fail("the file cannot be created");
    std::unique_ptr<MfdStore> s(new MfdStore());
    s->mode_ = 2;
    s->path_ = file->Path();
    s->fields_ = fields;
    s->comment_ = comment;
    // The number of records the caller announces. With text fields it fixes the room for the
    // records, so exactly that many must follow; without them it serves for the size check here
    // and as the limit for pieces.
    s->expected_ = std::max<int32_t>(expected, 0);
    s->Layout();
    s->records_ = std::move(file);
    auto& f = *s->records_;
    auto wfail = [&f] { return common::WriteFailure(f); };
    // Length 0 for now; Close writes the real one when the file's size is known.
    if (!WriteChunkHeader(f, "MFD ", 0)) return fail(wfail());
    if (!comment.empty()) {
        std::string raw;
        // Counts the characters the file's character set cannot hold. -1 for record and field says
        // that the loss is in no cell; the names and tags below give their field with record -1.
        s->CountUnrepresentable(Utf8ToFileCounting(comment, kCharSetAnsi, raw), -1, -1);
        if (raw.size() > kMaxLength / 2) return fail("the comment is too long");
        if (!WriteChunkHeader(f, "COMM", static_cast<uint32_t>(raw.size())) ||
            !WriteAll(f, raw.data(), static_cast<int64_t>(raw.size())))
            return fail(wfail());
    }
    if (!WriteChunkHeader(f, "FLDS", static_cast<uint32_t>(kFieldRecord * fields.count())))
        return fail(wfail());
    for (int i = 0; i < fields.count(); ++i) {
        // Zeroed first, so that names and tags shorter than their slots are padded with zero
        // bytes, which is where a reader stops.
        uint8_t rec[kFieldRecord] = {};
        std::string name, tag;
        s->CountUnrepresentable(Utf8ToFileCounting(fields[i].name, kCharSetAnsi, name), -1, i);
        s->CountUnrepresentable(Utf8ToFileCounting(fields[i].tag, kCharSetAnsi, tag), -1, i);
        std::memcpy(rec, name.data(), std::min<size_t>(name.size(), 12));
        std::memcpy(rec + 12, tag.data(), std::min<size_t>(tag.size(), 16));
        rec[28] = static_cast<uint8_t>(fields[i].type);
        rec[29] = static_cast<uint8_t>(fields[i].type >> 8);
        if (!WriteAll(f, rec, kFieldRecord)) return fail(wfail());
    }
    if (!WriteChunkHeader(f, "DATA", 0)) return fail(wfail());
    s->dataStart_ = f.Position();
    // Lengths are 32-bit: a table whose records cannot fit is refused now, not after they
    // were written. With text fields half the room is left for the strings.
    int64_t bytes = static_cast<int64_t>(s->expected_) * s->recordSize_;
    int64_t room = fields.hasTextField() ? kMaxLength / 2 : kMaxLength - f.Position();
    if (bytes > room) return fail("the table is too large for an MFD file");
    if (fields.hasTextField()) {
        // The records' room is left for them, so the strings can follow it while records are
        // still written: a hole that the records fill (it reads as zeros meanwhile), written
        // once instead of twice.
        if (!s->PatchLength(f, s->dataStart_ - 4, bytes)) return fail(wfail());
        // PatchLength leaves the position at the end of the file, so the handle is moved past the
        // records' room. With data starting at 100 and 50 records of 10 bytes, the TEXT header
        // goes to 600.
        if (f.Seek(s->dataStart_ + bytes, 0) != s->dataStart_ + bytes) return fail(wfail());
        // The handle already standing behind the room goes on with the strings, and its duplicate
        // goes back to fill in the records. From here on the two write to separate parts of the
        // file.
        s->texts_ = std::move(s->records_);
        s->records_ = s->texts_->Duplicate();
        if (!s->records_ || s->records_->Seek(s->dataStart_, 0) != s->dataStart_)
            return fail("the file cannot be opened twice");
        // The single zero byte takes up place 0 of the text area, so no string can get the place
        // that means empty.
        if (!WriteChunkHeader(*s->texts_, "TEXT", 0) || !WriteAll(*s->texts_, "", 1))
            return fail(wfail());
        // Points at that zero byte, the origin of the places: in the example above it is 608, and
        // the first string, at 609, gets place 1.
        s->textStart_ = s->texts_->Position() - 1;
    }
    return s;
}

// Overwrites a stored length and then goes to the end of the file. A caller that needs another
// position must take it before the call or seek after it.
bool MfdStore::PatchLength(common::BufferedFile& file, int64_t at, int64_t length) {
    if (length < 0 || length > kMaxLength) return Fail("the file would be larger than 4 GB");
    uint8_t b[4];
    PutU32(b, static_cast<uint32_t>(length));
    return file.Seek(at, 0) == at && WriteAll(file, b, 4) && file.Seek(0, 2) >= 0;
}

// Makes record r the one being filled. r may be the current record or the one after it, in which
// case the current one is completed first; going back or skipping ahead is refused.
bool MfdStore::BeginRecord(int32_t r) {
    if (failed_ || closed_) return Fail("the file is closed");
    if (!WaitForWrite()) return false;  // records after pieces go after theirs
    if (filling_ && r == count_) return true;
    if (filling_ && r == count_ + 1) {
        if (!CompleteRecord()) return false;
    }
    if (filling_ || r != count_) return Fail("records are written in order");
    // Past the announced count, a record would run into the TEXT chunk that follows the room.
    // Without text fields nothing lies behind the records, so they may go on.
    if (texts_ && r >= expected_) return Fail("more records than announced");
    // The buffer still holds the cells of the record before, so each is reset; a number the caller
    // never sets is then written as undefined.
    for (int i = 0; i < fields_.count(); ++i)
        EncodeNumber(fields_.type(i), kUndefined,
                     record_.data() + offsets_[static_cast<size_t>(i)]);
    filling_ = true;
    textField_ = -1;
    textPending_ = false;
    return true;
}

// Stores the text waiting in scratch_ and puts its place into the record. The text waits until
// another text field or the end of the record, so setting the same cell twice in a row stores only
// the second value.
bool MfdStore::FlushText() {
    if (!textPending_) return true;
    textPending_ = false;
    uint32_t off = 0;
    if (!scratch_.empty() && piece_) {
        // Its place in the file is known when the piece is appended, which checks the size.
        if (pieceTexts_.size() + scratch_.size() + 1 > kMaxLength / 2)
            return Fail("the file would be larger than 4 GB");
        // Places in a piece count from 1, so that 0 still means empty. In a new piece "ab" gets 1
        // and takes 3 bytes with its zero, so the next string gets 4.
        off = static_cast<uint32_t>(pieceTexts_.size() + 1);
        pieceTexts_.append(scratch_.c_str(), scratch_.size() + 1);
    } else if (!scratch_.empty()) {
        int64_t at = texts_->Position() - textStart_;
        if (at + static_cast<int64_t>(scratch_.size()) + 1 > kMaxLength / 2)
            return Fail("the file would be larger than 4 GB");
        off = static_cast<uint32_t>(at);
        if (!WriteAll(*texts_, scratch_.c_str(), static_cast<int64_t>(scratch_.size()) + 1))
            return Fail(common::WriteFailure(*texts_));
    }
    PutU32(record_.data() + offsets_[static_cast<size_t>(textField_)], off);
    return true;
}

bool MfdStore::CompleteRecord() {
    // Comes before the record is written, because it puts the last text's place into the record
    // buffer.
    if (!FlushText()) return false;
    if (piece_) {
        pieceRecords_.insert(pieceRecords_.end(), record_.begin(), record_.end());
    } else if (!WriteAll(*records_, record_.data(), recordSize_)) {
        failed_ = true;
        return Fail(common::WriteFailure(*records_));
    }
    ++count_;
    filling_ = false;
    textField_ = -1;
    return true;
}

std::unique_ptr<RecordStore> MfdStore::NewReader() const {
    if (mode_ != 1 || !records_) return nullptr;
    std::unique_ptr<MfdStore> s(new MfdStore());
    s->path_ = path_;
    s->fields_ = fields_;
    s->comment_ = comment_;
    s->count_ = count_;
    s->Layout();
    s->dataStart_ = dataStart_;
    s->textStart_ = textStart_;
    s->textLength_ = textLength_;
    // Duplicates rather than shares the handle, with the same buffer size as in Open, so that each
    // store keeps its own position.
    s->records_ = records_->Duplicate(8 * 1024);
    if (!s->records_) return nullptr;
    // A file without text bytes has no second handle to duplicate.
    if (texts_) {
        s->texts_ = texts_->Duplicate(512);
        if (!s->texts_) return nullptr;
    }
    return s;
}

// Makes a writer with the same layout that has no file: its records and strings collect in memory
// until AppendPiece takes them. Its records count from 0, and it has no announced limit of its
// own; the store it is appended to checks that.
std::unique_ptr<RecordStore> MfdStore::NewPiece() const {
    if (mode_ != 2) return nullptr;
    std::unique_ptr<MfdStore> s(new MfdStore());
    s->mode_ = 2;
    s->piece_ = true;
    s->path_ = path_;
    s->fields_ = fields_;
    s->expected_ = std::numeric_limits<int32_t>::max();
    s->Layout();
    return s;
}

bool MfdStore::AppendPiece(RecordStore& piece, int32_t& failedRecord, int& failedField) {
    failedRecord = -1;
    failedField = -1;
    auto* p = dynamic_cast<MfdStore*>(&piece);
    if (mode_ != 2 || piece_ || !p || !p->piece_ || p->fields_.count() != fields_.count())
        return Fail("no such piece");
    if (failed_ || closed_ || filling_) return Fail("the file is closed");
    // A record is otherwise completed when the next one begins, so the last of a piece is still
    // open here.
    if (p->filling_ && !p->CompleteRecord()) return Fail(p->error_);
    const int32_t n = p->count_;
    if (n > expected_ - count_) return Fail("more records than announced");
    if (n == 0) return true;
    std::vector<uint8_t>& records = p->pieceRecords_;
    // The strings follow those before them, the piece's being written too: their end is
    // known before that write ends, so the places are set meanwhile.
    const bool writing = writer_ && writer_->Pending();
    // While the lane is writing, the position of the text handle is moving, so the end noted when
    // that write was started is used instead.
    const int64_t textsEnd = !texts_ ? 0 : writing ? textsEnd_ : texts_->Position();
    if (texts_) {
        // Each place moves by where the piece starts.
        const int64_t base = textsEnd - textStart_ - 1;
        const int64_t limit = kMaxLength / 2;
        // Tests the piece's strings as a whole. Only when they do not all fit is each string
        // measured, to name the first cell that is too far.
        const bool tooLarge = base + static_cast<int64_t>(p->pieceTexts_.size()) >= limit;
        for (int32_t r = 0; r < n; ++r) {
            uint8_t* rec = records.data() + static_cast<size_t>(r) * static_cast<size_t>(recordSize_);
            for (const int offset : textOffsets_) {
                uint8_t* at = rec + offset;
                const uint32_t off = U32(at);
                // An empty text must keep place 0; moving it would make it point at another cell's
                // string.
                if (off == 0) continue;
                if (tooLarge &&
                    base + off + static_cast<int64_t>(std::strlen(p->pieceTexts_.c_str() + off - 1)) >= limit) {
                    failedRecord = r;
                    // The loop knows only the byte offset in the record, so the field number is
                    // looked up from it.
                    failedField = static_cast<int>(
                        std::find(offsets_.begin(), offsets_.end(), offset) - offsets_.begin());
                    return Fail("the file would be larger than 4 GB");
                }
                PutU32(at, static_cast<uint32_t>(base + off));
            }
        }
    }
    // The write before this one must have ended, since the swaps below replace the buffers it
    // reads from. Its failure is reported here.
    if (!WaitForWrite()) return false;
    // Written on the lane while the next piece is made ready: the bytes move to buffers of
    // this store, so the piece can go.
    textsEnd_ = textsEnd + static_cast<int64_t>(p->pieceTexts_.size());
    writingTexts_.swap(p->pieceTexts_);
    writingRecords_.swap(records);
    if (!writer_) writer_ = std::make_unique<common::Lane<common::BufferedFile*>>();
    // Runs in the background and returns the handle that failed, or null. The result is collected
    // by the next WaitForWrite, so true from AppendPiece means that the piece was taken over, not
    // that it is on disk.
    writer_->Start([this] {
        if (texts_ && !WriteAll(*texts_, writingTexts_.data(), static_cast<int64_t>(writingTexts_.size())))
            return texts_.get();
        if (!WriteAll(*records_, writingRecords_.data(), static_cast<int64_t>(writingRecords_.size())))
            return records_.get();
        return static_cast<common::BufferedFile*>(nullptr);
    });
    // Must come before count_ grows: count_ is still the number the piece's first record gets in
    // this file.
    CountPieceUnrepresentable(*p, count_);
    count_ += n;
    return true;
}

// Collects the result of the write on the lane, if there is one. It reports a failure once, and
// later calls find nothing pending and return true; failed_ keeps the failure, which is why
// callers look at that as well.
bool MfdStore::WaitForWrite() {
    if (!writer_ || !writer_->Pending()) return true;
    if (common::BufferedFile* failed = writer_->Wait()) {
        failed_ = true;
        return Fail(common::WriteFailure(*failed));
    }
    return true;
}

// Puts the number straight into the record buffer. A text waiting for another field stays pending,
// since its place goes to different bytes.
bool MfdStore::SetNumber(int32_t r, int f, double value) {
    if (mode_ != 2 || f < 0 || f >= fields_.count() || fields_.type(f) == kText)
        return Fail("no such cell");
    if (!BeginRecord(r)) return false;
    EncodeNumber(fields_.type(f), value, record_.data() + offsets_[static_cast<size_t>(f)]);
    return true;
}

bool MfdStore::SetText(int32_t r, int f, std::string_view text) {
    if (mode_ != 2 || f < 0 || f >= fields_.count() || fields_.type(f) != kText)
        return Fail("no such cell");
    if (!BeginRecord(r)) return false;
    if (textField_ != f) {
        // The pending text belongs to the field set before, so it must be stored before scratch_
        // and textField_ change hands.
        if (!FlushText()) return false;
        textField_ = f;
    }
    // A text field holds one line of at most 255 characters: a value that does not fit is
    // refused, never cut. Plain ASCII without a line break (one pass tells) goes as it is.
    bool plain = true;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        plain = plain && c >= 0x20 && c < 0x80;
    }
    if (!plain && FileText(text).size() != text.size()) {  // a line break or a zero byte
        // Drops what is pending for this cell, so that a refused value is not stored when the
        // record is completed.
        textPending_ = false;
        return Fail("its text holds a line break, which an MFD text field cannot hold");
    }
    int64_t lost = 0;
    if (plain) scratch_.assign(text);
    else lost = Utf8ToFileCounting(text, kCharSetAnsi, scratch_);
    // Measured after the conversion, in bytes of the file's character set rather than in UTF-8
    // bytes, which can be more for the same text.
    if (scratch_.size() > kMaxTextLength) {
        textPending_ = false;
        return Fail("its text is " + std::to_string(scratch_.size()) +
                    " characters long; an MFD text field holds 255");
    }
    // Reached by accepted texts only, so a refused one adds nothing to the count of lost
    // characters.
    CountUnrepresentable(lost, r, f);
    textPending_ = true;
    return true;
}

// Finishes a written file: waits for the lane, completes the open record, patches the lengths from
// the inside out and closes the handles. After a failure the remaining patches are skipped, but
// the handles are closed all the same.
bool MfdStore::Close() {
    if (mode_ != 2) {
        closed_ = true;
        return true;
    }
    // A second call does no work and repeats the result of the first.
    if (closed_) return !failed_;
    closed_ = true;
    bool ok = WaitForWrite() && !failed_;
    if (ok && filling_) ok = CompleteRecord();
    // The strings stand behind room for exactly expected_ records, so a smaller count would leave
    // a gap between the last record and the TEXT chunk.
    if (ok && texts_ && count_ != expected_) ok = Fail("fewer records than announced were written");
    int64_t dataBytes = static_cast<int64_t>(count_) * recordSize_;
    if (ok) ok = PatchLength(*records_, dataStart_ - 4, dataBytes);
    common::BufferedFile& last = texts_ ? *texts_ : *records_;
    if (ok && texts_) {
        // The records' handle is closed first, so that its bytes are written before the file is
        // finished through the other one.
        ok = records_->Close();
        // Taken before PatchLength moves the position; the distance from textStart_ is the length
        // of the text area, with its leading zero byte.
        int64_t end = texts_->Position();
        ok = ok && PatchLength(*texts_, textStart_ - 4, end - textStart_);
    }
    if (ok) {
        int64_t end = last.Seek(0, 2);
        // The outer length leaves out its own 8-byte header: a file of 1000 bytes stores 992.
        ok = end >= 8 && PatchLength(last, 4, end - 8);
    }
    if (records_ && !records_->Close()) ok = false;
    if (texts_ && !texts_->Close()) ok = false;
    // Steps that failed without leaving a message get one from the handle that reports a write
    // error, the text handle being asked first.
    if (!ok && error_.empty())
        error_ = common::WriteFailure(texts_ && texts_->WriteError() ? *texts_ : *records_);
    failed_ = !ok;
    return ok;
}

}  // namespace orva::data
