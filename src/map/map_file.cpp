/*
 * Chooses the reader or writer for a map file and holds the steps the formats have in common.
 * Sniffing, refusal texts and memory estimates each open the file afresh and try O3M, then IMG,
 * then bitmap, so that they agree on the kind. A read builds a whole MapImage, while MapFile_Copy
 * passes stored rows from source to target through a StoredRows callback. Both ways of saving
 * write into a SafeSave, which is committed on success and abandoned when the writing fails.
 */
#include "map/map_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

#include "common/buffered_file.h"
#include "common/parallel.h"
#include "common/safe_save.h"
#include "map/map_file_bytes.h"
#include "map/packed_dib.h"

namespace orva::map {

namespace {

// Folds only the ASCII letters a to z, so the result does not depend on the locale: 'b' (98)
// becomes 'B' (66).
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The document colours as a paletted PNG: exact colours, no mask.
bool WritePng(const MapImage& image, common::BufferedFile& file) {
    if (image.IsInvalid()) return false;
    const QImage& plane = image.Image();
    // The bytes of the grey plane are taken as palette indices, so no pixel value is converted.
    QImage indexed(plane.constBits(), plane.width(), plane.height(), plane.bytesPerLine(),
                   QImage::Format_Indexed8);
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i) {
        uint32_t c = image.Palette().GetColour(i);
        // GetColour keeps red in the low byte, so 0x0000FF has to come out as pure red; passing
        // the value on unchanged would swap red and blue.
        table[i] = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    }
    indexed.setColorTable(table);
    // The same bytes from every program: Qt would write the resolution of the screen, or
    // 100 dpi where there is none (as orva-batch writes it).
    indexed.setDotsPerMeterX(3937);
    indexed.setDotsPerMeterY(3937);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return false;
    QImageWriter writer(&buffer, "png");
    if (!writer.write(indexed)) return false;
    buffer.close();
    return detail::WriteExact(file, bytes.constData(), bytes.size());
}

}  // namespace

namespace detail {

// The returned function refers to plane and does not keep a copy, so the plane has to live until
// the last call.
StoredRows PlaneRows(const QImage& plane) {
    return [&plane](int first, int count, uint8_t* out) {
        Dib_StoreRows(plane, first, count, out);
        return true;
    };
}

bool WriteRows(common::BufferedFile& file, int height, uint32_t rowBytes, const StoredRows& rows, bool threads) {
    // Chunks of about a megabyte: the rows of the next are had (from the source file, where a
    // map is copied) on a thread of their own while this one is written, a few chunks at most.
    struct Chunk {
        std::vector<uint8_t> bytes;
        int count = 0;
    };
    // rowBytes must not be 0. With rows of 1000 bytes a chunk has 1048 rows, so 3000 rows make 3
    // chunks, the last with 904. A row longer than a megabyte would still get a chunk to itself.
    const int rowsPerChunk = std::max(1, int((1u << 20) / rowBytes));
    const int64_t chunks = (int64_t(height) + rowsPerChunk - 1) / rowsPerChunk;
    common::PipelinePlan plan;
    // A single chunk has nothing to overlap with, so it is done without a thread.
    plan.threads = threads && chunks > 1;
    plan.depth = 4;
    common::OrderedPipeline<Chunk> pipeline(
        chunks,
        [&](int64_t i, Chunk& c) {
            const int first = int(i) * rowsPerChunk;
            c.count = std::min(rowsPerChunk, height - first);
            c.bytes.resize(size_t(rowBytes) * size_t(c.count));
            return rows(first, c.count, c.bytes.data());
        },
        {}, plan);
    // Rows that cannot be had and short writes each return false from their step; only kDone
    // counts as a complete write.
    return pipeline.Run([&](int64_t, Chunk& c) {
               return WriteExact(file, c.bytes.data(), int64_t(c.count) * rowBytes);
           }) == common::OrderedPipeline<Chunk>::Status::kDone;
}

}  // namespace detail

// The first check that accepts decides, so the order matters wherever two would accept the same
// bytes.
int MapFile_Sniff(const std::string& path) {
    auto file = common::BufferedFile::Open(path, common::BufferedFile::kRead);
    if (!file) return kMapFileUnknown;
    if (O3m_Accepts(*file)) return kMapFileO3m;
    if (Img_Accepts(*file)) return kMapFileImg;
    if (Bmp_Accepts(*file)) return kMapFileBmp;
    return kMapFileUnknown;
}

// The file is opened again, so the text describes it as it is now, which may differ from what the
// failed read met.
std::string MapFile_Refusal(const std::string& path) {
    auto file = common::BufferedFile::Open(path, common::BufferedFile::kRead);
    if (!file) return "it cannot be opened";
    if (O3m_Accepts(*file)) {
        std::string why = O3m_Problem(*file);
        // With header and length in order, the cause lies further in, where only a general text
        // can be given.
        return why.empty() ? "its pixels, colour table or projection are damaged" : why;
    }
    if (Img_Accepts(*file)) return "its picture is damaged or cut short";
    if (Bmp_Accepts(*file)) {
        int w = 0, h = 0;
        uint64_t scratch = 0;
        // The size is named only when the bitmap declares one out of range. h < 1 also covers a
        // negative height, which in a DIB marks rows stored top-down.
        if (Bmp_Declared(*file, w, h, scratch) && (w < 1 || h < 1 || w > kMaxMapSide || h > kMaxMapSide))
            return "it is a bitmap of " + std::to_string(w) + " x " + std::to_string(h) +
                   " pixels, where a map is bottom-up with 1 to " + std::to_string(kMaxMapSide) + " a side";
        return "it is a bitmap of a kind this program does not read, or damaged";
    }
    return "its first bytes are no map header (O3M, IMG or bitmap)";
}

uint64_t MapFile_MemoryToOpen(const std::string& path) {
    auto file = common::BufferedFile::Open(path, common::BufferedFile::kRead);
    if (!file) return 0;
    int w = 0, h = 0;
    uint64_t scratch = 0;
    if (O3m_Accepts(*file)) {
        uint8_t b[12];
        if (file->Seek(0, 0) != 0 || file->Read(b, 12) != 12) return 0;
        // Little-endian with sign: bytes 20 03 (hex) give 800, while FF FF gives -1, which the
        // range test below refuses.
        w = int16_t(b[8] | b[9] << 8);
        h = int16_t(b[10] | b[11] << 8);
    } else if (Img_Accepts(*file)) {
        // IMG pictures have one fixed size, so nothing has to be read from the file.
        w = 640;
        h = 480;
        scratch = 16 * 1024;
    } else if (!Bmp_Declared(*file, w, h, scratch)) {
        return 0;
    }
    if (w < 1 || h < 1 || w > kMaxMapSide || h > kMaxMapSide) return 0;
    return MapImage::MemoryNeeded(w, h) + scratch;
}

std::unique_ptr<MapImage> MapFile_Read(const std::string& path, int kind) {
    return MapFile_Read(path, kind, nullptr);
}

std::unique_ptr<MapImage> MapFile_Read(const std::string& path, int kind,
                                       common::Progress* progress) {
    // A kind given by the caller is not compared with the content here; the reader of that kind
    // gets the file as it is.
    if (kind == kMapFileUnknown) kind = MapFile_Sniff(path);
    auto file = common::BufferedFile::Open(path, common::BufferedFile::kRead);
    if (!file) return nullptr;
    // What a save killed in this folder left behind goes now.
    common::RemoveStaleSaveFiles(common::FolderOf(path));
    std::unique_ptr<MapImage> map;
    switch (kind) {
        case kMapFileO3m: map = O3m_Read(*file, progress); break;
        case kMapFileImg: map = Img_Read(*file, progress); break;
        case kMapFileBmp: map = Bmp_Read(*file, progress); break;
        default: return nullptr;
    }
    if (!map) return nullptr;
    // A map whose counts cannot be applied is dropped, so a caller does not get one with a palette
    // that disagrees with its pixels.
    if (kind != kMapFileO3m && !map->RecountColours()) return nullptr;
    return map;
}

bool MapFile_Copy(const std::string& from, int fromKind, const std::string& to, int toKind,
                  std::optional<geo::MapProjection>& projection,
                  const std::function<void(const std::optional<geo::MapProjection>&)>& known) {
    using namespace detail;
    const bool toBmp = fromKind == kMapFileO3m && toKind == kMapFileBmp;
    const bool toO3m = fromKind == kMapFileBmp && toKind == kMapFileO3m;
    if (!toBmp && !toO3m) return false;
    auto file = common::BufferedFile::Open(from, common::BufferedFile::kRead, 512);
    if (!file) return false;
    // What a save killed in this folder left behind goes now, as when a map is read.
    common::RemoveStaleSaveFiles(common::FolderOf(from));
    MapFileParts parts;
    // The source is parsed before the save begins, so a refused file leaves the target untouched.
    if (!(toBmp ? O3m_ReadParts(*file, parts) : Bmp_ReadParts(*file, parts))) return false;
    // The stored rows as the map would store them again: 0 beyond the picture.
    const uint32_t rowBytes = Dib_RowBytes(8, parts.width);
    const size_t used = size_t(parts.width);
    // Each call moves the position of `file`, possibly on the pipeline's thread, so nothing else
    // may read from `file` while rows are being copied.
    StoredRows image = [&](int first, int count, uint8_t* out) {
        // A width of 10 gives rows of 12 bytes: stored row 5 starts 60 bytes after rowsAt, and its
        // bytes 10 and 11 are cleared below.
        const int64_t at = parts.rowsAt + int64_t(first) * rowBytes;
        if (file->Seek(at, 0) != at || !ReadExact(*file, out, int64_t(count) * rowBytes)) return false;
        for (int k = 0; k < count; ++k)
            std::memset(out + size_t(rowBytes) * size_t(k) + used, 0, rowBytes - used);
        return true;
    };
    auto save = common::SafeSave::Begin(to, "DS");
    if (!save) return false;
    // The caller may hear of the projection and still get false, since the rows can fail
    // afterwards. `projection` itself is set only after the commit.
    if (known) known(parts.projection);
    const bool ok = toBmp ? Bmp_WriteParts(save->File(), parts.width, parts.height, parts.palette, image)
                          : O3m_WriteParts(save->File(), parts.width, parts.height, parts.palette,
                                           nullptr, image, {});  // a bitmap brings no mask
    if (!ok) {
        save->Abandon();
        return false;
    }
    if (!save->Commit()) return false;
    projection = parts.projection;
    return true;
}

bool MapFile_Write(const MapImage& image, const std::string& path, int kind) {
    if (kind != kMapFileO3m && kind != kMapFileBmp && kind != kMapFilePng) return false;
    if (image.IsInvalid()) return false;
    auto save = common::SafeSave::Begin(path, "DS");
    if (!save) return false;
    bool ok = kind == kMapFileO3m   ? O3m_Write(image, save->File())
              : kind == kMapFileBmp ? Bmp_Write(image, save->File())
                                    : WritePng(image, save->File());
    // Once begun, the save ends in Abandon or Commit on each path, and the result of Commit is the
    // result of the whole write.
    if (!ok) {
        save->Abandon();
        return false;
    }
    return save->Commit();
}

// IMG is recognised here although MapFile_Write refuses that kind, so a result other than 0 does
// not mean the file can be written.
int MapFile_KindForExtension(std::string_view path) {
    std::string_view ext = common::FindExtension(path);
    if (EqualsNoCase(ext, "O3M")) return kMapFileO3m;
    if (EqualsNoCase(ext, "IMG")) return kMapFileImg;
    if (EqualsNoCase(ext, "BMP") || EqualsNoCase(ext, "DIB")) return kMapFileBmp;
    if (EqualsNoCase(ext, "PNG")) return kMapFilePng;
    return kMapFileUnknown;
}

// An unlisted kind gives an empty text and not null, so the result can be printed without a check.
const char* MapFile_KindName(int kind) {
    switch (kind) {
        case kMapFileO3m: return "o3m";
        case kMapFileImg: return "img";
        case kMapFileBmp: return "bmp";
        case kMapFilePng: return "png";
        default: return "";
    }
}

}  // namespace orva::map
