// orva-batch project: set up a map projection from its parameters and answer queries on it
// (pixel of a lat/lon, lat/lon of a pixel, image box, pixel distance, the stored record).

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "batch_command.h"
#include "common/buffered_file.h"
#include "common/safe_save.h"
#include "projection/projection.h"
#include "projection_options.h"

namespace orva::batch {
namespace {

using namespace orva::geo;

// One query from the command line, kept until all are checked. numbers holds two values for
// to-pixel and to-latlon, four for distance and none for the rest; file is filled only for record
// and points.
struct Query {
    std::string name;
    std::vector<double> numbers;
    std::string file;
};

// True for whole numbers in the signed 16-bit range: 12.0 passes, 12.5 and 40000 do not. NaN fails
// the first comparison and infinity the range, so a value that passes converts to int without
// loss.
bool IsPixel(double v) {
    return v == std::trunc(v) && v >= -32768.0 && v <= 32767.0;
}

// Two numbers separated by a comma (and blanks); false for anything else on the line.
bool ParsePair(const std::string& line, double& a, double& b) {
    const char* p = line.data();
    const char* end = p + line.size();
    // A carriage return counts as a blank, so lines from files with CRLF ends are read too.
    auto blanks = [&] {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    };
    auto number = [&](double& v) {
        blanks();
        // std::from_chars accepts a leading minus but no plus, so the plus is stepped over by
        // hand.
        if (p < end && *p == '+') ++p;
        auto r = std::from_chars(p, end, v);
        // from_chars also reads words such as inf and nan; those are refused here.
        if (r.ec != std::errc() || !std::isfinite(v)) return false;
        p = r.ptr;
        blanks();
        return true;
    };
    // For "12.5, -3" the first number stops at the comma, the comma is skipped, and the second
    // must reach the end of the line. "1,2,3" fails because p is left at the second comma.
    if (!number(a) || p >= end || *p != ',') return false;
    ++p;
    return number(b) && p == end;
}

// Streams FILE through the projection: one result line per line, "error" for a line that
// cannot be read or transformed. Memory stays flat: points go through in batches.
bool ProjectPoints(const MapProjection& projection, const std::string& path, bool inverse) {
    auto file = common::BufferedFile::Open(path, common::BufferedFile::kRead);
    if (!file) return false;
    constexpr size_t kBatch = 4096;
    // These arrays are allocated once and refilled for each batch; slot i in all four belongs to
    // the same input line.
    std::vector<LatLon> geo(kBatch);
    std::vector<PixelPoint> pix(kBatch);
    std::vector<uint8_t> ok(kBatch), read(kBatch);
    std::string out, line, rest;
    out.reserve(kBatch * 48);
    // A line is read in pieces of this size; a longer one is no point but still one line.
    constexpr int64_t kLine = 1 << 16;
    // Tells whether the last byte consumed was a line feed by stepping back one byte and reading
    // it again, which also leaves the file position where it was. At position 0 there is no such
    // byte.
    auto endedInLineFeed = [&] {
        const int64_t at = file->Position();
        char c = 0;
        bool lf = at > 0 && file->Seek(at - 1, 0) == at - 1 && file->Read(&c, 1) == 1 && c == '\n';
        return lf;
    };
    bool more = true;
    while (more) {
        size_t n = 0;
        while (n < kBatch) {
            int64_t got = file->ReadLine(line, kLine);
            // At the end of the input the inner loop stops, but the lines already gathered are
            // still transformed and printed below.
            if (got <= 0) {
                more = false;
                break;
            }
            bool whole = true;
            // A piece of 65535 bytes was either cut off or ended exactly at its line feed, and
            // only the look back tells which. Without it, the following line could be swallowed as
            // a continuation.
            while (got == kLine - 1 && !endedInLineFeed()) {
                got = file->ReadLine(rest, kLine);
                if (got <= 0) break;
                // Any further text makes the line too long to be a point. It is still read to its
                // end, so that it gives one "error" line and not several.
                whole = whole && rest.empty();  // only its line end was left
            }
            double a = 0, b = 0;
            // Forward, the point must be a latitude and a longitude (east up to 360).
            read[n] = whole && ParsePair(line, a, b) &&
                      (inverse ? IsPixel(a) && IsPixel(b)
                               : std::fabs(a) <= 90 && b >= -180 && b <= 360);
            // A line that could not be read gets 0,0 as a filler, which keeps the slots in step
            // with the input lines. Its result is never printed, because read[n] is tested first.
            if (inverse) pix[n] = {read[n] ? int(a) : 0, read[n] ? int(b) : 0};
            else geo[n] = {read[n] ? a : 0.0, read[n] ? b : 0.0};
            ++n;
        }
        // Only the first n slots are passed, since the last batch is usually shorter and the rest
        // still holds older points.
        if (inverse) ProjectionPixelsToLatLon(projection, {pix.data(), n}, {geo.data(), n}, {ok.data(), n});
        else ProjectionLatLonToPixels(projection, {geo.data(), n}, {pix.data(), n}, {ok.data(), n});
        out.clear();
        char buf[64];
        for (size_t i = 0; i < n; ++i) {
            // Both flags matter: read covers the text of the line, ok the transformation.
            if (!read[i] || !ok[i]) {
                out += "error\n";
                continue;
            }
            // Each number leaves room for the separator after it.
            char* end = buf + sizeof buf - 1;
            std::to_chars_result r;
            if (inverse) {
                // Nine fixed decimals match what --to-latlon prints: 45.5 becomes 45.500000000.
                r = std::to_chars(buf, end, geo[i].lat, std::chars_format::fixed, 9);
                if (r.ec == std::errc()) *r.ptr++ = ' ';
                if (r.ec == std::errc())
                    r = std::to_chars(r.ptr, end, geo[i].lon, std::chars_format::fixed, 9);
            } else {
                r = std::to_chars(buf, end, pix[i].x);
                if (r.ec == std::errc()) *r.ptr++ = ' ';
                // The second number is converted only if the first succeeded, so r keeps the first
                // failure for the test below.
                if (r.ec == std::errc()) r = std::to_chars(r.ptr, end, pix[i].y);
            }
            if (r.ec != std::errc()) {
                out += "error\n";
                continue;
            }
            *r.ptr++ = '\n';
            out.append(buf, r.ptr);
        }
        // One write per batch; a short write ends the run at once.
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return false;
    }
    return true;
}

// Arguments are checked first, then the projection is set up, then the queries are answered in
// order. A point that cannot be transformed prints "fail" and the exit code stays kExitOk; only a
// failing file stops the run, with the earlier answers already given.
int RunProject(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words,
                            {"width", "height", "cm", "top", "bottom", "true", "true2", "to-pixel",
                             "to-latlon", "distance", "record", "points"},
                            {"box", "inverse"}, error);
    if (!args) return Usage("project", error);
    if (args->Positional().size() != 1) return Usage("project", "one GEOMETRY is needed");
    // Gives no value for a missing option, for text that is not a whole number and for one outside
    // 16 bits; the range is tested before the cast, which would otherwise change the number. Zero
    // and negative sizes pass this step.
    auto size = [&](std::string_view name) -> std::optional<int16_t> {
        auto text = args->Value(name);
        if (!text) return std::nullopt;
        auto v = ParseInteger(*text);
        if (!v || *v < -32768 || *v > 32767) return std::nullopt;
        return static_cast<int16_t>(*v);
    };
    for (std::string_view name : {"width", "height"})
        if (!args->Has(name)) return Usage("project", "--" + std::string(name) + " is needed");
    auto width = size("width"), height = size("height");
    if (!width || !height) return Usage("project", "--width and --height take whole numbers");

    // Every query is checked before any is answered.
    std::vector<Query> queries;
    // Options that match no branch, such as width or cm, add no query.
    for (const auto& [name, value] : args->Options()) {
        if (name == "to-pixel" || name == "to-latlon" || name == "distance") {
            size_t count = name == "distance" ? 4 : 2;
            auto list = ParseRealList(value, count);
            if (!list)
                return Usage("project",
                             "--" + name + " takes " + std::to_string(count) + " numbers");
            // Latitude and longitude may be fractions, so to-pixel is exempt from the pixel test.
            if (name != "to-pixel")
                for (double v : *list)
                    if (!IsPixel(v))
                        return Usage("project", "--" + name + " takes pixel positions");
            queries.push_back({name, *list, {}});
        } else if (name == "box") {
            queries.push_back({name, {}, {}});
        } else if (name == "record" || name == "points") {
            if (value.empty()) return Usage("project", "--" + name + " needs a FILE");
            queries.push_back({name, {}, value});
        }
    }
    // --inverse changes nothing but the way the lines of --points are read, so alone it is
    // refused.
    if (args->Has("inverse") && !args->Has("points")) return Usage("project", "--inverse goes with --points");

    std::optional<MapProjection> projection;
    int rc = ProjectionFromOptions(*args, "project", args->Positional()[0], *width, *height,
                                   projection);
    if (rc != kExitOk) return rc;

    for (const auto& q : queries) {
        if (q.name == "to-pixel") {
            PixelPoint px;
            if (ProjectionLatLonToPixel(*projection, {q.numbers[0], q.numbers[1]}, px))
                std::printf("%d %d\n", px.x, px.y);
            else
                std::printf("fail\n");
        } else if (q.name == "to-latlon") {
            LatLon ll;
            // The casts are exact, because IsPixel held for these numbers when the query was taken
            // in.
            if (ProjectionPixelToLatLon(*projection, static_cast<int>(q.numbers[0]),
                                        static_cast<int>(q.numbers[1]), ll))
                std::printf("%.9f %.9f\n", ll.lat, ll.lon);
            else
                std::printf("fail\n");
        } else if (q.name == "box") {
            LatLonBox box;
            if (ProjectionImageBox(*projection, box))
                std::printf("%.9f %.9f %.9f %.9f pole=%d dateline=%d\n", box.south, box.west,
                            box.north, box.east, projection->ReachesPole() ? 1 : 0,
                            projection->CrossesDateLine() ? 1 : 0);
            else
                std::printf("fail\n");
        } else if (q.name == "distance") {
            double km = 0.0;
            PixelPoint a{static_cast<int>(q.numbers[0]), static_cast<int>(q.numbers[1])};
            PixelPoint b{static_cast<int>(q.numbers[2]), static_cast<int>(q.numbers[3])};
            if (ProjectionPixelDistanceKm(*projection, a, b, km))
                std::printf("%.6f\n", km);
            else
                std::printf("fail\n");
        } else if (q.name == "points") {
            std::fflush(stdout);
            if (!ProjectPoints(*projection, q.file, args->Has("inverse"))) {
                // Pushes out the results still buffered before the failure is reported.
                std::fflush(stdout);
                return Fail("cannot read " + q.file);
            }
        } else if (q.name == "record") {
            std::string why;
            auto save = common::SafeSave::Begin(q.file, "DS", &why);
            // Commit comes last, so a record that was only partly written never replaces the file.
            // ProjectionWrite is not given why, so its failure is reported without a reason.
            bool ok = save && ProjectionWrite(save->File(), *projection) && save->Commit(&why);
            if (!ok) {
                std::fflush(stdout);
                return Fail("cannot write " + q.file + (why.empty() ? "" : ": " + why));
            }
            std::printf("record written\n");
        }
    }
    return kExitOk;
}

// The ranges named in this text repeat the ones tested in ProjectPoints and have to change with
// them.
BatchRegistrar r{{"project",
                  "GEOMETRY --width W --height H --cm X --top X --bottom X [--true X] "
                  "[--true2 X] [QUERY…]",
                  "set up a map projection (equirectangular, mercator, north-lambert, "
                  "south-lambert, north-polar, south-polar) and answer the queries in order: "
                  "--to-pixel LAT,LON, --to-latlon X,Y, --box, --distance X1,Y1,X2,Y2, "
                  "--record FILE, --points FILE [--inverse] (a LAT,LON or, with --inverse, an X,Y line "
                  "each; one result line each, \"error\" where one fails or lies outside "
                  "-90..90, -180..360)",
                  30, RunProject}};

}  // namespace
}  // namespace orva::batch
