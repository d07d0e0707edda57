/*
 * Checks that PointReader delivers the same points, order, status and reason counts whichever way
 * it reads: alone or with a worker pool, from table cells or straight from the lines of a text
 * file. ReadAll() runs one reading and records what the callback receives. The tests run it on the
 * same data by two routes and compare the results exactly, for full readings and for ones the
 * callback stops.
 */
#include "contour/contour_points.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/parallel.h"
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
        // The divisors 97, 89, 83 and 79 are different primes, and any two multiply to less than
        // 20000, so within 20000 records each pair of defects also meets in at least one record.
        const double lat = (i % 97 == 5) ? 91.0 : -55.0 + (i % 1100) * 0.1;
        t->setText(i, 0, i % 89 == 3 ? std::string() : std::to_string(lat));
        t->setNumber(i, 1, i % 83 == 7 ? 200.0 : -170.0 + (i % 3400) * 0.1);
        t->setText(i, 2, i % 79 == 1 ? std::string() : std::to_string(i * 0.5));
    }
    return t;
}

using Seen = std::vector<std::tuple<int, int, double, int32_t>>;

// Reads the table as two sources in a row, so record numbers come up twice. The rect of 300 x 200
// is smaller than the map, which sends some records to kReasonClip. A stopAt of -1 never equals a
// size and so reads to the end.
PointReader::Status ReadAll(data::DataTable& t, common::WorkerPool* pool, int stopAt, Seen& seen,
                            ReasonCounts& counts, std::array<int, 3> fields = {0, 1, 2}) {
    auto map = test::ProjectedMap(360, 240);
    geo::PixelRect rect{0, 0, 300, 200};
    PointReader reader(*map->GetProjection(), rect, std::nullopt);
    const PointSource source{&t, fields[0], fields[1], fields[2]};
    std::vector<PointSource> sources = {source, source};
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
    // 5000 points are reached within the first source, 14000 only in the second.
    for (int stopAt : {-1, 5000, 14000}) {
        Seen alone, pooled;
        ReasonCounts a{}, b{};
        const auto sa = ReadAll(*t, nullptr, stopAt, alone, a);
        const auto sb = ReadAll(*t, &pool, stopAt, pooled, b);
        EXPECT_EQ(sa, stopAt < 0 ? PointReader::Status::kDone : PointReader::Status::kCancelled);
        EXPECT_EQ(sa, sb);
        // A pool may have read past the stopping point by then; such records must not show in the
        // counts.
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

// A delimited text file read straight from its lines gives what its cells give: qualified
// values, short lines, empty and bad values, bytes beyond ASCII, a chosen field twice.
TEST(ContourPoints, ATextFileGivesThePointsOfItsCells) {
    data::LoadDataDefaults();
    const std::string path = ::testing::TempDir() + "contour_points_text.csv";
    {
        // Binary mode keeps the line ends as written on each platform; the enclosing block closes
        // the file before it is opened for reading.
        std::ofstream out(path, std::ios::binary);
        out << "NAME,LATITUDE,LONGITUDE,VAL\r\n";
        for (int i = 0; i < 20000; ++i) {
            const std::string lat = std::to_string(-55.0 + (i % 1100) * 0.1);
            const std::string lon = std::to_string(-170.0 + (i % 3400) * 0.1);
            const std::string val = std::to_string(i * 0.25);
            switch (i % 11) {
                case 0: out << "\"a,\"\"b\"," << lat << ",\"" << lon << "\"," << val; break;
                case 1: out << "n," << lat; break;  // no longitude, no value
                case 2: out << "n,," << lon << "," << val; break;
                case 3: out << "n,\"\"," << lon << "," << val; break;
                case 4: out << "\xe9," << lat << "," << lon << ",\xe9"; break;
                case 5: out << "n," << lat << "," << lon << ",x" << val; break;
                // An empty line still is a record: the count of 20000 below includes it.
                case 6: out << ""; break;
                default: out << "p" << i << "," << lat << "," << lon << "," << val << ",extra";
            }
            out << (i % 7 == 0 ? "\n" : "\r\n");
        }
    }
    data::FileSpec where{path, data::kTextFile, {}};
    std::string error;
    auto file = data::DataTable::openFile(where, &error);
    ASSERT_TRUE(file) << error;
    // A store here and none in the copy below make sure that two routes are really compared;
    // otherwise both could read cells.
    ASSERT_NE(file->plainTextStore(), nullptr);
    ASSERT_EQ(file->recordCount(), 20000);
    // The same cells in a table of its own, read one cell at a time.
    auto cells = data::DataTable::createLike(*file);
    ASSERT_EQ(cells->plainTextStore(), nullptr);
    cells->insertRecords(0, file->recordCount());
    std::string text;
    for (int32_t r = 0; r < file->recordCount(); ++r)
        for (int f = 0; f < file->fieldCount(); ++f) {
            ASSERT_TRUE(file->getText(r, f, text));
            ASSERT_TRUE(cells->setText(r, f, text));
        }
    common::WorkerPool pool(4);
    for (std::array<int, 3> fields : {std::array<int, 3>{1, 2, 3}, std::array<int, 3>{1, 2, 1}})
        for (common::WorkerPool* p : {static_cast<common::WorkerPool*>(nullptr), &pool})
            for (int stopAt : {-1, 3000}) {
                Seen want, got;
                ReasonCounts a{}, b{};
                EXPECT_EQ(ReadAll(*cells, p, stopAt, want, a, fields),
                          ReadAll(*file, p, stopAt, got, b, fields));
                EXPECT_EQ(a, b);
                ASSERT_EQ(want, got);
                // With latitude as the value too, a record without a value has no latitude either,
                // so kReasonNoValue need not occur.
                if (stopAt < 0 && fields[2] == 3) {
                    EXPECT_GT(a[kReasonOk], 5000);
                    for (int reason : {kReasonNoLat, kReasonNoLon, kReasonNoValue, kReasonClip})
                        EXPECT_GT(a[size_t(reason)], 0) << PointReasonName(reason);
                }
            }
    // The table is let go first, since Windows, for one, does not remove a file that is still
    // open.
    file.reset();
    std::remove(path.c_str());
}
