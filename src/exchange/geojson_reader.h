#pragma once
// The program's own reader of GeoJSON for plotting. OGR reads a big GeoJSON file twice and
// spends nearly all of a plot's time in its JSON parser; this reader goes over the file once,
// read whole, without a document tree, and keeps the features compactly (every line's
// coordinates in one array) until they are plotted. It serves a request only where it gives
// exactly what OGR's reading gives: a strict JSON FeatureCollection in longitude and latitude
// on WGS 84 (no crs member, CRS84 or EPSG:4326), no attribute filter, the file's one layer, a
// label field whose values are all text. Anything else it declines, and the caller reads the
// file through OGR, whose results and messages stay as they are.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/vector_source.h"
#include "projection/projection.h"

namespace orva::exchange {

class GeoJsonFeatures : public VectorSource {
public:
    // The features of the file at `path` for the request, or nullptr when this reader does not
    // serve it; `declined`, when given, then says why (for tests and diagnosis).
    static std::unique_ptr<GeoJsonFeatures> Read(const std::string& path,
                                                 const VectorRequest& request,
                                                 std::string* declined = nullptr);
    // The same for the text of a file already in memory; `path` names it (and its layer when
    // the text does not).
    static std::unique_ptr<GeoJsonFeatures> Parse(std::string_view text, const std::string& path,
                                                  const VectorRequest& request,
                                                  std::string* declined = nullptr);

    const std::string& Path() const override { return path_; }
    // The count, and reading starts again at the first feature.
    int64_t SelectedCount() override;
    bool Next(VectorFeature& feature) override;
    int64_t Untransformed() const override { return 0; }

private:
    friend class GeoJsonParser;
    GeoJsonFeatures() = default;

    // Where each feature's parts, points and label end in the arrays below.
    struct Ends {
        size_t parts = 0;
        size_t points = 0;
        size_t label = 0;
    };
    std::string path_;
    std::vector<geo::LatLon> coords_;  // the parts' coordinates, one part after the other
    std::vector<size_t> partEnds_;     // where each part ends in coords_
    std::vector<geo::LatLon> points_;
    std::string labels_;  // the labels, one after the other
    std::vector<Ends> features_;
    size_t next_ = 0;
};

}  // namespace orva::exchange
