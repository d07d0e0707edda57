// The world databases the build makes, checked against the public data they come from: every
// cell reads, maritime boundaries stay off the map, and the plotted coasts match the GSHHS
// source polylines rasterised here on their own (not through the database or the plot job).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geo/gshhg_binned.h"
#include "geo/plot_job.h"
#include "geo/wdb_choice.h"
#include "geo/wdb_file.h"
#include "geo/wdb_plot.h"
#include "geo_test_support.h"

using namespace orva::geo;

namespace {

// The public data: GSHHS ".rim" files from xygrib-maps, binned GSHHG files from gmt-gshhg-*.
std::string SourcePath(const std::string& name) {
    const bool binned = name.size() > 3 && name.compare(name.size() - 3, 3, ".nc") == 0;
    const char* env = std::getenv(binned ? "ORVA_GSHHG_DIR" : "ORVA_GSHHS_DIR");
    return std::string(env && *env ? env : binned ? "/usr/share/gmt-gshhg" : "/usr/share/maps/gshhs") + "/" + name;
}

// The shoreline polygons of a GSHHS ".rim" file (little-endian, 36-byte header, points as
// micro-degrees of longitude then latitude), each closed.
std::vector<std::vector<LatLon>> ReadRim(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto word = [&](size_t at) {
        return int32_t(uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24);
    };
    std::vector<std::vector<LatLon>> out;
    for (size_t at = 0; at + 36 <= d.size();) {
        const int32_t n = word(at + 4);
        at += 36;
        if (n < 0 || at + size_t(n) * 8 > d.size()) break;
        std::vector<LatLon> poly;
        for (int32_t i = 0; i < n; ++i, at += 8) poly.push_back({word(at + 4) * 1e-6, word(at) * 1e-6});
        if (!poly.empty()) poly.push_back(poly.front());
        out.push_back(std::move(poly));
    }
    return out;
}

// The shoreline segments of a binned GSHHG file (levels 1 to 5: the outline with Antarctica's
// ice front), or of a ".rim" file.
std::vector<std::vector<LatLon>> ReadSource(const std::string& path) {
    if (path.size() < 3 || path.compare(path.size() - 3, 3, ".nc") != 0) return ReadRim(path);
    std::vector<std::vector<LatLon>> out;
    std::string error;
    EXPECT_TRUE(ReadGshhgBinned(path, [&](const GshhgSegment& s) {
        if (s.level >= 1 && s.level <= 5) out.push_back(s.points);
    }, error)) << error;
    return out;
}

// A picture of booleans with a square neighbourhood test.
struct Bits {
    int w = 0, h = 0;
    std::vector<uint8_t> on;
    Bits(int width, int height) : w(width), h(height), on(size_t(width) * size_t(height)) {}
    void Set(int x, int y) {
        if (x >= 0 && y >= 0 && x < w && y < h) on[size_t(y) * size_t(w) + size_t(x)] = 1;
    }
    bool At(int x, int y) const { return on[size_t(y) * size_t(w) + size_t(x)] != 0; }
    bool Near(int x, int y, int r) const {
        for (int j = std::max(0, y - r); j <= std::min(h - 1, y + r); ++j)
            for (int i = std::max(0, x - r); i <= std::min(w - 1, x + r); ++i)
                if (At(i, j)) return true;
        return false;
    }
    int64_t Count() const { return std::count(on.begin(), on.end(), 1); }
};

// The source polylines drawn segment by segment with a plain line walk. A segment whose ends
// lie more than half the map apart goes round the back of the world and is left out.
Bits RasteriseReference(const MapProjection& projection, int w, int h,
                        const std::vector<std::vector<LatLon>>& lines) {
    Bits bits(w, h);
    for (const auto& line : lines) {
        PixelPoint prev{};
        bool havePrev = false;
        for (LatLon p : line) {
            p.lon = std::fmod(std::fmod(p.lon + 180.0, 360.0) + 360.0, 360.0) - 180.0;
            PixelPoint q;
            if (!ProjectionLatLonToPixel(projection, p, q)) {
                havePrev = false;
                continue;
            }
            if (havePrev && std::abs(q.x - prev.x) < w / 2 && std::abs(q.y - prev.y) < h / 2 &&
                !(std::max(q.x, prev.x) < 0 || std::min(q.x, prev.x) >= w || std::max(q.y, prev.y) < 0 ||
                  std::min(q.y, prev.y) >= h)) {
                const int steps = std::max(std::abs(q.x - prev.x), std::abs(q.y - prev.y));
                for (int s = 0; s <= steps; ++s) {
                    const double t = steps ? double(s) / steps : 0.0;
                    bits.Set(int(std::lround(prev.x + t * (q.x - prev.x))), int(std::lround(prev.y + t * (q.y - prev.y))));
                }
            }
            prev = q;
            havePrev = true;
        }
    }
    return bits;
}

struct Match {
    double precision = 0, recall = 0;
    int64_t plotted = 0, reference = 0;
};

Match Compare(const Bits& plotted, const Bits& reference, int radius) {
    Match m;
    int64_t good = 0, found = 0;
    for (int y = 0; y < plotted.h; ++y)
        for (int x = 0; x < plotted.w; ++x) {
            if (plotted.At(x, y)) {
                ++m.plotted;
                good += reference.Near(x, y, radius);
            }
            if (reference.At(x, y)) {
                ++m.reference;
                found += plotted.Near(x, y, radius);
            }
        }
    m.precision = m.plotted ? double(good) / double(m.plotted) : 0.0;
    m.recall = m.reference ? double(found) / double(m.reference) : 0.0;
    return m;
}

// Plots the layers of the database onto the map in colour 1.
Bits Plot(orva::test::MapCanvas& pc, const WdbDatabase& db, uint32_t layers) {
    PlotSetup setup;
    setup.canvas = &pc.canvas;
    setup.flushMilliseconds = 0;
    EXPECT_EQ(WdbPlot(db, layers, orva::map::LineStyle::kSolid1, 1, setup), PlotOutcome::Done);
    Bits bits(pc.map->Width(), pc.map->Height());
    for (int y = 0; y < bits.h; ++y)
        for (int x = 0; x < bits.w; ++x)
            if (pc.map->Pixel(x, y) == 1) bits.Set(x, y);
    return bits;
}

constexpr uint32_t kCoasts = 0xFFF;

class WdbWorldFile : public ::testing::TestWithParam<const char*> {};

// Every cell of every world database reads: the reader accepts each cell holding data, and its
// blocks are within the limits of the format.
TEST_P(WdbWorldFile, EveryCellReads) {
    const WdbWorld* world = nullptr;
    for (const WdbWorld& w : WdbWorlds())
        if (std::string(w.name) == GetParam()) world = &w;
    ASSERT_TRUE(world);
    const std::string path = WdbWorldPath(*world);
    if (path.empty())
        GTEST_SKIP() << world->name << ".wdb is not installed (world-intermediate needs xygrib-maps; "
                     << "world-high and world-full: scripts/bootstrap geography)";
    WdbDatabase db;
    ASSERT_TRUE(db.Open(path)) << path;
    EXPECT_LE(db.BlockCount(), kWdbMaxBlocks);
    for (int i = 0; i < db.BlockCount(); ++i) ASSERT_LT(db.BlockOffset(i + 1) - db.BlockOffset(i), 65535u) << i;
    WdbCellReader reader(db, 0xFFFFFFFFu);
    int cells = 0;
    int64_t points = 0;
    for (int cell = 0; cell < kWdbCells; ++cell) {
        const uint32_t mask = db.CellLayers(cell);
        if (!mask) continue;
        ++cells;
        ASSERT_EQ(reader.StartCell(cell), mask) << "cell " << cell;
        WdbPoint p;
        int64_t n = 0;
        while (reader.NextPoint(p)) {
            ++n;
            ASSERT_LE(std::abs(p.lat), 324000);
            ASSERT_LE(std::abs(p.lon), 648000);
        }
        EXPECT_GT(n, 0) << "cell " << cell;
        points += n;
    }
    EXPECT_GT(cells, 300);
    EXPECT_GT(points, 100000);
}

INSTANTIATE_TEST_SUITE_P(Worlds, WdbWorldFile,
                         ::testing::Values("world-crude", "world-low", "world-intermediate", "world-high", "world-full"));

// A world map of International Borders draws nothing over the open Pacific: the maritime
// boundaries around its island groups are kept in their own layer, which is never plotted.
TEST(WdbWorldBorders, NoInternationalBorderAtSea) {
    for (const char* name : {"world-low", "world-intermediate"}) {
        const std::string path = WdbResolveName(name);
        WdbDatabase db;
        if (!db.Open(path)) {
            std::printf("[  SKIPPED ] %s.wdb is not built\n", name);
            continue;
        }
        orva::test::MapCanvas pc(orva::test::NewProjectedMap(PROJ_EQUIRECTANGULAR, 3590, 1800, 0, 90, -90));
        ASSERT_TRUE(pc.map);
        const Bits borders = Plot(pc, db, WdbFindCategory("International Borders")->mask);
        EXPECT_GT(borders.Count(), 10000) << name;
        // 30°S to 0°, 170°W to 130°W: ocean with island groups, no land border.
        PixelPoint nw, se;
        ASSERT_TRUE(ProjectionLatLonToPixel(*pc.map->GetProjection(), {0, -170}, nw));
        ASSERT_TRUE(ProjectionLatLonToPixel(*pc.map->GetProjection(), {-30, -130}, se));
        int64_t atSea = 0;
        for (int y = nw.y; y <= se.y; ++y)
            for (int x = nw.x; x <= se.x; ++x) atSea += borders.At(x, y);
        EXPECT_EQ(atSea, 0) << name;
        // The maritime lines are still in the file.
        uint32_t kept = 0;
        WdbForEachCell({-30, -170, 0, -130}, [&](int cell) {
            kept |= db.CellLayers(cell);
            return true;
        });
        EXPECT_TRUE(kept & (1u << 28)) << name;
    }
}

// Each database the automatic choice takes for a map matches the shorelines it was built from:
// precision and recall at 2 pixels on a world map, a European coast at 1 km a pixel, Arctic polar
// maps, and the finer databases in the cells the format's block size makes them simplify.
TEST(WdbWorldCoasts, PlottedCoastsMatchTheSource) {
    struct Case {
        const char* what;
        int16_t geometry, width, height;
        double cm, top, bottom, trueLat;
        const char* world;
        const char* source;
        double recall = 0.95;
    } cases[] = {
        {"world, 0.25 degree a pixel", PROJ_EQUIRECTANGULAR, 1436, 720, 0, 90, -90, 0, "world-crude", "gshhs_4.rim"},
        {"world, 0.1 degree a pixel", PROJ_EQUIRECTANGULAR, 3590, 1800, 0, 90, -90, 0, "world-low", "gshhs_3.rim"},
        {"Norway, 1 km a pixel", PROJ_EQUIRECTANGULAR, 1000, 1000, 10, 67, 58, 62.5, "world-intermediate", "gshhs_2.rim"},
        {"Arctic down to 30N", PROJ_POLAR, 1000, 1000, 0, 30, 30, 0, "world-low", "gshhs_3.rim"},
        {"Arctic down to 60N", PROJ_POLAR, 1600, 1600, 0, 60, 60, 0, "world-intermediate", "gshhs_2.rim"},
        {"Brittany, 300 m a pixel", PROJ_EQUIRECTANGULAR, 1200, 1000, -3.5, 49, 46.3, 47.6, "world-high", "binned_GSHHS_h.nc"},
        {"Arctic down to 80N", PROJ_POLAR, 2400, 2400, 0, 80, 80, 0, "world-high", "binned_GSHHS_h.nc"},
        {"Corsica, 150 m a pixel", PROJ_EQUIRECTANGULAR, 1000, 1200, 9.1, 43.05, 41.43, 42.2, "world-full", "binned_GSHHS_f.nc"},
        // Cells whose coast does not fit one block of the format and is simplified (wdb-build's
        // report lists them): fjords and archipelagos.
        {"Lofoten, 300 m a pixel", PROJ_EQUIRECTANGULAR, 1000, 1000, 14.5, 68.9, 66.2, 67.5, "world-high", "binned_GSHHS_h.nc"},
        {"Lofoten, 150 m a pixel", PROJ_EQUIRECTANGULAR, 1000, 1000, 14.5, 68.6, 67.25, 67.9, "world-full", "binned_GSHHS_f.nc"},
        {"Chilean fjords, 150 m", PROJ_EQUIRECTANGULAR, 1000, 1000, -74, -51, -52.35, -51.7, "world-full", "binned_GSHHS_f.nc"},
        {"Turku islands, 300 m", PROJ_EQUIRECTANGULAR, 1000, 1000, 22, 61.2, 58.5, 59.9, "world-high", "binned_GSHHS_h.nc"},
        // The densest cell of all (60-70N, 20-30E): its tens of thousands of islets cannot all
        // fit 65534 bytes, so the smallest are left out.
        {"Turku islands, 150 m", PROJ_EQUIRECTANGULAR, 1000, 1000, 22, 60.6, 59.25, 59.9, "world-full", "binned_GSHHS_f.nc", 0.88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        orva::test::MapCanvas pc(orva::test::NewProjectedMap(c.geometry, c.width, c.height, c.cm, c.top, c.bottom, c.trueLat));
        ASSERT_TRUE(pc.map);
        const std::string source = SourcePath(c.source);
        if (!std::ifstream(source) || WdbResolveName(c.world) == c.world) {
            std::printf("[  SKIPPED ] %s: %s.wdb or %s is missing\n", c.what, c.world, source.c_str());
            continue;
        }
        auto choice = WdbChooseForMap(*pc.map, std::nullopt);
        ASSERT_TRUE(choice);
        EXPECT_STREQ(choice->world->name, c.world) << choice->pixelKm << " km a pixel";
        WdbDatabase db;
        ASSERT_TRUE(db.Open(WdbResolveName(c.world)));
        const Bits plotted = Plot(pc, db, kCoasts);
        const Bits reference = RasteriseReference(*pc.map->GetProjection(), c.width, c.height, ReadSource(source));
        const Match m = Compare(plotted, reference, 2);
        std::printf("%-28s %-20s plotted %8lld reference %8lld precision %.4f recall %.4f\n", c.what, c.world,
                    (long long)m.plotted, (long long)m.reference, m.precision, m.recall);
        EXPECT_GT(m.reference, 1000);
        EXPECT_GE(m.precision, 0.98);
        EXPECT_GE(m.recall, c.recall);
    }
}

}  // namespace
