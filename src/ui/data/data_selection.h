#pragma once
// The grid's selection: whole fields, whole records, everything, or a block of cells, with the
// cell it was started from. Record numbers may name the append row (the record count).

#include <cstdint>

namespace orva::data::ui {

enum SelectionKind : int {
    kSelectFields = 1,
    kSelectRecords = 2,
    kSelectAll = 3,
    kSelectBlock = 4,
};

struct Selection {
    int kind = kSelectBlock;
    int32_t anchorRecord = 0;
    int anchorField = 0;
    int32_t firstRecord = 0;
    int firstField = 0;
    int32_t lastRecord = 0;
    int lastField = 0;

    bool operator==(const Selection&) const = default;
    int32_t recordSpan() const { return lastRecord - firstRecord + 1; }
    int fieldSpan() const { return lastField - firstField + 1; }
    bool contains(int32_t r, int f) const {
        return r >= firstRecord && r <= lastRecord && f >= firstField && f <= lastField;
    }
};

// The selection of `kind` from the anchor to the cell (record, field), in a grid of `rows` rows
// (append row included) and `fields` fields.
Selection MakeSelection(int kind, int32_t anchorRecord, int anchorField, int32_t record, int field,
                        int32_t rows, int fields);

}  // namespace orva::data::ui
