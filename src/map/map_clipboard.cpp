/*
 * Moves rectangles of map pixels between the document, packed DIB blocks and the canvas's floating
 * selection. Copying renumbers document indices to a compact run from 0. Pasting goes the other
 * way: ReadClipboard checks the blocks, the palettes are merged, and a lookup turns each incoming
 * index into a document index. A paste leaves the bitmap without a place, so MapClip_SetRect has
 * to give it one before a drop, while MapClip_Lift sets bitmap and rectangle together.
 */
#include "map/map_clipboard.h"

#include <cstring>

#include "map/floating_selection.h"
#include "map/packed_dib.h"
#include "map/palette_block.h"

namespace orva::map {

// None and NoTarget both give 0, so a zero id does not by itself mean that the paste worked.
int PasteError_MessageId(PasteError error) {
    switch (error) {
        case PasteError::CorruptBitmap: return kMsgCorruptBitmap;
        case PasteError::TooManyColours: return kMsgTooManyColours;
        case PasteError::PaletteFull: return kMsgPaletteFull;
        default: return 0;
    }
}

std::optional<MapClipBlocks> MapClip_Copy(const MapImage& map, const QRect& rect) {
    // Clipping comes first because the loops below index scan lines without a range check of their
    // own.
    const QRect r = rect.normalized() & map.Bounds();
    if (r.isEmpty()) return std::nullopt;
    Histogram hist{};
    CountColours(map.Image(), r, hist, true);
    int compact[kPaletteSize];
    std::vector<int> used;
    for (int i = 0; i < kPaletteSize; ++i) {
        // An unused index gets the number the next used one will take, but no pixel of r holds it,
        // so that value is not read. With only 3 and 7 in use, compact[3] is 0 and compact[7] is
        // 1.
        compact[i] = int(used.size());
        if (hist[size_t(i)] > 0) used.push_back(i);
    }
    const int n = int(used.size());
    const int w = r.width(), h = r.height();
    const uint32_t rowBytes = Dib_RowBytes(8, w);
    MapClipBlocks out;
    // Header, four bytes a colour, then the padded rows. The zero fill leaves the fourth byte of
    // each table entry and the row padding clear.
    out.dib.assign(DibHeader::kBytes + size_t(n) * 4 + size_t(rowBytes) * size_t(h), 0);
    DibHeader header;
    header.width = w;
    header.height = h;
    header.bitCount = 8;
    header.sizeImage = rowBytes * uint32_t(h);
    header.clrUsed = header.clrImportant = uint32_t(n);
    header.Store(out.dib.data());
    const DocPalette& pal = map.Palette();
    uint8_t* table = out.dib.data() + DibHeader::kBytes;
    DocPalette scratch;
    for (int k = 0; k < n; ++k) {
        const ColourEntry& e = pal.Entry(used[size_t(k)]);
        table[4 * k] = e.blue;
        table[4 * k + 1] = e.green;
        table[4 * k + 2] = e.red;
        // Entry k here and entry k of the DIB table are the same colour, so a pixel value means
        // the same in both blocks.
        scratch.CopyEntry(k, e);
    }
    uint8_t* bits = table + size_t(n) * 4;
    for (int y = 0; y < h; ++y) {
        const uchar* src = map.Image().constScanLine(r.top() + y) + r.left();
        uint8_t* dst = bits + size_t(h - 1 - y) * rowBytes;  // rows bottom-up
        for (int x = 0; x < w; ++x) dst[x] = uint8_t(compact[src[x]]);
    }
    out.palette = PaletteBlock_Write(scratch, n);
    if (out.palette.empty()) return std::nullopt;
    return out;
}

namespace {

// Reads the DIB into an 8-bit plane of its own values and the incoming colours; every size is
// checked against the block first.
PasteError ReadClipboard(const uint8_t* dib, size_t dibSize, const uint8_t* palBlock,
                         size_t palSize, QImage& values, std::unique_ptr<DocPalette>& incoming,
                         int& colourCount) {
    if (!dib || dibSize < DibHeader::kBytes) return PasteError::CorruptBitmap;
    DibHeader h = DibHeader::Parse(dib);
    // No map is larger than 9999 x 9999, so no bitmap for one can be.
    if (h.width <= 0 || h.height <= 0 || h.width > kMaxMapSide || h.height > kMaxMapSide ||
        h.size != DibHeader::kBytes)
        return PasteError::CorruptBitmap;
    const bool haveBlock = palBlock && palSize > 0;
    // A zero clrUsed means the full table of the depth, 256 entries at 8 bits. Deeper bitmaps then
    // count 0 and, without a palette block, end as TooManyColours.
    const uint64_t tableCount = h.clrUsed ? h.clrUsed : (h.bitCount <= 8 ? 1u << h.bitCount : 0u);
    if (haveBlock) {
        incoming = PaletteBlock_Read(palBlock, palSize);
        if (!incoming) return PasteError::CorruptBitmap;
        colourCount = PaletteBlock_Count(palBlock, palSize);
    } else if (tableCount < 1 || tableCount > 256) {
        return PasteError::TooManyColours;
    }
    if (h.bitCount != 8 || h.compression != 0 || h.planes != 1 || tableCount > 256)
        return PasteError::CorruptBitmap;
    const uint64_t rowBytes = (uint64_t(h.width) + 3) & ~uint64_t(3);
    const uint64_t bitsOffset = DibHeader::kBytes + tableCount * 4;
    // The table has at most 256 entries here, so the offset cannot overflow, and testing it first
    // keeps the subtraction from wrapping below zero.
    if (bitsOffset > dibSize || rowBytes * uint64_t(h.height) > dibSize - bitsOffset)
        return PasteError::CorruptBitmap;
    values = QImage(h.width, h.height, QImage::Format_Grayscale8);
    if (values.isNull()) return PasteError::CorruptBitmap;
    std::array<bool, 256> occurs{};
    const uint8_t* bits = dib + bitsOffset;
    for (int y = 0; y < h.height; ++y) {
        const uint8_t* src = bits + size_t(h.height - 1 - y) * rowBytes;
        std::memcpy(values.scanLine(y), src, size_t(h.width));
        for (int x = 0; x < h.width; ++x) occurs[src[x]] = true;
    }
    if (!haveBlock) {
        colourCount = int(tableCount);
        incoming = std::make_unique<DocPalette>();
        const uint8_t* table = dib + DibHeader::kBytes;
        // Only values that the pixels use become incoming colours, so unused table entries are not
        // merged into the document. The table stores blue, green, red, hence the reversed offsets.
        for (int i = 0; i < colourCount; ++i)
            if (occurs[size_t(i)])
                incoming->SetRgb(i, std::string_view(), table[4 * i + 2], table[4 * i + 1],
                                 table[4 * i]);
    }
    // A pixel naming no incoming colour has nothing to become.
    for (int i = colourCount; i < 256; ++i)
        if (occurs[size_t(i)]) return PasteError::CorruptBitmap;
    return PasteError::None;
}

}  // namespace

PasteError MapClip_Paste(Canvas& canvas, const uint8_t* dib, size_t dibSize,
                         const uint8_t* palBlock, size_t palSize) {
    MapImage* map = canvas.TargetImage();
    if (!map) return PasteError::NoTarget;
    // The commit comes before the blocks are read, so it stands even when the paste then fails.
    canvas.Commit();
    QImage values;
    std::unique_ptr<DocPalette> incoming;
    int count = 0;
    PasteError err = ReadClipboard(dib, dibSize, palBlock, palSize, values, incoming, count);
    if (err != PasteError::None) return err;
    DocPalette& doc = map->Palette();
    // The result is a palette of its own; doc takes it over only after every incoming colour has
    // been found in it.
    std::unique_ptr<DocPalette> merged = DocPalette::MergeColours(doc, *incoming);
    if (!merged) {
        PaletteChanged::Broadcast(doc, 0, kPaletteReload | kPaletteColours);
        return PasteError::PaletteFull;
    }
    // If incoming entry 0 is found at document entry 12, map8[0] is 12 and each pixel of value 0
    // becomes 12 in the loop below. Free entries keep 0.
    uint8_t map8[256] = {};
    for (int i = 0; i < count && i < 256; ++i) {
        if (incoming->Entry(i).IsFree()) continue;
        int j = merged->Find(incoming->Entry(i));
        if (j < 0) {
            PaletteChanged::Broadcast(doc, 0, kPaletteReload | kPaletteColours);
            return PasteError::PaletteFull;
        }
        map8[i] = uint8_t(j);
    }
    for (int y = 0; y < values.height(); ++y) {
        uchar* row = values.scanLine(y);
        for (int x = 0; x < values.width(); ++x) row[x] = map8[row[x]];
    }
    // Names and colours only: the counts stay those of the image.
    doc.CopyFrom(*merged);
    canvas.Floating().Set(std::move(values));
    PaletteChanged::Broadcast(doc, 0, kPaletteReload | kPaletteColours);
    return PasteError::None;
}

bool MapClip_Lift(Canvas& canvas, const QRect& rect) {
    MapImage* map = canvas.TargetImage();
    if (!map) return false;
    canvas.Commit();
    const QRect r = rect.normalized() & map->Bounds();
    if (r.isEmpty()) return false;
    // A deep copy: the pixels stay in the map, and painting there later does not change the lifted
    // bitmap.
    QImage bits = map->Image().copy(r);
    if (bits.isNull()) return false;
    canvas.Floating().Set(std::move(bits));
    canvas.Floating().SetRect(r);
    return true;
}

void MapClip_Drop(Canvas& canvas) {
    MapImage* map = canvas.TargetImage();
    FloatingSelection& f = canvas.Floating();
    if (!map || !f.IsFloating()) return;
    // The size comes from the bitmap and not from the stored rectangle, so the row and column
    // offsets below stay inside the bitmap.
    const QRect place(f.GetRect().topLeft(), f.Bits().size());
    const QRect r = place & map->Bounds();
    if (r.isEmpty()) return;
    const PaintingState& s = canvas.State();
    canvas.PrepareDirectAccess();
    if (s.paintToImage) {
        // A bitmap placed at x = -3 is clipped to start at 0, so each of its rows is read from
        // byte 3 on.
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(map->Image().scanLine(y) + r.left(),
                        f.Bits().constScanLine(y - place.top()) + (r.left() - place.left()),
                        size_t(r.width()));
        canvas.NoteImageChanged();
    }
    canvas.AddBounds(r);
    // Independent of paintToImage: the rectangle can be marked on the mask while the image stays
    // as it is.
    if (s.maskMode != 0) {
        // The mode's own sense: set bits in +1, clear them in -1.
        canvas.MaskPatBlt(r, s.maskMode > 0 ? MaskRop::Set : MaskRop::Clear);
    }
    canvas.UpdateColourCounts();
}

// Only the top left corner of the rectangle is used, since the size is that of the bitmap. Without
// a bitmap a non-empty rectangle changes nothing.
void MapClip_SetRect(Canvas& canvas, const std::optional<QRect>& rect) {
    if (!rect || rect->isEmpty()) {
        canvas.Floating().SetRect(QRect());
        return;
    }
    if (canvas.Floating().HasBitmap())
        canvas.Floating().SetRect(QRect(rect->normalized().topLeft(), canvas.Floating().Bits().size()));
}

QRect MapClip_GetRect(Canvas& canvas) { return canvas.Floating().GetRect(); }

bool MapClip_IsFloating(Canvas& canvas) { return canvas.Floating().IsFloating(); }

}  // namespace orva::map
