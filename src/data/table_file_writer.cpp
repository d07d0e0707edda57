/*
 * Writes records to an MFD or delimited text file inside a SafeSave. Begin starts the save and
 * puts a store on its file, the setters pass cells on to that store, and Commit closes the store
 * before committing the save. Numbers bound for a text file or a text field are turned into text
 * here first.
 */
#include "data/table_file_writer.h"

#include "data/mfd_store.h"
#include "data/text_store.h"

namespace orva::data {

std::unique_ptr<RecordStore> CreateFileStore(const FileSpec& where, const FieldList& fields,
                                             const std::string& comment, int32_t count,
                                             std::unique_ptr<common::BufferedFile> file,
                                             std::string& why) {
    if (where.kind == kMfdFile)
        return MfdStore::Create(std::move(file), fields, comment, count, &why);
    // Every kind but kMfdFile lands here, so Begin checks the kind beforehand. A text file gets
    // neither the comment nor the record count.
    return TextStore::Create(std::move(file), fields, where.format, &why);
}

std::unique_ptr<TableFileWriter> TableFileWriter::Begin(const FileSpec& where,
                                                        const FieldList& fields,
                                                        const std::string& comment, int32_t count,
                                                        std::string* error) {
    std::string why;
    auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return nullptr;
    };
    if (where.kind != kMfdFile && where.kind != kTextFile)
        return fail("the file is of no kind a table writes");
    std::unique_ptr<TableFileWriter> w(new TableFileWriter());
    w->fields_ = fields;
    w->textFile_ = where.kind == kTextFile;
    w->kind_ = where.kind;
    w->numbers_ = FileNumbers(where.exactNumbers);
    w->save_ = common::SafeSave::Begin(where.path, "DS", &why);
    if (!w->save_) return fail(why);
    // On failure w is destroyed together with its save, which was never committed.
    w->store_ = CreateFileStore(where, fields, comment, count, w->save_->OpenAnother(), why);
    if (!w->store_) return fail(why);
    return w;
}

bool TableFileWriter::Failed(int32_t r, int f) {
    // Records count from 0 in the code but from 1 in the message, so r = 0 reads "record 1".
    error_ =
        "record " + std::to_string(r + 1) + ", field " + fields_[f].name + ": " + store_->error();
    return false;
}

bool TableFileWriter::setNumber(int32_t r, int f, double value) {
    const int type = fields_.type(f);
    if (type == kText) {
        NumberText(fields_[f], value, text_);
        return setText(r, f, text_);
    }
    // In a kInt field 2.7 becomes 2, while 40000 exceeds 32767 and becomes kUndefined.
    if (textFile_) {
        // A number field of a text file shows the number its cell would hold.
        numbers_.Text(fields_[f], NumberToCell(type, value), r, f, text_);
        return setText(r, f, text_);
    }
    return store_->SetNumber(r, f, value) || Failed(r, f);
}

bool TableFileWriter::setText(int32_t r, int f, std::string_view text) {
    return store_->SetText(r, f, text) || Failed(r, f);
}

TextStore* TableFileWriter::textStore() {
    // The cast holds because textFile_ comes from the same kind that chose the store.
    return textFile_ ? static_cast<TextStore*>(store_.get()) : nullptr;
}

bool TableFileWriter::setLeadingFields(int32_t r, int fields, std::string_view line) {
    TextStore* text = textStore();
    if (!text) {
        error_ = "the file takes no lines";
        return false;
    }
    // `fields` is a count, so a failure is reported against the last field of the line.
    return text->SetLeadingFields(r, fields, line) || Failed(r, fields - 1);
}

SaveReport TableFileWriter::report() const {
    return ReportOfStore(*store_, fields_, kind_, &numbers_);
}

bool TableFileWriter::Commit(std::string* error) {
    // Close completes the file and tells whether everything was written; on false the save stays
    // uncommitted.
    bool ok = store_->Close();
    if (!ok) {
        if (error) *error = store_->error();
        return false;
    }
    // The closed store stays for what it counted.
    return save_->Commit(error);
}

}  // namespace orva::data
