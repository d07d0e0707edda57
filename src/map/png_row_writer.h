#pragma once
// A PNG picture written a band of rows at a time, so a picture of any height needs no more
// memory than a band. The bytes are those QImageWriter writes for the whole Format_RGB32
// picture (8-bit RGB, its resolution, the library's default compression and filters): both go
// through the same PNG library with the same settings.

#include <QImage>

#include <cstddef>

#include "common/buffered_file.h"

struct png_struct_def;
struct png_info_def;

namespace orva::map {

class PngRowWriter {
public:
    PngRowWriter() = default;
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;
    ~PngRowWriter();

    // Starts a picture of width x height pixels with the resolution of `like` in `file`;
    // false when it cannot be started.
    bool Begin(common::BufferedFile& file, int width, int height, const QImage& like);
    // The next `rows` rows: the first rows of `band` (Format_RGB32, the picture's width).
    bool WriteRows(const QImage& band, int rows);
    // Ends the picture once every row was written; false when anything failed.
    bool Finish();

private:
    // The library's write and error callbacks.
    static void Write(png_struct_def* png, unsigned char* data, size_t length);
    static void Error(png_struct_def* png, const char* message);

    png_struct_def* png_ = nullptr;
    png_info_def* info_ = nullptr;
    common::BufferedFile* file_ = nullptr;
    int width_ = 0, height_ = 0, written_ = 0;
    bool failed_ = false;
};

}  // namespace orva::map
