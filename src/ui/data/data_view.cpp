/*
 * Draws a table grid straight onto the viewport and turns mouse and key input into a selection, a
 * current cell, column widths, field moves and cell edits, while the model supplies the text and
 * stores the changes. Geometry starts from top_ and left_, the first record and field on screen,
 * which follow the scroll bar values and are shared by painting, hit testing and editor placement.
 * A mouse press picks a drag mode, moves act on it and the release ends it. When rows, font or
 * column widths change, the scroll ranges must be recomputed before the editor is placed, because
 * they can shift top_ and left_.
 */
#include "ui/data/data_view.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "data/data_table.h"
#include "ui/data/data_table_model.h"
#include "ui/shell/window_placement.h"

namespace orva::data::ui {

namespace {
constexpr int kBorderGrip = 3;  // pixels either side of a header border that resize
constexpr int kPad = 3;         // text inset in a box
}  // namespace

DataView::DataView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Tracking delivers moves with no button held, which mouseMoveEvent() needs to show the split
    // cursor over a header border.
    viewport()->setMouseTracking(true);
    // Qt no longer erases the viewport before a paint, so paintEvent() has to fill the exposed
    // area itself, even without a model.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The scroll bars count records and fields, not pixels, so one step is one row or one column.
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    // Sets the pace of scrolling while a selection drag is held outside the cells: one row or
    // field per tick, so about 50 a second.
    scrollTimer_.setInterval(20);
    connect(&scrollTimer_, &QTimer::timeout, this, &DataView::autoScroll);
    gridFont_ = font();
    updateMetrics();
}

DataView::~DataView() = default;

void DataView::setModel(DataTableModel* model) {
    // Without this a replaced model would go on driving the view through its old connections.
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model_) {
        auto repaint = [this] { viewport()->update(); };
        connect(model_, &QAbstractItemModel::dataChanged, this, repaint);
        // The scroll ranges depend on the column widths and on the header height, so they are
        // recomputed in case either changed.
        connect(model_, &QAbstractItemModel::headerDataChanged, this, [this] {
            updateScrollBars();
            viewport()->update();
        });
        connect(model_, &QAbstractItemModel::modelReset, this, &DataView::onModelReset);
        connect(model_, &QAbstractItemModel::rowsInserted, this, [this] {
            updateScrollBars();
            viewport()->update();
        });
        // Removed rows can leave the selection, the current cell or an open editor past the end,
        // so this takes the full reset path; inserted rows only need new scroll ranges.
        connect(model_, &QAbstractItemModel::rowsRemoved, this, &DataView::onModelReset);
    }
    // Runs before resetSelection(), which picks the cell at top_ and left_ and so needs both
    // already inside the new model's ranges.
    onModelReset();
    resetSelection();
}

int32_t DataView::rowCount() const {
    return model_ ? model_->rowCount() : 0;
}

int DataView::fieldCount() const {
    return model_ ? model_->fieldCount() : 0;
}

// ---- metrics and geometry ----

void DataView::setGridFont(const QFont& font) {
    gridFont_ = font;
    updateMetrics();
    updateScrollBars();
    placeEditor();
    viewport()->update();
}

void DataView::updateMetrics() {
    QFontMetrics fm(gridFont_);
    rowHeight_ = fm.height() + fm.leading() + 6;
    // Mouse resizing divides by charWidth_, so it must not become zero.
    charWidth_ = std::max(1, fm.horizontalAdvance(QLatin1Char('A')));
    if (editor_) editor_->setFont(gridFont_);
}

int DataView::headerHeight() const {
    return model_ && model_->showTags() ? 2 * rowHeight_ : rowHeight_;
}

int DataView::columnWidth(int field) const {
    FieldDef def;
    if (!model_ || !model_->table() || !model_->table()->getFieldDef(field, def)) return 0;
    return static_cast<int>(def.width * charWidth_ + 0.5);
}

// Sized for the digits of the row count, with room for at least four so that small tables share
// one width. With 12345 rows and 7-pixel characters it is 5 * 7 + 6 + 4 = 45 pixels. Cell
// positions start from this width, so they shift when the row count gains a fifth or later digit.
int DataView::recordColumnWidth() const {
    int digits = 1;
    for (int64_t n = std::max<int32_t>(1, rowCount()); n >= 10; n /= 10) ++digits;
    return static_cast<int>(std::max(digits, 4) * charWidth_) + 2 * kPad + 4;
}

QSize DataView::sizeHint() const {
    int width = recordColumnWidth();
    for (int f = 0; f < fieldCount(); ++f) width += columnWidth(f);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int frame = 2 * frameWidth();
    const QSize want(width + bar + frame, headerHeight() + 20 * rowHeight_ + bar + frame);
    // The minimum is applied last, so it wins even where the available room is smaller than 320 by
    // 200.
    return want.boundedTo(shell::DocumentWindowRoom(this, QSize(900, 600))).expandedTo(QSize(320, 200));
}

// Adds up the widths from left_ on. A field scrolled off to the left would get the same x as
// left_, which is why headerRect() and cellRect() reject such fields first.
int DataView::fieldX(int field) const {
    int x = recordColumnWidth();
    for (int f = left_; f < field; ++f) x += columnWidth(f);
    return x;
}

// Counts a field that is cut off by the right edge. With a 38-pixel record column, fields of 100
// and a viewport of 250, the edges fall at 138, 238 and 338, so the third field is the answer.
// Without fields it is -1.
int DataView::lastVisibleField() const {
    const int n = fieldCount();
    int x = recordColumnWidth();
    int f = left_;
    for (; f < n; ++f) {
        x += columnWidth(f);
        if (x >= viewport()->width()) break;
    }
    return std::min(f, n - 1);
}

// Rounds down to whole rows: 400 pixels with a 22-pixel header and 22-pixel rows give 378 / 22 =
// 17. The floor of 1 keeps paging and scroll ranges usable when the viewport is shorter than the
// header.
int DataView::visibleRows() const {
    return std::max(1, (viewport()->height() - headerHeight()) / rowHeight_);
}

QRect DataView::cornerRect() const {
    return {0, 0, recordColumnWidth(), headerHeight()};
}

// Empty for a field scrolled off to the left; one beyond the right edge still gets its real
// position.
QRect DataView::headerRect(int field) const {
    if (field < left_) return {};
    return {fieldX(field), 0, columnWidth(field), headerHeight()};
}

QRect DataView::recordNumberRect(int32_t record) const {
    if (record < top_) return {};
    // Worked out in 64 bits because a far record overflows int: 200 million rows of 22 pixels are
    // 4.4 billion. The cast below is reached only for values under the viewport height.
    const int64_t y = headerHeight() + static_cast<int64_t>(record - top_) * rowHeight_;
    if (y >= viewport()->height()) return {};
    return {0, static_cast<int>(y), recordColumnWidth(), rowHeight_};
}

QRect DataView::cellRect(int32_t record, int field) const {
    QRect r = recordNumberRect(record);
    if (r.isNull() || field < left_) return {};
    return {fieldX(field), r.y(), columnWidth(field), rowHeight_};
}

void DataView::updateScrollBars() {
    const int32_t rows = rowCount();
    // At the maximum the last row sits at the bottom: 100 rows with 17 visible give 83.
    verticalScrollBar()->setRange(0, std::max<int32_t>(0, rows - visibleRows()));
    verticalScrollBar()->setPageStep(visibleRows());
    // The largest left field that still fills the width with the last fields.
    const int n = fieldCount();
    // Takes widths off from the last field backwards until one no longer fits. With 212 pixels and
    // fields of 100, two fit, so the maximum is the last field but one. A last field wider than
    // the space still leaves itself as the maximum.
    int avail = viewport()->width() - recordColumnWidth();
    int maxLeft = n > 0 ? n - 1 : 0;
    for (int f = n - 1; f >= 0; --f) {
        avail -= columnWidth(f);
        if (avail < 0) break;
        maxLeft = f;
    }
    horizontalScrollBar()->setRange(0, maxLeft);
    horizontalScrollBar()->setPageStep(1);
    // Rows may have gone or the viewport may have grown, so the cached position is pulled back
    // inside the new ranges.
    top_ = std::min<int32_t>(top_, verticalScrollBar()->maximum());
    left_ = std::min(left_, horizontalScrollBar()->maximum());
}

// The scroll bars clamp the request and the accepted values are read back, so callers may pass a
// position past the end.
void DataView::setTopLeft(int32_t record, int field) {
    verticalScrollBar()->setValue(record);
    horizontalScrollBar()->setValue(field);
    top_ = verticalScrollBar()->value();
    left_ = horizontalScrollBar()->value();
    placeEditor();
    viewport()->update();
}

void DataView::ensureVisible(int32_t record, int field) {
    int32_t top = top_;
    // Scrolls by the least amount needed. From top 10 with 17 visible rows, record 30 gives 30 -
    // 17 + 1 = 14, which puts it on the bottom row.
    if (record < top) top = record;
    else if (record >= top + visibleRows()) top = record - visibleRows() + 1;
    int left = left_;
    if (field < left) {
        left = field;
    } else {
        // Move right until the field's right edge is on screen (or it is the leftmost).
        while (left < field) {
            // Measured again for each trial left field. The loop ends at the field itself, so one
            // wider than the viewport becomes the leftmost.
            int x = recordColumnWidth();
            for (int f = left; f <= field; ++f) x += columnWidth(f);
            if (x <= viewport()->width()) break;
            ++left;
        }
    }
    if (top != top_ || left != left_) setTopLeft(top, left);
}

void DataView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Comes before placeEditor() because a larger viewport can lower top_ and left_, and the
    // editor's place is derived from them.
    updateScrollBars();
    placeEditor();
}

// Qt calls this when a scroll bar value changes. The deltas are ignored: the absolute values are
// read and the whole viewport is repainted, since one unit is a field of varying width.
void DataView::scrollContentsBy(int, int) {
    top_ = verticalScrollBar()->value();
    left_ = horizontalScrollBar()->value();
    placeEditor();
    viewport()->update();
}

void DataView::onModelReset() {
    // An edit whose cell no longer exists is dropped with its text; an edit on a cell still in
    // range stays open.
    if (editor_ && editor_->isVisible() &&
        (editRecord_ >= rowCount() || editField_ >= fieldCount()))
        cancelEditing();
    updateMetrics();
    updateScrollBars();
    const int32_t rows = rowCount();
    const int n = fieldCount();
    // A block or record selection that still fits is kept without a signal. Otherwise it is
    // rebuilt from the same kind and anchor with the new counts, before the current cell is
    // clamped.
    if (curRecord_ >= rows || curField_ >= n || sel_.lastRecord >= rows || sel_.lastField >= n) {
        sel_ = MakeSelection(sel_.kind, sel_.anchorRecord, sel_.anchorField, curRecord_, curField_,
                             rows, n);
        // The inner max keeps the upper bound at 0 for an empty table, because std::clamp needs
        // its bounds in order.
        curRecord_ = std::clamp<int32_t>(curRecord_, 0, std::max<int32_t>(0, rows - 1));
        curField_ = std::clamp(curField_, 0, std::max(0, n - 1));
        emit selectionChanged();
    } else if (sel_.kind == kSelectFields || sel_.kind == kSelectAll) {
        // Whole fields follow the record count.
        sel_ = MakeSelection(sel_.kind, sel_.anchorRecord, sel_.anchorField, curRecord_, curField_,
                             rows, n);
    }
    viewport()->update();
}

void DataView::fieldsChanged() {
    onModelReset();
}

// ---- selection ----

void DataView::setSelection(const Selection& s) {
    // Stored as given, with no check against the row and field counts, so the caller passes a
    // selection that fits the table.
    sel_ = s;
    // The current cell is the corner across from the anchor.
    curRecord_ = s.anchorRecord == s.firstRecord ? s.lastRecord : s.firstRecord;
    // With the anchor on field 5 and fields 2 to 5 selected, the current field is 2; with the
    // anchor on 2 it is 5.
    curField_ = s.anchorField == s.firstField ? s.lastField : s.firstField;
    viewport()->update();
    emit selectionChanged();
    emit currentCellChanged();
}

void DataView::resetSelection() {
    const int32_t rows = rowCount();
    const int n = fieldCount();
    curRecord_ = std::clamp<int32_t>(top_, 0, std::max<int32_t>(0, rows - 1));
    curField_ = std::clamp(left_, 0, std::max(0, n - 1));
    sel_ = MakeSelection(kSelectBlock, curRecord_, curField_, curRecord_, curField_, rows, n);
    viewport()->update();
    emit selectionChanged();
    emit currentCellChanged();
}

// The target is clamped into the grid, so callers can step by one past an edge and simply stay
// there. An empty grid ignores the call and sends no signal.
void DataView::setCurrentCell(int32_t record, int field, bool extend) {
    const int32_t rows = rowCount();
    const int n = fieldCount();
    if (rows == 0 || n == 0) return;
    record = std::clamp<int32_t>(record, 0, rows - 1);
    field = std::clamp(field, 0, n - 1);
    if (extend) {
        // Extending a whole-grid selection turns it into a block from its anchor. Other kinds are
        // kept, so Shift with an arrow key grows whole records by records and whole fields by
        // fields.
        const int kind = sel_.kind == kSelectAll ? kSelectBlock : sel_.kind;
        sel_ = MakeSelection(kind, sel_.anchorRecord, sel_.anchorField, record, field, rows, n);
    } else {
        sel_ = MakeSelection(kSelectBlock, record, field, record, field, rows, n);
    }
    // Compared before the current cell is overwritten. A plain move reports the current cell even
    // when it stays put, whereas extending reports it only on a real move.
    const bool moved = record != curRecord_ || field != curField_;
    curRecord_ = record;
    curField_ = field;
    ensureVisible(record, field);
    viewport()->update();
    emit selectionChanged();
    if (moved || !extend) emit currentCellChanged();
}

void DataView::setActive(bool on) {
    active_ = on;
    viewport()->update();
}

// ---- painting ----

void DataView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QRect all = viewport()->rect();
    const QPalette& pal = palette();
    // Done before the model check, since nothing else clears an opaque viewport.
    p.fillRect(event->rect(), pal.base());
    if (!model_) return;
    p.setFont(gridFont_);

    const int hh = headerHeight();
    const int rw = recordColumnWidth();
    const int32_t rows = rowCount();
    const int n = fieldCount();
    const int lastField = lastVisibleField();
    // The last row with any part below the header on screen.
    const int32_t lastRow = std::min<int64_t>(
        rows - 1, top_ + (all.height() - hh + rowHeight_ - 1) / rowHeight_ - 1);
    const QColor gridColour = pal.color(QPalette::Mid);
    const QColor headColour = pal.color(QPalette::Button);
    const QColor headSelected = headColour.darker(120);
    // Depends on active_ and not on keyboard focus, so the selection stays drawn while the cell
    // editor has the focus. Hiding it leaves sel_ unchanged.
    const bool showSel = active_;

    // Header row and corner.
    const bool everything = sel_.kind == kSelectAll;
    p.fillRect(cornerRect(), everything && showSel ? headSelected : headColour);
    for (int f = left_; f <= lastField && n > 0; ++f) {
        const QRect box = headerRect(f);
        // Headers darken only when whole fields or the whole grid are selected; a block or record
        // selection leaves them plain.
        const bool hot = showSel && (sel_.kind == kSelectFields || everything) &&
                         f >= sel_.firstField && f <= sel_.lastField;
        p.fillRect(box, hot ? headSelected : headColour);
        p.setPen(pal.color(QPalette::ButtonText));
        const QRect nameBox(box.x() + kPad, 0, box.width() - 2 * kPad, rowHeight_);
        p.drawText(nameBox, Qt::AlignCenter, model_->fieldName(f));
        if (model_->showTags()) {
            const QRect tagBox(box.x() + kPad, rowHeight_, box.width() - 2 * kPad, rowHeight_);
            p.drawText(tagBox, Qt::AlignCenter, model_->fieldTag(f));
        }
    }

    // Record numbers and cells.
    const QColor highlight = pal.color(QPalette::Highlight);
    const QColor highText = pal.color(QPalette::HighlightedText);
    const QColor text = pal.color(QPalette::Text);
    // lastRow includes a row cut off at the bottom: 378 pixels of 22-pixel rows round up to 18, so
    // it is top_ + 17 when the table is long enough. An empty table gives -1 and the loop is
    // skipped.
    for (int32_t r = top_; r <= lastRow; ++r) {
        // Not recordNumberRect(): it answers an empty box at the top for a row off screen.
        const QRect numBox(0, hh + (r - top_) * rowHeight_, rw, rowHeight_);
        const bool rowHot = showSel && (sel_.kind == kSelectRecords || everything) &&
                            r >= sel_.firstRecord && r <= sel_.lastRecord;
        p.fillRect(numBox, rowHot ? headSelected : headColour);
        p.setPen(pal.color(QPalette::ButtonText));
        // Rows from recordCount() on are not records yet and get no number. Shown numbers start at
        // 1, and the value is widened before one is added.
        if (r < model_->recordCount())
            p.drawText(numBox.adjusted(kPad, 0, -kPad, 0), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(static_cast<qlonglong>(r) + 1));
        for (int f = left_; f <= lastField && n > 0; ++f) {
            const QRect box(fieldX(f), numBox.y(), columnWidth(f), rowHeight_);
            const bool selected = showSel && sel_.contains(r, f);
            // Filled before the test for empty text, so selected empty cells are highlighted too.
            if (selected) p.fillRect(box, highlight);
            const QString s = model_->cellText(r, f);
            if (s.isEmpty()) continue;
            // Alignment 2 centres, 3 goes right and any other value goes left. startEditing() uses
            // the same mapping, so the text keeps its side when the editor opens.
            const int a = model_->fieldAlignment(f);
            const Qt::Alignment h =
                a == 2 ? Qt::AlignHCenter : a == 3 ? Qt::AlignRight : Qt::AlignLeft;
            p.setPen(selected ? highText : text);
            p.drawText(box.adjusted(kPad, 0, -kPad, 0), h | Qt::AlignVCenter, s);
        }
    }

    // Grid lines.
    p.setPen(gridColour);
    const int right = n > 0 ? std::min(all.width(), fieldX(lastField) + columnWidth(lastField))
                            : rw;
    const int bottom = std::min<int64_t>(all.height(),
                                         hh + static_cast<int64_t>(lastRow - top_ + 1) * rowHeight_);
    p.drawLine(0, hh - 1, right, hh - 1);
    for (int32_t r = top_; r <= lastRow; ++r) {
        const int y = hh + (r - top_ + 1) * rowHeight_ - 1;
        p.drawLine(0, y, right, y);
    }
    p.drawLine(rw - 1, 0, rw - 1, bottom);
    for (int f = left_; f <= lastField && n > 0; ++f) {
        const int x = fieldX(f) + columnWidth(f) - 1;
        p.drawLine(x, 0, x, bottom);
    }

    // The current cell, and the drop place of fields being moved.
    if (showSel && n > 0) {
        // Empty when the current cell is scrolled off above, below or to the left, and then no
        // frame is drawn.
        const QRect cur = cellRect(curRecord_, curField_);
        if (!cur.isNull()) {
            p.setPen(QPen(text, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(cur.adjusted(1, 1, -1, -1));
        }
    }
    // movePlace_ stays -1 until the mouse moves after the press, so a plain click shows no drop
    // mark.
    if (drag_ == Drag::kMoveFields && movePlace_ >= 0) {
        // A place equal to the field count means after the last field, so that field's right edge
        // is used.
        const int x = movePlace_ < n ? fieldX(movePlace_) : fieldX(n - 1) + columnWidth(n - 1);
        p.fillRect(QRect(x - 2, 0, 4, bottom), highlight);
    }
}

// ---- mouse ----

DataView::HitResult DataView::hitTest(const QPoint& pos) const {
    HitResult h;
    const int hh = headerHeight();
    const int rw = recordColumnWidth();
    const int n = fieldCount();
    int field = -1;
    if (pos.x() >= rw) {
        int x = rw;
        for (int f = left_; f < n && x <= pos.x(); ++f) {
            const int w = columnWidth(f);
            // Both sides of a border belong to the field on its left. A field starting at 38 with
            // width 100 can be resized from x = 135 to 141, and this is tested before the plain
            // header hit.
            if (pos.y() < hh && std::abs(pos.x() - (x + w)) <= kBorderGrip) {
                h.what = Hit::kHeaderBorder;
                h.field = f;
                return h;
            }
            if (pos.x() < x + w) field = f;
            x += w;
        }
    }
    if (pos.y() < hh) {
        if (pos.x() < rw) h.what = Hit::kCorner;
        else if (field >= 0) h.what = Hit::kHeader;
        h.field = field;
        return h;
    }
    const int64_t r = top_ + (pos.y() - hh) / rowHeight_;
    // Below the last row the result stays at its defaults: kNone with record and field -1.
    if (r >= rowCount()) return h;
    // A point right of the last field keeps kNone although the record is set, so callers look at
    // `what` first.
    h.record = static_cast<int32_t>(r);
    if (pos.x() < rw) h.what = Hit::kRecordNumber;
    else if (field >= 0) h.what = Hit::kCell;
    h.field = field;
    return h;
}

void DataView::cellAt(const QPoint& pos, int32_t& record, int& field) const {
    const int hh = headerHeight();
    // Any point in or above the header counts as the row just above the view. A drag held there
    // therefore reaches one record further each time the view scrolls.
    const int64_t r = pos.y() < hh ? top_ - 1 : top_ + (pos.y() - hh) / rowHeight_;
    record = static_cast<int32_t>(std::clamp<int64_t>(r, 0, std::max<int32_t>(0, rowCount() - 1)));
    const int n = fieldCount();
    if (pos.x() < recordColumnWidth()) {
        // The same step to the left: the field just before the view, or 0 at the start.
        field = std::max(0, left_ - 1);
        return;
    }
    int x = recordColumnWidth();
    // Stands for points right of the last field, where the loop finds no match.
    field = n - 1;
    for (int f = left_; f < n; ++f) {
        x += columnWidth(f);
        if (pos.x() < x) {
            field = f;
            break;
        }
    }
    field = std::clamp(field, 0, std::max(0, n - 1));
}

// The middle of a field decides the side. For a field from 38 to 138, x below 88 drops before it
// and 88 or more goes on to the next place. Places are limited to the visible fields, and over the
// record numbers the place is left_.
int DataView::dropPlace(int x) const {
    const int n = fieldCount();
    const int last = lastVisibleField();
    if (x < recordColumnWidth()) return left_;
    for (int f = left_; f <= last; ++f)
        if (x < fieldX(f) + columnWidth(f) / 2) return f;
    return std::min(last + 1, n);
}

void DataView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !model_) return;
    // An open edit is stored first; if the text is refused, the press is ignored and the editor
    // stays open.
    if (isEditing() && !commitEditing()) return;
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    lastMouse_ = pos;
    const HitResult h = hitTest(pos);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int32_t rows = rowCount();
    const int n = fieldCount();
    if (h.what == Hit::kNone || rows == 0 || n == 0) return;
    if (h.what == Hit::kHeaderBorder) {
        drag_ = Drag::kResize;
        resizeField_ = h.field;
        resizeStartX_ = pos.x();
        // The starting x and width are kept so that each move works from the total distance and
        // rounding errors don't add up.
        resizeStartWidth_ = columnWidth(h.field);
        return;
    }
    // A plain press inside selected whole fields starts moving them and not a new selection. With
    // every field selected there is nowhere to move them, so the press selects as usual.
    if (!shift && sel_.kind == kSelectFields && sel_.fieldSpan() < n &&
        (h.what == Hit::kHeader || h.what == Hit::kCell) && h.field >= sel_.firstField &&
        h.field <= sel_.lastField) {
        drag_ = Drag::kMoveFields;
        movePlace_ = -1;
        return;
    }
    int kind = kSelectBlock;
    int32_t record = h.record;
    int field = h.field;
    switch (h.what) {
        case Hit::kCorner:
            kind = kSelectAll;
            record = 0;
            field = 0;
            break;
        case Hit::kHeader:
            kind = kSelectFields;
            // A header has no record of its own, so the top visible one is used and the current
            // cell stays in view; with Shift the anchor's record is kept.
            record = shift ? sel_.anchorRecord : top_;
            break;
        case Hit::kRecordNumber:
            kind = kSelectRecords;
            field = shift ? sel_.anchorField : left_;
            break;
        default:
            break;
    }
    const int32_t anchorRecord = shift ? sel_.anchorRecord : record;
    const int anchorField = shift ? sel_.anchorField : field;
    sel_ = MakeSelection(kind, anchorRecord, anchorField, record, field, rows, n);
    curRecord_ = std::clamp<int32_t>(record, 0, rows - 1);
    curField_ = std::clamp(field, 0, n - 1);
    drag_ = Drag::kSelect;
    // Remembered for the whole drag, so one begun on a header keeps selecting whole fields while
    // the pointer is over cells.
    dragKind_ = kind;
    viewport()->update();
    emit selectionChanged();
    emit currentCellChanged();
}

void DataView::dragTo(const QPoint& pos) {
    int32_t record;
    int field;
    cellAt(pos, record, field);
    if (dragKind_ == kSelectAll) return;
    const int32_t rows = rowCount();
    const int n = fieldCount();
    Selection s = MakeSelection(dragKind_, sel_.anchorRecord, sel_.anchorField, record, field, rows, n);
    // Moves within one cell change nothing, so they cause neither a repaint nor signals.
    if (s == sel_ && record == curRecord_ && field == curField_) return;
    sel_ = s;
    curRecord_ = record;
    curField_ = field;
    viewport()->update();
    emit selectionChanged();
    emit currentCellChanged();
}

void DataView::autoScroll() {
    const QRect area = viewport()->rect().adjusted(recordColumnWidth(), headerHeight(), 0, 0);
    // The timer stops itself once the drag has ended or the pointer is back over the cells.
    if (drag_ != Drag::kSelect || area.contains(lastMouse_)) {
        scrollTimer_.stop();
        return;
    }
    int32_t top = top_;
    int left = left_;
    // Dragging whole fields doesn't scroll up or down, and dragging whole records doesn't scroll
    // sideways, as that direction adds nothing to the selection.
    if (lastMouse_.y() < area.top() && dragKind_ != kSelectFields) --top;
    if (lastMouse_.y() > area.bottom() && dragKind_ != kSelectFields) ++top;
    if (lastMouse_.x() < area.left() && dragKind_ != kSelectRecords) --left;
    if (lastMouse_.x() > area.right() && dragKind_ != kSelectRecords) ++left;
    setTopLeft(std::max<int32_t>(0, top), std::max(0, left));
    // The pointer may rest while the grid moves beneath it, so the selection is extended from the
    // last position, after the scroll.
    dragTo(lastMouse_);
}

void DataView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    lastMouse_ = pos;
    switch (drag_) {
        case Drag::kNone: {
            const bool border = hitTest(pos).what == Hit::kHeaderBorder;
            viewport()->setCursor(border ? Qt::SplitHCursor : Qt::ArrowCursor);
            return;
        }
        case Drag::kResize: {
            // A width of 70 dragged 21 pixels to the right gives 91, which is 13 characters of 7
            // pixels. Dragging past the left edge stops at 0.
            const int px = std::max(0, resizeStartWidth_ + pos.x() - resizeStartX_);
            model_->setColumnWidthChars(resizeField_, px / charWidth_);
            updateScrollBars();
            placeEditor();
            viewport()->update();
            return;
        }
        case Drag::kMoveFields:
            movePlace_ = dropPlace(pos.x());
            viewport()->update();
            return;
        case Drag::kSelect: {
            const QRect area =
                viewport()->rect().adjusted(recordColumnWidth(), headerHeight(), 0, 0);
            if (!area.contains(pos)) {
                // Starting a running timer begins its interval again, so steady mouse movement
                // would hold off the next tick.
                if (!scrollTimer_.isActive()) scrollTimer_.start();
            } else {
                scrollTimer_.stop();
            }
            dragTo(pos);
            return;
        }
    }
}

void DataView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    scrollTimer_.stop();
    const Drag was = drag_;
    // Cleared before the move is carried out, so the signals sent from finishFieldMove() find no
    // drag under way.
    drag_ = Drag::kNone;
    if (was == Drag::kMoveFields) {
        // A click without movement has no stored place. The one found under the pointer then lies
        // inside or at the edge of the selected block, which finishFieldMove() ignores.
        const int place = movePlace_ >= 0 ? movePlace_ : dropPlace(event->position().toPoint().x());
        movePlace_ = -1;
        finishFieldMove(place);
    }
    viewport()->update();
}

void DataView::finishFieldMove(int place) {
    const int n = fieldCount();
    const int a = sel_.firstField;
    const int b = sel_.lastField;
    // Places from the block's first field to just after its last leave the order as it is.
    if (place >= a && place <= b + 1) return;
    std::vector<int> order;
    int at = 0;
    for (int f = 0; f < n; ++f) {
        if (f >= a && f <= b) continue;
        // `at` counts the unselected fields before the drop place, which is where the block goes
        // once it is taken out. With 5 fields, 1 and 2 selected and place 4, the rest is 0, 3, 4
        // and `at` is 2, giving 0, 3, 1, 2, 4.
        if (f < place) ++at;
        order.push_back(f);
    }
    std::vector<int> block;
    for (int f = a; f <= b; ++f) block.push_back(f);
    order.insert(order.begin() + at, block.begin(), block.end());
    // The list holds each old field index once, in the new order. If the model refuses it, the
    // selection stays as it was.
    if (!model_->moveFields(order)) {
        QApplication::beep();
        return;
    }
    // The selection follows the block to its new place, with the anchor on its first field and the
    // current cell on its last.
    sel_ = MakeSelection(kSelectFields, sel_.anchorRecord, at, sel_.anchorRecord, at + (b - a),
                         rowCount(), n);
    curField_ = at + (b - a);
    viewport()->update();
    emit selectionChanged();
    emit currentCellChanged();
}

void DataView::mouseDoubleClickEvent(QMouseEvent* event) {
    const HitResult h = hitTest(event->position().toPoint());
    if (h.what == Hit::kCell) {
        // startEditing() works on the current cell, so the clicked one must become current first.
        setCurrentCell(h.record, h.field);
        startEditing(QString(), false);
    }
}

void DataView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

// ---- keys ----

void DataView::keyPressEvent(QKeyEvent* event) {
    if (isEditing()) {  // keys that reach the grid while a cell is edited belong to the editor
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(),
                       event->isAutoRepeat(), static_cast<ushort>(event->count()));
        // Sent to the editor as an event of its own, so eventFilter() still sees Enter, Tab and
        // Escape before the line edit does.
        QApplication::sendEvent(editor_, &copy);
        return;
    }
    const int32_t rows = rowCount();
    const int n = fieldCount();
    if (!model_ || rows == 0 || n == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    int32_t r = curRecord_;
    int f = curField_;
    const int page = visibleRows();
    switch (event->key()) {
        case Qt::Key_Up: --r; break;
        case Qt::Key_Down: ++r; break;
        case Qt::Key_Left: --f; break;
        case Qt::Key_Right: ++f; break;
        case Qt::Key_PageUp: r -= page; break;
        case Qt::Key_PageDown: r += page; break;
        case Qt::Key_Tab:
            // Tab and Enter leave a single cell selected and stop at the edge of the grid; they
            // don't wrap to the next row or field.
            setCurrentCell(r, f + 1);
            return;
        case Qt::Key_Backtab:
            setCurrentCell(r, f - 1);
            return;
        case Qt::Key_Home:
            f = 0;
            if (ctrl) r = 0;
            break;
        case Qt::Key_End:
            f = n - 1;
            // Goes to the last record and not to the append row below it; a table without records
            // gives row 0.
            if (ctrl) r = std::max<int32_t>(0, model_->recordCount() - 1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            setCurrentCell(r + 1, f);
            return;
        case Qt::Key_F2:
            startEditing(QString(), false);
            return;
        default: {
            const QString t = event->text();
            // Printable text without Ctrl or Alt opens the editor with that text in place of the
            // cell's value.
            if (!ctrl && !(event->modifiers() & Qt::AltModifier) && !t.isEmpty() &&
                t.at(0).isPrint()) {
                startEditing(t, true);
                return;
            }
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
    }
    setCurrentCell(std::max<int32_t>(0, r), std::max(0, f), shift);
}

// ---- in-place editing ----

void DataView::startEditing(const QString& initial, bool replace) {
    if (!model_ || rowCount() == 0 || fieldCount() == 0) return;
    if (!editor_) {
        // Created at the first edit and then reused. As a child of the viewport it shares the
        // coordinates of cellRect(), and Qt deletes it along with the viewport.
        editor_ = new QLineEdit(viewport());
        editor_->setObjectName(QStringLiteral("cellEditor"));
        editor_->setFrame(false);
        editor_->setFont(gridFont_);
        editor_->installEventFilter(this);
    }
    // The edited cell is kept apart from the current cell, so the text is stored where the edit
    // began even if the current cell changes.
    editRecord_ = curRecord_;
    editField_ = curField_;
    ensureVisible(editRecord_, editField_);
    editor_->setText(replace ? initial : model_->cellText(editRecord_, editField_));
    const int a = model_->fieldAlignment(editField_);
    editor_->setAlignment(a == 2 ? Qt::AlignHCenter : a == 3 ? Qt::AlignRight : Qt::AlignLeft);
    editor_->show();
    placeEditor();  // once shown: placeEditor() leaves a hidden editor where it is
    editor_->setFocus(Qt::OtherFocusReason);
    // Typed text gets the caret at its end so that typing goes on; an existing value is selected
    // whole so that the next key replaces it.
    if (replace) editor_->end(false);
    else editor_->selectAll();
    emit editingChanged(true);
}

// The editor's visibility is the only record of an edit in progress, so hiding it ends the edit.
bool DataView::isEditing() const {
    return editor_ && editor_->isVisible();
}

void DataView::placeEditor() {
    if (!isEditing()) return;
    const QRect box = cellRect(editRecord_, editField_);
    // A cell scrolled off screen moves the editor far outside the viewport. Hiding it would end
    // the edit and lose the focus.
    if (box.isNull()) editor_->move(-10000, -10000);
    else editor_->setGeometry(box.adjusted(1, 1, -1, -1));
}

// Also answers true when nothing is being edited, so callers can use it as a check before moving
// on.
bool DataView::commitEditing() {
    if (!isEditing()) return true;
    const QString text = editor_->text();
    const CellEditResult res = model_->commitText(editRecord_, editField_, text);
    if (!res.ok) {
        QApplication::beep();
        // The reported position is converted because QLineEdit counts its caret in UTF-16 units.
        editor_->setCursorPosition(Utf16Index(text, res.position));
        editor_->setFocus(Qt::OtherFocusReason);
        emit editRefused(res.message);
        return false;
    }
    // Hidden before the focus changes and the signals go out, so isEditing() is already false for
    // anything they trigger.
    editor_->hide();
    setFocus(Qt::OtherFocusReason);
    // The stored text may have changed the row count, so the scroll ranges are recomputed.
    updateScrollBars();
    viewport()->update();
    emit editingChanged(false);
    // The cell is the same but its text may differ, so listeners showing it are told.
    emit currentCellChanged();
    return true;
}

// Drops the typed text without touching the model.
void DataView::cancelEditing() {
    if (!isEditing()) return;
    editor_->hide();
    setFocus(Qt::OtherFocusReason);
    viewport()->update();
    emit editingChanged(false);
}

bool DataView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Moves on only if the text was stored. The key is consumed either way, so the
                // line edit doesn't act on it as well.
                if (commitEditing()) setCurrentCell(curRecord_ + 1, curField_);
                return true;
            case Qt::Key_Escape:
                cancelEditing();
                return true;
            case Qt::Key_Tab:
                if (commitEditing()) setCurrentCell(curRecord_, curField_ + 1);
                return true;
            case Qt::Key_Backtab:
                if (commitEditing()) setCurrentCell(curRecord_, curField_ - 1);
                return true;
            case Qt::Key_Up:
                if (commitEditing()) setCurrentCell(curRecord_ - 1, curField_);
                return true;
            case Qt::Key_Down:
                if (commitEditing()) setCurrentCell(curRecord_ + 1, curField_);
                return true;
            // Other keys, such as Left and Right, go on to the line edit and move its caret within
            // the text.
            default:
                break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

}  // namespace orva::data::ui
