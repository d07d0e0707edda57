#include "map/rendered_picture.h"

#include <algorithm>

#include "map/display_palette.h"
#include "map/png_row_writer.h"

namespace orva::map {

PictureResult WriteRenderedPng(common::BufferedFile& file, const DocPalette& palette, QSize size,
                               int sourceX, int sourceY, int zoom, const QImage& image,
                               const QImage* mask) {
    // A band's first row is the picture's row `top`: the source row shown there becomes its
    // origin. Bands start on whole enlarged pixels, so the pixel grid falls where it would.
    constexpr int kBand = 256;  // a multiple of every enlargement
    if (size.width() < 1 || size.height() < 1) return PictureResult::kRenderFailed;
    QImage band(size.width(), std::min(kBand, size.height()), QImage::Format_RGB32);
    if (band.isNull()) return PictureResult::kNoMemory;
    PngRowWriter png;
    if (!png.Begin(file, size.width(), size.height(), band)) return PictureResult::kEncodeFailed;
    const int enlarge = zoom > 1 ? zoom : 1, reduce = zoom < -1 ? -zoom : 1;
    for (int top = 0; top < size.height(); top += kBand) {
        const int rows = std::min(kBand, size.height() - top);
        band.fill(qRgb(255, 255, 255));
        const int y = sourceY / reduce * reduce + reduce * (top / enlarge);
        // Past the map's last row a band stays white (the first is drawn whatever its origin,
        // so a bad one fails as DisplayPalette_Render fails it).
        if ((top == 0 || y < image.height()) &&
            !DisplayPalette_Render(band, palette, QRect(0, 0, size.width(), rows), sourceX, y, zoom,
                                   image, mask))
            return PictureResult::kRenderFailed;
        if (!png.WriteRows(band, rows))
            return file.WriteError() ? PictureResult::kWriteFailed : PictureResult::kEncodeFailed;
    }
    if (!png.Finish())
        return file.WriteError() ? PictureResult::kWriteFailed : PictureResult::kEncodeFailed;
    return PictureResult::kWritten;
}

}  // namespace orva::map
