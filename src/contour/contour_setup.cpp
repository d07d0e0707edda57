/*
 * Keeps a plot's levels and colours as two lists paired by position, and converts grid distances
 * between map units and whole pixels. The levels run from the above entry through the values in
 * falling order to the below entry, then unused padding. Changes that alter either list's length
 * end in EstablishInvariants, which balances them: as many levels as colours in Lines style, one
 * more in the other styles. A level or boundary added singly first asks MakeRoom, which uses up
 * padding before it adds a colour. The grid's kilometre figures are derived from its pixel sizes.
 */
#include "contour/contour_setup.h"

#include <algorithm>
#include <cmath>

#include "common/display_format.h"

namespace orva::contour {
namespace {

// Rank of a kind in the list order: plus, values, minus, unused.
int Rank(int kind) {
    switch (kind) {
        case LEVEL_ABOVE: return 0;
        case LEVEL_VALUE: return 1;
        case LEVEL_BELOW: return 2;
        default: return 3;
    }
}

// Only two values are compared by number; other entries of equal rank count as equal, as a strict
// ordering for the sort requires.
bool Before(const LevelEntry& a, const LevelEntry& b) {
    const int ra = Rank(a.kind), rb = Rank(b.kind);
    if (ra != rb) return ra < rb;
    return ra == 1 && a.value > b.value;
}

}  // namespace

const char* StyleName(int style) {
    static const char* const names[] = {"Lines", "Filled", "Markers"};
    return style >= 0 && style < 3 ? names[style] : "";
}

const char* UnitsName(int units) {
    static const char* const names[] = {"Pixels", "Kilometres", "Miles", "Nautical miles"};
    return units >= 0 && units < 4 ? names[units] : "";
}

const char* WeightingName(int weighting) {
    static const char* const names[] = {"Equal", "Linear", "Gaussian", "Shepard"};
    return weighting >= 0 && weighting < 4 ? names[weighting] : "";
}

// Pixels also fall to the default 1.0, so callers handle that unit before asking for a factor.
double UnitsPerKm(int units) {
    switch (units) {
        case kUnitsMiles: return 0.62137119;
        case kUnitsNauticalMiles: return 0.5399568;
        default: return 1.0;
    }
}

// Divides by the unit's factor to get kilometres, then by the scale, and drops the fraction: 10
// miles at 2 km per pixel is 16.09 km, 8.05 pixels, so 8. The result is held to 1 ..
// kMaxGridPixels.
int UnitsToPixels(double value, int units, double kmPerPixel) {
    if (!(kmPerPixel > 0.0)) kmPerPixel = 1.0;
    double pixels = units == kUnitsPixels ? value : value / UnitsPerKm(units) / kmPerPixel;
    // Settled before the clamp and the cast to int, which cannot handle NaN: NaN and minus
    // infinity give 1, plus infinity the maximum.
    if (!std::isfinite(pixels)) pixels = pixels > 0 ? kMaxGridPixels : 1;
    pixels = std::trunc(pixels);
    return int(std::clamp(pixels, 1.0, double(kMaxGridPixels)));
}

double PixelsToUnits(int pixels, int units, double kmPerPixel) {
    if (units == kUnitsPixels) return pixels;
    if (!(kmPerPixel > 0.0)) kmPerPixel = 1.0;
    return pixels * kmPerPixel * UnitsPerKm(units);
}

void GridValueRange(int units, double kmPerPixel, double& min, double& max) {
    min = PixelsToUnits(1, units, kmPerPixel);
    max = PixelsToUnits(kMaxGridPixels, units, kmPerPixel);
}

ContourColour NewColour() { return ContourColour{"New", 0, 0, 0}; }

// --- Lists ---

bool ContourSetup::ColourInUse(int position) const {
    return position >= 0 && position < ColourCount() && position < LevelCount() &&
           levels_[size_t(position)].kind != LEVEL_UNUSED;
}

std::string ContourSetup::LevelText(const LevelEntry& entry) const {
    switch (entry.kind) {
        case LEVEL_UNUSED: return "unused";
        case LEVEL_BELOW: return "-   ";
        case LEVEL_ABOVE: return "+   ";
        default: break;
    }
    std::string out;
    if (common::FormatValue(entry.value, out, 64, levelDecimals, levelStyle) != 0) return "#VALUE!";
    return out;
}

void ContourSetup::Sort() { std::stable_sort(levels_.begin(), levels_.end(), Before); }

int ContourSetup::Find(double value) const {
    for (size_t i = 0; i < levels_.size(); ++i)
        if (levels_[i].kind == LEVEL_VALUE && levels_[i].value == value) return int(i);
    return -1;
}

int ContourSetup::FirstUnused() const { return FindKind(LEVEL_UNUSED); }

int ContourSetup::FindKind(int kind) const {
    for (size_t i = 0; i < levels_.size(); ++i)
        if (levels_[i].kind == kind) return int(i);
    return -1;
}

// Prepares the lists for one more level, which the caller must then append. Taking out an unused
// entry leaves the level count as it was after the append; otherwise a new colour balances the
// extra level. On false nothing has changed.
bool ContourSetup::MakeRoom() {
    const int u = FirstUnused();
    if (u >= 0) {
        levels_.erase(levels_.begin() + u);
        return true;
    }
    if (ColourCount() >= kMaxContourColours) return false;
    colours_.push_back(NewColour());
    return true;
}

void ContourSetup::AddBoundary(int kind) {
    if (FindKind(kind) >= 0 || !MakeRoom()) return;
    levels_.push_back(LevelEntry{0.0, kind});
    Sort();
}

void ContourSetup::RemoveBoundary(int kind) {
    const int i = FindKind(kind);
    if (i < 0) return;
    levels_.erase(levels_.begin() + i);
    // An unused entry takes the place of the removed one, so the level count still fits the
    // colours and no colour is lost.
    levels_.push_back(LevelEntry{});
    Sort();
}

bool ContourSetup::SetStyle(int style) {
    if (style < kStyleLines || style > kStyleMarkers) return false;
    if (style == style_) return true;
    const bool wasLines = style_ == kStyleLines;
    style_ = style;
    if (wasLines) {
        // The boundaries go in without MakeRoom; EstablishInvariants below makes up the
        // difference. With 3 colours, 3 values and both fills on, 5 levels stand against 4
        // required, so one colour is added.
        if (fillAbove_) levels_.insert(levels_.begin(), LevelEntry{0.0, LEVEL_ABOVE});
        if (fillBelow_) levels_.push_back(LevelEntry{0.0, LEVEL_BELOW});
    } else if (style == kStyleLines) {
        std::erase_if(levels_, [](const LevelEntry& e) {
            return e.kind == LEVEL_ABOVE || e.kind == LEVEL_BELOW;
        });
    }
    Sort();
    EstablishInvariants();
    return true;
}

// In Lines style only the flag is kept; SetStyle reads it when the style changes and inserts the
// entry then.
void ContourSetup::SetFillAbove(bool on) {
    fillAbove_ = on;
    if (style_ == kStyleLines) return;
    if (on) AddBoundary(LEVEL_ABOVE);
    else RemoveBoundary(LEVEL_ABOVE);
    EstablishInvariants();
}

void ContourSetup::SetFillBelow(bool on) {
    fillBelow_ = on;
    if (style_ == kStyleLines) return;
    if (on) AddBoundary(LEVEL_BELOW);
    else RemoveBoundary(LEVEL_BELOW);
    EstablishInvariants();
}

ContourSetup::InsertResult ContourSetup::InsertLevel(double value, int* position) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(std::fabs(value) <= kMaxLevelMagnitude)) return InsertResult::kOutOfRange;
    if (value == 0.0) value = 0.0;  // -0 and 0 are one level
    int at = Find(value);
    if (at >= 0) {
        if (position) *position = at;
        return InsertResult::kPresent;
    }
    if (!MakeRoom()) return InsertResult::kFull;
    levels_.push_back(LevelEntry{value, LEVEL_VALUE});
    Sort();
    EstablishInvariants();
    // Sorting has moved the new entry, so its position is looked up again.
    if (position) *position = Find(value);
    return InsertResult::kInserted;
}

// The step may be no longer than the span and no shorter than 1/256 of it, which bounds the loop
// in InsertSeries: 0 to 256 by 1 is the finest step for that span.
bool ContourSetup::SeriesValid(double from, double to, double by) {
    if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(by) || from == to) return false;
    const double span = std::fabs(to - from);
    return by > 0.0 && by <= span && by >= span / 256.0;
}

// Returns how many levels were new, or -1 for an invalid series; 0 to 10 by 3 inserts 0, 3, 6 and
// 9. Levels already present are passed over uncounted, while a full list or an out-of-range value
// ends the series and keeps what went in before.
int ContourSetup::InsertSeries(double from, double to, double by) {
    if (!SeriesValid(from, to, by)) return -1;
    if (from > to) std::swap(from, to);
    int inserted = 0;
    // Multiples of By from From, so rounding does not pile up along the series.
    for (long k = 0;; ++k) {
        const double v = from + double(k) * by;
        if (v > to) break;
        const InsertResult r = InsertLevel(v);
        if (r == InsertResult::kInserted) ++inserted;
        else if (r != InsertResult::kPresent) break;
    }
    return inserted;
}

// Boundaries and unused entries are refused. Later levels move up one place and so pair with the
// colour before their old one.
bool ContourSetup::RemoveLevel(int position) {
    if (position < 0 || position >= LevelCount() || levels_[size_t(position)].kind != LEVEL_VALUE)
        return false;
    levels_.erase(levels_.begin() + position);
    levels_.push_back(LevelEntry{});
    EstablishInvariants();
    return true;
}

// --- Colours ---

bool ContourSetup::AddColour(const ContourColour& colour) {
    if (ColourCount() >= kMaxContourColours) return false;
    colours_.push_back(colour);
    EstablishInvariants();
    return true;
}

bool ContourSetup::SetColour(int position, const ContourColour& colour) {
    if (position < 0 || position >= ColourCount()) return false;
    colours_[size_t(position)] = colour;
    return true;
}

// With no unused level to drop, the balance is restored by a "New" colour at the end: in Lines
// style, deleting one of 3 colours under 3 values leaves 3 colours again.
bool ContourSetup::DeleteColour(int position) {
    if (position < 0 || position >= ColourCount()) return false;
    colours_.erase(colours_.begin() + position);
    EstablishInvariants();
    return true;
}

// The target is the index after removal, so moving 0 to 2 turns A, B, C into B, C, A. Levels stay
// put and pair with the new order.
bool ContourSetup::MoveColour(int from, int to) {
    if (from < 0 || from >= ColourCount() || to < 0 || to >= ColourCount()) return false;
    ContourColour c = colours_[size_t(from)];
    colours_.erase(colours_.begin() + from);
    colours_.insert(colours_.begin() + to, c);
    return true;
}

void ContourSetup::ClearLists() {
    levels_.clear();
    colours_.clear();
}

void ContourSetup::EstablishInvariants() {
    Sort();
    // Worked out afresh on each pass, because adding a colour raises the number required.
    auto required = [this] { return ColourCount() + (style_ == kStyleLines ? 0 : 1); };
    while (LevelCount() > required()) {
        const int u = FirstUnused();
        if (u >= 0) {
            levels_.erase(levels_.begin() + u);
        } else if (ColourCount() < kMaxContourColours) {
            colours_.push_back(NewColour());
        } else {
            // Full lists: the lowest value goes.
            int last = LevelCount() - 1;
            while (last > 0 && levels_[size_t(last)].kind != LEVEL_VALUE) --last;
            levels_.erase(levels_.begin() + last);
        }
    }
    while (LevelCount() < required()) levels_.push_back(LevelEntry{});
}

// --- Grid ---

bool ContourSetup::SetGridValues(double x, double y, double radius, double kmPerPixel) {
    double min, max;
    GridValueRange(radiusUnits, kmPerPixel, min, max);
    for (double v : {x, y, radius})
        if (!(v >= min && v <= max)) return false;
    grid.stepX = int16_t(UnitsToPixels(x, radiusUnits, kmPerPixel));
    grid.stepY = int16_t(UnitsToPixels(y, radiusUnits, kmPerPixel));
    grid.radius = uint16_t(UnitsToPixels(radius, radiusUnits, kmPerPixel));
    UpdateGridKm(kmPerPixel);
    return true;
}

// Uses the truncated pixel sizes, not the distances entered: 10 miles at 2 km per pixel is stored
// as 8 pixels and gives 16 km.
void ContourSetup::UpdateGridKm(double kmPerPixel) {
    if (!(kmPerPixel > 0.0)) kmPerPixel = 1.0;
    grid.stepXKm = grid.stepX * kmPerPixel;
    grid.stepYKm = grid.stepY * kmPerPixel;
    grid.radiusKm = grid.radius * kmPerPixel;
}

}  // namespace orva::contour
