#pragma once
// The measurement system a locale implies, for the default of ReadMeasureSystem.

#include <string_view>

namespace orva::common {

// 1 (inches) or 0 (centimetres) for a locale name such as "en_US.UTF-8" or "de_DE"; an empty,
// "C" or "POSIX" name, or one without a country, answers 1.
int MeasureSystemOfLocale(std::string_view localeName);

}  // namespace orva::common
