#pragma once
// The data points of a contour plot: records of one or all data tables, each giving a
// latitude, a longitude and a value, projected onto the map and kept when they fall in the
// rectangle that matters. Every record that gives no point has one reason.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/progress.h"
#include "common/parallel.h"
#include "projection/projection.h"

namespace orva::data {
class DataTable;
}

namespace orva::contour {

class ContourSetup;

// A point on the map: pixel and value (12 bytes when stored).
struct DataPoint {
    int16_t x = 0;
    int16_t y = 0;
    double value = 0.0;
};

// Why a record gave no point, in the order the tests are made; kReasonOk when it gave one.
enum PointReason : int {
    kReasonNoLat = 0,    // "!lat": the latitude is undefined
    kReasonBadLat,       // "bad lat": outside -90 .. 90
    kReasonNoLon,        // "!lon"
    kReasonBadLon,       // "bad lon": outside -180 .. 180
    kReasonNoValue,      // "!val"
    kReasonNotInBox,     // "!map": outside the latitude/longitude box of the rectangle
    kReasonNoProjection, // "!proj": the projection failed
    kReasonClip,         // "clip": the pixel lies outside the rectangle
    kReasonOk,           // "Ok"
    kReasonCount,
};
const char* PointReasonName(int reason);

using ReasonCounts = std::array<int64_t, kReasonCount>;

// One data table as a source of points: the latitude, longitude and value fields by index.
struct PointSource {
    data::DataTable* table = nullptr;
    int latField = -1, lonField = -1, valueField = -1;
};

// The sources of a plot: the chosen table, or with allTables every table (in the order given),
// leaving out tables with no records or without LATITUDE, LONGITUDE and the value field.
std::vector<PointSource> ChoosePointSources(const std::vector<data::DataTable*>& tables,
                                            data::DataTable* chosen, bool allTables,
                                            std::string_view valueField);
// The total of their record counts.
int64_t TotalRecords(const std::vector<PointSource>& sources);

// The Field combo's list: the fields of the chosen table, or with allTables of every table
// (first occurrence order, names compared without letter case).
std::vector<std::string> ValueFieldChoices(const std::vector<data::DataTable*>& tables,
                                           data::DataTable* chosen, bool allTables);
// The value field the setup ends up with for these tables: its stored name when one of them
// has it, else the first field other than LATITUDE and LONGITUDE (empty when there is none).
// The level number format follows that field's display format.
std::string ChooseValueField(ContourSetup& setup, const std::vector<data::DataTable*>& tables,
                             data::DataTable* chosen);

// Reads the points that fall in rect (right and bottom exclusive), filtered by the box of the
// rectangle when there is one.
class PointReader {
public:
    PointReader(const geo::MapProjection& projection, geo::PixelRect rect,
                std::optional<geo::LatLonBox> box)
        : projection_(projection), rect_(rect), box_(box) {}

    // The reason of one record's values (latitude, longitude, value) and its point.
    int Classify(double lat, double lon, double value, DataPoint& point) const;

    enum class Status { kDone, kCancelled, kReadError };
    // Every record of the sources in order; onPoint gets each point with its table and record
    // and answers false to stop (then kCancelled). Progress steps count records over all
    // sources. A read error of a table ends the reading with its reason in error(). With a
    // pool, the tables are read ahead on a thread of their own while the records' numbers and
    // points are worked out on the pool's and the sink runs (the sink, called on this thread
    // in record order, must then leave the tables and the pool alone).
    using PointSink =
        std::function<bool(const DataPoint& point, const PointSource& source, int32_t record)>;
    Status Read(const std::vector<PointSource>& sources, const PointSink& onPoint,
                common::Progress* progress, common::WorkerPool* pool = nullptr);

    const ReasonCounts& Counts() const { return counts_; }
    const std::string& error() const { return error_; }

private:
    const geo::MapProjection& projection_;
    geo::PixelRect rect_;
    std::optional<geo::LatLonBox> box_;
    ReasonCounts counts_{};
    std::string error_;
};

}  // namespace orva::contour
