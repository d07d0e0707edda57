#pragma once
// The map clipboard on the system clipboard: a copied rectangle travels as its exact DIB bytes
// (for lossless paste inside the program), the "ORVA Map Palette" block and a picture for other
// programs; a picture from another program is pasted through an 8-bit conversion.

#include <QByteArray>
#include <QPoint>
#include <QRect>

#include "map/canvas.h"
#include "map/map_image.h"

namespace orva::mapwin {

// The MIME type of the packed 8-bit DIB bytes.
inline constexpr const char* kMapDibMime = "application/x-orva-map-dib";

bool MapClipboardHasBitmap();
// False when the rectangle lies outside the map.
bool CopySelectionToClipboard(const map::MapImage& map, const QRect& rect);
// Pastes the clipboard's bitmap as a floating selection with its top-left at `at` (clipped to
// the image) and drops it; placed is its rectangle. The message id of a failure in message;
// the bitmap and palette blocks pasted in dibUsed and paletteUsed (empty: none).
bool PasteClipboardFloating(map::Canvas& canvas, QPoint at, QRect& placed, int* message = nullptr,
                            QByteArray* dibUsed = nullptr, QByteArray* paletteUsed = nullptr);

}  // namespace orva::mapwin
