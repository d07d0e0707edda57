#pragma once
// One map: the 8-bit image plane, the 1-bit mask plane, the 256 document colours, the optional
// projection and the per-document settings (selection, text point, print texts).
//
// In memory both planes are QImages with rows top-down: the image is Format_Grayscale8 (pixel
// value = document colour index), the mask Format_Mono with colour table {black, white} and
// bit 1 = masked. Files and the clipboard store rows bottom-up (see packed_dib.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>

#include "projection/projection.h"
#include "map/doc_palette.h"

namespace orva::map {

constexpr int kMaxMapSide = 9999;

class MapImage {
public:
    // A new map of width x height (1..9999 each): all pixels index 0, no mask bits, empty
    // palette, km per pixel 1.0, no text point. Null on a bad size or failed allocation.
    static std::unique_ptr<MapImage> Create(int width, int height);
    ~MapImage();
    MapImage(const MapImage&) = delete;
    MapImage& operator=(const MapImage&) = delete;

    // Bytes the New Map dialog must find: both planes as packed DIBs plus the palette tables.
    static uint64_t MemoryNeeded(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    QRect Bounds() const { return QRect(0, 0, width_, height_); }

    // The planes. Callers may paint into them but must keep size and format.
    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }
    QImage& Mask() { return mask_; }
    const QImage& Mask() const { return mask_; }
    DocPalette& Palette() { return palette_; }
    const DocPalette& Palette() const { return palette_; }

    uint8_t Pixel(int x, int y) const { return image_.constScanLine(y)[x]; }
    bool Masked(int x, int y) const {
        return (mask_.constScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
    }

    // True when a plane has lost its size or format, or the projection is unsound.
    bool IsInvalid() const;

    // Null when the map has none.
    const geo::MapProjection* GetProjection() const {
        return projection_ ? &*projection_ : nullptr;
    }
    // The projection's stored image size must equal the map's, else nothing changes. Resets
    // km per pixel and recomputes it from two diagonals through the centre; when a distance
    // cannot be computed the projection stays attached, km per pixel 1.0, and the call fails.
    bool AttachProjection(const geo::MapProjection& projection);
    // True when AttachProjection would succeed on a map of that size.
    static bool ProjectionFits(const geo::MapProjection& projection, int width, int height);
    void DetachProjection();
    double GetKmPerPixel() const { return kmPerPixel_; }

    // An empty rect clears; else 0 <= left, right <= width, 0 <= top, bottom <= height.
    QRect GetSelection() const { return selection_; }
    bool SetSelection(const QRect& rect);

    // nullopt while unset.
    std::optional<QPoint> GetTextPoint() const;
    bool SetTextPoint(int x, int y);  // 0 <= x < width, 0 <= y < height
    void ClearTextPoint() { textPoint_ = QPoint(-1, -1); }

    // Empty text removes; the getters answer an empty string when none is set.
    void SetPrintHeader(std::string_view text) { printHeader_ = text; }
    void SetPrintFooter(std::string_view text) { printFooter_ = text; }
    std::string GetPrintHeader() const { return printHeader_; }
    std::string GetPrintFooter() const { return printFooter_; }
    QRect GetPrintMargins() const { return printMargins_; }
    void SetPrintMargins(const QRect& margins) { printMargins_ = margins; }

    // Full histogram of the image stored as the palette's counts (replace, width x height).
    bool RecountColours();

    // The image plane's 40-byte packed-DIB header followed by 256 table entries (blue, green,
    // red, 0) from the document colours: the real colours travelling with the bits.
    std::vector<uint8_t> GetRgbHeader() const;

private:
    MapImage() = default;
    int width_ = 0;
    int height_ = 0;
    QImage image_;
    QImage mask_;
    DocPalette palette_;
    std::optional<geo::MapProjection> projection_;
    double kmPerPixel_ = 1.0;
    QPoint textPoint_{-1, -1};
    QRect selection_;
    std::string printHeader_, printFooter_;
    QRect printMargins_;
};

// Adds 1 to (add) or subtracts 1 from (not add) the cell of every pixel of the 8-bit plane
// inside rect (clipped to the image). Used for recounts and difference histograms.
void CountColours(const QImage& image, const QRect& rect, Histogram& histogram, bool add);

// A new mask plane of width x height, all bits 0, colour table {black, white}.
QImage NewMaskPlane(int width, int height);
// A new image plane of width x height, all pixels 0.
QImage NewImagePlane(int width, int height);

// Replaces every pixel value v of an 8-bit index image by remap[v].
void RemapIndexImage(QImage& image, const std::array<uint8_t, kPaletteSize>& remap);

}  // namespace orva::map
