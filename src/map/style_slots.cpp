/*
 * Looks up style slots, storing the default in the mutable maps when a slot has none, so even a
 * const read may write.
 */
#include "map/style_slots.h"

#include "map/fill_pattern.h"
#include "map/line_style.h"

namespace orva::map {

int StyleSlots::Line(int slot) const {
    auto [it, inserted] = lines_.try_emplace(slot, LineStyle::kSolid1);
    return LineStyle::IsStyle(it->second) ? it->second : 0;
}

int StyleSlots::Fill(int slot) const {
    auto [it, inserted] = fills_.try_emplace(slot, FillPattern::kSolid);
    return FillPattern::IsPattern(it->second) ? it->second : 0;
}

}  // namespace orva::map
