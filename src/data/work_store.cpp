/*
 * Keeps records as fixed-size rows in one scratch file and their strings in another, with one
 * record and one string held in memory. Cell access goes through Load, then LoadText for strings;
 * changes stay in the buffers until another record or string needs the room. A text cell holds a
 * 4-byte offset into the string file, so FlushText must store that offset in the record before
 * FlushRecord writes it. Reading can therefore write to the files and move the buffers.
 */
#include "data/work_store.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace orva::data {

std::unique_ptr<WorkStore> WorkStore::Create(const FieldList& fields, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return nullptr;
    };
    // The constructor is private, so make_unique cannot be used. On a later failure the store is
    // destroyed on return, and its destructor deletes what was opened.
    std::unique_ptr<WorkStore> s(new WorkStore());
    s->fields_ = fields;
    for (int i = 0; i < fields.count(); ++i) {
        // Fields are packed without padding: widths 8, 4 and 2 give offsets 0, 8 and 12 and a
        // record of 14 bytes. A value may thus be unaligned, which is why offsets are copied with
        // memcpy.
        s->offsets_.push_back(s->recordSize_);
        s->recordSize_ += TypeWidth(fields.type(i));
    }
    if (s->recordSize_ == 0) return fail("the table has no fields");
    s->record_.assign(static_cast<size_t>(s->recordSize_), 0);
    // Anonymous files: nothing of the table's edits is left in the temporary folder, however
    // the program ends.
    s->records_ = common::OpenScratchFile("WD", 64 * 1024);
    if (!s->records_) return fail("no temporary file can be made");
    if (fields.hasTextField()) {
        s->texts_ = common::OpenScratchFile("WT", 16 * 1024);
        // Offset 0 is the empty text.
        if (!s->texts_ || s->texts_->Write("", 1) != 1)
            return fail("no temporary file can be made");
        // textsEnd_ is the first free byte; starting at 1 keeps 0 for the empty text alone.
        s->textsEnd_ = 1;
    }
    return s;
}

WorkStore::~WorkStore() {
    // Either file may be missing after a failed Create or in a table without text fields. Pending
    // changes are not flushed, since the files go away.
    if (records_) records_->CloseAndDelete();
    if (texts_) texts_->CloseAndDelete();
}

void WorkStore::FillUndefined(uint8_t* rec) const {
    for (int i = 0; i < fields_.count(); ++i)
        EncodeNumber(fields_.type(i), kUndefined, rec + offsets_[static_cast<size_t>(i)]);
}

// Reads the buffered record, so Load must come first; a pending text change shows here only after
// FlushText.
uint32_t WorkStore::TextOffset(int f) const {
    uint32_t off;
    std::memcpy(&off, record_.data() + offsets_[static_cast<size_t>(f)], 4);
    return off;
}

bool WorkStore::FlushText() {
    if (textField_ < 0 || !textChanged_) return true;
    uint32_t off = 0;
    size_t m = text_.size();
    if (m > 0) {
        uint32_t old = TextOffset(textField_);
        // A text no longer than the one loaded reuses its place: after loading 10 bytes, 7 are
        // written over them, while 12 go to the end of the file. The room then counts as 7, so a
        // later 9 is appended too. An empty text takes no room and just sets offset 0.
        if (m <= textLoadedLength_ && old != 0) {
            off = old;
        } else {
            // Offsets are stored in 32 bits, so the string file may not grow past what they can
            // address.
            if (textsEnd_ + static_cast<int64_t>(m) + 1 > std::numeric_limits<uint32_t>::max())
                return Fail("the work store is full");
            off = static_cast<uint32_t>(textsEnd_);
            textsEnd_ += static_cast<int64_t>(m) + 1;
        }
        if (texts_->Seek(off, 0) < 0 || texts_->Write(text_.c_str(), static_cast<int64_t>(m) + 1) !=
                                            static_cast<int64_t>(m) + 1)
            return Fail("the work store cannot be written");
    }
    std::memcpy(record_.data() + offsets_[static_cast<size_t>(textField_)], &off, 4);
    textLoadedLength_ = m;
    textChanged_ = false;
    // The record now holds a possibly different offset and must itself be written.
    state_ = 2;
    return true;
}

bool WorkStore::FlushRecord() {
    // Comes before the state test because it can turn an unchanged record into a changed one.
    if (!FlushText()) return false;
    if (state_ == 2) {
        int64_t at = static_cast<int64_t>(buffered_) * recordSize_;
        if (records_->Seek(at, 0) != at ||
            records_->Write(record_.data(), recordSize_) != recordSize_)
            return Fail("the work store cannot be written");
        state_ = 1;
    }
    return true;
}

bool WorkStore::Load(int32_t r) {
    // The record is already held, with any pending changes, so nothing is read or written.
    if (r == buffered_ && state_ != 0) return true;
    if (r < 0 || r > count_) return Fail("no such record");
    if (!FlushRecord()) return false;
    textField_ = -1;
    textChanged_ = false;
    // The new record exists only in the buffer, though count_ already includes it; the next
    // FlushRecord puts it in the file.
    if (r == count_) {
        if (count_ == std::numeric_limits<int32_t>::max()) return Fail("the table is full");
        FillUndefined(record_.data());
        ++count_;
        buffered_ = r;
        state_ = 2;
        return true;
    }
    int64_t at = static_cast<int64_t>(r) * recordSize_;
    if (records_->Seek(at, 0) != at || records_->Read(record_.data(), recordSize_) != recordSize_) {
        // A failed read may have overwritten part of the buffer, so it no longer stands for any
        // record.
        state_ = 0;
        buffered_ = -1;
        return Fail("the work store cannot be read");
    }
    buffered_ = r;
    state_ = 1;
    return true;
}

bool WorkStore::LoadText(int f) {
    if (textField_ == f) return true;
    if (!FlushText()) return false;
    // Stays -1 until the read succeeds, so a failure cannot leave a partial text looking loaded.
    textField_ = -1;
    text_.clear();
    uint32_t off = TextOffset(f);
    if (off != 0) {
        if (off >= textsEnd_) return Fail("the work store is damaged");
        // A string of any length up to its terminator: its length found in pieces (a short
        // first one, as most cells are short), then read into room made for it at once, so a
        // long one is not copied again and again as it grows.
        char buf[4096];
        if (texts_->Seek(off, 0) < 0) return Fail("the work store cannot be read");
        int64_t length = textsEnd_ - off;
        // For 100 characters the first 64 bytes show no terminator; the next read starts at 64 and
        // finds it at index 36, giving length 100.
        for (int64_t at = off, piece = 64; at < textsEnd_; piece = sizeof buf) {
            int64_t want = std::min<int64_t>(piece, textsEnd_ - at);
            int64_t n = texts_->Read(buf, want);
            if (n <= 0) return Fail("the work store cannot be read");
            if (const void* z = std::memchr(buf, 0, static_cast<size_t>(n))) {
                length = at - off + (static_cast<const char*>(z) - buf);
                break;
            }
            at += n;
        }
        text_.resize(static_cast<size_t>(length));
        if (length > 0 &&
            (texts_->Seek(off, 0) != off || texts_->Read(text_.data(), length) != length))
            return Fail("the work store cannot be read");
    }
    textField_ = f;
    textLoadedLength_ = text_.size();
    textChanged_ = false;
    return true;
}

// The record count itself is refused here, unlike in SetNumber, because Load would append a record
// for it.
bool WorkStore::GetNumber(int32_t r, int f, double& value) {
    if (f < 0 || f >= fields_.count() || r < 0 || r >= count_) return Fail("no such cell");
    if (!Load(r)) return false;
    value = DecodeNumber(fields_.type(f), record_.data() + offsets_[static_cast<size_t>(f)]);
    return true;
}

bool WorkStore::GetText(int32_t r, int f, std::string& out) {
    if (f < 0 || f >= fields_.count() || r < 0 || r >= count_ || fields_.type(f) != kText)
        return Fail("no such cell");
    if (!Load(r) || !LoadText(f)) return false;
    // Only an unchanged text can be given away, as the file has it; a pending change is copied and
    // stays buffered.
    if (text_.size() >= kLongText && !textChanged_) {
        // A long text is handed over rather than copied; the file keeps it.
        out.swap(text_);
        // After the swap the buffer holds whatever the caller's string contained, which belongs to
        // no field.
        DropText();
        return true;
    }
    out = text_;
    return true;
}

void WorkStore::DropText() {
    textField_ = -1;
    textChanged_ = false;
    // Clearing keeps the capacity, which suits short texts; swapping with an empty string gives a
    // large block back.
    if (text_.capacity() >= kLongText)
        std::string().swap(text_);
    else
        text_.clear();
}

bool WorkStore::SetNumber(int32_t r, int f, double value) {
    // Text fields are refused because their bytes are an offset, which a number would overwrite.
    if (f < 0 || f >= fields_.count() || r < 0 || r > count_ || fields_.type(f) == kText)
        return Fail("no such cell");
    if (!Load(r)) return false;
    EncodeNumber(fields_.type(f), value, record_.data() + offsets_[static_cast<size_t>(f)]);
    state_ = 2;
    return true;
}

bool WorkStore::SetText(int32_t r, int f, std::string_view text) {
    if (f < 0 || f >= fields_.count() || r < 0 || r > count_ || fields_.type(f) != kText)
        return Fail("no such cell");
    if (!Load(r)) return false;
    // Stored whole; a string ends at its terminator in the file.
    const std::string_view value = text.substr(0, text.find('\0'));
    if (value.size() >= kLongText) {
        // A long text goes to the file at once, so it is not held a second time here.
        if (!FlushText()) return false;
        if (textsEnd_ + static_cast<int64_t>(value.size()) + 1 > std::numeric_limits<uint32_t>::max())
            return Fail("the work store is full");
        const auto off = static_cast<uint32_t>(textsEnd_);
        const auto n = static_cast<int64_t>(value.size());
        if (texts_->Seek(off, 0) != off || texts_->Write(value.data(), n) != n ||
            texts_->Write("", 1) != 1)
            return Fail("the work store cannot be written");
        // Moved only after the whole write succeeded; until then the cell keeps its old offset and
        // the next text reuses the place.
        textsEnd_ += n + 1;
        std::memcpy(record_.data() + offsets_[static_cast<size_t>(f)], &off, 4);
        DropText();
        state_ = 2;
        return true;
    }
    // Needed although the content is replaced: it flushes another field's text and sets the old
    // length by which FlushText decides on reuse.
    if (!LoadText(f)) return false;
    text_.assign(value);
    textChanged_ = true;
    state_ = 2;
    return true;
}

// Flushes first so that the offset is the stored one; 0 means either the empty text or a failure.
uint32_t WorkStore::textOffset(int32_t r, int f) {
    if (f < 0 || f >= fields_.count() || fields_.type(f) != kText || !Load(r) || !FlushText())
        return 0;
    return TextOffset(f);
}

bool WorkStore::AppendUndefined(int32_t n) {
    if (n <= 0) return n == 0;
    // Written as a subtraction because count_ + n could overflow.
    if (n > std::numeric_limits<int32_t>::max() - count_) return Fail("the table is full");
    if (!FlushRecord()) return false;
    if (n == 1) {
        // One record, usually about to be written: it stays in the buffer until then, so
        // appending record by record costs no read back.
        textField_ = -1;
        textChanged_ = false;
        FillUndefined(record_.data());
        buffered_ = count_++;
        state_ = 2;
        return true;
    }
    // One block of at most 1024 undefined records is written repeatedly: 2500 go out as 1024, 1024
    // and 452.
    std::vector<uint8_t> block(static_cast<size_t>(recordSize_) * std::min<int32_t>(n, 1024));
    for (size_t i = 0; i < block.size(); i += static_cast<size_t>(recordSize_))
        FillUndefined(block.data() + i);
    int64_t at = static_cast<int64_t>(count_) * recordSize_;
    if (records_->Seek(at, 0) != at) return Fail("the work store cannot be written");
    int32_t left = n;
    while (left > 0) {
        int32_t k = std::min<int32_t>(left, 1024);
        int64_t bytes = static_cast<int64_t>(k) * recordSize_;
        if (records_->Write(block.data(), bytes) != bytes)
            return Fail("the work store cannot be written");
        left -= k;
    }
    // Raised only after every block is written, so a failed append leaves the record count as it
    // was.
    count_ += n;
    return true;
}

}  // namespace orva::data
