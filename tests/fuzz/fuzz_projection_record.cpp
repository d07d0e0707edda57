// A stored projection record from a map file is hostile input: reading it must refuse or
// give a projection whose transforms stay finite and on their ranges.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "projection/projection.h"

using namespace orva::geo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    auto p = size >= kProjectionRecordSize ? ProjectionRead(bytes.first(kProjectionRecordSize))
                                           : ProjectionFromBody(bytes);
    if (!p) return 0;
    LatLonBox box;
    ProjectionImageBox(*p, box);
    for (int i = 0; i < 16; ++i) {
        LatLon ll;
        int x = (i * 37) % 200 - 50, y = (i * 53) % 200 - 50;
        if (ProjectionPixelToLatLon(*p, x, y, ll)) {
            if (!std::isfinite(ll.lat) || !std::isfinite(ll.lon)) std::abort();
            PixelPoint px;
            ProjectionLatLonToPixel(*p, ll, px);
        }
    }
    return 0;
}
