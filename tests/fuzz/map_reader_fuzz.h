#pragma once
// The body shared by the map-reader fuzz targets: the bytes become a file, the reader runs on
// it, and whatever it admits must be a sound map that counts and renders.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "common/buffered_file.h"
#include "map/display_palette.h"
#include "map/map_file.h"

namespace orva::fuzz {

template <typename Reader>
int FuzzMapReader(const uint8_t* data, size_t size, const char* extension, Reader read) {
    static const std::string path =
        "/tmp/fuzz_map_" + std::to_string(::getpid()) + "." + extension;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    auto file = common::BufferedFile::Open(path, common::BufferedFile::kRead);
    map::MapFile_Sniff(path);
    // The open file is all the reader needs: no copy stays in the temporary folder.
    ::unlink(path.c_str());
    if (!file) return 0;
    std::unique_ptr<map::MapImage> image = read(*file);
    if (!image) return 0;
    if (image->IsInvalid()) __builtin_trap();
    image->RecountColours();
    QImage view(64, 48, QImage::Format_RGB32);
    map::DisplayPalette_Render(view, image->Palette(), QRect(0, 0, 64, 48), 0, 0, 8,
                               image->Image(), &image->Mask());
    return 0;
}

}  // namespace orva::fuzz
