// An algorithm file opened in the algorithm editor and run on a data window's table: the bytes
// become the editor's text as it loads them (code page 1252 to UTF-8, CR LF to LF), go back
// to code page 1252 for the compiler as the editor's Run does, and compile against a small
// table through the job the editor uses. A failure must name a line the editor has; what
// compiles runs on every record and accounts for each.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "common/code_page.h"
#include "common/progress.h"
#include "data/data_defaults.h"
#include "data/data_table.h"
#include "plix/plix_job.h"

using namespace orva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = common::Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    const std::string source = common::Utf8ToCp1252(text);

    data::FieldList fields;
    for (auto [name, type] : {std::pair{"x", data::kDouble}, {"n", data::kInt}, {"NAME", data::kText},
                              {"LATITUDE", data::kFloat}}) {
        data::FieldDef d;
        d.name = name;
        d.type = type;
        data::setDefaultDisplayFormat(d);
        fields.add(d);
    }
    auto table = data::DataTable::createTable(fields);
    if (!table || !table->insertRecords(0, 3)) std::abort();
    for (int32_t r = 0; r < 3; ++r) {
        table->setNumber(r, 0, r * 1.5 - 1);
        table->setNumber(r, 1, r);
        table->setText(r, 2, r == 1 ? "" : "name");
        table->setNumber(r, 3, 95.0 * r);
    }
    plix::PlixJob job(*table);
    plix::CompileError error;
    if (!job.Compile(source, error)) {
        if (error.code == 0 || error.message.empty() || !job.compilationFailed()) std::abort();
        int lines = 0;
        for (char c : text) lines += c == '\n';
        // The editor selects the line the error names and puts the caret in it.
        if (error.hasPosition && (error.line < 0 || error.line > lines || error.column < 0))
            std::abort();
        return 0;
    }
    common::NullProgress progress;
    const plix::ProcessResult result = job.Process(progress);
    const plix::Counters counters = job.counters();
    if (result == plix::ProcessResult::kFailed) return 0;
    if (counters.processed > 3 || counters.errors < 0 || counters.discardedByAlgorithm() < 0)
        std::abort();
    if (result == plix::ProcessResult::kFinished ||
        result == plix::ProcessResult::kFinishedWithErrors) {
        auto kept = job.Accept();
        if (!kept || kept->recordCount() != counters.kept) std::abort();
    } else {
        job.Reject();
    }
    return 0;
}
