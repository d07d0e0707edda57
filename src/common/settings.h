#pragma once
// The settings file: an INI store with private-profile semantics (sections and keys compared
// without case, values as text), a current file and a current section, typed readers that never
// fail and writers that never lose the file.

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/display_format.h"

namespace orva::common {

// Selects the settings file. An empty name selects the default: the file named by the
// environment variable ORVA_INI, else "ORVA.INI" at the user's configuration location.
bool SelectSettingsFile(std::string_view name = {});
bool SelectSettingsSection(std::string_view section);
std::string CurrentSettingsFile();

// The value (at most 512 characters; empty when the key is missing), or nullopt when no file or
// section is selected.
std::optional<std::string> ReadSetting(std::string_view key);
// printf-style; at most 512 characters; an empty result fails.
bool WriteSetting(std::string_view key, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
bool DeleteSetting(std::string_view key);
bool DeleteSettingsSection(std::string_view section);

bool ReadBoolSetting(std::string_view key, bool def);
bool WriteBoolSetting(std::string_view key, bool flag);
bool WriteIntSetting(std::string_view key, int value);
bool WriteLongSetting(std::string_view key, long value);
bool WriteRealSetting(std::string_view key, double value, int decimals);
int ReadIntSetting(std::string_view key, int def, int min, int max);
long ReadLongSetting(std::string_view key, long def, long min, long max);
double ReadRealSetting(std::string_view key, double def, double min, double max);

// List parsing on a value string; `cursor` moves through it.
int NextListInt(std::string_view& cursor, int def, int min, int max);
std::string NextListString(std::string_view& cursor);
int NextListKeyword(std::string_view& cursor, int def, const std::vector<std::string_view>& names);

// Window placement: "show,left,top,right,bottom" of the normal rectangle.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};
struct WindowPlacement {
    int showCommand = 1;
    Rect normal;
    bool operator==(const WindowPlacement&) const = default;
};
std::string FormatWindowPlacement(const WindowPlacement& p);
// Parses and clamps a stored placement against the screen. `current` supplies the defaults
// and the current size (kept by a fixed-size window); `callerShow` is the program's own show
// command. nullopt when the text is missing (empty).
std::optional<WindowPlacement> ParseWindowPlacement(std::string_view text,
                                                    const WindowPlacement& current, int callerShow,
                                                    int screenWidth, int screenHeight, bool sizable);
bool WriteWindowPlacement(std::string_view key, const WindowPlacement& p);
std::optional<WindowPlacement> ReadWindowPlacement(std::string_view key,
                                                   const WindowPlacement& current, int callerShow,
                                                   int screenWidth, int screenHeight, bool sizable);

// Font description as stored: checksum,height,width,escapement,weight,italic,underline,
// strikeOut,charSet,outPrecision,clipPrecision,quality,pitchAndFamily,faceName.
struct FontSpec {
    int height = 0, width = 0, escapement = 0, orientation = 0, weight = 400;
    int italic = 0, underline = 0, strikeOut = 0, charSet = 0, outPrecision = 0,
        clipPrecision = 0, quality = 0, pitchAndFamily = 0;
    std::string faceName;
    bool operator==(const FontSpec&) const = default;
};
int FontChecksum(const FontSpec& f);
std::string FormatFontSpec(const FontSpec& f);
// nullopt (use the system font) when the key is missing or the checksum does not match.
std::optional<FontSpec> ParseFontSpec(std::string_view text);
bool WriteFontSetting(std::string_view key, const FontSpec& f);
std::optional<FontSpec> ReadFontSetting(std::string_view key);

// The display format records in the current section; a missing key keeps the defaults.
void ReadLatLonFormat(std::string_view key, LatLonFormat& f);
bool WriteLatLonFormat(std::string_view key, const LatLonFormat& f);
void ReadNumberFormat(std::string_view key, NumberFormat& f);
bool WriteNumberFormat(std::string_view key, const NumberFormat& f);
void ReadColumnFormat(std::string_view key, ColumnFormat& f);
bool WriteColumnFormat(std::string_view key, const ColumnFormat& f);

}  // namespace orva::common
