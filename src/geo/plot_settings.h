#pragma once
// The settings the plotting commands keep in ORVA.INI: section "Plot grid lines" (the families
// chosen and their four values) and section "Plot geography" (the database and the ticked
// categories). The dialogs read them when they open and write them when they close.

#include <cstdint>
#include <string>

#include "common/display_format.h"
#include "geo/grid_lines.h"

namespace orva::geo {

constexpr const char* kGridSettingsSection = "Plot grid lines";
constexpr const char* kGeographySettingsSection = "Plot geography";

// The resolution of a latitude/longitude display style: 1/3600 for degrees, minutes and
// seconds; else 1/1000, 1/100, 1/10 or 1 for 3 or more, 2, 1 or 0 decimals.
double GridResolution(const common::LatLonFormat& format);
// Decimals the values are written with: those of the style, 4 for degrees, minutes and seconds.
int GridSettingDecimals(const common::LatLonFormat& format);

// "Select" (0..15, default 0) and "Lat", "LatInt", "Lon", "LonInt" (default 10, clamped to
// their ranges at the style's resolution). Line style and colour are the combos' own.
void ReadGridSettings(GridSettings& settings, const common::LatLonFormat& format);
bool WriteGridSettings(const GridSettings& settings, const common::LatLonFormat& format);

struct GeographySettings {
    std::string database;   // the database to open: the one kept, else the default
    std::string chosen;     // the database chosen by hand ("" none), kept while automatic
    bool automatic = true;  // the database follows the map's scale
    uint32_t selected = 0;  // the ticked categories' layer bits
    int colour = 0;         // the document colour index the lines are plotted in
};
// "WDB Database" (a bare name is looked for among the installed databases; a file that no
// longer opens is forgotten: the key is deleted, and the default database offered instead),
// "WDB Automatic" (by default on, unless a database other than the default was chosen before
// the automatic choice existed), "WDB line colour" (0..255, default 0) and one key per
// category, "YES" when all its bits are ticked; a missing or unreadable category key keeps the
// state passed in.
void ReadGeographySettings(GeographySettings& settings);
bool WriteGeographySettings(const GeographySettings& settings);

}  // namespace orva::geo
