/*
 * Keeps the typed values an algorithm reads and writes, and forces each stored number into what
 * its type can hold. Fields have to be added before variables, because clearVariables cuts the
 * list back to the fields_ count and leaves the fields at their indexes. Both kinds go through
 * Add, which sets the name-based latitude and longitude flags that Store later obeys.
 */
#include "plix/symbol_table.h"

#include <cmath>

#include "data/data_defaults.h"
#include "data/field_list.h"
#include "projection/projection.h"

namespace orva::plix {
namespace {

// The algorithm's own limits per type (tighter than a table cell's for int and long: the
// lowest limit is the type's undefined marker, so a value clamped there reads as undefined).
struct Limits {
    double lowest, highest, marker;
};
// Indexed by type; entry 0 serves any type outside 1 to 4. The float marker goes through float so
// that it compares equal to a value Store has rounded to single precision.
constexpr Limits kLimits[5] = {
    {-1e300, 1e300, kUndefined},
    {-32767.0, 32767.0, -32767.0},
    {-2147483647.0, 2147483647.0, -2147483647.0},
    {-1e30, 1e30, static_cast<double>(-1e38f)},
    {-1e300, 1e300, kUndefined},
};

}  // namespace

int TypeSize(int type) {
    switch (type) {
        case kTypeInt:
            return 2;
        case kTypeLong:
        case kTypeFloat:
            return 4;
        default:
            return 8;
    }
}

void Symbol::Store(double v) {
    // Set before the undefined check, so storing an undefined value still counts as an assignment.
    // The old value stays in place, but Read no longer returns it.
    assigned = true;
    if (v == kUndefined || std::isnan(v)) {
        defined = false;
        return;
    }
    const Limits& lim = kLimits[type >= 1 && type <= 4 ? type : 0];
    if (latitude) {
        geo::LatLon p{v, 0.0};
        geo::NormalizeLatLon(p);
        v = p.lat;
    } else if (longitude) {
        v = geo::NormalizeLongitude(v);
    } else if (v < lim.lowest) {
        v = lim.lowest;
    } else if (v > lim.highest) {
        v = lim.highest;
    }
    switch (type) {
        case kTypeInt:
        case kTypeLong:
            // A normalised longitude fits either type, so the conversion cannot fault.
            v = std::trunc(v);
            break;
        case kTypeFloat:
            v = static_cast<double>(static_cast<float>(v));
            break;
        default:
            break;
    }
    // Checked after clamping and truncation: -40000 stored in an int is clamped to -32767, which
    // is the marker, so the symbol becomes undefined.
    if (!std::isfinite(v) || v == lim.marker) {
        defined = false;
        return;
    }
    value = v;
    defined = true;
}

int SymbolTable::find(std::string_view name) const {
    for (size_t i = 0; i < symbols_.size(); ++i)
        if (data::SameName(symbols_[i].name, name)) return static_cast<int>(i);
    return -1;
}

int SymbolTable::Add(std::string_view name, int type, bool local, bool field) {
    if (count() >= kMaxSymbols) return -1;
    Symbol s;
    s.name = std::string(name);
    s.type = type;
    s.size = TypeSize(type);
    s.local = local;
    s.field = field;
    s.latitude = data::IsLatitudeName(name);
    s.longitude = data::IsLongitudeName(name);
    symbols_.push_back(std::move(s));
    return count() - 1;
}

int SymbolTable::addField(std::string_view name, int fieldType) {
    if (fields_ != count()) return -1;
    int type = fieldType >= kTypeInt && fieldType <= kTypeDouble ? fieldType : kTypeDouble;
    int i = Add(name, type, false, true);
    if (i >= 0) fields_ = count();
    return i;
}

int SymbolTable::addVariable(std::string_view name, int type, bool local) {
    // A working variable is double whatever type was passed.
    return Add(name, local ? kTypeDouble : type, local, false);
}

void SymbolTable::clearVariables() {
    symbols_.resize(static_cast<size_t>(fields_));
}

}  // namespace orva::plix
