#include "contour/contour_points.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "common/worker_pool.h"
#include "contour_test_util.h"
#include "data/data_defaults.h"

using namespace orva;
using namespace orva::contour;

namespace {

// Records over several chunks: latitude and value as text, longitude as a number, with
// records of every kind of reason among them.
std::unique_ptr<data::DataTable> ManyRecords(int n) {
    auto t = test::EmptyTable(
        {{"LATITUDE", data::kText}, {"LONGITUDE", data::kDouble}, {"VAL", data::kText}});
    t->insertRecords(0, n);
    for (int i = 0; i < n; ++i) {
        const double lat = (i % 97 == 5) ? 91.0 : -55.0 + (i % 1100) * 0.1;
        t->setText(i, 0, i % 89 == 3 ? std::string() : std::to_string(lat));
        t->setNumber(i, 1, i % 83 == 7 ? 200.0 : -170.0 + (i % 3400) * 0.1);
        t->setText(i, 2, i % 79 == 1 ? std::string() : std::to_string(i * 0.5));
    }
    return t;
}

using Seen = std::vector<std::tuple<int, int, double, int32_t>>;

PointReader::Status ReadAll(data::DataTable& t, common::WorkerPool* pool, int stopAt, Seen& seen,
                            ReasonCounts& counts) {
    auto map = test::ProjectedMap(360, 240);
    geo::PixelRect rect{0, 0, 300, 200};
    PointReader reader(*map->GetProjection(), rect, std::nullopt);
    std::vector<PointSource> sources = {{&t, 0, 1, 2}, {&t, 0, 1, 2}};
    const auto status = reader.Read(
        sources,
        [&](const DataPoint& p, const PointSource&, int32_t record) {
            seen.emplace_back(p.x, p.y, p.value, record);
            return int(seen.size()) != stopAt;
        },
        nullptr, pool);
    counts = reader.Counts();
    return status;
}

}  // namespace

TEST(ContourPoints, APoolReadsTheSamePointsInTheSameOrder) {
    data::LoadDataDefaults();
    auto t = ManyRecords(20000);
    common::WorkerPool pool(3);
    for (int stopAt : {-1, 5000, 14000}) {
        Seen alone, pooled;
        ReasonCounts a{}, b{};
        const auto sa = ReadAll(*t, nullptr, stopAt, alone, a);
        const auto sb = ReadAll(*t, &pool, stopAt, pooled, b);
        EXPECT_EQ(sa, stopAt < 0 ? PointReader::Status::kDone : PointReader::Status::kCancelled);
        EXPECT_EQ(sa, sb);
        EXPECT_EQ(a, b);
        ASSERT_EQ(alone, pooled);
        if (stopAt < 0) {
            EXPECT_GT(a[kReasonOk], 10000);
            EXPECT_GT(a[kReasonNoLat], 0);
            EXPECT_GT(a[kReasonBadLon], 0);
            EXPECT_GT(a[kReasonNoValue], 0);
            EXPECT_GT(a[kReasonClip], 0);
        }
    }
}
