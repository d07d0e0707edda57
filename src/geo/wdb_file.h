#pragma once
// World Data Bank II geography files (.WDB, magic "WDB2"): the database (cell table and block
// offset table), the 10° cells of a box, and the cell reader that decodes the delta-coded
// polylines of the selected layers in seconds of arc, merging points closer than the
// decimation threshold.
//
// Layout (little-endian): "WDB2"; N (uint16, 1..16383) data blocks; 648 cell records of a
// uint32 layer mask and a uint16 index of the cell's first block; N uint32 block offsets,
// strictly increasing; the blocks. A cell has one block per set bit of its mask, in ascending
// bit order, at consecutive offset entries. A block is a run of polylines: an int16 latitude
// and an int16 longitude offset (seconds) from the cell's centre, then int8 step pairs ending
// with (0, 0). A header latitude of -32768 ends the block.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "projection/projection.h"

namespace orva::common {
class BufferedFile;
}

namespace orva::geo {

constexpr int kWdbRows = 18;
constexpr int kWdbColumns = 36;
constexpr int kWdbCells = kWdbRows * kWdbColumns;
constexpr int kWdbMaxBlocks = 16383;
constexpr std::size_t kWdbCellTableSize = kWdbCells * 6;
constexpr std::size_t kWdbHeaderSize = 6 + kWdbCellTableSize;  // offsets follow
constexpr uint32_t kWdbPlottableLayers = 0x0FFFFFFF;  // bits 28 to 31 are never plotted
constexpr int32_t kSecondsPerCell = 36000;

// A feature category of the geography dialog: its control id, settings key, check box text
// and layer bits.
struct WdbCategory {
    int controlId;
    const char* key;
    const char* checkBox;
    uint32_t mask;
};
std::span<const WdbCategory> WdbCategories();
// The category named by its settings key (letter case ignored), or nullptr.
const WdbCategory* WdbFindCategory(std::string_view key);

// Cell geometry: row 0 is 90°S..80°S, column 0 is 180°W..170°W.
inline int WdbCellNumber(int row, int column) { return row * kWdbColumns + column; }
LatLonBox WdbCellBox(int cell);
// The cell's centre in seconds.
inline int32_t WdbCellCentreLat(int cell) { return (cell / kWdbColumns) * kSecondsPerCell - 306000; }
inline int32_t WdbCellCentreLon(int cell) { return (cell % kWdbColumns) * kSecondsPerCell - 630000; }

class WdbDatabase {
public:
    // Reads and validates the header; on success the previous database is replaced, on failure
    // none is open.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return !offsets_.empty(); }
    const std::string& Path() const { return path_; }
    int BlockCount() const { return offsets_.empty() ? 0 : int(offsets_.size()) - 1; }
    int64_t FileSize() const { return offsets_.empty() ? 0 : int64_t(offsets_.back()); }

    // The cell's layer mask; 0 without a database or for a cell number outside 0..647.
    uint32_t CellLayers(int cell) const;
    uint16_t CellFirstBlock(int cell) const;
    // Offset-table entry i (0..N; entry N is the file size).
    uint64_t BlockOffset(int i) const { return offsets_[size_t(i)]; }

private:
    std::string path_;
    std::vector<uint32_t> masks_;
    std::vector<uint16_t> first_;
    std::vector<uint64_t> offsets_;
};

// Visits every cell that overlaps the box, rows then columns ascending; a box whose west is
// greater than its east is visited as the part up to 180° and the part from -180°. counter
// (when given) is reset to 0 and counts the visits. False for an invalid box or when the
// callback answers false.
bool WdbForEachCell(const LatLonBox& box, const std::function<bool(int cell)>& callback,
                    int* counter = nullptr);

// One point the cell reader delivers: seconds of arc, pen 0 move, 1 draw.
struct WdbPoint {
    int32_t lat = 0;
    int32_t lon = 0;
    int pen = 0;
};

class WdbCellReader {
public:
    WdbCellReader(const WdbDatabase& database, uint32_t selectedLayers);
    ~WdbCellReader();
    WdbCellReader(const WdbCellReader&) = delete;
    WdbCellReader& operator=(const WdbCellReader&) = delete;

    // Points closer than this (in the larger of the two step directions) to the last delivered
    // point are merged into the next one.
    void SetThreshold(uint16_t seconds) { threshold_ = seconds; }
    uint16_t Threshold() const { return threshold_; }
    // Prepares the reader for a cell; answers the layers to read, 0 when the cell has none of
    // the selected layers or their blocks are empty or unreadable.
    uint32_t StartCell(int cell);
    // The next point of the cell; false at its end. A block that cannot be read ends the cell.
    bool NextPoint(WdbPoint& out);

private:
    bool LoadNextBlock();
    void Emit(WdbPoint& out);

    const WdbDatabase& db_;
    uint32_t selected_;
    uint16_t threshold_ = 0;
    std::unique_ptr<common::BufferedFile> file_;
    std::vector<uint8_t> buffer_;
    std::size_t fill_ = 0, pos_ = 0;
    int cell_ = -1;
    uint32_t cellMask_ = 0, layers_ = 0;
    int bit_ = -1;
    int table_ = 0;  // position in the offset table
    bool needBlock_ = true, headerDue_ = true, finished_ = true;
    int8_t pairLat_ = 0, pairLon_ = 0;
    int32_t curLat_ = 0, curLon_ = 0;
    int pen_ = 0;
    int32_t accLat_ = 0, accLon_ = 0, accLen_ = 0;
    int32_t centreLat_ = 0, centreLon_ = 0;
};

// The folder of the databases built with the program (world-crude.wdb … world-full.wdb): the
// environment variable ORVA_SHARE when set, else the build's share folder, else "share/orva"
// beside the program's folder. Empty when none exists.
std::string WdbShareFolder();
// The database the program offers first: world-low.wdb of the share folder, or "" if missing.
std::string WdbDefaultDatabase();
// A database name as the user gave it: an existing file as it is; a bare name such as
// "world-low" or "world-intermediate.wdb" found in the share folder; else the name unchanged.
std::string WdbResolveName(const std::string& name);

// Pixels of the map per second of arc over the box: the largest along its four edges (so the
// finest direction); 0 when the box is empty or its corners do not convert.
double WdbPixelsPerSecond(const MapProjection& projection, const LatLonBox& box);
// The decimation threshold (seconds) for cells meeting the plotting area in `box`: about one
// pixel of the map at that place; 3600 when the box is empty or its corners do not convert.
uint16_t WdbDecimationThreshold(const MapProjection& projection, const LatLonBox& box);

}  // namespace orva::geo
