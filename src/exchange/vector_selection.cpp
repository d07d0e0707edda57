/*
 * Tries the GeoJSON reader first and takes a null from it not as an error but as the sign to go
 * through OGR, with the caller's open file if there is one. A plain pointer marks the reader in
 * use.
 */
#include "exchange/vector_selection.h"

#include "exchange/geojson_reader.h"
#include "exchange/vector_file.h"

namespace orva::exchange {

VectorSelection::VectorSelection() = default;
VectorSelection::~VectorSelection() = default;

bool VectorSelection::OwnReader() const {
    return json_ && source_ == json_.get();
}

bool VectorSelection::Select(const std::string& path, const VectorRequest& request,
                             std::string& why, VectorFile* opened) {
    // Cleared before anything can fail, so a failed Select leaves no pointer to a reader just
    // freed.
    source_ = nullptr;
    file_.reset();
    json_ = GeoJsonFeatures::Read(path, request);
    if (json_) {
        source_ = json_.get();
        return true;
    }
    if (!opened) {
        file_ = VectorFile::Open(path, why, request.charSet);
        if (!file_) return false;
        opened = file_.get();
    }
    if (!opened->Select(request.layer, request.where, request.label, why)) return false;
    source_ = opened;
    return true;
}

}  // namespace orva::exchange
