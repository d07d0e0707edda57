#pragma once
// The canvas: every paint stroke and plot draws through it into the drawing
// target's image and mask planes at once. It collects the changed area, keeps one level of
// undo and redo over both planes by swapping with undo copies, keeps the colour usage counts
// exact and tells the views what to repaint.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include "map/doc_palette.h"
#include "map/drawing_target.h"
#include "map/fill_pattern.h"
#include "map/flood_fill.h"
#include "map/line_style.h"
#include "map/painting_state.h"

class QPainter;
class QTimer;

namespace orva::map {

class FloatingSelection;

// A pen made for the canvas. It is drawn on the image in the grey of its document index and
// on the mask in the mask colour of the moment.
struct CanvasPen {
    Qt::PenStyle style = Qt::NoPen;
    int width = 0;
    int index = 0;
};

struct CanvasBrush {
    Qt::BrushStyle style = Qt::NoBrush;  // the hatch is part of the style
    int index = 0;
};

enum class StockObject { NullPen, NullBrush };

// Metrics of the selected font on the image, in pixels.
struct CanvasTextMetrics {
    int height = 0, ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
    int aveCharWidth = 0, maxCharWidth = 0;
};

// A character's widths: a before the glyph, b the glyph, c after it (a + b + c = advance).
struct CanvasCharWidths {
    int a = 0, b = 0, c = 0;
};

// Raster operations on the mask alone.
enum class MaskRop { Set, Clear, Invert };

class Canvas {
public:
    Canvas();
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // --- Target and drawing passes ---
    // Same target: nothing. Otherwise releases the old one, makes the undo copies of both
    // planes and ends any floating selection. Null releases. The target must be released
    // before its map is destroyed.
    bool SetTarget(DrawingTarget* target);
    void ReleaseTarget();
    DrawingTarget* Target() const { return target_; }
    MapImage* TargetImage() const { return image_; }

    PaintingState& State() { return state_; }
    const PaintingState& State() const { return state_; }

    // Fails without a target or when neither plane is painted on. After an undo the undone
    // state is first made permanent.
    bool BeginDrawing();
    // Announces the changed area: protected pixels are restored first when use-mask is on.
    void Flush();
    void EndDrawing();
    bool IsDrawing() const { return pass_; }
    // Flushes at that period while the pass is open (needs an event loop).
    void StartFlushTimer(int milliseconds);
    void AddBounds(const QRect& rect);

    // --- Undo ---
    void Commit();
    void UndoRedo();
    void RevertRect(const QRect& rect);
    void SetUndoArea(const QRect& rect);
    bool HasUndo() const { return !undoArea_.isEmpty(); }
    bool IsRedo() const { return redo_ && !undoArea_.isEmpty(); }
    QRect UndoArea() const { return undoArea_; }
    // The palette entries the last action added for its own colours (a plot's levels): undo
    // frees them again and redo brings them back, so an undone plot leaves no unused colours
    // behind. Call after the action, once its undo area is set; the next action keeps them.
    void NoteAddedColours(const std::vector<int>& indices);
    // Brings the palette's counts up to the image's pixels.
    void UpdateColourCounts();
    // Moves document colour from to index to in map's palette (the colours between shift one
    // place toward from) and renumbers the pixels so that the picture stays as it was. When
    // map is the target, its undo copy and floating bitmap are renumbered too, so the pending
    // undo still applies. remap, when given, receives the new index of every old one. Fails
    // without effect on a bad index.
    bool MoveColour(MapImage& map, int from, int to,
                    std::array<uint8_t, kPaletteSize>* remap = nullptr);
    // Counts the actions undo can reach: it moves on each commit and change of target, so a
    // change noted with the number of its action is the one an undo of that number takes back.
    long long ActionSerial() const { return actionSerial_; }
    // The menu text of Undo (4609) for the current state.
    const char* UndoMenuText() const;

    // --- Tools ---
    static CanvasPen CreatePen(Qt::PenStyle style, int width, int index);
    static CanvasPen CreatePen(const PenDesc& pen) { return CreatePen(pen.style, pen.width, pen.colour); }
    static CanvasBrush CreateBrush(Qt::BrushStyle style, int index);
    static CanvasBrush CreateBrush(const BrushDesc& brush) { return CreateBrush(brush.style, brush.colour); }
    // Each answers the tool it replaces.
    CanvasPen SelectTools(const CanvasPen& pen);
    CanvasBrush SelectTools(const CanvasBrush& brush);
    void SelectStock(StockObject object);
    const CanvasPen& Pen() const { return pen_; }
    const CanvasBrush& Brush() const { return brush_; }
    // Text is drawn without antialiasing whatever the font asks.
    void SetFont(const QFont& font);
    // Answers the previous text colour as a palette-index value (0x01000000 + index).
    uint32_t SetTextColour(int index);
    // The same clip region on both planes; nullopt removes it.
    void SetClip(const std::optional<QRegion>& region);

    // --- Primitives (image pixels; right and bottom edges exclusive) ---
    void MoveTo(int x, int y);
    // The end point itself stays unpainted.
    void LineTo(int x, int y);
    void Rectangle(int left, int top, int right, int bottom);
    void RectangleSized(int left, int top, int width, int height) {
        Rectangle(left, top, left + width, top + height);
    }
    // Fills exactly width x height pixels at (left, top) with the brush, no outline: the fast
    // path of plots that fill many small rectangles.
    void FillRect(int left, int top, int width, int height);
    void RoundRect(const QRect& rect);
    void Ellipse(const QRect& rect);
    // With endPixel set and the 1-pixel solid pen, the final point is painted too.
    void Polyline(const QPoint* points, int count, bool endPixel = false);
    void Polygon(const QPoint* points, int count);
    // UTF-8 text laid out in rect with Qt alignment flags; answers the text's height on the
    // image (0 when nothing could be drawn).
    int DrawText(std::string_view text, const QRect& rect, int flags);
    // Surface fill of the contiguous area of the seed's value with the current brush.
    void FloodFill(int x, int y);
    void MaskPatBlt(const QRect& rect, MaskRop rop);

    // --- Queries ---
    QRect GetClipBox() const;
    bool PtVisible(int x, int y) const;
    bool RectVisible(const QRect& rect) const;
    QSize GetTextExtent(std::string_view text) const;
    // nullopt without fonts (no GUI application).
    std::optional<CanvasTextMetrics> GetTextMetrics() const;
    std::optional<CanvasCharWidths> GetCharWidths(char32_t ch) const;
    uint32_t GetImagePixel(int x, int y) const;  // 0x01000000 | value, 0 outside
    int GetMaskPixel(int x, int y) const;        // 1 when masked
    QPoint CurrentPosition() const { return position_; }

    // The undo copies (state before the last action, or after it once undone).
    const QImage& UndoImage() const { return undoImage_; }
    const QImage& UndoMask() const { return undoMask_; }

    // The floating selection of the target (owned by the canvas).
    FloatingSelection& Floating() { return *floating_; }
    // Called when image pixels change outside the primitives (drops of a floating selection).
    void NoteImageChanged() { imageChanged_ = true; }
    // Closes the painters kept open between primitives; call before writing the planes
    // directly. ReleaseTarget does it too, and must run before the target map goes away.
    void PrepareDirectAccess() { EndPainters(); }

private:
    struct Plane;
    // Draws on the planes in use, never outside bounds grown by the pen. A cosmetic line is
    // drawn with both ends and then gets endPoint back, the way lines leave their end out.
    // When earlier segments of the same path may cross endPoint, earlier draws them first, and
    // endPoint keeps what they left there.
    template <class Draw>
    void Paint(const QRect& bounds, Draw&& draw, const QPoint* endPoint = nullptr,
               bool limitClip = true, const std::function<void(QPainter&)>& earlier = {});
    // The plane's painter (0 image, 1 mask), kept open between primitives and set up for the
    // current tools; limit, when given, bounds this one primitive.
    QPainter& PainterFor(int plane, bool forText, const QRect* limit);
    // Closes the painters before the planes are touched directly or change hands.
    void EndPainters();
    void CollectBounds();
    void ProtectMasked(const QRect& area);
    QRect Grow(QRect r) const;
    bool HaveFont() const;
    FillPattern8 BrushPattern() const;
    void FillPlanes(const QRect& r);

    DrawingTarget* target_ = nullptr;
    MapImage* image_ = nullptr;
    QImage undoImage_;
    QImage undoMask_;
    PaintingState state_;
    CanvasPen pen_;
    CanvasBrush brush_;
    QFont font_;
    int textColour_ = 0;
    std::optional<QRegion> clip_;
    QPoint position_;

    QRect bounds_;       // changed since the last collection
    QRect undoArea_;     // U
    QRect pending_;      // P
    bool redo_ = false;  // R
    bool imageChanged_ = false;
    bool pass_ = false;
    // The counts equal those of the undo copy plus applied_ over U, when appliedValid_.
    Histogram applied_{};
    bool appliedValid_ = true;
    // The entries of NoteAddedColours, kept while the last action can be undone.
    std::vector<std::pair<int, ColourEntry>> addedColours_;
    // Frees the added entries (undone) or puts them back (redone) and says so to the windows;
    // false when nothing changed.
    bool SwapAddedColours(bool undone);

    // Tools as they were when the pass began; the pass's end puts them back.
    struct SavedTools {
        CanvasPen pen;
        CanvasBrush brush;
        QFont font;
        int textColour = 0;
        std::optional<QRegion> clip;
        QPoint position;
    } saved_;

    std::unique_ptr<FloatingSelection> floating_;
    std::unique_ptr<QTimer> timer_;

    struct PainterSlot {
        std::unique_ptr<QPainter> painter;
        uint64_t toolKey = ~uint64_t(0);  // pen, brush and colours it was set up with
        int clipSerial = -1;              // clip_ it holds; -1 when a primitive narrowed it
    } painters_[2];
    int clipSerial_ = 0;
    long long actionSerial_ = 0;
};

}  // namespace orva::map
