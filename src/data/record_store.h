#pragma once
// What every store of records offers the table: its fields, its record count and cell access
// one record at a time. Binary stores keep numbers in the type's stored form.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/data_defaults.h"
#include "data/field_list.h"

namespace orva::data {

// The stored form of a number: the value rules of the type applied (out of range or not a
// number becomes the type's undefined marker; int and long truncate, float rounds).
void EncodeNumber(int type, double value, uint8_t* dst);
// The stored bytes as a number; the type's marker reads as kUndefined.
double DecodeNumber(int type, const uint8_t* src);
// The value as the type will hold it (kUndefined when refused).
double NumberToCell(int type, double value);
// A number as the text a cell of the field shows: in the field's display format, at most
// capacity - 1 characters; empty for the undefined value or one the format cannot show.
void NumberText(const FieldDef& def, double value, std::string& out,
                size_t capacity = kMaxTextLength + 1);
// The number a text cell reads as: parsed in the field's display format, kUndefined for an
// empty text or one that does not parse.
double TextNumber(const FieldDef& def, std::string_view text);
// The part of a text a file can hold: up to its first zero byte or line break. Readers of
// both file kinds end a string there, and a line break would split a delimited record.
std::string_view FileText(std::string_view text);
// True when the text holds a line break (CR or LF).
bool HasLineBreak(std::string_view text);

class RecordStore {
public:
    virtual ~RecordStore() = default;
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    int kind() const { return kind_; }
    const FieldList& fields() const { return fields_; }
    // Renames a field without other checks (the table has made them).
    void renameField(int f, const std::string& name, const std::string& tag);
    int32_t recordCount() const { return count_; }
    const std::string& comment() const { return comment_; }
    const std::string& path() const { return path_; }
    // The format a delimited text store reads or writes with.
    virtual const TextFormat* textFormat() const { return nullptr; }

    // Number fields: the value (kUndefined for the marker).
    virtual bool GetNumber(int32_t r, int f, double& value) = 0;
    // Text fields: the string (UTF-8).
    virtual bool GetText(int32_t r, int f, std::string& out) = 0;
    virtual bool SetNumber(int32_t r, int f, double value) = 0;
    virtual bool SetText(int32_t r, int f, std::string_view text) = 0;
    // Writers complete the file; answers whether everything was written.
    virtual bool Close() { return true; }

    // Reading: a second store on the same file with a position of its own, so that another
    // thread can read records beside this one; nullptr where the store offers none.
    virtual std::unique_ptr<RecordStore> NewReader() const { return nullptr; }
    // Writing: a store of the same kind and fields that keeps the records written to it (from
    // record 0) in memory, formatted exactly as this store would write them, so that pieces
    // of records can be formatted on several threads and appended in order; nullptr where the
    // store offers none.
    virtual std::unique_ptr<RecordStore> NewPiece() const { return nullptr; }
    // Writing: appends the records of a piece from NewPiece as the next records of the file,
    // with what it counted (unrepresentable characters). False with the reason; where a value
    // of the piece does not fit the file, `failedRecord` and `failedField` name it (record
    // numbered within the piece), else they are -1.
    virtual bool AppendPiece(RecordStore& piece, int32_t& failedRecord, int& failedField) {
        (void)piece;
        failedRecord = -1;
        failedField = -1;
        return Fail("the store takes no pieces");
    }
    // Reason of the last failure, for messages.
    const std::string& error() const { return error_; }
    // Writers: the characters the file's character set could not hold (written as "?"), and
    // where the first of them was: its record (-1 for the field names, tags or comment) and
    // field (-1 for the comment).
    int64_t unrepresentable() const { return unrepresentable_; }
    int32_t firstUnrepresentableRecord() const { return firstBadRecord_; }
    int firstUnrepresentableField() const { return firstBadField_; }

protected:
    explicit RecordStore(int kind) : kind_(kind) {}
    bool Fail(std::string why) {
        error_ = std::move(why);
        return false;
    }
    // Takes over what a piece appended as records from `first` on counted.
    void CountPieceUnrepresentable(const RecordStore& piece, int32_t first) {
        if (piece.unrepresentable_ > 0)
            CountUnrepresentable(piece.unrepresentable_, first + piece.firstBadRecord_,
                                 piece.firstBadField_);
    }
    void CountUnrepresentable(int64_t n, int32_t r, int f) {
        if (n <= 0) return;
        if (unrepresentable_ == 0) {
            firstBadRecord_ = r;
            firstBadField_ = f;
        }
        unrepresentable_ += n;
    }
    int kind_;
    FieldList fields_;
    int32_t count_ = 0;
    std::string comment_;
    std::string path_;
    std::string error_;
    int64_t unrepresentable_ = 0;
    int32_t firstBadRecord_ = -1;
    int firstBadField_ = -1;
};

}  // namespace orva::data
