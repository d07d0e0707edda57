#pragma once
// The eight fill patterns and the per-slot store of the current pattern. A pattern is named by
// its command id, which is also the string id of its description.

#include <Qt>

namespace orva::map {

// A brush description for the canvas: style (hatches included); the caller fills in the colour.
struct BrushDesc {
    Qt::BrushStyle style = Qt::SolidPattern;
    int colour = 0;  // document colour index
};

class FillPattern {
public:
    static constexpr int kNone = 9265;
    static constexpr int kSolid = 9266;
    static constexpr int kCross = 9272;
    static constexpr int kFirst = kNone;
    static constexpr int kLast = kCross;
    static constexpr int kCount = kLast - kFirst + 1;

    static constexpr int kSlotPaintTool = 290;

    static bool IsPattern(int id) { return id >= kFirst && id <= kLast; }

    // Fails for ids outside the table; colour is left 0.
    static bool ToBrush(int pattern, BrushDesc& brush);

    static const char* Description(int pattern);
    static bool LoadDescriptions();
};

}  // namespace orva::map
