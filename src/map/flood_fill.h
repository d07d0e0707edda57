#pragma once
// Surface flood fill on one plane: the 4-connected area of pixels holding the seed pixel's
// value is painted with a value through an 8 x 8 pattern anchored at the plane's origin.

#include <array>
#include <cstdint>

#include <QImage>
#include <QRect>
#include <QRegion>

namespace orva::map {

// Row y & 7 of the pattern, bit x & 7 (bit 0 = leftmost): 1 = paint. All ones is solid.
using FillPattern8 = std::array<uint8_t, 8>;
inline constexpr FillPattern8 kSolidPattern8 = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// plane is Format_Grayscale8 (value 0..255) or Format_Mono (value 0 or 1). Pixels outside the
// clip region (when given) bound the area like pixels of another value. Answers the bounding
// rectangle of the area (empty when the seed lies outside the plane or the clip).
QRect FloodFillSurface(QImage& plane, int x, int y, int value, const FillPattern8& pattern,
                       const QRegion* clip = nullptr);

}  // namespace orva::map
