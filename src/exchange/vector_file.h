#pragma once
// Vector files of every kind OGR reads (GeoJSON, Shapefile, GeoPackage, KML, GPX, FlatGeobuf,
// …) in any coordinate system, read feature by feature as latitude and longitude (through
// PROJ): the parts of lines and polygon outlines, the points, and a field's text for a label.
// Failures carry OGR's or PROJ's own message.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exchange/vector_source.h"
#include "projection/projection.h"

namespace orva::exchange {

struct VectorField {
    std::string name;
    std::string type;  // OGR's name of the field type: "Integer", "Real", "String", …
};

struct VectorLayerInfo {
    std::string name;
    std::string geometry;  // "Point", "Line String", "Multi Polygon", "Unknown (any)", …
    int64_t features = -1;  // -1 when the file cannot tell without reading every feature
    std::vector<VectorField> fields;
};

// An attribute's value: null, a number (integers and reals) or text (every other kind).
struct VectorValue {
    enum Kind { Null, Number, Text } kind = Null;
    double number = 0.0;
    std::string text;
};

// One feature: its lines (each part a polyline; polygon rings included) and points in
// latitude and longitude, the label field's text, and its attributes when asked for.
struct VectorFeature {
    std::vector<std::vector<geo::LatLon>> lines;
    std::vector<geo::LatLon> points;
    std::string label;
    std::vector<VectorValue> attributes;
};

class VectorFile : public VectorSource {
public:
    // The file, or nullptr with "<path>: <OGR's reason>" in `why`. `charSet` (data's
    // kCharSetAnsi, kCharSetPc8, kCharSetUtf8; 0 for the file's own) names the character set
    // of the attributes of the kinds that do not fix one (a Shapefile's DBF); the others are
    // UTF-8 by their definition and ignore it.
    static std::unique_ptr<VectorFile> Open(const std::string& path, std::string& why, int charSet = 0);
    ~VectorFile() override;
    VectorFile(const VectorFile&) = delete;
    VectorFile& operator=(const VectorFile&) = delete;

    const std::string& Path() const override { return path_; }
    const std::vector<VectorLayerInfo>& Layers() const { return layers_; }

    // Starts reading the named layer (empty: the first), keeping the features the attribute
    // filter (OGR SQL WHERE, empty for all) lets through, with the text of `labelField` (empty
    // for none) as the label; their coordinates are taken to latitude and longitude. False
    // with the reason: no such layer or field, a filter that does not parse, a coordinate
    // system PROJ cannot transform.
    bool Select(const std::string& layer, const std::string& where, const std::string& labelField,
                std::string& why);
    // The layer selected, and whether Next fills each feature's attributes.
    const VectorLayerInfo* SelectedLayer() const;
    void ReadAttributes(bool on) { attributes_ = on; }
    // The features the selection holds (counted when the file cannot tell).
    int64_t SelectedCount() override;
    // The next feature of the selection; false at the end. Features whose coordinates cannot
    // be transformed are skipped and counted.
    bool Next(VectorFeature& feature) override;
    int64_t Untransformed() const override { return untransformed_; }

private:
    VectorFile() = default;
    void* dataset_ = nullptr;      // GDALDatasetH
    void* layer_ = nullptr;        // OGRLayerH
    void* transform_ = nullptr;    // OGRCoordinateTransformationH, null for latitude/longitude
    int labelIndex_ = -1;
    int selected_ = -1;
    bool attributes_ = false;
    int64_t untransformed_ = 0;
    std::string path_;
    std::vector<VectorLayerInfo> layers_;
};

// The reason text for a layer name that is not in the file: "no layer NAME (layers: a, b)".
std::string MissingLayerText(const VectorFile& file, const std::string& name);

}  // namespace orva::exchange
