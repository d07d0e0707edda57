#pragma once
// JSON pieces for the commands that print one JSON object.

#include <string>
#include <string_view>

namespace orva::batch {

// A JSON string literal of UTF-8 text (bytes that are not UTF-8 are read as code page 1252).
std::string JsonString(std::string_view text);
// A JSON number, or null when the value is not finite.
std::string JsonNumber(double value);

}  // namespace orva::batch
