/*
 * Moves the grid line and geography choices between the settings sections and the structs the
 * callers hold. The display format matters twice for grid values: it sets their limits on reading
 * and their decimals on writing. Reading geography also tries to open the kept database, so it can
 * delete a key as well as read.
 */
#include "geo/plot_settings.h"

#include "common/settings.h"
#include "geo/wdb_file.h"

namespace orva::geo {

namespace {
int Decimals(const common::LatLonFormat& f) {
    static constexpr int kDecimals[] = {0, 2, 4, 6};
    // Precision is clamped before it indexes the table: -1 gives 0 decimals, 7 gives 6.
    return kDecimals[f.precision < 0 ? 0 : f.precision > 3 ? 3 : f.precision];
}
}  // namespace

double GridResolution(const common::LatLonFormat& f) {
    if (f.style == 0) return 1.0 / 3600.0;
    const int d = Decimals(f);
    return d >= 3 ? 0.001 : d == 2 ? 0.01 : d == 1 ? 0.1 : 1.0;
}

// One second is about 0.00028 degrees: four decimals write 0.0003, three would write zero.
int GridSettingDecimals(const common::LatLonFormat& f) { return f.style == 0 ? 4 : Decimals(f); }

void ReadGridSettings(GridSettings& g, const common::LatLonFormat& format) {
    const common::SettingsSection section(kGridSettingsSection);
    // One step keeps values off the poles and intervals above zero: at two decimals Lat stays
    // within ±89.99 and LatInt starts at 0.01.
    const double r = GridResolution(format);
    g.select = unsigned(section.ReadInt("Select", 0, 0, 15));
    g.lat = section.ReadReal("Lat", 10.0, -(90.0 - r), 90.0 - r);
    g.latInt = section.ReadReal("LatInt", 10.0, r, 90.0 - r);
    g.lon = section.ReadReal("Lon", 10.0, -(180.0 - r), 180.0 - r);
    g.lonInt = section.ReadReal("LonInt", 10.0, r, 180.0 - r);
}

bool WriteGridSettings(const GridSettings& g, const common::LatLonFormat& format) {
    const common::SettingsSection section(kGridSettingsSection);
    const int d = GridSettingDecimals(format);
    // The chain stops at the first failed write, so later keys keep their old values.
    return section.WriteInt("Select", int(g.select & 15)) && section.WriteReal("Lat", g.lat, d) &&
           section.WriteReal("LatInt", g.latInt, d) && section.WriteReal("Lon", g.lon, d) &&
           section.WriteReal("LonInt", g.lonInt, d);
}

namespace {
constexpr const char* kDatabaseKey = "WDB Database";
constexpr const char* kAutomaticKey = "WDB Automatic";
constexpr const char* kColourKey = "WDB line colour";
}  // namespace

void ReadGeographySettings(GeographySettings& s) {
    const common::SettingsSection section(kGeographySettingsSection);
    const std::string name = section.Read(kDatabaseKey).value_or("");
    const std::string fallback = WdbDefaultDatabase();
    const std::string path = name.empty() ? fallback : WdbResolveName(name);
    s.automatic = section.ReadBool(kAutomaticKey, name.empty() || path == fallback);
    s.chosen.clear();
    WdbDatabase db;
    if (db.Open(path)) {
        s.database = path;
        if (!name.empty()) s.chosen = path;
    } else {
        if (!name.empty()) section.Delete(kDatabaseKey);
        s.database = fallback;
    }
    // Chosen by hand and then forgotten: the database offered instead is the one chosen.
    if (!s.automatic && s.chosen.empty() && db.Open(s.database)) s.chosen = s.database;
    for (const WdbCategory& c : WdbCategories()) {
        // A partly ticked category counts as off and then loses its remaining bits: with mask 6,
        // selected 2 and no key, selected becomes 0. Bits outside the masks pass through.
        const bool on = section.ReadBool(c.key, (s.selected & c.mask) == c.mask);
        s.selected = on ? (s.selected | c.mask) : (s.selected & ~c.mask);
    }
    s.colour = section.ReadInt(kColourKey, 0, 0, 255);
}

bool WriteGeographySettings(const GeographySettings& s) {
    const common::SettingsSection section(kGeographySettingsSection);
    bool ok = true;
    if (s.chosen.empty())
        section.Delete(kDatabaseKey);  // absent already is fine
    else
        ok = section.Write(kDatabaseKey, "%s", s.chosen.c_str());
    // The write stands before ok, so an earlier failure does not stop the later keys from being
    // written.
    ok = section.WriteBool(kAutomaticKey, s.automatic) && ok;
    for (const WdbCategory& c : WdbCategories())
        ok = section.WriteBool(c.key, (s.selected & c.mask) == c.mask) && ok;
    return section.WriteInt(kColourKey, s.colour) && ok;
}

}  // namespace orva::geo
