// Feeds arbitrary bytes to the geography readers as files: the WDB database and cell reader
// (every cell, two thresholds), the GSHHS/WDB II polygon reader in both byte orders, the
// multi-segment text reader and the Lat/Lon/Pen and Lat/Lon/Text line parsers.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

#include "geo/line_file.h"
#include "geo/wdb_builder.h"
#include "geo/wdb_file.h"

namespace {
std::string Write(const char* ext, const uint8_t* data, size_t size) {
    const std::string path = "/tmp/fuzz_wdb_" + std::to_string(::getpid()) + ext;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "";
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orva::geo;
    const std::string wdb = Write(".wdb", data, size);
    WdbDatabase db;
    if (db.Open(wdb)) {
        for (uint16_t threshold : {0, 100}) {
            WdbCellReader r(db, 0xFFFFFFFFu);
            r.SetThreshold(threshold);
            for (int cell = 0; cell < kWdbCells; ++cell) {
                if (!r.StartCell(cell)) continue;
                WdbPoint p;
                for (int n = 0; n < 200000 && r.NextPoint(p); ++n) {
                }
            }
        }
    }
    std::remove(wdb.c_str());
    std::string error;
    for (const char* ext : {".b", ".rim", ".txt"}) {
        const std::string path = Write(ext, data, size);
        WdbBuilder b;
        if (ext[1] == 't') b.AddSegmentsFile(path, error);
        else b.AddGshhsFile(path, WdbSourceKind::Rivers, error);
        WdbBuildReport report;
        b.Write(path + ".out", report, error);
        std::remove((path + ".out").c_str());
        std::remove(path.c_str());
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    LatLon p;
    bool draw;
    std::string label;
    ParseLinePoint(text.substr(0, 79), p, draw);
    ParseTextPoint(text.substr(0, 255), p, label);
    return 0;
}
