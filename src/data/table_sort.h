#pragma once
// Sorting a table on one or more keys into a new table, through the external record sorter:
// only the record numbers and key values are sorted; each record is then copied once, in rank
// order. Undefined values sort first ascending and last descending; text keys order by their
// numeric value (text that is no number counts as undefined) unless they are alphabetical.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/progress.h"
#include "common/sorter.h"
#include "data/data_operation.h"
#include "data/data_table.h"

namespace orva::data {

struct SortKey {
    int field = 0;
    bool ascending = true;
    // Alphabetical: the key's text compared as text, letter case folded, by the locale's
    // collation (TextCollator); an empty text is undefined. Otherwise by the numeric value.
    bool text = false;
    bool operator==(const SortKey&) const = default;
};
using SortKeys = std::vector<SortKey>;

// Bytes of a sort element: the 32-bit record number (the top bit is kept for the copy: the
// record's line can be copied as it is), then 8 bytes per key.
inline int SortElementSize(int keyCount) {
    return 4 + 8 * keyCount;
}
// Bytes of a text key in an element: a mark (0 undefined, 1 defined) and the start of the
// text's collation key, zero-padded. Texts whose keys agree that far are equal.
inline constexpr int kTextKeyBytes = 256;
// The same for these keys: 8 bytes a number key, kTextKeyBytes a text key and, with a text
// key among them, 8 more with the record number, so that equal texts keep their order.
int SortElementSize(const SortKeys& keys);
// Where key j begins in an element of these keys.
int SortKeyOffset(const SortKeys& keys, int j);
// Puts key `j` of an element: the value in a form whose bytes, read as a big-endian unsigned
// number, order as the key orders its values (descending keys inverted). Zero and minus zero
// are one value; so are "not a number" and the undefined value.
void PutSortKey(void* element, int j, double value, bool ascending);
// The same at a byte offset of the element.
void PutSortKeyAt(void* element, int offset, double value, bool ascending);
// Puts a text key (its collation key; empty for the undefined text) at a byte offset.
void PutTextSortKey(void* element, int offset, std::string_view collationKey, bool ascending);
// Puts the record number after the keys when they need it (see SortElementSize).
void PutSortTieBreak(void* element, const SortKeys& keys, uint32_t record);
// The key comparison of two sort elements; `context` points to the SortKeys. Answers the
// sorter's kSortBefore, kSortEqual or kSortAfter (the record numbers are not compared).
int CompareSortElements(const void* a, const void* b, void* context);

// Empty when the keys suit the table (at least one, each a field of it, at most one per
// field); otherwise the reason.
std::string CheckSortKeys(const DataTable& table, const SortKeys& keys);

// Sorts every record of `source` into `destination`, which must be empty and whose first
// fields are the source's fields (the same types); other destination fields stay undefined.
// The progress has 2n steps: n to collect the keys, n to copy the records. The sorter holds
// at most `bufferBytes` of elements in memory. `copied`, when given, is called once a record
// is in the destination, with its rank there and its number in the source, on the copying
// thread (the destination's last record is still at hand: changing it costs no second read);
// false fails the sort with the destination's error.
using CopiedRecord = std::function<bool(int32_t rank, int32_t record)>;
OpResult SortInto(DataTable& source, DataTable& destination, const SortKeys& keys,
                  common::Progress& progress,
                  std::size_t bufferBytes = common::kSorterDefaultBuffer,
                  const CopiedRecord& copied = {});
// Sorts `source` straight into a new file (MFD or delimited text, as `where` says) through the
// safe-save path, without a table in between: the target, which may be the source's own
// file, is replaced only when the sort succeeded. The progress is that of SortInto; `report`
// gets what the target's character set could not keep (records numbered as in the target).
OpResult SortToFile(DataTable& source, const SortKeys& keys, const FileSpec& where,
                    common::Progress& progress, SaveReport* report = nullptr,
                    std::size_t bufferBytes = common::kSorterDefaultBuffer);
// Sorts `source` into a new table with the same fields (createLike).
TableResult SortTable(DataTable& source, const SortKeys& keys, common::Progress& progress,
                      std::size_t bufferBytes = common::kSorterDefaultBuffer);

// The keys latitude, then longitude, both ascending; nullopt when either field is missing.
std::optional<SortKeys> LatLonKeys(const DataTable& table);
TableResult SortByLatLon(DataTable& source, common::Progress& progress);

// Parses "NAME", "NAME:asc" or "NAME:desc", each possibly followed by ":text" (alphabetical),
// against the table's field names (letter case ignored); nullopt with the reason in `why`.
std::optional<SortKey> ParseSortKey(const DataTable& table, const std::string& text,
                                    std::string& why);

}  // namespace orva::data
