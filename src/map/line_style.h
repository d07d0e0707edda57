#pragma once
// The ten line styles and the per-slot store of the current style. A style is named by its
// command id, which is also the string id of its description.

#include <Qt>

namespace orva::map {

// A pen description for the canvas: style and width; the caller fills in the document colour.
struct PenDesc {
    Qt::PenStyle style = Qt::SolidLine;
    int width = 1;
    int colour = 0;  // document colour index
};

class LineStyle {
public:
    static constexpr int kNone = 9249;
    static constexpr int kSolid1 = 9250;  // the style whose plotted lines get their end pixel
    static constexpr int kSolid5 = 9254;
    static constexpr int kDot = 9255;
    static constexpr int kDashDotDot = 9258;
    static constexpr int kFirst = kNone;
    static constexpr int kLast = kDashDotDot;
    static constexpr int kCount = kLast - kFirst + 1;

    // Slots of the places that draw.
    static constexpr int kSlotPaintTool = 289;
    static constexpr int kSlotGridLines = 295;
    static constexpr int kSlotGeography = 306;

    static bool IsStyle(int id) { return id >= kFirst && id <= kLast; }

    // Fails (nullopt-like false) for ids outside the table; colour is left 0.
    static bool ToPen(int style, PenDesc& pen);

    // The description text ("Solid lines 1 pixel wide", ...); empty for an unknown id.
    static const char* Description(int style);
    // True when all ten descriptions are in the string table (checked at start-up).
    static bool LoadDescriptions();
};

}  // namespace orva::map
