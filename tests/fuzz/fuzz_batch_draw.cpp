// The script of orva-batch draw: any bytes as the --ops file, run on a small map. A script
// must draw or be refused with the line at fault, never crash or hang; a map it saves must
// read back whole.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "batch_fuzz.h"
#include "map/map_file.h"

using namespace orva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    if (fuzz::NamesAPath(script)) return 0;  // actions may name files: only the folder's
    static const bool made = fuzz::RunCommand("new-map", {"map.o3m", "--width", "40", "--height",
                                                          "30", "--colour", "white,255,255,255",
                                                          "--colour", "red,255,0,0"}) == 0;
    if (!made) std::abort();
    fuzz::WriteFile("ops.txt", script);
    if (fuzz::RunCommand("draw", {"map.o3m", "out.o3m", "--ops", "ops.txt"}) == batch::kExitOk) {
        auto map = map::MapFile_Read("out.o3m");
        if (!map || map->IsInvalid() || map->Width() != 40 || map->Height() != 30) std::abort();
    }
    fuzz::EmptyFolder({"map.o3m"});
    return 0;
}
