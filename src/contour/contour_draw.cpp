/*
 * Turns a setup's level list into a checked table, looks values up in it and hands out the pixel
 * patterns of markers. FindBand expects the table to run from the highest level down, so that
 * entry k is the upper edge of band k and entry k+1 its lower edge; the last entry only closes the
 * band before it. Between calls the search keeps nothing but the hint its caller holds, and the
 * marker patterns are constant, so the functions share no changing state.
 */
#include "contour/contour_draw.h"

#include <algorithm>
#include <limits>

namespace orva::contour {

LevelTableStatus BuildLevelTable(const ContourSetup& setup, std::vector<LevelTableEntry>& table) {
    table.clear();
    const auto& levels = setup.Levels();
    int count = 0;
    for (int i = 0; i < int(levels.size()); ++i)
        if (levels[size_t(i)].kind != LEVEL_UNUSED) count = i + 1;
    if (count == 0) return LevelTableStatus::kEmpty;
    const bool lines = setup.Style() == kStyleLines;
    for (int k = 0; k < count; ++k) {
        const LevelEntry& e = levels[size_t(k)];
        // The count ends at the last used entry, so an unused one met here is a gap between used
        // levels. Entries added before a refusal stay in the table: it is complete only after kOk.
        if (e.kind == LEVEL_UNUSED) return LevelTableStatus::kInconsistent;
        if (lines && e.kind != LEVEL_VALUE) return LevelTableStatus::kInconsistent;
        if (e.kind == LEVEL_ABOVE && (k != 0 || !setup.FillAbove()))
            return LevelTableStatus::kInconsistent;
        if (e.kind == LEVEL_BELOW && (k != count - 1 || !setup.FillBelow()))
            return LevelTableStatus::kInconsistent;
        LevelTableEntry entry;
        entry.level = e;
        // In Filled, the levels "above", 10, 5 make two bands: entries 0 and 1 take colours 0 and
        // 1, entry 2 keeps -1.
        if (lines || k < count - 1) {
            if (k >= setup.ColourCount()) return LevelTableStatus::kInconsistent;
            entry.colour = k;
        }
        table.push_back(entry);
    }
    return LevelTableStatus::kOk;
}

int FindBand(const std::vector<LevelTableEntry>& table, double value, int& hint) {
    const int bands = int(table.size()) - 1;
    if (bands < 1 || std::isnan(value)) return -1;
    constexpr double inf = std::numeric_limits<double>::infinity();
    auto upper = [&](int k) {
        const LevelEntry& e = table[size_t(k)].level;
        return e.kind == LEVEL_ABOVE ? inf : e.kind == LEVEL_BELOW ? -inf : e.value;
    };
    auto lower = [&](int k) {
        const LevelEntry& e = table[size_t(k + 1)].level;
        return e.kind == LEVEL_BELOW ? -inf : e.kind == LEVEL_ABOVE ? inf : e.value;
    };
    int k = std::clamp(hint, 0, bands - 1);
    // With levels 30, 20, 10 and hint 0, the value 20 is not greater than lower(0) = 20, so it
    // moves to band 1 and stays there, being above 10. The value 10 walks off the end and gives
    // -1; the hint then keeps its old value.
    if (value > upper(k)) {
        while (k >= 0 && value > upper(k)) --k;
        if (k < 0) return -1;
    } else if (value <= lower(k)) {
        while (k < bands && value <= lower(k)) ++k;
        if (k >= bands) return -1;
    }
    hint = k;
    return k;
}

const std::vector<MarkerRect>& MarkerShape(int shape) {
    static const std::vector<MarkerRect> shapes[kMarkerShapeCount] = {
        {{0, 0, 1, 1}},
        {{-1, 0, 3, 1}, {0, -1, 1, 1}, {0, 1, 1, 1}},
        {{-1, -1, 1, 1}, {-1, 1, 1, 1}, {1, -1, 1, 1}, {1, 1, 1, 1}, {0, 0, 1, 1}},
        {{-1, 0, 1, 1}, {0, -1, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}},
        {{-1, -1, 3, 1}, {-1, 0, 1, 1}, {1, 0, 1, 1}, {-1, 1, 3, 1}},
        {{-1, -1, 3, 3}},
        {{-2, 0, 5, 1}, {0, -2, 1, 2}, {0, 1, 1, 2}},
        {{-2, -2, 1, 1}, {-2, 2, 1, 1}, {2, -2, 1, 1}, {2, 2, 1, 1}, {-1, -1, 1, 1}, {-1, 1, 1, 1},
         {1, -1, 1, 1}, {1, 1, 1, 1}, {0, 0, 1, 1}},
        {{-2, -1, 1, 3}, {-1, -2, 3, 1}, {-1, 2, 3, 1}, {2, -1, 1, 3}},
        {{-2, -2, 5, 1}, {-2, -1, 1, 3}, {2, -1, 1, 3}, {-2, 2, 5, 1}},
        {{-2, 0, 1, 1}, {-1, -1, 1, 1}, {-1, 1, 1, 1}, {0, -2, 1, 1}, {0, 2, 1, 1}, {1, -1, 1, 1},
         {1, 1, 1, 1}, {2, 0, 1, 1}},
        {{-1, -2, 3, 1}, {-2, -1, 5, 3}, {-1, 2, 3, 1}},
        {{-2, -2, 5, 5}},
        {{0, -2, 1, 1}, {0, 2, 1, 1}, {-1, -1, 3, 1}, {-1, 1, 3, 1}, {-2, 0, 5, 1}},
    };
    // Static like the shapes, because a reference to it is returned.
    static const std::vector<MarkerRect> none;
    return shape >= 0 && shape < kMarkerShapeCount ? shapes[shape] : none;
}

}  // namespace orva::contour
