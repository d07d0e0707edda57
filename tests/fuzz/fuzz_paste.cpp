// Reads arbitrary bytes as a pasted block: the first byte splits them into an "ORVA Data Values"
// block and the text form, both pasted into a small table at a cell.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "data/data_defaults.h"
#include "data/table_paste.h"

using namespace orva::data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t split = std::min<size_t>(data[0], size - 1);
    std::string_view values(reinterpret_cast<const char*>(data) + 1, split);
    std::string_view text(reinterpret_cast<const char*>(data) + 1 + split, size - 1 - split);
    auto block = DecodeDataValues(values);
    if (block) {
        if (block->values.size() != static_cast<size_t>(block->rows) * block->columns)
            __builtin_trap();
        if (EncodeDataValues(*block) != values.substr(0, 6 + block->values.size() * 8))
            __builtin_trap();
    }
    BlockSize clip = MeasurePasteText(text);
    if (clip.columns > kMaxFields || clip.rows > static_cast<int64_t>(text.size()))
        __builtin_trap();
    // Many rows would only append records: keep each run short.
    if (clip.rows > 64) return 0;
    FieldList fields;
    for (auto [name, type] : {std::pair{"n", kInt}, {"t", kText}, {"x", kDouble}}) {
        FieldDef d;
        d.name = name;
        d.type = type;
        setDefaultDisplayFormat(d);
        fields.add(d);
    }
    auto table = DataTable::createTable(fields);
    if (!table || !table->insertRecords(0, 2)) return 0;
    for (auto range : {PasteRange::kSelection, PasteRange::kClipboard}) {
        CellBlock written;
        OpResult r =
            PasteBlock(*table, {1, 2, 1, 2}, text, block ? &*block : nullptr, range, &written);
        if (r.ok() && (written.lastRecord >= table->recordCount() || written.lastField > 2))
            __builtin_trap();
    }
    return 0;
}
