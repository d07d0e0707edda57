/*
 * Draws with Qt onto two planes of a target map, an 8-bit image of palette indices and a 1-bit
 * mask, and keeps a copy of both for a single undo step. Drawing calls write the planes and record
 * the touched area in bounds_; CollectBounds passes it on to pending_, which Flush reports to the
 * target, and undoArea_, which Commit and UndoRedo work on. SetTarget must succeed first, and
 * BeginDrawing and EndDrawing enclose a pass. Colour counts in the palette are kept up to date
 * from the difference between image and undo copy. Open painters must be ended before the planes
 * are accessed directly.
 */
#include "map/canvas.h"

#include <algorithm>
#include <cstring>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygon>
#include <QTimer>

#include "map/floating_selection.h"

namespace orva::map {
namespace {

// Bit x of a mono row (bit 7 of byte 0 is pixel 0).
inline bool MonoBit(const uchar* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Example: from 2 to 5 gives 0x3F & 0xF8 = 0x38, the third, fourth and fifth pixels from the left.
// The cast drops what the left shift pushes above the byte.
inline uchar EdgeMask(int from, int to) {  // bits [from, to) of one byte, 0 <= from < to <= 8
    return uchar((0xFF >> from) & (0xFF << (8 - to)));
}

// Applies op(dstByte, srcByte, bitsMask) over pixels [x0, x1) of two mono rows.
template <class Op>
void MonoRange(uchar* a, uchar* b, int x0, int x1, Op op) {
    // An empty range must leave here, since x1 - 1 below would otherwise point before x0. Without
    // a second row, op gets the destination byte as its source too.
    if (x0 >= x1) return;
    int b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
    if (b0 == b1) {
        // The end is taken from x1 - 1 and raised by one, so a range that ends on a byte border
        // gives 8 and not 0.
        op(a[b0], b ? b[b0] : a[b0], EdgeMask(x0 & 7, ((x1 - 1) & 7) + 1));
        return;
    }
    // Example: pixels 5 to 17 (x0 = 5, x1 = 18) give mask 0x07 on byte 0, 0xFF on byte 1 and 0xC0
    // on byte 2.
    op(a[b0], b ? b[b0] : a[b0], EdgeMask(x0 & 7, 8));
    for (int i = b0 + 1; i < b1; ++i) op(a[i], b ? b[i] : a[i], uchar(0xFF));
    op(a[b1], b ? b[b1] : a[b1], EdgeMask(0, ((x1 - 1) & 7) + 1));
}

// Returns the 8x8 cell of a brush style, built on first use and then kept, so the reference stays
// valid. Bit x of a row counts from the low end here, the reverse of the mono mask order.
const FillPattern8& PatternOf(Qt::BrushStyle style) {
    static FillPattern8 cache[Qt::DiagCrossPattern + 1];
    static bool made[Qt::DiagCrossPattern + 1] = {};
    int s = int(style);
    // Styles beyond the plain patterns, such as gradients and textures, have no slot in the table
    // and count as solid.
    if (s < 0 || s > int(Qt::DiagCrossPattern)) return kSolidPattern8;
    if (!made[s]) {
        // The raster painter's own hatch cell, so fills match the shapes' hatching.
        QImage cell(8, 8, QImage::Format_Grayscale8);
        // A new QImage has undefined contents, and pixels the hatch leaves out are not written by
        // the painter, so they must be zero beforehand.
        cell.fill(0);
        {
            // The inner block ends the painter before the cell is read back.
            QPainter p(&cell);
            p.setPen(Qt::NoPen);
            p.setBrush(QBrush(QColor(255, 255, 255), style));
            p.drawRect(0, 0, 8, 8);
        }
        for (int y = 0; y < 8; ++y) {
            uint8_t bits = 0;
            for (int x = 0; x < 8; ++x)
                if (cell.constScanLine(y)[x]) bits = uint8_t(bits | (1 << x));
            cache[s][size_t(y)] = bits;
        }
        made[s] = true;
    }
    return cache[s];
}

// Each point counts as a 1x1 rectangle, so a level line still has a box with area: (2,3) and (7,3)
// give 6 by 1. No points give an empty box.
QRect PointsBox(const QPoint* points, int count) {
    QRect box;
    for (int i = 0; i < count; ++i) box |= QRect(points[i], QSize(1, 1));
    return box;
}

}  // namespace

Canvas::Canvas() : floating_(std::make_unique<FloatingSelection>()) {
    // Pixels are palette indices, so smoothed glyph edges would write in-between values that are
    // unrelated colours.
    font_.setStyleStrategy(QFont::NoAntialias);
}

Canvas::~Canvas() = default;

// Selecting the current target again changes nothing and keeps its undo state. On failure the
// previous target has already been released and the canvas is left without one.
bool Canvas::SetTarget(DrawingTarget* target) {
    if (target == target_) return true;
    ++actionSerial_;
    // The old map must get its colour counts settled while its undo copy still exists.
    ReleaseTarget();
    if (!target) return true;
    MapImage& map = target->TargetImage();
    if (map.IsInvalid() || map.Image().format() != QImage::Format_Grayscale8 ||
        map.Mask().format() != QImage::Format_Mono)
        return false;
    // Deep copies are needed: the undo planes must keep the old pixels while the map's own are
    // painted over. A null copy means the allocation failed.
    undoImage_ = map.Image().copy();
    undoMask_ = map.Mask().copy();
    if (undoImage_.isNull() || undoMask_.isNull()) {
        undoImage_ = QImage();
        undoMask_ = QImage();
        return false;
    }
    target_ = target;
    image_ = &map;
    addedColours_.clear();
    bounds_ = undoArea_ = pending_ = QRect();
    redo_ = imageChanged_ = false;
    // Image and undo copy are equal at this point, so a zero difference is the correct starting
    // state for the counts.
    applied_.fill(0);
    appliedValid_ = true;
    floating_->End();
    return true;
}

// Painters go first because they hold the planes of the map that is being let go. Clearing pass_
// makes a later EndDrawing return without touching anything.
void Canvas::ReleaseTarget() {
    EndPainters();
    if (image_) {
        // The counts must not be left behind the pixels when the map goes its own way.
        CollectBounds();
        UpdateColourCounts();
    }
    if (timer_) timer_->stop();
    floating_->End();
    undoImage_ = QImage();
    undoMask_ = QImage();
    target_ = nullptr;
    image_ = nullptr;
    addedColours_.clear();
    bounds_ = undoArea_ = pending_ = QRect();
    redo_ = imageChanged_ = pass_ = false;
}

// --- Passes ---

bool Canvas::BeginDrawing() {
    if (!image_) return false;
    // With image painting off and mask mode 0 no plane would be written, so no pass is started.
    if (!state_.paintToImage && state_.maskMode == 0) return false;
    // After an undo the copy holds the undone pixels. Drawing on top would mix them with the new
    // action, so the present state becomes the new base and the redo is given up.
    if (redo_) Commit();
    saved_ = {pen_, brush_, font_, textColour_, clip_, position_};
    // Changes made before the pass are moved into the undo area first, then dropped from pending_,
    // so Flush reports only what comes from here on.
    CollectBounds();
    pending_ = QRect();
    pass_ = true;
    return true;
}

// Can run many times in a pass: it empties pending_ but leaves undoArea_ growing, so one undo
// still covers the whole action.
void Canvas::Flush() {
    if (!image_) return;
    EndPainters();
    CollectBounds();
    if (pending_.isEmpty()) return;
    // Masked pixels are put back before the target is told, so it does not get to show paint in
    // protected places.
    if (state_.useMask) ProtectMasked(pending_);
    QRect area = pending_;
    // Cleared ahead of the callbacks, so that a nested Flush from one of them would find nothing
    // left to report.
    pending_ = QRect();
    target_->ImageChanged(area);
    target_->MarkModified();
}

// Stops the timer, reports the rest of the changes and puts back the tools saved by BeginDrawing.
// The settings in state_ are not among them and stay as they are.
void Canvas::EndDrawing() {
    if (!image_ || !pass_) return;
    if (timer_) timer_->stop();
    Flush();
    const SavedTools& s = saved_;
    pen_ = s.pen;
    brush_ = s.brush;
    font_ = s.font;
    textColour_ = s.textColour;
    clip_ = s.clip;
    // Painters compare the clip by serial and not by region, so each assignment to clip_ needs a
    // new number.
    ++clipSerial_;
    position_ = s.position;
    pass_ = false;
}

// Lets a long pass show its progress through repeated flushes. The timer needs an application
// object, and calling this again restarts it with the new interval.
void Canvas::StartFlushTimer(int milliseconds) {
    if (!image_ || !pass_ || !QCoreApplication::instance()) return;
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        // The canvas owns the timer, so the captured pointer does not outlive it. A tick outside a
        // pass stops the timer.
        QObject::connect(timer_.get(), &QTimer::timeout, [this] {
            if (pass_) Flush();
            else timer_->stop();
        });
    }
    // An interval of 0 would fire on every turn of the event loop, hence at least 1.
    timer_->start(std::max(1, milliseconds));
}

void Canvas::AddBounds(const QRect& rect) {
    if (image_) bounds_ |= rect.normalized() & image_->Bounds();
}

// Moves bounds_ into both areas and empties it, so calling this twice in a row is harmless. Code
// that reads pending_ or undoArea_ must call it first.
void Canvas::CollectBounds() {
    if (!image_) return;
    QRect b = bounds_ & image_->Bounds();
    bounds_ = QRect();
    if (b.isEmpty()) return;
    pending_ |= b;
    undoArea_ |= b;
}

// Restores pixels whose mask bit is set from the undo copy, that is, as they were at the last
// commit. The area must lie inside the image, which CollectBounds ensures for pending_.
void Canvas::ProtectMasked(const QRect& area) {
    QImage& img = image_->Image();
    const QImage& mask = image_->Mask();
    const int x0 = area.left(), x1 = area.right();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* m = mask.constScanLine(y);
        uchar* dst = img.scanLine(y);
        const uchar* src = undoImage_.constScanLine(y);
        for (int bx = x0 >> 3; bx <= (x1 >> 3); ++bx) {
            uchar bits = m[bx];
            if (!bits) continue;  // most mask bytes are clear
            for (int k = 0; k < 8; ++k) {
                int x = bx * 8 + k;
                // The first and last mask bytes can reach beyond the area. For columns 10 to 13,
                // byte 1 covers 8 to 15 and only the middle four may be touched.
                if (x < x0 || x > x1 || !((bits >> (7 - k)) & 1)) continue;
                dst[x] = src[x];
            }
        }
    }
}

// --- Undo ---

void Canvas::UpdateColourCounts() {
    if (!image_) return;
    CollectBounds();
    // Drawing on the mask alone does not set the flag, as the counts depend on image pixels only.
    if (!imageChanged_) return;
    imageChanged_ = false;
    if (undoArea_.isEmpty()) return;
    const int64_t total = int64_t(image_->Width()) * image_->Height();
    const int64_t area = int64_t(undoArea_.width()) * undoArea_.height();
    // From half of the map upwards a full recount is used. On a 100 by 100 map an area of 100 by
    // 50 gives 5000 * 2 >= 10000 and takes this way. The stored difference is not worked out then
    // and so is marked stale.
    if (area * 2 >= total) {
        image_->RecountColours();
        appliedValid_ = false;
        return;
    }
    // Difference of the image against its undo copy over U: only differing pixels count.
    Histogram diff{};
    const QImage& img = image_->Image();
    for (int y = undoArea_.top(); y <= undoArea_.bottom(); ++y) {
        const uchar* a = img.constScanLine(y);
        const uchar* b = undoImage_.constScanLine(y);
        for (int x = undoArea_.left(); x <= undoArea_.right(); ++x)
            if (a[x] != b[x]) {
                // Entries are signed: a pixel that went from index 5 to 9 adds one to diff[9] and
                // takes one from diff[5].
                ++diff[a[x]];
                --diff[b[x]];
            }
    }
    // With a stale difference there is nothing to subtract from, so the palette is recounted once.
    // Storing diff lets the next call work by differences again.
    if (!appliedValid_) {
        image_->RecountColours();
        applied_ = diff;
        appliedValid_ = true;
        return;
    }
    Histogram change;
    // applied_ is what the palette already includes, so only the rest is passed on. If index 9
    // stood at +10 and now stands at +14, the palette gets +4.
    for (int i = 0; i < kPaletteSize; ++i) change[size_t(i)] = diff[size_t(i)] - applied_[size_t(i)];
    applied_ = diff;
    if (!image_->Palette().ApplyCounts(change, true, total)) {
        // Counts that do not add up are rebuilt rather than left wrong.
        image_->RecountColours();
    }
}

bool Canvas::MoveColour(MapImage& map, int from, int to,
                        std::array<uint8_t, kPaletteSize>* remapOut) {
    std::array<uint8_t, kPaletteSize> remap;
    // Any map can be renumbered, but the steps for undo, floating selection and notification apply
    // only when it is the one being drawn on.
    const bool target = image_ == &map;
    if (target) {
        // The counts are kept by index: bring them up to date before the indices move.
        EndPainters();
        UpdateColourCounts();
    }
    if (!map.Palette().MoveEntry(from, to, remap)) return false;
    if (remapOut) *remapOut = remap;
    // remapOut has been filled by now, so the caller gets a valid table even when nothing moves.
    if (from == to) return true;
    RemapIndexImage(map.Image(), remap);
    if (!target) return true;
    // The undo copy is renumbered as a whole, or an undo would bring back indices that now mean
    // other colours. The floating bitmap follows for the same reason.
    RemapIndexImage(undoImage_, remap);
    if (floating_->HasBitmap()) RemapIndexImage(floating_->MutableBits(), remap);
    // The stored difference moves with its indices: if remap[3] is 7, the value of slot 3 goes to
    // slot 7. This keeps it matched to the two renumbered images.
    Histogram moved{};
    for (int i = 0; i < kPaletteSize; ++i) moved[remap[size_t(i)]] = applied_[size_t(i)];
    applied_ = moved;
    for (auto& added : addedColours_) added.first = remap[size_t(added.first)];
    target_->ImageChanged(image_->Bounds());
    target_->MarkModified();
    return true;
}

// Makes the present pixels the new undo base, after which there is nothing to undo. The serial
// goes up even without a target.
void Canvas::Commit() {
    ++actionSerial_;
    if (!image_) return;
    EndPainters();
    CollectBounds();
    // Must come before the copying below: it compares the image with the undo copy, which would be
    // equal afterwards.
    UpdateColourCounts();
    const QRect u = undoArea_;
    if (!u.isEmpty()) {
        const QImage& img = image_->Image();
        const QImage& mask = image_->Mask();
        for (int y = u.top(); y <= u.bottom(); ++y) {
            // Only the changed area is copied, as the planes are kept equal elsewhere by earlier
            // commits.
            std::memcpy(undoImage_.scanLine(y) + u.left(), img.constScanLine(y) + u.left(),
                        size_t(u.width()));
            // The area can start or end inside a mask byte, so bits outside it are kept from the
            // old copy. The cast is only for the shared signature; this op does not write its
            // source.
            MonoRange(undoMask_.scanLine(y), const_cast<uchar*>(mask.constScanLine(y)), u.left(),
                      u.left() + u.width(), [](uchar& d, uchar s, uchar m) {
                          d = uchar((d & ~m) | (s & m));
                      });
        }
    }
    undoArea_ = pending_ = QRect();
    redo_ = false;
    applied_.fill(0);
    appliedValid_ = true;
    addedColours_.clear();  // an undone action's colours stay freed, a done one's stay
    floating_->End();
}

// Remembers entries an action added, with their contents, so that undo can clear them and redo can
// fill them again. It reads undoArea_ without collecting, so the drawing must have been flushed or
// collected before.
void Canvas::NoteAddedColours(const std::vector<int>& indices) {
    if (!image_ || undoArea_.isEmpty() || redo_) return;
    const DocPalette& palette = image_->Palette();
    for (int slot : indices)
        if (slot >= 0 && slot < kPaletteSize && !palette.IsFree(slot))
            addedColours_.emplace_back(slot, palette.Entry(slot));
}

// Needs a target and colour counts that already match the swapped pixels, since an entry is
// cleared only at count zero.
bool Canvas::SwapAddedColours(bool undone) {
    DocPalette& palette = image_->Palette();
    bool changed = false;
    for (const auto& [slot, entry] : addedColours_) {
        // Only an unused entry still as the action made it goes, and only a nameless one is
        // filled again (the redone pixels already count in it).
        if (undone && palette.GetCount(slot) == 0 && palette.GetName(slot) &&
            *palette.GetName(slot) == entry.name && palette.GetColour(slot) == entry.Rgb())
            changed |= palette.ClearEntry(slot);
        else if (!undone && !palette.GetName(slot))
            changed |= palette.CopyEntry(slot, entry);
    }
    // Without a real change the stamp stays and no listener is made to reload.
    if (!changed) return false;
    ++palette.stamp;
    PaletteChanged::Broadcast(palette, 0, kPaletteReload | kPaletteColours);
    return true;
}

// One routine serves both ways: it exchanges the area with the undo copy, so a second call brings
// the first state back.
void Canvas::UndoRedo() {
    if (!image_) return;
    EndPainters();
    CollectBounds();
    if (undoArea_.isEmpty()) return;
    // Settles applied_ as image minus undo copy before the swap, because the quick count update
    // below relies on it.
    UpdateColourCounts();
    const QRect u = undoArea_;
    QImage& img = image_->Image();
    QImage& mask = image_->Mask();
    for (int y = u.top(); y <= u.bottom(); ++y) {
        std::swap_ranges(img.scanLine(y) + u.left(), img.scanLine(y) + u.left() + u.width(),
                         undoImage_.scanLine(y) + u.left());
        MonoRange(mask.scanLine(y), undoMask_.scanLine(y), u.left(), u.left() + u.width(),
                  [](uchar& a, uchar& b, uchar m) {
                      // The old byte is saved because both sides are rewritten, and bits outside
                      // the mask stay on their own side.
                      uchar t = a;
                      a = uchar((a & ~m) | (b & m));
                      b = uchar((b & ~m) | (t & m));
                  });
    }
    const int64_t total = int64_t(image_->Width()) * image_->Height();
    if (int64_t(u.width()) * u.height() * 2 >= total || !appliedValid_) {
        image_->RecountColours();
        appliedValid_ = false;
    } else {
        Histogram back;
        // After the swap the difference has the opposite sign. If the action had added ten pixels
        // of index 9, the palette loses ten, and the image now has ten fewer than its copy, so the
        // same negated table serves both purposes.
        for (int i = 0; i < kPaletteSize; ++i) back[size_t(i)] = -applied_[size_t(i)];
        applied_ = back;
        if (!image_->Palette().ApplyCounts(back, true, total)) image_->RecountColours();
    }
    // Flipped before the palette step, where true means that the action has just been undone.
    redo_ = !redo_;
    // A palette that changed is a change of the whole map for its windows and lists.
    const bool palette = !addedColours_.empty() && SwapAddedColours(redo_);
    target_->ImageChanged(palette ? QRect() : u);
    target_->MarkModified();
}

// Takes pixels and mask of a rectangle back to the undo copy, which itself stays unchanged, so
// this cannot be redone. The rectangle goes into pending_ and the target is not notified here.
void Canvas::RevertRect(const QRect& rect) {
    if (!image_) return;
    EndPainters();
    CollectBounds();
    QRect r = rect.normalized() & image_->Bounds();
    if (r.isEmpty()) return;
    QImage& img = image_->Image();
    QImage& mask = image_->Mask();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        std::memcpy(img.scanLine(y) + r.left(), undoImage_.constScanLine(y) + r.left(),
                    size_t(r.width()));
        MonoRange(mask.scanLine(y), undoMask_.scanLine(y), r.left(), r.left() + r.width(),
                  [](uchar& d, uchar s, uchar m) { d = uchar((d & ~m) | (s & m)); });
    }
    bounds_ |= r;
    // Needed so that the next call does not return early and leave the counts at the discarded
    // pixels.
    imageChanged_ = true;
    UpdateColourCounts();
}

void Canvas::SetUndoArea(const QRect& rect) {
    if (!image_) return;
    // The counts are settled over the old area before it is replaced, as the difference is
    // measured only inside undoArea_.
    CollectBounds();
    UpdateColourCounts();
    undoArea_ = rect.normalized() & image_->Bounds();
    // Within a pass the next Flush reports the whole new area; outside one nothing is left
    // pending.
    pending_ = pass_ ? undoArea_ : QRect();
    // The counts now follow the image itself, not the undo copy of the old area.
    appliedValid_ = false;
}

const char* Canvas::UndoMenuText() const {
    if (!HasUndo()) return "Can't &Undo\tCtrl+Z";
    return IsRedo() ? "&Redo\tCtrl+Z" : "&Undo\tCtrl+Z";
}

// --- Tools ---

CanvasPen Canvas::CreatePen(Qt::PenStyle style, int width, int index) {
    CanvasPen pen;
    pen.style = style;
    // The limit of 64 also keeps the width inside its eight bits of the painter key. A null pen
    // has width 0.
    pen.width = style == Qt::NoPen ? 0 : std::clamp(width, 1, 64);
    // Indices wrap to one byte: 256 becomes 0 and -1 becomes 255.
    pen.index = index & 0xFF;
    return pen;
}

CanvasBrush Canvas::CreateBrush(Qt::BrushStyle style, int index) {
    CanvasBrush brush;
    // Gradient and texture styles become no brush at all, so every stored style has a slot in the
    // pattern table.
    brush.style = (style >= Qt::NoBrush && style <= Qt::DiagCrossPattern) ? style : Qt::NoBrush;
    brush.index = index & 0xFF;
    return brush;
}

// Returns the replaced tool, so the caller can select it again when done.
CanvasPen Canvas::SelectTools(const CanvasPen& pen) { return std::exchange(pen_, pen); }
CanvasBrush Canvas::SelectTools(const CanvasBrush& brush) { return std::exchange(brush_, brush); }

void Canvas::SelectStock(StockObject object) {
    if (object == StockObject::NullPen) pen_ = CanvasPen{};
    else brush_ = CanvasBrush{};
}

void Canvas::SetFont(const QFont& font) {
    font_ = font;
    // The flag is added to the font's other strategy bits instead of replacing them.
    font_.setStyleStrategy(QFont::StyleStrategy(font_.styleStrategy() | QFont::NoAntialias));
}

uint32_t Canvas::SetTextColour(int index) {
    uint32_t previous = kPaletteIndexColour | uint32_t(textColour_);
    textColour_ = index & 0xFF;
    return previous;
}

void Canvas::SetClip(const std::optional<QRegion>& region) {
    clip_ = region;
    ++clipSerial_;
}

// --- Painting ---

QRect Canvas::Grow(QRect r) const {
    // The margin is generous so that caps and joins stay inside: a pen of width 3 gives 4 pixels
    // on each side, a null pen gives 2. Normalising first allows lines drawn leftwards or upwards.
    const int g = std::max(pen_.width, 1) + 1;
    return r.normalized().adjusted(-g, -g, g, g);
}

// Font metrics need a QGuiApplication. With a core application, or none, the text methods return
// empty results instead.
bool Canvas::HaveFont() const { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

void Canvas::EndPainters() {
    for (PainterSlot& slot : painters_) {
        slot.painter.reset();
        // All bits set cannot equal a real key: text keys use bit 63 and the low byte, tool keys
        // stay below bit 48.
        slot.toolKey = ~uint64_t(0);
        slot.clipSerial = -1;
    }
}

// Plane 0 is the image and plane 1 the mask. Painters stay open between calls and get new tools
// only when the key changes, so a target must be set, and whoever touches the planes directly has
// to call EndPainters.
QPainter& Canvas::PainterFor(int plane, bool forText, const QRect* limit) {
    PainterSlot& slot = painters_[plane];
    const bool mask = plane == 1;
    if (!slot.painter) {
        slot.painter = std::make_unique<QPainter>(mask ? &image_->Mask() : &image_->Image());
        slot.painter->setRenderHint(QPainter::Antialiasing, false);
        slot.painter->setRenderHint(QPainter::TextAntialiasing, false);
        slot.painter->setBackgroundMode(Qt::TransparentMode);
        // Hatches are anchored to the map's origin and not to the shape, so neighbouring fills
        // join without a seam.
        slot.painter->setBrushOrigin(0, 0);
        slot.toolKey = ~uint64_t(0);
        slot.clipSerial = -1;
    }
    QPainter& p = *slot.painter;
    const int maskColour = state_.maskMode < 0 ? 0 : 255;
    // Each tool property has its own byte. A solid pen (1) of width 2 and index 5 without a brush
    // gives 0x050201 on the image plane.
    const uint64_t key = forText
        ? (uint64_t(1) << 63) | uint64_t(mask ? maskColour : textColour_)
        : uint64_t(pen_.style) | uint64_t(pen_.width) << 8 | uint64_t(pen_.index) << 16 |
              uint64_t(brush_.style) << 24 | uint64_t(brush_.index) << 32 |
              uint64_t(mask ? maskColour : 0) << 40;
    if (key != slot.toolKey) {
        slot.toolKey = key;
        QColor colour = mask ? QColor(maskColour, maskColour, maskColour) : QColor();
        if (forText) {
            if (!mask) colour = QColor(textColour_, textColour_, textColour_);
            p.setPen(QPen(colour));
            p.setBrush(Qt::NoBrush);
        } else {
            if (pen_.style == Qt::NoPen) {
                p.setPen(Qt::NoPen);
            } else {
                // A grey with three equal parts is stored in the greyscale image as exactly that
                // value, which is how an index gets through QPainter.
                const QColor c = mask ? colour : QColor(pen_.index, pen_.index, pen_.index);
                QPen pen(QBrush(c), pen_.width, pen_.style, Qt::FlatCap, Qt::RoundJoin);
                if (pen_.width <= 1) {
                    // The raster painter drops the end with the larger coordinate whichever
                    // way the line runs; both ends are drawn and Paint puts the end point back.
                    pen.setCosmetic(true);
                    pen.setCapStyle(Qt::SquareCap);
                }
                p.setPen(pen);
            }
            if (brush_.style == Qt::NoBrush) {
                p.setBrush(Qt::NoBrush);
            } else {
                const QColor b = mask ? colour : QColor(brush_.index, brush_.index, brush_.index);
                p.setBrush(QBrush(b, brush_.style));
            }
        }
    }
    // The font is not part of the key, so it is set on each text call.
    if (forText) p.setFont(font_);
    if (limit) {
        // Nothing lands outside the changed area the canvas records.
        if (clip_) p.setClipRegion(*clip_ & QRegion(*limit));
        else p.setClipRect(*limit);
        // The narrowed clip belongs to this call only. Resetting the serial makes the next call
        // without a limit install the full clip again.
        slot.clipSerial = -1;
    } else if (slot.clipSerial != clipSerial_) {
        if (clip_) p.setClipRegion(*clip_);
        else p.setClipping(false);
        slot.clipSerial = clipSerial_;
    }
    return p;
}

// Runs draw once for each active plane and records the grown bounds. With an end point and a pen
// of at most one pixel, the pixel there gets back its earlier value, so lines leave out their last
// point. The earlier callback paints the preceding segments first, so that their paint on that
// pixel counts as the value to keep.
template <class Draw>
void Canvas::Paint(const QRect& bounds, Draw&& draw, const QPoint* endPoint, bool limitClip,
                   const std::function<void(QPainter&)>& earlier) {
    if (!image_) return;
    const QRect limit = Grow(bounds) & image_->Bounds();
    if (limit.isEmpty()) return;
    const QRect* narrow = limitClip ? &limit : nullptr;
    const bool restoreEnd = endPoint && pen_.width <= 1 && image_->Bounds().contains(*endPoint);
    // The raster painter writes at once, so the end pixel can be read and put back directly.
    // Drawing the earlier segments twice changes nothing: the pen paints one value, no blend.
    if (state_.paintToImage) {
        QImage& img = image_->Image();
        QPainter& p = PainterFor(0, false, narrow);
        auto endPixel = [&]() -> uchar& {
            // Read through constScanLine because scanLine may detach the image from the data the
            // open painter is writing to.
            return const_cast<uchar*>(img.constScanLine(endPoint->y()))[endPoint->x()];
        };
        if (restoreEnd && earlier) earlier(p);
        const uchar before = restoreEnd ? endPixel() : 0;
        draw(p);
        if (restoreEnd) endPixel() = before;
        imageChanged_ = true;
    }
    if (state_.maskMode != 0) {
        QImage& mask = image_->Mask();
        QPainter& p = PainterFor(1, false, narrow);
        if (restoreEnd && earlier) earlier(p);
        const int before = restoreEnd ? GetMaskPixel(endPoint->x(), endPoint->y()) : 0;
        draw(p);
        if (restoreEnd) {
            uchar& b = const_cast<uchar*>(mask.constScanLine(endPoint->y()))[endPoint->x() >> 3];
            const uchar bit = uchar(0x80 >> (endPoint->x() & 7));
            // Only the one bit is restored; its seven neighbours in the byte may have just been
            // painted.
            b = before ? uchar(b | bit) : uchar(b & ~bit);
        }
    }
    if (state_.paintToImage || state_.maskMode != 0) AddBounds(limit);
}

void Canvas::MoveTo(int x, int y) { position_ = QPoint(x, y); }

void Canvas::LineTo(int x, int y) {
    const QPoint from = position_, to(x, y);
    position_ = to;
    // The position has moved even if nothing is drawn. In a chain of lines each joint is painted
    // as the start of the next one, while the final point stays out.
    if (pen_.style == Qt::NoPen || from == to) return;
    // Strokes keep within the pen's width of their points: no narrowing clip is needed.
    Paint(QRect(from, to), [&](QPainter& p) { p.drawLine(from, to); }, &to, false);
}

// Here right and bottom are corner coordinates on the outline, whereas FillRect takes a width and
// height.
void Canvas::Rectangle(int left, int top, int right, int bottom) {
    const QPoint corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    Polygon(corners, 4);
}

// Fills with the brush alone, without an outline and without a painter. Parts outside the map or
// the clip are cut off first.
void Canvas::FillRect(int left, int top, int width, int height) {
    if (!image_ || width <= 0 || height <= 0 || brush_.style == Qt::NoBrush) return;
    if (!state_.paintToImage && state_.maskMode == 0) return;
    const QRect r = QRect(left, top, width, height) & image_->Bounds();
    if (r.isEmpty()) return;
    // The planes are written directly: an open painter must not hold them, and a plane shared
    // with a copy is detached first.
    if (painters_[0].painter || painters_[1].painter) EndPainters();
    if (!clip_) {
        FillPlanes(r);
        return;
    }
    // The rectangles of a region do not overlap, so no pixel is filled twice.
    for (const QRect& c : *clip_) {
        const QRect part = r & c;
        if (!part.isEmpty()) FillPlanes(part);
    }
}

// Expects a non-empty rectangle inside the image and no open painters. Pixels the pattern leaves
// out keep their value on both planes.
void Canvas::FillPlanes(const QRect& r) {
    const FillPattern8& pattern = PatternOf(brush_.style);
    const int x0 = r.left(), x1 = r.left() + r.width();
    if (state_.paintToImage) {
        QImage& img = image_->Image();
        const uchar value = uchar(brush_.index);
        uchar* bits0 = img.bits();
        // bits() has detached the image once, so rows can be reached by stride without a check on
        // every scanLine call.
        const qsizetype stride = img.bytesPerLine();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uchar* row = bits0 + y * stride;
            const uint8_t bits = pattern[size_t(y & 7)];
            if (bits == 0xFF) {
                std::memset(row + x0, value, size_t(x1 - x0));
            } else {
                for (int x = x0; x < x1; ++x)
                    if ((bits >> (x & 7)) & 1) row[x] = value;
            }
        }
        imageChanged_ = true;
    }
    if (state_.maskMode != 0) {
        QImage& mask = image_->Mask();
        const bool set = state_.maskMode > 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uchar* row = mask.scanLine(y);
            const uint8_t bits = pattern[size_t(y & 7)];
            for (int x = x0; x < x1; ++x) {
                if (!((bits >> (x & 7)) & 1)) continue;
                // The pattern counts bits from the low end, the mask from the high end: x = 10
                // tests pattern bit 2 but writes 0x20 in mask byte 1.
                const uchar bit = uchar(0x80 >> (x & 7));
                row[x >> 3] = set ? uchar(row[x >> 3] | bit) : uchar(row[x >> 3] & ~bit);
            }
        }
    }
    AddBounds(r);
}

namespace {
// The outline runs on the edge pixels of rect; a fill alone covers rect exactly.
QRectF ShapeBox(const QRect& rect, bool outlined) {
    QRect r = rect.normalized();
    // For a width of 10 from 0, the outlined box runs from 0 to 9, so the stroke lies on pixels 0
    // and 9 and not on 10.
    return outlined ? QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1) : QRectF(r);
}
}  // namespace

void Canvas::RoundRect(const QRect& rect) {
    if (rect.isEmpty()) return;
    const bool outlined = pen_.style != Qt::NoPen;
    Paint(rect, [&](QPainter& p) { p.drawRoundedRect(ShapeBox(rect, outlined), 4, 4); });
}

void Canvas::Ellipse(const QRect& rect) {
    if (rect.isEmpty()) return;
    const bool outlined = pen_.style != Qt::NoPen;
    Paint(rect, [&](QPainter& p) { p.drawEllipse(ShapeBox(rect, outlined)); });
}

void Canvas::Polyline(const QPoint* points, int count, bool endPixel) {
    if (!points || count < 2 || pen_.style == Qt::NoPen) return;
    QPolygon poly(count);
    for (int i = 0; i < count; ++i) poly[i] = points[i];
    // A line leaves its end point out; the 1-pixel solid pen completes it on request.
    if (endPixel && pen_.style == Qt::SolidLine && pen_.width == 1)
        poly << QPoint(points[count - 1].x() + 1, points[count - 1].y());
    // The end point stays out unless an earlier segment paints it: a vertex on it always does,
    // a segment passing through it only the painter can tell.
    const QPoint end = poly.last();
    bool endIsVertex = false;
    // In a closed line the end is also the start and must stay painted, so no restoring is asked
    // for. With the added point, (0,0) to (5,0) ends at (6,0): pixel 6 is put back and 5 stays
    // drawn.
    for (qsizetype i = 0; i + 1 < poly.size(); ++i) endIsVertex |= poly[i] == end;
    const QPolygon head = poly.mid(0, poly.size() - 1);
    const QRect reach = PointsBox(head.constData(), int(head.size())).adjusted(-1, -1, 1, 1);
    std::function<void(QPainter&)> earlier;
    // Painting the head twice is only worthwhile if it can reach the end pixel, which the box
    // widened by one pixel decides. The lambda refers to locals, which is fine because Paint runs
    // it before returning.
    if (head.size() >= 2 && reach.contains(end))
        earlier = [&](QPainter& p) { p.drawPolyline(head); };
    Paint(PointsBox(poly.constData(), int(poly.size())), [&](QPainter& p) { p.drawPolyline(poly); },
          endIsVertex ? nullptr : &end, false, earlier);
}

void Canvas::Polygon(const QPoint* points, int count) {
    if (!points || count < 2) return;
    if (pen_.style == Qt::NoPen && brush_.style == Qt::NoBrush) return;
    QPolygon poly(count);
    for (int i = 0; i < count; ++i) poly[i] = points[i];
    // The outline closes on itself, so there is no end point to leave out. Areas that the polygon
    // covers twice stay unfilled under the odd-even rule.
    Paint(PointsBox(points, count), [&](QPainter& p) { p.drawPolygon(poly, Qt::OddEvenFill); });
}

// Returns the height drawn on the image plane, and 0 if only the mask is painted or the text lies
// wholly outside the map.
int Canvas::DrawText(std::string_view text, const QRect& rect, int flags) {
    if (!image_ || !HaveFont() || text.empty()) return 0;
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QRect box = QFontMetrics(font_).boundingRect(rect, flags, s);
    // Italic and overhanging glyphs may reach past the reported box.
    const int margin = QFontMetrics(font_).height() / 2 + 2;
    // The same limit serves as clip and as recorded area, so no glyph pixel can escape undo. A
    // font height of 12 gives a margin of 8.
    const QRect limit = box.adjusted(-margin, -margin, margin, margin) & image_->Bounds();
    if (limit.isEmpty()) return 0;
    int result = 0;
    if (state_.paintToImage) {
        QPainter& p = PainterFor(0, true, &limit);
        QRect drawn;
        p.drawText(rect, flags, s, &drawn);
        result = drawn.height();
        imageChanged_ = true;
    }
    if (state_.maskMode != 0) {
        PainterFor(1, true, &limit).drawText(rect, flags, s);
    }
    AddBounds(limit);
    return result;
}

FillPattern8 Canvas::BrushPattern() const { return PatternOf(brush_.style); }

void Canvas::FloodFill(int x, int y) {
    if (!image_ || !image_->Bounds().contains(x, y)) return;
    // The fill works on the planes directly, so no painter may still be open on them.
    EndPainters();
    CollectBounds();
    if (brush_.style == Qt::NoBrush) return;
    const FillPattern8 pattern = BrushPattern();
    const QRegion* clip = clip_ ? &*clip_ : nullptr;
    if (state_.paintToImage) {
        QRect extent = FloodFillSurface(image_->Image(), x, y, brush_.index, pattern, clip);
        if (extent.isEmpty()) return;
        imageChanged_ = true;
        AddBounds(extent);
        if (state_.maskMode != 0) {
            // The mask follows the pixels the fill changed, in the mode's own sense.
            const bool set = state_.maskMode > 0;
            QImage& mask = image_->Mask();
            const QImage& img = image_->Image();
            for (int yy = extent.top(); yy <= extent.bottom(); ++yy) {
                const uchar* a = img.constScanLine(yy);
                const uchar* b = undoImage_.constScanLine(yy);
                uchar* m = mask.scanLine(yy);
                for (int xx = extent.left(); xx <= extent.right(); ++xx) {
                    if (a[xx] == b[xx]) continue;
                    uchar bit = uchar(0x80 >> (xx & 7));
                    m[xx >> 3] = set ? uchar(m[xx >> 3] | bit) : uchar(m[xx >> 3] & ~bit);
                }
            }
        }
    } else if (state_.maskMode != 0) {
        // In mask-only mode the region is found in the mask itself, starting from the bit at x, y,
        // and filled with 1 or 0 by the sign of the mode.
        QRect extent =
            FloodFillSurface(image_->Mask(), x, y, state_.maskMode > 0 ? 1 : 0, pattern, clip);
        AddBounds(extent);
    }
}

// Works on the mask whatever the mask mode, brush or clip; only the map's bounds limit it.
// Inverting the same rectangle twice restores it.
void Canvas::MaskPatBlt(const QRect& rect, MaskRop rop) {
    if (!image_) return;
    EndPainters();
    QRect r = rect.normalized() & image_->Bounds();
    if (r.isEmpty()) return;
    QImage& mask = image_->Mask();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        MonoRange(mask.scanLine(y), nullptr, r.left(), r.left() + r.width(),
                  [rop](uchar& d, uchar, uchar m) {
                      if (rop == MaskRop::Set) d = uchar(d | m);
                      else if (rop == MaskRop::Clear) d = uchar(d & ~m);
                      else d = uchar(d ^ m);
                  });
    }
    AddBounds(r);
}

// --- Queries ---

QRect Canvas::GetClipBox() const {
    if (!image_) return {};
    // This is the box around the clip, so points inside it can still be clipped when the region is
    // not a rectangle.
    return clip_ ? clip_->boundingRect() & image_->Bounds() : image_->Bounds();
}

bool Canvas::PtVisible(int x, int y) const {
    return image_ && image_->Bounds().contains(x, y) && (!clip_ || clip_->contains(QPoint(x, y)));
}

bool Canvas::RectVisible(const QRect& rect) const {
    if (!image_) return false;
    QRect r = rect.normalized() & image_->Bounds();
    return !r.isEmpty() && (!clip_ || clip_->intersects(r));
}

QSize Canvas::GetTextExtent(std::string_view text) const {
    if (!HaveFont()) return {};
    QFontMetrics fm(font_);
    // The width is the advance to where the next text would start, which can differ from the inked
    // width.
    return QSize(fm.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size()))),
                 fm.height());
}

std::optional<CanvasTextMetrics> Canvas::GetTextMetrics() const {
    if (!HaveFont()) return std::nullopt;
    QFontMetrics fm(font_);
    CanvasTextMetrics m;
    m.height = fm.height();
    m.ascent = fm.ascent();
    m.descent = fm.descent();
    m.externalLeading = fm.leading();
    // A font sized in points reports no pixel size and gives 0. With a height of 15 and a pixel
    // size of 12 the result is 3.
    m.internalLeading = std::max(0, fm.height() - (font_.pixelSize() > 0 ? font_.pixelSize() : fm.height()));
    m.aveCharWidth = fm.averageCharWidth();
    m.maxCharWidth = fm.maxWidth();
    return m;
}

std::optional<CanvasCharWidths> Canvas::GetCharWidths(char32_t ch) const {
    if (!HaveFont()) return std::nullopt;
    QFontMetrics fm(font_);
    const QString s = QString::fromUcs4(&ch, 1);
    if (s.isEmpty()) return std::nullopt;
    CanvasCharWidths w;
    w.a = fm.leftBearing(s.at(0));
    w.c = fm.rightBearing(s.at(0));
    // The three widths add up to the advance: with 8 in all and bearings of 1 on both sides, b is
    // 6. Negative bearings, as in overhanging glyphs, make b larger than the advance.
    w.b = fm.horizontalAdvance(s) - w.a - w.c;
    return w;
}

uint32_t Canvas::GetImagePixel(int x, int y) const {
    // Outside the map the result is a plain 0 without the index tag that real pixels carry.
    if (!image_ || !image_->Bounds().contains(x, y)) return 0;
    return kPaletteIndexColour | image_->Pixel(x, y);
}

int Canvas::GetMaskPixel(int x, int y) const {
    if (!image_ || !image_->Bounds().contains(x, y)) return 0;
    return MonoBit(image_->Mask().constScanLine(y), x) ? 1 : 0;
}

}  // namespace orva::map
