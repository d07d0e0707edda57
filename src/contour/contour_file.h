#pragma once
// Contour setup files (.O3C): one section "Contour" of a settings-format file, read and written
// through the settings store. Text in the file is code page 1252.

#include <functional>
#include <string>
#include <string_view>

#include "contour/contour_setup.h"

namespace orva::common {
class IniFile;
}

namespace orva::contour {

inline constexpr const char* kContourSection = "Contour";

enum class SetupFileStatus {
    kOk,
    kUnreadable,   // the file is missing, too large or cannot be read
    kNoSection,    // no "Contour" section: "No contour setup info in this file!"
    kStopped,      // loading stopped at a bad level line; what came before stays
    kInconsistent, // saving: the level list does not fit the colour list
    kWriteFailed,
};

struct SetupFileResult {
    SetupFileStatus status = SetupFileStatus::kOk;
    int stoppedAtLevel = -1;  // kStopped: the number of the "L" key that ended the loading
    std::string why;          // a short reason for messages and orva-batch
    bool ok() const { return status == SetupFileStatus::kOk; }
};

// Answers whether the chosen data document has a field of that name. Empty: no document is
// chosen (any field name is taken).
using HasFieldFunction = std::function<bool(std::string_view name)>;

// Deletes the file's "Contour" section and writes the setup into it; other sections stay. The
// file is replaced only by a complete new one.
SetupFileResult SaveContourSetup(const ContourSetup& setup, const std::string& path);
void WriteContourSetup(const ContourSetup& setup, common::IniFile& file);

// Reads the setup in the order the keys build on each other: Field, Style, the marker fields,
// Grid (converted with kmPerPixel, 1.0 without a map), Weighting, then the level lines L0, L1,
// ... up to the first missing key. A bad level line stops the loading there; the lists are
// then rebuilt so that they fit the style.
SetupFileResult LoadContourSetup(ContourSetup& setup, const std::string& path,
                                 const HasFieldFunction& hasField, double kmPerPixel);
SetupFileResult ReadContourSetup(ContourSetup& setup, const common::IniFile& file,
                                 const HasFieldFunction& hasField, double kmPerPixel);

// A level as saved: "above", "below", "unused" or the value in the level number format (its
// style when that is 0 to 3, with its decimals; otherwise style 1 with 6 decimals).
std::string LevelFileText(const ContourSetup& setup, const LevelEntry& entry);

}  // namespace orva::contour
