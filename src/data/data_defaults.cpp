/*
 * Keeps the process-wide default formats in one object and moves them between memory and the "App"
 * section of the settings file. Loading fills a fresh object and then replaces the shared one
 * whole, while the single setters change memory first and write their own key afterwards. The
 * delimited-text format has its own stored form, four numbers separated by commas, read by a
 * parser that tolerates gaps. New field definitions take their display format, alignment and width
 * from the same object.
 */
#include "data/data_defaults.h"

#include <cstdio>

#include "common/settings.h"
#include "resources/strings.h"

namespace orva::data {
namespace {

constexpr const char* kAppSection = "App";

// Built at the first call, so no other static object can meet it unconstructed. The reference
// handed out shows later changes at once.
DataDefaults& Defaults() {
    static DataDefaults d;
    return d;
}

// One number of the stored list: spaces skipped, an optional minus sign and digits.
bool NextNumber(std::string_view& s, long& out) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool neg = false;
    if (i < s.size() && s[i] == '-') {
        neg = true;
        ++i;
    }
    size_t digits = i;
    long v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Takes in no more digits once nine significant ones are held, so v stays at or below
        // 999999999 and cannot overflow a 32-bit long; the rest are still skipped.
        if (v < 100000000) v = v * 10 + (s[i] - '0');
        ++i;
    }
    bool ok = i > digits;
    // Move past the separator to the next number.
    size_t comma = s.find(',', i);
    s = comma == std::string_view::npos ? std::string_view{} : s.substr(comma + 1);
    // A failed number leaves out untouched although s has already moved on: in "1,,59" the second
    // call fails and the third still reads 59.
    if (ok) out = neg ? -v : v;
    return ok;
}

int Clamp(long v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : static_cast<int>(v);
}

}  // namespace

std::string FormatTextFormatSetting(const TextFormat& f) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d,%d,%d,%d", f.namesFlag, f.charSet,
                  static_cast<int>(static_cast<signed char>(f.delimiter & 0xFF)),
                  static_cast<int>(static_cast<signed char>(f.qualifier & 0xFF)));
    return buf;
}

TextFormat ParseTextFormatSetting(std::string_view text) {
    TextFormat f;
    long v;
    if (NextNumber(text, v)) f.namesFlag = Clamp(v, 0, 1);
    if (NextNumber(text, v)) f.charSet = Clamp(v, 1, 3);
    if (NextNumber(text, v)) f.delimiter = Clamp(v, 0, 255);
    if (NextNumber(text, v)) f.qualifier = Clamp(v, 0, 255);
    return f;
}

const DataDefaults& GetDataDefaults() {
    return Defaults();
}
void SetDataDefaults(const DataDefaults& d) {
    Defaults() = d;
}

void LoadDataDefaults() {
    const common::SettingsSection section(kAppSection);
    // Starts from the built-in values, so when no settings file can be selected these replace
    // whatever defaults were set before.
    DataDefaults d;
    if (common::SelectSettingsFile()) {
        section.ReadFormat("LatLon Format", d.latLon);
        section.ReadFormat("Number Format", d.number);
        section.ReadFormat("Text Format", d.column);
        auto text = section.Read("TXT File Format");
        if (text && !text->empty()) d.text = ParseTextFormatSetting(*text);
        d.exactNumbers = section.ReadBool("TXT Exact Numbers", false);
    }
    SetDataDefaults(d);
}

bool StoreTextFormatSetting(const TextFormat& f) {
    const common::SettingsSection section(kAppSection);
    // Memory changes even when the file cannot be written, so false means "not stored", not "not
    // in effect".
    Defaults().text = f;
    if (!common::SelectSettingsFile()) return false;
    return section.Write("TXT File Format", "%s", FormatTextFormatSetting(f).c_str());
}

bool StoreExactNumbersSetting(bool exact) {
    Defaults().exactNumbers = exact;
    if (!common::SelectSettingsFile()) return false;
    return common::SettingsSection(kAppSection).WriteBool("TXT Exact Numbers", exact);
}

void MakeDefaultFormat(const common::LatLonFormat& f) {
    const common::SettingsSection section(kAppSection);
    Defaults().latLon = f;
    section.WriteFormat("LatLon Format", f);
}
void MakeDefaultFormat(const common::NumberFormat& f) {
    const common::SettingsSection section(kAppSection);
    Defaults().number = f;
    section.WriteFormat("Number Format", f);
}
void MakeDefaultFormat(const common::ColumnFormat& f) {
    const common::SettingsSection section(kAppSection);
    Defaults().column = f;
    section.WriteFormat("Text Format", f);
}

void StoreDataDefaults() {
    const DataDefaults& d = Defaults();
    const common::SettingsSection section(kAppSection);
    section.WriteFormat("LatLon Format", d.latLon);
    section.WriteFormat("Number Format", d.number);
    section.WriteFormat("Text Format", d.column);
    StoreTextFormatSetting(d.text);
}

bool IsLatitudeName(std::string_view name) {
    return SameName(name, res::String(20994));
}
bool IsLongitudeName(std::string_view name) {
    return SameName(name, res::String(20995));
}

void setDefaultDisplayFormat(FieldDef& def) {
    const DataDefaults& d = Defaults();
    // The name is tested before the type, so an integer field with the latitude's name gets the
    // coordinate format too. Text fields end in the last branch with the number format.
    if (IsLatitudeName(def.name) || IsLongitudeName(def.name)) {
        auto fd = common::LatLonFormatToFlags(d.latLon, IsLatitudeName(def.name));
        def.displayStyle = fd.flags;
        def.displayDecimals = fd.decimals;
    } else if (def.type == kInt || def.type == kLong) {
        def.displayStyle = common::kFmtFixed;
        def.displayDecimals = 0;
    } else {
        def.displayStyle = static_cast<unsigned>(d.number.notation);
        def.displayDecimals = d.number.decimals;
    }
    def.alignment = d.column.alignment;
    def.width = d.column.width;
}

}  // namespace orva::data
