/*
 * Streams records into a new file and swaps it in at the end. Begin starts the safe save and puts
 * a store on its file, the setters pass values to that store, and Commit closes the store before
 * the rename. A failed write leaves its reason in error_.
 */
#include "data/table_writer.h"

#include "data/mfd_store.h"
#include "data/text_store.h"

namespace orva::data {

// Every kind but kMfdFile is taken as text here, so the caller checks the kind first, as Begin
// does. Only the MFD store uses the comment and the expected count.
std::unique_ptr<RecordStore> CreateFileStore(const FileSpec& where, const FieldList& fields,
                                             const std::string& comment, int32_t expected,
                                             std::unique_ptr<common::BufferedFile> file,
                                             std::string& why) {
    if (where.kind == kMfdFile)
        return MfdStore::Create(std::move(file), fields, comment, expected, &why);
    return TextStore::Create(std::move(file), fields, where.format, &why);
}

std::unique_ptr<TableWriter> TableWriter::Begin(const FileSpec& where, const FieldList& fields,
                                                const std::string& comment, int32_t expected,
                                                std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (where.kind != kMfdFile && where.kind != kTextFile)
        return fail("the file is of no kind a table writes");
    std::unique_ptr<TableWriter> w(new TableWriter());
    w->fields_ = fields;
    w->textFile_ = where.kind == kTextFile;
    std::string why;
    w->save_ = common::SafeSave::Begin(where.path, "DS", &why);
    if (!w->save_) return fail(why);
    w->out_ = CreateFileStore(where, fields, comment, expected, w->save_->OpenAnother(), why);
    if (!w->out_) return fail(why);
    return w;
}

TableWriter::~TableWriter() = default;

// Returns false so that the setters can chain it after a store call with ||. Records count from 1
// in the message: r = 0 reads "record 1".
bool TableWriter::Failed(int32_t r, int f) {
    error_ =
        "record " + std::to_string(r + 1) + ", field " + fields_[f].name + ": " + out_->error();
    return false;
}

bool TableWriter::setNumber(int32_t r, int f, double value) {
    const int type = fields_.type(f);
    // Numbers bound for text go through NumberToCell first unless the field itself is text, which
    // has no numeric cell type to fit. text_ is a buffer reused between calls.
    if (type == kText || textFile_) {
        // A number field of a text file shows the number its cell would hold.
        NumberText(fields_[f], type == kText ? value : NumberToCell(type, value), text_);
        return setText(r, f, text_);
    }
    return out_->SetNumber(r, f, value) || Failed(r, f);
}

bool TableWriter::setText(int32_t r, int f, std::string_view text) {
    return out_->SetText(r, f, text) || Failed(r, f);
}

bool TableWriter::Commit(std::string* error) {
    bool ok = out_->Close();
    if (!ok) {
        if (error) *error = out_->error();
        return false;
    }
    // The store is released before the rename, and its error text had to be read before this. With
    // out_ now null, no setter or second Commit may follow.
    out_.reset();
    return save_->Commit(error);
}

}  // namespace orva::data
