#pragma once
// A new data file written record by record through the safe-save path: the target (which may
// be the file a table reads from) is replaced only by the complete file, on Commit. Table
// saves, the sort and the commands that stream their results straight into a file share it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/safe_save.h"
#include "data/data_defaults.h"
#include "data/data_table.h"
#include "data/file_numbers.h"
#include "data/field_list.h"
#include "data/record_store.h"

namespace orva::data {

class TextStore;

// The writer store of the file's kind (MFD or delimited text) into an open, empty file;
// nullptr with the reason in `why`.
std::unique_ptr<RecordStore> CreateFileStore(const FileSpec& where, const FieldList& fields,
                                             const std::string& comment, int32_t count,
                                             std::unique_ptr<common::BufferedFile> file,
                                             std::string& why);

class TableFileWriter {
public:
    // nullptr with the reason in `error` when the file cannot be started. `count` is the number
    // of records that will be written (MFD files state it first): exactly that many for an MFD
    // file with text fields (see NeedsExactCount), at most that many otherwise.
    static std::unique_ptr<TableFileWriter> Begin(const FileSpec& where, const FieldList& fields,
                                                  const std::string& comment, int32_t count,
                                                  std::string* error);
    // True when the file needs the exact record count before the first record.
    static bool NeedsExactCount(const FileSpec& where, const FieldList& fields) {
        return where.kind == kMfdFile && fields.hasTextField();
    }
    // The store to fill, record after record (a text file's fields are all text); after Commit
    // it still answers what it counted (unrepresentable characters).
    RecordStore& Store() { return *store_; }
    // The same as cells of a table with `fields`: record r is the next record or the one being
    // written. A number goes into the file as the table's cell would hold and show it.
    bool setNumber(int32_t r, int f, double value);
    bool setText(int32_t r, int f, std::string_view text);
    // A delimited text file: its store, which can take the leading fields of a record as a
    // line of another file of the same delimiter and qualifier holds them (SetLeadingFields);
    // nullptr for an MFD file.
    TextStore* textStore();
    bool setLeadingFields(int32_t r, int fields, std::string_view line);
    // The reason of the last failed setNumber or setText.
    const std::string& lastError() const { return error_; }
    // What the file could not keep as it was given (unrepresentable characters, rounded
    // numbers); after Commit too.
    SaveReport report() const;
    // Completes the file and puts it in place; false with the reason.
    bool Commit(std::string* error);

private:
    TableFileWriter() = default;
    bool Failed(int32_t r, int f);
    std::optional<common::SafeSave> save_;
    std::unique_ptr<RecordStore> store_;
    FieldList fields_;
    bool textFile_ = false;
    int kind_ = kMfdFile;
    FileNumbers numbers_;
    std::string error_, text_;
};

}  // namespace orva::data
