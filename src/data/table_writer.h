#pragma once
// A table file written record by record, in order, through the safe-save path: the target is
// replaced only by a complete new file, at Commit. Saving a table and the commands that
// stream their results straight to a file both write through it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/safe_save.h"
#include "data/data_defaults.h"
#include "data/field_list.h"
#include "data/record_store.h"

namespace orva::data {

// The writer store of the file's kind (MFD or delimited text) into an open, empty file;
// nullptr with the reason in `why`.
std::unique_ptr<RecordStore> CreateFileStore(const FileSpec& where, const FieldList& fields,
                                             const std::string& comment, int32_t expected,
                                             std::unique_ptr<common::BufferedFile> file,
                                             std::string& why);

class TableWriter {
public:
    // `expected` records are announced: exactly that many must be written to an MFD file with
    // text fields (see NeedsExactCount), at most that many otherwise. nullptr with the reason.
    static std::unique_ptr<TableWriter> Begin(const FileSpec& where, const FieldList& fields,
                                              const std::string& comment, int32_t expected,
                                              std::string* error);
    // True when the file needs the exact record count before the first record.
    static bool NeedsExactCount(const FileSpec& where, const FieldList& fields) {
        return where.kind == kMfdFile && fields.hasTextField();
    }
    ~TableWriter();

    // The table's fields (a text file holds every field as text).
    const FieldList& fields() const { return fields_; }
    // Record r is the next record or the one being written; fields in any order. A number
    // goes into the file as the table's cell would hold and show it.
    bool setNumber(int32_t r, int f, double value);
    bool setText(int32_t r, int f, std::string_view text);
    // Completes the file and renames it over the target; false with the reason.
    bool Commit(std::string* error);
    // The reason of the last failed write.
    const std::string& lastError() const { return error_; }

private:
    TableWriter() = default;
    bool Failed(int32_t r, int f);
    std::optional<common::SafeSave> save_;
    std::unique_ptr<RecordStore> out_;
    FieldList fields_;
    bool textFile_ = false;
    std::string error_, text_;
};

}  // namespace orva::data
