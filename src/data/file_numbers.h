#pragma once
// Numbers on their way into delimited text: in their field's display format, as the grid shows
// them (counting those that would read back as another number), or in full precision.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/field_list.h"

namespace orva::data {

// The shortest text that reads back as exactly `value` (minus zero included), without a unit
// sign, so that other programs read it as a number. Angles are written without an exponent,
// which the angle parser would take for a hemisphere letter. Empty for the undefined value.
std::string ExactNumberText(double value, bool angle);
// A number text that the parser refuses only for being longer than 63 characters (a fixed
// number of 1e61 or more, as the display format writes it): its value; false when it is none.
bool ParseLongNumber(std::string_view text, double& value);

// Writes the number cells of records into text and keeps count of what the display format
// rounded: a text that reads back as another number. A defined value the display format
// cannot show at all is written in full precision rather than as nothing.
class FileNumbers {
public:
    explicit FileNumbers(bool exact = false) : exact_(exact) {}
    bool exact() const { return exact_; }
    // The text of cell (r, f) of a number field `def` holding `value` (the cell's value).
    void Text(const FieldDef& def, double value, int32_t r, int f, std::string& out);
    // Takes over the counts of cells written after all of these (records written in pieces).
    void Add(const FileNumbers& later);
    int64_t rounded() const { return rounded_; }
    int32_t firstRecord() const { return firstRecord_; }
    int firstField() const { return firstField_; }

private:
    bool exact_;
    int64_t rounded_ = 0;
    int32_t firstRecord_ = -1;
    int firstField_ = -1;
};

}  // namespace orva::data
