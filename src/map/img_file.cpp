// The fixed-size IMG picture: 640 x 480, at most 32 colours, run-length coded lines whose code
// bytes carry a colour and, for some codes, the mask bit.

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "common/progress.h"
#include "map/map_file.h"
#include "map/map_file_bytes.h"

namespace orva::map {

using namespace detail;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The last field taken from the header, the second block of names, ends at 387 + 16 * 11 = 563.
constexpr size_t kHeaderBytes = 564;
constexpr int64_t kTrailerBytes = 1280;
constexpr uint8_t kSignature[9] = {0x43, 0x58, 0x20, 0x70, 0x00, 0x84, 0x00, 0x02, 0xBC};

bool ReadHeader(common::BufferedFile& file, std::array<uint8_t, kHeaderBytes>& header) {
    if (file.Seek(0, 0) != 0 || !ReadExact(file, header.data(), kHeaderBytes)) return false;
    return std::memcmp(header.data(), kSignature, sizeof kSignature) == 0;
}

// Line data through a 16 KB window, never past the end of the line data.
class LineSource {
public:
    // Reading goes on from the file's current position, so the caller must seek to the first line
    // before the first Next.
    LineSource(common::BufferedFile& file, int64_t end) : file_(file), end_(end) {}
    bool Next(uint8_t& byte) {
        if (used_ == fill_ && !Refill()) return false;
        byte = buffer_[used_++];
        return true;
    }

private:
    bool Refill() {
        int64_t pos = file_.Position();
        // The cap at end_ keeps trailer bytes from being decoded as line data.
        int64_t want = std::min<int64_t>(sizeof buffer_, end_ - pos);
        if (want <= 0) return false;
        int64_t n = file_.Read(buffer_, want);
        if (n <= 0) return false;
        fill_ = size_t(n);
        used_ = 0;
        return true;
    }
    common::BufferedFile& file_;
    int64_t end_;
    uint8_t buffer_[16384];
    size_t fill_ = 0, used_ = 0;
};

// Decodes one line: a 7-byte head that must carry the expected line number, then packets until
// exactly 640 pixels are out. On false, pixels already written remain, and Img_Read discards the
// whole map.
bool DecodeLine(LineSource& src, int line, uint8_t* pixels, uint8_t* maskRow) {
    uint8_t b[7];
    for (auto& v : b)
        if (!src.Next(v)) return false;
    if (b[0] != 0xD9 || Get16(b + 1) != line || Get16(b + 3) != 0 || Get16(b + 5) != 639)
        return false;
    int x = 0;
    auto put = [&](uint8_t k) {
        int low = k & 0x1F;
        // Code 0x45 has low bits 5 and high bits 2, so it stores colour 0x17 + 2 = 25 and sets the
        // mask bit. Code 0x05 stores 5 without the mask, and low bits 0 or 31 are stored as they
        // are, whatever the high bits say.
        if (low != 0 && low != 31 && (k & 0xE0) != 0) {
            pixels[x] = uint8_t(0x17 + (k >> 5));
            maskRow[x >> 3] |= uint8_t(0x80 >> (x & 7));
        } else {
            pixels[x] = uint8_t(low);
        }
        ++x;
    };
    while (x < kWidth) {
        uint8_t c;
        if (!src.Next(c)) return false;
        if (c < 0x80) {
            uint8_t k;
            if (!src.Next(k)) return false;
            // A run repeats one code c + 1 times, so c = 4 gives 5 pixels. The check comes before
            // the writes because put itself has no bound.
            if (x + c + 1 > kWidth) return false;
            for (int i = 0; i <= c; ++i) put(k);
        } else {
            // Single codes follow: 0x80 announces 1 of them, 0xFF announces 128.
            int n = c - 0x7F;
            if (x + n > kWidth) return false;
            for (int i = 0; i < n; ++i) {
                uint8_t k;
                if (!src.Next(k)) return false;
                put(k);
            }
        }
    }
    return true;
}

}  // namespace

bool Img_Accepts(common::BufferedFile& file) {
    std::array<uint8_t, kHeaderBytes> header;
    return ReadHeader(file, header);
}

std::unique_ptr<MapImage> Img_Read(common::BufferedFile& file, common::Progress* progress) {
    auto& prog = common::OrNull(progress);
    std::array<uint8_t, kHeaderBytes> header;
    if (!ReadHeader(file, header)) return nullptr;
    int64_t length = file.Size();
    if (length < int64_t(kHeaderBytes) + kTrailerBytes) return nullptr;
    auto projection =
        geo::ProjectionFromBody(std::span<const uint8_t>(header.data() + 9, geo::kProjectionBodySize));
    if (!projection) return nullptr;
    auto map = MapImage::Create(kWidth, kHeight);
    if (!map || !map->AttachProjection(*projection)) return nullptr;

    int64_t dataEnd = length - kTrailerBytes;
    if (file.Seek(int64_t(kHeaderBytes), 0) != int64_t(kHeaderBytes)) return nullptr;
    // One source serves all lines, because its buffer may already hold the start of the next line
    // when one ends.
    LineSource src(file, dataEnd);
    prog.restart(kHeight);
    for (int line = 0; line < kHeight; ++line) {
        // Line 0 is the bottom row of the picture.
        int y = kHeight - 1 - line;
        if (!DecodeLine(src, line, map->Image().scanLine(y), map->Mask().scanLine(y)))
            return nullptr;
        // Progress is asked after every 64 lines; a false answer abandons the read and frees the
        // partly filled map.
        if ((line + 1) % 64 == 0 && !prog.step(line + 1)) return nullptr;
    }

    uint8_t colours[160];
    if (file.Seek(dataEnd, 0) != dataEnd || !ReadExact(file, colours, sizeof colours))
        return nullptr;
    for (int i = 0; i < 32; ++i) {
        const uint8_t* r = colours + 5 * i;
        // Each 5-byte record is 0xEE, its own index, then red, green and blue in 0..15.
        // Multiplying by 17 spreads them over the full byte: 8 becomes 136 and 15 becomes 255.
        if (r[0] != 0xEE || r[1] != i || r[2] > 15 || r[3] > 15 || r[4] > 15) return nullptr;
        map->Palette().SetColour(i, r[4] * 17, (r[2] * 17) | ((r[3] * 17) << 8));
    }
    for (int i = 0; i < 32; ++i) {
        // Names 0..15 start at byte 204 and names 16..31 at byte 387, 11 bytes each, so name 18 is
        // at 387 + 22 = 409. A name may fill all 11 bytes without a terminator, hence the bounded
        // length search.
        const char* field = reinterpret_cast<const char*>(header.data() + (i < 16 ? 204 : 387) +
                                                          11 * (i % 16));
        size_t len = 0;
        while (len < 11 && field[len] != 0) ++len;
        map->Palette().SetName(i, common::Cp1252ToUtf8(std::string_view(field, len)));
    }
    return map;
}

}  // namespace orva::map
