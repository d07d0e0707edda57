/*
 * Builds and checks a map's two planes, 8-bit colour indices and a 1-bit mask of the same size,
 * and keeps the projection, selection and text point within that size. Create gives both planes
 * zeroed or no map at all, and IsInvalid tests later that planes and stored size still agree.
 * RecountColours runs CountColours over the whole image and hands the histogram to the palette.
 * CountColours and RemapIndexImage also work on index images outside a map.
 */
#include "map/map_image.h"

#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "map/packed_dib.h"

namespace orva::map {

namespace {

#if defined(__linux__)
// What munmap needs back: the address and length mmap gave, not the aligned address where the
// pixels start.
struct Mapping {
    void* base;
    size_t size;
};

// QImage calls this when the last image sharing the buffer goes, so copies of a plane may outlive
// the map.
void Unmap(void* info) {
    auto* m = static_cast<Mapping*>(info);
    ::munmap(m->base, m->size);
    delete m;
}
#endif

// A zeroed plane. Large planes get their own anonymous mapping backed by huge pages where the
// system offers them: first touching 100 MB of small pages costs more than reading a map file.
QImage AllocatePlane(int width, int height, QImage::Format format) {
    if (width < 1 || height < 1 || width > kMaxMapSide || height > kMaxMapSide) return {};
    // Rows are padded to four bytes: 33 mask pixels take 8 bytes, 10 index pixels take 12.
    const qsizetype bpl = format == QImage::Format_Mono ? qsizetype((width + 31) / 32) * 4
                                                        : qsizetype((width + 3) & ~3);
    const size_t bytes = size_t(bpl) * size_t(height);
#if defined(__linux__)
    constexpr size_t kHuge = size_t(2) << 20;
    // The threshold is 8 MiB; smaller planes take the ordinary allocation below.
    if (bytes >= 4 * kHuge) {
        // The extra 2 MiB let the start move up to a huge page boundary. The shift is always less
        // than that, so the plane still ends inside the mapping.
        size_t size = bytes + kHuge;
        void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base != MAP_FAILED) {
            uintptr_t aligned = (reinterpret_cast<uintptr_t>(base) + kHuge - 1) & ~uintptr_t(kHuge - 1);
#if defined(MADV_HUGEPAGE)
            ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
            auto* info = new Mapping{base, size};
            QImage plane(reinterpret_cast<uchar*>(aligned), width, height, bpl, format, Unmap, info);
            if (!plane.isNull()) return plane;  // anonymous memory starts zeroed
            // A null image has not taken the buffer over and will not call Unmap, so the mapping
            // is released here.
            Unmap(info);
        }
    }
#endif
    // Also the way out when the mapping fails. A QImage starts with undefined pixels, hence the
    // fill.
    QImage plane(width, height, format);
    if (plane.isNull()) return {};
    plane.fill(0);
    return plane;
}

}  // namespace

QImage NewImagePlane(int width, int height) {
    return AllocatePlane(width, height, QImage::Format_Grayscale8);
}

QImage NewMaskPlane(int width, int height) {
    QImage plane = AllocatePlane(width, height, QImage::Format_Mono);
    if (plane.isNull()) return {};
    plane.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return plane;
}

std::unique_ptr<MapImage> MapImage::Create(int width, int height) {
    std::unique_ptr<MapImage> map(new MapImage());
    map->image_ = NewImagePlane(width, height);
    map->mask_ = NewMaskPlane(width, height);
    // The size is stored only once both planes exist; a plane already made is freed with the map.
    if (map->image_.isNull() || map->mask_.isNull()) return nullptr;
    map->width_ = width;
    map->height_ = height;
    return map;
}

MapImage::~MapImage() = default;

// If either plane has a DIB size of 0 the whole answer is 0, so the fixed part is not reported
// alone.
uint64_t MapImage::MemoryNeeded(int width, int height) {
    uint64_t a = Dib_Size(8, width, height), b = Dib_Size(1, width, height);
    if (a == 0 || b == 0) return 0;
    return a + b + 19472;
}

bool MapImage::IsInvalid() const {
    if (width_ < 1 || height_ < 1 || width_ > kMaxMapSide || height_ > kMaxMapSide) return true;
    if (image_.format() != QImage::Format_Grayscale8 || image_.width() != width_ ||
        image_.height() != height_)
        return true;
    if (mask_.format() != QImage::Format_Mono || mask_.width() != width_ ||
        mask_.height() != height_)
        return true;
    if (projection_ && geo::ProjectionIsInvalid(*projection_)) return true;
    return false;
}

namespace {

// Km per pixel from two diagonals through the centre; false when a distance cannot be had.
bool KmPerPixel(const geo::MapProjection& projection, int width, int height, double& km) {
    // Both diagonals span 40 by 30 pixels and are thus 50 pixels long. Together they cover 100, so
    // the sum times 0.01 is the mean: 100 km and 110 km give 2.1 km per pixel.
    int cx = width / 2, cy = height / 2;
    double d1 = 0, d2 = 0;
    if (!geo::ProjectionPixelDistanceKm(projection, {cx - 20, cy - 15}, {cx + 20, cy + 15}, d1) ||
        !geo::ProjectionPixelDistanceKm(projection, {cx + 15, cy - 20}, {cx - 15, cy + 20}, d2))
        return false;
    km = (d1 + d2) * 0.01;
    return true;
}

// The size must match exactly; a projection one pixel off is refused. Validity is tested before
// the projection is asked for its size.
bool SizeFits(const geo::MapProjection& projection, int width, int height) {
    if (geo::ProjectionIsInvalid(projection)) return false;
    int pw = 0, ph = 0;
    geo::ProjectionImageSize(projection, pw, ph);
    return pw == width && ph == height;
}

}  // namespace

// Makes the same tests as AttachProjection without changing a map.
bool MapImage::ProjectionFits(const geo::MapProjection& projection, int width, int height) {
    double km;
    return SizeFits(projection, width, height) && KmPerPixel(projection, width, height, km);
}

bool MapImage::AttachProjection(const geo::MapProjection& projection) {
    // A projection of another size is refused before the attached one is touched.
    if (!SizeFits(projection, width_, height_)) return false;
    projection_ = projection;
    kmPerPixel_ = 1.0;
    double km;
    if (!KmPerPixel(*projection_, width_, height_, km)) return false;
    kmPerPixel_ = km;
    return true;
}

void MapImage::DetachProjection() {
    projection_.reset();
    kmPerPixel_ = 1.0;
}

bool MapImage::SetSelection(const QRect& rect) {
    if (rect.isEmpty()) {
        selection_ = QRect();
        return true;
    }
    // QRect's right() is inclusive: right edge exclusive = x + width.
    int left = rect.x(), top = rect.y(), right = rect.x() + rect.width(),
        bottom = rect.y() + rect.height();
    // On a map 100 wide, x = 90 with width 10 ends at 100 and passes; width 11 is refused, not
    // clipped, and the old selection stays.
    if (left < 0 || top < 0 || right > width_ || bottom > height_) return false;
    selection_ = rect;
    return true;
}

// A negative coordinate stands for no text point. SetTextPoint refuses such values, so it cannot
// clear the point.
std::optional<QPoint> MapImage::GetTextPoint() const {
    if (textPoint_.x() < 0 || textPoint_.y() < 0) return std::nullopt;
    return textPoint_;
}

bool MapImage::SetTextPoint(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    textPoint_ = QPoint(x, y);
    return true;
}

bool MapImage::RecountColours() {
    Histogram histogram{};
    CountColours(image_, Bounds(), histogram, true);
    return palette_.ApplyCounts(histogram, false, int64_t(width_) * height_);
}

std::vector<uint8_t> MapImage::GetRgbHeader() const {
    // 1024 bytes are 256 table entries of four bytes.
    std::vector<uint8_t> out(DibHeader::kBytes + 1024, 0);
    Dib_CreationHeader(8, width_, height_).Store(out.data());
    Dib_StoreColourTable(&palette_, out.data() + DibHeader::kBytes);
    return out;
}

// With add false the counts are taken off, so a rectangle can be subtracted before it changes and
// added again afterwards. Pixels outside the image are ignored.
void CountColours(const QImage& image, const QRect& rect, Histogram& histogram, bool add) {
    if (image.format() != QImage::Format_Grayscale8 && image.format() != QImage::Format_Indexed8)
        return;
    QRect r = rect.intersected(QRect(0, 0, image.width(), image.height()));
    if (r.isEmpty()) return;
    // Four interleaved tables keep runs of one value from serialising on one counter.
    static thread_local uint32_t part[4][256];
    // The tables outlive the call, one set per thread, so without clearing them the counts of the
    // last call would be added again.
    std::memset(part, 0, sizeof part);
    int x0 = r.left(), n = r.width();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uint8_t* p = image.constScanLine(y) + x0;
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            ++part[0][p[i]];
            ++part[1][p[i + 1]];
            ++part[2][p[i + 2]];
            ++part[3][p[i + 3]];
        }
        // The rest of a row: 10 pixels make two rounds of four and leave 2 for this loop.
        for (; i < n; ++i) ++part[0][p[i]];
    }
    for (int v = 0; v < 256; ++v) {
        int64_t c = int64_t(part[0][v]) + part[1][v] + part[2][v] + part[3][v];
        histogram[size_t(v)] += int32_t(add ? c : -c);
    }
}

// Each pixel is looked up once by its old value, so swapping 1 and 2 works in one pass. scanLine
// detaches a shared image, so earlier copies keep their old indices.
void RemapIndexImage(QImage& image, const std::array<uint8_t, kPaletteSize>& remap) {
    if (image.isNull() || image.depth() != 8) return;
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < w; ++x) row[x] = remap[row[x]];
    }
}

}  // namespace orva::map
