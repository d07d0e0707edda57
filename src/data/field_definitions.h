#pragma once
// Applying an edited list of field definitions to a table: names and tags change in place;
// new, removed or retyped fields rebuild the table, converting every value by the table's
// rules. Also the definitions of a new document and the list guessed from the data.

#include <string>
#include <vector>

#include "common/progress.h"
#include "data/data_operation.h"
#include "data/data_table.h"

namespace orva::data {

struct FieldEdit {
    FieldDef def;
    int source = -1;  // the source field the definition maps to, -1 for a new field
    bool operator==(const FieldEdit&) const = default;
};
using FieldEdits = std::vector<FieldEdit>;

// The table's fields, each mapped to itself.
FieldEdits InitialFieldEdits(const DataTable& table);
// The two definitions of a new document: LATITUDE and LONGITUDE, float, tag "Degrees",
// default display formats, new.
FieldEdits NewDocumentFieldEdits();

// Empty when the list can be applied to the table (1 to 32 valid, distinct names, each with a
// type, sources in range and used once); otherwise the reason.
std::string CheckFieldEdits(const DataTable* table, const FieldEdits& edits);
// Whether applying the list needs a new table (a new, removed or retyped field).
bool NeedsRebuild(const DataTable& table, const FieldEdits& edits);

struct FieldApplyResult : TableResult {
    // kDone without a table: the source table itself was changed (only names, tags or display
    // formats differed).
    bool inPlace = false;
    FieldApplyResult() = default;
    FieldApplyResult(TableResult r) : TableResult(std::move(r)) {}  // NOLINT
};

// Applies the definitions. A rebuild leaves the source unchanged (apart from the display
// formats of mapped fields, which the conversion to text uses) and hands back the new table;
// the progress then has one step per record.
FieldApplyResult ApplyFieldEdits(DataTable& source, FieldEdits edits, common::Progress& progress);
// A new empty table from definitions (all new).
TableResult CreateFromFieldEdits(FieldEdits edits);

// Definitions guessed from the data: every text field whose non-empty cells all parse as
// numbers becomes int, long or double (the narrowest that holds each value exactly; the
// latitude and longitude fields double); other fields stay as they are. The progress has
// one step per record.
OpResult InferFieldEdits(DataTable& table, FieldEdits& out, common::Progress& progress);
// The names of the fields of a delimited text file that InferFieldEdits would make numbers,
// judged by the records within its first `bytes` (what opening it proposes); empty when the
// file cannot be read so.
std::vector<std::string> ProposedNumberFields(const std::string& path, const TextFormat& format,
                                              int64_t bytes);

}  // namespace orva::data
