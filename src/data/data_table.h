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
#include "data/field_list.h"
#include "data/record_store.h"

namespace orva::data {

class WorkStore;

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
    static std::unique_ptr<DataTable> createTable(const FieldList& fields);
    static std::unique_ptr<DataTable> createLike(const DataTable& table);
    // Writes every record to the file and answers the table reopened from it; the old table is
    // released then. On failure nullptr with the reason, and `table` is kept unchanged: the
    // target file is replaced only by a complete new file.
    static std::unique_ptr<DataTable> saveToFile(std::unique_ptr<DataTable>& table,
                                                 const FileSpec& where, std::string* error = nullptr,
                                                 common::Progress* progress = nullptr);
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
    // At most capacity - 1 characters; capacity 0 succeeds with an empty text.
    bool getText(int32_t r, int f, std::string& out, size_t capacity = kMaxTextLength + 1);
    bool setText(int32_t r, int f, std::string_view text);

    // The reason of the last failed cell access or edit.
    const std::string& lastError() const { return error_; }
    const std::vector<Piece>& pieces() const { return pieces_; }
    // The store the table was opened from (nullptr for a new table).
    const RecordStore* baseStore() const { return base_.get(); }

private:
    DataTable() = default;
    // Index of the piece holding table record r (r < count).
    size_t Find(int32_t r);
    RecordStore* StoreOf(const Piece& p) const;
    bool EnsureWork();
    bool MakeWritable(int32_t r, size_t& piece);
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
