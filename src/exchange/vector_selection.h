#pragma once
// What a plot of a vector file reads for a request: the program's own GeoJSON reader where it
// serves the request exactly (it is many times faster than OGR's on big files), else OGR's
// reading of the file, selected for the request. The command line and the dialog both choose
// through here.

#include <memory>
#include <string>

#include "exchange/vector_source.h"

namespace orva::exchange {

class GeoJsonFeatures;
class VectorFile;

class VectorSelection {
public:
    VectorSelection();
    ~VectorSelection();
    VectorSelection(const VectorSelection&) = delete;
    VectorSelection& operator=(const VectorSelection&) = delete;

    // Selects the request from the file at `path`; `opened`, when given, is that file already
    // open through OGR (the caller keeps it), else OGR opens it here if it must. False with
    // "<path>: <reason>" in `why` when OGR cannot open the file or select the request.
    bool Select(const std::string& path, const VectorRequest& request, std::string& why,
                VectorFile* opened = nullptr);
    // The features selected (after a true Select).
    VectorSource& Source() { return *source_; }
    // Whether the program's own reader serves the selection.
    bool OwnReader() const;

private:
    std::unique_ptr<GeoJsonFeatures> json_;
    std::unique_ptr<VectorFile> file_;
    VectorSource* source_ = nullptr;
};

}  // namespace orva::exchange
