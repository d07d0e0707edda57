#pragma once
// The settings a table takes its defaults from: the display formats new fields get and the
// delimited-text format, with the stored form of the latter.

#include <string>
#include <string_view>

#include "common/display_format.h"
#include "data/field_list.h"

namespace orva::data {

enum CharSet : int {
    kCharSetAnsi = 1,  // code page 1252
    kCharSetPc8 = 2,   // code page 437
    kCharSetUtf8 = 3,
};

struct TextFormat {
    int namesFlag = 1;  // the first record holds the field names
    int charSet = kCharSetPc8;
    int delimiter = 44;  // a byte
    int qualifier = 34;  // a byte, 0 for none
    bool operator==(const TextFormat&) const = default;
};

// "%d,%d,%d,%d" with the delimiter and qualifier as signed bytes.
std::string FormatTextFormatSetting(const TextFormat& f);
// Each number in turn (spaces skipped, an optional minus, digits), clamped; missing numbers
// keep their defaults.
TextFormat ParseTextFormatSetting(std::string_view text);

enum StoreKind : int {
    kWorkStoreKind = 0,
    kMfdFile = 1,
    kTextFile = 2,
};

struct FileSpec {
    std::string path;
    int kind = kMfdFile;
    TextFormat format;  // kind kTextFile only
    // Writing delimited text: numbers in full precision instead of their display format.
    bool exactNumbers = false;
    // Reading delimited text: as UTF-8 when its bytes are UTF-8 beyond ASCII (or begin with
    // a byte-order mark), whatever the format's character set says.
    bool utf8WhenItIs = false;
};

struct DataDefaults {
    common::LatLonFormat latLon;
    common::NumberFormat number;
    common::ColumnFormat column;
    TextFormat text;
    // Delimited text is written with numbers in full precision ("TXT Exact Numbers").
    bool exactNumbers = false;
};

// The process-wide defaults (the program loads them from its settings at start).
const DataDefaults& GetDataDefaults();
void SetDataDefaults(const DataDefaults& d);
// Reads "LatLon Format", "Number Format", "Text Format", "TXT File Format" and "TXT Exact
// Numbers" from section "App" of the current settings file into the defaults; missing keys
// keep the built-in ones.
void LoadDataDefaults();
// Writes the delimited-text format back to section "App".
bool StoreTextFormatSetting(const TextFormat& f);
// Keeps the choice of numbers in full precision and writes it to section "App".
bool StoreExactNumbersSetting(bool exact);
// Makes a display format the default for new fields and writes it to section "App".
void MakeDefaultFormat(const common::LatLonFormat& f);
void MakeDefaultFormat(const common::NumberFormat& f);
void MakeDefaultFormat(const common::ColumnFormat& f);
// Writes every default back to section "App" (the program does it when it ends).
void StoreDataDefaults();

// Fills display style, decimals, alignment and width from the defaults by name and type.
void setDefaultDisplayFormat(FieldDef& def);

// True when the name is the latitude (or longitude) field's name, letter case ignored.
bool IsLatitudeName(std::string_view name);
bool IsLongitudeName(std::string_view name);

}  // namespace orva::data
