/*
 * Reads and writes 16- and 32-bit numbers byte by byte, so neither the host's byte order nor the
 * pointer's alignment matters; the caller guarantees that the bytes exist.
 */
#pragma once
// Little-endian numbers of the map's stored layouts: files, packed DIBs and clipboard blocks.

#include <cstdint>
#include <vector>

namespace orva::map::detail {

inline uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
// The casts come before the shifts, since a byte of 0x80 or more shifted by 24 would not fit a
// signed int.
inline uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void Store16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void Store32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace orva::map::detail
