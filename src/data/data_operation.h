#pragma once
// What the table operations (sort, statistics, merge, field rebuild, paste) share: an outcome
// that tells a cancel apart from a failure, a result table handed back to the caller, and the
// copy of one record between tables.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "common/progress.h"
#include "data/data_table.h"

namespace orva::data {

enum class OpStatus {
    kDone,
    kCancelled,  // the user stopped the work; nothing was changed
    kFailed,     // `error` says why; nothing was changed
};

struct OpResult {
    OpStatus status = OpStatus::kDone;
    std::string error;  // the reason of a failure

    bool ok() const { return status == OpStatus::kDone; }
    bool cancelled() const { return status == OpStatus::kCancelled; }
    bool failed() const { return status == OpStatus::kFailed; }
    static OpResult Done() { return {}; }
    static OpResult Cancelled() { return {OpStatus::kCancelled, {}}; }
    static OpResult Failed(std::string why) { return {OpStatus::kFailed, std::move(why)}; }
};

// An operation that builds a new table: `table` is set exactly when the status is kDone. The
// source table is never changed.
struct TableResult : OpResult {
    std::unique_ptr<DataTable> table;

    TableResult() = default;
    TableResult(OpResult r) : OpResult(std::move(r)) {}  // NOLINT: an outcome without a table
    explicit TableResult(std::unique_ptr<DataTable> t) : table(std::move(t)) {}
};

// Copies record `from` of `source` to record `to` of `destination` (which may be its record
// count: the record is appended), field by field for the fields both have in the same places.
// Text fields travel as text, other fields as numbers, so the destination's rules convert
// them. `scratch` is reused text room. False with the reason in `why`.
bool CopyRecord(DataTable& source, int32_t from, DataTable& destination, int32_t to,
                std::string& scratch, std::string& why);

// Steps of `Progress` reported every this many records (and at the end), so that asking the
// user costs nothing beside the work.
inline constexpr int32_t kProgressStride = 1024;

}  // namespace orva::data
