#pragma once
// The settings file: an INI store with private-profile semantics (sections and keys compared
// without case, values as text), a current file, sections their owners name (SettingsSection)
// beside a current section for the calls without a name, typed readers that never fail and
// writers that never lose the file.

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/display_format.h"

namespace orva::common {

// Selects the settings file. An empty name selects the default: the file named by the
// environment variable ORVA_INI, else "ORVA.INI" at the user's configuration location
// ($XDG_CONFIG_HOME/orva or ~/.config/orva, made when first written). A bare file name lives
// in that location too, and the bare name "ORVA.INI" also follows ORVA_INI. Fails only when
// no location can be found.
bool SelectSettingsFile(std::string_view name = {});
bool SelectSettingsSection(std::string_view section);
// The same, by the id of the string resource that holds the name.
bool SelectSettingsFile(int stringId);
bool SelectSettingsSection(int stringId);
std::string CurrentSettingsFile();
std::string CurrentSettingsSection();
// The path the default selection would give.
std::string DefaultSettingsFile();

// A value of another section of the current file (the default file when none is selected),
// leaving the current section alone: empty when missing, nullopt when no file can be found.
std::optional<std::string> ReadSettingIn(std::string_view section, std::string_view key);

// The value (at most 512 characters; empty when the key is missing), or nullopt when no file or
// section is selected.
std::optional<std::string> ReadSetting(std::string_view key);
// printf-style; at most 512 characters; an empty or longer result fails, as does a value with
// a line break. Writing replaces the file through a temporary file beside it, and refuses to
// touch a file it could not read (too large, unreadable).
bool WriteSetting(std::string_view key, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
bool WriteSettingV(std::string_view key, const char* format, va_list args);
bool DeleteSetting(std::string_view key);
// The keys of the current section, in file order (empty when none or nothing is selected).
std::vector<std::string> SettingKeys();
bool DeleteSettingsSection(std::string_view section);

bool ReadBoolSetting(std::string_view key, bool def);
bool WriteBoolSetting(std::string_view key, bool flag);
bool WriteIntSetting(std::string_view key, int value);
bool WriteLongSetting(std::string_view key, long value);
bool WriteRealSetting(std::string_view key, double value, int decimals);
int ReadIntSetting(std::string_view key, int def, int min, int max);
long ReadLongSetting(std::string_view key, long def, long min, long max);
double ReadRealSetting(std::string_view key, double def, double min, double max);

// Booleans: "YES", "TRUE", "ON", "1" and "NO", "FALSE", "OFF", "0", any letter case.
std::optional<bool> ParseBool(std::string_view text);

// List parsing on a value string; `cursor` moves through it, past the comma that ends the item.
// NextListInt: spaces, an optional "-", decimal digits; no digits gives the default; the
// result is clamped to min..max (min wins when they cross). Text after the digits up to the
// comma is skipped, so one bad item does not shift the ones after it.
int NextListInt(std::string_view& cursor, int def, int min, int max);
// Spaces skipped, then the text up to the next comma.
std::string NextListString(std::string_view& cursor);
// The index of the next item in `names` (any letter case, blanks around it ignored), else def.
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
// command, which wins unless it is 1 (normal) or 5 (show). A sizable window keeps its stored
// size cut to the screen; the rectangle is then moved inside the screen, its top left corner
// last so that the title stays reachable. nullopt when the text is missing (empty) or the
// screen has no size.
std::optional<WindowPlacement> ParseWindowPlacement(std::string_view text,
                                                    const WindowPlacement& current, int callerShow,
                                                    int screenWidth, int screenHeight,
                                                    bool sizable);
bool WriteWindowPlacement(std::string_view key, const WindowPlacement& p);
std::optional<WindowPlacement> ReadWindowPlacement(std::string_view key,
                                                   const WindowPlacement& current, int callerShow,
                                                   int screenWidth, int screenHeight, bool sizable);

// Font description as stored: checksum,height,width,escapement,weight,italic,underline,
// strikeOut,charSet,outPrecision,clipPrecision,quality,pitchAndFamily,faceName. The checksum
// is the 16-bit sum of height, width, escapement, orientation, weight, the eight byte fields
// and the face name's length in characters. The orientation is not stored and reads as 0.
// Heights keep their sign when read (a negative height is a character height).
struct FontSpec {
    int height = 0, width = 0, escapement = 0, orientation = 0, weight = 400;
    int italic = 0, underline = 0, strikeOut = 0, charSet = 0, outPrecision = 0, clipPrecision = 0,
        quality = 0, pitchAndFamily = 0;
    std::string faceName;
    bool operator==(const FontSpec&) const = default;
};
int FontChecksum(const FontSpec& f);
std::string FormatFontSpec(const FontSpec& f);
// nullopt (use the system font) when the key is missing or the checksum does not match.
std::optional<FontSpec> ParseFontSpec(std::string_view text);
bool WriteFontSetting(std::string_view key, const FontSpec& f);
std::optional<FontSpec> ReadFontSetting(std::string_view key);

// The display format records in the current section; a missing key keeps the record as it is,
// a present one gives each field read, clamped, or that field's default.
void ReadLatLonFormat(std::string_view key, LatLonFormat& f);
bool WriteLatLonFormat(std::string_view key, const LatLonFormat& f);
void ReadNumberFormat(std::string_view key, NumberFormat& f);
bool WriteNumberFormat(std::string_view key, const NumberFormat& f);
void ReadColumnFormat(std::string_view key, ColumnFormat& f);
bool WriteColumnFormat(std::string_view key, const ColumnFormat& f);

// One section of the current file, named by its owner: what it reads and writes stays in that
// section whatever other code reads or writes meanwhile. The calls behave as the ones above on
// the current section; a section with an empty name (or one holding a NUL) reads nullopt and
// writes nothing.
class SettingsSection {
public:
    explicit SettingsSection(std::string name);
    // The name held by the string resource stringId (empty when there is none).
    explicit SettingsSection(int stringId);
    const std::string& Name() const { return name_; }

    std::optional<std::string> Read(std::string_view key) const;
    bool Write(std::string_view key, const char* format, ...) const
        __attribute__((format(printf, 3, 4)));
    bool WriteV(std::string_view key, const char* format, va_list args) const;
    bool Delete(std::string_view key) const;
    std::vector<std::string> Keys() const;

    bool ReadBool(std::string_view key, bool def) const;
    bool WriteBool(std::string_view key, bool flag) const;
    bool WriteInt(std::string_view key, int value) const;
    bool WriteLong(std::string_view key, long value) const;
    bool WriteReal(std::string_view key, double value, int decimals) const;
    int ReadInt(std::string_view key, int def, int min, int max) const;
    long ReadLong(std::string_view key, long def, long min, long max) const;
    double ReadReal(std::string_view key, double def, double min, double max) const;

    bool WritePlacement(std::string_view key, const WindowPlacement& p) const;
    std::optional<WindowPlacement> ReadPlacement(std::string_view key,
                                                 const WindowPlacement& current, int callerShow,
                                                 int screenWidth, int screenHeight,
                                                 bool sizable) const;
    bool WriteFont(std::string_view key, const FontSpec& f) const;
    std::optional<FontSpec> ReadFont(std::string_view key) const;
    void ReadFormat(std::string_view key, LatLonFormat& f) const;
    bool WriteFormat(std::string_view key, const LatLonFormat& f) const;
    void ReadFormat(std::string_view key, NumberFormat& f) const;
    bool WriteFormat(std::string_view key, const NumberFormat& f) const;
    void ReadFormat(std::string_view key, ColumnFormat& f) const;
    bool WriteFormat(std::string_view key, const ColumnFormat& f) const;

private:
    std::string name_;
};

}  // namespace orva::common
