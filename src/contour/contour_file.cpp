/*
 * Saves a contour setup as lines of text and builds one again from such lines. Each line is a
 * comma-separated list read by position, so the writer and the reader must keep the same order of
 * items. Reading changes the given setup as it goes: an item that is missing or no number mostly
 * leaves the present value, while a bad level line ends the reading with what came before it kept.
 * The level and colour lists are filled directly, past the setup's own methods, and brought back
 * into order once at the end.
 */
#include "contour/contour_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "common/code_page.h"
#include "common/display_format.h"
#include "common/ini_file.h"
#include "common/settings.h"

namespace orva::contour {
namespace {

// The words in these three lists have to match what StyleName, UnitsName and WeightingName give
// the writer, or a saved setup would not be recognised when it is read.
const std::vector<std::string_view> kStyleNames = {"Lines", "Filled", "Markers"};
const std::vector<std::string_view> kUnitsNames = {"Pixels", "Kilometres", "Miles",
                                                   "Nautical miles"};
const std::vector<std::string_view> kWeightingNames = {"Equal", "Linear", "Gaussian", "Shepard"};

// Text beyond 63 characters is cut off, so names of free length are joined to the line outside
// this function.
std::string Printf(const char* format, auto... args) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// A number of the list, or nullopt when the item is empty or no number.
std::optional<double> NextListNumber(std::string_view& cursor) {
    std::string item = common::NextListString(cursor);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.pop_back();
    if (item.empty()) return std::nullopt;
    double v;
    // Infinity and NaN count as no number, so the callers' clamping works on finite values or on
    // their default.
    if (common::ParseNumber(item, v) != 0 || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A colour component: digits only, 0..255.
std::optional<int> NextComponent(std::string_view& cursor) {
    std::string item = common::NextListString(cursor);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.pop_back();
    // At most three digits keep v below 1000, so the sum cannot overflow and the range test after
    // the loop is enough. "007" is taken as 7, "0255" is refused for its length.
    if (item.empty() || item.size() > 3) return std::nullopt;
    int v = 0;
    for (char c : item) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > 255) return std::nullopt;
    return v;
}

// The default is clamped as well as a number that was read, so a present value that lies outside
// the range of the file's unit is also brought into it.
double ClampGridValue(std::optional<double> v, double def, double min, double max) {
    return std::clamp(v.value_or(def), min, max);
}

// Read leaves its loop with this result instead of returning at once, so that the lists are still
// put in order.
SetupFileResult Stop(int level, std::string why) {
    return SetupFileResult{SetupFileStatus::kStopped, level, std::move(why)};
}

}  // namespace

// Friend of the setup: loading fills the lists directly and rebuilds them at the end.
class SetupLoader {
public:
    static SetupFileResult Read(ContourSetup& s, const common::IniFile& file,
                                const HasFieldFunction& hasField, double kmPerPixel);
};

std::string LevelFileText(const ContourSetup& setup, const LevelEntry& entry) {
    switch (entry.kind) {
        case LEVEL_ABOVE:
            return "above";
        case LEVEL_BELOW:
            return "below";
        case LEVEL_UNUSED:
            return "unused";
        default:
            break;
    }
    const bool own = setup.levelStyle <= 3;
    std::string out;
    // Room for any double in fixed notation.
    if (common::FormatValue(entry.value, out, 400, own ? setup.levelDecimals : 6,
                            own ? setup.levelStyle : 1) != 0)
        return Printf("%.17g", entry.value);
    return out;
}

void WriteContourSetup(const ContourSetup& s, common::IniFile& file) {
    const char* section = kContourSection;
    // Without this, old keys would survive a shorter list: three levels written over five would
    // leave L3 and L4, and the reader, finding no gap, would take all five.
    file.DeleteSection(section);
    // An empty name writes no key. The reader then keeps its present value field, whereas a
    // missing marker field key clears that name.
    if (!s.valueField.empty()) file.Set(section, "Field", common::Utf8ToCp1252(s.valueField));
    file.Set(section, "Style",
             Printf("%s,%d,%d,%u,%d", StyleName(s.Style()), s.FillAbove() ? 1 : 0,
                    s.FillBelow() ? 1 : 0, unsigned(s.markerShape), s.valuesOn ? 1 : 0));
    for (int i = 0; i < kMarkerFieldCount; ++i)
        if (!s.markerFields[size_t(i)].empty())
            file.Set(section, Printf("MarkerField%d", i + 1),
                     common::Utf8ToCp1252(s.markerFields[size_t(i)]));
    std::string grid = UnitsName(s.radiusUnits);
    if (s.radiusUnits == kUnitsPixels) {
        grid += Printf(",%d,%d,%d", int(s.grid.stepX), int(s.grid.stepY), int(s.grid.radius));
    } else {
        // The kilometre values are the source here, not the pixel steps, so the saved text does
        // not depend on the scale of a map.
        const double f = UnitsPerKm(s.radiusUnits);
        grid +=
            Printf(",%.2f,%.2f,%.2f", s.grid.stepXKm * f, s.grid.stepYKm * f, s.grid.radiusKm * f);
    }
    file.Set(section, "Grid", grid);
    // The percentage is saved as a whole number: 12.6 becomes 13.
    file.Set(section, "Weighting",
             Printf("%s,%d,%d,%.0f", WeightingName(s.weighting), s.enclosureRequired ? 1 : 0,
                    s.minimumOn ? 1 : 0, s.minimumPercent));
    const auto& levels = s.Levels();
    const auto& colours = s.Colours();
    for (size_t k = 0; k < levels.size(); ++k) {
        std::string line = LevelFileText(s, levels[k]);
        // Outside Lines the list has one level more than colours, so its last line carries the
        // level alone.
        if (k < colours.size()) {
            const ContourColour& c = colours[k];
            line += Printf(",%d,%d,%d,", int(c.red), int(c.green), int(c.blue));
            // The name goes last because the reader takes the whole rest of the line for it; a
            // comma within a name therefore does no harm.
            line += common::Utf8ToCp1252(c.name);
        }
        file.Set(section, Printf("L%u", unsigned(k)), line);
    }
}

SetupFileResult SaveContourSetup(const ContourSetup& s, const std::string& path) {
    // Bands lie between levels: three colours need four levels in Filled and Markers, but three in
    // Lines, where each level has its own colour.
    const int want = s.ColourCount() + (s.Style() == kStyleLines ? 0 : 1);
    if (s.LevelCount() != want)
        return {SetupFileStatus::kInconsistent, -1, "the level list does not fit the colours"};
    common::IniFile file;
    // The old content is loaded first so that its other sections are written back. If it is too
    // large or cannot be read, saving stops, since the new file would lack them; other results go
    // on.
    const auto loaded = file.Load(path);
    if (loaded == common::IniFile::LoadResult::kTooLarge ||
        loaded == common::IniFile::LoadResult::kError)
        return {SetupFileStatus::kUnreadable, -1, "cannot read " + path};
    WriteContourSetup(s, file);
    if (!file.Save(path)) return {SetupFileStatus::kWriteFailed, -1, "cannot write " + path};
    return {};
}

SetupFileResult LoadContourSetup(ContourSetup& s, const std::string& path,
                                 const HasFieldFunction& hasField, double kmPerPixel) {
    common::IniFile file;
    // Unlike saving, loading needs a file that was really read. The setup is untouched when this
    // fails.
    if (file.Load(path) != common::IniFile::LoadResult::kOk)
        return {SetupFileStatus::kUnreadable, -1, "cannot read " + path};
    return ReadContourSetup(s, file, hasField, kmPerPixel);
}

SetupFileResult ReadContourSetup(ContourSetup& s, const common::IniFile& file,
                                 const HasFieldFunction& hasField, double kmPerPixel) {
    return SetupLoader::Read(s, file, hasField, kmPerPixel);
}

SetupFileResult SetupLoader::Read(ContourSetup& s, const common::IniFile& file,
                                  const HasFieldFunction& hasField, double kmPerPixel) {
    const char* section = kContourSection;
    if (!file.HasSection(section))
        return {SetupFileStatus::kNoSection, -1, "No contour setup info in this file!"};
    // Written as a negated test so that NaN also falls back to 1.0.
    if (!(kmPerPixel > 0.0)) kmPerPixel = 1.0;
    auto get = [&](std::string_view key) { return file.Get(section, key); };

    // 1. The value field.
    if (auto field = get("Field"); field && !field->empty()) {
        std::string name = common::Cp1252ToUtf8(*field);
        // A field the data document lacks is passed over and the present one stays. With no
        // function to ask, any name is taken.
        if (name != s.valueField && (!hasField || hasField(name))) s.valueField = name;
    }
    // 2. Style, fill extensions, marker shape, values.
    if (auto style = get("Style")) {
        std::string_view c = *style;
        // The style is set before the extensions are read, as their defaults come from the setup
        // in its new style. Each call moves c on past its item.
        s.SetStyle(common::NextListKeyword(c, s.Style(), kStyleNames));
        const bool above = common::NextListInt(c, s.FillAbove(), 0, 1) != 0;
        const bool below = common::NextListInt(c, s.FillBelow(), 0, 1) != 0;
        if (above != s.FillAbove()) s.SetFillAbove(above);
        if (below != s.FillBelow()) s.SetFillBelow(below);
        s.markerShape = common::NextListInt(c, s.markerShape, 0, kMarkerShapeCount - 1);
        s.valuesOn = common::NextListInt(c, s.valuesOn, 0, 1) != 0;
    }
    // 3. Marker fields: an absent key clears its name.
    for (int i = 0; i < kMarkerFieldCount; ++i) {
        auto v = get(Printf("MarkerField%d", i + 1));
        s.markerFields[size_t(i)] = v ? common::Cp1252ToUtf8(*v) : std::string();
    }
    // 4. Grid.
    if (auto grid = get("Grid")) {
        // A missing number falls back to the present pixel step, converted to the file's unit. The
        // three values are read in statements of their own, which fixes the order in which they
        // consume the list.
        std::string_view c = *grid;
        const int units = common::NextListKeyword(c, s.radiusUnits, kUnitsNames);
        double min, max;
        GridValueRange(units, kmPerPixel, min, max);
        const double x = ClampGridValue(NextListNumber(c),
                                        PixelsToUnits(s.grid.stepX, units, kmPerPixel), min, max);
        const double y = ClampGridValue(NextListNumber(c),
                                        PixelsToUnits(s.grid.stepY, units, kmPerPixel), min, max);
        const double r = ClampGridValue(NextListNumber(c),
                                        PixelsToUnits(s.grid.radius, units, kmPerPixel), min, max);
        // Values in a unit are written with two decimals: one rounded down from a whole
        // number of pixels still gives those pixels.
        const double slack = units == kUnitsPixels ? 0.0 : 0.005;
        s.radiusUnits = units;
        // At 0.3337 km per pixel, 3 pixels are 1.0011 km, written as 1.00. That alone is 2.997
        // pixels; with the slack, 1.005 km is 3.01 pixels.
        s.grid.stepX = int16_t(UnitsToPixels(x + slack, units, kmPerPixel));
        s.grid.stepY = int16_t(UnitsToPixels(y + slack, units, kmPerPixel));
        s.grid.radius = uint16_t(UnitsToPixels(r + slack, units, kmPerPixel));
        s.UpdateGridKm(kmPerPixel);
    }
    // 5. Weighting.
    if (auto w = get("Weighting")) {
        std::string_view c = *w;
        s.weighting = common::NextListKeyword(c, s.weighting, kWeightingNames);
        s.enclosureRequired = common::NextListInt(c, s.enclosureRequired, 0, 1) != 0;
        s.minimumOn = common::NextListInt(c, s.minimumOn, 0, 1) != 0;
        s.minimumPercent = std::clamp(NextListNumber(c).value_or(s.minimumPercent), 0.0, 999.0);
    }
    // 6. The levels, up to the first missing key.
    SetupFileResult result;
    const bool lines = s.Style() == kStyleLines;
    // The keys are asked for by number, so a gap ends the list: after L0, L1 and L3 only two
    // levels are read.
    for (unsigned k = 0;; ++k) {
        auto line = get(Printf("L%u", k));
        if (!line) break;
        if (k == 0) {
            // The old lists go only when L0 exists; a file without level lines leaves them alone.
            // The flags of the Style line are dropped too, and the "above" and "below" lines set
            // them again, so flags and list agree.
            s.ClearLists();
            if (!lines) s.fillAbove_ = s.fillBelow_ = false;
        }
        const int number = int(k);
        std::string_view c = *line;
        std::string kind = common::NextListString(c);
        while (!kind.empty() && (kind.back() == ' ' || kind.back() == '\t')) kind.pop_back();
        LevelEntry entry;
        if (common::EqualNoCase(kind, "above") || common::EqualNoCase(kind, "below")) {
            entry.kind = common::EqualNoCase(kind, "above") ? LEVEL_ABOVE : LEVEL_BELOW;
            if (lines) {
                result = Stop(number, "a fill extension in the Lines style");
                break;
            }
            // Looks among the levels already taken, so the second of two equal extensions is the
            // one that stops the loading.
            if (s.FindKind(entry.kind) >= 0) {
                result = Stop(number, "a fill extension given twice");
                break;
            }
        } else if (common::EqualNoCase(kind, "unused")) {
            entry.kind = LEVEL_UNUSED;
        } else {
            double v;
            if (kind.empty() || common::ParseNumber(kind, v) != 0 ||
                !(std::fabs(v) <= kMaxLevelMagnitude)) {
                result = Stop(number, "a level that is no number");
                break;
            }
            // Not idle: minus zero compares equal to 0.0 and is replaced by plus zero, so it is
            // not shown or saved with a sign.
            if (v == 0.0) v = 0.0;
            if (s.Find(v) >= 0) {
                result = Stop(number, "a level given twice");
                break;
            }
            entry = LevelEntry{v, LEVEL_VALUE};
        }
        std::optional<ContourColour> colour;
        // Initialisers within one declaration run from left to right, so red, green and blue are
        // taken in that order. As arguments of one call they would have no fixed order.
        auto r = NextComponent(c), g = NextComponent(c), b = NextComponent(c);
        // A name is part of the colour: with three good components but nothing after them, the
        // line counts as having none.
        if (r && g && b && !c.empty()) {
            colour = ContourColour{common::Cp1252ToUtf8(c), uint8_t(*r), uint8_t(*g), uint8_t(*b)};
        }
        if (lines && !colour) {
            result = Stop(number, "a level without its colour");
            break;
        }
        // The two limits differ by one on purpose: levels may number kMaxContourColours + 1, the
        // extra one closing the last band.
        if (s.LevelCount() > kMaxContourColours ||
            (colour && s.ColourCount() >= kMaxContourColours)) {
            result = Stop(number, "more levels than colours can be kept");
            break;
        }
        // The line has passed its checks by now. Nothing of a refused line gets into the lists, as
        // the pushes come after the last break.
        s.levels_.push_back(entry);
        if (colour) s.colours_.push_back(*colour);
        if (entry.kind == LEVEL_ABOVE) s.fillAbove_ = true;
        if (entry.kind == LEVEL_BELOW) s.fillBelow_ = true;
    }
    // Runs after a stop as well, when the lists may have been cut short at any level.
    s.EstablishInvariants();
    return result;
}

}  // namespace orva::contour
