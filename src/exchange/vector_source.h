#pragma once
// What a plot of a vector file reads: the features of one selection, one by one, as parts and
// points in latitude and longitude with a label. OGR's reading of any vector file and the
// program's own GeoJSON reader both serve it.

#include <cstdint>
#include <string>

namespace orva::exchange {

struct VectorFeature;

// What a plot reads from a vector file: a layer (empty: the first), an attribute filter (OGR SQL
// WHERE; empty for all), the field the labels come from (empty for none) and the character set
// of the attributes of the kinds that do not fix one (0 for the file's own).
struct VectorRequest {
    std::string layer;
    std::string where;
    std::string label;
    int charSet = 0;
};

class VectorSource {
public:
    virtual ~VectorSource() = default;
    virtual const std::string& Path() const = 0;
    // The features the selection holds.
    virtual int64_t SelectedCount() = 0;
    // The next feature; false at the end.
    virtual bool Next(VectorFeature& feature) = 0;
    // Features left out because their coordinates could not be taken to latitude and longitude.
    virtual int64_t Untransformed() const = 0;
};

}  // namespace orva::exchange
