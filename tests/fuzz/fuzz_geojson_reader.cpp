// Feeds arbitrary bytes to the program's own GeoJSON reader, with and without a label field
// and a layer name, and reads every feature it serves.

#include <cstdint>
#include <string_view>

#include "exchange/geojson_reader.h"
#include "exchange/vector_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orva::exchange;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const VectorRequest& request : {VectorRequest{}, VectorRequest{"fuzz", "", "name", 0}}) {
        std::string declined;
        auto features = GeoJsonFeatures::Parse(text, "/fuzz/fuzz.geojson", request, &declined);
        if (!features) continue;
        VectorFeature feature;
        for (int64_t n = features->SelectedCount(); n > 0; --n)
            if (!features->Next(feature)) __builtin_trap();
        if (features->Next(feature)) __builtin_trap();
    }
    return 0;
}
