/*
 * Gathers per-field counts, sums and extremes in one pass over the records, with one accumulator
 * per field, and turns them into statistics once the pass is over. The range form of
 * ComputeStatistics does the work. The whole-table form answers for an empty table itself and
 * otherwise passes on the full range. FormatStatisticsValue stands apart and only turns a finished
 * value into text.
 */
#include "data/table_statistics.h"

#include <cmath>

#include "common/display_format.h"
#include "data/data_defaults.h"

namespace orva::data {

void StatisticsAccumulator::Add(double x) {
    if (x == kUndefined) {
        ++undefined_;
        return;
    }
    // The first defined value seeds both extremes and fixes the shift, which must not change
    // afterwards because the shifted sums depend on it.
    if (defined_ == 0) {
        min_ = max_ = x;
        shift_ = x;
    } else {
        if (x < min_) min_ = x;
        if (x > max_) max_ = x;
    }
    sum_ += x;
    sumSquares_ += x * x;
    double d = x - shift_;
    shiftedSum_ += d;
    shiftedSquares_ += d * d;
    ++defined_;
}

void StatisticsAccumulator::Finish(FieldStatistics& out) const {
    out.defined = defined_;
    out.undefined = undefined_;
    out.sum = sum_;
    out.sumSquares = sumSquares_;
    // Set before the early return, so a field without defined values reports undefined rather than
    // zero.
    out.minimum = out.maximum = out.mean = out.stddev = kUndefined;
    if (defined_ == 0) return;
    double n = defined_;
    out.minimum = min_;
    out.maximum = max_;
    out.mean = sum_ / n;
    // The deviation is taken about the first value, so large values with a small spread keep
    // their digits.
    // With one value the deviation is 0 / 0: shown empty.
    if (defined_ > 1) {
        // For 1000001 and 1000003 the shifted values are 0 and 2, so v = (4 - 2 * 2 / 2) / 1 = 2.
        // Rounding can push v slightly below zero for nearly equal values; the test below then
        // gives 0 instead of a NaN.
        double v = (shiftedSquares_ - shiftedSum_ * shiftedSum_ / n) / (n - 1);
        out.stddev = v > 0 ? std::sqrt(v) : 0.0;
    }
}

OpResult ComputeStatistics(DataTable& table, int32_t first, int32_t last, TableStatistics& out,
                           common::Progress& progress) {
    // Cleared first and filled only after the loop, so a failed or cancelled run leaves an empty
    // result.
    out = {};
    if (table.fieldCount() < 1) return OpResult::Failed("the table has no fields");
    if (first < 0 || last >= table.recordCount() || first > last)
        return OpResult::Failed("no such records");
    const int nf = table.fieldCount();
    std::vector<StatisticsAccumulator> acc(static_cast<size_t>(nf));
    progress.restart(static_cast<int64_t>(last) - first);
    for (int32_t r = first; r <= last; ++r) {
        if ((r - first) % kProgressStride == 0 && !progress.step(r - first))
            return OpResult::Cancelled();
        for (int f = 0; f < nf; ++f) {
            double x;
            // A cell that cannot be read is left out of the counts.
            if (table.getNumber(r, f, x)) acc[static_cast<size_t>(f)].Add(x);
        }
    }
    progress.step(static_cast<int64_t>(last) - first);
    out.records = last - first + 1;
    out.fields.resize(static_cast<size_t>(nf));
    for (int f = 0; f < nf; ++f) {
        FieldStatistics& s = out.fields[static_cast<size_t>(f)];
        s.name = table.fields()[f].name;
        acc[static_cast<size_t>(f)].Finish(s);
    }
    return OpResult::Done();
}

OpResult ComputeStatistics(DataTable& table, TableStatistics& out, common::Progress& progress) {
    // The range form would refuse this table, since last would be -1; here it succeeds with zero
    // counts and undefined values.
    if (table.recordCount() == 0) {
        out = {};
        for (int f = 0; f < table.fieldCount(); ++f)
            out.fields.push_back(FieldStatistics{table.fields()[f].name});
        return table.fieldCount() > 0 ? OpResult::Done()
                                      : OpResult::Failed("the table has no fields");
    }
    return ComputeStatistics(table, 0, table.recordCount() - 1, out, progress);
}

std::string FormatStatisticsValue(double value, std::string_view fieldName) {
    if (value == kUndefined) return {};
    // Exactly 100000 still shows in plain form.
    bool scientific = value > 100000 && !IsLatitudeName(fieldName) && !IsLongitudeName(fieldName);
    std::string out;
    if (common::FormatNumber(value, out, 15, 3, scientific ? int{common::kFmtScientific} : 0) != 0)
        out.clear();
    return out;
}

}  // namespace orva::data
