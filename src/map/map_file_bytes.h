#pragma once
// Exact reads and writes shared by the map file readers and writers.

#include <cstdint>

#include <QImage>

#include "common/buffered_file.h"
#include "map/little_endian.h"

namespace orva::map::detail {

// Reads exactly count bytes at the current position.
inline bool ReadExact(common::BufferedFile& file, void* dst, int64_t count) {
    return file.Read(dst, count) == count;
}
inline bool WriteExact(common::BufferedFile& file, const void* src, int64_t count) {
    return file.Write(src, count) == count;
}

// Writes the stored rows of a plane (bottom-up, padded) in chunks of a few megabytes.
bool WriteRows(common::BufferedFile& file, const QImage& plane, uint32_t rowBytes);

}  // namespace orva::map::detail
