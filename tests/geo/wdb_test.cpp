#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "geo/wdb_builder.h"
#include "geo/wdb_file.h"
#include "geo/wdb_plot.h"
#include "geo_test_support.h"

using namespace orva::geo;

namespace {

// A database laid out by hand: blocks per cell and layer bit.
struct WdbMaker {
    std::map<int, std::map<int, std::vector<uint8_t>>> blocks;

    static void I16(std::vector<uint8_t>& b, int v) {
        b.push_back(uint8_t(v & 0xFF));
        b.push_back(uint8_t((v >> 8) & 0xFF));
    }
    // A polyline: header offsets, then steps, then (0, 0).
    void Polyline(int cell, int bit, int lat, int lon, const std::vector<std::pair<int, int>>& steps) {
        auto& b = blocks[cell][bit];
        I16(b, lat);
        I16(b, lon);
        for (auto [a, o] : steps) {
            b.push_back(uint8_t(int8_t(a)));
            b.push_back(uint8_t(int8_t(o)));
        }
        b.push_back(0);
        b.push_back(0);
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> cells(kWdbCellTableSize, 0), offsets, data;
        int n = 0;
        for (const auto& [cell, layers] : blocks) {
            uint32_t mask = 0;
            for (const auto& [bit, _] : layers) mask |= 1u << bit;
            for (int k = 0; k < 4; ++k) cells[size_t(cell) * 6 + size_t(k)] = uint8_t(mask >> (8 * k));
            cells[size_t(cell) * 6 + 4] = uint8_t(n);
            cells[size_t(cell) * 6 + 5] = uint8_t(n >> 8);
            n += int(layers.size());
        }
        const size_t base = kWdbHeaderSize + 4 * size_t(n);
        for (const auto& [cell, layers] : blocks)
            for (const auto& [bit, bytes] : layers) {
                const uint32_t off = uint32_t(base + data.size());
                for (int k = 0; k < 4; ++k) offsets.push_back(uint8_t(off >> (8 * k)));
                data.insert(data.end(), bytes.begin(), bytes.end());
            }
        std::vector<uint8_t> out = {'W', 'D', 'B', '2'};
        I16(out, n);
        out.insert(out.end(), cells.begin(), cells.end());
        out.insert(out.end(), offsets.begin(), offsets.end());
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

struct WdbTest : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = (std::filesystem::temp_directory_path() /
               ("orva_wdb_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           std::streamsize(bytes.size()));
        return Path(name);
    }
};

std::vector<WdbPoint> ReadCell(const WdbDatabase& db, int cell, uint32_t layers = kWdbPlottableLayers,
                               uint16_t threshold = 0) {
    WdbCellReader r(db, layers);
    r.SetThreshold(threshold);
    std::vector<WdbPoint> out;
    if (!r.StartCell(cell)) return out;
    WdbPoint p;
    while (r.NextPoint(p)) out.push_back(p);
    return out;
}

std::vector<int> Cells(const LatLonBox& box, int* counter = nullptr) {
    std::vector<int> cells;
    EXPECT_TRUE(WdbForEachCell(box, [&](int c) {
        cells.push_back(c);
        return true;
    }, counter));
    return cells;
}

}  // namespace

TEST(WdbCells, BoxesVisitTheirCells) {
    struct Case {
        LatLonBox box;
        std::vector<int> cells;
    } cases[] = {
        // Across the 180th meridian: column 35, then column 0.
        {{1, 175, 5, -175}, {9 * 36 + 35, 9 * 36 + 0}},
        // Reaching 90° and 180° exactly: row 17 and column 35, no row 18 or column 36.
        {{85, 175, 90, 180}, {647}},
        {{-90, -180, -85, -175}, {0}},
        {{-5, -5, 5, 5}, {8 * 36 + 17, 8 * 36 + 18, 9 * 36 + 17, 9 * 36 + 18}},
    };
    for (const Case& c : cases) EXPECT_EQ(Cells(c.box), c.cells) << c.box.west << " " << c.box.east;
    int counter = -1;
    EXPECT_EQ(Cells({-90, -180, 90, 180}, &counter).size(), 648u);
    EXPECT_EQ(counter, 648);
    // An invalid box visits nothing; a callback that answers false stops the walk.
    EXPECT_FALSE(WdbForEachCell({10, 0, 5, 10}, [](int) { return true; }));
    int seen = 0;
    EXPECT_FALSE(WdbForEachCell({-90, -180, 90, 180}, [&](int) { return ++seen < 3; }, &counter));
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(counter, 2);
}

TEST_F(WdbTest, ReaderDecodesPolylinesFromTheCellCentre) {
    WdbMaker m;
    const int cell = 9 * 36 + 18;  // 0..10N, 0..10E, centre (5, 5)
    m.Polyline(cell, 0, 100, -200, {{10, 0}, {0, -20}, {-5, 5}});
    m.Polyline(cell, 0, 0, 0, {});  // a header followed directly by (0, 0) gives nothing
    m.Polyline(cell, 0, -1000, 7, {{1, 1}});
    WdbDatabase db;
    ASSERT_TRUE(db.Open(Write("a.wdb", m.Bytes())));
    EXPECT_EQ(db.CellLayers(cell), 1u);
    EXPECT_EQ(db.CellLayers(648), 0u);
    const int32_t cLat = 18000, cLon = 18000;
    const std::vector<std::tuple<int, int, int>> expected = {
        {cLat + 100, cLon - 200, 0}, {cLat + 110, cLon - 200, 1}, {cLat + 110, cLon - 220, 1},
        {cLat + 105, cLon - 215, 1}, {cLat - 1000, cLon + 7, 0},  {cLat - 999, cLon + 8, 1}};
    std::vector<std::tuple<int, int, int>> got;
    for (const WdbPoint& p : ReadCell(db, cell)) got.emplace_back(p.lat, p.lon, p.pen);
    EXPECT_EQ(got, expected);
}

// 179°E plus a step of +2° lies at 181°E, delivered as 179°W.
TEST_F(WdbTest, LongitudesWrapAtTheDateLine) {
    WdbMaker m;
    const int cell = 9 * 36 + 35;  // centre 175°E
    std::vector<std::pair<int, int>> steps(56, {0, 127});
    steps.push_back({0, 7200 - 56 * 127});
    m.Polyline(cell, 0, 0, 4 * 3600, steps);
    WdbDatabase db;
    ASSERT_TRUE(db.Open(Write("a.wdb", m.Bytes())));
    auto pts = ReadCell(db, cell);
    ASSERT_EQ(pts.size(), 58u);
    EXPECT_EQ(pts.front().lon, 179 * 3600);
    EXPECT_EQ(pts.back().lon, -179 * 3600);
    EXPECT_EQ(pts.back().lat, 5 * 3600);
}

// Points closer than the threshold to the last delivered one merge into the next; the last
// point of each polyline is always delivered.
TEST_F(WdbTest, ThresholdMergesClosePoints) {
    WdbMaker m;
    const int cell = 100;
    std::vector<std::pair<int, int>> steps(40, {0, 100});  // 4000 seconds in 100-second steps
    m.Polyline(cell, 2, 0, -2000, steps);
    WdbDatabase db;
    ASSERT_TRUE(db.Open(Write("a.wdb", m.Bytes())));
    struct Case {
        uint16_t threshold;
        std::vector<int> lonOffsets;  // from the start
    } cases[] = {
        {0, {}},  // every point: checked by count below
        {1000, {0, 1000, 2000, 3000, 4000}},
        {1050, {0, 1100, 2200, 3300, 4000}},
        {3600, {0, 3600, 4000}},
        {5000, {0, 4000}},
    };
    for (const Case& c : cases) {
        auto pts = ReadCell(db, cell, kWdbPlottableLayers, c.threshold);
        if (c.threshold == 0) {
            EXPECT_EQ(pts.size(), 41u);
            continue;
        }
        std::vector<int> got;
        for (const WdbPoint& p : pts) got.push_back(p.lon - pts[0].lon);
        EXPECT_EQ(got, c.lonOffsets) << c.threshold;
        EXPECT_EQ(pts[0].pen, 0);
        for (size_t i = 1; i < pts.size(); ++i) EXPECT_EQ(pts[i].pen, 1);
    }
}

TEST_F(WdbTest, OnlyTheSelectedLayersAreRead) {
    WdbMaker m;
    m.Polyline(5, 0, 0, 0, {{1, 0}});
    m.Polyline(5, 12, 50, 0, {{1, 0}});
    m.Polyline(5, 23, 99, 0, {{1, 0}});
    m.Polyline(6, 12, 77, 0, {{1, 0}});
    WdbDatabase db;
    ASSERT_TRUE(db.Open(Write("a.wdb", m.Bytes())));
    EXPECT_EQ(db.CellLayers(5), 0x801001u);
    auto firstLats = [&](uint32_t mask) {
        std::vector<int> lats;
        for (const WdbPoint& p : ReadCell(db, 5, mask))
            if (p.pen == 0) lats.push_back(p.lat - WdbCellCentreLat(5));
        return lats;
    };
    EXPECT_EQ(firstLats(kWdbPlottableLayers), (std::vector<int>{0, 50, 99}));
    EXPECT_EQ(firstLats(1u << 12), (std::vector<int>{50}));
    EXPECT_EQ(firstLats((1u << 23) | 1u), (std::vector<int>{0, 99}));
    WdbCellReader r(db, 1u << 4);
    EXPECT_EQ(r.StartCell(5), 0u);
    EXPECT_EQ(ReadCell(db, 6, 1u << 12).size(), 2u);
}

TEST_F(WdbTest, HostileFilesAreRefused) {
    WdbMaker m;
    m.Polyline(5, 0, 0, 0, {{1, 0}});
    m.Polyline(6, 0, 0, 0, {{1, 0}});
    const std::vector<uint8_t> good = m.Bytes();
    WdbDatabase db;
    ASSERT_TRUE(db.Open(Write("good.wdb", good)));
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"magic", patched(0, {'W', 'D', 'B', '1'})},
        {"no blocks", patched(4, {0, 0})},
        {"too many blocks", patched(4, {0x00, 0x40})},
        {"more blocks than the file holds", patched(4, {200, 0})},
        {"offsets not increasing", patched(kWdbHeaderSize, {0xFF, 0xFF, 0, 0})},
        {"offset past the end", patched(kWdbHeaderSize + 4, {0xFF, 0xFF, 0xFF, 0x0F})},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(db.Open(Write("bad.wdb", c.bytes))) << c.what;
        EXPECT_FALSE(db.IsOpen()) << c.what;
    }
    EXPECT_FALSE(db.Open(Path("missing.wdb")));
}

// Cells that name blocks beyond the table, or blocks too large for a cell, read safely.
TEST_F(WdbTest, DamagedCellsEndQuietly) {
    WdbMaker m;
    m.Polyline(5, 0, 0, 0, {{1, 0}});
    m.Polyline(6, 0, 0, 0, {{2, 0}});
    std::vector<uint8_t> b = m.Bytes();
    // Cell 6 claims layers 0..31 from block 1 on: only block 1 exists.
    for (int k = 0; k < 4; ++k) b[6 + 6 * 6 + size_t(k)] = 0xFF;
    // Cell 7 starts at block 60000.
    b[6 + 7 * 6] = 1;
    b[6 + 7 * 6 + 4] = 0x60;
    b[6 + 7 * 6 + 5] = 0xEA;
    WdbDatabase db;
    ASSERT_TRUE(db.Open(Write("a.wdb", b)));
    EXPECT_EQ(ReadCell(db, 6).size(), 2u);
    EXPECT_TRUE(ReadCell(db, 7).empty());
    EXPECT_EQ(ReadCell(db, 5).size(), 2u);
    // Random damage to the data and the tables never reads outside them.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> d = b;
        for (int k = 0; k < 8; ++k) d[rng() % d.size()] = uint8_t(rng());
        if (!db.Open(Write("r.wdb", d))) continue;
        for (int cell = 0; cell < kWdbCells; ++cell) (void)ReadCell(db, cell, 0xFFFFFFFFu, uint16_t(rng() % 3));
    }
}

TEST(WdbDecimation, ThresholdFollowsTheMapScale) {
    auto projection = [](int16_t w, int16_t h, double cm, double top, double bottom) {
        auto p = ProjectionCreate(MakeProjectionParams(PROJ_EQUIRECTANGULAR, w, h, cm, top, bottom));
        EXPECT_TRUE(p);
        return p.value_or(MapProjection{});
    };
    // One pixel per degree: 3600 seconds. A tenth of a pixel per degree: still 3600.
    EXPECT_EQ(WdbDecimationThreshold(projection(358, 180, 0, 90, -90), {0, 0, 10, 10}), 3600);
    EXPECT_EQ(WdbDecimationThreshold(projection(35, 18, 0, 90, -90), {0, 0, 10, 10}), 3600);
    // 100 pixels per degree: 36 seconds.
    const MapProjection fine = projection(1000, 1000, 5, 10, 0);
    EXPECT_EQ(WdbDecimationThreshold(fine, {0, 0, 10, 10}), 36);
    // More than a pixel per second: every point.
    EXPECT_EQ(WdbDecimationThreshold(projection(7200, 7200, 0.5, 1, 0), {0, 0, 1, 1}), 0);
    EXPECT_EQ(WdbDecimationThreshold(fine, {5, 5, 5, 5}), 3600);  // an empty box
}

// --- Builder ---

namespace {

struct Piece {
    int cell;
    std::vector<WdbSeconds> points;
};

// Every piece the reader delivers from a database, cells ascending.
std::vector<Piece> ReadPieces(const WdbDatabase& db) {
    std::vector<Piece> pieces;
    for (int cell = 0; cell < kWdbCells; ++cell)
        for (const WdbPoint& p : ReadCell(db, cell)) {
            if (p.pen == 0) pieces.push_back({cell, {}});
            pieces.back().points.push_back({p.lat, p.lon});
        }
    return pieces;
}

bool InCell(int cell, WdbSeconds p) {
    const LatLonBox b = WdbCellBox(cell);
    const int lon = p.lon == -648000 && b.east == 180 ? 648000 : p.lon;
    return p.lat >= b.south * 3600 && p.lat <= b.north * 3600 && lon >= b.west * 3600 && lon <= b.east * 3600;
}

}  // namespace

// A polyline across several cells reads back as pieces cut on the cell edges, each in its
// cell, joined at shared edge points, passing through every input point.
TEST_F(WdbTest, BuilderCutsPolylinesAtCellEdges) {
    WdbBuilder b;
    const std::vector<WdbSeconds> line = {{3 * 3600, 3 * 3600}, {3 * 3600 + 7, 14 * 3600}, {-6 * 3600, 25 * 3600 + 11},
                                          {-6 * 3600 + 1, 25 * 3600 + 11 + 120}};
    ASSERT_TRUE(b.AddPolyline(12, line));
    WdbBuildReport report;
    std::string error;
    ASSERT_TRUE(b.Write(Path("b.wdb"), report, error)) << error;
    WdbDatabase db;
    ASSERT_TRUE(db.Open(Path("b.wdb")));
    auto pieces = ReadPieces(db);
    ASSERT_GE(pieces.size(), 4u);
    EXPECT_EQ(report.polylines, int64_t(pieces.size()));
    EXPECT_EQ(report.blocks, int64_t(pieces.size()));  // one piece per cell here
    // Pieces in the order of the line: sort by the position of their first point along it.
    std::vector<WdbSeconds> all;
    for (const Piece& p : pieces) {
        EXPECT_EQ(db.CellLayers(p.cell), 1u << 12);
        for (const WdbSeconds& q : p.points) EXPECT_TRUE(InCell(p.cell, q)) << p.cell << " " << q.lat << "," << q.lon;
        all.insert(all.end(), p.points.begin(), p.points.end());
    }
    for (const WdbSeconds& v : line) {
        bool found = std::any_of(all.begin(), all.end(), [&](WdbSeconds q) { return q.lat == v.lat && q.lon == v.lon; });
        EXPECT_TRUE(found) << v.lat << "," << v.lon;
    }
    // Every piece end that is not an end of the line lies on a cell edge and begins another piece.
    for (const Piece& p : pieces)
        for (const WdbSeconds& e : {p.points.front(), p.points.back()}) {
            const bool lineEnd = (e.lat == line.front().lat && e.lon == line.front().lon) ||
                                 (e.lat == line.back().lat && e.lon == line.back().lon);
            if (lineEnd) continue;
            EXPECT_TRUE(e.lat % 36000 == 0 || e.lon % 36000 == 0) << e.lat << "," << e.lon;
            int shared = 0;
            for (const Piece& o : pieces)
                for (const WdbSeconds& f : {o.points.front(), o.points.back()}) shared += f.lat == e.lat && f.lon == e.lon;
            EXPECT_EQ(shared, 2) << e.lat << "," << e.lon;
        }
    // Consecutive points are at most a signed byte apart.
    for (const Piece& p : pieces)
        for (size_t i = 1; i < p.points.size(); ++i) {
            EXPECT_LE(std::abs(p.points[i].lat - p.points[i - 1].lat), 127);
            EXPECT_LE(std::abs(p.points[i].lon - p.points[i - 1].lon), 127);
        }
}

TEST_F(WdbTest, BuilderCrossesTheDateLineAndTakesTheShortWay) {
    WdbBuilder b;
    // 179.5°E to 179.5°W given in 0..360 longitudes, as GSHHS stores them.
    const int32_t e = int32_t(179.5 * 3600), w = int32_t(180.5 * 3600);
    ASSERT_TRUE(b.AddPolyline(0, std::vector<WdbSeconds>{{36000 + 100, e}, {36000 + 100, w}}));
    WdbBuildReport report;
    std::string error;
    ASSERT_TRUE(b.Write(Path("d.wdb"), report, error)) << error;
    WdbDatabase db;
    ASSERT_TRUE(db.Open(Path("d.wdb")));
    auto pieces = ReadPieces(db);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].cell, 10 * 36 + 0);
    EXPECT_EQ(pieces[1].cell, 10 * 36 + 35);
    EXPECT_EQ(pieces[1].points.front().lon, e);
    EXPECT_EQ(pieces[1].points.back().lon, 648000);
    EXPECT_EQ(pieces[0].points.front().lon, -648000);
    EXPECT_EQ(pieces[0].points.back().lon, -e);
}

// A block that would exceed 65534 bytes is thinned, and the report says so.
TEST_F(WdbTest, BuilderThinsBlocksThatWouldOverflow) {
    WdbBuilder b;
    std::vector<WdbSeconds> zigzag;
    for (int i = 0; i < 40000; ++i) zigzag.push_back({(i % 2) * 3, i / 2});
    ASSERT_TRUE(b.AddPolyline(3, zigzag));
    WdbBuildReport report;
    std::string error;
    ASSERT_TRUE(b.Write(Path("t.wdb"), report, error)) << error;
    ASSERT_EQ(report.thinned.size(), 1u);
    EXPECT_NE(report.thinned[0].find("layer 3"), std::string::npos);
    WdbDatabase db;
    ASSERT_TRUE(db.Open(Path("t.wdb")));
    for (int i = 0; i < db.BlockCount(); ++i) EXPECT_LT(db.BlockOffset(i + 1) - db.BlockOffset(i), 65535u);
    auto pieces = ReadPieces(db);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].points.back().lon - pieces[0].points.front().lon, 19999);
}

// A block of many small islands is simplified to the smallest tolerance that fits, and the
// islands smaller than that (the squares' diagonal is 4.2 seconds) are left out while the long
// coast keeps its ends and every one of its points lies within the tolerance of the line kept.
TEST_F(WdbTest, BuilderThinsToTheSmallestDistanceThatFits) {
    WdbBuilder b;
    for (int i = 0; i < 12000; ++i) {
        const int lat = 100 + (i / 100) * 10, lon = 100 + (i % 100) * 10;
        const std::vector<WdbSeconds> square = {{lat, lon}, {lat + 3, lon}, {lat + 3, lon + 3}, {lat, lon + 3}, {lat, lon}};
        ASSERT_TRUE(b.AddPolyline(0, square));
    }
    std::vector<WdbSeconds> coast;
    for (int i = 0; i < 3000; ++i) coast.push_back({5000 + (i % 2) * 5, 2000 + i * 5});
    ASSERT_TRUE(b.AddPolyline(0, coast));
    WdbBuildReport report;
    std::string error;
    ASSERT_TRUE(b.Write(Path("t.wdb"), report, error)) << error;
    ASSERT_EQ(report.thinned.size(), 1u);
    EXPECT_NE(report.thinned[0].find("within 5 seconds"), std::string::npos) << report.thinned[0];
    EXPECT_NE(report.thinned[0].find("12000 polylines smaller than that left out"), std::string::npos)
        << report.thinned[0];
    WdbDatabase db;
    ASSERT_TRUE(db.Open(Path("t.wdb")));
    auto pieces = ReadPieces(db);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].points.front().lon, 2000);
    EXPECT_EQ(pieces[0].points.back().lon, 2000 + 2999 * 5);
    // Distances on the ground: a second of longitude is cos(5°) of one of latitude in this cell.
    const double lonScale = std::cos(5 * M_PI / 180);
    const std::vector<WdbSeconds>& kept = pieces[0].points;
    EXPECT_LT(kept.size(), coast.size());
    for (const WdbSeconds& q : coast) {
        double nearest = 1e9;
        for (std::size_t i = 1; i < kept.size(); ++i) {
            const double ax = kept[i - 1].lon * lonScale, ay = kept[i - 1].lat;
            const double dx = kept[i].lon * lonScale - ax, dy = kept[i].lat - ay;
            const double t = std::clamp(((q.lon * lonScale - ax) * dx + (q.lat - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            nearest = std::min(nearest, std::hypot(q.lon * lonScale - ax - t * dx, q.lat - ay - t * dy));
        }
        ASSERT_LE(nearest, 5.0) << q.lat << "," << q.lon;
    }
}

TEST(WdbLayers, LevelsMapToLayerBits) {
    struct Case {
        WdbSourceKind kind;
        int level, bit;
    } cases[] = {{WdbSourceKind::Shorelines, 1, 0}, {WdbSourceKind::Shorelines, 4, 3}, {WdbSourceKind::Shorelines, 5, -1},
                 {WdbSourceKind::Rivers, 1, 12},    {WdbSourceKind::Rivers, 4, 15},    {WdbSourceKind::Rivers, 5, 17},
                 {WdbSourceKind::Rivers, 7, 19},    {WdbSourceKind::Rivers, 8, 20},    {WdbSourceKind::Rivers, 10, 22},
                 {WdbSourceKind::Rivers, 11, 16},   {WdbSourceKind::Rivers, 13, 16},   {WdbSourceKind::Rivers, 0, -1},
                 {WdbSourceKind::Borders, 1, 23},   {WdbSourceKind::Borders, 2, 26},   {WdbSourceKind::Borders, 3, kWdbMaritimeLayer},
                 {WdbSourceKind::Borders, 4, -1}};
    for (const Case& c : cases) EXPECT_EQ(WdbLayerOfLevel(c.kind, c.level), c.bit) << int(c.kind) << " " << c.level;
    // Maritime boundaries are kept in a bit that is never plotted.
    EXPECT_EQ(kWdbPlottableLayers & (1u << kWdbMaritimeLayer), 0u);
}

namespace {
void Big32(std::vector<uint8_t>& b, int32_t v) {
    for (int k = 3; k >= 0; --k) b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
}
void Little32(std::vector<uint8_t>& b, int32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
}
}  // namespace

// The two GSHHS forms read to the same database; shorelines are closed.
TEST_F(WdbTest, BuilderReadsGshhsFiles) {
    const std::vector<std::pair<int32_t, int32_t>> pts = {{1000000, 2000000}, {1500000, 2000000}, {1500000, 2600000}};
    std::vector<uint8_t> be, le;
    for (int32_t v : {7, 3, 0x0102, 0, 0, 0, 0, 0}) Big32(be, v);  // level 2 in the low byte
    for (int32_t v : {7, 3, 2, 0, 0, 0, 0, 0}) Little32(le, v);
    le.insert(le.end(), {1, 0, 0, 0});  // greenwich, source
    for (auto [lon, lat] : pts) {
        Big32(be, lon);
        Big32(be, lat);
        Little32(le, lon);
        Little32(le, lat);
    }
    std::string dumps[2];
    int i = 0;
    for (auto [name, bytes] : {std::pair{"s.b", be}, std::pair{"s.rim", le}}) {
        Write(name, bytes);
        WdbBuilder b;
        std::string error;
        ASSERT_TRUE(b.AddGshhsFile(Path(name), WdbSourceKind::Shorelines, error)) << error;
        WdbBuildReport report;
        ASSERT_TRUE(b.Write(Path("out.wdb"), report, error)) << error;
        WdbDatabase db;
        ASSERT_TRUE(db.Open(Path("out.wdb")));
        auto pieces = ReadPieces(db);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(db.CellLayers(pieces[0].cell), 2u);  // level 2: bit 1
        const auto& p = pieces[0].points;
        EXPECT_EQ(p.front().lat, 7200);  // points are longitude, latitude
        EXPECT_EQ(p.front().lon, 3600);
        EXPECT_EQ(p.back().lat, p.front().lat);  // closed
        EXPECT_EQ(p.back().lon, p.front().lon);
        for (const auto& q : p) dumps[i] += std::to_string(q.lat) + "," + std::to_string(q.lon) + " ";
        ++i;
    }
    EXPECT_EQ(dumps[0], dumps[1]);

    // Hostile: a count larger than the file, a cut header, a point off the world.
    std::vector<uint8_t> huge = be;
    huge[4] = 0x7F;
    std::vector<uint8_t> cut(be.begin(), be.begin() + 20);
    std::vector<uint8_t> off = be;
    off[32 + 4] = 0x7F;  // latitude of the first point
    for (auto [name, bytes] : {std::pair{"huge.b", huge}, std::pair{"cut.b", cut}, std::pair{"off.b", off}}) {
        Write(name, bytes);
        WdbBuilder b;
        std::string error;
        EXPECT_FALSE(b.AddGshhsFile(Path(name), WdbSourceKind::Borders, error)) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
}

TEST_F(WdbTest, BuilderReadsMultiSegmentText) {
    std::ofstream(Path("m.txt")) << "# a comment\n"
                                 << "> first -L23\n10 20\n10.5 20\n"
                                 << ">layer=14\n-31 -41\n-31.25\t-41.5\n\n"
                                 << ">\n1 1\n1,2\n";
    WdbBuilder b;
    std::string error;
    ASSERT_TRUE(b.AddSegmentsFile(Path("m.txt"), error)) << error;
    WdbBuildReport report;
    ASSERT_TRUE(b.Write(Path("m.wdb"), report, error)) << error;
    EXPECT_EQ(report.inputPolylines, 3);
    WdbDatabase db;
    ASSERT_TRUE(db.Open(Path("m.wdb")));
    // Cells and layers: (20N, 10E) layer 23; (41S, 31W) layer 14; (1..2N, 1E) layer 14 again.
    EXPECT_EQ(db.CellLayers(11 * 36 + 19), 1u << 23);
    EXPECT_EQ(db.CellLayers(4 * 36 + 14), 1u << 14);
    EXPECT_EQ(db.CellLayers(9 * 36 + 18), 1u << 14);
    auto pts = ReadCell(db, 11 * 36 + 19);
    ASSERT_EQ(pts.size(), 16u);  // half a degree in steps of at most 127 seconds
    EXPECT_EQ(pts.front().lat, 20 * 3600);
    EXPECT_EQ(pts.front().lon, 10 * 3600);
    EXPECT_EQ(pts.back().lon, int(10.5 * 3600));

    for (const char* bad : {"> x\n10 20\nten 20\n", "> -L40\n1 1\n", "> \n1 95\n"}) {
        std::ofstream(Path("bad.txt")) << bad;
        WdbBuilder c;
        EXPECT_FALSE(c.AddSegmentsFile(Path("bad.txt"), error)) << bad;
        EXPECT_NE(error.find("line"), std::string::npos) << error;
    }
}

// The database the build makes from the installed public data.
TEST(WdbWorld, DefaultDatabaseHoldsTheWorld) {
    const std::string path = WdbDefaultDatabase();
    if (path.empty()) GTEST_SKIP() << "world-low.wdb was not built (the GSHHS data are missing)";
    WdbDatabase db;
    ASSERT_TRUE(db.Open(path));
    // Western Europe (40..50N, 0..10E) has coasts, rivers and borders.
    const uint32_t europe = db.CellLayers(13 * 36 + 18);
    EXPECT_TRUE(europe & 0x1);
    EXPECT_TRUE(europe & 0x11000);
    EXPECT_TRUE(europe & (1u << 23));
    // The middle of the Pacific (0..10S, 130..120W) has nothing.
    EXPECT_EQ(db.CellLayers(8 * 36 + 5), 0u);
}

// The scan covers the cells under the map, or under the selection when one is given.
TEST_F(WdbTest, AvailabilityScanOfTheMapOrSelection) {
    WdbMaker m;
    m.Polyline(9 * 36 + 18, 0, 0, 0, {{1, 0}});   // 0..10N, 0..10E
    m.Polyline(9 * 36 + 0, 23, 0, 0, {{1, 0}});   // 0..10N, 180..170W
    WdbDatabase db;
    ASSERT_TRUE(db.Open(Write("a.wdb", m.Bytes())));
    auto world = orva::test::WorldMap();
    WdbAvailability a;
    ASSERT_TRUE(WdbAvailabilityScan(db, *world, std::nullopt, a));
    EXPECT_EQ(a.totalCells, 648);
    EXPECT_EQ(a.layers, 0x800001u);
    // Pixels 179..188 by 80..89 hold 0..9E, 1..10N: one cell, the coast only.
    ASSERT_TRUE(WdbAvailabilityScan(db, *world, QRect(180, 81, 8, 8), a));
    EXPECT_EQ(a.totalCells, 1);
    EXPECT_EQ(a.layers, 0x1u);
    // An empty selection means the whole map.
    ASSERT_TRUE(WdbAvailabilityScan(db, *world, QRect(), a));
    EXPECT_EQ(a.totalCells, 648);
    auto plain = orva::test::NewMap(10, 10);
    EXPECT_FALSE(WdbAvailabilityScan(db, *plain, std::nullopt, a));
}
