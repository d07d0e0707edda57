#pragma once
// Exact reads and writes shared by the map file readers and writers.

#include <cstdint>
#include <functional>
#include <optional>

#include <QImage>

#include "common/buffered_file.h"
#include "map/doc_palette.h"
#include "map/little_endian.h"
#include "projection/projection.h"

namespace orva::map::detail {

// Reads exactly count bytes at the current position.
inline bool ReadExact(common::BufferedFile& file, void* dst, int64_t count) {
    return file.Read(dst, count) == count;
}
inline bool WriteExact(common::BufferedFile& file, const void* src, int64_t count) {
    return file.Write(src, count) == count;
}

// The rows of a plane as a file stores them: `count` rows from stored row `first` (0 is the
// bottom one) into `out`, `rowBytes` each, the bytes beyond the picture 0; false when they
// cannot be had.
using StoredRows = std::function<bool(int first, int count, uint8_t* out)>;
// The stored rows of a plane in memory.
StoredRows PlaneRows(const QImage& plane);
// Writes `height` stored rows (bottom-up, padded) in chunks, the rows of the next chunks had
// on a thread of their own while one is written (`threads` false: all on this thread, the same
// bytes); `rows` is called in order of the chunks.
bool WriteRows(common::BufferedFile& file, int height, uint32_t rowBytes, const StoredRows& rows,
               bool threads = true);

// A map file's header, palette and projection, read without its pixels: where a file's rows
// are written as they are read, straight from one file into the other.
struct MapFileParts {
    int width = 0, height = 0;
    DocPalette palette;
    std::optional<geo::MapProjection> projection;
    int64_t rowsAt = 0;  // the image plane's stored rows, each value the index it stands for
};
// The parts as O3m_Read and Bmp_Read take them; false where they would refuse the file, and
// for a bitmap whose rows are not the map's indices as they stand (only uncompressed 8-bit
// bitmaps are read this way).
bool O3m_ReadParts(common::BufferedFile& file, MapFileParts& parts);
bool Bmp_ReadParts(common::BufferedFile& file, MapFileParts& parts);
// The files O3m_Write and Bmp_Write write, their rows from `image` (and `mask`). An empty
// `mask` is a clear one written into a new file, whose bytes there are zeros already: its rows
// are passed over.
bool O3m_WriteParts(common::BufferedFile& file, int width, int height, const DocPalette& palette,
                    const geo::MapProjection* projection, const StoredRows& image,
                    const StoredRows& mask);
bool Bmp_WriteParts(common::BufferedFile& file, int width, int height, const DocPalette& palette,
                    const StoredRows& image);

}  // namespace orva::map::detail
