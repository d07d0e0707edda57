#pragma once
// The data table: typed fields and records that stay in the file they came from. Inserted and
// changed records go to a private work store; a list of pieces maps table records onto the
// records of the two stores, so editing never rewrites the source file.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/progress.h"
#include "data/data_defaults.h"
#include "common/buffered_file.h"
#include "data/field_list.h"
#include "data/field_names.h"
#include "data/record_store.h"

namespace orva::data {

class FileNumbers;
class TextStore;
class WorkStore;

// What a save could not keep as it is: the characters the target's character set cannot hold
// (written as "?"), with the first place they occur.
struct SaveReport {
    int64_t unrepresentable = 0;
    int32_t firstRecord = -1;    // table record from 0; -1: in the field names, tags or comment
    int firstField = -1;         // -1 for the comment
    std::string firstFieldName;  // the name of that field
    // kCharSetUtf8 when the target is a text file that UTF-8 would keep whole, else 0.
    int suggestedCharSet = 0;
    // The numbers a delimited text file got in their display format that read back as other
    // numbers, with the first of them (table record from 0, field).
    int64_t rounded = 0;
    int32_t firstRoundedRecord = -1;
    std::string firstRoundedFieldName;
    // The save failed because the table's own file could not be read (it is damaged); the
    // reason then begins with that file's name, not the target's.
    bool sourceFailed = false;
};

// "3 characters cannot be stored in this file's character set (the first in record 2, field
// NAME)"; records counted from 1.
std::string DescribeUnrepresentable(const SaveReport& report);
// "2 numbers were written rounded to their display format (first: record 1, field DEPTH)";
// records counted from 1. Before the save: "will be written".
std::string DescribeRounded(const SaveReport& report, bool written = true);
// The report of a finished writer store of a table with `fields` (the kind of file written),
// with what `numbers` rounded when they were written through it.
SaveReport ReportOfStore(const RecordStore& out, const FieldList& fields, int kind,
                         const FileNumbers* numbers = nullptr);

struct SaveOptions {
    // Refuse the save (nothing is written) when any character would become "?".
    bool refuseUnrepresentable = false;
    // Answer the table itself, as it is, instead of reopening it from the file written: a
    // delimited text file would give every field back as text. The table goes on reading its
    // records from where it read them (a replaced file stays readable while it is open).
    bool keepTable = false;
};

class DataTable {
public:
    struct Piece {
        int store;            // 0 work, 1 base
        int32_t firstRecord;  // in the table
        int32_t firstStore;   // in the store
        int32_t count;
    };

    // A table reading from the file; nullptr with the reason in `error`.
    static std::unique_ptr<DataTable> openFile(const FileSpec& where, std::string* error = nullptr,
                                               common::Progress* progress = nullptr);
    // A table of the records of a delimited text file that end within its first `bytes` (a
    // preview of what opening it would give).
    static std::unique_ptr<DataTable> openFirstBytes(const std::string& path, const TextFormat& format,
                                                     int64_t bytes, std::string* error = nullptr);
    static std::unique_ptr<DataTable> createTable(const FieldList& fields);
    static std::unique_ptr<DataTable> createLike(const DataTable& table);
    // Writes every record to the file and answers the table reopened from it; the old table is
    // released then. On failure nullptr with the reason, and `table` is kept unchanged: the
    // target file is replaced only by a complete new file.
    static std::unique_ptr<DataTable> saveToFile(std::unique_ptr<DataTable>& table,
                                                 const FileSpec& where, std::string* error = nullptr,
                                                 common::Progress* progress = nullptr);
    // The same with options and a report of what the target's character set could not keep.
    // A value a field of the target cannot hold at all (an MFD text longer than 255
    // characters or with a line break; a line break without a text qualifier) refuses the
    // save with the record and the field named, and nothing is written.
    static std::unique_ptr<DataTable> saveToFile(std::unique_ptr<DataTable>& table,
                                                 const FileSpec& where, const SaveOptions& options,
                                                 SaveReport* report, std::string* error = nullptr,
                                                 common::Progress* progress = nullptr);
    // The same save without the table reopened from the new file, for a caller that has no
    // more use for the table (a conversion): true when the file was written and put in place.
    static bool writeFile(DataTable& table, const FileSpec& where, const SaveOptions& options,
                          SaveReport* report, std::string* error = nullptr,
                          common::Progress* progress = nullptr);
    // The check before a save (for the question the program asks first): fills the report as
    // the save would, writing nothing. False, with the reason, when the save would be refused.
    static bool checkSave(DataTable& table, const FileSpec& where, SaveReport& report,
                          std::string* error = nullptr, common::Progress* progress = nullptr);
    static void destroyTable(std::unique_ptr<DataTable>& table) { table.reset(); }
    ~DataTable();

    const std::string& comment() const { return comment_; }
    void setComment(std::string c) { comment_ = std::move(c); }
    int fieldCount() const { return fields_.count(); }
    const FieldList& fields() const { return fields_; }
    int findField(std::string_view name) const { return fields_.find(name); }
    int latitudeField() const;
    int longitudeField() const;
    int fieldType(int f) const { return fields_.type(f); }
    bool getFieldDef(int f, FieldDef& out) const { return fields_.get(f, out); }
    bool setFieldDef(int f, const FieldDef& def);
    // order[i] names the old field that becomes field i; every field exactly once.
    bool reorderFields(const std::vector<int>& order);
    int32_t recordCount() const { return count_; }
    TextFormat getTextFormat() const;

    bool insertRecords(int32_t at, int32_t n);
    bool deleteRecords(int32_t at, int32_t n);
    bool getNumber(int32_t r, int f, double& value);
    bool setNumber(int32_t r, int f, double value);
    // The whole text, or at most capacity - 1 characters of it; capacity 0 succeeds with an
    // empty text.
    bool getText(int32_t r, int f, std::string& out, size_t capacity = kWholeText);
    static constexpr size_t kWholeText = static_cast<size_t>(-1);
    bool setText(int32_t r, int f, std::string_view text);

    // The reason of the last failed cell access or edit.
    const std::string& lastError() const { return error_; }
    const std::vector<Piece>& pieces() const { return pieces_; }
    // The store the table was opened from (nullptr for a new table).
    const RecordStore* baseStore() const { return base_.get(); }
    // The text file store whose records and fields are exactly the table's (nothing inserted,
    // deleted, changed or reordered), for passes that read its records' text directly;
    // nullptr otherwise.
    TextStore* plainTextStore();
    // The names of the file's names line that its fields do not carry as they are (cut,
    // replaced by FIELD_<n>), each with its reason; empty for other files.
    const std::vector<FieldNameChange>& nameChanges() const { return nameChanges_; }

private:
    // The table over an opened store, or nullptr with `why` (the store's failure) in `error`.
    static std::unique_ptr<DataTable> fromStore(std::unique_ptr<RecordStore> store, std::string why,
                                                std::string* error);
    DataTable() = default;
    // Index of the piece holding table record r (r < count).
    size_t Find(int32_t r);
    RecordStore* StoreOf(const Piece& p) const;
    bool EnsureWork();
    bool MakeWritable(int32_t r, size_t& piece);
    // Writes every record to a new store in `file`; false with the reason.
    static bool WriteAll(DataTable& t, const FileSpec& where,
                         std::unique_ptr<common::BufferedFile> file, SaveReport* report,
                         std::string& why, common::Progress* progress);
    // Writes the cells of record r as record `at` of `out`; false with the reason, and
    // `sourceFailed` when this table could not read them.
    bool CopyRecord(RecordStore& out, FileNumbers& numbers, int32_t r, int32_t at,
                    std::string& text, std::string& why, bool& sourceFailed);
    // Writes every record to `out` in pieces formatted on several threads, each reading
    // through a copy of the table of its own, appended in order: the same bytes as one
    // thread writes. `handled` false (nothing written): the table or the stores offer no
    // such pieces, or one core would do it all; the caller then writes record by record.
    bool WriteInPieces(RecordStore& out, FileNumbers& numbers, common::Progress& progress,
                       std::string& why, bool& sourceFailed, bool& handled);
    // A table of the same records reading through a store of its own (for another thread);
    // nullptr for an edited table or a store that gives no second reader.
    std::unique_ptr<DataTable> ReaderCopy() const;
    bool Fail(std::string why) {
        error_ = std::move(why);
        return false;
    }
    // A store failed to read table record r. Stores number their records differently once the
    // table is edited, so the table names the record.
    bool ReadFail(int32_t r, const RecordStore& store) {
        return Fail("record " + std::to_string(r + 1) + ": " + store.error());
    }

    std::string comment_;
    std::vector<FieldNameChange> nameChanges_;
    FieldList fields_;
    std::vector<int> workIndex_, baseIndex_;  // the field map
    int32_t count_ = 0;
    std::vector<Piece> pieces_;
    size_t hint_ = 0;
    std::unique_ptr<WorkStore> work_;
    std::unique_ptr<RecordStore> base_;
    std::string error_;
    std::string scratch_;
};

}  // namespace orva::data
