#pragma once
// Delimited text files read in place: one indexing pass writes the start of every record to
// an anonymous "TO" work file, and a cell costs one index look-up and one record read. A
// record is one line however long it is, or several where a qualified value holds line
// breaks; every value is read whole. The writer streams records with the quoting rule.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/buffered_file.h"
#include "common/progress.h"
#include "common/temp_file.h"
#include "data/field_names.h"
#include "data/record_store.h"

namespace orva::data {

// One field of a line from byte `pos`: copies it (qualifier rules applied) into `out` when
// given, answers the position after its delimiter, and tells whether a delimiter followed.
size_t ExtractField(std::string_view line, size_t pos, unsigned char delimiter,
                    unsigned char qualifier, std::string* out, bool& delimited);
// The value as written to a line: enclosed in qualifiers, with qualifiers doubled, when it
// holds the delimiter or the qualifier.
void QuoteField(std::string_view value, unsigned char delimiter, unsigned char qualifier,
                std::string& line);

// True when a delimited text file is to be read as UTF-8 whatever the settings say: it begins
// with a UTF-8 byte-order mark, or its bytes are valid UTF-8 with at least one character
// beyond ASCII (which PC-8 or ANSI would garble).
bool LooksLikeUtf8File(const std::string& path);

// The texts of consecutive records, read from the file in one piece: each as the file holds
// it (its character set, qualifiers kept), without its line end.
struct RecordSpan {
    std::vector<char> bytes;
    std::vector<size_t> bounds;  // where each text begins and ends in `bytes`
    int32_t count() const { return static_cast<int32_t>(bounds.size() / 2); }
    std::string_view text(int32_t i) const {
        size_t b = bounds[2 * static_cast<size_t>(i)], e = bounds[2 * static_cast<size_t>(i) + 1];
        return std::string_view(bytes.data() + b, e - b);
    }
};

// True when the record text `line` of a file (read with this delimiter and qualifier) is
// exactly what writing its `fieldCount` fields to a file of the same delimiter and qualifier
// writes: plain ASCII, every field there, qualifiers exactly where the writer puts them. Such
// a line can be copied from one file to the other as it is.
bool LineWritesAsItIs(std::string_view line, int fieldCount, unsigned char delimiter,
                      unsigned char qualifier);

// Chosen fields of a text file's records taken straight from their lines: a line is split
// once, up to the last chosen field, and each chosen field's text is what the store's GetText
// gives for it (qualifiers applied, in UTF-8; empty where the line ends before it). A field
// may be chosen more than once.
class LineFields {
public:
    LineFields(unsigned char delimiter, unsigned char qualifier, int charSet,
               const std::vector<int>& fields);
    // Splits one record's text (as RecordSpan gives it); the texts last until the next Split.
    void Split(std::string_view line);
    // The text of the j-th chosen field.
    std::string_view text(size_t j) const { return texts_[j]; }

private:
    void SplitShort(std::string_view line);  // a line of at most 64 bytes

    unsigned char d_, q_;
    int charSet_;
    int last_ = -1;
    std::vector<std::vector<size_t>> chosen_;  // per field up to the last chosen: its choices
    std::vector<std::string_view> texts_;
    std::vector<std::string> raw_, utf8_;  // per choice: a qualified or converted text
};

class TextStore final : public RecordStore {
public:
    // With utf8WhenItIs the file is read as UTF-8 when LooksLikeUtf8File says so, whatever the
    // format's character set (told in the same pass that indexes it).
    static std::unique_ptr<TextStore> Open(const std::string& path, const TextFormat& format,
                                           std::string* error,
                                           common::Progress* progress = nullptr,
                                           bool utf8WhenItIs = false);
    // A preview for the Delimited Text dialog: the store as Open makes it from the file's
    // first `bytes` bytes alone (the records that end within them), with the fields, the
    // changed names and the records the whole file would start with.
    static std::unique_ptr<TextStore> OpenFirst(const std::string& path, const TextFormat& format,
                                                int64_t bytes, std::string* error = nullptr,
                                                common::Progress* progress = nullptr,
                                                bool utf8WhenItIs = false);
    // Every field is written as text.
    static std::unique_ptr<TextStore> Create(const std::string& path, const FieldList& fields,
                                             const TextFormat& format, std::string* error);
    // The same into an open, empty file (the new file of a safe save).
    static std::unique_ptr<TextStore> Create(std::unique_ptr<common::BufferedFile> file,
                                             const FieldList& fields, const TextFormat& format,
                                             std::string* error);
    ~TextStore() override;

    const TextFormat* textFormat() const override { return &format_; }
    // The names of the names line that the fields do not carry as they are, with the reason.
    const std::vector<FieldNameChange>& nameChanges() const { return nameChanges_; }
    bool GetNumber(int32_t r, int f, double& value) override;
    bool GetText(int32_t r, int f, std::string& out) override;
    bool SetNumber(int32_t r, int f, double value) override;
    bool SetText(int32_t r, int f, std::string_view text) override;
    // Reading: the text of record r as the file holds it, without its line end (see
    // RecordSpan); it lasts until the next read of this store.
    bool RawRecord(int32_t r, std::string_view& text);
    // Reading: a second store on the same file and line index with a position of its own, so
    // that another thread can read records beside this one; nullptr when it cannot be opened.
    std::unique_ptr<TextStore> Reader() const;
    std::unique_ptr<RecordStore> NewReader() const override { return Reader(); }
    // Writing: a piece is the lines of its records in memory, appended as they are.
    std::unique_ptr<RecordStore> NewPiece() const override;
    bool AppendPiece(RecordStore& piece, int32_t& failedRecord, int& failedField) override;
    // The end of every line the writer writes.
    static constexpr std::string_view kLineEnd = "\r\n";
    // Writing: `count` records from r (the next one) as lines of the file's own bytes, each
    // ending in kLineEnd, written as they are; the caller has made sure they are what the
    // records' fields would write (LineWritesAsItIs). `end` follows `lines` (the last line's
    // end, for a line the caller holds without it).
    bool WriteRecordLines(int32_t r, int32_t count, std::string_view lines,
                          std::string_view end = {});
    // Writing: the first `fields` fields of record r (the next one) as a line of the file's own
    // bytes holds them (without its line end), written as it is; the caller has made sure
    // they are what those fields would write (LineWritesAsItIs). Later fields follow as usual.
    bool SetLeadingFields(int32_t r, int fields, std::string_view text);
    bool Close() override;
    // Reading passes: the records from `first` on, up to `count` of them and as many as fit
    // in `maxBytes` (at least one), into `span`; false when none can be read.
    bool ReadRecords(int32_t first, int32_t count, int64_t maxBytes, RecordSpan& span);
    // Reading passes: records first .. first+count-1 in order to each(record, text), read in
    // spans of up to maxBytes into `span`; false when one cannot be read, with its number in
    // `failed` (the records before it were passed).
    bool ReadEachRecord(int32_t first, int32_t count, int64_t maxBytes, RecordSpan& span,
                        const std::function<void(int32_t, std::string_view)>& each,
                        int32_t& failed);
    // The delimiter and qualifier as bytes of the file (qualifier 0: none), and its
    // character set.
    unsigned char delimiterByte() const { return delimiter_; }
    unsigned char qualifierByte() const { return qualifier_; }
    int charSet() const { return format_.charSet; }
    // The bytes of the file.
    int64_t fileSize() const { return fileSize_; }

private:
    TextStore() : RecordStore(kTextFile) {}
    // A store of this one's file name, fields and format, neither reading nor writing yet.
    std::unique_ptr<TextStore> SameFormat() const;
    // Takes the format (character set clamped) and refuses one the file cannot be split by.
    bool SetFormat(const TextFormat& format, bool writing, std::string& why);
    // What the index pass has counted so far (see OpenFirst).
    struct IndexTotals {
        int64_t records, lineNumber, tooWideLine, tooLongLine;
        int widest;
        // The bytes are checked for UTF-8: none so far could not be, one was beyond ASCII.
        bool checkUtf8 = false, notUtf8 = false, multiByte = false;
    };
    bool IndexInStretches(int64_t from, int64_t end, int threads, IndexTotals& totals,
                          common::Progress& progress, std::string& why);
    bool Fill(int64_t at, int64_t want);
    bool LineAt(int64_t at, std::string_view& text, int64_t& consumed, int64_t length = -1);
    bool LoadOffsets(int32_t start, int32_t n);
    bool Offset(int32_t r, int64_t& at);
    bool LoadLine(int32_t r);
    bool BeginRecord(int32_t r);
    void AppendField(int f, std::string_view text);
    void CountLastField();
    bool WriteOut(size_t bytes);
    bool WriteStraight(std::string_view bytes);
    bool StreamField(std::string_view bytes);
    bool CutFile(int64_t size);
    bool CompleteLine();

    TextFormat format_;
    std::vector<FieldNameChange> nameChanges_;
    unsigned char delimiter_ = ',', qualifier_ = '"';  // as bytes of the file
    uint8_t scanBytes_[256] = {};                      // the bytes records are split at
    size_t unsynced_ = 0;  // bytes written straight to the file since writing to disk began
    int mode_ = 1;
    std::unique_ptr<common::BufferedFile> file_;
    // Reading: a window on the text file and one on the line index.
    std::vector<char> window_;
    int64_t windowStart_ = 0, windowLength_ = 0, fileSize_ = 0;
    std::unique_ptr<common::BufferedFile> index_;
    std::vector<int64_t> offsets_;
    int32_t offsetsStart_ = 0, offsetsCount_ = 0;
    int64_t longest_ = 0;
    int32_t current_ = -1;
    std::string_view line_;
    int lastField_ = -1;
    size_t position_ = 0;
    bool atEnd_ = false;
    // Writing: complete lines gather in the buffer and go to the file in large blocks; the
    // record being written follows them from lineStart_. A value goes into the line at once;
    // the last one (from fieldStart_) is replaced when its field is set again, and only the
    // value that stays counts its unrepresentable characters.
    std::string lineBuffer_, scratch_;
    size_t lineStart_ = 0, fieldStart_ = 0;
    int appended_ = 0;
    int writtenField_ = -1;
    int64_t lastUnrepresentable_ = 0;
    // A value this long is written straight to the file instead of into the buffer. Once one
    // was, the record being written begins in the file at lineFileStart_ (streamed_), the
    // value at streamedAt_; cutAtClose_ when one set again may leave old bytes past the end.
    static constexpr size_t kStreamAt = 1u << 20;
    bool streamed_ = false, cutAtClose_ = false;
    int64_t lineFileStart_ = 0, streamedAt_ = 0;
    // Per byte of a value: 1 when it needs the qualifier, 2 when it is beyond ASCII.
    unsigned char byteClass_[256] = {};
    bool filling_ = false;
    bool failed_ = false, closed_ = false;
};

}  // namespace orva::data
