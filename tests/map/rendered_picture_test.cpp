#include <gtest/gtest.h>

#include <unistd.h>

#include <QBuffer>
#include <QImageWriter>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/buffered_file.h"
#include "map/display_palette.h"
#include "map/map_image.h"
#include "map/rendered_picture.h"

using namespace orva;
using namespace orva::map;

namespace {

// A map taller than several bands, every pixel of a row and column of its own colour, a few
// pixels masked.
std::unique_ptr<MapImage> Striped() {
    auto map = MapImage::Create(37, 700);
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 37; ++x) map->Image().scanLine(y)[x] = uint8_t((3 * x + 7 * y) % 250);
    for (int i = 0; i < 250; ++i) map->Palette().SetRgb(i, std::nullopt, i, (5 * i) % 256, 255 - i);
    for (int y = 100; y < 400; y += 3) map->Mask().setPixel(y % 37, y, 1);
    return map;
}

// What the whole picture drawn at once and written by QImageWriter gives.
std::string WholePicture(const MapImage& map, QSize size, int sx, int sy, int zoom, bool mask) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(qRgb(255, 255, 255));
    EXPECT_TRUE(DisplayPalette_Render(picture, map.Palette(), QRect(QPoint(0, 0), size), sx, sy,
                                      zoom, map.Image(), mask ? &map.Mask() : nullptr));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    EXPECT_TRUE(writer.write(picture));
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

// Drawn and written a band at a time, the picture is byte for byte the one drawn whole: across
// band boundaries, enlarged (with the pixel grid), reduced, from any origin, past the map's end.
TEST(RenderedPictureTest, BandsGiveTheBytesOfTheWholePicture) {
    auto map = Striped();
    struct Case {
        int zoom, sx, sy, w, h;
        bool mask;
    } cases[] = {
        {1, 0, 0, 37, 700, false},  {1, 3, 5, 30, 600, true},   {2, 0, 0, 74, 1400, false},
        {8, 1, 2, 288, 5584, true}, {4, 0, 250, 148, 1800, false}, {-2, 0, 0, 19, 350, true},
        {-3, 2, 7, 12, 231, false}, {-7, 5, 300, 5, 58, true},  {1, 0, 0, 60, 900, false},
        {8, 36, 699, 8, 8, true},   {0, 0, 0, 37, 700, false},  {-1, 4, 4, 33, 696, false},
    };
    const std::string path =
        (std::filesystem::temp_directory_path() / ("orva-rendered-" + std::to_string(::getpid()) + ".png"))
            .string();
    for (const Case& c : cases) {
        auto file = common::BufferedFile::Open(path, common::BufferedFile::kWrite | common::BufferedFile::kCreate);
        ASSERT_TRUE(file);
        EXPECT_EQ(WriteRenderedPng(*file, map->Palette(), QSize(c.w, c.h), c.sx, c.sy, c.zoom,
                                   map->Image(), c.mask ? &map->Mask() : nullptr),
                  PictureResult::kWritten);
        ASSERT_TRUE(file->Close());
        std::ifstream in(path, std::ios::binary);
        const std::string bands((std::istreambuf_iterator<char>(in)), {});
        EXPECT_TRUE(bands == WholePicture(*map, QSize(c.w, c.h), c.sx, c.sy, c.zoom, c.mask))
            << "zoom " << c.zoom << " origin " << c.sx << "," << c.sy << " size " << c.w << "x" << c.h;
    }
    // An origin outside the map is refused as DisplayPalette_Render refuses it.
    auto file = common::BufferedFile::Open(path, common::BufferedFile::kWrite | common::BufferedFile::kCreate);
    ASSERT_TRUE(file);
    EXPECT_EQ(WriteRenderedPng(*file, map->Palette(), QSize(10, 10), 0, 700, 1, map->Image(), nullptr),
              PictureResult::kRenderFailed);
    file->Close();
    std::filesystem::remove(path);
}
