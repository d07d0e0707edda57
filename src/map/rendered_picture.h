#pragma once
// A map drawn as the screen shows it into a PNG file of any size: drawn and encoded a band of
// rows at a time, so the picture is never held whole. The bytes are those QImageWriter writes
// for the whole picture drawn at once by DisplayPalette_Render.

#include <QImage>
#include <QSize>

#include "common/buffered_file.h"
#include "map/doc_palette.h"

namespace orva::map {

enum class PictureResult { kWritten, kNoMemory, kRenderFailed, kEncodeFailed, kWriteFailed };

// The picture of `size` (white where it shows no map) in which device (0, 0) shows source
// pixel (sourceX, sourceY) at `zoom`, as DisplayPalette_Render draws it, written to `file`.
PictureResult WriteRenderedPng(common::BufferedFile& file, const DocPalette& palette, QSize size,
                               int sourceX, int sourceY, int zoom, const QImage& image,
                               const QImage* mask);

}  // namespace orva::map
