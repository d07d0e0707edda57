/*
 * Opens a vector dataset through GDAL, notes its layers and hands out the features of one chosen
 * layer as latitude and longitude. Open comes first, then Select fixes the layer, filter, label
 * field and transformation, and Next works from that state until it returns false. SelectedCount
 * and a successful Select rewind the layer's read cursor, so calling either in the middle of a
 * read starts the features over. The object owns the dataset and the transformation; the layer
 * handle is only borrowed from the dataset.
 */
#include "exchange/vector_file.h"

#include <cstring>

#include "data/data_defaults.h"
#include "exchange/gdal_session.h"
#include "exchange/gdal_api.h"  // last: it renames GDAL's functions

namespace orva::exchange {
namespace {

// Appends the parts of a geometry (collections walked, curves as line strings).
void Collect(OGRGeometryH g, VectorFeature& out) {
    // Next passes on whatever geometry a feature has, so null arrives for a feature without one,
    // which then comes out with no lines and no points.
    if (!g) return;
    const OGRwkbGeometryType type = wkbFlatten(OGR_G_GetGeometryType(g));
    // OGR counts a plain line string as a curve too. Without the exception its linear copy would
    // come back here and recurse without end.
    if (OGR_GT_IsCurve(type) && type != wkbLineString) {
        // A step of 0 leaves the fineness of the approximation to OGR. The result is a new
        // geometry to be destroyed here, unlike the parts borrowed through OGR_G_GetGeometryRef
        // below.
        OGRGeometryH linear = OGR_G_GetLinearGeometry(g, 0, nullptr);
        if (linear) {
            Collect(linear, out);
            OGR_G_DestroyGeometry(linear);
        }
        return;
    }
    switch (type) {
        case wkbPoint:
            // x is the longitude, so y goes first. An empty point is a valid geometry without a
            // position and must not become a marker.
            if (!OGR_G_IsEmpty(g)) out.points.push_back({OGR_G_GetY(g, 0), OGR_G_GetX(g, 0)});
            return;
        case wkbLineString:
        case wkbLinearRing: {
            const int n = OGR_G_GetPointCount(g);
            // Leaving before the part is added keeps every entry of `lines` at one point or more.
            if (n <= 0) return;
            std::vector<geo::LatLon>& line = out.lines.emplace_back();
            line.reserve(size_t(n));
            for (int i = 0; i < n; ++i) line.push_back({OGR_G_GetY(g, i), OGR_G_GetX(g, i)});
            return;
        }
        default: {
            // Polygons (their rings), multi-geometries, collections, surfaces.
            const int parts = OGR_G_GetGeometryCount(g);
            for (int i = 0; i < parts; ++i) Collect(OGR_G_GetGeometryRef(g, i), out);
            return;
        }
    }
}

// Values stand in the layer's field order, so an index here is also an index into
// VectorLayerInfo::fields. `number` is not reset for null or text, so `kind` has to be looked at
// first.
void ReadValues(OGRFeatureH f, std::vector<VectorValue>& values) {
    const int n = OGR_F_GetFieldCount(f);
    values.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        VectorValue& v = values[size_t(i)];
        v.text.clear();
        if (!OGR_F_IsFieldSetAndNotNull(f, i)) {
            v.kind = VectorValue::Null;
            continue;
        }
        switch (OGR_Fld_GetType(OGR_F_GetFieldDefnRef(f, i))) {
            case OFTInteger:
            case OFTInteger64:
                v.kind = VectorValue::Number;
                // A double holds every integer only up to 2^53: 9007199254740993 is kept as
                // 9007199254740992.
                v.number = double(OGR_F_GetFieldAsInteger64(f, i));
                break;
            case OFTReal:
                v.kind = VectorValue::Number;
                v.number = OGR_F_GetFieldAsDouble(f, i);
                break;
            default:
                v.kind = VectorValue::Text;
                v.text = OGR_F_GetFieldAsString(f, i);
        }
    }
}

// GDAL's name of a character set of the data files (data_defaults.h); null for none.
const char* EncodingName(int charSet) {
    switch (charSet) {
        case data::kCharSetAnsi: return "CP1252";
        case data::kCharSetPc8: return "CP437";
        case data::kCharSetUtf8: return "UTF-8";
        default: return nullptr;
    }
}

// Whether the driver that reads the file takes the character set as an open option (others
// would warn that they do not know it).
bool TakesEncoding(const std::string& path) {
    GDALDriverH driver = GDALIdentifyDriverEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr);
    // The option list is XML text in which either kind of quote may surround a name, hence the two
    // searches. A file no driver recognises counts as not taking the option.
    const char* list = driver ? GDALGetMetadataItem(driver, GDAL_DMD_OPENOPTIONLIST, nullptr) : nullptr;
    return list && (std::strstr(list, "name='ENCODING'") || std::strstr(list, "name=\"ENCODING\""));
}

std::string GeometryName(OGRwkbGeometryType type) {
    if (wkbFlatten(type) == wkbUnknown) return "Unknown (any)";
    const char* name = OGRGeometryTypeToName(type);
    return name ? name : "Unknown";
}

}  // namespace

std::unique_ptr<VectorFile> VectorFile::Open(const std::string& path, std::string& why, int charSet) {
    GdalMessages messages;
    // The constructor is private, out of reach of make_unique. Owning the object from the start
    // lets every early return below close the dataset through the destructor.
    std::unique_ptr<VectorFile> file(new VectorFile);
    file->path_ = path;
    char** options = nullptr;
    const char* encoding = EncodingName(charSet);
    if (encoding && TakesEncoding(path)) options = CSLSetNameValue(options, "ENCODING", encoding);
    // The verbose flag makes GDAL report why an open failed, which gives LastError something to
    // return. `options` is still null when no encoding applies, and both GDALOpenEx and CSLDestroy
    // accept that.
    file->dataset_ = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR,
                                nullptr, options, nullptr);
    CSLDestroy(options);
    if (!file->dataset_) {
        why = path + ": " + messages.LastError("not a vector file OGR reads");
        return nullptr;
    }
    const int count = GDALDatasetGetLayerCount(file->dataset_);
    for (int i = 0; i < count; ++i) {
        OGRLayerH layer = GDALDatasetGetLayer(file->dataset_, i);
        // A skipped layer shifts those after it, so an index into layers_ need not be GDAL's layer
        // index; Select finds its entry by name.
        if (!layer) continue;
        VectorLayerInfo info;
        info.name = OGR_L_GetName(layer);
        info.geometry = GeometryName(OGR_L_GetGeomType(layer));
        // Only a cheap count is taken, so opening does not read whole layers. SelectedCount does
        // the full count once a layer is chosen.
        info.features = OGR_L_TestCapability(layer, OLCFastFeatureCount) ? OGR_L_GetFeatureCount(layer, TRUE) : -1;
        OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
        for (int f = 0; f < OGR_FD_GetFieldCount(defn); ++f) {
            OGRFieldDefnH fd = OGR_FD_GetFieldDefn(defn, f);
            info.fields.push_back({OGR_Fld_GetNameRef(fd), OGR_GetFieldTypeName(OGR_Fld_GetType(fd))});
        }
        file->layers_.push_back(std::move(info));
    }
    if (file->layers_.empty()) {
        why = path + ": the file has no layers";
        return nullptr;
    }
    return file;
}

VectorFile::~VectorFile() {
    // layer_ is not released: it belongs to the dataset and ends with it.
    if (transform_) OCTDestroyCoordinateTransformation(static_cast<OGRCoordinateTransformationH>(transform_));
    if (dataset_) GDALClose(dataset_);
}

std::string MissingLayerText(const VectorFile& file, const std::string& name) {
    std::string text = file.Path() + ": no layer \"" + name + "\" (layers:";
    for (size_t i = 0; i < file.Layers().size(); ++i) text += (i ? ", " : " ") + file.Layers()[i].name;
    return text + ")";
}

bool VectorFile::Select(const std::string& layerName, const std::string& where, const std::string& labelField,
                        std::string& why) {
    GdalMessages messages;
    // The old transformation, label and skip count go before the first check, while layer_ changes
    // only once a layer is found. After a false return the state is part old and part new, so
    // Select must succeed again before Next is used.
    if (transform_) OCTDestroyCoordinateTransformation(static_cast<OGRCoordinateTransformationH>(transform_));
    transform_ = nullptr;
    labelIndex_ = -1;
    untransformed_ = 0;
    OGRLayerH layer = layerName.empty() ? GDALDatasetGetLayer(dataset_, 0)
                                        : GDALDatasetGetLayerByName(dataset_, layerName.c_str());
    if (!layer) {
        why = MissingLayerText(*this, layerName);
        return false;
    }
    layer_ = layer;
    selected_ = -1;
    // The handle's own name is compared, because the requested one may be empty for the first
    // layer.
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].name == OGR_L_GetName(layer)) selected_ = int(i);
    // The filter stays with the layer handle, so an empty request must pass null to clear the one
    // an earlier Select set.
    if (OGR_L_SetAttributeFilter(layer, where.empty() ? nullptr : where.c_str()) != OGRERR_NONE) {
        why = path_ + ": the filter \"" + where + "\" does not parse: " + messages.LastError("OGR refused it");
        return false;
    }
    if (!labelField.empty()) {
        labelIndex_ = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), labelField.c_str());
        if (labelIndex_ < 0) {
            why = path_ + ": layer \"" + OGR_L_GetName(layer) + "\" has no field \"" + labelField + "\"";
            return false;
        }
    }
    // A layer without a coordinate system gets no transformation: its x and y are taken as
    // longitude and latitude as they stand.
    OGRSpatialReferenceH source = OGR_L_GetSpatialRef(layer);
    if (source) {
        // Latitude and longitude as the program takes them: on the file's own datum when the
        // file is geographic, else on WGS 84; longitude first as OGR hands out x.
        OGRSpatialReferenceH target = OSRNewSpatialReference(nullptr);
        OGRErr err = OSRIsGeographic(source) ? OSRCopyGeogCSFrom(target, source) : OSRImportFromEPSG(target, 4326);
        // EPSG 4326 is defined latitude first. Without this x would be the latitude and Collect
        // would swap the two.
        OSRSetAxisMappingStrategy(target, OAMS_TRADITIONAL_GIS_ORDER);
        // The layer owns its reference, so the axis order is changed on a clone.
        OGRSpatialReferenceH sourceCopy = OSRClone(source);
        OSRSetAxisMappingStrategy(sourceCopy, OAMS_TRADITIONAL_GIS_ORDER);
        // When both systems agree, transform_ stays null and Next leaves the coordinates as read.
        const bool same = err == OGRERR_NONE && OSRIsGeographic(source) &&
                          OSRIsSame(sourceCopy, target) ;
        if (err == OGRERR_NONE && !same) {
            transform_ = OCTNewCoordinateTransformation(sourceCopy, target);
            if (!transform_) err = OGRERR_FAILURE;
        }
        // The transformation holds its own copies, so both references can go here, on success and
        // on failure.
        OSRDestroySpatialReference(sourceCopy);
        OSRDestroySpatialReference(target);
        if (err != OGRERR_NONE) {
            why = path_ + ": PROJ cannot take the layer's coordinate system to latitude and longitude: " +
                  messages.LastError("no transformation");
            return false;
        }
    }
    OGR_L_ResetReading(layer);
    return true;
}

const VectorLayerInfo* VectorFile::SelectedLayer() const {
    return selected_ >= 0 ? &layers_[size_t(selected_)] : nullptr;
}

int64_t VectorFile::SelectedCount() {
    if (!layer_) return 0;
    // TRUE lets OGR read through the layer if it must, with Select's filter applied. That can move
    // the read cursor, hence the rewind after it.
    const int64_t n = OGR_L_GetFeatureCount(static_cast<OGRLayerH>(layer_), TRUE);
    OGR_L_ResetReading(static_cast<OGRLayerH>(layer_));
    return n < 0 ? 0 : n;
}

bool VectorFile::Next(VectorFeature& feature) {
    if (!layer_) return false;
    GdalMessages messages;
    while (OGRFeatureH f = OGR_L_GetNextFeature(static_cast<OGRLayerH>(layer_))) {
        // The caller may pass the same object again and again: these are emptied on every round,
        // so nothing stays from the last feature or a skipped one. Attributes are touched only
        // when ReadAttributes is on.
        feature.lines.clear();
        feature.points.clear();
        feature.label.clear();
        OGRGeometryH g = OGR_F_GetGeometryRef(f);
        bool ok = true;
        // The geometry is borrowed from the feature and changed in place, so Collect has to copy
        // the coordinates out before the feature is destroyed.
        if (g && transform_)
            ok = OGR_G_Transform(g, static_cast<OGRCoordinateTransformationH>(transform_)) == OGRERR_NONE;
        if (!ok) {
            ++untransformed_;
            OGR_F_Destroy(f);
            continue;
        }
        Collect(g, feature);
        if (labelIndex_ >= 0 && OGR_F_IsFieldSetAndNotNull(f, labelIndex_))
            feature.label = OGR_F_GetFieldAsString(f, labelIndex_);
        if (attributes_) ReadValues(f, feature.attributes);
        OGR_F_Destroy(f);
        return true;
    }
    return false;
}

}  // namespace orva::exchange
