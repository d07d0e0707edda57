#pragma once
// The table's private store of inserted and changed records: fixed-size records in a "WD"
// temporary file and their strings in a "WT" one, one record and one string buffered.

#include <memory>
#include <optional>
#include <vector>

#include "common/buffered_file.h"
#include "common/temp_file.h"
#include "data/record_store.h"

namespace orva::data {

class WorkStore final : public RecordStore {
public:
    static std::unique_ptr<WorkStore> Create(const FieldList& fields, std::string* error);
    ~WorkStore() override;

    bool GetNumber(int32_t r, int f, double& value) override;
    bool GetText(int32_t r, int f, std::string& out) override;
    // r may be the record count: a record of undefined values is appended first.
    bool SetNumber(int32_t r, int f, double value) override;
    bool SetText(int32_t r, int f, std::string_view text) override;
    // Appends n records with every field undefined.
    bool AppendUndefined(int32_t n);
    int recordSize() const { return recordSize_; }
    // Bytes the strings take in the "WT" file, and the offset a text cell holds (for tests).
    int64_t textBytes() const { return textsEnd_; }
    uint32_t textOffset(int32_t r, int f);

private:
    WorkStore() : RecordStore(kWorkStoreKind) {}
    bool Load(int32_t r);
    bool LoadText(int f);
    bool FlushText();
    bool FlushRecord();
    void FillUndefined(uint8_t* rec) const;
    uint32_t TextOffset(int f) const;
    // Forgets the buffered text (written or unchanged).
    void DropText();
    // A text this long is not kept in the buffer: written at once, handed over when read.
    static constexpr size_t kLongText = 1u << 20;

    std::unique_ptr<common::BufferedFile> records_, texts_;
    int recordSize_ = 0;
    std::vector<int> offsets_;
    int state_ = 0;  // 0 nothing buffered, 1 buffered, 2 buffered and changed
    int32_t buffered_ = -1;
    std::vector<uint8_t> record_;
    int textField_ = -1;
    std::string text_;
    size_t textLoadedLength_ = 0;
    bool textChanged_ = false;
    int64_t textsEnd_ = 0;
};

}  // namespace orva::data
