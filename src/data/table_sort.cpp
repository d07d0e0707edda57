#include "data/table_sort.h"

#include <cstring>

#include "common/sorter.h"

namespace orva::data {

int CompareSortElements(const void* a, const void* b, void* context) {
    const auto& keys = *static_cast<const SortKeys*>(context);
    const auto* pa = static_cast<const unsigned char*>(a) + 4;
    const auto* pb = static_cast<const unsigned char*>(b) + 4;
    for (const SortKey& k : keys) {
        double x, y;
        std::memcpy(&x, pa, 8);
        std::memcpy(&y, pb, 8);
        pa += 8;
        pb += 8;
        if (y > x) return k.ascending ? common::kSortBefore : common::kSortAfter;
        if (y < x) return k.ascending ? common::kSortAfter : common::kSortBefore;
    }
    return common::kSortEqual;
}

std::string CheckSortKeys(const DataTable& table, const SortKeys& keys) {
    if (keys.empty()) return "no sort key was given";
    if (static_cast<int>(keys.size()) > table.fieldCount()) return "more keys than fields";
    std::vector<bool> used(static_cast<size_t>(table.fieldCount()), false);
    for (const SortKey& k : keys) {
        if (k.field < 0 || k.field >= table.fieldCount()) return "a sort key names no field";
        if (used[static_cast<size_t>(k.field)])
            return "the field " + table.fields()[k.field].name + " is a key twice";
        used[static_cast<size_t>(k.field)] = true;
    }
    return {};
}

namespace {

// Owns a sorter and its temporary file.
struct SorterHandle {
    common::Sorter* s = nullptr;
    ~SorterHandle() {
        if (s) common::SorterDestroy(s, true);
    }
};

std::string SorterFailure(const char* what) {
    int code = common::SorterLastError();
    return std::string("the sorter cannot ") + what + " (error " + std::to_string(code) + ")";
}

}  // namespace

OpResult SortInto(DataTable& source, DataTable& destination, const SortKeys& keys,
                  common::Progress& progress, std::size_t bufferBytes) {
    if (source.fieldCount() < 1) return OpResult::Failed("the table has no fields");
    if (std::string why = CheckSortKeys(source, keys); !why.empty()) return OpResult::Failed(why);
    if (destination.recordCount() != 0 || destination.fieldCount() < source.fieldCount())
        return OpResult::Failed("the destination table does not suit the sort");
    for (int f = 0; f < source.fieldCount(); ++f)
        if (destination.fieldType(f) != source.fieldType(f))
            return OpResult::Failed("the destination table does not suit the sort");

    const int32_t n = source.recordCount();
    const int size = SortElementSize(static_cast<int>(keys.size()));
    SortKeys context = keys;
    SorterHandle sorter;
    sorter.s = common::SorterCreate({}, 0, size, CompareSortElements, &context, bufferBytes);
    if (!sorter.s) return OpResult::Failed(SorterFailure("start"));

    progress.restart(2 * static_cast<int64_t>(n));
    std::vector<unsigned char> element(static_cast<size_t>(size));
    for (int32_t r = 0; r < n; ++r) {
        if (r % kProgressStride == 0 && !progress.step(r)) return OpResult::Cancelled();
        uint32_t rec = static_cast<uint32_t>(r);
        std::memcpy(element.data(), &rec, 4);
        for (size_t k = 0; k < keys.size(); ++k) {
            double v;
            if (!source.getNumber(r, keys[k].field, v)) return OpResult::Failed(source.lastError());
            std::memcpy(element.data() + 4 + 8 * k, &v, 8);
        }
        if (!common::SorterAdd(sorter.s, element.data()))
            return OpResult::Failed(SorterFailure("take a record"));
    }
    std::string scratch, why;
    for (int32_t i = 0; i < n; ++i) {
        if (i % kProgressStride == 0 && !progress.step(static_cast<int64_t>(n) + i))
            return OpResult::Cancelled();
        if (!common::SorterGet(sorter.s, i, element.data()))
            return OpResult::Failed(SorterFailure("sort the records"));
        uint32_t rec;
        std::memcpy(&rec, element.data(), 4);
        if (rec >= static_cast<uint32_t>(n)) return OpResult::Failed("the sorter lost a record");
        if (!CopyRecord(source, static_cast<int32_t>(rec), destination, i, scratch, why))
            return OpResult::Failed(why);
    }
    progress.step(2 * static_cast<int64_t>(n));
    return OpResult::Done();
}

TableResult SortTable(DataTable& source, const SortKeys& keys, common::Progress& progress,
                      std::size_t bufferBytes) {
    auto table = DataTable::createLike(source);
    if (!table) return OpResult::Failed("the table has no fields");
    TableResult result = SortInto(source, *table, keys, progress, bufferBytes);
    if (result.ok()) result.table = std::move(table);
    return result;
}

std::optional<SortKeys> LatLonKeys(const DataTable& table) {
    int lat = table.latitudeField(), lon = table.longitudeField();
    if (lat < 0 || lon < 0) return std::nullopt;
    return SortKeys{{lat, true}, {lon, true}};
}

TableResult SortByLatLon(DataTable& source, common::Progress& progress) {
    auto keys = LatLonKeys(source);
    if (!keys) return OpResult::Failed("the table has no latitude or no longitude field");
    return SortTable(source, *keys, progress);
}

std::optional<SortKey> ParseSortKey(const DataTable& table, const std::string& text,
                                    std::string& why) {
    SortKey key;
    std::string name = text;
    size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        std::string dir = text.substr(colon + 1);
        name = text.substr(0, colon);
        if (SameName(dir, "asc") || SameName(dir, "ascending")) {
            key.ascending = true;
        } else if (SameName(dir, "desc") || SameName(dir, "descending")) {
            key.ascending = false;
        } else {
            why = "a key ends in :asc or :desc, not :" + dir;
            return std::nullopt;
        }
    }
    key.field = table.findField(name);
    if (key.field < 0) {
        why = "no field named " + name;
        return std::nullopt;
    }
    return key;
}

}  // namespace orva::data
