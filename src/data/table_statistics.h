#pragma once
// The statistics of a table in one pass: per field the defined and undefined counts, minimum,
// maximum, mean and sample standard deviation, and how the Statistics dialog shows them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/progress.h"
#include "data/data_operation.h"
#include "data/data_table.h"

namespace orva::data {

struct FieldStatistics {
    std::string name;
    int32_t defined = 0;
    int32_t undefined = 0;
    double sum = 0;         // of the defined values
    double sumSquares = 0;  // of their squares
    // kUndefined when the field has no defined value; the standard deviation also with one.
    double minimum = kUndefined;
    double maximum = kUndefined;
    double mean = kUndefined;
    double stddev = kUndefined;
};

struct TableStatistics {
    std::vector<FieldStatistics> fields;  // in field order
    int32_t records = 0;                  // records processed
};

// Adds one value at a time to a field's result; Finish computes the mean and deviation. The
// deviation is taken about the first value, so large values with a small spread keep their
// digits, and its sums are kept scaled by a power of two small enough that no square
// overflows, so it is right for every finite value.
class StatisticsAccumulator {
public:
    void Add(double x);
    // Fills the counts and values of `out` (the name is left alone).
    void Finish(FieldStatistics& out) const;

private:
    // Sets the scale for a deviation of 2^exponent, or lowers it when that one would come
    // out too large.
    void Rescale(int exponent);
    int32_t defined_ = 0, undefined_ = 0;
    double sum_ = 0, sumSquares_ = 0, min_ = 0, max_ = 0;
    double shift_ = 0, shiftedSum_ = 0, shiftedSquares_ = 0;
    int scale_ = 0;  // the shifted sums are of (x - shift) * 2^scale
    bool scaled_ = false;
};

// Records first..last (inclusive) of the table; the progress has last - first steps.
OpResult ComputeStatistics(DataTable& table, int32_t first, int32_t last, TableStatistics& out,
                           common::Progress& progress);
// Every record of the table.
OpResult ComputeStatistics(DataTable& table, TableStatistics& out, common::Progress& progress);

// A value as the Statistics dialog shows it: 15 characters at most, 3 decimals, scientific
// above 100000 unless the field is the latitude or longitude field; empty for kUndefined.
std::string FormatStatisticsValue(double value, std::string_view fieldName);

}  // namespace orva::data
