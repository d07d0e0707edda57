/*
 * Turns an anchor cell and a second cell into a selection: both are clamped into the grid, put in
 * order, then widened to whole rows or columns by kind.
 */
#include "ui/data/data_selection.h"

#include <algorithm>

namespace orva::data::ui {

Selection MakeSelection(int kind, int32_t anchorRecord, int anchorField, int32_t record, int field,
                        int32_t rows, int fields) {
    Selection s;
    s.kind = kind;
    // An empty grid gives 0 rather than -1, because std::clamp needs an upper bound not below the
    // lower.
    const int32_t lastRow = std::max<int32_t>(0, rows - 1);
    const int lastField = std::max(0, fields - 1);
    s.anchorRecord = std::clamp<int32_t>(anchorRecord, 0, lastRow);
    s.anchorField = std::clamp(anchorField, 0, lastField);
    record = std::clamp<int32_t>(record, 0, lastRow);
    field = std::clamp(field, 0, lastField);
    s.firstRecord = std::min(s.anchorRecord, record);
    s.lastRecord = std::max(s.anchorRecord, record);
    s.firstField = std::min(s.anchorField, field);
    s.lastField = std::max(s.anchorField, field);
    // Widening leaves the anchor alone: selecting records from (5,2) to (3,4) in ten fields gives
    // records 3 to 5 and fields 0 to 9.
    if (kind == kSelectFields || kind == kSelectAll) {
        s.firstRecord = 0;
        s.lastRecord = lastRow;
    }
    if (kind == kSelectRecords || kind == kSelectAll) {
        s.firstField = 0;
        s.lastField = lastField;
    }
    return s;
}

}  // namespace orva::data::ui
