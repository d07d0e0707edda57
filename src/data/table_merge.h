#pragma once
// Merging values of another table onto a table by great-circle proximity: for every record,
// the chosen fields of the other records within a radius are combined into a weighted
// average (Equal, Linear, Gaussian or Shepard). Both tables are taken in latitude, longitude
// order; the other records near a run of records are held in latitude strips, each in
// longitude order, so a record looks only at the few records of its window, and the strips
// only move forward. Records are searched on several threads with the same result.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/progress.h"
#include "data/data_operation.h"
#include "data/data_table.h"

namespace orva::data {

enum MergeWeighting : int {
    kMergeEqual = 0,
    kMergeLinear = 1,
    kMergeGaussian = 2,
    kMergeShepard = 3,
};
// "equal", "linear", "gaussian", "shepard" (letter case ignored) -> the method, or -1.
int ParseMergeWeighting(std::string_view name);

// Radians of arc per kilometre (the reciprocal of an Earth radius of 6367.65 km).
inline constexpr double kRadiansPerKm = 0.0001570438073700659;
inline constexpr double kDegreesPerRadian = 57.29577951308232;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;

// The weight of an other record at normalised distance r (distance / radius): 0 outside
// [0, 1), 100 below 0.01, otherwise by the method; a method beyond 3 weighs 0.
double MergeWeight(int method, double r);
// The great-circle angle between two points given in degrees, in radians (0 to pi).
double AngularDistance(double lat1, double lon1, double lat2, double lon2);
// The same with the cosines of both latitudes given (as std::cos of the latitude in radians),
// for a search that works them out once per record.
double AngularDistance(double lat1, double lon1, double cos1, double lat2, double lon2,
                       double cos2);

// The longitude half-width in degrees of a circle of angular radius a (radians) at latitude
// phi (radians), cached for the last latitude; kUndefined where cos(phi) is 0.
class LongitudeHalfWidth {
public:
    explicit LongitudeHalfWidth(double a);
    double operator()(double phi);

private:
    double k_;
    double lastPhi_ = 3.2;  // no latitude
    double last_ = 0;
};

struct MergeWindow {
    double latitude = 0, longitude = 0;
    double lowLatitude = 0, highLatitude = 0;
    double lowLongitude = 0, highLongitude = 0;
    bool wraps = false;  // the longitude window crosses 180 degrees
    bool Contains(double lon) const {
        return wraps ? (lon >= lowLongitude || lon <= highLongitude)
                     : (lon >= lowLongitude && lon <= highLongitude);
    }
};
// The search window of a record at (lat, lon) in degrees, with h the latitude half-window in
// degrees; false when the longitude half-width is undefined.
bool ComputeMergeWindow(double lat, double lon, double h, LongitudeHalfWidth& halfWidth,
                        MergeWindow& out);

// Whether the table is ordered by latitude, then longitude, ascending (fields named latitude
// and longitude, letter case ignored; a missing field fails). The progress has n steps.
OpResult CheckLatLonOrder(DataTable& table, bool& ordered, common::Progress& progress);

struct MergeParameters {
    double radiusKm = 0;
    int weighting = kMergeEqual;
    std::vector<int> fields;  // indices in the other table of the fields to merge
    int threads = 0;          // the threads of the search; 0: as many as are useful
    // Tables whose positions and values take at most this many bytes (about 60 a record of
    // both tables with one merged field) are read into memory once; larger ones a record at a
    // time, the other table sorted through a file.
    uint64_t memoryBytes = 16u << 20;
};

// The result's fields: the active table's, then per merged field the active field of the same
// name (letter case ignored) or a new field with the other field's definition. `mapping` gets
// one pair per merged field: index in the result, index in the other table. Empty reason on
// success.
std::string MergeResultFields(const DataTable& active, const DataTable& other,
                              const std::vector<int>& fields, FieldList& result,
                              std::vector<std::pair<int, int>>& mapping);

// The whole merge command: the result holds the active table's records ordered by latitude
// and longitude with the merged fields. Neither table is changed (an unordered other table too
// large for memory is sorted into a private copy).
TableResult MergeTables(DataTable& active, DataTable& other, const MergeParameters& parameters,
                        common::Progress& progress);

}  // namespace orva::data
