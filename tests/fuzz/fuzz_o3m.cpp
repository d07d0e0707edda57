// Feeds arbitrary bytes to the O3M map reader.
#include "map_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return orva::fuzz::FuzzMapReader(data, size, "o3m",
                                     [](auto& file) { return orva::map::O3m_Read(file); });
}
