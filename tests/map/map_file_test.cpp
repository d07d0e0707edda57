/*
 * Exercises the map file functions on real files: maps go out as O3M, bitmap or PNG and are
 * checked byte by byte, pixel by pixel or through another decoder, while IMG files, which cannot
 * be written, are built by hand. Sample, TinyPlanes, MakeImg and Bitmap8 supply the input; Spit
 * and Slurp carry raw bytes to and from disk, so a test can alter a good file at a known offset
 * and read it again. The files share one scratch folder per process and names are reused, so a
 * test writes a file before it relies on it. The last tests compare direct copying, and row
 * writing with threads, against the plain way.
 */
#include <gtest/gtest.h>

#include "common/buffered_file.h"
#include "common/progress.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <unistd.h>

#include <QImage>

#include "projection/projection.h"
#include "map/map_file.h"
#include "map/map_file_bytes.h"
#include "map/packed_dib.h"

using namespace orva::map;
namespace fs = std::filesystem;

namespace {

// The test's scratch folder goes when the program ends.
struct ScratchCleanup {
    // Runs when the static object below is destroyed at normal program exit; the folder name holds
    // the process id, so two runs at once do not delete each other's files.
    ~ScratchCleanup() {
        // The overload taking an error code reports failure instead of throwing, since an
        // exception leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() / ("orva_map_file_test_" + std::to_string(::getpid())), ec);
    }
} scratchCleanup;

// Creates the folder on first use and finds it there on later calls. The file itself is not
// created or emptied, so a name used before still holds its former content.
std::string TempPath(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("orva_map_file_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return (dir / name).string();
}

// Reads in binary mode so no byte is translated. The extra parentheses keep the line from being
// parsed as a function declaration. A file that cannot be opened gives an empty vector, which the
// size checks in the tests then catch.
std::vector<uint8_t> Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// Replaces any former content. The stream is flushed and closed when it goes out of scope, so the
// file is complete by the time a caller hands the path to a reader.
void Spit(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Overwrites four bytes in place, low byte first, and does not grow the vector: the caller must
// make sure that at + 4 lies within it. Le is the counterpart that appends.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted
    // by 24 would not fit a signed int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// Gives a projection that differs between calls only in its size, which has to match the map it is
// attached to. Sizes pass through 16 bits, so they must stay below 32768.
orva::geo::MapProjection Equirect(int width, int height) {
    orva::geo::ProjectionParams p;
    p.geometry = orva::geo::PROJ_EQUIRECTANGULAR;
    p.parameterSet = orva::geo::kParamSetOneTrue;
    p.width = int16_t(width);
    p.height = int16_t(height);
    p.centralMeridian = -20;
    p.top = 70;
    p.bottom = 10;
    p.trueLat = 40;
    auto proj = orva::geo::ProjectionCreate(p);
    EXPECT_TRUE(proj.has_value());
    return *proj;
}

// Builds the 13 x 9 map most round trips start from. The width is odd on purpose for the formats:
// 13 pixels take 16 bytes in an 8-bit row, so a mistake in row padding shifts the picture and
// shows.
std::unique_ptr<MapImage> Sample(bool projection, bool names) {
    auto map = MapImage::Create(13, 9);
    // The fixed seed gives the same picture on every run, and the remainder keeps the pixel values
    // within 0 to 5, the entries that get a colour below.
    std::mt19937 rng(3);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) map->Image().scanLine(y)[x] = uint8_t(rng() % 6);
    // Two opposite corners and the centre, so a mask flipped vertically or horizontally does not
    // match itself.
    map->Mask().setPixel(12, 0, 1);
    map->Mask().setPixel(0, 8, 1);
    map->Mask().setPixel(5, 4, 1);
    // The factors keep every channel within a byte: entry 5 is 200, 105, 35. Without names the
    // entries still carry colours, which is the case where a file has to store 256 empty names.
    for (int i = 0; i < 6; ++i)
        map->Palette().SetRgb(i, names ? std::optional<std::string>("c" + std::to_string(i)) : std::nullopt,
                              40 * i, 255 - 30 * i, 7 * i);
    // A name outside ASCII, here in UTF-8, makes the byte length in the file differ from the
    // length in memory: six bytes here, five in code page 1252.
    if (names) map->Palette().SetRgb(2, "Rh\xC3\xB4ne", 1, 2, 3);
    if (projection) {
        EXPECT_TRUE(map->AttachProjection(Equirect(13, 9)));
    }
    // The pixels were written straight into the scan lines, so the counts are taken only once the
    // picture is finished; the tests compare them with those of the map read back.
    EXPECT_TRUE(map->RecountColours());
    return map;
}

// Compares sizes first, since the loops use the size of the first map for both. A failed ASSERT
// leaves only this helper, so the calling test goes on to its next check. Pass false for the mask
// when the format has no place for it.
void ExpectSamePixels(const MapImage& a, const MapImage& b, bool mask) {
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            ASSERT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << x << "," << y;
            if (mask) {
                ASSERT_EQ(a.Masked(x, y), b.Masked(x, y)) << x << "," << y;
            }
        }
}

// A decoded picture to compare against, with rows from the top and three bytes a pixel.
struct Ppm {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    // Packs red into the lowest byte, the same order as the palette's GetColour, so the two values
    // compare directly. There is no range check on x and y.
    uint32_t At(int x, int y) const {
        const uint8_t* p = rgb.data() + 3 * (size_t(y) * size_t(w) + size_t(x));
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }
};

// Reads the binary form only, with one byte per channel, and does not handle comment lines in the
// header.
Ppm ReadPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    Ppm p;
    in >> magic >> p.w >> p.h >> max;
    // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace freely
    // would swallow leading pixel bytes that happen to have the value of a space or newline.
    in.get();
    p.rgb.resize(size_t(p.w) * size_t(p.h) * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
    EXPECT_EQ(magic, "P6");
    return p;
}

// The folder comes from a macro that must be defined when the test is compiled.
std::string Fixture(const std::string& name) { return std::string(ORVA_TEST_DATA) + "/map/" + name; }

}  // namespace

// Goes through the four combinations, since names change the length of the palette section and the
// projection decides whether a record follows it. The header fields are checked on the raw bytes
// first, so an error made alike by writer and reader is not hidden by the round trip.
TEST(O3mFileTest, RoundTripsWithAndWithoutProjectionAndNames) {
    for (bool projection : {false, true})
        for (bool names : {false, true}) {
            auto map = Sample(projection, names);
            std::string path = TempPath("rt.o3m");
            ASSERT_TRUE(MapFile_Write(*map, path, kMapFileO3m));
            auto bytes = Slurp(path);
            ASSERT_GE(bytes.size(), 28u);
            EXPECT_EQ(Get32(bytes, 0), 28u);
            EXPECT_EQ(Get32(bytes, 4), 0x0C14u);
            // For 13 x 9 the image plane takes 40 + 1024 + 16 x 9 = 1208 bytes and the mask plane
            // 40 + 8 + 4 x 9 = 84, as mask rows are padded to four bytes too.
            EXPECT_EQ(Get32(bytes, 12), Dib_Size(8, 13, 9));
            EXPECT_EQ(Get32(bytes, 16), Dib_Size(1, 13, 9));
            uint32_t lp = Get32(bytes, 20);
            // The 1024 are 256 colours of three bytes plus one ending zero per name. Five names
            // such as "c0" add two bytes each, and entry 2 adds its five.
            EXPECT_EQ(lp, names ? 1024u + 5u * 2u + 5u : 1024u);  // "Rhône" is 5 bytes in 1252
            EXPECT_EQ(Get32(bytes, 24), projection ? 192u : 0u);
            // The parts follow each other without gaps, so the lengths in the header must account
            // for the whole file.
            EXPECT_EQ(bytes.size(), 28u + Dib_Size(8, 13, 9) + Dib_Size(1, 13, 9) + lp +
                                        (projection ? 192u : 0u));
            EXPECT_EQ(MapFile_Sniff(path), kMapFileO3m);
            auto back = MapFile_Read(path);
            ASSERT_NE(back, nullptr);
            ExpectSamePixels(*map, *back, true);
            for (int i = 0; i < 256; ++i) {
                EXPECT_EQ(back->Palette().GetColour(i), map->Palette().GetColour(i)) << i;
                EXPECT_EQ(back->Palette().GetCount(i), map->Palette().GetCount(i)) << i;
                const std::string* a = map->Palette().GetName(i);
                const std::string* b = back->Palette().GetName(i);
                // A missing name and an empty one are different states, so the pointers are
                // compared before the text; only then may both be dereferenced.
                ASSERT_EQ(a == nullptr, b == nullptr) << i;
                if (a) {
                    EXPECT_EQ(*a, *b);
                }
            }
            ASSERT_EQ(back->GetProjection() != nullptr, projection);
            if (projection) {
                EXPECT_TRUE(*back->GetProjection() == *map->GetProjection());
                EXPECT_DOUBLE_EQ(back->GetKmPerPixel(), map->GetKmPerPixel());
            }
        }
}

namespace {

// Appends the low bytes of v, lowest first: Le(out, 0x0300, 2) adds 00 03. Higher bytes are
// dropped without notice.
void Le(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The stored planes of a 3 x 2 map whose top row is 1 2 0 (masked at x 2) and bottom row
// 0 0 2 (masked at x 0), laid out by hand: each a packed DIB with rows bottom-up, padded to 4.
std::vector<uint8_t> TinyPlanes(const uint8_t (&rgb)[3][3]) {
    std::vector<uint8_t> b;
    // The 40-byte info header of the image plane: its own length, width and height, then one plane
    // of 8 bits a pixel, no compression and 8 bytes of rows.
    for (uint32_t v : {40u, 3u, 2u}) Le(b, v, 4);
    Le(b, 1, 2);
    Le(b, 8, 2);
    for (uint32_t v : {0u, 8u, 0u, 0u, 256u, 256u}) Le(b, v, 4);
    // Each table entry is blue, green, red and a zero, the zero coming from the step where k is
    // -1. Colour 1, given as 10 20 30, is stored as 30 20 10 0; entries from 3 on are black.
    for (int i = 0; i < 256; ++i)
        for (int k = 2; k >= -1; --k) b.push_back(i < 3 && k >= 0 ? rgb[i][k] : 0);  // blue first
    // The bottom row 0 0 2 comes first, then the top row 1 2 0, each with one byte of padding to
    // reach four.
    for (uint8_t v : {0, 0, 2, 0, 1, 2, 0, 0}) b.push_back(v);
    for (uint32_t v : {40u, 3u, 2u}) Le(b, v, 4);
    Le(b, 1, 2);
    Le(b, 1, 2);
    for (uint32_t v : {0u, 8u, 0u, 0u, 2u, 2u}) Le(b, v, 4);
    // The mask plane has a table of two colours, black for 0 and white for 1.
    for (uint8_t v : {0, 0, 0, 0, 255, 255, 255, 0}) b.push_back(v);
    // The highest bit is the leftmost pixel: 0x80 is x 0 of the bottom row, and 0x20, two bits
    // lower, is x 2 of the top row.
    for (uint8_t v : {0x80, 0, 0, 0, 0x20, 0, 0, 0}) b.push_back(v);
    return b;
}

// States the expected picture from the top row down, independent of TinyPlanes, so both palette
// layouts are held to the same result.
void ExpectTinyPixels(const MapImage& m) {
    const int want[2][3] = {{1, 2, 0}, {0, 0, 2}};
    const bool masked[2][3] = {{false, false, true}, {true, false, false}};
    ASSERT_EQ(m.Width(), 3);
    ASSERT_EQ(m.Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(m.Pixel(x, y), want[y][x]) << x << "," << y;
            EXPECT_EQ(m.Masked(x, y), masked[y][x]) << x << "," << y;
        }
}

}  // namespace

// Every byte of a small O3M as written, against a file laid out by hand; the same planes with
// the older palette section read back.
TEST(O3mFileTest, BytesOfBothPaletteLayouts) {
    const uint8_t rgb[3][3] = {{255, 255, 255}, {10, 20, 30}, {40, 50, 60}};
    auto map = MapImage::Create(3, 2);
    const int pixels[2][3] = {{1, 2, 0}, {0, 0, 2}};
    // Rows are filled from the top here, while the file stores them from the bottom; with two
    // different rows a writer that did not flip them would fail the byte comparison.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) map->Image().scanLine(y)[x] = uint8_t(pixels[y][x]);
    map->Mask().setPixel(2, 0, 1);
    map->Mask().setPixel(0, 1, 1);
    map->Palette().SetRgb(0, "Bg", 255, 255, 255);
    map->Palette().SetRgb(1, "A\xC3\xA9", 10, 20, 30);  // "Aé": two bytes in code page 1252
    map->Palette().SetRgb(2, std::nullopt, 40, 50, 60);
    map->Palette().SetRgb(5, "", 0, 0, 0);  // an empty name is stored as no name
    ASSERT_TRUE(map->RecountColours());

    const std::vector<uint8_t> planes = TinyPlanes(rgb);
    std::vector<uint8_t> want;
    for (uint32_t v : {28u, 0x0C14u}) Le(want, v, 4);
    Le(want, 3, 2);
    Le(want, 2, 2);
    // The lengths worked out for 3 x 2: image 40 + 1024 + 2 x 4 = 1072, mask 40 + 8 + 2 x 4 = 56,
    // palette 1024 plus two bytes for each of the two names, and no projection.
    for (uint32_t v : {1072u, 56u, 1024u + 2u + 2u, 0u}) Le(want, v, 4);
    want.insert(want.end(), planes.begin(), planes.end());
    // In the palette section the colours are red first and three bytes each, unlike the
    // blue-first, four-byte table inside the image plane.
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k) want.push_back(i < 3 ? rgb[i][k] : 0);
    for (int c : {0x42, 0x67, 0, 0x41, 0xE9, 0}) want.push_back(uint8_t(c));  // "Bg", "A\xE9"
    // Entries 2 to 255 have no name and are one zero each: 768 colour bytes + 6 for the two names
    // + 254 = 1028.
    want.insert(want.end(), 254, 0);
    ASSERT_EQ(want.size(), 28u + 1072u + 56u + 1028u);

    std::string path = TempPath("tiny.o3m");
    ASSERT_TRUE(MapFile_Write(*map, path, kMapFileO3m));
    EXPECT_EQ(Slurp(path), want);
    auto back = MapFile_Read(path);
    ASSERT_NE(back, nullptr);
    ExpectTinyPixels(*back);
    EXPECT_EQ(*back->Palette().GetName(1), "A\xC3\xA9");
    // Entry 2 is used by two pixels but has no name, and the file must bring back exactly that,
    // not an empty name.
    EXPECT_EQ(back->Palette().GetName(2), nullptr);
    EXPECT_EQ(back->Palette().GetCount(2), 2);
    // No pixel uses entry 5 and its empty name was not kept, so after reading nothing marks it as
    // taken.
    EXPECT_TRUE(back->Palette().IsFree(5));

    // With a projection: 192 in the header and the record, length words 192 and 0, at the end.
    ASSERT_TRUE(map->AttachProjection(Equirect(3, 2)));
    ASSERT_TRUE(MapFile_Write(*map, path, kMapFileO3m));
    auto withProjection = Slurp(path);
    ASSERT_EQ(withProjection.size(), want.size() + 192);
    EXPECT_EQ(Get32(withProjection, 24), 192u);
    // Only the header's projection length may change when a projection is added; everything from
    // byte 28 to the former end stays the same, and the record is appended.
    EXPECT_TRUE(std::equal(want.begin() + 28, want.end(), withProjection.begin() + 28));
    EXPECT_EQ(Get32(withProjection, want.size()), 192u);  // 16-bit 192, 16-bit 0
    // The record's 192 bytes include its two length words, so it equals what the projection itself
    // hands out.
    EXPECT_TRUE(std::equal(withProjection.begin() + std::ptrdiff_t(want.size()), withProjection.end(),
                           map->GetProjection()->Bytes().begin()));

    // The older layout: 0x0300, N, then N records of red, green, blue and a 33-byte name.
    std::vector<uint8_t> old;
    for (uint32_t v : {28u, 0x0C0Fu}) Le(old, v, 4);
    Le(old, 3, 2);
    Le(old, 2, 2);
    // The palette length is now 4 + 36 x 3 = 112, for the marker, the count and three records; the
    // planes before it are unchanged.
    for (uint32_t v : {1072u, 56u, 4u + 36u * 3u, 0u}) Le(old, v, 4);
    old.insert(old.end(), planes.begin(), planes.end());
    Le(old, 0x0300, 2);
    Le(old, 3, 2);
    const char* names[3] = {"Bg", "A\xE9", ""};
    for (int i = 0; i < 3; ++i) {
        // Starting from zeros ends each short name and fills the rest of its 33-byte field.
        std::vector<uint8_t> rec(36, 0);
        std::memcpy(rec.data(), rgb[i], 3);
        std::memcpy(rec.data() + 3, names[i], std::strlen(names[i]));
        old.insert(old.end(), rec.begin(), rec.end());
    }
    Spit(path, old);
    EXPECT_EQ(MapFile_Sniff(path), kMapFileO3m);
    auto older = MapFile_Read(path);
    ASSERT_NE(older, nullptr);
    ExpectTinyPixels(*older);
    EXPECT_EQ(*older->Palette().GetName(1), "A\xC3\xA9");
    EXPECT_EQ(older->Palette().GetColour(2), 40u | (50u << 8) | (60u << 16));
    // The section holds three records, so entries from 3 on must come back free instead of as
    // black colours.
    EXPECT_TRUE(older->Palette().IsFree(3));
}

// Swaps the palette section of a freshly written file for one in the older layout. The pixels go
// up to 5 while only three colours are given, and they must still come back unchanged.
TEST(O3mFileTest, ReadsTheOlderPaletteLayout) {
    auto map = Sample(false, false);
    std::string path = TempPath("old.o3m");
    ASSERT_TRUE(MapFile_Write(*map, path, kMapFileO3m));
    auto bytes = Slurp(path);
    // The palette section starts right after the two planes. As the map has no projection it is
    // also the last part of the file, so cutting here removes it whole.
    size_t paletteAt = 28 + Dib_Size(8, 13, 9) + Dib_Size(1, 13, 9);
    bytes.resize(paletteAt);
    const int n = 3;
    std::vector<uint8_t> section = {0x00, 0x03, n, 0};
    for (int i = 0; i < n; ++i) {
        std::vector<uint8_t> rec(36, 0);
        rec[0] = uint8_t(10 + i);
        rec[1] = uint8_t(20 + i);
        rec[2] = uint8_t(30 + i);
        // A name of 33 characters fills its field and leaves no room for an ending zero, so the
        // reader must stop at the field's end; reading on would run into the next record's colour.
        std::string name = i == 1 ? std::string(33, 'N') : "old" + std::to_string(i);
        std::memcpy(rec.data() + 3, name.data(), name.size());
        section.insert(section.end(), rec.begin(), rec.end());
    }
    bytes.insert(bytes.end(), section.begin(), section.end());
    // The version and the section length must change together with the section: the version
    // selects the layout, and three records make 112 bytes.
    Put32(bytes, 4, 0x0C0F);
    Put32(bytes, 20, uint32_t(section.size()));
    Spit(path, bytes);
    auto back = MapFile_Read(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back->Palette().GetName(0), "old0");
    EXPECT_EQ(*back->Palette().GetName(1), std::string(33, 'N'));
    EXPECT_EQ(back->Palette().GetColour(2), 12u | (22u << 8) | (32u << 16));
    ExpectSamePixels(*map, *back, true);
    // The section length must be exactly 4 + 36 N.
    Put32(bytes, 20, uint32_t(section.size() - 1));
    Spit(path, bytes);
    EXPECT_EQ(MapFile_Read(path), nullptr);
}

// Checks both that a damaged file gives no map and that the stated reason fits the damage, as each
// case spoils one part of an otherwise good file.
TEST(O3mFileTest, RefusesDamagedFilesWithTheirReason) {
    auto map = Sample(true, true);
    std::string good = TempPath("good.o3m");
    ASSERT_TRUE(MapFile_Write(*map, good, kMapFileO3m));
    const auto bytes = Slurp(good);
    // The image plane follows the 28-byte header and opens with an info header, whose width is at
    // offset 4 and bit depth at offset 14.
    const size_t imageAt = 28;
    // The projection record is the last part of the file, so it is found from the end whatever the
    // names take up.
    const size_t projAt = bytes.size() - 192;
    const std::string noHeader = "its first bytes are no map header (O3M, IMG or bitmap)";
    const std::string damaged = "its pixels, colour table or projection are damaged";
    const std::string size = std::to_string(bytes.size());
    // Some cases need care to hit one check only. Where the names do not add up, a zero is also
    // inserted before the projection, so the file length still agrees with the header. The bytes
    // 10 27 in hex make the width 10000, one beyond the largest.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        // Only the beginning is compared, as some refusals go on with details.
        std::string why;  // what the refusal begins with
    } cases[] = {
        {"upper half of the version", [](auto& b) { Put32(b, 4, 0x00010C14); }, noHeader},
        {"header length", [](auto& b) { Put32(b, 0, 29); }, noHeader},
        {"names do not add up to the section length",
         [](auto& b) {
             Put32(b, 20, Get32(b, 20) + 1);
             b.insert(b.end() - 192, 0);
         },
         damaged},
        {"image block length", [](auto& b) { Put32(b, 12, Get32(b, 12) + 4); },
         "its header's plane lengths do not fit its size"},
        {"width beyond 9999", [](auto& b) { b[8] = 0x10; b[9] = 0x27; }, "its header gives the size 10000 x "},
        {"zero height", [](auto& b) { b[10] = 0; b[11] = 0; }, "its header gives the size "},
        {"projection length", [](auto& b) { Put32(b, 24, 100); }, "its header's projection length is 100, not 192"},
        {"projection header", [projAt](auto& b) { b[projAt] = 191; }, damaged},
        {"image depth", [imageAt](auto& b) { b[imageAt + 14] = 4; }, damaged},
        {"image width in the plane", [imageAt](auto& b) { b[imageAt + 4] = 12; }, damaged},
        {"truncated", [](auto& b) { b.pop_back(); },
         "it is cut short: it holds " + std::to_string(bytes.size() - 1) + " bytes where its header promises " + size},
        {"truncated to the header", [](auto& b) { b.resize(28); },
         "it is cut short: it holds 28 bytes where its header promises " + size},
        {"random bytes", [](auto& b) { for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 7 + 3); }, noHeader},
    };
    for (const auto& c : cases) {
        // Each case starts from the good bytes again, so damage does not pile up.
        auto damagedBytes = bytes;
        c.damage(damagedBytes);
        std::string path = TempPath("bad.o3m");
        Spit(path, damagedBytes);
        // The kind is given outright, so the O3M reader has to refuse the file itself, even where
        // sniffing would not have chosen it.
        EXPECT_EQ(MapFile_Read(path, kMapFileO3m), nullptr) << c.what;
        const std::string why = MapFile_Refusal(path);
        EXPECT_EQ(why.substr(0, c.why.size()), c.why) << c.what << ": " << why;
    }
    // The version is a full 32-bit value: its lower half alone still reads 0x0C14, but with a 1 in
    // the upper half the file must not be taken for an O3M.
    auto v = bytes;
    Put32(v, 4, 0x00010C14);
    Spit(TempPath("bad.o3m"), v);
    EXPECT_EQ(MapFile_Sniff(TempPath("bad.o3m")), kMapFileUnknown);
    EXPECT_EQ(MapFile_Refusal(TempPath("missing.o3m")), "it cannot be opened");
}

// A bitmap has no place for names, mask or projection, so only pixels, colours and counts can be
// compared with the original.
TEST(BmpFileTest, RoundTripLosesNamesAndMask) {
    auto map = Sample(true, true);
    std::string path = TempPath("rt.bmp");
    ASSERT_TRUE(MapFile_Write(*map, path, kMapFileBmp));
    auto bytes = Slurp(path);
    // 1078 is the 14-byte file header, the 40-byte info header and 256 table entries of four
    // bytes; the rows add 16 bytes for each 13 pixels.
    ASSERT_EQ(bytes.size(), 1078u + 16u * 9u);
    // The file states its own length at offset 2 and the start of its rows at offset 10.
    EXPECT_EQ(Get32(bytes, 2), 1078u + 16u * 9u);
    EXPECT_EQ(Get32(bytes, 10), 1078u);
    EXPECT_EQ(MapFile_Sniff(path), kMapFileBmp);
    auto back = MapFile_Read(path);
    ASSERT_NE(back, nullptr);
    ExpectSamePixels(*map, *back, false);
    EXPECT_EQ(back->GetProjection(), nullptr);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) EXPECT_FALSE(back->Masked(x, y));
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(back->Palette().GetColour(i), map->Palette().GetColour(i));
        EXPECT_EQ(back->Palette().GetCount(i), map->Palette().GetCount(i));
        // Used colours come back with empty names, the others free.
        if (map->Palette().GetCount(i) > 0) {
            ASSERT_NE(back->Palette().GetName(i), nullptr);
            EXPECT_EQ(*back->Palette().GetName(i), "");
        } else {
            EXPECT_TRUE(back->Palette().IsFree(i));
        }
    }
}

// Bitmaps written and decoded by ImageMagick (see tests/data/map/make_fixtures.sh): every pixel
// must show the colour ImageMagick decoded.
TEST(BmpFileTest, ReadsBitmapsMadeByAnotherTool) {
    // Covers both run-length codes and uncompressed 1, 4 and 24 bits. The last two fields state
    // what each fixture must really contain.
    struct Case {
        const char* name;
        int bpp;
        uint32_t compression;
    } cases[] = {{"rle8", 8, 1}, {"rle4", 4, 2}, {"pal4", 4, 0}, {"mono", 1, 0}, {"rgb24", 24, 0}};
    for (const auto& c : cases) {
        std::string bmp = Fixture(std::string(c.name) + ".bmp");
        auto raw = Slurp(bmp);
        ASSERT_GE(raw.size(), 54u) << c.name;
        // The info header begins after the 14-byte file header; the size check above makes sure
        // its 40 bytes are there to parse.
        DibHeader h = DibHeader::Parse(raw.data() + 14);
        // Without these checks a fixture made anew in another format would pass while its intended
        // decoder went untested.
        ASSERT_EQ(h.bitCount, c.bpp) << c.name;
        ASSERT_EQ(h.compression, c.compression) << c.name;
        Ppm ppm = ReadPpm(Fixture(std::string(c.name) + ".ppm"));
        EXPECT_EQ(MapFile_Sniff(bmp), kMapFileBmp);
        auto map = MapFile_Read(bmp);
        ASSERT_NE(map, nullptr) << c.name;
        ASSERT_EQ(map->Width(), ppm.w);
        ASSERT_EQ(map->Height(), ppm.h);
        for (int y = 0; y < ppm.h; ++y)
            for (int x = 0; x < ppm.w; ++x) {
                uint32_t want = ppm.At(x, y);
                // A map holds at most 256 colours, so true-colour pixels are mapped to a fixed
                // cube and cannot all keep their exact value; the other fixtures must match
                // exactly.
                if (c.bpp == 24) {
                    // Off-cube colours become their nearest cube entry.
                    if (want == (0u | (146u << 8) | (85u << 16))) want = 0 | (145u << 8) | (85u << 16);
                    // Grey 100 lies nearest to 109 in red and green, and to 85 in blue, where the
                    // steps are wider, so the result is no longer grey.
                    if (want == (100u | (100u << 8) | (100u << 16)))
                        want = 109u | (109u << 8) | (85u << 16);
                }
                ASSERT_EQ(map->Palette().GetColour(map->Pixel(x, y)), want)
                    << c.name << " at " << x << "," << y;
            }
        int64_t total = 0;
        // Every pixel is counted under one entry, so the counts add up to the area even after
        // repeated colours were merged.
        for (int i = 0; i < 256; ++i) total += map->Palette().GetCount(i);
        EXPECT_EQ(total, int64_t(ppm.w) * ppm.h);
    }
    // A 4-bit run-length bitmap loads as 8 bits with its 16-colour table; a value whose colour
    // repeats an earlier entry becomes that entry.
    auto rle4 = MapFile_Read(Fixture("rle4.bmp"));
    ASSERT_NE(rle4, nullptr);
    EXPECT_EQ(rle4->Pixel(0, 6), 1);
    EXPECT_EQ(rle4->Pixel(1, 6), 2);
    EXPECT_EQ(rle4->Pixel(0, 3), 0);  // colour 6 is black like colour 0
    EXPECT_EQ(rle4->Palette().GetColour(15), 0x999999u);
    // Its pixels were moved to entry 0, so nothing uses entry 6 any more.
    EXPECT_TRUE(rle4->Palette().IsFree(6));
    auto cube = MapFile_Read(Fixture("rgb24.bmp"));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->Palette().GetColour(255), 0xFFFFFFu);
    // The cube index is red + 8 x green + 64 x blue, with eight steps of red and green and four of
    // blue. Red step 7, green step 3 and blue step 1 make index 95, the colour 255, 109, 85; the
    // last index, 7 + 56 + 192 = 255, is white.
    EXPECT_EQ(cube->Palette().GetColour(7 + 8 * 3 + 64 * 1), 255u | (109u << 8) | (85u << 16));
}

// Patches single header fields of a good 13 x 9 bitmap. Counted from the start of the file, the
// info header's length is at 14, width at 18, height at 22, compression at 30, data length at 34
// and number of colours used at 46.
TEST(BmpFileTest, RefusesHostileHeaders) {
    auto map = Sample(false, false);
    std::string good = TempPath("good.bmp");
    ASSERT_TRUE(MapFile_Write(*map, good, kMapFileBmp));
    const auto bytes = Slurp(good);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"60000 x 60000 in a small file",
         [](auto& b) {
             // The header asks for 3.6 thousand million pixels while the file holds 144 bytes of
             // rows.
             Put32(b, 18, 60000);
             Put32(b, 22, 60000);
         }},
        {"10000 wide", [](auto& b) { Put32(b, 18, 10000); }},
        {"top-down rows", [](auto& b) { Put32(b, 22, uint32_t(-9)); }},
        {"bits offset past the end", [](auto& b) { Put32(b, 10, 1u << 30); }},
        {"colour table past the end", [](auto& b) { Put32(b, 46, 0x40000000); }},
        {"truncated bits", [](auto& b) { b.erase(b.end() - 3, b.end()); }},
        {"type", [](auto& b) { b[0] = 'X'; }},
        {"info size", [](auto& b) { Put32(b, 14, 108); }},
        {"RLE4 at 8 bits", [](auto& b) { Put32(b, 30, 2); }},
        {"run-length data past the end",
         [](auto& b) {
             // Compression 1 is the 8-bit run-length code, whose data length must come from the
             // header; here it promises 100000 bytes where 144 follow.
             Put32(b, 30, 1);
             Put32(b, 34, 100000);
         }},
    };
    for (const auto& c : cases) {
        auto damaged = bytes;
        c.damage(damaged);
        std::string path = TempPath("bad.bmp");
        Spit(path, damaged);
        EXPECT_EQ(MapFile_Read(path, kMapFileBmp), nullptr) << c.what;
    }
    // A run-length stream that overruns its rows and ends early is clipped, not a crash.
    auto rle = bytes;
    Put32(rle, 30, 1);
    // For a map 13 wide: 255 pixels of value 3 fill the bottom row and are cut at its edge, 0 0
    // goes to the next row, 0 2 200 200 moves the position far outside, and 0 9 announces nine
    // literal values of which two are left.
    std::vector<uint8_t> stream = {255, 3, 0, 0, 0, 2, 200, 200, 0, 9, 1, 2};
    Put32(rle, 34, uint32_t(stream.size()));
    // Keeps the headers and the colour table, 14 + 40 + 1024 bytes, and puts the stream where the
    // rows were.
    rle.resize(1078);
    rle.insert(rle.end(), stream.begin(), stream.end());
    Spit(TempPath("rle.bmp"), rle);
    auto clipped = MapFile_Read(TempPath("rle.bmp"));
    ASSERT_NE(clipped, nullptr);
    EXPECT_EQ(clipped->Pixel(12, 8), 3);
    // No code wrote to the second row from the bottom, so it keeps value 0.
    EXPECT_EQ(clipped->Pixel(0, 7), 0);
}

// A file of a few bytes may declare the largest map: how much memory opening it takes is
// known from its header, and decoding shows progress and can be stopped.
namespace {

// Records what a reader tells its progress; answers stop once done reaches stopAt.
struct RecordedSteps : orva::common::Progress {
    // With stopAt left at -1 the reading is never stopped.
    int64_t total = 0, stopAt = -1;
    std::vector<int64_t> done;
    // Forgets the steps of an earlier read, so one recorder can serve several reads and shows the
    // last one.
    void restart(int64_t t) override {
        total = t;
        done.clear();
    }
    bool step(int64_t d) override {
        // Recorded before the answer is given, so the step that stops the reading is in the list
        // as well.
        done.push_back(d);
        return stopAt < 0 || d < stopAt;
    }
    void setInfo(std::string_view) override {}
};

}  // namespace

// The estimate comes from the header, so a caller can refuse a file before anything large is
// allocated.
TEST(BmpFileTest, MemoryToOpenAndProgressWhileDecoding) {
    auto map = MapImage::Create(300, 600);
    ASSERT_TRUE(map);
    std::string path = TempPath("big.bmp");
    ASSERT_TRUE(MapFile_Write(*map, path, kMapFileBmp));
    // An uncompressed bitmap needs one row of the file on top of the map, here 300 bytes; the O3M
    // below needs nothing extra.
    EXPECT_EQ(MapFile_MemoryToOpen(path), MapImage::MemoryNeeded(300, 600) + Dib_RowBytes(8, 300));
    std::string o3m = TempPath("big.o3m");
    ASSERT_TRUE(MapFile_Write(*map, o3m, kMapFileO3m));
    EXPECT_EQ(MapFile_MemoryToOpen(o3m), MapImage::MemoryNeeded(300, 600));
    EXPECT_EQ(MapFile_MemoryToOpen(TempPath("missing.bmp")), 0u);

    // 9999 x 9999 in run-length code that ends at once: a 1 KB file, over 100 MB to open.
    auto tiny = Slurp(path);
    // Leaves the headers and the table only; the fields patched next turn it into a run-length
    // bitmap of the largest size.
    tiny.resize(1078);
    Put32(tiny, 18, 9999);
    Put32(tiny, 22, 9999);
    Put32(tiny, 30, 1);
    Put32(tiny, 34, 2);
    // The pair 0 1 is the code for the end of the bitmap, so these two bytes are the whole
    // picture.
    tiny.push_back(0);
    tiny.push_back(1);
    std::string tinyPath = TempPath("tiny.bmp");
    Spit(tinyPath, tiny);
    // For run-length data the extra memory is the coded stream, two bytes, instead of one row.
    EXPECT_EQ(MapFile_MemoryToOpen(tinyPath), MapImage::MemoryNeeded(9999, 9999) + 2);
    // 9999 x 9999 pixels are 99980001 bytes, less than 100 << 20 = 104857600, so the estimate has
    // to cover more than the pixel plane to pass.
    EXPECT_GT(MapFile_MemoryToOpen(tinyPath), 100u << 20);

    RecordedSteps steps;
    ASSERT_TRUE(MapFile_Read(path, kMapFileBmp, &steps));
    EXPECT_EQ(steps.total, 600);
    // Steps come after every 256 rows; the end at 600 is not reported, so a caller cannot wait for
    // a step equal to the total.
    EXPECT_EQ(steps.done, (std::vector<int64_t>{256, 512}));
    // The first step is 256, which is not below stopAt, so reading ends there and gives no map.
    steps.stopAt = 256;
    EXPECT_EQ(MapFile_Read(path, kMapFileBmp, &steps), nullptr);  // stopped
}

// An O3M tells the bytes of the rows of both planes as it reads them, and stops when asked.
TEST(O3mFileTest, ProgressCountsTheRowsOfBothPlanes) {
    auto map = MapImage::Create(700, 3200);
    ASSERT_TRUE(map);
    // Counts are not taken again before writing; the count checked further down is the reader's
    // own.
    map->Palette().SetRgb(0, "Background", 255, 255, 255);
    const std::string path = TempPath("steps.o3m");
    ASSERT_TRUE(MapFile_Write(*map, path, kMapFileO3m));
    RecordedSteps steps;
    auto back = MapFile_Read(path, kMapFileO3m, &steps);
    ASSERT_TRUE(back);
    // An image row takes 700 bytes and a mask row 88, so the total is 2240000 + 281600 bytes.
    const int64_t image = int64_t(Dib_RowBytes(8, 700)) * 3200, mask = int64_t(Dib_RowBytes(1, 700)) * 3200;
    EXPECT_EQ(steps.total, image + mask);
    // The image's rows in three chunks of at most a megabyte, the mask's in one.
    ASSERT_EQ(steps.done.size(), 4u);
    // 1048576 / 700 gives 1497 whole rows per chunk. Two chunks cover 2994 rows, the remaining 206
    // make the third, and the mask fits into one.
    EXPECT_EQ(steps.done[0], 1497 * 700);
    EXPECT_EQ(steps.done[1], 2 * 1497 * 700);
    EXPECT_EQ(steps.done[2], image);
    EXPECT_EQ(steps.done[3], image + mask);
    EXPECT_EQ(back->Palette().GetCount(0), 700 * 3200);
    // The first two steps lie below this value and the third equals it, so the reader is stopped
    // between the planes, before any of the mask is reported.
    steps.stopAt = image;
    EXPECT_EQ(MapFile_Read(path, kMapFileO3m, &steps), nullptr);
    EXPECT_EQ(steps.done.size(), 3u);  // stopped at once
}

namespace {

// An IMG file: the projection body, 32 names and colours, and the given line records.
std::vector<uint8_t> MakeImg(const std::vector<std::vector<uint8_t>>& lines, bool goodColours = true) {
    // The part before the lines has a fixed length of 564 bytes; places not filled below stay
    // zero.
    std::vector<uint8_t> b(564, 0);
    const uint8_t sig[9] = {0x43, 0x58, 0x20, 0x70, 0x00, 0x84, 0x00, 0x02, 0xBC};
    std::memcpy(b.data(), sig, 9);
    auto proj = Equirect(640, 480);
    // Leaves out the projection's first four bytes, its two length words, as this format holds
    // only the 188 bytes of the body.
    std::memcpy(b.data() + 9, proj.Bytes().data() + 4, 188);
    for (int i = 0; i < 32; ++i) {
        std::string name = i == 3 ? "ElevenChars" : "n" + std::to_string(i);
        // Names lie in two separate blocks of 16, eleven bytes each: name 3 starts at 204 + 33 =
        // 237 and name 20 at 387 + 44 = 431. "ElevenChars" fills its field with no ending zero.
        std::memcpy(b.data() + (i < 16 ? 204 : 387) + 11 * (i % 16), name.data(), name.size());
    }
    for (const auto& l : lines) b.insert(b.end(), l.begin(), l.end());
    for (int i = 0; i < 32; ++i) {
        // A marker byte, the index, then red, green and blue from 0 to 15. Entry 17 gets 1, 14, 1,
        // which the reader spreads to full range by a factor of 17: 17, 238, 17.
        uint8_t rec[5] = {0xEE, uint8_t(i), uint8_t(i % 16), uint8_t(15 - i % 16), uint8_t(i / 16)};
        // Spoils the marker of the last record only, so a reader that checks just the first ones
        // would not notice.
        if (!goodColours && i == 31) rec[0] = 0xED;
        b.insert(b.end(), rec, rec + 5);
    }
    b.insert(b.end(), 1120, 0);
    return b;
}

std::vector<uint8_t> Line(int number, std::vector<uint8_t> runs) {
    std::vector<uint8_t> l = {0xD9, uint8_t(number), uint8_t(number >> 8), 0, 0, 0x7F, 0x02};
    l.insert(l.end(), runs.begin(), runs.end());
    return l;
}

// A count byte below 0x80 repeats the next code one time more than its value, so 0x7F makes 128
// pixels and five such runs fill the 640 of a line.
std::vector<uint8_t> Plain(uint8_t code) {
    std::vector<uint8_t> r;
    for (int i = 0; i < 5; ++i) {
        r.push_back(0x7F);
        r.push_back(code);
    }
    return r;
}

std::vector<std::vector<uint8_t>> StandardLines() {
    std::vector<std::vector<uint8_t>> lines;
    // Line 0: literal run of one masked code, 128 x 31, one 0x20, three literals, then runs.
    lines.push_back(Line(0, {0x80, 0x21, 0x7F, 0x3F, 0x00, 0x20, 0x82, 0x05, 0xE1, 0x1F, 0x7F,
                             0x02, 0x7F, 0x02, 0x7F, 0x02, 0x7A, 0x02}));
    for (int i = 1; i < 480; ++i) lines.push_back(Line(i, Plain(uint8_t(i % 31))));
    return lines;
}

}  // namespace

TEST(ImgFileTest, DecodesRunsLiteralsAndMaskCodes) {
    std::string path = TempPath("map.img");
    Spit(path, MakeImg(StandardLines()));
    EXPECT_EQ(MapFile_Sniff(path), kMapFileImg);
    auto map = MapFile_Read(path);
    ASSERT_NE(map, nullptr);
    const int bottom = 479;  // line 0 is the bottom row
    // Samples both sides of each change of run. Codes 0x3F and 0x20 come back as their low five
    // bits, 31 and 0, while 0x21 and 0xE1 come back masked, as 24 and 30.
    struct Px {
        int x;
        int index;
        bool masked;
    } want[] = {{0, 24, true},    {1, 31, false},   {128, 31, false}, {129, 0, false},
                {130, 5, false},  {131, 30, true},  {132, 31, false}, {133, 2, false},
                {639, 2, false}};
    for (const auto& w : want) {
        EXPECT_EQ(map->Pixel(w.x, bottom), w.index) << w.x;
        EXPECT_EQ(map->Masked(w.x, bottom), w.masked) << w.x;
    }
    EXPECT_EQ(map->Pixel(0, 479 - 17), 17);
    EXPECT_EQ(map->Pixel(639, 0), 479 % 31);
    ASSERT_NE(map->GetProjection(), nullptr);
    EXPECT_EQ(*map->Palette().GetName(3), "ElevenChars");
    EXPECT_EQ(*map->Palette().GetName(20), "n20");
    EXPECT_EQ(map->Palette().GetColour(1), 17u | (14u * 17u << 8));
    EXPECT_EQ(map->Palette().GetColour(17), 17u | (14u * 17u << 8) | (17u << 16));
    // Colour 31 fills the run of 128 and one literal, at x 132, and appears nowhere else.
    EXPECT_EQ(map->Palette().GetCount(31), 129);
    // Progress in lines, every 64 of them; a stop ends the reading.
    RecordedSteps steps;
    ASSERT_NE(MapFile_Read(path, kMapFileImg, &steps), nullptr);
    EXPECT_EQ(steps.total, 480);
    EXPECT_EQ(steps.done, (std::vector<int64_t>{64, 128, 192, 256, 320, 384, 448}));
    // The step at 64 goes through and the one at 128 stops the reading, which leaves two steps
    // recorded.
    steps.stopAt = 128;
    EXPECT_EQ(MapFile_Read(path, kMapFileImg, &steps), nullptr);
    EXPECT_EQ(steps.done.size(), 2u);
}

// Line numbers must follow each other, a line must not hold more than its 640 pixels, and each
// line and colour record must be in place. The overrun case slips a one-pixel run into a full
// line, making 641.
TEST(ImgFileTest, RefusesBadLines) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::vector<uint8_t>>&)> damage;
        // True unless a case is about the colour records, which follow the lines and so cannot be
        // spoiled through them.
        bool colours = true;
    } cases[] = {
        {"line 17 numbered 18", [](auto& l) { l[17] = Line(18, Plain(1)); }},
        {"overrun", [](auto& l) { l[5].insert(l[5].end() - 2, {0x00, 0x01}); }},
        {"literal overrun", [](auto& l) { l[6].back() = 0x7B; l[6].push_back(0x81); l[6].push_back(1); l[6].push_back(1); }},
        {"missing line", [](auto& l) { l.pop_back(); }},
        {"bad colour record", [](auto&) {}, false},
    };
    for (const auto& c : cases) {
        auto lines = StandardLines();
        c.damage(lines);
        std::string path = TempPath("bad.img");
        Spit(path, MakeImg(lines, c.colours));
        EXPECT_EQ(MapFile_Read(path, kMapFileImg), nullptr) << c.what;
    }
    // The header alone, or a damaged projection, is no map.
    auto whole = MakeImg(StandardLines());
    // Keeps the 564 bytes before the lines and only 36 bytes of line records, so the kind can be
    // recognised but the picture is missing.
    whole.resize(600);
    Spit(TempPath("short.img"), whole);
    EXPECT_EQ(MapFile_Read(TempPath("short.img")), nullptr);
    whole = MakeImg(StandardLines());
    // Byte 9 is the first of the projection body, right after the signature.
    whole[9] = 9;  // geometry code
    Spit(TempPath("proj.img"), whole);
    EXPECT_EQ(MapFile_Read(TempPath("proj.img")), nullptr);
}

TEST(MapFileTest, WritingAndKinds) {
    auto map = Sample(false, true);
    std::string target = TempPath("keep.o3m");
    Spit(target, {1, 2, 3});
    // IMG can be read but not written, and the refusal must come before the target is touched: the
    // three bytes put there beforehand have to survive.
    EXPECT_FALSE(MapFile_Write(*map, target, kMapFileImg));
    EXPECT_EQ(Slurp(target), (std::vector<uint8_t>{1, 2, 3}));
    // Writing does not create missing folders; it reports failure.
    EXPECT_FALSE(MapFile_Write(*map, TempPath("no/such/folder/x.o3m"), kMapFileO3m));
    // Content decides, not the extension.
    std::string disguised = TempPath("map.bmp");
    ASSERT_TRUE(MapFile_Write(*map, disguised, kMapFileO3m));
    EXPECT_EQ(MapFile_Sniff(disguised), kMapFileO3m);
    Spit(TempPath("junk.o3m"), std::vector<uint8_t>(700, 0x55));
    EXPECT_EQ(MapFile_Sniff(TempPath("junk.o3m")), kMapFileUnknown);
    EXPECT_EQ(MapFile_Read(TempPath("junk.o3m")), nullptr);
    // The extension is matched without regard to case, and only the name is looked at: none of
    // these files exist.
    EXPECT_EQ(MapFile_KindForExtension("a/b.O3m"), kMapFileO3m);
    EXPECT_EQ(MapFile_KindForExtension("x.dib"), kMapFileBmp);
    EXPECT_EQ(MapFile_KindForExtension("x.png"), kMapFilePng);
    EXPECT_EQ(MapFile_KindForExtension("x.txt"), kMapFileUnknown);
    // No temporary file is left beside the targets.
    for (const auto& e : fs::directory_iterator(fs::path(target).parent_path()))
        EXPECT_EQ(e.path().string().find(".TMP"), std::string::npos) << e.path();
}

// Decodes the file with Qt instead of the map reader, so the colours are judged independently.
// Masked pixels such as (5, 4) are compared as well and must show their own palette colour.
TEST(MapFileTest, PngShowsTheDocumentColours) {
    auto map = Sample(false, true);
    std::string path = TempPath("map.png");
    ASSERT_TRUE(MapFile_Write(*map, path, kMapFilePng));
    QImage png(QString::fromStdString(path));
    ASSERT_FALSE(png.isNull());
    ASSERT_EQ(png.size(), QSize(13, 9));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) {
            // The palette packs red lowest and blue highest, so the channels are taken apart here
            // and handed to Qt in its own order.
            uint32_t c = map->Palette().GetColour(map->Pixel(x, y));
            EXPECT_EQ(png.pixel(x, y), qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int(c >> 16)));
        }
}

namespace {

// What reading a map file and writing it as `kind` writes (empty when it cannot be read).
std::vector<uint8_t> ReadAndWrite(const std::string& from, int kind) {
    auto map = MapFile_Read(from);
    const std::string to = TempPath("through_memory");
    // An unreadable source and a failed write both give an empty vector, so callers must check for
    // it before comparing.
    if (!map || !MapFile_Write(*map, to, kind)) return {};
    return Slurp(to);
}

// A bitmap of 8 bits and `colours` table entries, uncompressed, rows padded with `pad`.
std::vector<uint8_t> Bitmap8(int w, int h, int colours, const std::vector<uint32_t>& table,
                             uint8_t pad, const std::function<uint8_t(int, int)>& pixel) {
    // Rounds the row up to a multiple of four: 37 pixels take 40 bytes, 16 take 16.
    const uint32_t row = uint32_t((w + 3) & ~3);
    const uint32_t bits = 14 + 40 + uint32_t(colours) * 4;
    // The whole file starts out as the padding value; headers, table and pixels are written over
    // it, so only the bytes after the last pixel of each row keep it.
    std::vector<uint8_t> b(bits + size_t(row) * size_t(h), pad);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 6, 0);
    Put32(b, 10, bits);
    std::vector<uint8_t> info(40, 0);
    Put32(info, 0, 40);
    Put32(info, 4, uint32_t(w));
    Put32(info, 8, uint32_t(h));
    info[12] = 1;
    info[14] = 8;
    Put32(info, 20, row * uint32_t(h));
    Put32(info, 32, uint32_t(colours));
    std::copy(info.begin(), info.end(), b.begin() + 14);
    // A table shorter than the number of colours is repeated. As the values are stored low byte
    // first, they are 0xRRGGBB, the reverse of the palette's order.
    for (int i = 0; i < colours; ++i) Put32(b, 54 + size_t(i) * 4, table[size_t(i) % table.size()]);
    // The callback gets y counted from the top, so stored row 0 asks for row h - 1.
    for (int s = 0; s < h; ++s)  // stored rows from the bottom
        for (int x = 0; x < w; ++x) b[bits + size_t(s) * row + size_t(x)] = pixel(x, h - 1 - s);
    return b;
}

}  // namespace

// Between O3M and uncompressed 8-bit bitmaps the rows go straight from file to file: the bytes
// are exactly those of reading the map and writing it, a file the reader refuses is not
// copied (and nothing is written), and other kinds are left to the reader.
TEST(MapFileCopy, WritesWhatReadingAndWritingWrites) {
    std::vector<std::pair<std::string, int>> cases;  // source file, target kind
    for (bool projection : {false, true}) {
        auto map = Sample(projection, true);
        const std::string o3m = TempPath(projection ? "p.o3m" : "n.o3m");
        ASSERT_TRUE(MapFile_Write(*map, o3m, kMapFileO3m));
        cases.push_back({o3m, kMapFileBmp});
    }
    {
        // An odd width in several chunks of rows, with a projection.
        auto map = MapImage::Create(1003, 2093);
        // A row takes 1004 bytes, so at a megabyte a chunk holds 1044 rows and 2093 rows need
        // three chunks, the last with only five.
        ASSERT_TRUE(map);
        for (int y = 0; y < map->Height(); ++y)
            for (int x = 0; x < map->Width(); ++x) map->Image().scanLine(y)[x] = uint8_t((x * 5 + y * 11) % 7);
        ASSERT_TRUE(map->AttachProjection(Equirect(1003, 2093)));
        ASSERT_TRUE(map->RecountColours());
        ASSERT_TRUE(MapFile_Write(*map, TempPath("big_p.o3m"), kMapFileO3m));
        cases.push_back({TempPath("big_p.o3m"), kMapFileBmp});
    }
    // Gives values 0 to 8, so with a table of six colours the values 6, 7 and 8 have no entry.
    auto value = [](int x, int y) { return uint8_t((x * 7 + y * 3) % 9); };
    // Duplicate colours, values beyond the table (both kept as they stand), an odd
    // width whose rows carry padding that is no picture, and a table of 256 distinct colours.
    const std::vector<uint32_t> few{0xFFFFFF, 0x0000FF, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x123456};
    std::vector<uint32_t> all(256);
    // The lowest byte is 3 x i modulo 256, which takes a different value for each of the 256
    // entries, so no two colours are equal and none can be merged.
    for (uint32_t i = 0; i < 256; ++i) all[i] = i * 0x010203u;
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> bitmaps = {
        {"dup.bmp", Bitmap8(37, 11, 6, few, 0xAB, value)},
        {"none_moved.bmp", Bitmap8(16, 5, 6, few, 0, [](int, int) { return uint8_t(2); })},
        {"all.bmp", Bitmap8(9, 300, 256, all, 0x5A, value)},
        // Rows in several chunks, each had while the one before is written.
        {"tall.bmp", Bitmap8(1001, 2100, 256, all, 0x33, value)},
    };
    for (const auto& [name, bytes] : bitmaps) {
        Spit(TempPath(name), bytes);
        cases.push_back({TempPath(name), kMapFileO3m});
    }
    for (const auto& [from, kind] : cases) {
        SCOPED_TRACE(from);
        // The slower way through memory sets the standard; an empty result is ruled out first, as
        // it would mean that nothing was compared.
        const std::vector<uint8_t> want = ReadAndWrite(from, kind);
        ASSERT_FALSE(want.empty());
        const std::string to = TempPath("copied");
        // Starts empty for each file; the copy fills it when the source has a projection, which a
        // bitmap target cannot hold, so the caller still learns of it.
        std::optional<orva::geo::MapProjection> projection;
        ASSERT_TRUE(MapFile_Copy(from, MapFile_Sniff(from), to, kind, projection));
        // Compared as one truth value, because a failing EXPECT_EQ would try to print vectors of
        // megabytes.
        EXPECT_TRUE(Slurp(to) == want);
        // The sources with a projection are those whose names end in p.o3m, "big_p.o3m" included.
        EXPECT_EQ(projection.has_value(), from.find("p.o3m") != std::string::npos);
    }

    // Damaged files: refused by both ways, nothing written.
    const std::vector<uint8_t> good = Slurp(TempPath("p.o3m"));
    // Works on its own copy of the good file and returns the path, so the list below can be built
    // in one go. The reference captures are sound because it is called only within this test.
    auto damaged = [&](const char* name, const std::function<void(std::vector<uint8_t>&)>& harm) {
        std::vector<uint8_t> b = good;
        harm(b);
        Spit(TempPath(name), b);
        return TempPath(name);
    };
    const std::vector<std::string> bad = {
        damaged("short.o3m", [](std::vector<uint8_t>& b) { b.erase(b.end() - 10, b.end()); }),
        damaged("mask.o3m", [](std::vector<uint8_t>& b) { Put32(b, 28 + Get32(b, 12) + 4, 99); }),
        damaged("palette.o3m", [](std::vector<uint8_t>& b) {
            // The names start 768 bytes into the palette section, after the colours; filling them
            // to the end of the section leaves no ending zero.
            const size_t at = 28 + Get32(b, 12) + Get32(b, 16);
            for (size_t i = at + 768; i < at + Get32(b, 20); ++i) b[i] = 'x';  // names never end
        }),
        damaged("projection.o3m", [](std::vector<uint8_t>& b) {
            for (size_t i = b.size() - 192; i < b.size(); ++i) b[i] = 0xFF;
        }),
    };
    for (const std::string& from : bad) {
        SCOPED_TRACE(from);
        const int kind = MapFile_Sniff(from);
        EXPECT_FALSE(MapFile_Read(from, kind));
        const std::string to = TempPath("never");
        std::optional<orva::geo::MapProjection> projection;
        // The copy does not decode a whole map, so it has to find the same damage as the reader by
        // its own checks, and leave no file behind.
        EXPECT_FALSE(MapFile_Copy(from, kind, to, kMapFileBmp, projection));
        EXPECT_FALSE(fs::exists(to));
    }
    // A compressed bitmap, or another pair of kinds, is the reader's.
    std::optional<orva::geo::MapProjection> projection;
    // False here means that this pair of kinds is not copied directly, not that the source is
    // damaged; the caller then reads and writes the map.
    EXPECT_FALSE(MapFile_Copy(TempPath("p.o3m"), kMapFileO3m, TempPath("x.png"), kMapFilePng, projection));
    EXPECT_FALSE(MapFile_Copy(TempPath("p.o3m"), kMapFileO3m, TempPath("x.o3m"), kMapFileO3m, projection));
}

// The rows of a plane are had a chunk at a time beside the writing of the chunk before: the
// file holds the same bytes as when everything runs on one thread, each row is asked for once
// and in order, and a chunk that cannot be had fails the write.
TEST(MapFileRows, TheSameBytesBesideTheWritingAsAlone) {
    // A chunk is as many whole rows as fit a megabyte, but at least one: 1048576 / 1500 gives 699
    // rows, and rows of 3 MB go one at a time.
    struct Case {
        int height;
        uint32_t rowBytes;
        // With 1000 bytes a row a chunk holds 1048 rows, so the fifth starts at row 4 x 1048 =
        // 4192.
        int failAt;  // the first stored row of the chunk that cannot be had, or -1
    } cases[] = {
        {1, 4, -1},          // one row
        {1, 12, 0},          // one row that cannot be had
        {3, 3u << 20, -1},   // rows larger than a chunk
        {2097, 1500, -1},    // exactly three chunks (699 rows each)
        {2098, 1500, -1},    // one row into a fourth
        {9000, 1000, -1},    // more chunks than are held at once
        {9000, 1000, 4192},  // failing in the fifth chunk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " x " + std::to_string(c.rowBytes) + " fail " +
                     std::to_string(c.failAt));
        std::vector<uint8_t> want(size_t(c.height) * c.rowBytes);
        // Neighbouring rows differ by 31 and neighbouring bytes by 7, modulo 256, so swapped,
        // shifted or repeated chunks show up.
        for (size_t i = 0; i < want.size(); ++i) want[i] = uint8_t((i / c.rowBytes) * 31 + (i % c.rowBytes) * 7);
        for (bool threads : {false, true}) {
            SCOPED_TRACE(threads ? "beside" : "alone");
            int next = 0;
            bool inOrder = true;
            // Stands in for a plane: it checks that each call continues where the last one ended,
            // then copies the rows or fails. With threads it may be called away from this one, so
            // its variables are read only after WriteRows has returned.
            detail::StoredRows rows = [&](int first, int count, uint8_t* out) {
                inOrder = inOrder && first == next && count > 0;
                next = first + count;
                // The position is moved on before failing, so a further call after the failure
                // would still be held to the order.
                if (first == c.failAt) return false;
                std::memcpy(out, want.data() + size_t(first) * c.rowBytes, size_t(count) * c.rowBytes);
                return true;
            };
            const std::string path = TempPath("rows");
            bool ok = false;
            {
                // The block ends the file object's life before Slurp opens the same path, so the
                // comparison sees the finished file.
                auto file = orva::common::BufferedFile::Open(path, orva::common::BufferedFile::kWrite |
                                                                       orva::common::BufferedFile::kCreate);
                ASSERT_TRUE(file);
                ok = detail::WriteRows(*file, c.height, c.rowBytes, rows, threads);
            }
            EXPECT_TRUE(inOrder);
            if (c.failAt >= 0) {
                EXPECT_FALSE(ok);
                // What was written is the rows before the failing chunk, no more.
                const std::vector<uint8_t> got = Slurp(path);
                // An upper bound only, as chunks had before the failure need not have been written
                // yet. For a failure at row 0 it means an empty file.
                EXPECT_LE(got.size(), size_t(c.failAt) * c.rowBytes);
                EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
                continue;
            }
            EXPECT_TRUE(ok);
            // Together with the order check this shows that every row was asked for exactly once.
            EXPECT_EQ(next, c.height);
            EXPECT_TRUE(Slurp(path) == want);
        }
    }
}
