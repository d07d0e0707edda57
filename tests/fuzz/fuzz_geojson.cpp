// Feeds arbitrary bytes to the vector file path as a GeoJSON file: opening, the layer list,
// selecting with a label field, every feature's parts and points, and the point layer as a
// data table.

#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "exchange/point_layer.h"
#include "exchange/vector_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orva::exchange;
    const std::string path = "/tmp/fuzz_geojson_" + std::to_string(::getpid()) + ".geojson";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::string why;
    if (auto file = VectorFile::Open(path, why)) {
        for (const VectorLayerInfo& layer : file->Layers()) {
            const std::string label = layer.fields.empty() ? "" : layer.fields.front().name;
            if (!file->Select(layer.name, "", label, why)) continue;
            VectorFeature feature;
            for (int n = 0; n < 100000 && file->Next(feature); ++n) {
            }
        }
    }
    PointLayerReadReport report;
    ReadPointLayer(path, "", report, why);
    std::remove(path.c_str());
    return 0;
}
