#pragma once
// The contour setup: what to plot (data, value field), how (lines, filled bands or markers),
// the level list and the colour list beside it, and the grid. Every edit keeps the two lists
// in step: position k of the colour list belongs to position k of the level list.
//
// Level list order: the plus entry ("above") first, then the values in descending order, then
// the minus entry ("below"), then "unused" entries. Two equal values never coexist.
// Lines: as many level entries as colours, no plus or minus entry. Filled and Markers: one
// level entry more than colours (the lowest boundary has no colour); the plus entry exists
// exactly when fill above is on, the minus entry exactly when fill below is on.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orva::contour {

enum LevelKind : int {
    LEVEL_UNUSED = 0,
    LEVEL_BELOW = 1,
    LEVEL_VALUE = 2,
    LEVEL_ABOVE = 3,
};

struct LevelEntry {
    double value = 0.0;
    int kind = LEVEL_UNUSED;
    bool operator==(const LevelEntry&) const = default;
};

enum ContourStyle : int { kStyleLines = 0, kStyleFilled = 1, kStyleMarkers = 2 };
enum RadiusUnits : int {
    kUnitsPixels = 0,
    kUnitsKilometres = 1,
    kUnitsMiles = 2,
    kUnitsNauticalMiles = 3,
};
enum Weighting : int {
    kWeightEqual = 0,
    kWeightLinear = 1,
    kWeightGaussian = 2,
    kWeightShepard = 3,
};

constexpr int kMaxContourColours = 256;
constexpr int kMarkerShapeCount = 14;
constexpr int kMarkerFieldCount = 4;
constexpr double kMaxLevelMagnitude = 1e300;
// Grid steps and the radius lie between one and this many pixels.
constexpr int kMaxGridPixels = 999;

// The names used in setup files and shown in the dialog.
const char* StyleName(int style);          // "Lines", "Filled", "Markers"
const char* UnitsName(int units);          // "Pixels", "Kilometres", "Miles", "Nautical miles"
const char* WeightingName(int weighting);  // "Equal", "Linear", "Gaussian", "Shepard"
// Units per kilometre: 1.0, 0.62137119 or 0.5399568 (1.0 for pixels).
double UnitsPerKm(int units);

// The grid of the gridding and of the map's grid and radius tool. Steps and radius in pixels,
// with their kilometre equivalents.
struct GridSettings {
    uint16_t size = 38;
    uint16_t zero = 0;
    int16_t originX = 0, originY = 0;
    int16_t stepX = 10, stepY = 10;
    uint16_t radius = 10;
    double stepXKm = 10.0, stepYKm = 10.0, radiusKm = 10.0;
    bool operator==(const GridSettings&) const = default;
};

// A value in the units, converted to whole pixels: in Pixels truncated, otherwise
// trunc(value / units per km / km per pixel); at least 1, at most 999.
int UnitsToPixels(double value, int units, double kmPerPixel);
// Pixels expressed in the units (pixels themselves in Pixels).
double PixelsToUnits(int pixels, int units, double kmPerPixel);
// The range of values in the units: one to 999 pixels.
void GridValueRange(int units, double kmPerPixel, double& min, double& max);

struct ContourColour {
    std::string name;  // UTF-8
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const ContourColour&) const = default;
};
// The colour added when a level needs one: "New", black.
ContourColour NewColour();

class ContourSetup {
public:
    ContourSetup() = default;

    // --- The two lists ---
    const std::vector<LevelEntry>& Levels() const { return levels_; }
    const std::vector<ContourColour>& Colours() const { return colours_; }
    int LevelCount() const { return int(levels_.size()); }
    int ColourCount() const { return int(colours_.size()); }
    // A colour is in use when its position holds an entry other than "unused".
    bool ColourInUse(int position) const;
    // The level list entries as the dialog shows them: "unused", "-   ", "+   ", the number
    // in the level number format, or "#VALUE!" when it cannot be formatted.
    std::string LevelText(const LevelEntry& entry) const;

    int Style() const { return style_; }
    bool FillAbove() const { return fillAbove_; }
    bool FillBelow() const { return fillBelow_; }
    // Lines to Filled or Markers adds the plus and minus entries the fill extensions ask for;
    // back to Lines removes them; then the counts are brought to the invariants.
    bool SetStyle(int style);
    // On: the plus (minus) entry takes the place of an "unused" entry, or a "New" colour is
    // added for it. Off: it is removed and an "unused" entry added. Only outside Lines the
    // entry itself changes; in Lines only the flag does.
    void SetFillAbove(bool on);
    void SetFillBelow(bool on);

    enum class InsertResult {
        kInserted,    // position is the new entry's
        kPresent,     // the value was there already; position is its entry's
        kOutOfRange,  // not within -1e300 .. 1e300
        kFull,        // no "unused" entry and 256 colours already
    };
    // A level: reuses an "unused" position, else adds a "New" colour.
    InsertResult InsertLevel(double value, int* position = nullptr);
    // From and To differ, By > 0, By <= |To - From| and By >= |To - From| / 256.
    static bool SeriesValid(double from, double to, double by);
    // From, From + By, ... while not above To (From and To swapped when From > To), each as
    // InsertLevel. Answers the number of levels inserted, or -1 when the series is not valid
    // (nothing inserted). Stops when the lists are full.
    int InsertSeries(double from, double to, double by);
    // A numeric level becomes "unused" (its colour stays at its position).
    bool RemoveLevel(int position);

    // --- Colour list edits (the colour list control) ---
    bool AddColour(const ContourColour& colour);
    bool SetColour(int position, const ContourColour& colour);
    bool DeleteColour(int position);
    bool MoveColour(int from, int to);

    // Both lists emptied (the fill extension flags are kept).
    void ClearLists();
    // Brings the level count to the colour count (Lines) or one more: extra entries first take
    // away "unused" ones, else "New" colours are added; missing ones are added as "unused".
    void EstablishInvariants();

    // --- Everything else the dialog edits ---
    int markerShape = 0;  // 0..13
    int radiusUnits = kUnitsPixels;
    int weighting = kWeightEqual;
    bool enclosureRequired = false;
    bool minimumOn = false;
    double minimumPercent = 0.0;
    bool allDatasets = false;
    std::string valueField;  // empty: none
    // The level number format: flags word and decimals of the display format.
    unsigned levelStyle = 1;
    int levelDecimals = 2;
    bool valuesOn = false;
    std::array<std::string, kMarkerFieldCount> markerFields;  // empty: none
    GridSettings grid;

    // Sets the grid steps and radius from values in radiusUnits; false (nothing changed) when
    // one lies outside one to 999 pixels in the unit.
    bool SetGridValues(double x, double y, double radius, double kmPerPixel);
    // The kilometre equivalents from the pixels.
    void UpdateGridKm(double kmPerPixel);

private:
    friend class SetupLoader;
    void Sort();
    int Find(double value) const;
    int FirstUnused() const;
    int FindKind(int kind) const;
    // Removes one "unused" entry, else adds a "New" colour; false when the colours are full.
    bool MakeRoom();
    void AddBoundary(int kind);
    void RemoveBoundary(int kind);

    std::vector<LevelEntry> levels_;
    std::vector<ContourColour> colours_;
    int style_ = kStyleLines;
    bool fillAbove_ = false;
    bool fillBelow_ = false;
};

}  // namespace orva::contour
