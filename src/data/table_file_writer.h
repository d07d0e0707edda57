#pragma once
// A new data file written record by record through the safe-save path: the target (which may
// be the file a table reads from) is replaced only by the complete file, on Commit.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/safe_save.h"
#include "data/data_defaults.h"
#include "data/field_list.h"
#include "data/record_store.h"

namespace orva::data {

class TableFileWriter {
public:
    // nullptr with the reason in `error` when the file cannot be started. `count` is the number
    // of records that will be written (MFD files state it first).
    static std::unique_ptr<TableFileWriter> Begin(const FileSpec& where, const FieldList& fields,
                                                  const std::string& comment, int32_t count,
                                                  std::string* error);
    // The store to fill, record after record (a text file's fields are all text); after Commit
    // it still answers what it counted (unrepresentable characters).
    RecordStore& Store() { return *store_; }
    // Completes the file and puts it in place; false with the reason.
    bool Commit(std::string* error);

private:
    TableFileWriter() = default;
    std::optional<common::SafeSave> save_;
    std::unique_ptr<RecordStore> store_;
};

}  // namespace orva::data
