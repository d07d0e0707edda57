// Equal-weight gridding against GDAL's moving average with the same radius, on the same
// points (points exactly at distance R from a node are left out: GDAL counts them, we do not).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "contour/contour_grid.h"

using namespace orva::contour;

namespace {

// The shell's own lookup decides by its exit status; the program itself is not run.
bool HaveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

TEST(ContourOracle, EqualWeightNodesMatchGdalGridAverage) {
    if (!HaveProgram("gdal_grid") || !HaveProgram("gdal_translate"))
        GTEST_SKIP() << "gdal_grid or gdal_translate is not installed: oracle test skipped";
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("orva-contour-oracle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const int step = 10, radius = 7;
    GridSettings g;
    g.stepX = g.stepY = int16_t(step);
    g.radius = uint16_t(radius);
    const orva::geo::PixelRect d{0, 0, 200, 150};
    GridPipeline p;
    ASSERT_EQ(p.Setup(g, d, kWeightEqual, false), GridPipeline::Status::kOk);
    const GridFrame f = p.Frame();

    std::mt19937 rng(5);
    std::uniform_int_distribution<int> xs(f.data.left, f.data.right - 1), ys(f.data.top, f.data.bottom - 1);
    std::uniform_real_distribution<double> vs(-100, 100);
    std::ofstream csv(dir / "pts.csv");
    csv << "x,y,v\n";
    // 17 significant digits bring a double back unchanged from text, so both sides grid the same
    // values.
    csv.precision(17);
    int kept = 0;
    while (kept < 1500) {
        const int x = xs(rng), y = ys(rng);
        // 49 = 7² + 0² only: the points exactly R from a node lie on a node's row or column.
        const int mx = ((x % step) + step) % step, my = ((y % step) + step) % step;
        // The added step folds negative remainders: x = -7 gives 3, being 7 left of the node at 0.
        // Likewise x = 13 is 7 from the node at 20 and x = 17 is 7 from the one at 10. Rejected
        // points do not count towards the 1500.
        if ((my == 0 && (mx == 3 || mx == 7)) || (mx == 0 && (my == 3 || my == 7))) continue;
        const DataPoint pt{int16_t(x), int16_t(y), vs(rng)};
        ASSERT_TRUE(p.AddFirstPassPoint(pt));
        csv << x << "," << y << "," << pt.value << "\n";
        ++kept;
    }
    // Closing flushes the points to disk before gdal_grid reads them; the inner block below does
    // the same for the VRT file.
    csv.close();
    ASSERT_EQ(p.FinishFirstPass(nullptr), GridPipeline::Status::kOk);
    std::map<std::pair<int, int>, double> ours;  // (x, y) -> value; undefined nodes absent
    auto take = [&](const GridRow& row) {
        for (int k = 0; k < f.columns; ++k)
            if (row.nodes[size_t(k)].sides) ours[{f.x0 + k * f.sx, row.y}] = row.nodes[size_t(k)].sum;
    };
    take(p.RowA());
    take(p.RowB());
    while (p.Advance()) take(p.RowB());

    {
        std::ofstream vrt(dir / "pts.vrt");
        vrt << "<OGRVRTDataSource><OGRVRTLayer name=\"pts\"><SrcDataSource>" << (dir / "pts.csv").string()
            << "</SrcDataSource><GeometryType>wkbPoint</GeometryType>"
               "<GeometryField encoding=\"PointFromColumns\" x=\"x\" y=\"y\" z=\"v\"/>"
               "</OGRVRTLayer></OGRVRTDataSource>\n";
    }
    // Cell centres on the nodes, every column and row.
    const int nx = f.columns, ny = f.rows;
    std::ostringstream cmd;
    // The extents given to gdal_grid are outer cell edges, so they start half a step before the
    // first node: with x0 = 0 and 22 columns, -5 to 215. The cd lets the files be named without
    // their directory.
    cmd << "cd " << dir.string() << " && gdal_grid -q -ot Float64 -zfield v -a average:radius1="
        << radius << ":radius2=" << radius << ":nodata=-99999 -txe " << f.x0 - step / 2.0 << " "
        << f.x0 + nx * step - step / 2.0 << " -tye " << f.y0 - step / 2.0 << " "
        << f.y0 + ny * step - step / 2.0 << " -outsize " << nx << " " << ny
        << " -l pts pts.vrt out.tif >/dev/null 2>&1 && gdal_translate -q -of XYZ out.tif out.xyz >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.str().c_str()), 0) << cmd.str();
    std::ifstream xyz(dir / "out.xyz");
    double x, y, v;
    int compared = 0, defined = 0;
    while (xyz >> x >> y >> v) {
        // Coordinates come back as decimal text, so they are rounded to integers to match the
        // map's keys.
        const std::pair<int, int> key{int(std::lround(x)), int(std::lround(y))};
        auto it = ours.find(key);
        ++compared;
        // Values lie between -100 and 100, so no average can be mistaken for this marker.
        if (v == -99999) {
            EXPECT_TRUE(it == ours.end()) << key.first << "," << key.second;
            continue;
        }
        ++defined;
        ASSERT_TRUE(it != ours.end()) << key.first << "," << key.second;
        // GDAL averages in single precision.
        EXPECT_NEAR(it->second, v, 1e-6 * (1 + std::fabs(v))) << key.first << "," << key.second;
    }
    // Without this count, an empty or cut output file would pass the loop unnoticed.
    EXPECT_EQ(compared, nx * ny);
    // Each node defined by GDAL was found in ours, so equal counts mean that we define no others.
    EXPECT_EQ(size_t(defined), ours.size());
    EXPECT_GT(defined, nx * ny / 4);
    // Reached only when no ASSERT has returned early; after such a failure the files stay behind.
    std::filesystem::remove_all(dir);
}
