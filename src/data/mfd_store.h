#pragma once
// MFD files: a chunked binary file ("MFD " holding "COMM", "FLDS", "DATA", "TEXT") read in
// place, one record and one string buffered, and written in one pass.

#include <memory>
#include <vector>

#include "common/buffered_file.h"
#include "common/parallel.h"
#include "data/record_store.h"

namespace orva::data {

// True when the file starts with the "MFD " id.
bool IsMfdFile(const std::string& path);

class MfdStore final : public RecordStore {
public:
    // Reading. Every size in the file is checked against the file; nullptr with the reason.
    static std::unique_ptr<MfdStore> Open(const std::string& path, std::string* error);
    // Writing, sequentially. With text fields exactly `expected` records must be written: their
    // area is reserved before the strings that follow it.
    static std::unique_ptr<MfdStore> Create(const std::string& path, const FieldList& fields,
                                            const std::string& comment, int32_t expected,
                                            std::string* error);
    // The same into an open, empty file (the new file of a safe save).
    static std::unique_ptr<MfdStore> Create(std::unique_ptr<common::BufferedFile> file,
                                            const FieldList& fields, const std::string& comment,
                                            int32_t expected, std::string* error);
    ~MfdStore() override;

    bool GetNumber(int32_t r, int f, double& value) override;
    bool GetText(int32_t r, int f, std::string& out) override;
    bool SetNumber(int32_t r, int f, double value) override;
    bool SetText(int32_t r, int f, std::string_view text) override;
    bool Close() override;
    // Reading: the same file through handles of its own.
    std::unique_ptr<RecordStore> NewReader() const override;
    // Writing: a piece is its records and their strings in memory; appending puts each
    // string's place in the file into its record.
    std::unique_ptr<RecordStore> NewPiece() const override;
    bool AppendPiece(RecordStore& piece, int32_t& failedRecord, int& failedField) override;

private:
    MfdStore() : RecordStore(kMfdFile) {}
    bool LoadRecord(int32_t r);
    const char* TextBytes(int64_t off, int64_t want);
    bool BeginRecord(int32_t r);
    bool FlushText();
    bool CompleteRecord();
    bool PatchLength(common::BufferedFile& file, int64_t at, int64_t length);
    void Layout();

    int mode_ = 1;  // 1 reading, 2 writing
    std::unique_ptr<common::BufferedFile> records_, texts_;
    int64_t dataStart_ = 0, textStart_ = 0, textLength_ = 0;
    int recordSize_ = 0;
    std::vector<int> offsets_;
    int32_t buffered_ = -1;
    std::vector<uint8_t> record_;
    int textField_ = -1;
    std::string text_;  // reading: the buffered string; writing: the pending one
    std::string scratch_;
    std::vector<char> window_;  // reading: a window on the text area
    int64_t windowStart_ = 0, windowLength_ = 0;
    bool textPending_ = false;
    int32_t expected_ = 0;
    bool filling_ = false;  // writing: a record is being filled
    bool failed_ = false;
    bool closed_ = false;
    // A piece: the records and, after a first byte that is not kept, the strings (so that
    // a string's place is never 0, which means none).
    bool piece_ = false;
    std::vector<uint8_t> pieceRecords_;
    std::string pieceTexts_;
    std::vector<int> textOffsets_;  // where the text fields lie in a record
    // Writing pieces: the last one's bytes go to the file on a lane of their own (made for the
    // first piece); its answer is the file that failed (nullptr: none).
    bool WaitForWrite();
    std::vector<uint8_t> writingRecords_;
    std::string writingTexts_;
    int64_t textsEnd_ = 0;  // where the strings end once that write is done
    std::unique_ptr<common::Lane<common::BufferedFile*>> writer_;
};

}  // namespace orva::data
