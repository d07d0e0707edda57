/*
 * Collects polylines from several source formats and writes them as one compact database with a
 * block for each cell and layer in use. The readers convert coordinates to whole seconds of arc
 * and pass each polyline to AddPolyline, which unwraps it, cuts it at the cell edges and stores
 * the pieces in pieces_. Write then sizes the blocks, thins those that are too large, codes them
 * and saves the result. Pieces pile up over calls, so all input must be added before Write, which
 * leaves the builder unchanged. A reader that fails midway leaves the polylines it had already
 * added.
 */
#include "geo/wdb_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/buffered_file.h"
#include "common/safe_save.h"
#include "geo/gshhg_binned.h"
#include "geo/wdb_file.h"

namespace orva::geo {
namespace {

// Angles in seconds of arc: 180 * 3600 = 648000, 360 * 3600 = 1296000 and 90 * 3600 = 324000.
constexpr int32_t kHalfTurn = 648000;
constexpr int32_t kTurn = 1296000;
constexpr int32_t kPole = 324000;
// Largest move of one step on either axis, so that both signs fit a signed byte.
constexpr int kMaxStep = 127;
constexpr std::size_t kMaxBlock = 65534;

// Rounds down, where plain division rounds toward zero: for -1 and 36000 the quotient 0 becomes
// -1. Turns and cell edges need this for negative coordinates.
int32_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return int32_t(q);
}

// A degree is 1000000 microdegrees or 3600 seconds, hence the factor 0.0036.
int32_t MicroToSeconds(int32_t micro) { return int32_t(std::llround(double(micro) * 0.0036)); }

// Bytes of a piece once coded: header, steps (long ones split), the closing pair.
std::size_t CodedSize(const std::vector<WdbSeconds>& p) {
    std::size_t steps = 0;
    for (std::size_t i = 1; i < p.size(); ++i) {
        // The longer axis sets the number of steps, rounded up: a move of 300 takes (300 + 126) /
        // 127 = 3. This count must agree with the one in Code, since Write judges a block's size
        // from it before coding.
        const int d = std::max(std::abs(p[i].lat - p[i - 1].lat), std::abs(p[i].lon - p[i - 1].lon));
        steps += std::size_t((d + kMaxStep - 1) / kMaxStep);
    }
    return 4 + 2 * steps + 2;
}

// Low byte first, negatives in two's complement: -18000 is written as B0 B9.
void PutI16(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}

// Codes a piece; answers the points written (header and steps).
int64_t Code(const std::vector<WdbSeconds>& p, std::vector<uint8_t>& out) {
    PutI16(out, p[0].lat);
    PutI16(out, p[0].lon);
    int64_t points = 1;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const int dLat = p[i].lat - p[i - 1].lat, dLon = p[i].lon - p[i - 1].lon;
        const int k = (std::max(std::abs(dLat), std::abs(dLon)) + kMaxStep - 1) / kMaxStep;
        int prevLat = 0, prevLon = 0;
        for (int s = 1; s <= k; ++s) {
            // The position along the move is rounded, not the single step, so rounding errors do
            // not add up and the last step lands exactly on the point. A move of 380 in 3 steps
            // passes 127, 253 and 380, giving steps of 127, 126 and 127.
            const int lat = int(std::lround(double(dLat) * s / k)), lon = int(std::lround(double(dLon) * s / k));
            out.push_back(uint8_t(int8_t(lat - prevLat)));
            out.push_back(uint8_t(int8_t(lon - prevLon)));
            prevLat = lat;
            prevLon = lon;
            ++points;
        }
    }
    // The pair 0, 0 can mark the end because no step is ever coded as zero: equal points give k =
    // 0 and write nothing, and a split step still moves along the longer axis.
    out.push_back(0);
    out.push_back(0);
    return points;
}

// Distance in seconds of latitude from q to the segment a-b, longitudes scaled by `lonScale`
// (the cosine of the cell's latitude) so that it is a distance on the ground.
double SegmentDistance(const WdbSeconds& q, const WdbSeconds& a, const WdbSeconds& b, double lonScale) {
    const double ax = a.lon * lonScale, ay = a.lat, bx = b.lon * lonScale, by = b.lat;
    const double qx = q.lon * lonScale, qy = q.lat;
    const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
    // Where a and b coincide t stays 0 and the result is the distance to that point, which ThinAll
    // uses to measure a piece's extent. The clamp below makes points beyond an end measure to that
    // end, not to the infinite line.
    double t = length2 > 0 ? ((qx - ax) * dx + (qy - ay) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(qx - (ax + t * dx), qy - (ay + t * dy));
}

// Keeps the points that carry the line's shape to within `tolerance` (Douglas-Peucker, without
// recursion): every point left out lies within the tolerance of the kept line. The ends stay, and
// so does every 256th point: that costs a point in 256 and bounds the work on a line that splits
// one point at a time (a zigzag against a sloping chord) to linear instead of quadratic.
std::vector<WdbSeconds> Simplify(const std::vector<WdbSeconds>& p, int tolerance, double lonScale) {
    if (p.size() < 3) return p;
    constexpr std::size_t kSpan = 256;
    std::vector<char> keep(p.size(), 0);
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    // Neighbouring spans share their anchor point: 600 points give the spans 0-256, 256-512 and
    // 512-599.
    for (std::size_t first = 0; first + 1 < p.size(); first += kSpan) {
        const std::size_t last = std::min(first + kSpan, p.size() - 1);
        keep[first] = keep[last] = 1;
        spans.push_back({first, last});
    }
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        // Starting below zero lets a point lying exactly on the chord still be picked; at remains
        // first only when the span has no inner points.
        double worst = -1;
        std::size_t at = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double d = SegmentDistance(p[i], p[first], p[last], lonScale);
            if (d > worst) worst = d, at = i;
        }
        // A point exactly at the tolerance is kept. Otherwise the span splits at its farthest
        // point, and as that lies strictly inside, both halves are shorter and the loop ends.
        if (worst < tolerance || at == first) continue;
        keep[at] = 1;
        spans.push_back({first, at});
        spans.push_back({at, last});
    }
    std::vector<WdbSeconds> out;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (keep[i]) out.push_back(p[i]);
    return out;
}

// A whole block simplified to `tolerance` (see Simplify), leaving out the pieces whose points all
// lie closer than it to their first point; answers the coded bytes and counts the pieces left out.
template <typename Pieces>
std::size_t ThinAll(const Pieces& list, int tolerance, double lonScale, std::vector<std::vector<WdbSeconds>>& out,
                    std::size_t& dropped) {
    // Both results are reset because Write calls this repeatedly while it searches for a
    // tolerance. Each call starts again from the stored pieces, so errors of earlier tries do not
    // build up.
    out.clear();
    dropped = 0;
    std::size_t bytes = 0;
    for (const auto& piece : list) {
        const std::vector<WdbSeconds>& p = piece.offsets;
        double extent = 0;
        for (const WdbSeconds& q : p) extent = std::max(extent, SegmentDistance(q, p[0], p[0], lonScale));
        if (extent < tolerance) {
            ++dropped;
            continue;
        }
        out.push_back(Simplify(p, tolerance, lonScale));
        bytes += CodedSize(out.back());
    }
    return bytes;
}

// Assembled byte by byte, so the result does not depend on the byte order of the machine.
uint32_t BigU32(const uint8_t* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }
uint32_t LittleU32(const uint8_t* b) { return uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]; }

// Only s is folded to lower case, and only for ASCII letters, so the suffix must be given in lower
// case.
bool EndsWithNoCase(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[s.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

}  // namespace

int WdbLayerOfLevel(WdbSourceKind kind, int level) {
    switch (kind) {
        case WdbSourceKind::Shorelines:
            return level >= 1 && level <= 4 ? level - 1 : -1;
        case WdbSourceKind::Rivers:
            // Bits 12 to 15 take levels 1 to 4 and bits 17 to 22 take levels 5 to 10. Bit 16 lies
            // between them and collects level 11 and above, so the offset changes from 11 to 12.
            if (level >= 1 && level <= 4) return 11 + level;
            if (level >= 5 && level <= 7) return 12 + level;
            if (level >= 8 && level <= 10) return 12 + level;
            return level >= 11 ? 16 : -1;
        case WdbSourceKind::Borders:
            return level == 1 ? 23 : level == 2 ? 26 : level == 3 ? kWdbMaritimeLayer : -1;
    }
    return -1;
}

// These cases must come before the common table, which would answer -1 for all three.
int WdbLayerOfBinnedLevel(WdbSourceKind kind, int level) {
    if (kind == WdbSourceKind::Shorelines && level == 5) return 0;
    if (kind == WdbSourceKind::Shorelines && level == 6) return 6;
    if (kind == WdbSourceKind::Rivers && level == 0) return 16;
    return WdbLayerOfLevel(kind, level);
}

WdbBuilder::WdbBuilder() : pieces_(std::size_t(kWdbCells) * 32) {}

// Takes over the vector. The index is not checked here: AddPolyline has tested the layer and
// derives the cell from a clamped row and a wrapped column.
void WdbBuilder::AddPiece(int layer, int cell, std::vector<WdbSeconds>&& offsets) {
    if (offsets.size() < 2) return;
    pieces_[std::size_t(cell) * 32 + std::size_t(layer)].push_back({std::move(offsets)});
}

// False means a layer outside 0 to 31 and nothing else. Input that shrinks to fewer than two
// distinct points is counted and accepted, but stores nothing.
bool WdbBuilder::AddPolyline(int layer, std::span<const WdbSeconds> input) {
    if (layer < 0 || layer > 31) return false;
    ++inputPolylines_;
    // Unwrapped longitudes (the short way between neighbours), latitudes within the poles,
    // repeated points dropped.
    std::vector<WdbSeconds> pts;
    pts.reserve(input.size());
    for (const WdbSeconds& q : input) {
        WdbSeconds p{std::clamp(q.lat, -kPole, kPole), q.lon};
        if (!pts.empty()) {
            const int32_t prev = pts.back().lon;
            int64_t lon = p.lon;
            // Shifts by whole turns until the move from the previous point lies in -648000 to
            // 647999. After 640000, an input of -640000 gives FloorDiv(-632000, 1296000) = -1 and
            // becomes 656000, a step of 16000 across the 180 degree meridian rather than most of
            // the way round the world.
            lon -= int64_t(kTurn) * FloorDiv(lon - prev + kHalfTurn, kTurn);
            p.lon = int32_t(lon);
            if (p.lat == pts.back().lat && p.lon == pts.back().lon) continue;
        } else {
            // The first point has no neighbour and is brought into -180 to 180 degrees: 684000
            // (190 degrees) becomes -612000. Later points may leave that range.
            p.lon -= kTurn * FloorDiv(int64_t(p.lon) + kHalfTurn, kTurn);
        }
        pts.push_back(p);
    }
    if (pts.size() < 2) return true;

    // The cell of a point inside it (row, unwrapped column).
    auto rowOf = [](double lat) { return std::clamp(int(std::floor((lat + kPole) / kSecondsPerCell)), 0, kWdbRows - 1); };
    // The column is left unwrapped, so it can be negative or past the last one. Rows are clamped
    // instead, because a line along the north pole would otherwise fall one row beyond the grid.
    auto colOf = [](double lon) { return int(std::floor((lon + kHalfTurn) / kSecondsPerCell)); };
    // A row of -1 means that no piece is open yet; the column could not serve for this, as
    // negative columns are valid.
    int curRow = -1, curCol = 0;
    std::vector<WdbSeconds> piece;
    auto flush = [&]() {
        if (curRow < 0) return;
        // The remainder of a negative number is negative, hence the second step: with 36 columns,
        // -1 becomes 35.
        const int col = ((curCol % kWdbColumns) + kWdbColumns) % kWdbColumns;
        const int32_t cLat = curRow * kSecondsPerCell - 306000;
        // The centre comes from the unwrapped column because the points are unwrapped too; with
        // the wrapped one, offsets could be a whole turn off. Offsets stay within half a cell,
        // 18000 seconds, and so fit the 16-bit header of a coded piece.
        const int32_t cLon = curCol * kSecondsPerCell - 630000;
        for (WdbSeconds& p : piece) {
            p.lat -= cLat;
            p.lon -= cLon;
        }
        AddPiece(layer, WdbCellNumber(curRow, col), std::move(piece));
        // The vector was moved from, so it is cleared to a known empty state before the next piece
        // uses it.
        piece.clear();
    };
    struct Cut {
        double t;
        WdbSeconds p;
    };
    std::vector<Cut> cuts;
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const WdbSeconds a = pts[i - 1], b = pts[i];
        cuts.clear();
        cuts.push_back({0.0, a});
        auto crossings = [&](int32_t from, int32_t to, bool isLat) {
            if (from == to) return;
            const int32_t lo = std::min(from, to), hi = std::max(from, to);
            // Visits the cell edges strictly between the two ends; an end lying on an edge adds no
            // cut. From 30000 to 80000 the edges are 36000 and 72000, at t = 0.12 and 0.84.
            for (int32_t m = (FloorDiv(lo, kSecondsPerCell) + 1) * kSecondsPerCell; m < hi; m += kSecondsPerCell) {
                const double t = double(m - from) / double(to - from);
                WdbSeconds p;
                if (isLat) {
                    p.lat = m;
                    p.lon = int32_t(std::lround(a.lon + t * (b.lon - a.lon)));
                } else {
                    p.lon = m;
                    p.lat = int32_t(std::lround(a.lat + t * (b.lat - a.lat)));
                }
                cuts.push_back({t, p});
            }
        };
        crossings(a.lat, b.lat, true);
        crossings(a.lon, b.lon, false);
        cuts.push_back({1.0, b});
        // Latitude and longitude crossings were collected separately and must be put in travel
        // order. The first and last entries are the segment's ends and keep their places.
        std::sort(cuts.begin() + 1, cuts.end() - 1, [](const Cut& x, const Cut& y) { return x.t < y.t; });
        for (std::size_t k = 1; k < cuts.size(); ++k) {
            const WdbSeconds p = cuts[k - 1].p, q = cuts[k].p;
            // A line through a cell corner crosses two edges at the same point, which leaves an
            // empty stretch between the cuts.
            if (p.lat == q.lat && p.lon == q.lon) continue;
            // The middle of the stretch decides the cell, since its ends often lie on an edge that
            // belongs to two cells.
            const int row = rowOf((double(p.lat) + q.lat) / 2), col = colOf((double(p.lon) + q.lon) / 2);
            // The open piece carries on over input segments until the cell changes. The new piece
            // then starts with the point that ended the old one, so no gap appears at the edge.
            if (row != curRow || col != curCol) {
                flush();
                curRow = row;
                curCol = col;
                piece.push_back(p);
            }
            piece.push_back(q);
        }
    }
    flush();
    return true;
}

bool WdbBuilder::AddGshhsFile(const std::string& path, WdbSourceKind kind, std::string& error,
                              common::Progress* progress) {
    if (EndsWithNoCase(path, ".nc")) return AddBinnedFile(path, kind, error, progress);
    auto file = common::BufferedFile::Open(path, common::BufferedFile::kRead);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    const int64_t size = file->Size();
    const bool rim = EndsWithNoCase(path, ".rim");
    const int headerSize = rim ? 36 : 32;
    if (progress) {
        progress->restart(size);
        progress->setInfo(common::FileTitle(path));
    }
    std::vector<uint8_t> raw;
    std::vector<WdbSeconds> points;
    uint8_t h[36];
    int64_t polygon = 0;
    for (;;) {
        const int64_t at = file->Position();
        const int64_t got = file->Read(h, headerSize);
        // No bytes at a polygon boundary is the normal end of the file; a partial header is an
        // error.
        if (got == 0) break;
        if (got != headerSize) {
            error = path + ": polygon " + std::to_string(polygon) + " at byte " + std::to_string(at) + " is cut short";
            return false;
        }
        auto word = [&](int i) { return int32_t(rim ? LittleU32(h + 4 * i) : BigU32(h + 4 * i)); };
        const int32_t n = word(1);
        // In the big-endian format the level is only the low byte of its word, so the other bits
        // are masked off.
        const int level = rim ? word(2) : (word(2) & 0xFF);
        // The count is checked against the bytes left, 8 per point, before the buffer is sized, so
        // a damaged count cannot ask for a huge allocation.
        if (n < 0 || int64_t(n) * 8 > size - file->Position()) {
            error = path + ": polygon " + std::to_string(polygon) + " at byte " + std::to_string(at) +
                    " claims " + std::to_string(n) + " points, more than the file holds";
            return false;
        }
        raw.resize(std::size_t(n) * 8);
        if (file->Read(raw.data(), int64_t(raw.size())) != int64_t(raw.size())) {
            error = "cannot read " + path;
            return false;
        }
        points.clear();
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t* p = &raw[std::size_t(i) * 8];
            // The file stores longitude before latitude, the reverse of WdbSeconds.
            const int32_t lon = int32_t(rim ? LittleU32(p) : BigU32(p));
            const int32_t lat = int32_t(rim ? LittleU32(p + 4) : BigU32(p + 4));
            // Limits in microdegrees: 90 degrees of latitude and one and a half turns of longitude
            // either way.
            if (lat < -90000000 || lat > 90000000 || lon < -540000000 || lon > 540000000) {
                error = path + ": polygon " + std::to_string(polygon) + " has a point outside the world";
                return false;
            }
            points.push_back({MicroToSeconds(lat), MicroToSeconds(lon)});
        }
        // Shorelines are closed outlines; the files do not always repeat the first point.
        if (kind == WdbSourceKind::Shorelines && points.size() > 2 &&
            (points.front().lat != points.back().lat || points.front().lon != points.back().lon))
            points.push_back(points.front());
        const int layer = WdbLayerOfLevel(kind, level);
        if (layer < 0) ++skipped_;
        else AddPolyline(layer, points);
        ++polygon;
        if (progress) progress->step(file->Position());
    }
    return true;
}

bool WdbBuilder::AddBinnedFile(const std::string& path, WdbSourceKind kind, std::string& error,
                               common::Progress* progress) {
    std::vector<WdbSeconds> points;
    // The callback runs once per segment and reuses one buffer; AddPolyline copies what it keeps.
    // Here the points come in degrees, hence the factor 3600.
    return ReadGshhgBinned(path, [&](const GshhgSegment& segment) {
        const int layer = WdbLayerOfBinnedLevel(kind, segment.level);
        if (layer < 0) {
            ++skipped_;
            return;
        }
        points.clear();
        for (const LatLon& p : segment.points)
            points.push_back({int32_t(std::lround(p.lat * 3600.0)), int32_t(std::lround(p.lon * 3600.0))});
        AddPolyline(layer, points);
    }, error, progress);
}

bool WdbBuilder::AddSegmentsFile(const std::string& path, std::string& error, common::Progress* progress) {
    auto file = common::BufferedFile::Open(path, common::BufferedFile::kRead);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    if (progress) {
        progress->restart(file->Size());
        progress->setInfo(common::FileTitle(path));
    }
    std::vector<WdbSeconds> points;
    // The layer carries over: a ">" line that names none keeps the previous polyline's layer, and
    // lines before any name go to layer 0.
    int layer = 0;
    std::string line;
    int64_t lineNo = 0;
    auto finish = [&]() {
        // The test keeps a ">" line with no points before it from counting as an input polyline.
        if (!points.empty()) AddPolyline(layer, points);
        points.clear();
    };
    for (;;) {
        const int64_t got = file->ReadLine(line, 4096);
        if (got <= 0) break;
        ++lineNo;
        std::size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#') continue;
        if (line[i] == '>') {
            finish();
            // "-L<bit>" or "layer=<bit>" names the layer of the polyline.
            for (const char* key : {"-L", "layer="}) {
                std::size_t at = line.find(key, i);
                if (at == std::string::npos) continue;
                // "-L" counts only at the start of a word, so a hyphenated name such as
                // "Saint-Louis" is not taken for a layer.
                if (key[0] == '-' && at > 0 && line[at - 1] != ' ' && line[at - 1] != '\t' && line[at - 1] != '>') continue;
                const char* start = line.c_str() + at + std::strlen(key);
                char* end = nullptr;
                const long v = std::strtol(start, &end, 10);
                if (end == start || v < 0 || v > 31) {
                    error = path + ": line " + std::to_string(lineNo) + ": the layer must be a bit from 0 to 31";
                    return false;
                }
                layer = int(v);
                break;
            }
            continue;
        }
        const char* s = line.c_str() + i;
        char* end = nullptr;
        const double lon = std::strtod(s, &end);
        bool ok = end != s;
        double lat = 0.0;
        if (ok) {
            s = end;
            while (*s == ' ' || *s == '\t' || *s == ',') ++s;
            lat = std::strtod(s, &end);
            ok = end != s;
        }
        // strtod also reads "nan" and "inf", so finiteness is tested besides the range.
        if (!ok || !std::isfinite(lat) || !std::isfinite(lon) || lat < -90.0 || lat > 90.0 || lon < -540.0 || lon > 540.0) {
            error = path + ": line " + std::to_string(lineNo) + " is not \"longitude latitude\" in degrees";
            return false;
        }
        points.push_back({int32_t(std::lround(lat * 3600.0)), int32_t(std::lround(lon * 3600.0))});
        if (progress && (lineNo & 1023) == 0) progress->step(file->Position());
    }
    finish();
    return true;
}

bool WdbBuilder::Write(const std::string& path, WdbBuildReport& report, std::string& error) const {
    report = {};
    report.inputPolylines = inputPolylines_;
    report.skipped = skipped_;
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets;
    uint32_t masks[kWdbCells] = {};
    uint16_t first[kWdbCells] = {};
    // Blocks go in cell order, then layer order; their offsets are fixed once N is known.
    std::vector<std::size_t> starts;
    for (int cell = 0; cell < kWdbCells; ++cell) {
        // Number of the cell's first block, that is, the count of blocks before it. The cap at
        // 0xFFFF prevents wraparound; a count that high is refused further down, so a capped value
        // never reaches the file.
        first[cell] = uint16_t(std::min<std::size_t>(starts.size(), 0xFFFF));
        for (int layer = 0; layer < 32; ++layer) {
            const auto& list = pieces_[std::size_t(cell) * 32 + std::size_t(layer)];
            if (list.empty()) continue;
            std::size_t bytes = 0;
            for (const Piece& p : list) bytes += CodedSize(p.offsets);
            std::vector<std::vector<WdbSeconds>> thinned;
            // Centre latitude of the cell's row: row 14 gives 14 * 10 - 85 = 55 degrees and a
            // scale of about 0.574.
            const double lonScale = std::cos((cell / kWdbColumns * 10 - 85) * M_PI / 180.0);
            // A distance of 1 means the block is written as stored; the search below yields at
            // least 2.
            int distance = 1;
            std::size_t dropped = 0;
            if (bytes > kMaxBlock) {
                // The smallest tolerance at which the block fits: doubled until it does, then
                // halved back between the last two. Simplifying keeps a line's shape within the
                // tolerance for far fewer points than dropping near neighbours would, which in the
                // densest archipelagos and fjords leaves room for thousands more islands.
                int lo = 1, hi = 2;
                while (ThinAll(list, hi, lonScale, thinned, dropped) > kMaxBlock) {
                    if (hi >= kTurn) {
                        error = "cell " + std::to_string(cell) + " layer " + std::to_string(layer) +
                                " has more polylines than one block can hold";
                        return false;
                    }
                    lo = hi;
                    hi *= 2;
                }
                // hi is always a tolerance that fits and lo one taken as too small. With 4 and 8
                // the search tries 6, then 5 or 7, and stops when the two are neighbours.
                while (hi - lo > 1) {
                    const int mid = lo + (hi - lo) / 2;
                    if (ThinAll(list, mid, lonScale, thinned, dropped) <= kMaxBlock) hi = mid;
                    else lo = mid;
                }
                distance = hi;
                // Run again because the last try may have been one that did not fit, and its
                // result would still be in thinned.
                ThinAll(list, distance, lonScale, thinned, dropped);
                report.thinned.push_back("cell " + std::to_string(cell) + " layer " + std::to_string(layer) +
                                         ": simplified to within " + std::to_string(distance) + " seconds" +
                                         (dropped ? " and " + std::to_string(dropped) + " polylines smaller than that left out" : "") +
                                         " to keep the block below 65535 bytes");
            }
            starts.push_back(data.size());
            if (distance > 1) {
                for (const auto& piece : thinned) {
                    report.points += Code(piece, data);
                    ++report.polylines;
                }
            } else {
                for (const Piece& piece : list) {
                    report.points += Code(piece.offsets, data);
                    ++report.polylines;
                }
            }
            // Blocks follow in rising layer order, so a layer's block number is first[cell] plus
            // the count of lower bits set: with first 40 and bits 0 and 12, layer 12 is block 41.
            masks[cell] |= uint32_t(1) << layer;
        }
    }
    const std::size_t n = starts.size();
    if (n == 0) {
        error = "no polylines to write";
        return false;
    }
    if (n > std::size_t(kWdbMaxBlocks)) {
        error = "the data need " + std::to_string(n) + " blocks, more than the 16383 a database can hold";
        return false;
    }
    // The first block follows the header and one 4-byte offset per block. kWdbHeaderSize must
    // equal the bytes pushed below, 6 plus 6 per cell, or every offset would be shifted.
    const std::size_t base = kWdbHeaderSize + 4 * n;
    if (base + data.size() > 0xFFFFFFFFu) {
        error = "the data are too large for a database";
        return false;
    }
    std::vector<uint8_t> head;
    head.reserve(base);
    for (const char c : {'W', 'D', 'B', '2'}) head.push_back(uint8_t(c));
    PutI16(head, int(n));
    for (int cell = 0; cell < kWdbCells; ++cell) {
        for (int k = 0; k < 4; ++k) head.push_back(uint8_t(masks[cell] >> (8 * k)));
        PutI16(head, first[cell]);
    }
    for (std::size_t s : starts) {
        const uint32_t off = uint32_t(base + s);
        for (int k = 0; k < 4; ++k) head.push_back(uint8_t(off >> (8 * k)));
    }
    report.blocks = int64_t(n);
    auto save = common::SafeSave::Begin(path);
    // The conditions stop at the first failure, so Commit runs only after both writes were
    // complete.
    if (!save || save->File().Write(head.data(), int64_t(head.size())) != int64_t(head.size()) ||
        save->File().Write(data.data(), int64_t(data.size())) != int64_t(data.size()) || !save->Commit()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace orva::geo
