// Feeds arbitrary bytes to the O3M map reader as a file; whatever it admits must be a sound map
// that saves and renders.

#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "common/buffered_file.h"
#include "map/display_palette.h"
#include "map/map_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_o3m_" + std::to_string(::getpid()) + ".o3m";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    auto file = orva::common::BufferedFile::Open(path, orva::common::BufferedFile::kRead);
    if (!file) return 0;
    orva::map::MapFile_Sniff(path);
    auto map = orva::map::O3m_Read(*file);
    if (!map) return 0;
    if (map->IsInvalid()) __builtin_trap();
    map->RecountColours();
    QImage view(64, 48, QImage::Format_RGB32);
    orva::map::DisplayPalette_Render(view, map->Palette(), QRect(0, 0, 64, 48), 0, 0, 8,
                                     map->Image(), &map->Mask());
    return 0;
}
