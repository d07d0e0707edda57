// Feeds arbitrary bytes to the BMP map reader.
#include "map_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return orva::fuzz::FuzzMapReader(data, size, "bmp",
                                     [](auto& file) { return orva::map::Bmp_Read(file); });
}
