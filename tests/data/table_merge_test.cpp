/*
 * Checks a merge that gives a record the weighted average of its own value and those of another
 * table's records within a radius. The first tests fix the parts of that calculation: the weight
 * for a relative distance, and the latitude and longitude window that narrows the search. The
 * later ones run whole merges, either on small tables with known answers or on seeded random
 * points, where the expected value comes from weighing the pairs without any window. Results come
 * back in latitude, longitude order, so the random tests find a record again by its position, not
 * its index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "data/table_merge.h"
#include "table_ops_util.h"

namespace orva::data {
namespace {

using test::Column;
using test::MakeTable;
using test::Numbers;

constexpr double kU = kUndefined;

TEST(TableMergeTest, WeightsAtTheirSamplePoints) {
    struct Case {
        // r is the distance divided by the merge radius, so 1 is the edge of the circle; w is the
        // expected weight, 100 at most.
        int method;
        double r, w;
    };
    // The edge is exclusive: 0.99 still weighs 100 and 1 weighs 0. Very small distances weigh a
    // full 100, so linear 0.005 is not 99.5 and Shepard 0.001 is not 1000. The Shepard values lie
    // on two curves, 1 / 0.25 = 4 near the centre and 27/4 * (1 - 0.5)^2 = 1.6875 further out. An
    // unknown method, a negative ratio and NAN weigh 0.
    const Case cases[] = {
        {kMergeEqual, 0, 100},
        {kMergeEqual, 0.99, 100},
        {kMergeEqual, 1, 0},
        {kMergeEqual, -0.1, 0},
        {kMergeLinear, 0.5, 50},
        {kMergeLinear, 0.005, 100},
        {kMergeGaussian, 0.5, 100 * std::exp(-0.125)},
        {kMergeShepard, 0.25, 4},
        {kMergeShepard, 0.5, 1.6875},
        {kMergeShepard, 0.001, 100},
        {kMergeShepard, 1, 0},
        {7, 0.5, 0},
        {kMergeLinear, NAN, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(MergeWeight(c.method, c.r), c.w, 1e-12) << c.method << " at " << c.r;
    // A written-out number checks the Gaussian without relying on the same exp expression as the
    // table above.
    EXPECT_NEAR(MergeWeight(kMergeGaussian, 0.5), 88.2497, 1e-4);
}

// Arguments are latitude, longitude, latitude, longitude in degrees, and the result is in radians.
// The ten metre case runs along the parallel at 45 degrees, so its step in longitude is divided by
// cos(45 degrees).
TEST(TableMergeTest, DistancesAndWindows) {
    EXPECT_DOUBLE_EQ(AngularDistance(0, 0, 0, 90), M_PI / 2);
    EXPECT_DOUBLE_EQ(AngularDistance(10, 20, 10, 20), 0);
    EXPECT_DOUBLE_EQ(AngularDistance(90, 0, -90, 0), M_PI);
    EXPECT_DOUBLE_EQ(AngularDistance(0, -90, 0, 90), M_PI);
    // Ten metres stay ten metres.
    EXPECT_NEAR(
        AngularDistance(45, 7, 45, 7 + 0.01 / (6367.65 * std::cos(M_PI / 4)) * kDegreesPerRadian) /
            kRadiansPerKm,
        0.01, 1e-6);

    // The radius as an angle: 50 km is about 0.00785 radians, or 0.45 degrees, which is the half
    // height of the windows below.
    double a = 50 * kRadiansPerKm, h = a * kDegreesPerRadian;
    LongitudeHalfWidth hw(a);
    // One window is reused for all the calls, so each call has to set every member again; wraps,
    // for instance, goes from true to false further down.
    MergeWindow w;
    // Near the pole every longitude is inside.
    ASSERT_TRUE(ComputeMergeWindow(89.9, 10, h, hw, w));
    // 89.9 + 0.45 would pass the pole, so the upper limit stops at 90.
    EXPECT_EQ(w.highLatitude, 90);
    EXPECT_TRUE(w.Contains(-170) && w.Contains(10) && w.Contains(180));
    ASSERT_TRUE(ComputeMergeWindow(-89.9, 10, h, hw, w));
    EXPECT_EQ(w.lowLatitude, -90);
    EXPECT_TRUE(w.Contains(-170));
    // Across the 180th meridian the window wraps.
    ASSERT_TRUE(ComputeMergeWindow(0, 179.9, h, hw, w));
    // 179.9 + 0.45 passes 180 and continues from -180 to about -179.65. Contains must then accept
    // longitudes above the low limit or below the high one, not between the two.
    EXPECT_TRUE(w.wraps);
    EXPECT_TRUE(w.Contains(-179.9) && w.Contains(179.8));
    EXPECT_FALSE(w.Contains(0) || w.Contains(179));
    ASSERT_TRUE(ComputeMergeWindow(10, 0, h, hw, w));
    EXPECT_FALSE(w.wraps);
    // Meridians converge towards the pole, so the half width is taken at 10 + h, the window's edge
    // nearest the pole. That gives about 0.46 degrees instead of 0.45, slightly more than the
    // circle needs, and no neighbour falls outside.
    EXPECT_NEAR(w.highLongitude,
                std::asin(std::sin(a) / std::cos((10 + h) * kRadiansPerDegree)) * kDegreesPerRadian,
                1e-9);
    EXPECT_FALSE(w.Contains(1));
}

// Threads and memory keep their defaults here; the tests that vary them call MergeTables directly.
TableResult Merge(DataTable& active, DataTable& other, double km, int method,
                  std::vector<int> fields) {
    common::NullProgress none;
    MergeParameters p;
    p.radiusKm = km;
    p.weighting = method;
    p.fields = std::move(fields);
    return MergeTables(active, other, p, none);
}

TEST(TableMergeTest, EqualWeightsAverageTheRecordAndItsNeighbours) {
    auto active = MakeTable({{"latitude", kDouble}, {"longitude", kDouble}, {"v", kDouble}},
                            {{"0", "0", "10"}, {"40", "40", ""}, {"60", "60", "5"}});
    auto other =
        MakeTable({{"LONGITUDE", kDouble}, {"v", kDouble}, {"LATITUDE", kDouble}, {"w", kInt}},
                  {{"0.1", "20", "0", "7"}, {"0", "30", "0.1", "9"}, {"5", "1000", "0", "1"}});
    // The field numbers are those of the other table: 1 is v, 3 is w. Fields pair up by name
    // whatever their place or letter case, so v goes into the active table's own v and w, which
    // has no partner, is appended.
    TableResult r = Merge(*active, *other, 50, kMergeEqual, {1, 3});
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.table->fieldCount(), 4);
    EXPECT_EQ(r.table->fields()[3].name, "w");
    EXPECT_EQ(r.table->fieldType(3), kInt);
    // (100*10 + 100*20 + 100*30) / 300; the new field is the plain average of the others;
    // records without neighbours keep their values (undefined for the new field).
    EXPECT_EQ(Numbers(*r.table, 2), (std::vector<double>{20, kU, 5}));
    // Only the records 0.1 degrees away (about 11 km) count, so w is (7 + 9) / 2 = 8; the one at
    // longitude 5 is far outside 50 km.
    EXPECT_EQ(Numbers(*r.table, 3), (std::vector<double>{8, kU, kU}));
    // Neither input changed.
    EXPECT_EQ(active->fieldCount(), 3);
    EXPECT_EQ(Numbers(*active, 2), (std::vector<double>{10, kU, 5}));
    EXPECT_EQ(Numbers(*other, 1), (std::vector<double>{20, 30, 1000}));
}

TEST(TableMergeTest, ARecordExactlyAtTheRadiusAddsNothing) {
    // The record's own value is undefined, so the result shows directly whether the neighbour
    // counted: undefined if not, 4 if so.
    auto active = MakeTable({{"latitude", kDouble}, {"longitude", kDouble}, {"v", kDouble}},
                            {{"0", "0", ""}});
    auto other = MakeTable({{"latitude", kDouble}, {"longitude", kDouble}, {"v", kDouble}},
                           {{"0", "0.3", "4"}});
    double d = AngularDistance(0, 0, 0, 0.3);
    // Dividing and multiplying back can miss a ratio of 1 by a rounding error. The loops move the
    // radius one representable double at a time, down while the ratio is below 1 and up while it
    // is above.
    double km = d / kRadiansPerKm;
    while (d / (km * kRadiansPerKm) < 1) km = std::nextafter(km, 0.0);
    while (d / (km * kRadiansPerKm) > 1) km = std::nextafter(km, 1e9);
    // The steps could jump over 1, and the case would then not test the edge at all.
    ASSERT_EQ(d / (km * kRadiansPerKm), 1.0);
    TableResult at = Merge(*active, *other, km, kMergeEqual, {2});
    ASSERT_TRUE(at.ok()) << at.error;
    EXPECT_EQ(Numbers(*at.table, 2)[0], kU);
    TableResult inside = Merge(*active, *other, km * 1.001, kMergeEqual, {2});
    ASSERT_TRUE(inside.ok()) << inside.error;
    EXPECT_EQ(Numbers(*inside.table, 2)[0], 4);
}

TEST(TableMergeTest, WindowsOverThePoleAcross180AndAtHighLatitudes) {
    auto active = MakeTable({{"latitude", kDouble}, {"longitude", kDouble}},
                            {{"89.9", "10"}, {"0", "179.9"}, {"80", "0"}, {"-89.95", "0"}});
    auto other = MakeTable({{"latitude", kDouble}, {"longitude", kDouble}, {"v", kDouble}},
                           {{"89.9", "-170", "1"},  // 0.2 degrees away over the pole
                            {"0", "-179.9", "2"},   // 0.2 degrees away across 180
                            {"80", "30", "3"},      // 5.2 degrees away at 80 N
                            {"-89.95", "180", "4"},
                            {"-10", "", "99"}});  // no position: never near anything
    // 667 km is about 6 degrees, so each active record reaches exactly one other record and the
    // result names it by its value. The active table has no v, so no value of its own joins the
    // average.
    TableResult r = Merge(*active, *other, 667, kMergeEqual, {2});
    ASSERT_TRUE(r.ok()) << r.error;
    // Ordered by latitude, then longitude.
    EXPECT_EQ(Numbers(*r.table, 0), (std::vector<double>{-89.95, 0, 80, 89.9}));
    EXPECT_EQ(Numbers(*r.table, 2), (std::vector<double>{4, 2, 3, 1}));
}

// A table of latitude, longitude and one value per point, the value its index.
std::unique_ptr<DataTable> PointTable(const std::vector<std::pair<double, double>>& points) {
    // Points are stored as doubles and not through cell texts, because the random tests look
    // records up by comparing positions with ==.
    auto t = MakeTable({{"latitude", kDouble}, {"longitude", kDouble}, {"v", kDouble}}, {});
    for (size_t i = 0; i < points.size(); ++i) {
        const auto r = static_cast<int32_t>(i);
        EXPECT_TRUE(t->setNumber(r, 0, points[i].first) && t->setNumber(r, 1, points[i].second) &&
                    t->setNumber(r, 2, static_cast<double>(i)))
            << t->lastError();
    }
    return t;
}

TEST(TableMergeTest, EveryRecordFindsTheNeighboursABruteForceSearchFinds) {
    // Points near and at both poles, and on both sides of 180 degrees, where the longitude
    // window is widest or wraps. The brute force weighs every pair.
    std::mt19937 rng(29);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng);
    };
    // Odd points go north and even ones south.
    auto nearPoles = [&](double degrees, int n) {
        std::vector<std::pair<double, double>> v;
        for (int i = 0; i < n; ++i) {
            const double lat = 90 - uniform(0, degrees);
            v.emplace_back(i % 2 ? lat : -lat, uniform(-180, 180));
        }
        // At a pole all longitudes are the same place, so these records are neighbours at distance
        // 0 however far apart their longitudes are.
        for (double lon : {-180.0, 0.0, 37.5, 180.0}) {
            v.emplace_back(90, lon);
            v.emplace_back(-90, lon);
        }
        return v;
    };
    // The remainders by 3 and by 2 are independent, so the equator and both high latitude bands
    // each get points on both sides of the meridian.
    auto across180 = [&](int n) {
        std::vector<std::pair<double, double>> v;
        for (int i = 0; i < n; ++i) {
            const double lat =
                i % 3 == 0 ? uniform(-1, 1) : (i % 3 == 1 ? uniform(70, 89) : -uniform(70, 89));
            const double lon = uniform(179.5, 180);
            v.emplace_back(lat, i % 2 ? lon : -lon);
        }
        // The same place written in two ways; each must find the other.
        v.emplace_back(0, 180);
        v.emplace_back(0, -180);
        return v;
    };
    struct Case {
        const char* what;
        double km;
        std::vector<std::pair<double, double>> active, other;
    };
    // At the poles the radius is a little smaller than the patch of points (50 km is 0.45 degrees
    // of 0.7), so some windows reach the pole and others stop short of it.
    const Case cases[] = {
        {"within 1 km of the poles", 0.7, nearPoles(0.009, 300), nearPoles(0.009, 600)},
        {"within 0.7 degrees of the poles", 50, nearPoles(0.7, 300), nearPoles(0.7, 900)},
        {"across 180 degrees", 30, across180(300), across180(600)},
    };
    for (const Case& c : cases) {
        auto active = PointTable(c.active);
        auto other = PointTable(c.other);
        TableResult r = Merge(*active, *other, c.km, kMergeLinear, {2});
        ASSERT_TRUE(r.ok()) << r.error;
        // The result is in latitude, longitude order; each record is found by its position.
        const std::vector<double> lats = Numbers(*r.table, 0), lons = Numbers(*r.table, 1),
                                  merged = Numbers(*r.table, 2);
        ASSERT_EQ(merged.size(), c.active.size());
        const double a = c.km * kRadiansPerKm;
        int withNeighbours = 0;
        for (size_t i = 0; i < merged.size(); ++i) {
            // The record's own value is its index in the active table.
            double sum = 0, weight = 0;
            bool found = false;
            // kU doubles as "not found". The lookup needs distinct positions in the active table,
            // as the last match wins.
            double own = kU;
            for (size_t k = 0; k < c.active.size(); ++k)
                if (c.active[k].first == lats[i] && c.active[k].second == lons[i]) own = double(k);
            ASSERT_NE(own, kU) << c.what;
            sum = 100 * own;  // the linear weight at distance 0
            weight = 100;
            // The expected value uses the same weight and distance functions as the tests above
            // check, so a difference here points to the search or the summing.
            for (size_t j = 0; j < c.other.size(); ++j) {
                const double w = MergeWeight(
                    kMergeLinear,
                    AngularDistance(lats[i], lons[i], c.other[j].first, c.other[j].second) / a);
                if (w == 0) continue;
                found = true;
                sum += w * double(j);
                weight += w;
            }
            withNeighbours += found;
            const double want = sum / weight;
            // The two sums may add their terms in a different order, so they agree only up to
            // rounding; the tolerance grows with the value.
            ASSERT_NEAR(merged[i], want, 1e-9 * (1 + std::fabs(want)))
                << c.what << ": the record at " << lats[i] << ", " << lons[i];
        }
        // Guards the data: if few records had neighbours, a search that missed them would hardly
        // show.
        EXPECT_GT(withNeighbours, static_cast<int>(merged.size()) / 2) << c.what;
    }
}

TEST(TableMergeTest, ManyRecordsGiveTheSameBytesWhateverTheThreadsAndTheMemory) {
    // More records than the search takes at once, packed so that every window spans several
    // latitude strips and runs on past the records of its batch; one other value undefined in
    // seven. The active records come unordered (sorted into the result) and ordered (copied);
    // the tables are read into memory or, with no memory to spare, a record at a time. The
    // brute force weighs every pair.
    std::mt19937 rng(7);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng);
    };
    std::vector<std::pair<double, double>> unordered, otherPoints;
    for (int i = 0; i < 9000; ++i) unordered.emplace_back(uniform(-2, 2), uniform(-2, 2));
    for (int i = 0; i < 1500; ++i) otherPoints.emplace_back(uniform(-2, 2), uniform(-2, 2));
    // This gives a distance of 0, where 1 / r has no value. Its index is 1500, and 1500 % 7 is 2,
    // so its value stays defined below.
    otherPoints.push_back(unordered[5]);  // at a record's own position
    std::vector<std::pair<double, double>> ordered = unordered;
    // Pairs compare by latitude, then longitude, the order the merge works in.
    std::sort(ordered.begin(), ordered.end());
    auto other = PointTable(otherPoints);
    // These records keep their positions but have no value, so neither value nor weight may enter
    // the average.
    for (int32_t j = 0; j < other->recordCount(); j += 7) ASSERT_TRUE(other->setNumber(j, 2, kU));
    const double km = 25, a = km * kRadiansPerKm;
    struct Run {
        int threads;
        uint64_t memoryBytes;
    };
    // The first run is the reference for the other three. Equal bytes require the sums to be added
    // in an order that depends on neither threads nor memory.
    const Run runs[] = {{1, 16u << 20}, {4, 16u << 20}, {1, 0}, {4, 0}};
    for (const auto* activePoints : {&unordered, &ordered}) {
        // Values are indices into the list in use, so the two lists give different results and are
        // compared only within themselves.
        auto active = PointTable(*activePoints);
        std::vector<std::vector<double>> merged;
        for (const Run& run : runs) {
            common::NullProgress none;
            MergeParameters p{km, kMergeShepard, {2}, run.threads, run.memoryBytes};
            TableResult r = MergeTables(*active, *other, p, none);
            ASSERT_TRUE(r.ok()) << r.error;
            merged.push_back(Numbers(*r.table, 2));
            ASSERT_EQ(merged.back().size(), merged.front().size());
            EXPECT_EQ(0, std::memcmp(merged.back().data(), merged.front().data(),
                                     merged.front().size() * sizeof(double)))
                << run.threads << " threads, " << run.memoryBytes << " bytes";
            // One comparison with the brute force, some 13 million pairs, is enough for each list,
            // since the other runs must match the first byte for byte.
            if (merged.size() > 1) continue;
            const std::vector<double> lats = Numbers(*r.table, 0), lons = Numbers(*r.table, 1);
            int found = 0;
            for (size_t i = 0; i < lats.size(); ++i) {
                // Every record's own value is its index: found again by its position.
                size_t k = 0;
                while ((*activePoints)[k].first != lats[i] || (*activePoints)[k].second != lons[i])
                    ++k;
                double sum = 100 * double(k), weight = 100;
                for (size_t j = 0; j < otherPoints.size(); ++j) {
                    if (j % 7 == 0) continue;
                    const double w = MergeWeight(
                        kMergeShepard, AngularDistance(lats[i], lons[i], otherPoints[j].first,
                                                       otherPoints[j].second) /
                                           a);
                    sum += w * double(j);
                    weight += w;
                }
                // The record's own weight is 100, so anything above that came from a neighbour.
                found += weight > 100;
                ASSERT_NEAR(merged[0][i], sum / weight, 1e-9 * (1 + sum / weight))
                    << "the record at " << lats[i] << ", " << lons[i];
            }
            // A circle of 25 km holds about 13 defined points on average, so nearly all of the
            // 9000 records should have one.
            EXPECT_GT(found, 8000);
        }
    }
}

TEST(TableMergeTest, UnorderedTablesAndRecordsWithoutPosition) {
    auto active =
        MakeTable({{"latitude", kDouble}, {"longitude", kDouble}, {"id", kText}},
                  {{"10", "10", "b"}, {"", "10", "nolat"}, {"5", "5", "a"}, {"10", "", "nolon"}});
    auto other = MakeTable({{"latitude", kDouble}, {"longitude", kDouble}, {"v", kDouble}},
                           {{"10", "10", "1"}, {"5", "5", "2"}, {"", "", "3"}, {"10", "", "4"}});
    TableResult r = Merge(*active, *other, 10, kMergeLinear, {2});
    ASSERT_TRUE(r.ok()) << r.error;
    // An undefined coordinate sorts before any number: "nolat" leads, and "nolon" comes before "b"
    // at the same latitude 10.
    EXPECT_EQ(Column(*r.table, 2), (std::vector<std::string>{"nolat", "a", "nolon", "b"}));
    // The neighbours lie at distance 0, so a and b take their values unchanged; records without a
    // position, in either table, match nothing.
    EXPECT_EQ(Numbers(*r.table, 3), (std::vector<double>{kU, 2, kU, 1}));
    // The other table was sorted into a copy.
    EXPECT_EQ(Numbers(*other, 2), (std::vector<double>{1, 2, 3, 4}));
}

TEST(TableMergeTest, RecordsWhoseWindowsBeginAboveEveryOtherRecordAreLeftAsTheyAre) {
    // A record with a window that holds no other record still takes its own value again (the
    // text as a number writes it; a text that is no number stays); from the first record whose
    // window begins above the highest other record on, records stay as they were, whether the
    // tables are read into memory or not.
    auto active = MakeTable({{"latitude", kDouble}, {"longitude", kDouble}, {"v", kText}},
                            {{"80", "0", "008"}, {"10", "0", "007"}, {"10", "1", "x"}});
    // 100 km is about 0.9 degrees. Windows at latitude 10 begin at 9.1, below 10.5, so "007" is
    // rewritten as 7.00 although the other record is 60 degrees away in longitude. The window at
    // 80 begins at 79.1, above 10.5, so "008" stays. The record at 85 has no longitude and does
    // not count as the highest.
    auto other = MakeTable({{"latitude", kDouble}, {"longitude", kDouble}, {"v", kDouble}},
                           {{"10.5", "60", "1"}, {"", "0", "2"}, {"85", "", "3"}});
    for (uint64_t memoryBytes : {uint64_t{16} << 20, uint64_t{0}}) {
        common::NullProgress none;
        MergeParameters p{100, kMergeEqual, {2}, 0, memoryBytes};
        TableResult r = MergeTables(*active, *other, p, none);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(Column(*r.table, 2), (std::vector<std::string>{"7.00", "x", "008"}))
            << memoryBytes << " bytes";
    }
}

TEST(TableMergeTest, Failures) {
    auto t = MakeTable({{"latitude", kDouble}, {"longitude", kDouble}, {"v", kDouble}},
                       {{"0", "0", "1"}});
    auto noPos = MakeTable({{"x", kDouble}, {"v", kDouble}}, {{"0", "0"}});
    struct Case {
        DataTable* other;
        double km;
        int method;
        std::vector<int> fields;
    };
    // In turn: a radius that is zero, negative or not a number, an unknown method, no fields, a
    // position field, a field named twice, a field number past the end, and a table without
    // latitude and longitude.
    const Case cases[] = {
        {t.get(), 0, kMergeEqual, {2}},      {t.get(), -5, kMergeEqual, {2}},
        {t.get(), NAN, kMergeEqual, {2}},    {t.get(), 10, 4, {2}},
        {t.get(), 10, kMergeEqual, {}},      {t.get(), 10, kMergeEqual, {0}},
        {t.get(), 10, kMergeEqual, {2, 2}},  {t.get(), 10, kMergeEqual, {3}},
        {noPos.get(), 10, kMergeEqual, {1}},
    };
    for (const Case& c : cases) {
        TableResult r = Merge(*t, *c.other, c.km, c.method, c.fields);
        EXPECT_TRUE(r.failed()) << c.km;
        EXPECT_FALSE(r.table);
        EXPECT_FALSE(r.error.empty());
    }
    // Refuses the first step, so the merge must report a cancel, which is distinct from a failure.
    test::StopAt stop(0);
    MergeParameters p{10, kMergeEqual, {2}};
    EXPECT_TRUE(MergeTables(*t, *t, p, stop).cancelled());
}

}  // namespace
}  // namespace orva::data
