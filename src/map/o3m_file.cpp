// The program's own map file: a 28-byte header, the image and mask planes as packed DIBs, the
// palette section and the optional 192-byte projection record.

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "common/progress.h"
#include "map/map_file.h"
#include "map/map_file_bytes.h"
#include "map/packed_dib.h"

namespace orva::map {

using namespace detail;

namespace {

// Loads and stores a map as one run of blocks: header, image plane, mask plane, palette section,
// projection record. The reading helpers take the blocks in file order, each leaving the position
// where the next one starts, so the order of calls is part of the format. O3m_Read builds a whole
// map and counts its colours on the way, while O3m_ReadParts checks the same blocks but steps over
// the pixel rows and notes where the image's begin. O3m_WriteParts lays the blocks out from row
// sources, and O3m_Write feeds it from a map in memory.
constexpr uint32_t kVersionCurrent = 0x00000C14;
// Differs from the current version in the palette section alone; the writer stores
// kVersionCurrent.
constexpr uint32_t kVersionOld = 0x00000C0F;
constexpr size_t kHeaderBytes = 28;
// 3 colour bytes plus a 33-byte name field.
constexpr size_t kOldRecordBytes = 36;

struct O3mHeader {
    uint32_t headerSize, version;
    int16_t width, height;
    // Byte lengths of the image plane, mask plane, palette section and projection record; lproj is
    // 0 when there is no projection.
    uint32_t l8, l1, lp, lproj;
};

// Checks nothing but the header length and the version. Sides and block lengths come back as
// stored, so a caller must test them before it allocates or seeks by them. On success the position
// is 28, the start of the image plane.
bool ReadHeader(common::BufferedFile& file, O3mHeader& h) {
    uint8_t b[kHeaderBytes];
    if (file.Seek(0, 0) != 0 || !ReadExact(file, b, kHeaderBytes)) return false;
    h.headerSize = Get32(b);
    h.version = Get32(b + 4);
    // Read as signed: a stored 40000 becomes -25536 and fails the later test for sides below 1.
    h.width = int16_t(Get16(b + 8));
    h.height = int16_t(Get16(b + 10));
    h.l8 = Get32(b + 12);
    h.l1 = Get32(b + 16);
    h.lp = Get32(b + 20);
    h.lproj = Get32(b + 24);
    return h.headerSize == kHeaderBytes && (h.version == kVersionCurrent || h.version == kVersionOld);
}

// The stored header of a plane must be exactly what this width, height and depth give.
bool PlaneHeaderSound(const uint8_t* bytes, int bpp, int width, int height) {
    // Dib_Validate may normalise fields, which touches this parsed copy and not the caller's
    // bytes. The exact height match also turns away a negative height.
    DibHeader h = DibHeader::Parse(bytes);
    if (!Dib_Validate(h)) return false;
    // The table's length is fixed by the block length; its entries are not used.
    return h.bitCount == bpp && h.width == width && h.height == height && h.compression == 0;
}

// Reads the stored rows (bottom-up) of a plane into its top-down memory through a chunk small
// enough to stay in cache; with a histogram, the 8-bit rows are counted on the way.
// The reading of the planes, told to the progress in bytes of rows read.
struct PlaneProgress {
    common::Progress& progress;
    // Carried on from the image plane to the mask plane, so the progress does not start again
    // between them.
    int64_t done = 0;
};

bool ReadPlaneBits(common::BufferedFile& file, QImage& plane, uint32_t rowBytes,
                   Histogram* histogram, PlaneProgress& progress) {
    const int h = plane.height();
    // The smaller of the stored and the in-memory row length, so the copy overruns neither buffer.
    const size_t used = std::min<size_t>(rowBytes, size_t(plane.bytesPerLine()));
    // As many rows as fit in 1 MiB: at width 9999 a stored row takes 10000 bytes, which gives 104
    // rows. rowBytes must not be 0, which the callers ensure by refusing widths below 1.
    const int rowsPerChunk = std::max(1, int((1u << 20) / rowBytes));
    std::vector<uint8_t> chunk(size_t(rowBytes) * size_t(std::min(rowsPerChunk, h)));
    for (int stored = 0; stored < h;) {
        int n = std::min(rowsPerChunk, h - stored);
        if (!ReadExact(file, chunk.data(), int64_t(n) * rowBytes)) return false;
        for (int k = 0; k < n; ++k, ++stored)
            std::memcpy(plane.scanLine(h - 1 - stored), chunk.data() + size_t(k) * rowBytes, used);
        // stored has already moved past this chunk, so h - stored is its topmost row in memory.
        // With h = 10 and a first chunk of 4 rows, stored is 4 and the rect covers rows 6 to 9,
        // the ones just filled.
        if (histogram)
            CountColours(plane, QRect(0, h - stored, plane.width(), n), *histogram, true);
        progress.done += int64_t(n) * rowBytes;
        // A false answer from step ends the reading, and O3m_Read then returns null like for any
        // other failure.
        if (!progress.progress.step(progress.done)) return false;
    }
    return true;
}

bool ReadPlane(common::BufferedFile& file, QImage& plane, int bpp, int width, int height,
               PlaneProgress& progress, Histogram* histogram = nullptr) {
    // 256 or 2 table entries of 4 bytes; they are read to bring the position to the first row.
    size_t tableBytes = bpp == 8 ? 1024 : 8;
    std::vector<uint8_t> head(DibHeader::kBytes + tableBytes);
    if (!ReadExact(file, head.data(), int64_t(head.size()))) return false;
    if (!PlaneHeaderSound(head.data(), bpp, width, height)) return false;
    return ReadPlaneBits(file, plane, Dib_RowBytes(bpp, width), histogram, progress);
}

// The section holds 256 colours of 3 bytes, then 256 names each closed by a zero byte, so 1024
// bytes is the least it can be, with every name empty. lp sizes the buffer, so it must have been
// checked against the file size before.
bool ReadPaletteCurrent(common::BufferedFile& file, uint32_t lp, DocPalette& palette) {
    if (lp < 1024) return false;
    std::vector<uint8_t> section(lp);
    if (!ReadExact(file, section.data(), lp)) return false;
    size_t pos = 768;
    for (int i = 0; i < kPaletteSize; ++i) {
        size_t start = pos;
        while (pos < lp && section[pos] != 0) ++pos;
        if (pos >= lp) return false;  // names run past the section
        std::string_view raw(reinterpret_cast<const char*>(section.data() + start), pos - start);
        ++pos;
        const uint8_t* t = section.data() + 3 * i;
        std::optional<std::string> name;
        // An empty name is passed on as nullopt, not as an empty string.
        if (!raw.empty()) name = common::Cp1252ToUtf8(raw);
        palette.SetNameAndColour(i, name, t[2], t[0] | (t[1] << 8));
    }
    // The last name's zero must be the section's last byte; surplus bytes make the palette
    // unsound.
    return pos == lp;
}

// Four bytes of head, then n records; the length must match exactly, so 256 records need lp = 4 +
// 36 x 256 = 9220. With fewer records the entries from n on keep what the palette held before.
bool ReadPaletteOld(common::BufferedFile& file, uint32_t lp, DocPalette& palette) {
    uint8_t head[4];
    if (!ReadExact(file, head, 4)) return false;
    int n = Get16(head + 2);
    if (Get16(head) != 0x0300 || n < 1 || n > kPaletteSize) return false;
    if (lp != 4 + kOldRecordBytes * size_t(n)) return false;
    std::vector<uint8_t> records(kOldRecordBytes * size_t(n));
    if (!ReadExact(file, records.data(), int64_t(records.size()))) return false;
    for (int i = 0; i < n; ++i) {
        const uint8_t* r = records.data() + kOldRecordBytes * size_t(i);
        const char* field = reinterpret_cast<const char*>(r + 3);
        // A name may fill all 33 bytes without a closing zero, so the field's length bounds the
        // scan.
        size_t len = 0;
        while (len < 33 && field[len] != 0) ++len;
        palette.SetNameAndColour(i, common::Cp1252ToUtf8(std::string_view(field, len)), r[2],
                                 r[0] | (r[1] << 8));
    }
    return true;
}

}  // namespace

// True means that length and version match, not that O3m_Read will succeed.
bool O3m_Accepts(common::BufferedFile& file) {
    O3mHeader h;
    return ReadHeader(file, h);
}

// What is wrong with a header that ReadHeader took, in words, or empty when the file may be
// read: a size out of range, plane or projection lengths that do not fit it, or a file shorter
// than the header promises (everything promised must be there before anything is allocated).
std::string HeaderProblem(const O3mHeader& h, int64_t size) {
    if (h.width < 1 || h.height < 1 || h.width > kMaxMapSide || h.height > kMaxMapSide)
        return "its header gives the size " + std::to_string(h.width) + " x " + std::to_string(h.height) +
               ", where a map has 1 to " + std::to_string(kMaxMapSide) + " pixels a side";
    // For 100 x 50 the image needs 100 x 50 + 266 x 4 = 6064 bytes and the mask, with rows of 16
    // bytes, 16 x 50 + 12 x 4 = 848. The range test comes first and keeps these products far below
    // 32 bits.
    if (h.l8 != Dib_Size(8, h.width, h.height) || h.l1 != Dib_Size(1, h.width, h.height))
        return "its header's plane lengths do not fit its size";
    if (h.lproj != 0 && h.lproj != geo::kProjectionRecordSize)
        return "its header's projection length is " + std::to_string(h.lproj) + ", not " +
               std::to_string(geo::kProjectionRecordSize);
    // Summed in 64 bits, since a huge lp could wrap a 32-bit sum and make a short file look
    // complete. A file longer than the sum is accepted.
    const uint64_t need = kHeaderBytes + uint64_t(h.l8) + h.l1 + h.lp + h.lproj;
    if (size < 0) return "it cannot be read";
    if (need > uint64_t(size))
        return "it is cut short: it holds " + std::to_string(size) + " bytes where its header promises " +
               std::to_string(need);
    return {};
}

// Any failure returns null and frees the half-filled map, so a caller never sees a partial one.
std::unique_ptr<MapImage> O3m_Read(common::BufferedFile& file, common::Progress* progress) {
    O3mHeader h;
    if (!ReadHeader(file, h)) return nullptr;
    if (!HeaderProblem(h, file.Size()).empty()) return nullptr;

    auto map = MapImage::Create(h.width, h.height);
    if (!map) return nullptr;
    Histogram histogram{};
    // The rows of both planes, in bytes: the image's rows weigh eight times the mask's.
    PlaneProgress rows{common::OrNull(progress)};
    // The same bytes ReadPlaneBits adds up, headers and tables left out: 50 x (100 + 16) = 5800
    // for a 100 x 50 map.
    rows.progress.restart(int64_t(h.height) *
                          (Dib_RowBytes(8, h.width) + Dib_RowBytes(1, h.width)));
    if (!ReadPlane(file, map->Image(), 8, h.width, h.height, rows, &histogram)) return nullptr;
    if (!ReadPlane(file, map->Mask(), 1, h.width, h.height, rows)) return nullptr;
    bool paletteOk = h.version == kVersionCurrent ? ReadPaletteCurrent(file, h.lp, map->Palette())
                                                  : ReadPaletteOld(file, h.lp, map->Palette());
    if (!paletteOk) return nullptr;
    if (h.lproj != 0) {
        auto projection = geo::ProjectionRead(file);
        // A projection made for another image size, or one whose distances cannot be computed,
        // fails the whole load.
        if (!projection || !map->AttachProjection(*projection)) return nullptr;
    }
    // The counts were taken while the pixels were read.
    if (!map->Palette().ApplyCounts(histogram, false, int64_t(h.width) * h.height)) return nullptr;
    return map;
}

// An empty answer speaks for the header alone; O3m_Read can still fail on a plane, the palette or
// the projection.
std::string O3m_Problem(common::BufferedFile& file) {
    O3mHeader h;
    if (!ReadHeader(file, h)) return "its first bytes are no map header";
    return HeaderProblem(h, file.Size());
}

namespace detail {

// On failure parts may already hold a row offset, palette or projection, so its contents count
// only after true.
bool O3m_ReadParts(common::BufferedFile& file, MapFileParts& parts) {
    O3mHeader h;
    if (!ReadHeader(file, h)) return false;
    if (h.width < 1 || h.height < 1 || h.width > kMaxMapSide || h.height > kMaxMapSide)
        return false;
    if (h.l8 != Dib_Size(8, h.width, h.height) || h.l1 != Dib_Size(1, h.width, h.height))
        return false;
    if (h.lproj != 0 && h.lproj != geo::kProjectionRecordSize) return false;
    int64_t size = file.Size();
    uint64_t need = kHeaderBytes + uint64_t(h.l8) + h.l1 + h.lp + h.lproj;
    if (size < 0 || need > uint64_t(size)) return false;
    // The planes' headers, the palette and the projection as O3m_Read checks them.
    std::vector<uint8_t> head(DibHeader::kBytes + 1024);
    if (!ReadExact(file, head.data(), int64_t(head.size())) ||
        !PlaneHeaderSound(head.data(), 8, h.width, h.height))
        return false;
    // Just past the image's header and table, 28 + 40 + 1024 = 1092: the bottom row of the image.
    parts.rowsAt = file.Position();
    // Found from the header's lengths, because the image rows are not read: 28 + 6064 = 6092 for a
    // 100 x 50 map.
    const int64_t maskAt = int64_t(kHeaderBytes) + h.l8;
    if (file.Seek(maskAt, 0) != maskAt || !ReadExact(file, head.data(), DibHeader::kBytes + 8) ||
        !PlaneHeaderSound(head.data(), 1, h.width, h.height))
        return false;
    const int64_t paletteAt = maskAt + h.l1;
    if (file.Seek(paletteAt, 0) != paletteAt) return false;
    bool paletteOk = h.version == kVersionCurrent ? ReadPaletteCurrent(file, h.lp, parts.palette)
                                                  : ReadPaletteOld(file, h.lp, parts.palette);
    if (!paletteOk) return false;
    if (h.lproj != 0) {
        parts.projection = geo::ProjectionRead(file);
        if (!parts.projection || !MapImage::ProjectionFits(*parts.projection, h.width, h.height))
            return false;
    }
    parts.width = h.width;
    parts.height = h.height;
    return true;
}

// Writes from the start of the file. An empty mask source stands for a mask without any bits set.
bool O3m_WriteParts(common::BufferedFile& file, int w, int h, const DocPalette& palette,
                    const geo::MapProjection* projection, const StoredRows& image,
                    const StoredRows& mask) {
    if (file.Seek(0, 0) != 0) return false;
    // The names are converted before anything is written, because the header already states lp and
    // a name's length in code page 1252 can differ from its UTF-8 length. Zero bytes are dropped,
    // as one inside a name would end it early and shift all later names.
    std::vector<std::string> names(kPaletteSize);
    uint32_t lp = 768 + 256;
    for (int i = 0; i < kPaletteSize; ++i) {
        if (const std::string* n = palette.GetName(i)) {
            std::string bytes = common::Utf8ToCp1252(*n);
            for (char c : bytes)
                if (c != '\0') names[size_t(i)].push_back(c);
        }
        lp += uint32_t(names[size_t(i)].size());
    }
    uint32_t lproj = projection ? uint32_t(geo::ProjectionStoredSize(*projection)) : 0;
    // Both readers refuse any other non-zero length.
    if (projection && lproj != geo::kProjectionRecordSize) return false;

    std::vector<uint8_t> head;
    Put32(head, kHeaderBytes);
    Put32(head, kVersionCurrent);
    Put16(head, uint16_t(w));
    Put16(head, uint16_t(h));
    Put32(head, Dib_Size(8, w, h));
    Put32(head, Dib_Size(1, w, h));
    Put32(head, lp);
    Put32(head, lproj);
    if (!WriteExact(file, head.data(), int64_t(head.size()))) return false;

    // The planes: header and table, then the rows bottom-up in chunks of a few megabytes.
    for (int bpp : {8, 1}) {
        std::vector<uint8_t> dibHead(DibHeader::kBytes + (bpp == 8 ? 1024 : 8), 0);
        Dib_CreationHeader(bpp, w, h).Store(dibHead.data());
        uint8_t* table = dibHead.data() + DibHeader::kBytes;
        if (bpp == 8) {
            Dib_StoreColourTable(&palette, table);
        } else {
            // Entry 1 becomes white; entry 0 stays black from the zero fill.
            table[4] = table[5] = table[6] = 255;
        }
        if (!WriteExact(file, dibHead.data(), int64_t(dibHead.size()))) return false;
        const uint32_t rowBytes = Dib_RowBytes(bpp, w);
        if (bpp == 1 && !mask) {
            // Rows of zeros in a new file: passed over, a hole that reads as zeros.
            const int64_t to = file.Position() + int64_t(rowBytes) * h;
            // Nothing is written here, so the file must hold no older bytes at this place. The
            // palette section written next, at least 1024 bytes, extends the file past the gap.
            if (file.Seek(to, 0) != to) return false;
        } else if (!WriteRows(file, h, rowBytes, bpp == 8 ? image : mask)) {
            return false;
        }
    }

    std::vector<uint8_t> section;
    section.reserve(lp);
    for (int i = 0; i < kPaletteSize; ++i) {
        uint32_t rgb = palette.GetColour(i);
        // Lowest byte first, the order in which ReadPaletteCurrent puts the colour together again.
        section.push_back(uint8_t(rgb));
        section.push_back(uint8_t(rgb >> 8));
        section.push_back(uint8_t(rgb >> 16));
    }
    for (const auto& n : names) {
        section.insert(section.end(), n.begin(), n.end());
        section.push_back(0);
    }
    // The header with lp is already out, so a section of another length would put the projection
    // where the readers do not look.
    if (section.size() != lp || !WriteExact(file, section.data(), lp)) return false;
    if (projection && !geo::ProjectionWrite(file, *projection)) return false;
    return true;
}

}  // namespace detail

// An unsound map is refused before the first byte is written, leaving the file as it was.
bool O3m_Write(const MapImage& image, common::BufferedFile& file) {
    if (image.IsInvalid()) return false;
    return O3m_WriteParts(file, image.Width(), image.Height(), image.Palette(),
                          image.GetProjection(), PlaneRows(image.Image()), PlaneRows(image.Mask()));
}

}  // namespace orva::map
