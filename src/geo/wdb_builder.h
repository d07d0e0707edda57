#pragma once
// Builds .WDB geography files from public data: GSHHS shorelines (".rim" little-endian with a
// 36-byte polygon header, ".b" big-endian with a 32-byte header), World Data Bank II borders
// and rivers (".b"), the binned GSHHG shorelines, borders and rivers (".nc"), and multi-segment text (">" begins a polyline, "-L<bit>" or "layer=<bit>"
// on that line names its layer, other lines are "longitude latitude" in degrees).
//
// Polylines are cut at the 10° cell edges (a piece ends and the next begins on the shared edge
// point), steps longer than a signed byte are subdivided, and every block is kept below 65535
// bytes: points closer than a second are dropped, and when a block is still too large its
// points are thinned further (the report says so).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/progress.h"

namespace orva::geo {

// A point in whole seconds of arc.
struct WdbSeconds {
    int32_t lat = 0;
    int32_t lon = 0;
};

enum class WdbSourceKind { Shorelines, Borders, Rivers };

// The layer of maritime boundaries (border level 3): one of the bits never plotted, so the lines
// stay in the file without drawing boxes at sea under International Borders.
constexpr int kWdbMaritimeLayer = 28;

// The layer bit of a GSHHS or WDB II level, or -1 for a level that has none.
int WdbLayerOfLevel(WdbSourceKind kind, int level);
// The same for the levels of the binned GSHHG files: the Antarctic ice front (5) is a major
// coast, its grounding line (6) a miscellaneous one; river-lakes (river level 0) go with the
// major rivers.
int WdbLayerOfBinnedLevel(WdbSourceKind kind, int level);

struct WdbBuildReport {
    int64_t polylines = 0;  // pieces written (a polyline cut at cell edges gives several)
    int64_t points = 0;     // points written, headers included
    int64_t blocks = 0;
    int64_t inputPolylines = 0;
    int64_t skipped = 0;              // input polylines without a layer (unknown level)
    std::vector<std::string> thinned;  // one line per block that had to be thinned
};

class WdbBuilder {
public:
    WdbBuilder();
    // Adds a polyline of the layer (0..31; 28 to 31 are kept but never plotted). Longitudes may be in any turn (0..360 or
    // -180..180); consecutive points are taken the short way round.
    bool AddPolyline(int layer, std::span<const WdbSeconds> points);
    // Reads a GSHHS or WDB II polygon file (".rim" or ".b", chosen by the extension) or a
    // binned GSHHG file (".nc").
    bool AddGshhsFile(const std::string& path, WdbSourceKind kind, std::string& error,
                      common::Progress* progress = nullptr);
    bool AddSegmentsFile(const std::string& path, std::string& error,
                         common::Progress* progress = nullptr);
    // Writes the database (safely over an existing file).
    bool Write(const std::string& path, WdbBuildReport& report, std::string& error) const;

    int64_t InputPolylines() const { return inputPolylines_; }
    int64_t Skipped() const { return skipped_; }

private:
    struct Piece {
        std::vector<WdbSeconds> offsets;  // from the cell's centre
    };
    void AddPiece(int layer, int cell, std::vector<WdbSeconds>&& offsets);
    bool AddBinnedFile(const std::string& path, WdbSourceKind kind, std::string& error, common::Progress* progress);

    // pieces_[cell * 32 + layer]
    std::vector<std::vector<Piece>> pieces_;
    int64_t inputPolylines_ = 0;
    int64_t skipped_ = 0;
};

}  // namespace orva::geo
