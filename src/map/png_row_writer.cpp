#include "map/png_row_writer.h"

#include <png.h>

#include <csetjmp>

namespace orva::map {
namespace {

void FlushNothing(png_structp) {}
// The library's warnings are no concern of the user's.
void IgnoreWarning(png_structp, png_const_charp) {}

}  // namespace

void PngRowWriter::Write(png_structp png, png_bytep data, size_t length) {
    auto* self = static_cast<PngRowWriter*>(png_get_io_ptr(png));
    const auto n = static_cast<int64_t>(length);
    if (!self->failed_ && self->file_->Write(data, n) != n) self->failed_ = true;
}

// The library reports an error only by a jump back to the call that met it (set up in each
// call below), so it never returns here.
void PngRowWriter::Error(png_structp png, png_const_charp) {
    static_cast<PngRowWriter*>(png_get_error_ptr(png))->failed_ = true;
    png_longjmp(png, 1);
}

PngRowWriter::~PngRowWriter() {
    if (png_) png_destroy_write_struct(&png_, &info_);
}

bool PngRowWriter::Begin(common::BufferedFile& file, int width, int height, const QImage& like) {
    if (png_ || width < 1 || height < 1) return false;
    file_ = &file;
    width_ = width;
    height_ = height;
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, Error, IgnoreWarning);
    if (!png_) return false;
    info_ = png_create_info_struct(png_);
    if (!info_) return failed_ = true, false;
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_write_fn(png_, this, Write, FlushNothing);
    png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Format_RGB32 holds each pixel as the bytes B, G, R and an unused one.
    png_set_bgr(png_);
    if (like.dotsPerMeterX() > 0 || like.dotsPerMeterY() > 0)
        png_set_pHYs(png_, info_, static_cast<png_uint_32>(like.dotsPerMeterX()),
                     static_cast<png_uint_32>(like.dotsPerMeterY()), PNG_RESOLUTION_METER);
    png_write_info(png_, info_);
    png_set_packing(png_);
    png_set_filler(png_, 0, PNG_FILLER_AFTER);
    return !failed_;
}

namespace {

// Apart from the call that sets up the jump, so no variable of that call changes after it.
void WriteEachRow(png_structp png, const QImage& band, int rows) {
    for (int y = 0; y < rows; ++y) png_write_row(png, band.constScanLine(y));
}

}  // namespace

bool PngRowWriter::WriteRows(const QImage& band, int rows) {
    if (!png_ || failed_ || band.format() != QImage::Format_RGB32 || band.width() != width_ ||
        rows < 0 || rows > band.height() || written_ + rows > height_)
        return false;
    if (setjmp(png_jmpbuf(png_))) return false;
    WriteEachRow(png_, band, rows);
    written_ += rows;
    return !failed_;
}

bool PngRowWriter::Finish() {
    if (!png_ || failed_ || written_ != height_) return false;
    if (setjmp(png_jmpbuf(png_))) return false;
    png_write_end(png_, info_);
    return !failed_;
}

}  // namespace orva::map
