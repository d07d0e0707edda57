// Every geometry against PROJ's command-line programs (proj, invproj): spherical +proj=eqc
// (Equirectangular), +proj=ccon (Lambert: the record's cone is the central conic),
// +proj=merc and +proj=stere +lat_0=±90, with the map's scale on each axis and its false
// origin. Skips, saying so, when PROJ's programs are not installed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "projection/projection.h"
#include "support/run_program.h"

namespace orva::geo {
namespace {

// Turns degrees into radians, which the C maths functions take.
constexpr double kD = M_PI / 180.0;

// Seventeen significant digits bring a double back unchanged from text, so PROJ starts from the
// same value as the map. The longest such text, with sign, point and exponent, has 24 characters
// and fits the buffer.
std::string Num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Pairs of numbers, one pair a line; a line PROJ could not transform ("*") gives NaN.
std::vector<std::pair<double, double>> Pairs(const std::string& text) {
    // A line gives one pair even when it cannot be read, so the result stays in step with the
    // points that were sent.
    std::vector<std::pair<double, double>> out;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        char* end = nullptr;
        double a = std::strtod(line.c_str(), &end);
        // strtod leaves end at the start of the line when it reads no number. For "*", tab, "*"
        // the loop below then skips both stars and the tab, the second strtod meets the end of the
        // text, and both numbers become NaN.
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

// Compare runs one program for each direction, so finding only one of them counts as finding none,
// and the calling test skips.
std::optional<Oracle> FindOracle() {
    auto p = test::FindOnPath("proj");
    auto i = test::FindOnPath("invproj");
    if (!p || !i) return std::nullopt;
    return Oracle{*p, *i};
}

// The sizes come as int and are cut to 16 bits. The parameter set has to fit the geometry: polar
// and Lambert have one each, and any other code gets the set with one true latitude.
ProjectionParams Params(int16_t geometry, int w, int h, double cm, double top, double bottom,
                        double tr = 0.0, double tr2 = 0.0) {
    ProjectionParams p;
    p.geometry = geometry;
    p.width = static_cast<int16_t>(w);
    p.height = static_cast<int16_t>(h);
    p.parameterSet = geometry == PROJ_POLAR     ? kParamSetPolar
                     : geometry == PROJ_LAMBERT ? kParamSetTwoTrue
                                                : kParamSetOneTrue;
    p.centralMeridian = cm;
    p.top = top;
    p.bottom = bottom;
    p.trueLat = tr;
    p.trueLat2 = tr2;
    return p;
}

// The divisor is at least scale, so an expected value near zero does not inflate the error. With
// expected 0.5, got 0.501 and scale 2000 the result is 0.001 / 2000 = 5e-7, inside the 1e-6 that
// Compare allows.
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
    // Both programs get this format. Without it invproj would write degrees, minutes and seconds,
    // and strtod in Pairs would stop at the first unit sign.
    args.insert(args.end(), {"-f", "%.12f"});

    std::string input;
    // PROJ reads longitude before latitude, the reverse of the order in LatLon.
    for (const auto& ll : grid) input += Num(ll.lon) + " " + Num(ll.lat) + "\n";
    auto out = test::RunProgram(oracle.proj, args, input);
    // A fatal assertion returns from Compare only; the loop of the calling test still goes on to
    // its next map.
    ASSERT_TRUE(out) << "proj failed";
    auto xy = Pairs(*out);
    // Results are matched to grid points by index, so a lost or extra line would shift the ones
    // after it.
    ASSERT_EQ(xy.size(), grid.size());
    int compared = 0;
    for (size_t i = 0; i < grid.size(); ++i) {
        // Points that PROJ refuses are left out here; the count after the loop keeps that from
        // emptying the test.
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
        // World y grows upwards and pixel rows grow downwards, hence planeH - y. On a map 300
        // pixels and 3000 units high, y = 2995 gives 5 / 3000 * 300 = 0.5, cut to row 0. The clamp
        // is to the 16-bit range, which grid points far off the image can exceed.
        double ex = std::clamp(std::trunc(expected.x / planeW * w), -32768.0, 32767.0);
        double ey = std::clamp(std::trunc((planeH - expected.y) / planeH * h), -32768.0, 32767.0);
        // A point almost on a pixel edge can be cut to either neighbour by rounding, so one pixel
        // of difference is allowed.
        EXPECT_LE(std::fabs(px.x - ex), 1.0) << grid[i].lat << "," << grid[i].lon;
        EXPECT_LE(std::fabs(px.y - ey), 1.0) << grid[i].lat << "," << grid[i].lon;
        ++compared;
    }
    EXPECT_GT(compared, static_cast<int>(grid.size()) * 9 / 10);

    // Inverse: every fourth pixel corner of the image.
    std::vector<PixelPoint> corners;
    input.clear();
    // The bounds include w and h, so the right and bottom edges of the image are sampled too when
    // the size is a multiple of 4.
    for (int y = 0; y <= h; y += 4) {
        for (int x = 0; x <= w; x += 4) {
            corners.push_back({x, y});
            // Pixel corner to world without using the code under test: with 300 rows and a plane
            // 3000 high, row 4 lies at 296 * 3000 / 300 = 2960.
            WorldPoint plane{planeW / w * x, (h - y) * planeH / h};
            auto [px, py] = fromPlane(plane);
            input += Num(px) + " " + Num(py) + "\n";
        }
    }
    auto back = test::RunProgram(oracle.invproj, args, input);
    ASSERT_TRUE(back) << "invproj failed";
    auto lonlat = Pairs(*back);
    ASSERT_EQ(lonlat.size(), corners.size());
    for (size_t i = 0; i < corners.size(); ++i) {
        LatLon got;
        ASSERT_TRUE(ProjectionPixelToLatLon(p, corners[i].x, corners[i].y, got));
        double lon = lonlat[i].first, lat = lonlat[i].second;
        // The limit is 9e-5 degrees. A line that invproj could not transform is NaN, which fails
        // this comparison, so unlike the forward half no point is passed over.
        EXPECT_LT(std::fabs(got.lat - lat), 1e-6 * 90.0)
            << "pixel " << corners[i].x << "," << corners[i].y << ": " << got.lat << " vs " << lat;
        if (std::fabs(got.lat) < 89.9999) {  // the longitude of a pole is any
            double d = std::fabs(got.lon - lon);
            // Longitudes are compared around the circle: 180 against -180 differs by 360, which
            // folds to 0.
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
    // One map is symmetric about the equator, one lies wholly north of it, and one has its central
    // meridian near the date line, so that its longitudes wrap.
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
        // For the first map 3000 units cover 160 degrees, 18.75 units a degree at true latitude 0,
        // so R is 18.75 * 57.2958 = 1074.3.
        const double r = 1.0 / (lonPerUnit * kD);
        std::vector<std::string> def = {"+proj=merc", "+R=" + Num(r),
                                        "+lon_0=" + Num(params.centralMeridian),
                                        "+x_0=" + Num(planeW / 2.0)};
        // PROJ's y at the bottom and top latitudes, from the Mercator formula R * ln tan(45° +
        // φ/2). The two lambdas below use them as the ends of a straight-line scale onto
        // 0..planeH.
        const double yb = r * std::log(std::tan(M_PI / 4 + params.bottom / 2 * kD));
        const double yt = r * std::log(std::tan(M_PI / 4 + params.top / 2 * kD));
        std::vector<LatLon> grid;
        // The grid runs up to 9.7 degrees past both edges to test points off the image. With edges
        // at 80 and -80 it still stops short of the poles, where Mercator has no finite y.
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
    // The pole lies inside the image in the first and last maps, and on the top or bottom edge in
    // those with a latitude of 90 or -90.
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
        // The two radii, k * tb below the pole and k * tt above it, fill the height of the plane.
        // For 20/20 on 2000 units they are equal, so y_0 below is 1000 and the pole sits in the
        // middle; a latitude of 90 makes its tangent 0 and puts the pole on that edge.
        const double k = planeH / (tb + tt);
        const bool north = params.top > 0;
        std::vector<std::string> def = {"+proj=stere",
                                        north ? "+lat_0=90" : "+lat_0=-90",
                                        "+R=" + Num(k / 2.0),
                                        "+lon_0=" + Num(params.centralMeridian),
                                        "+x_0=" + Num(planeW / 2.0),
                                        "+y_0=" + Num(k * tb)};
        std::vector<LatLon> grid;
        // a is the distance from the pole in degrees. It starts at 0, so the pole itself is tried
        // with many longitudes, which must all land on one point.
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

TEST(ProjectionOracleTest, EquirectangularAgreesWithProj) {
    auto oracle = FindOracle();
    if (!oracle)
        GTEST_SKIP() << "PROJ's proj and invproj are not on PATH (Debian package proj-bin)";
    const ProjectionParams maps[] = {Params(PROJ_EQUIRECTANGULAR, 350, 180, 0, 90, -90, 0),
                                     Params(PROJ_EQUIRECTANGULAR, 200, 150, 100, 70, 20, 40),
                                     Params(PROJ_EQUIRECTANGULAR, 240, 120, -170, 60, -30, -20)};
    for (const auto& params : maps) {
        SCOPED_TRACE(params.centralMeridian);
        auto p = ProjectionCreate(params);
        ASSERT_TRUE(p);
        const double planeW = params.width * 10.0;
        // x = Δ / lonPerUnit + xc is the plate carrée's R·λ with R = 1 / (lonPerUnit·d); its
        // y = R·φ is scaled to the map's own degrees per unit between the bottom and top.
        const double latPerUnit = p->F64(144), lonPerUnit = p->F64(152);
        // The scales are read from the record, so this test checks the transforms that use them
        // and not how the set-up derived them.
        const double r = 1.0 / (lonPerUnit * kD);
        std::vector<std::string> def = {"+proj=eqc", "+R=" + Num(r), "+lon_0=" + Num(params.centralMeridian),
                                        "+x_0=" + Num(planeW / 2.0)};
        std::vector<LatLon> grid;
        for (double lat = params.bottom; lat <= params.top; lat += 3.1)
            for (double lon = -179.3; lon < 180; lon += 11.3) grid.push_back({lat, lon});
        Compare(
            *oracle, *p, def, grid,
            [&](double x, double y) {
                // Dividing by r * kD turns PROJ's y back into degrees. On the first map, at 0.1
                // degree a unit, latitude 0 gives (0 + 90) / 0.1 = 900, the middle of a plane 1800
                // high.
                return WorldPoint{x, (y / (r * kD) - params.bottom) / latPerUnit};
            },
            [&](WorldPoint w) {
                return std::pair{w.x, (w.y * latPerUnit + params.bottom) * r * kD};
            });
    }
}

TEST(ProjectionOracleTest, LambertIsTheCentralConicOfProj) {
    auto oracle = FindOracle();
    if (!oracle)
        GTEST_SKIP() << "PROJ's proj and invproj are not on PATH (Debian package proj-bin)";
    // Two north cones and two south ones; the last has equal true latitudes.
    const ProjectionParams maps[] = {Params(PROJ_LAMBERT, 300, 200, 0, 70, 30, 60, 40),
                                     Params(PROJ_LAMBERT, 240, 200, -100, 55, 25, 45, 33),
                                     Params(PROJ_LAMBERT, 300, 220, 150, -15, -60, -20, -50),
                                     Params(PROJ_LAMBERT, 200, 200, 20, -30, -70, -45, -45)};
    for (const auto& params : maps) {
        SCOPED_TRACE(std::to_string(params.centralMeridian) + " " + std::to_string(params.top));
        auto p = ProjectionCreate(params);
        ASSERT_TRUE(p);
        const double xc = params.width * 10.0 / 2.0;
        // ρ = S·(cot φ0 + tan(φ0 − φ)) in the north is ccon's R·(cot φ1 − tan(φ − φ1)) with R = S.
        // PROJ's ccon does not invert its own forward for a negative φ1, so the south cone is
        // the north one of the sphere turned over about the central meridian's point on the
        // equator (ob_tran), which turns the plane half round.
        const double phi0 = p->F64(152), s = p->F64(168), rho0 = p->F64(160), yA = p->F64(176);
        const bool north = p->North();
        // World y of the origin of PROJ's plane, which lies rho0 below yA on a north cone and rho0
        // above it on a south one.
        const double y0 = north ? yA - rho0 : yA + rho0;
        std::vector<std::string> def;
        if (north)
            def = {"+proj=ccon", "+lat_1=" + Num(phi0)};
        else
            def = {"+proj=ob_tran", "+o_proj=ccon", "+lat_1=" + Num(-phi0), "+o_lat_p=-90", "+o_lon_p=180"};
        def.insert(def.end(), {"+R=" + Num(s), "+lon_0=" + Num(params.centralMeridian)});
        // The half turn of the south cone negates both x and y, so one sign serves both
        // directions.
        const double sign = north ? 1.0 : -1.0;
        std::vector<LatLon> grid;
        // Longitudes stay within 60 degrees of the central meridian and are normalized before use:
        // around 150 the last one, 208.9, becomes -151.1.
        for (double lat = params.bottom; lat <= params.top; lat += 2.3)
            for (double lon = params.centralMeridian - 60; lon < params.centralMeridian + 60; lon += 4.1)
                grid.push_back({lat, NormalizeLongitude(lon)});
        Compare(
            *oracle, *p, def, grid,
            [&](double x, double y) {
                return WorldPoint{xc + sign * x, y0 + sign * y};
            },
            [&](WorldPoint w) {
                return std::pair{sign * (w.x - xc), sign * (w.y - y0)};
            });
    }
}

}  // namespace
}  // namespace orva::geo
