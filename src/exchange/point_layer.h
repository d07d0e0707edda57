#pragma once
// Point layers as data tables and back. A point layer (any vector file OGR reads) becomes a
// table whose first fields are LATITUDE and LONGITUDE (from the geometry, taken to latitude
// and longitude through PROJ) followed by the attributes: integers as long, reals as double,
// text as text, other kinds as their text. A table with LATITUDE and LONGITUDE is written as a
// GeoPackage or GeoJSON point layer in WGS 84 latitude/longitude, undefined values as nulls;
// records without a position are written without a geometry and counted.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/data_table.h"
#include "exchange/exchange_paths.h"

namespace orva::common {
class Progress;
}

namespace orva::exchange {

struct PointLayerReadReport {
    std::vector<std::string> warnings;  // renamed and dropped fields, lists read as text
    int64_t withoutPosition = 0;        // features without a point (undefined position)
};

// The point layer (empty name: the first) as a new table; nullptr with the reason. `charSet`
// names the character set of the attributes where the file kind leaves it open (see
// VectorFile::Open).
std::unique_ptr<data::DataTable> ReadPointLayer(const std::string& path, const std::string& layer,
                                                PointLayerReadReport& report, std::string& why,
                                                common::Progress* progress = nullptr, int charSet = 0);

struct PointLayerWriteReport {
    int64_t records = 0;
    int64_t withoutPosition = 0;  // records written without a geometry
};

// Writes the table as a point layer named after the file; false with the reason (nothing
// written). The target is replaced only by a complete file.
bool WritePointLayer(data::DataTable& table, const std::string& path, PointLayerWriteReport& report,
                     std::string& why, common::Progress* progress = nullptr);

}  // namespace orva::exchange
