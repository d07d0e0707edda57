#include "map/fill_pattern.h"

#include "resources/strings.h"

namespace orva::map {
namespace {

// The hatches share the 8 x 8 cell of the raster painter, anchored at the image origin.
constexpr Qt::BrushStyle kBrushes[FillPattern::kCount] = {
    Qt::NoBrush,      Qt::SolidPattern, Qt::HorPattern,   Qt::VerPattern,
    Qt::CrossPattern, Qt::FDiagPattern, Qt::BDiagPattern, Qt::DiagCrossPattern,
};

}  // namespace

bool FillPattern::ToBrush(int pattern, BrushDesc& brush) {
    if (!IsPattern(pattern)) return false;
    // The rows of kBrushes must follow the ids: 9267 - 9265 = 2 gives HorPattern.
    brush.style = kBrushes[pattern - kFirst];
    brush.colour = 0;
    return true;
}

const char* FillPattern::Description(int pattern) {
    return IsPattern(pattern) ? res::String(pattern) : "";
}

bool FillPattern::LoadDescriptions() {
    for (int id = kFirst; id <= kLast; ++id)
        if (!*res::String(id)) return false;
    return true;
}

}  // namespace orva::map
