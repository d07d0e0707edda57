/*
 * Exercises per-field statistics at two levels: whole tables go through ComputeStatistics, which
 * fills one FieldStatistics per field, while the numeric edge cases feed a StatisticsAccumulator
 * directly with Add and then Finish. Results are checked as raw doubles and, where display
 * matters, through FormatStatisticsValue, which takes the field name as well as the value.
 * Expected figures come from small hand-worked sets, closed forms or a reference loop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/table_statistics.h"
#include "table_ops_util.h"

namespace orva::data {
namespace {

using test::MakeTable;

TEST(TableStatisticsTest, CountsExtremesMeanAndSampleDeviation) {
    auto t = MakeTable(
        {{"v", kInt}, {"none", kDouble}, {"t", kText}, {"one", kDouble}},
        {{"1", "", "3", ""}, {"2", "", "x", "7"}, {"3", "", "", ""}, {"4", "", "-1.5", ""}});
    TableStatistics s;
    common::NullProgress none;
    ASSERT_TRUE(ComputeStatistics(*t, s, none).ok());
    EXPECT_EQ(s.records, 4);
    ASSERT_EQ(s.fields.size(), 4u);
    const FieldStatistics& v = s.fields[0];
    EXPECT_EQ(v.name, "v");
    EXPECT_EQ(v.defined, 4);
    EXPECT_EQ(v.undefined, 0);
    EXPECT_EQ(FormatStatisticsValue(v.minimum, v.name), "1.000");
    EXPECT_EQ(FormatStatisticsValue(v.maximum, v.name), "4.000");
    EXPECT_EQ(FormatStatisticsValue(v.mean, v.name), "2.500");
    // Squared deviations from 2.5 are 2.25, 0.25, 0.25 and 2.25; their sum 5 over n - 1 = 3 gives
    // 1.667, whose root is 1.291.
    EXPECT_EQ(FormatStatisticsValue(v.stddev, v.name), "1.291");
    EXPECT_DOUBLE_EQ(v.sum, 10);
    EXPECT_DOUBLE_EQ(v.sumSquares, 30);

    const FieldStatistics& u = s.fields[1];
    EXPECT_EQ(u.defined, 0);
    EXPECT_EQ(u.undefined, 4);
    for (double x : {u.minimum, u.maximum, u.mean, u.stddev}) {
        // Plain equality works only because kUndefined is an ordinary value; a NaN would not equal
        // itself.
        EXPECT_EQ(x, kUndefined);
        EXPECT_EQ(FormatStatisticsValue(x, u.name), "");
    }
    // Text cells count by their numeric value.
    const FieldStatistics& txt = s.fields[2];
    // Only "3" and "-1.5" count: "x" and the empty cell are both undefined.
    EXPECT_EQ(txt.defined, 2);
    EXPECT_EQ(txt.undefined, 2);
    EXPECT_EQ(txt.minimum, -1.5);
    EXPECT_EQ(txt.maximum, 3);
    // One defined value: no deviation.
    const FieldStatistics& one = s.fields[3];
    EXPECT_EQ(one.defined, 1);
    EXPECT_EQ(one.mean, 7);
    // The sample formula divides by n - 1, which is zero here.
    EXPECT_EQ(one.stddev, kUndefined);
}

TEST(TableStatisticsTest, RangeProgressAndCancel) {
    auto t = MakeTable({{"v", kInt}}, {{"10"}, {"1"}, {"2"}, {"30"}});
    TableStatistics s;
    test::StopAt never(1 << 30);
    // Both bounds are inclusive: records 1 and 2 hold 1 and 2, so 10 and 30 stay out.
    ASSERT_TRUE(ComputeStatistics(*t, 1, 2, s, never).ok());
    EXPECT_EQ(never.total_, 1);  // last - first steps
    EXPECT_EQ(s.records, 2);
    EXPECT_EQ(s.fields[0].maximum, 2);
    test::StopAt stop(0);
    EXPECT_TRUE(ComputeStatistics(*t, s, stop).cancelled());
    common::NullProgress none;
    // A range past the last record, index 3, is refused rather than clamped.
    EXPECT_TRUE(ComputeStatistics(*t, 2, 9, s, none).failed());
}

TEST(TableStatisticsTest, LargeValuesWithASmallSpreadKeepTheirDeviation) {
    // The sum of squares alone loses every digit of the spread here.
    auto t = MakeTable({{"v", kDouble}}, {{"1000000001"}, {"1000000002"}, {"1000000003"}});
    TableStatistics s;
    common::NullProgress none;
    ASSERT_TRUE(ComputeStatistics(*t, s, none).ok());
    // The squares sum to about 3e18, where neighbouring doubles lie 512 apart, yet the squared
    // deviations total only 2.
    EXPECT_DOUBLE_EQ(s.fields[0].stddev, 1.0);
    EXPECT_DOUBLE_EQ(s.fields[0].mean, 1000000002.0);
}

TEST(TableStatisticsTest, DisplayRule) {
    struct Case {
        double v;
        const char* field;
        const char* shown;
    };
    // Size alone does not decide: -200000 stays fixed while 123456.5 turns exponential, with a
    // three-digit exponent. Coordinate names match in any case.
    const Case cases[] = {
        {100000, "depth", "100000.000"},       {-200000, "depth", "-200000.000"},
        {123456.5, "depth", "1.235e+005"},     {123456.5, "LATITUDE", "123456.500"},
        {123456.5, "Longitude", "123456.500"}, {1.2346, "depth", "1.235"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatStatisticsValue(c.v, c.field), c.shown) << c.v;
}

// Values whose squares overflow (or whose deviations underflow in them) against the exact
// mean and deviation, worked out in closed form from the doubles given.
TEST(TableStatisticsTest, ExtremeValuesAgreeWithExactArithmetic) {
    // Doubles end near 1.8e308: a² fits but three of them do not, b² overflows by itself, t²
    // underflows to zero, and h + h is already infinite.
    const double a = 1e154, b = 1e300, c = 2e300, t = 1e-300, u = 3e-300, h = 1e308;
    struct Case {
        std::vector<double> values;
        double mean, stddev;
    } cases[] = {
        // mean a/3; deviations 2a/3, 2a/3, -4a/3; variance (24a²/9) / 2 = 4a²/3
        {{a, a, -a}, a / 3, 2 * a / std::sqrt(3.0)},
        // variance (c - b)² / 2
        {{b, c}, (b + c) / 2, (c - b) / std::sqrt(2.0)},
        {{t, u}, (t + u) / 2, (u - t) / std::sqrt(2.0)},
        // The sum overflows: the mean comes from the deviations.
        {{h, h, h * 0.5}, h * (2.5 / 3), (h * 0.5) / std::sqrt(3.0)},
        {{1, 2, 3, 4}, 2.5, std::sqrt(5.0 / 3.0)},
    };
    for (const Case& k : cases) {
        StatisticsAccumulator acc;
        for (double v : k.values) acc.Add(v);
        FieldStatistics s;
        acc.Finish(s);
        // Ratios make the tolerance relative; an absolute 1e-12 would accept anything near 1e-300.
        EXPECT_NEAR(s.mean / k.mean, 1.0, 1e-12) << k.values[0];
        EXPECT_NEAR(s.stddev / k.stddev, 1.0, 1e-12) << k.values[0];
    }
}

// Scaling by powers of two changes no digit of ordinary data's results.
TEST(TableStatisticsTest, OrdinaryDataKeepsEveryBitOfItsResults) {
    std::vector<double> v;
    for (int i = 0; i < 1000; ++i) v.push_back(1e6 + std::sin(i) * 1234.5678 + i * 0.001);
    StatisticsAccumulator acc;
    // Deviations are taken from the first value, not the mean. For 1, 2, 3, 4, shifted is 6 and
    // squares 14, so 14 - 36 / 4 = 5.
    double sum = 0, shifted = 0, squares = 0;
    for (double x : v) {
        acc.Add(x);
        sum += x;
        shifted += x - v[0];
        squares += (x - v[0]) * (x - v[0]);
    }
    FieldStatistics s;
    acc.Finish(s);
    const double n = static_cast<double>(v.size());
    EXPECT_EQ(s.mean, sum / n);
    // Exact equality ties the accumulator to this rounding; an algebraically equal formula could
    // differ in the last bit.
    EXPECT_EQ(s.stddev, std::sqrt((squares - shifted * shifted / n) / (n - 1)));
}

}  // namespace
}  // namespace orva::data
