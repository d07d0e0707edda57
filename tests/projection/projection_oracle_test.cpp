// Mercator and polar stereographic maps against PROJ's command-line programs (proj, invproj):
// spherical +proj=merc and +proj=stere +lat_0=±90, with the map's scale on each axis and its
// false origin. Skips, saying so, when PROJ's programs are not installed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_file.h"
#include "projection/projection.h"

namespace orva::geo {
namespace {

constexpr double kD = M_PI / 180.0;

std::optional<std::string> FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

std::string Num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Runs the program with exactly these arguments (no shell), the input on standard input;
// answers its standard output.
std::optional<std::string> Run(const std::string& program, const std::vector<std::string>& args,
                               const std::string& input) {
    auto in = common::TempFile::Create("PRJ");
    if (!in) return std::nullopt;
    {
        FILE* f = std::fopen(in->Path().c_str(), "wb");
        if (!f) return std::nullopt;
        std::fwrite(input.data(), 1, input.size(), f);
        std::fclose(f);
    }
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        int fd = open(in->Path().c_str(), O_RDONLY);
        int null = open("/dev/null", O_WRONLY);
        if (fd < 0 || null < 0) _exit(127);
        dup2(fd, 0);
        dup2(out[1], 1);
        dup2(null, 2);
        close(out[0]);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

// Pairs of numbers, one pair a line; a line PROJ could not transform ("*") gives NaN.
std::vector<std::pair<double, double>> Pairs(const std::string& text) {
    std::vector<std::pair<double, double>> out;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        char* end = nullptr;
        double a = std::strtod(line.c_str(), &end);
        if (end == line.c_str()) a = std::nan("");
        const char* rest = end;
        while (*rest == '\t' || *rest == ' ' || *rest == '*') ++rest;
        char* end2 = nullptr;
        double b = std::strtod(rest, &end2);
        if (end2 == rest) b = std::nan("");
        out.emplace_back(a, b);
    }
    return out;
}

struct Oracle {
    std::string proj, invproj;
};

std::optional<Oracle> FindOracle() {
    auto p = FindOnPath("proj");
    auto i = FindOnPath("invproj");
    if (!p || !i) return std::nullopt;
    return Oracle{*p, *i};
}

ProjectionParams Params(int16_t geometry, int w, int h, double cm, double top, double bottom,
                        double tr = 0.0) {
    ProjectionParams p;
    p.geometry = geometry;
    p.width = static_cast<int16_t>(w);
    p.height = static_cast<int16_t>(h);
    p.parameterSet = geometry == PROJ_POLAR ? kParamSetPolar : kParamSetOneTrue;
    p.centralMeridian = cm;
    p.top = top;
    p.bottom = bottom;
    p.trueLat = tr;
    return p;
}

double RelErr(double got, double expected, double scale) {
    return std::fabs(got - expected) / std::max(std::fabs(expected), scale);
}

// Compares the map with PROJ: lat/lon grid forward, pixel corners inverse. `toPlane` turns
// PROJ's plane coordinates into the map's; `fromPlane` the other way.
template <typename ToPlane, typename FromPlane>
void Compare(const Oracle& oracle, const MapProjection& p, const std::vector<std::string>& def,
             const std::vector<LatLon>& grid, ToPlane toPlane, FromPlane fromPlane) {
    const double planeW = p.F64(24), planeH = p.F64(32);
    const int w = p.Width(), h = p.Height();
    std::vector<std::string> args = def;
    args.insert(args.end(), {"-f", "%.12f"});

    std::string input;
    for (const auto& ll : grid) input += Num(ll.lon) + " " + Num(ll.lat) + "\n";
    auto out = Run(oracle.proj, args, input);
    ASSERT_TRUE(out) << "proj failed";
    auto xy = Pairs(*out);
    ASSERT_EQ(xy.size(), grid.size());
    int compared = 0;
    for (size_t i = 0; i < grid.size(); ++i) {
        if (std::isnan(xy[i].first) || std::isnan(xy[i].second)) continue;
        WorldPoint expected = toPlane(xy[i].first, xy[i].second);
        WorldPoint got;
        ASSERT_TRUE(ProjectionLatLonToWorld(p, grid[i], got));
        EXPECT_LT(RelErr(got.x, expected.x, planeW), 1e-6)
            << grid[i].lat << "," << grid[i].lon << ": x " << got.x << " vs " << expected.x;
        EXPECT_LT(RelErr(got.y, expected.y, planeH), 1e-6)
            << grid[i].lat << "," << grid[i].lon << ": y " << got.y << " vs " << expected.y;
        PixelPoint px;
        ASSERT_TRUE(ProjectionLatLonToPixel(p, grid[i], px));
        double ex = std::clamp(std::trunc(expected.x / planeW * w), -32768.0, 32767.0);
        double ey = std::clamp(std::trunc((planeH - expected.y) / planeH * h), -32768.0, 32767.0);
        EXPECT_LE(std::fabs(px.x - ex), 1.0) << grid[i].lat << "," << grid[i].lon;
        EXPECT_LE(std::fabs(px.y - ey), 1.0) << grid[i].lat << "," << grid[i].lon;
        ++compared;
    }
    EXPECT_GT(compared, static_cast<int>(grid.size()) * 9 / 10);

    // Inverse: every fourth pixel corner of the image.
    std::vector<PixelPoint> corners;
    input.clear();
    for (int y = 0; y <= h; y += 4) {
        for (int x = 0; x <= w; x += 4) {
            corners.push_back({x, y});
            WorldPoint plane{planeW / w * x, (h - y) * planeH / h};
            auto [px, py] = fromPlane(plane);
            input += Num(px) + " " + Num(py) + "\n";
        }
    }
    auto back = Run(oracle.invproj, args, input);
    ASSERT_TRUE(back) << "invproj failed";
    auto lonlat = Pairs(*back);
    ASSERT_EQ(lonlat.size(), corners.size());
    for (size_t i = 0; i < corners.size(); ++i) {
        LatLon got;
        ASSERT_TRUE(ProjectionPixelToLatLon(p, corners[i].x, corners[i].y, got));
        double lon = lonlat[i].first, lat = lonlat[i].second;
        EXPECT_LT(std::fabs(got.lat - lat), 1e-6 * 90.0)
            << "pixel " << corners[i].x << "," << corners[i].y << ": " << got.lat << " vs " << lat;
        if (std::fabs(got.lat) < 89.9999) {  // the longitude of a pole is any
            double d = std::fabs(got.lon - lon);
            d = std::min(d, 360.0 - d);
            EXPECT_LT(d, 1e-6 * 180.0) << "pixel " << corners[i].x << "," << corners[i].y << ": "
                                       << got.lon << " vs " << lon;
        }
    }
}

TEST(ProjectionOracleTest, MercatorAgreesWithProj) {
    auto oracle = FindOracle();
    if (!oracle)
        GTEST_SKIP() << "PROJ's proj and invproj are not on PATH (Debian package proj-bin)";
    const ProjectionParams maps[] = {Params(PROJ_MERCATOR, 360, 300, 0, 80, -80, 0),
                                     Params(PROJ_MERCATOR, 200, 150, 100, 70, 20, 40),
                                     Params(PROJ_MERCATOR, 240, 120, -170, 60, -30, 10)};
    for (const auto& params : maps) {
        SCOPED_TRACE(params.centralMeridian);
        auto p = ProjectionCreate(params);
        ASSERT_TRUE(p);
        const double planeH = params.height * 10.0, planeW = params.width * 10.0;
        // x = R·λ + xc makes R the map's horizontal scale; its vertical scale differs, so
        // y comes from PROJ's y between the bottom and top latitudes.
        const double lonPerUnit =
            (params.top - params.bottom) / (std::cos(params.trueLat * kD) * planeH);
        const double r = 1.0 / (lonPerUnit * kD);
        std::vector<std::string> def = {"+proj=merc", "+R=" + Num(r),
                                        "+lon_0=" + Num(params.centralMeridian),
                                        "+x_0=" + Num(planeW / 2.0)};
        const double yb = r * std::log(std::tan(M_PI / 4 + params.bottom / 2 * kD));
        const double yt = r * std::log(std::tan(M_PI / 4 + params.top / 2 * kD));
        std::vector<LatLon> grid;
        for (double lat = params.bottom - 9.7; lat <= params.top + 9.7; lat += 3.1)
            for (double lon = -179.3; lon < 180; lon += 11.3) grid.push_back({lat, lon});
        Compare(
            *oracle, *p, def, grid,
            [&](double x, double y) {
                return WorldPoint{x, (y - yb) / (yt - yb) * planeH};
            },
            [&](WorldPoint w) {
                return std::pair{w.x, w.y / planeH * (yt - yb) + yb};
            });
    }
}

TEST(ProjectionOracleTest, PolarAgreesWithProj) {
    auto oracle = FindOracle();
    if (!oracle)
        GTEST_SKIP() << "PROJ's proj and invproj are not on PATH (Debian package proj-bin)";
    const ProjectionParams maps[] = {
        Params(PROJ_POLAR, 200, 200, 0, 20, 20), Params(PROJ_POLAR, 240, 160, -45, 90, 30),
        Params(PROJ_POLAR, 180, 200, 10, 20, 90), Params(PROJ_POLAR, 200, 200, 0, -20, -90),
        Params(PROJ_POLAR, 160, 220, 120, -30, -30)};
    for (const auto& params : maps) {
        SCOPED_TRACE(std::to_string(params.top) + " " + std::to_string(params.bottom));
        auto p = ProjectionCreate(params);
        ASSERT_TRUE(p);
        const double planeH = params.height * 10.0, planeW = params.width * 10.0;
        // ρ = k·tan((90 − |φ|)/2) is the sphere's 2R·tan(45° − |φ|/2) with R = k/2.
        const double tb = std::tan((90 - std::fabs(params.bottom)) / 2 * kD);
        const double tt = std::tan((90 - std::fabs(params.top)) / 2 * kD);
        const double k = planeH / (tb + tt);
        const bool north = params.top > 0;
        std::vector<std::string> def = {"+proj=stere",
                                        north ? "+lat_0=90" : "+lat_0=-90",
                                        "+R=" + Num(k / 2.0),
                                        "+lon_0=" + Num(params.centralMeridian),
                                        "+x_0=" + Num(planeW / 2.0),
                                        "+y_0=" + Num(k * tb)};
        std::vector<LatLon> grid;
        for (double a = 0.0; a <= 75.0; a += 2.9)
            for (double lon = -179.3; lon < 180; lon += 9.7)
                grid.push_back({north ? 90.0 - a : a - 90.0, lon});
        Compare(
            *oracle, *p, def, grid,
            [](double x, double y) {
                return WorldPoint{x, y};
            },
            [](WorldPoint w) {
                return std::pair{w.x, w.y};
            });
    }
}

}  // namespace
}  // namespace orva::geo
