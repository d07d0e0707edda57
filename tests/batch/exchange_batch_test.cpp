// orva-batch and GIS tools: georeferenced GeoTIFF checked with GDAL's own programs, vector
// files plotted the same as line and text files, point layers through data files and back.
// The tests that need GDAL's programs skip, saying so, when they are not installed.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "run_batch.h"
#include "support/run_program.h"

using orva::test::FindOnPath;
using orva::test::RunBatch;
using orva::test::RunProgram;

namespace {

// The bytes are returned as they stand, since the stream is opened in binary. A path that cannot
// be opened gives an empty string, so two missing files would compare equal. The tests therefore
// look at the exit code of the command that writes a file before they compare its contents.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// 17 significant digits are enough for a double to come back from its text unchanged. The same
// coordinate written to a GeoJSON file and to a line file is therefore read as the same number,
// which the byte comparisons of whole maps depend on. The longest such text, sign and exponent
// included, is 24 characters and fits the buffer.
std::string Num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Each test works in a temporary directory named after the process and the test, so test programs
// running at the same time do not meet in one file. The directory goes away with all its contents
// in TearDown, also after a failed assertion.
struct ExchangeBatch : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = (std::filesystem::temp_directory_path() /
               ("orva_exchange_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // Writes a file and returns its path, ready to be used as a command argument. The unnamed
    // stream is destroyed at the end of its statement, so the text is flushed and closed before a
    // program can open it. Binary mode keeps bytes such as 0x82 and the line ends as given. An
    // older file of the same name is replaced.
    std::string Text(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    // Makes a blank map with Sea, Land and Ink as palette entries 0, 1 and 2. New pixels hold
    // entry 0, so what a test draws in colour 2 stands out from the background. An empty
    // `projection` gives a map without one. The exit code is checked with EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    std::string Map(const std::string& name, const std::vector<std::string>& projection, int w = 400, int h = 300) {
        std::vector<std::string> args = {"new-map", Path(name), "--width", std::to_string(w), "--height",
                                         std::to_string(h), "--colour", "Sea,10,20,200", "--colour",
                                         "Land,30,180,40", "--colour", "Ink,0,0,0"};
        args.insert(args.end(), projection.begin(), projection.end());
        auto r = RunBatch(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return Path(name);
    }
};

// A projection and its parameters. The same options go to new-map and to project, so the map file
// and the computed points describe the same geometry.
struct Choice {
    const char* name;
    std::vector<std::string> options;
};

const std::vector<Choice>& Choices() {
    // The first entry is centred ten degrees from the 180th meridian, so its map runs across it
    // and longitudes change sign within the picture. The two conic entries have two true latitudes
    // each, one pair in each hemisphere.
    static const std::vector<Choice> choices = {
        {"equirectangular", {"--cm", "-170", "--top", "70", "--bottom", "-40", "--true", "30"}},
        {"mercator", {"--cm", "-60", "--top", "60", "--bottom", "-50", "--true", "20"}},
        {"north-lambert", {"--cm", "10", "--top", "70", "--bottom", "30", "--true", "60", "--true2", "40"}},
        {"south-lambert", {"--cm", "150", "--top", "-15", "--bottom", "-60", "--true", "-20", "--true2", "-50"}},
        {"north-polar", {"--cm", "-45", "--top", "40", "--bottom", "40"}},
        {"south-polar", {"--cm", "120", "--top", "-30", "--bottom", "-50"}},
    };
    return choices;
}

}  // namespace

// gdaltransform takes 500 random points inside each map to the pixels orva-batch project gives,
// within half a pixel; gdalinfo reads the colour table and the names.
TEST_F(ExchangeBatch, GeoTiffPlacesEveryProjectionAsProjectDoes) {
    auto gdaltransform = FindOnPath("gdaltransform");
    auto gdalinfo = FindOnPath("gdalinfo");
    if (!gdaltransform || !gdalinfo) GTEST_SKIP() << "GDAL's gdaltransform and gdalinfo are not on PATH (Debian package gdal-bin)";
    const int w = 400, h = 300;
    // The fixed seed gives the same pixels on each run, so a failure can be repeated. The
    // generator is shared by the projections, so each of them gets different pixels, and changing
    // the order of the table changes which ones.
    std::mt19937_64 random(26);
    for (const Choice& c : Choices()) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> projection = {"--projection", c.name};
        projection.insert(projection.end(), c.options.begin(), c.options.end());
        const std::string map = Map(std::string(c.name) + ".o3m", projection, w, h);
        const std::string tif = Path(std::string(c.name) + ".tif");
        auto r = RunBatch({"convert", map, tif});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Random pixels to latitude and longitude, then those points forward: the points lie
        // inside the map wherever its edges run.
        std::string pixels;
        // The draws lie from 0 up to but not including the width or height, and int() cuts off the
        // fraction: x is 0 to 399 and y is 0 to 299 for this 400 x 300 map.
        std::uniform_real_distribution<double> ux(0, w), uy(0, h);
        for (int i = 0; i < 500; ++i)
            pixels += std::to_string(int(ux(random))) + "," + std::to_string(int(uy(random))) + "\n";
        std::vector<std::string> project = {"project", c.name, "--width", std::to_string(w), "--height",
                                            std::to_string(h)};
        project.insert(project.end(), c.options.begin(), c.options.end());
        // The same base command is run twice: with --inverse it turns pixels into latitude and
        // longitude, without it the points go back to pixels. Both runs need the width, height and
        // options the map was made with, or the pixels would belong to another picture.
        std::vector<std::string> inverse = project;
        inverse.insert(inverse.end(), {"--points", Text("pixels.txt", pixels), "--inverse"});
        r = RunBatch(inverse);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::stringstream latlon(r.out);
        std::vector<std::pair<double, double>> points;
        // The points are kept in two orders, because orva-batch takes latitude first and
        // gdaltransform takes x first, which is longitude.
        std::string points2, gdalIn;
        double lat, lon;
        while (latlon >> lat >> lon) {
            points.emplace_back(lat, lon);
            points2 += Num(lat) + "," + Num(lon) + "\n";
            gdalIn += Num(lon) + " " + Num(lat) + "\n";
        }
        // The reading loop stops at the first thing that is not a number. A full count shows that
        // each pixel gave a position, so that line i of both later outputs belongs to points[i].
        ASSERT_EQ(points.size(), 500u);
        std::vector<std::string> forward = project;
        forward.insert(forward.end(), {"--points", Text("points.txt", points2)});
        r = RunBatch(forward);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // -i runs the transformation backwards: the input is longitude and latitude in the -t_srs
        // system, the output is pixel and line of the GeoTIFF, worked out from the system and
        // geotransform stored in it. The file's georeferencing is thus tested by a program that
        // knows nothing of orva-batch.
        auto g = RunProgram(*gdaltransform, {"-i", "-t_srs", "+proj=longlat +R=6367650 +no_defs", tif}, gdalIn);
        ASSERT_TRUE(g) << "gdaltransform failed";
        std::stringstream ours(r.out), theirs(*g);
        int compared = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            int px, py;
            double gx, gy, gz;
            // Both streams are read before a point can be skipped. Leaving one unread would pair
            // all later points with the wrong partner.
            ASSERT_TRUE(ours >> px >> py);
            ASSERT_TRUE(theirs >> gx >> gy >> gz);
            if (px < 0 || py < 0 || px >= w || py >= h) continue;  // a pole or an edge
            // orva-batch gives whole pixel numbers, GDAL a continuous position in which pixel 12
            // reaches from 12.0 to 13.0. Adding 0.5 compares with the pixel's centre, so for px =
            // 12 a gx from 12.0 to 13.0 passes. The 1e-6 allows for rounding on the border itself.
            EXPECT_LE(std::fabs(gx - (px + 0.5)), 0.5 + 1e-6) << points[i].first << "," << points[i].second;
            EXPECT_LE(std::fabs(gy - (py + 0.5)), 0.5 + 1e-6) << points[i].first << "," << points[i].second;
            ++compared;
        }
        // At most 10 of the 500 points may have been skipped. Without this limit a projection that
        // sent its points off the map would pass with nothing compared.
        EXPECT_GE(compared, 490);
        auto info = RunProgram(*gdalinfo, {tif});
        ASSERT_TRUE(info);
        // The table is written with 256 entries although the map has three colours. The fourth
        // number of each entry is the alpha value, 255 for opaque. The names are looked for
        // separately, as GDAL lists them apart from the colours.
        EXPECT_NE(info->find("Color Table (RGB with 256 entries)"), std::string::npos);
        EXPECT_NE(info->find("0: 10,20,200,255"), std::string::npos);
        EXPECT_NE(info->find("1: 30,180,40,255"), std::string::npos);
        EXPECT_NE(info->find("2: 0,0,0,255"), std::string::npos);
        EXPECT_NE(info->find("0: Sea"), std::string::npos);
        EXPECT_NE(info->find("1: Land"), std::string::npos);
        EXPECT_NE(info->find("COMPRESSION=DEFLATE"), std::string::npos);
    }
}

// A map without a projection leaves without a system; PNG and BMP exports carry the map's
// place in a world file and a .prj, agreeing with the GeoTIFF's geotransform.
TEST_F(ExchangeBatch, WorldFilesAndPlainMaps) {
    auto gdalinfo = FindOnPath("gdalinfo");
    if (!gdalinfo) GTEST_SKIP() << "GDAL's gdalinfo is not on PATH (Debian package gdal-bin)";
    const std::string plain = Map("plain.o3m", {});
    auto r = RunBatch({"convert", plain, Path("plain.tif")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto info = RunProgram(*gdalinfo, {Path("plain.tif")});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->find("Coordinate System is:\nPROJCRS"), std::string::npos);
    // gdalinfo prints an origin for a file that has a geotransform, so its absence shows that no
    // made-up position was written. The picture export is held to the same: no world file may
    // appear beside it.
    EXPECT_EQ(info->find("Origin ="), std::string::npos);
    r = RunBatch({"convert", plain, Path("plain.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("plain.pgw")));

    // Each projection, the conic ones too, has its place in a world file.
    const struct {
        const char* name;
        std::vector<std::string> projection;
        const char* prj;  // a word of the .prj
    } maps[] = {
        {"m",
         {"--projection", "mercator", "--cm", "0", "--top", "60", "--bottom", "-50", "--true", "0"},
         "Mercator"},
        {"s",
         {"--projection", "south-lambert", "--cm", "150", "--top", "-15", "--bottom", "-60",
          "--true", "-20", "--true2", "-50"},
         "+proj=pconic"},
    };
    for (const auto& m : maps) {
        const std::string map = Map(std::string(m.name) + ".o3m", m.projection);
        // The GeoTIFF is written once for each map and serves as the reference for both picture
        // formats.
        ASSERT_EQ(RunBatch({"convert", map, Path(std::string(m.name) + ".tif")}).exitCode, 0);
        for (const char* ext : {"png", "bmp"}) {
            SCOPED_TRACE(std::string(m.name) + "." + ext);
            const std::string picture = Path(std::string(m.name) + "." + ext);
            r = RunBatch({"convert", map, picture});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            // The export must also be silent: a warning that the place could not be written would
            // show here even with exit code 0.
            EXPECT_EQ(r.err, "");
            // World file names take the first and third letter of the picture's extension and add
            // a w: png becomes pgw, bmp becomes bpw.
            const std::string world = Path(std::string(m.name) + "." + ext[0] + ext[2] + "w");
            std::stringstream lines(Slurp(world));
            // A world file holds six numbers in this order: pixel width, two rotation terms, pixel
            // height (negative when rows run downwards), then x and y of the centre of the top
            // left pixel.
            double a, d, b, e, cx, cy;
            ASSERT_TRUE(lines >> a >> d >> b >> e >> cx >> cy) << world;
            EXPECT_NE(Slurp(Path(std::string(m.name) + ".prj")).find(m.prj), std::string::npos);
            auto json = RunProgram(*gdalinfo, {"-json", Path(std::string(m.name) + ".tif")});
            ASSERT_TRUE(json);
            const size_t at = json->find("\"geoTransform\":");
            ASSERT_NE(at, std::string::npos);
            // The six numbers are taken from the JSON text without a parser: with commas and line
            // ends turned into blanks, stream extraction reads them one after the other, and the
            // closing bracket is never reached as a number.
            std::string rest = json->substr(json->find('[', at) + 1);
            for (char& ch : rest)
                if (ch == ',' || ch == '\n') ch = ' ';
            std::stringstream gt(rest);
            double t[6];
            for (double& v : t) ASSERT_TRUE(gt >> v);
            EXPECT_DOUBLE_EQ(a, t[1]);
            EXPECT_DOUBLE_EQ(e, t[5]);
            EXPECT_EQ(d, 0.0);
            EXPECT_EQ(b, 0.0);
            // The geotransform gives the outer corner of the top left pixel, the world file its
            // centre, so half a pixel is added. With a corner at x = 1000 and pixels 10 wide, the
            // world file must say 1005. For y the step t[5] is negative, which moves the centre
            // down from the top edge.
            EXPECT_NEAR(cx, t[0] + t[1] / 2, 1e-6);
            EXPECT_NEAR(cy, t[3] + t[5] / 2, 1e-6);
        }
    }
}

namespace {

// The same lines as GeoJSON and as a Lat/Lon/Pen file (each part starting with a move).
struct Shapes {
    std::string geojson, llp;
};

// Builds both texts in one pass over one table, so that they cannot drift apart. The nesting is
// feature, part, point, and a point is latitude then longitude. Each feature carries its index as
// the property `id`, which the tests filter on.
Shapes LineShapes() {
    const std::vector<std::vector<std::vector<std::pair<double, double>>>> features = {
        {{{10.5, -30.25}, {20.125, -10.5}, {35.75, 5.0625}}},                        // a line
        {{{-20, 40}, {-25, 60}}, {{-30, 70}, {-10, 80}, {0, 100}}},                  // two parts
        {{{0, 0}, {0, 30}, {25, 30}, {25, 0}, {0, 0}}, {{5, 5}, {10, 10}, {5, 15}, {5, 5}}},  // a hole
    };
    const char* kinds[] = {"LineString", "MultiLineString", "Polygon"};
    Shapes s;
    s.geojson = "{\"type\":\"FeatureCollection\",\"features\":[";
    for (size_t f = 0; f < features.size(); ++f) {
        s.geojson += std::string(f ? "," : "") + "{\"type\":\"Feature\",\"properties\":{\"id\":" + std::to_string(f) +
                     "},\"geometry\":{\"type\":\"" + kinds[f] + "\",\"coordinates\":";
        std::string parts;
        for (size_t p = 0; p < features[f].size(); ++p) {
            std::string coords;
            for (size_t i = 0; i < features[f][p].size(); ++i) {
                auto [lat, lon] = features[f][p][i];
                // GeoJSON puts longitude first, the line file latitude. The last number in the
                // line file is the pen: 0 moves to the first point of a part, 1 draws to the next.
                // The first line becomes "10.5 -30.25 0", then "20.125 -10.5 1". Without the move,
                // a polygon's outline would be joined to its hole by a stray line.
                coords += std::string(i ? "," : "") + "[" + Num(lon) + "," + Num(lat) + "]";
                s.llp += Num(lat) + " " + Num(lon) + (i ? " 1\n" : " 0\n");
            }
            parts += std::string(p ? "," : "") + "[" + coords + "]";
        }
        // A LineString's coordinates are a single list of points. MultiLineString and Polygon hold
        // a list of such lists, so their parts get one more pair of brackets, even if there were
        // only one part.
        s.geojson += f == 0 ? parts : "[" + parts + "]";
        s.geojson += "}}";
    }
    s.geojson += "]}";
    return s;
}

}  // namespace

// Lines and polygon outlines plot pixel for pixel as the same points of a line file, with and
// without a selection; points with labels as the same points of a text file.
TEST_F(ExchangeBatch, VectorFilesPlotAsLineAndTextFiles) {
    const std::string map = Map("w.o3m", {"--projection", "equirectangular", "--cm", "0", "--top", "90", "--bottom",
                                          "-90", "--true", "0"},
                                358, 180);
    const Shapes shapes = LineShapes();
    const std::string json = Text("lines.geojson", shapes.geojson);
    const std::string llp = Text("lines.llp", shapes.llp);
    // Three pen styles, each with and without the selection, give six comparisons. Both commands
    // start from the same blank map and write to files of their own, so no run sees the drawing of
    // an earlier one.
    for (const char* style : {"9250", "9252", "9256"}) {
        for (const std::vector<std::string>& select : {std::vector<std::string>{},
                                                       std::vector<std::string>{"--select", "150,40,220,100"}}) {
            SCOPED_TRACE(std::string(style) + (select.empty() ? "" : " selected"));
            std::vector<std::string> a = {"plot-vector", map, json, Path("a.o3m"), "--style", style, "--colour", "2"};
            std::vector<std::string> b = {"plot-lines", map, llp, Path("b.o3m"), "--style", style, "--colour", "2"};
            a.insert(a.end(), select.begin(), select.end());
            b.insert(b.end(), select.begin(), select.end());
            auto r = RunBatch(a);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            r = RunBatch(b);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            // The whole files are compared, palette and all, not just the pixels. The second check
            // makes sure that something was drawn, as two commands that plot nothing would also
            // agree.
            EXPECT_EQ(Slurp(Path("a.o3m")), Slurp(Path("b.o3m")));
            EXPECT_NE(Slurp(Path("a.o3m")), Slurp(map));
        }
    }
    // The filter keeps the polygon alone: the same as its rings' lines.
    auto r = RunBatch({"plot-vector", map, json, Path("a.o3m"), "--where", "id = 2", "--style", "9250", "--colour", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The polygon is the last feature and its first point is the move "0 0 0", which occurs
    // nowhere earlier in the text. Cutting there leaves exactly its two rings.
    const std::string polygon = shapes.llp.substr(shapes.llp.find("0 0 0\n"));
    r = RunBatch({"plot-lines", map, Text("polygon.llp", polygon), Path("b.o3m"), "--style", "9250", "--colour", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Slurp(Path("a.o3m")), Slurp(Path("b.o3m")));

    const std::string points = Text("cities.geojson",
                                    "{\"type\":\"FeatureCollection\",\"features\":["
                                    "{\"type\":\"Feature\",\"properties\":{\"name\":\"Alpha, on the coast\"},"
                                    "\"geometry\":{\"type\":\"Point\",\"coordinates\":[12.5,41.9]}},"
                                    "{\"type\":\"Feature\",\"properties\":{\"name\":\"Beta\"},"
                                    "\"geometry\":{\"type\":\"MultiPoint\",\"coordinates\":[[-70.25,-33.5],[151.2,-33.9]]}}]}");
    // The MultiPoint is one feature with two positions, so its name has to appear at both and the
    // text file repeats the line for Beta. The comma in the first name must stay part of the label
    // in both formats.
    const std::string llt = Text("cities.llt", "41.9 12.5 Alpha, on the coast\n-33.5 -70.25 Beta\n-33.9 151.2 Beta\n");
    r = RunBatch({"plot-vector", map, points, Path("a.o3m"), "--style", "9249", "--colour", "2", "--fill", "9266",
                  "--label", "name", "--font", "DejaVu Sans,12", "--text-colour", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"plot-labels", map, llt, Path("b.o3m"), "--fill", "9266", "--colour", "2", "--text-colour", "1",
                  "--font", "DejaVu Sans,12"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Slurp(Path("a.o3m")), Slurp(Path("b.o3m")));
    // Markers filled in a colour of their own, as a text file's are in its fill colour.
    r = RunBatch({"plot-vector", map, points, Path("a.o3m"), "--style", "9249", "--colour", "2", "--fill", "9266",
                  "--fill-colour", "Green,0,200,0", "--label", "name", "--font", "DejaVu Sans,12", "--text-colour",
                  "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // plot-labels has no separate outline colour here: its --colour is the marker's fill. It
    // therefore matches plot-vector's --fill-colour, while colour 2 must leave no trace in the
    // picture. Equal files also mean that both commands entered the new colour in the palette
    // alike.
    r = RunBatch({"plot-labels", map, llt, Path("b.o3m"), "--fill", "9266", "--colour", "Green,0,200,0",
                  "--text-colour", "1", "--font", "DejaVu Sans,12"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Slurp(Path("a.o3m")), Slurp(Path("b.o3m")));
    // A colour with a component too few is an error in the command line, which ends with exit code
    // 2. Failures while working on the data end with 1.
    EXPECT_EQ(RunBatch({"plot-vector", map, points, Path("c.o3m"), "--style", "9249", "--colour", "2",
                        "--fill-colour", "Green,0,200"}).exitCode,
              2);
}

namespace {

// The pixels of an 8-bit BMP that are not `background`, as row-major flags (top row first).
std::vector<bool> DrawnPixels(const std::string& bmp, int w, int h, unsigned char background) {
    std::vector<bool> drawn(size_t(w) * size_t(h), false);
    if (bmp.size() < 54) return drawn;
    auto u32 = [&](size_t at) {
        // BMP numbers have their lowest byte first: 36 04 00 00 is 0x436, or 1078. The casts to
        // unsigned char matter where char is signed, as a byte of 0x80 or more would otherwise
        // fill the upper bits with ones.
        return uint32_t((unsigned char)bmp[at]) | uint32_t((unsigned char)bmp[at + 1]) << 8 |
               uint32_t((unsigned char)bmp[at + 2]) << 16 | uint32_t((unsigned char)bmp[at + 3]) << 24;
    };
    // The number at byte 10 is where the pixels begin. Rows are padded to a multiple of four
    // bytes: 358 pixels take (358 + 3) & ~3 = 360 bytes.
    const size_t offset = u32(10), stride = (size_t(w) + 3) & ~size_t(3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The file stores the bottom row first, so row 0 of the result is the last row in the
            // file, at 179 strides for a height of 180.
            const size_t at = offset + size_t(h - 1 - y) * stride + size_t(x);
            drawn[size_t(y) * size_t(w) + size_t(x)] = at < bmp.size() && (unsigned char)bmp[at] != background;
        }
    return drawn;
}

}  // namespace

// The lines of a GeoJSON plot where gdal_rasterize burns them into the same grid. Both take a
// point to the pixel that holds it; ORVA then runs each segment from pixel centre to pixel
// centre, as the plot job does for every line file, where GDAL follows the exact segment, so
// along a long shallow segment a step of the staircase may fall one pixel apart. Every pixel
// of either lies within one pixel of the other's, and both draw as many.
TEST_F(ExchangeBatch, VectorLinesCoverWhatGdalRasterizeBurns) {
    auto rasterize = FindOnPath("gdal_rasterize");
    auto translate = FindOnPath("gdal_translate");
    if (!rasterize || !translate)
        GTEST_SKIP() << "GDAL's gdal_rasterize and gdal_translate are not on PATH (Debian package gdal-bin)";
    const int w = 358, h = 180;  // one degree a pixel, from 179 W to 179 E
    const std::string map = Map("w.o3m", {"--projection", "equirectangular", "--cm", "0", "--top", "90", "--bottom",
                                          "-90", "--true", "0"},
                                w, h);
    const std::string json = Text("lines.geojson", LineShapes().geojson);
    // The first two features are lines (the third, a polygon, GDAL would fill): three parts.
    auto r = RunBatch({"plot-vector", map, json, Path("a.bmp"), "--where", "id < 2", "--style", "9250", "--colour",
                       "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // -te and -ts give GDAL the map's own grid: 358 degrees over 358 columns and 180 over 180
    // rows. The filter is the one given to plot-vector. If either differed, the two pictures could
    // not be compared pixel by pixel.
    ASSERT_TRUE(RunProgram(*rasterize, {"-q", "-burn", "1", "-where", "id < 2", "-ts", std::to_string(w),
                                        std::to_string(h), "-te", "-179", "-90", "179", "90", "-ot", "Byte", "-of",
                                        "GTiff", json, Path("g.tif")}));
    // The ENVI format keeps its header in a separate file, so g.raw is nothing but pixels, top row
    // first and without padding. The size check below confirms one byte for each.
    ASSERT_TRUE(RunProgram(*translate, {"-q", "-of", "ENVI", Path("g.tif"), Path("g.raw")}));
    const std::vector<bool> ours = DrawnPixels(Slurp(Path("a.bmp")), w, h, 0);
    const std::string raw = Slurp(Path("g.raw"));
    ASSERT_EQ(raw.size(), size_t(w) * size_t(h));
    std::vector<bool> theirs(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) theirs[i] = raw[i] != 0;
    // Looks for a set pixel in the 3 x 3 square around (x, y). Neighbours outside the picture are
    // passed over, so a column before 0 is not mistaken for the end of the row above.
    auto near = [&](const std::vector<bool>& m, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int u = x + dx, v = y + dy;
                if (u >= 0 && v >= 0 && u < w && v < h && m[size_t(v) * size_t(w) + size_t(u)]) return true;
            }
        return false;
    };
    int oursCount = 0, theirsCount = 0, same = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            oursCount += ours[i];
            theirsCount += theirs[i];
            same += ours[i] && theirs[i];
            if (ours[i]) {
                EXPECT_TRUE(near(theirs, x, y)) << "ORVA's pixel " << x << "," << y;
            }
            if (theirs[i]) {
                EXPECT_TRUE(near(ours, x, y)) << "GDAL's pixel " << x << "," << y;
            }
        }
    // The lower limit rules out two nearly empty pictures. The neighbour test alone would accept a
    // drawing shifted by one whole pixel, so three quarters of the pixels must also coincide
    // exactly.
    EXPECT_GT(oursCount, 90);
    EXPECT_EQ(oursCount, theirsCount);
    EXPECT_GE(same, oursCount * 3 / 4);
}

// A Shapefile whose DBF does not say its character set is read in the one --charset names,
// by convert (and kept by a text output) and by plot-vector's labels.
TEST_F(ExchangeBatch, CharsetNamesAShapefilesAttributes) {
    auto ogr2ogr = FindOnPath("ogr2ogr");
    if (!ogr2ogr) GTEST_SKIP() << "GDAL's ogr2ogr is not on PATH (Debian package gdal-bin)";
    const std::string json = Text("cafe.geojson",
                                  "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\","
                                  "\"properties\":{\"name\":\"Caf\\u00e9\"},\"geometry\":{\"type\":\"Point\","
                                  "\"coordinates\":[2.35,48.85]}}]}");
    // "é" is byte 0x82 in code page 437, a low quotation mark in 1252.
    ASSERT_TRUE(RunProgram(*ogr2ogr, {"-f", "ESRI Shapefile", "-lco", "ENCODING=CP437", Path("cafe.shp"), json}));
    // The .cpg file beside a Shapefile names its character set. With it gone, --charset has to
    // decide. The next check makes sure that the attribute really is stored as byte 0x82, or the
    // cases below would prove nothing.
    std::filesystem::remove(Path("cafe.cpg"));
    ASSERT_NE(Slurp(Path("cafe.dbf")).find("Caf\x82"), std::string::npos);
    const struct {
        const char* charset;
        const char* name;  // as cat shows it
    } cases[] = {{"pc8", "Caf\u00e9"}, {"ansi", "Caf\u201a"}};
    // One and the same byte is read in two ways, so the shown name tells which character set was
    // used. The name is the last column, hence the tab before it and the line end after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        auto r = RunBatch({"convert", Path("cafe.shp"), Path("cafe.mfd"), "--charset", c.charset});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = RunBatch({"cat", Path("cafe.mfd")});
        EXPECT_NE(r.out.find(std::string("\t") + c.name + "\n"), std::string::npos) << r.out;
    }
    // A text output keeps the character set read.
    auto r = RunBatch({"convert", Path("cafe.shp"), Path("cafe.csv"), "--charset", "pc8"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Read as PC-8 and written without --to-charset, the é stays the single byte 0x82. With utf8
    // asked for, it becomes the two bytes C3 A9.
    EXPECT_NE(Slurp(Path("cafe.csv")).find(",Caf\x82\r\n"), std::string::npos);
    r = RunBatch({"convert", Path("cafe.shp"), Path("cafe.csv"), "--charset", "pc8", "--to-charset", "utf8"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(Slurp(Path("cafe.csv")).find(",Caf\xc3\xa9\r\n"), std::string::npos);
    r = RunBatch({"convert", Path("cafe.shp"), Path("cafe.csv"), "--charset", "ebcdic"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--charset takes ansi, pc8 or utf8"), std::string::npos) << r.err;

    // The label read in PC-8 is the same text as a Lat/Lon/Text file's "Café".
    const std::string map = Map("w.o3m", {"--projection", "equirectangular", "--cm", "0", "--top", "90", "--bottom",
                                          "-90", "--true", "0"},
                                358, 180);
    // Here é is byte 0xE9, its code in 1252, while the DBF has 0x82. The maps can only be equal if
    // both commands turned their bytes into the same character before drawing.
    const std::string llt = Text("cafe.llt", "48.85 2.35 Caf\xe9\n");
    r = RunBatch({"plot-labels", map, llt, Path("b.o3m"), "--fill", "9266", "--colour", "2", "--text-colour", "1",
                  "--font", "DejaVu Sans,12"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        r = RunBatch({"plot-vector", map, Path("cafe.shp"), Path("a.o3m"), "--style", "9249", "--colour", "2",
                      "--fill", "9266", "--label", "name", "--font", "DejaVu Sans,12", "--text-colour", "1",
                      "--charset", c.charset});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // This checks both directions: pc8 must give the same map, and ansi must give a different
        // one, because it draws a low quotation mark in place of the é.
        EXPECT_EQ(Slurp(Path("a.o3m")) == Slurp(Path("b.o3m")), std::string(c.charset) == "pc8");
    }
}

// A file OGR cannot open, a missing layer, a filter that does not parse and a missing label
// field each fail with one line naming the file and the reason, and write nothing.
TEST_F(ExchangeBatch, BadVectorInputFailsAndWritesNothing) {
    const std::string map = Map("w.o3m", {"--projection", "mercator", "--cm", "0", "--top", "60", "--bottom", "-60",
                                          "--true", "0"});
    const std::string json = Text("lines.geojson", LineShapes().geojson);
    const std::string junk = Text("junk.geojson", "{\"type\":\"FeatureCollection\",\"features\":[{");
    // `extra` is added to a command that is otherwise complete, so each case has a single cause of
    // failure. The layer is called "lines" because OGR names the layer of this GeoJSON after the
    // file.
    struct Case {
        std::vector<std::string> extra;
        std::string file, reason;
    } cases[] = {
        {{}, junk, "junk.geojson: "},
        {{}, Path("missing.gpkg"), "missing.gpkg: "},
        {{"--layer", "roads"}, json, "no layer \"roads\" (layers: lines)"},
        {{"--where", "id = = 2"}, json, "the filter \"id = = 2\" does not parse"},
        {{"--label", "nothing"}, json, "has no field \"nothing\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> args = {"plot-vector", map, c.file, Path("out.o3m"), "--style", "9250", "--colour", "2"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        auto r = RunBatch(args);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        // Exactly one line end means exactly one line of message, with no further output from the
        // library mixed in.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(Path("out.o3m")));
    }
}

// plot-vector of GeoJSON gives what OGR's reading gives (a filter that keeps everything makes
// it read through OGR), whether its own reader serves the file or leaves it to OGR: the same
// map, or the same one-line failure naming the file and writing nothing.
TEST_F(ExchangeBatch, GeoJsonPlotsAsThroughOgr) {
    const std::string map = Map("w.o3m", {"--projection", "equirectangular", "--cm", "0", "--top", "80", "--bottom",
                                          "-80", "--true", "0"});
    // `name` goes into the text as raw JSON, so a caller supplies its own quotes and can also pass
    // null or nested arrays.
    const auto feature = [](const std::string& geometry, const std::string& name) {
        return "{\"type\":\"Feature\",\"properties\":{\"name\":" + name + "},\"geometry\":" + geometry + "}";
    };
    const auto collection = [](const std::string& features) {
        return "{\"type\":\"FeatureCollection\",\"features\":[" + features + "]}";
    };
    // One collection gathers what a reader may stumble on: exponents (1.25e1 is 12.5), escaped
    // characters and quotes, plain UTF-8 bytes, a hole, a third coordinate, an empty part and a
    // null name. In the raw strings the backslashes reach the file as JSON escapes.
    const std::string labelled =
        collection(feature(R"({"type":"Point","coordinates":[1.25e1,4.19E+1]})", R"("Caf\u00e9 \"Z\u00fcrich\"")") +
                   "," + feature(R"({"type":"Polygon","coordinates":[[[0,0],[60,0],[60,40],[0,0]],[[10,5],[20,5],[20,10],[10,5]]]})",
                                 "\"\xe6\x9d\xb1\xe4\xba\xac\"") +
                   "," + feature(R"({"type":"MultiLineString","coordinates":[[[-60,10,5],[-40,30,5]],[]]})", "null"));
    // "not closed" lacks just the final brace, so a reader that stops after the last feature would
    // miss the error. "deeply nested" puts 300 arrays inside each other as the name. In "huge
    // numbers" 1e999 is beyond the range of a double, and the ordinary point at 10,10 ensures that
    // there is still something to draw.
    const struct {
        const char* name;
        std::string text;
        bool plots;
    } cases[] = {
        {"served", labelled, true},
        {"truncated", labelled.substr(0, labelled.size() / 2), false},
        {"not closed", labelled.substr(0, labelled.size() - 1), false},
        {"deeply nested", collection(feature(R"({"type":"Point","coordinates":[1,2]})",
                                             std::string(300, '[') + std::string(300, ']'))),
         true},
        {"huge numbers", collection(feature(R"({"type":"LineString","coordinates":[[1e999,2],[3,4],[5,-1e400]]})", "\"a\"") +
                                    "," + feature(R"({"type":"Point","coordinates":[99999999999999999999999,2]})", "\"b\"") +
                                    "," + feature(R"({"type":"Point","coordinates":[10,10]})", "\"c\"")),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json = Text("case.geojson", c.text);
        std::vector<std::string> args = {"plot-vector", map, json, Path("a.o3m"), "--style", "9249", "--colour", "2",
                                         "--fill", "9266", "--label", "name", "--font", "DejaVu Sans,12",
                                         "--text-colour", "1"};
        auto ours = RunBatch(args);
        // Element 3 is the output file. The second run differs only in that and in the filter "1 =
        // 1", which is true for any feature, so a difference between the results comes from the
        // reader.
        args[3] = Path("b.o3m");
        args.insert(args.end(), {"--where", "1 = 1"});
        auto ogr = RunBatch(args);
        EXPECT_EQ(ours.exitCode, ogr.exitCode);
        EXPECT_EQ(ours.err, ogr.err);
        if (c.plots) {
            ASSERT_EQ(ours.exitCode, 0) << ours.err;
            EXPECT_EQ(Slurp(Path("a.o3m")), Slurp(Path("b.o3m")));
            EXPECT_NE(Slurp(Path("a.o3m")), Slurp(map));
        } else {
            EXPECT_EQ(ours.exitCode, 1);
            EXPECT_EQ(ours.err.rfind("orva-batch: " + json + ": ", 0), 0u) << ours.err;
            EXPECT_EQ(std::count(ours.err.begin(), ours.err.end(), '\n'), 1) << ours.err;
            EXPECT_FALSE(std::filesystem::exists(Path("a.o3m")));
        }
        // The outputs are removed after each case. Otherwise the map left by a case that plots
        // would make the next failing case look as if it had written one.
        std::filesystem::remove(Path("a.o3m"));
        std::filesystem::remove(Path("b.o3m"));
    }
}

// 100,000 points: GeoPackage to MFD and back keeps positions and attributes; ogrinfo reads what
// ORVA wrote; records without a position are counted and written without a geometry.
TEST_F(ExchangeBatch, PointLayersThroughDataFiles) {
    auto ogrinfo = FindOnPath("ogrinfo");
    if (!ogrinfo) GTEST_SKIP() << "GDAL's ogrinfo is not on PATH (Debian package gdal-bin)";
    std::string csv = "LATITUDE,LONGITUDE,NAME,POP,AREA\n";
    std::mt19937_64 random(100000);
    std::uniform_real_distribution<double> la(-90, 90), lo(-180, 180);
    // Row 3, for instance, is named "place 3" and has POP 21. Positions and areas are written with
    // all 17 digits, so they are the full random doubles and a loss of precision on the way would
    // show in the final comparison.
    for (int i = 0; i < 100000; ++i)
        csv += Num(la(random)) + "," + Num(lo(random)) + ",place " + std::to_string(i) + "," + std::to_string(i * 7) +
               "," + Num(la(random) * 1e3) + "\n";
    // Both coordinates are empty in this one record. It must be kept with its attributes, which
    // makes 100,001 features, and must be reported once in each direction.
    csv += ",,nowhere,1,2\n";
    const std::string in = Text("cities.csv", csv);
    // The CSV is given fixed field types before the export, so that the layer's columns can be
    // checked against them: POP has to arrive as an integer, AREA as a real and NAME as a string.
    auto r = RunBatch({"fields", in, Path("cities.mfd"), "--def", "LATITUDE:double", "--def", "LONGITUDE:double",
                       "--def", "NAME:text", "--def", "POP:long", "--def", "AREA:double"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"convert", Path("cities.mfd"), Path("cities.gpkg")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("1 records have no position"), std::string::npos) << r.err;
    auto info = RunProgram(*ogrinfo, {"-so", "-al", Path("cities.gpkg")});
    ASSERT_TRUE(info) << "ogrinfo cannot read the GeoPackage";
    EXPECT_NE(info->find("Feature Count: 100001"), std::string::npos) << *info;
    EXPECT_NE(info->find("Geometry: Point"), std::string::npos);
    EXPECT_NE(info->find("POP: Integer"), std::string::npos);
    EXPECT_NE(info->find("AREA: Real"), std::string::npos);
    EXPECT_NE(info->find("NAME: String"), std::string::npos);
    r = RunBatch({"convert", Path("cities.gpkg"), Path("back.mfd")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("1 features have no point"), std::string::npos) << r.err;
    // Every field, value and position as MFD holds them: the files' records are the same bytes.
    auto a = RunBatch({"cat", Path("cities.mfd")});
    auto b = RunBatch({"cat", Path("back.mfd")});
    ASSERT_EQ(a.exitCode, 0);
    EXPECT_EQ(a.out, b.out);
    // The layer took its name from cities.gpkg. Asking for one that does not exist must fail and
    // list the names there are, although a file with a single layer leaves no doubt about which is
    // meant.
    r = RunBatch({"convert", Path("cities.gpkg"), Path("back.mfd"), "--layer", "roads"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no layer \"roads\" (layers: cities)"), std::string::npos) << r.err;
    r = RunBatch({"convert", Path("cities.mfd"), Path("cities.geojson")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    info = RunProgram(*ogrinfo, {"-so", "-al", Path("cities.geojson")});
    ASSERT_TRUE(info);
    EXPECT_NE(info->find("Feature Count: 100001"), std::string::npos);
}
