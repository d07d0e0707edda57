#pragma once
// Little-endian helpers shared by the map file readers and writers.

#include <cstdint>
#include <vector>

#include "common/buffered_file.h"

namespace orva::map::detail {

inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
           (uint32_t(p[3]) << 24);
}
inline void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Reads exactly count bytes at the current position.
inline bool ReadExact(common::BufferedFile& file, void* dst, int64_t count) {
    return file.Read(dst, count) == count;
}
inline bool WriteExact(common::BufferedFile& file, const void* src, int64_t count) {
    return file.Write(src, count) == count;
}

}  // namespace orva::map::detail
