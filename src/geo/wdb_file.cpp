/*
 * Loads the cell table and block offsets of a WDB2 file into memory, maps a latitude/longitude box
 * to 10° cells, and decodes the polylines of each cell into points. WdbDatabase keeps only the
 * tables; WdbCellReader opens the file again by its path and reads one block at a time. For each
 * cell, StartCell must answer non-zero before NextPoint delivers anything; NextPoint then pulls
 * blocks through LoadNextBlock and hands out points through Emit. The remaining functions find the
 * database files and turn the map's scale into the distance below which points are merged.
 */
#include "geo/wdb_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/buffered_file.h"
#include "common/math_guard.h"

namespace orva::geo {
namespace {

// The masks share no bit and together cover bits 0 to 27, the same set as kWdbPlottableLayers.
// Major Rivers takes two separate bits, 12 and 16. Check box texts repeat between coasts and
// rivers, so only the key identifies a category.
constexpr WdbCategory kCategories[] = {
    {321, "Major Coasts", "Major", 0x1},
    {322, "Additional Coasts", "Additional", 0x2},
    {323, "Intermediate Coasts", "Intermediate", 0x4},
    {324, "Minor Coasts", "Minor", 0x8},
    {325, "Intermittent Coasts", "Intermittent", 0x30},
    {326, "Miscellaneous Coasts", "Miscellaneous", 0xFC0},
    {327, "Major Rivers", "Major", 0x11000},
    {328, "Additional Rivers", "Additional", 0x2000},
    {329, "Intermediate Rivers", "Intermediate", 0x4000},
    {330, "Minor Rivers", "Minor", 0x8000},
    {331, "Intermittent Rivers", "Intermittent", 0xE0000},
    {332, "Canals", "Canals", 0x700000},
    {333, "International Borders", "International", 0x3800000},
    {334, "Regional Borders", "Regional", 0xC000000},
};

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened before its shift, since a top byte of 0x80 or more would overflow a signed
// int.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Folds only the ASCII letters A to Z, so the result does not depend on the locale.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool VisitBox(double south, double west, double north, double east,
              const std::function<bool(int)>& callback, int* counter) {
    // Takes degrees counted from the south or west edge of the grid. The clamp puts the far edge
    // in the last cell: east 180 gives 360 / 10 = 36, which becomes column 35. A box that ends
    // exactly on an inner cell edge also visits the cell beyond it.
    auto index = [](double v, int limit) {
        int i = int(std::trunc(v)) / 10;
        return std::clamp(i, 0, limit - 1);
    };
    const int c0 = index(180.0 + west, kWdbColumns), c1 = index(180.0 + east, kWdbColumns);
    const int r0 = index(south + 90.0, kWdbRows), r1 = index(north + 90.0, kWdbRows);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            if (!callback(WdbCellNumber(r, c))) return false;
            // Counted after the callback, so during a visit the counter holds the number of cells
            // already finished, and a refused cell is not counted.
            if (counter) ++*counter;
        }
    return true;
}

}  // namespace

std::span<const WdbCategory> WdbCategories() { return kCategories; }

const WdbCategory* WdbFindCategory(std::string_view key) {
    for (const WdbCategory& c : kCategories)
        if (EqualNoCase(c.key, key)) return &c;
    return nullptr;
}

LatLonBox WdbCellBox(int cell) {
    // The quotient is the row and the remainder the column: cell 647 is row 17, column 35, so its
    // south-west corner is 80, 170.
    const double south = (cell / kWdbColumns) * 10.0 - 90.0;
    const double west = (cell % kWdbColumns) * 10.0 - 180.0;
    return {south, west, south + 10.0, west + 10.0};
}

// --- Database ---

bool WdbDatabase::Open(const std::string& path) {
    Close();
    auto file = common::BufferedFile::Open(path, common::BufferedFile::kRead, 64 * 1024);
    if (!file) return false;
    const int64_t size = file->Size();
    uint8_t head[6];
    if (size < 0 || file->Read(head, 6) != 6 || std::memcmp(head, "WDB2", 4) != 0) return false;
    const int n = U16(head + 4);
    if (n < 1 || n > kWdbMaxBlocks) return false;
    if (size <= int64_t(3892 + 4 * n)) return false;
    std::vector<uint8_t> table(kWdbCellTableSize + 4 * size_t(n));
    if (file->Read(table.data(), int64_t(table.size())) != int64_t(table.size())) return false;
    std::vector<uint32_t> masks(kWdbCells);
    std::vector<uint16_t> first(kWdbCells);
    for (int c = 0; c < kWdbCells; ++c) {
        masks[size_t(c)] = U32(&table[size_t(c) * 6]);
        first[size_t(c)] = U16(&table[size_t(c) * 6 + 4]);
    }
    std::vector<uint64_t> offsets(size_t(n) + 1);
    for (int i = 0; i < n; ++i) offsets[size_t(i)] = U32(&table[kWdbCellTableSize + size_t(i) * 4]);
    // The file size closes the table, so the length of block i is always entry i + 1 minus entry
    // i, even for the last one.
    offsets[size_t(n)] = uint64_t(size);
    // Strictly rising offsets give every block at least one byte and keep the unsigned length
    // subtraction from wrapping.
    for (int i = 0; i < n; ++i)
        if (offsets[size_t(i)] >= offsets[size_t(i) + 1]) return false;
    // The members change only after all checks have passed; an earlier return leaves the database
    // closed.
    path_ = path;
    masks_ = std::move(masks);
    first_ = std::move(first);
    offsets_ = std::move(offsets);
    return true;
}

void WdbDatabase::Close() {
    path_.clear();
    masks_.clear();
    first_.clear();
    // IsOpen looks at this vector alone, so clearing it is what marks the database as closed.
    offsets_.clear();
}

uint32_t WdbDatabase::CellLayers(int cell) const {
    if (!IsOpen() || cell < 0 || cell >= kWdbCells) return 0;
    return masks_[size_t(cell)];
}

uint16_t WdbDatabase::CellFirstBlock(int cell) const {
    if (!IsOpen() || cell < 0 || cell >= kWdbCells) return 0;
    return first_[size_t(cell)];
}

// --- Cells of a box ---

bool WdbForEachCell(const LatLonBox& box, const std::function<bool(int cell)>& callback, int* counter) {
    if (counter) *counter = 0;
    if (BoxIsInvalid(box)) return false;
    // A box from 175 to -175 visits column 35 in the first part and column 0 in the second. The
    // counter runs on across both, and a refusal in the first part skips the second.
    if (box.west > box.east)
        return VisitBox(box.south, box.west, box.north, 180.0, callback, counter) &&
               VisitBox(box.south, -180.0, box.north, box.east, callback, counter);
    return VisitBox(box.south, box.west, box.north, box.east, callback, counter);
}

// --- Cell reader ---

WdbCellReader::WdbCellReader(const WdbDatabase& database, uint32_t selectedLayers)
    : db_(database), selected_(selectedLayers) {}

// Defined here because the header only declares BufferedFile, and destroying the unique_ptr needs
// the complete type.
WdbCellReader::~WdbCellReader() = default;

uint32_t WdbCellReader::StartCell(int cell) {
    needBlock_ = true;
    headerDue_ = true;
    // Stays true until the cell proves readable, so NextPoint answers false after any return of 0.
    finished_ = true;
    pen_ = 0;
    accLat_ = accLon_ = accLen_ = 0;
    bit_ = -1;
    cell_ = cell;
    cellMask_ = db_.CellLayers(cell);
    layers_ = cellMask_ & selected_;
    if (!layers_) return 0;
    // The buffer holds the largest block to read; a cell whose blocks lie beyond the table
    // reads only those that exist.
    const int n = db_.BlockCount();
    int table = db_.CellFirstBlock(cell);
    uint64_t capacity = 0;
    // Every set bit of the cell's mask owns one table entry, selected or not. With mask 0x5 and
    // only 0x4 selected, the wanted block is the second entry, so unselected bits must still
    // advance the position.
    for (int b = 0; b < 32; ++b) {
        const uint32_t bit = uint32_t(1) << b;
        if (!(cellMask_ & bit)) continue;
        if (table >= n) break;
        if (layers_ & bit) capacity = std::max(capacity, db_.BlockOffset(table + 1) - db_.BlockOffset(table));
        ++table;
    }
    // Zero means that no selected block lies within the table. One selected block of 65535 bytes
    // or more rejects the whole cell.
    if (capacity == 0 || capacity >= 65535) return 0;
    if (buffer_.size() < capacity) buffer_.resize(size_t(capacity));
    // The sizing pass used its own position; LoadNextBlock walks the same entries again from the
    // first.
    table_ = db_.CellFirstBlock(cell);
    centreLat_ = WdbCellCentreLat(cell);
    centreLon_ = WdbCellCentreLon(cell);
    finished_ = false;
    return layers_;
}

// Resumes after bit_, the layer read last, and keeps table_ in step with the mask bits. Every
// failure leaves the loop and finishes the cell.
bool WdbCellReader::LoadNextBlock() {
    const int n = db_.BlockCount();
    for (int b = bit_ + 1; b < 32; ++b) {
        const uint32_t bit = uint32_t(1) << b;
        if (!(cellMask_ & bit)) continue;
        if (table_ >= n) break;
        if (!(layers_ & bit)) {
            ++table_;
            continue;
        }
        bit_ = b;
        const uint64_t at = db_.BlockOffset(table_), length = db_.BlockOffset(table_ + 1) - at;
        ++table_;
        if (length > buffer_.size()) break;
        // The file stays open from cell to cell and is opened again only when the database's path
        // has changed.
        if (!file_ || file_->Path() != db_.Path()) {
            file_ = common::BufferedFile::Open(db_.Path(), common::BufferedFile::kRead, 64 * 1024);
            if (!file_) break;
        }
        if (file_->Seek(int64_t(at), 0) != int64_t(at) ||
            file_->Read(buffer_.data(), int64_t(length)) != int64_t(length))
            break;
        // The buffer may be larger than this block and hold bytes of an earlier one, so decoding
        // is bounded by fill_, not by the buffer's size.
        fill_ = size_t(length);
        pos_ = 0;
        headerDue_ = true;
        needBlock_ = false;
        return true;
    }
    finished_ = true;
    return false;
}

// The first point of a polyline is the header position itself: it goes out as a move and leaves
// the accumulated steps alone. The next call finds them still waiting and delivers them as a draw.
void WdbCellReader::Emit(WdbPoint& out) {
    out.pen = pen_;
    if (pen_ == 1) {
        curLat_ += accLat_;
        curLon_ += accLon_;
        accLat_ = accLon_ = accLen_ = 0;
    } else {
        pen_ = 1;
    }
    out.lat = centreLat_ + curLat_;
    int32_t lon = centreLon_ + curLon_;
    // Keeps longitudes within 180° either way: in column 35 the centre is 630000, so an offset of
    // 20000 gives 650000, which becomes -646000.
    if (lon < -648000) lon += 1296000;
    else if (lon > 648000) lon -= 1296000;
    out.lon = lon;
}

bool WdbCellReader::NextPoint(WdbPoint& out) {
    if (finished_) return false;
    for (;;) {
        if (needBlock_ && !LoadNextBlock()) return false;
        if (headerDue_) {
            // Steps still below the threshold are delivered before the next header is read, so a
            // polyline keeps its true last point.
            if (accLen_ != 0) {
                Emit(out);
                return true;
            }
            if (fill_ - pos_ < 4) {
                needBlock_ = true;
                continue;
            }
            const int16_t lat = int16_t(U16(&buffer_[pos_])), lon = int16_t(U16(&buffer_[pos_ + 2]));
            pos_ += 4;
            if (lat == -32768) {
                needBlock_ = true;
                continue;
            }
            curLat_ = lat;
            curLon_ = lon;
            pen_ = 0;
            accLat_ = accLon_ = accLen_ = 0;
            headerDue_ = false;
        } else {
            // A pair is added one round after it is read, once the sum before it has been judged.
            // With threshold 10 and longitude steps 6, 6, 3, the reader delivers a move to the
            // start, a draw to +12 and a draw to +15.
            if (accLen_ != 0 && accLen_ >= threshold_) {
                Emit(out);
                return true;
            }
            accLat_ += pairLat_;
            accLon_ += pairLon_;
            accLen_ = std::max(std::abs(accLat_), std::abs(accLon_));
        }
        if (fill_ - pos_ < 2) {
            // The block ends; the polyline cut short still ends with its last point.
            pos_ = fill_;
            headerDue_ = true;
            continue;
        }
        pairLat_ = int8_t(buffer_[pos_]);
        pairLon_ = int8_t(buffer_[pos_ + 1]);
        pos_ += 2;
        if (pairLat_ == 0 && pairLon_ == 0) headerDue_ = true;
    }
}

// --- Where the databases are ---

std::string WdbShareFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A variable that is set but names no folder gives "", without trying the other places.
    if (const char* env = std::getenv("ORVA_SHARE"); env && *env) return fs::is_directory(env, ec) ? env : "";
#ifdef ORVA_BUILD_SHARE_DIR
    if (fs::is_directory(ORVA_BUILD_SHARE_DIR, ec)) return ORVA_BUILD_SHARE_DIR;
#endif
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Climbs from the program's folder: for /opt/orva/bin it tries share/orva there, then
        // under /opt/orva, then under /opt. The root itself is not tried.
        for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
            const fs::path share = dir / "share" / "orva";
            if (fs::is_directory(share, ec)) return share.string();
        }
    }
    return "";
}

std::string WdbDefaultDatabase() {
    const std::string folder = WdbShareFolder();
    if (folder.empty()) return "";
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::path(folder) / "world-low.wdb";
    return std::filesystem::is_regular_file(p, ec) ? p.string() : "";
}

std::string WdbResolveName(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (name.empty() || fs::exists(name, ec) || name.find('/') != std::string::npos) return name;
    const std::string folder = WdbShareFolder();
    if (folder.empty()) return name;
    // The name as given comes before the one with the extension added.
    for (const std::string& candidate : {name, name + ".wdb"}) {
        const fs::path p = fs::path(folder) / candidate;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return name;
}

// --- Decimation ---

double WdbPixelsPerSecond(const MapProjection& projection, const LatLonBox& box) {
    if (BoxIsEmpty(box)) return 0.0;
    common::MathGuard guard;
    PixelPoint sw, nw, ne, se;
    if (!ProjectionLatLonToPixel(projection, {box.south, box.west}, sw) ||
        !ProjectionLatLonToPixel(projection, {box.north, box.west}, nw) ||
        !ProjectionLatLonToPixel(projection, {box.north, box.east}, ne) ||
        !ProjectionLatLonToPixel(projection, {box.south, box.east}, se))
        return 0.0;
    auto dist = [](PixelPoint a, PixelPoint b) {
        return std::hypot(double(int16_t(b.x - a.x)), double(int16_t(b.y - a.y)));
    };
    const double latSpan = (box.north - box.south) * 3600.0;
    double lonSpan = (box.east - box.west) * 3600.0;
    // A box across the 180° meridian has a negative span: 175 to -175 gives -1260000, which
    // becomes 36000 seconds, or 10°.
    if (!(lonSpan > 0.0)) lonSpan += 1296000.0;
    double v = 0.0;
    if (latSpan > 0.0) v = std::max({v, dist(sw, nw) / latSpan, dist(se, ne) / latSpan});
    if (lonSpan > 0.0) v = std::max({v, dist(nw, ne) / lonSpan, dist(sw, se) / lonSpan});
    if (guard.Faulted() || !std::isfinite(v)) return 0.0;
    return v;
}

uint16_t WdbDecimationThreshold(const MapProjection& projection, const LatLonBox& box) {
    const double v = WdbPixelsPerSecond(projection, box);
    // At 0.25 pixels per second the threshold is 4 seconds; above one pixel per second it is 0 and
    // no points are merged. The lower limit on the scale keeps the result at 3600 or less, well
    // within 16 bits.
    if (v > 0.0 && v >= 1.0 / 3600.0) return uint16_t(std::trunc(1.0 / v));
    return 3600;
}

}  // namespace orva::geo
