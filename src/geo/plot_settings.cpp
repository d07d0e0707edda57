/*
 * Moves the plotting options between their structs and the settings store. Each reader and writer
 * first selects its section, since the key calls name none; if that fails, a reader leaves the
 * struct as it was and a writer returns false. The caller's latitude/longitude format sets the
 * limits on reading and the decimals on writing.
 */
#include "geo/plot_settings.h"

#include "common/settings.h"
#include "geo/wdb_file.h"

namespace orva::geo {

namespace {
int Decimals(const common::LatLonFormat& f) {
    static constexpr int kDecimals[] = {0, 2, 4, 6};
    // Precision outside the table is pulled to its ends: -1 gives 0 decimals, 7 gives 6.
    return kDecimals[f.precision < 0 ? 0 : f.precision > 3 ? 3 : f.precision];
}
}  // namespace

double GridResolution(const common::LatLonFormat& f) {
    if (f.style == 0) return 1.0 / 3600.0;
    const int d = Decimals(f);
    return d >= 3 ? 0.001 : d == 2 ? 0.01 : d == 1 ? 0.1 : 1.0;
}

int GridSettingDecimals(const common::LatLonFormat& f) { return f.style == 0 ? 4 : Decimals(f); }

void ReadGridSettings(GridSettings& g, const common::LatLonFormat& format) {
    if (!common::SelectSettingsSection(kGridSettingsSection)) return;
    // Limits stay one step inside the poles: with two decimals r is 0.01 and Lat ends at 89.99.
    // Intervals start at r, so they cannot be zero.
    const double r = GridResolution(format);
    g.select = unsigned(common::ReadIntSetting("Select", 0, 0, 15));
    g.lat = common::ReadRealSetting("Lat", 10.0, -(90.0 - r), 90.0 - r);
    g.latInt = common::ReadRealSetting("LatInt", 10.0, r, 90.0 - r);
    g.lon = common::ReadRealSetting("Lon", 10.0, -(180.0 - r), 180.0 - r);
    g.lonInt = common::ReadRealSetting("LonInt", 10.0, r, 180.0 - r);
}

bool WriteGridSettings(const GridSettings& g, const common::LatLonFormat& format) {
    if (!common::SelectSettingsSection(kGridSettingsSection)) return false;
    const int d = GridSettingDecimals(format);
    return common::WriteIntSetting("Select", int(g.select & 15)) && common::WriteRealSetting("Lat", g.lat, d) &&
           common::WriteRealSetting("LatInt", g.latInt, d) && common::WriteRealSetting("Lon", g.lon, d) &&
           common::WriteRealSetting("LonInt", g.lonInt, d);
}

void ReadGeographySettings(GeographySettings& s) {
    if (!common::SelectSettingsSection(kGeographySettingsSection)) return;
    const std::string name = common::ReadSetting("WDB Database").value_or("");
    WdbDatabase db;
    if (!name.empty() && db.Open(name)) {
        s.database = name;
    } else {
        if (!name.empty()) common::DeleteSetting("WDB Database");
        s.database = WdbDefaultDatabase();
    }
    for (const WdbCategory& c : WdbCategories()) {
        const bool on = common::ReadBoolSetting(c.key, (s.selected & c.mask) == c.mask);
        // A category with only some bits set defaults to off, which clears its remaining bits too.
        s.selected = on ? (s.selected | c.mask) : (s.selected & ~c.mask);
    }
}

bool WriteGeographySettings(const GeographySettings& s) {
    if (!common::SelectSettingsSection(kGeographySettingsSection)) return false;
    bool ok = true;
    if (s.database.empty()) common::DeleteSetting("WDB Database");  // absent already is fine
    else ok = common::WriteSetting("WDB Database", "%s", s.database.c_str());
    // The write stands before "&& ok", so one failed key does not keep later ones from being
    // written.
    for (const WdbCategory& c : WdbCategories()) ok = common::WriteBoolSetting(c.key, (s.selected & c.mask) == c.mask) && ok;
    return ok;
}

}  // namespace orva::geo
