#pragma once
// What the map commands of orva-batch share: loading the map named on the command line and
// the GUI application that fonts and paged output need.

#include <memory>
#include <string>
#include <string_view>

#include "map/map_image.h"

namespace orva::batch {

// True for the extensions of the map files the program reads (O3M, IMG, BMP, DIB).
bool HasMapExtension(std::string_view path);

// The map named by the command, or kNotMine when the file is not a map (by content or name);
// a map file that cannot be read fails with its reason.
int LoadMap(const std::string& path, std::unique_ptr<map::MapImage>& map, int& kind);

// Makes the (offscreen) GUI application once; false when another kind of application runs.
bool EnsureGuiApplication();

}  // namespace orva::batch
