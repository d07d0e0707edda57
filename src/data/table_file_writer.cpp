#include "data/table_file_writer.h"

#include "data/mfd_store.h"
#include "data/text_store.h"

namespace orva::data {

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
    w->save_ = common::SafeSave::Begin(where.path, "DS", &why);
    if (!w->save_) return fail(why);
    if (where.kind == kMfdFile)
        w->store_ = MfdStore::Create(w->save_->OpenAnother(), fields, comment, count, &why);
    else
        w->store_ = TextStore::Create(w->save_->OpenAnother(), fields, where.format, &why);
    if (!w->store_) return fail(why);
    return w;
}

bool TableFileWriter::Commit(std::string* error) {
    bool ok = store_->Close();
    if (!ok) {
        if (error) *error = store_->error();
        return false;
    }
    // The closed store stays for what it counted.
    return save_->Commit(error);
}

}  // namespace orva::data
