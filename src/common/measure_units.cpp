// Measurement units of lengths shown to the user: inches or centimetres.

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <string>

#include "common/display_format.h"
#include "common/ini_file.h"
#include "common/measure_units.h"
#include "common/settings.h"

namespace orva::common {
namespace {

// The locale name that decides LC_MEASUREMENT, as the C library would pick it.
std::string MeasurementLocaleName() {
    for (const char* var : {"LC_ALL", "LC_MEASUREMENT", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return {};
}

// Countries that measure in inches, by their two-letter code.
bool InchTerritory(std::string_view territory) {
    return territory == "US" || territory == "LR" || territory == "MM";
}

}  // namespace

int MeasureSystemOfLocale(std::string_view localeName) {
    std::string name(localeName);
    if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return 1;
#ifdef _NL_MEASUREMENT_MEASUREMENT
    if (locale_t loc = ::newlocale(LC_MEASUREMENT_MASK, name.c_str(), nullptr)) {
        const char* m = ::nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, loc);
        int system = (m && (m[0] == 1 || m[0] == 2)) ? m[0] : 0;
        ::freelocale(loc);
        if (system != 0) return system == 2 ? 1 : 0;
    }
#endif
    // The locale is not installed: judge by the country in "language_COUNTRY.codeset@mod".
    size_t under = name.find('_');
    if (under == std::string::npos) return 1;
    std::string territory = name.substr(under + 1);
    size_t end = territory.find_first_of(".@");
    if (end != std::string::npos) territory.resize(end);
    if (territory.empty()) return 1;
    return InchTerritory(territory) ? 1 : 0;
}

int ReadMeasureSystem() {
    auto text = ReadSettingIn("Intl", "iMeasure");
    if (text && !text->empty()) {
        double v = 0;
        if (ParseValue(*text, kFmtFixed, v) == 0) return v == 1.0 ? 1 : 0;
    }
    // The locale does not change while the program runs.
    static const int fromLocale = MeasureSystemOfLocale(MeasurementLocaleName());
    return fromLocale;
}

const char* UnitShortName() {
    return ReadMeasureSystem() == 1 ? "in" : "cm";
}

const char* UnitLongName() {
    return ReadMeasureSystem() == 1 ? "inches" : "centimetres";
}

double ToInches(double value) {
    return ReadMeasureSystem() == 1 ? value : value / 2.54;
}

double FromInches(double value) {
    return ReadMeasureSystem() == 1 ? value : value * 2.54;
}

}  // namespace orva::common
