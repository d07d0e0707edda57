// Feeds arbitrary bytes to the IMG map reader.
#include "map_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return orva::fuzz::FuzzMapReader(data, size, "img",
                                     [](auto& file) { return orva::map::Img_Read(file); });
}
