#include "data/table_statistics.h"

#include <algorithm>
#include <cmath>

#include "common/display_format.h"
#include "data/data_defaults.h"

namespace orva::data {

namespace {
// The first deviation is scaled near 2^400 and none beyond 2^479: a square stays below 2^958
// and a sum of 2^31 of them below 2^989, far from overflow, and tiny deviations no longer
// vanish in their squares. Powers of two scale exactly, so the results are those of the sums
// unscaled wherever those neither overflow nor underflow.
constexpr int kTargetExponent = 400, kMostExponent = 479;
}  // namespace

void StatisticsAccumulator::Rescale(int exponent) {
    const int wanted = kTargetExponent - exponent;
    if (scaled_ && exponent + scale_ <= kMostExponent) return;
    if (scaled_) {
        // The tiniest squares may no longer count beside the new deviations.
        shiftedSum_ = std::ldexp(shiftedSum_, wanted - scale_);
        shiftedSquares_ = std::ldexp(shiftedSquares_, 2 * (wanted - scale_));
    }
    scale_ = wanted;
    scaled_ = true;
}

void StatisticsAccumulator::Add(double x) {
    if (x == kUndefined) {
        ++undefined_;
        return;
    }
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
    int half = 0;  // a deviation beyond the doubles is taken in halves
    if (!std::isfinite(d)) {
        d = x * 0.5 - shift_ * 0.5;
        half = 1;
    }
    if (d != 0) {
        Rescale(std::ilogb(d) + half);
        d = std::ldexp(d, scale_ + half);
    }
    shiftedSum_ += d;
    shiftedSquares_ += d * d;
    ++defined_;
}

void StatisticsAccumulator::Finish(FieldStatistics& out) const {
    out.defined = defined_;
    out.undefined = undefined_;
    out.sum = sum_;
    out.sumSquares = sumSquares_;
    out.minimum = out.maximum = out.mean = out.stddev = kUndefined;
    if (defined_ == 0) return;
    double n = defined_;
    out.minimum = min_;
    out.maximum = max_;
    out.mean = sum_ / n;
    // A sum beyond the doubles: the mean from the shifted sum instead.
    if (!std::isfinite(out.mean)) out.mean = shift_ + std::ldexp(shiftedSum_ / n, -scale_);
    // The deviation is taken about the first value, so large values with a small spread keep
    // their digits.
    // With one value the deviation is 0 / 0: shown empty.
    if (defined_ > 1) {
        double v = (shiftedSquares_ - shiftedSum_ * shiftedSum_ / n) / (n - 1);
        out.stddev = v > 0 ? std::ldexp(std::sqrt(v), -scale_) : 0.0;
    }
}

OpResult ComputeStatistics(DataTable& table, int32_t first, int32_t last, TableStatistics& out,
                           common::Progress& progress) {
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
            // A table that cannot be read has no statistics: counts without the values that
            // failed would look complete.
            if (!table.getNumber(r, f, x)) return OpResult::Failed(table.lastError());
            acc[static_cast<size_t>(f)].Add(x);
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
