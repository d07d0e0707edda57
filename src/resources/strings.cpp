/*
 * Finds texts by number: the included lists form one array, which is copied and sorted by id on
 * the first lookup and searched by halving from then on.
 */
#include "resources/strings.h"

#include <algorithm>
#include <array>
#include <vector>

namespace orva::res {
namespace {

struct Entry {
    int id;
    const char* text;
};

// One include file per subsystem keeps the table's owners apart.
const Entry kEntries[] = {
#include "resources/strings_common.inc"
#include "resources/strings_shell.inc"
#include "resources/strings_data.inc"
#include "resources/strings_dataui.inc"
#include "resources/strings_geo.inc"
#include "resources/strings_map.inc"
#include "resources/strings_plix.inc"
#include "resources/strings_contour.inc"
#include "resources/strings_safety.inc"
#include "resources/strings_plot.inc"
};

const std::vector<Entry>& Sorted() {
    static const std::vector<Entry> table = [] {
        std::vector<Entry> v(std::begin(kEntries), std::end(kEntries));
        // The stable sort keeps equal ids in include order and lower_bound lands on the first of
        // them, so the earlier entry wins for a duplicate id.
        std::stable_sort(v.begin(), v.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
        return v;
    }();
    return table;
}

}  // namespace

const char* String(int id) {
    const auto& table = Sorted();
    auto it = std::lower_bound(table.begin(), table.end(), id,
                               [](const Entry& e, int key) { return e.id < key; });
    return (it != table.end() && it->id == id) ? it->text : "";
}

std::string FilterString(int id) {
    std::string s = String(id);
    // The NULs count towards the length: "a|b" stays 3 long, but read as a C string it ends after
    // "a".
    std::replace(s.begin(), s.end(), '|', '\0');
    return s;
}

}  // namespace orva::res
