/*
 * Moves map rectangles to and from the system clipboard. Copying puts three forms of data in one
 * QMimeData object: the DIB, the palette block and a picture. Pasting prefers the program's own
 * DIB with its palette block, and otherwise converts a general picture to a DIB with its own
 * colours. Either way the bytes go through MapClip_Paste, and the selection is then positioned and
 * dropped between BeginDrawing and EndDrawing.
 */
#include "ui/map/map_clipboard_commands.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "map/floating_selection.h"
#include "map/map_clipboard.h"
#include "map/packed_dib.h"
#include "map/palette_block.h"

namespace orva::mapwin {

namespace {

QByteArray Bytes(const std::vector<uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// An outside picture as an 8-bit DIB with its own colour table.
std::vector<uint8_t> DibOfPicture(const QImage& picture) {
    QImage indexed =
        picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    if (indexed.isNull()) return {};
    map::DocPalette palette;
    const QList<QRgb> table = indexed.colorTable();
    for (int i = 0; i < int(table.size()) && i < 256; ++i)
        palette.SetRgb(i, std::nullopt, qRed(table[i]), qGreen(table[i]), qBlue(table[i]));
    // The plane's grey values are the colour indexes themselves; a format conversion would turn
    // them into brightnesses. Copying line by line allows for the padding at the end of a row.
    QImage plane(indexed.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < indexed.height(); ++y)
        std::copy_n(indexed.constScanLine(y), indexed.width(), plane.scanLine(y));
    return map::Dib_FromImagePlane(plane, &palette);
}

}  // namespace

bool MapClipboardHasBitmap() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && (data->hasFormat(kMapDibMime) || data->hasImage());
}

bool CopySelectionToClipboard(const map::MapImage& map, const QRect& rect) {
    auto blocks = map::MapClip_Copy(map, rect);
    if (!blocks) return false;
    // The clipboard takes ownership of this object at setMimeData, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData(kMapDibMime, Bytes(blocks->dib));
    data->setData(map::kPaletteBlockMime, Bytes(blocks->palette));
    // Other programs get the real colours.
    QImage picture = map.Image().copy(rect & map.Bounds()).convertToFormat(QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i) {
        uint32_t c = map.Palette().GetColour(i);
        colours.push_back(qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    }
    // Only the colour table is replaced; the pixel indexes stay as they are.
    picture.setColorTable(colours);
    data->setImageData(picture);
    QApplication::clipboard()->setMimeData(data);
    return true;
}

bool PasteClipboardFloating(map::Canvas& canvas, QPoint at, QRect& placed, int* message,
                            QByteArray* dibUsed, QByteArray* paletteUsed) {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !canvas.TargetImage()) return false;
    QByteArray dib, palette;
    if (data->hasFormat(kMapDibMime)) {
        dib = data->data(kMapDibMime);
        palette = data->data(map::kPaletteBlockMime);
    } else if (data->hasImage()) {
        dib = Bytes(DibOfPicture(qvariant_cast<QImage>(data->imageData())));
    }
    // A clipboard with neither form also ends here, since dib is then still empty.
    if (dib.isEmpty()) {
        // A picture that cannot be read as a bitmap.
        if (message) *message = map::kMsgCorruptBitmap;
        return false;
    }
    map::PasteError err = map::MapClip_Paste(
        canvas, reinterpret_cast<const uint8_t*>(dib.constData()), size_t(dib.size()),
        palette.isEmpty() ? nullptr : reinterpret_cast<const uint8_t*>(palette.constData()),
        size_t(palette.size()));
    if (err != map::PasteError::None) {
        if (message) *message = map::PasteError_MessageId(err);
        return false;
    }
    if (dibUsed) *dibUsed = dib;
    if (paletteUsed) *paletteUsed = palette;
    const QRect bounds = canvas.TargetImage()->Bounds();
    // On a 100 by 80 map the point (120, -5) becomes (99, 0), so the selection starts on the
    // image.
    QPoint p(std::clamp(at.x(), 0, bounds.width() - 1), std::clamp(at.y(), 0, bounds.height() - 1));
    map::MapClip_SetRect(canvas, QRect(p, QSize(1, 1)));
    if (!canvas.BeginDrawing()) return false;
    map::MapClip_Drop(canvas);
    canvas.EndDrawing();
    // The rectangle is read back after the drop and cut to the image, so a selection hanging over
    // the edge reports only its part inside.
    placed = map::MapClip_GetRect(canvas) & bounds;
    return true;
}

}  // namespace orva::mapwin
