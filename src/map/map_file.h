#pragma once
// Map files: the program's own O3M format (read and written), the fixed-size IMG format (read)
// and Windows bitmaps (read and written), chosen by content. Every reader treats its file as
// hostile: sizes, offsets, counts and runs are checked against the file before anything is
// allocated. Writers go through a temporary file beside the target that replaces it only when
// complete. PNG export gives a picture of the displayed colours for sharing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "map/map_image.h"

namespace orva::common {
class BufferedFile;
class Progress;
}

namespace orva::map {

enum MapFileKind : int {
    kMapFileUnknown = 0,
    kMapFileO3m = 1,
    kMapFileImg = 2,
    kMapFileBmp = 3,
    kMapFilePng = 4,  // written only: the displayed colours, mask ignored
};

// The kind by content (extension ignored); 0 when no reader accepts the file.
int MapFile_Sniff(const std::string& path);
// A new map or null; kind 0 sniffs first. Colour counts are recounted after a load.
std::unique_ptr<MapImage> MapFile_Read(const std::string& path, int kind = kMapFileUnknown);
// The same with progress while the pixels are read: every reader reports the rows read so
// far of a total it gives first (O3M in bytes of the rows of both planes, IMG and BMP in
// rows); a cancel answers null.
std::unique_ptr<MapImage> MapFile_Read(const std::string& path, int kind, common::Progress* progress);
// Why the readers refuse a file, in words for a message ("it is cut short: it holds 300000
// bytes where its header promises 1501052"), for a file MapFile_Read did not read.
std::string MapFile_Refusal(const std::string& path);
// Bytes of memory opening the map takes (its planes and palette, and the scratch a compressed
// bitmap is decoded from), known from the header alone; 0 when the file is no map. A tiny
// file may declare a 9999 x 9999 map: this tells before the memory is taken.
uint64_t MapFile_MemoryToOpen(const std::string& path);
// kind 1 O3M, 3 BMP, 4 PNG; any other kind or an invalid image fails. A failed write leaves the
// target as it was.
bool MapFile_Write(const MapImage& image, const std::string& path, int kind);
// Saves the map file `from` (of kind fromKind) as `to` (of kind toKind) without holding its
// pixels, row by row from one file into the other, where that writes exactly what reading the
// map and writing it would: an O3M file as a bitmap, an uncompressed 8-bit bitmap as an O3M
// file. True when it did, with the map's projection (for a picture's world files); false
// when the files are of other kinds, the source would not be read as a map or the target could
// not be written (nothing was written then: the caller reads the map, which says why).
// `known`, when given, is told the projection as soon as the file is known to be copied,
// before its rows are (for work on it beside the copy).
bool MapFile_Copy(const std::string& from, int fromKind, const std::string& to, int toKind,
                  std::optional<geo::MapProjection>& projection,
                  const std::function<void(const std::optional<geo::MapProjection>&)>& known = {});
// The kind a file name asks for by its extension (O3M, BMP, DIB, PNG; IMG reads only), else 0.
int MapFile_KindForExtension(std::string_view path);
// "o3m", "img", "bmp", "png" or "".
const char* MapFile_KindName(int kind);

// The readers on an open file positioned anywhere (they seek themselves). O3m_Read counts the
// colours as it reads; the others leave the counts to MapFile_Read.
std::unique_ptr<MapImage> O3m_Read(common::BufferedFile& file, common::Progress* progress = nullptr);
std::unique_ptr<MapImage> Img_Read(common::BufferedFile& file, common::Progress* progress = nullptr);
std::unique_ptr<MapImage> Bmp_Read(common::BufferedFile& file, common::Progress* progress = nullptr);
// The size a bitmap declares and the scratch bytes its decoding needs; false when no bitmap.
bool Bmp_Declared(common::BufferedFile& file, int& width, int& height, uint64_t& scratch);
bool O3m_Write(const MapImage& image, common::BufferedFile& file);
bool Bmp_Write(const MapImage& image, common::BufferedFile& file);
// The header checks the sniffer uses.
bool O3m_Accepts(common::BufferedFile& file);
// What is wrong with an O3M file's header or length, or empty when they are sound.
std::string O3m_Problem(common::BufferedFile& file);
bool Img_Accepts(common::BufferedFile& file);
bool Bmp_Accepts(common::BufferedFile& file);

// The 8-bit colour cube given to bitmaps without a colour table: entry r + 8 g + 64 b is
// (r * 255 / 7, g * 255 / 7, 85 * b).
uint32_t DefaultCubeColour(int index);  // red | green << 8 | blue << 16

}  // namespace orva::map
