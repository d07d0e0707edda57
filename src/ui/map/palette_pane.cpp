/*
 * Shows the colours of one map's palette as a list, lets the user give them to the line, fill and
 * text slots, and edits the palette itself. Changes go to the document's palette first and are
 * then broadcast; the pane hears its own broadcast and rebuilds the list, so rows must be looked
 * up again after it. List items carry their palette index, because rows and indices differ once
 * the list is sorted or the palette has gaps. In palette order, an event filter on the list turns
 * drags into MoveRow calls.
 */
#include "ui/map/palette_pane.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "map/canvas.h"
#include "map/doc_palette.h"
#include "map/map_clipboard.h"
#include "map/palette_block.h"
#include "ui/map/colour_source_dialog.h"
#include "ui/map/map_document.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_view.h"

#include "ui/map/map_window.h"
#include "ui/shell/dialogs.h"

namespace orva::mapwin {

namespace {

QColor ColourOf(const map::ColourEntry& e) {
    return QColor(e.red, e.green, e.blue);
}

// The black frame keeps a white colour visible on a white list. With a one-pixel pen drawRect
// covers one pixel more than its size, so 23 x 15 fits the 24 x 16 pixmap.
QIcon Swatch(const QColor& c) {
    QPixmap pm(24, 16);
    pm.fill(c);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 23, 15);
    return QIcon(pm);
}

}  // namespace

PalettePane::PalettePane(MapWindow* owner) : QWidget(owner), owner_(owner) {
    setObjectName("palettePane");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* slotRow = new QHBoxLayout;
    const char* names[3] = {"Line", "Fill", "Text"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::number(kSlotLineColour + i));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setText(names[i]);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(b, &QToolButton::clicked, this, [this, i] { SetActiveSlot(kSlotLineColour + i); });
        slotButtons_[i] = b;
        slotRow->addWidget(b);
    }
    slotButtons_[0]->setChecked(true);
    layout->addLayout(slotRow);
    list_ = new QListWidget(this);
    list_->setObjectName("colourList");
    list_->setIconSize(QSize(24, 16));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(list_);
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Choose(item->data(Qt::UserRole).toInt()); });
    // A double click has sent a single click first, so the colour is already in the active slot
    // when its editor opens.
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OpenColourSource(item->data(Qt::UserRole).toInt()); });
    connect(list_, &QListWidget::customContextMenuRequested, this, &PalettePane::ContextMenu);
    // Mouse events of a list arrive at its viewport, and the drop mark lives there too so that it
    // shares the items' coordinates.
    list_->viewport()->installEventFilter(this);
    dropMark_ = new QFrame(list_->viewport());
    dropMark_->setFrameShape(QFrame::HLine);
    dropMark_->setLineWidth(2);
    dropMark_->hide();
    paletteListener_ =
        map::PaletteChanged::Subscribe([this](const map::DocPalette& palette, int, unsigned flags) {
            // A broadcast can concern another map's palette, so this map's is recognised by its
            // address.
            if (&palette != &owner_->Document().Image().Palette()) return;
            if (flags & (map::kPaletteReload | map::kPaletteUsageOne | map::kPaletteColours))
                Reload();
            if (flags & map::kPaletteColours) {
                owner_->ViewA()->update();
                owner_->ViewB()->update();
                owner_->RefreshIcon(false);
            }
        });
    Reload();
}

PalettePane::~PalettePane() {
    // The listener captures this pane and would otherwise be called after the pane is gone.
    map::PaletteChanged::Unsubscribe(paletteListener_);
}

// Rebuilds the list from the entries in use. The selection is remembered as a palette index and
// read before the clear, as the row numbers change; if that colour is gone, RowOf gives -1 and
// nothing is selected.
void PalettePane::Reload() {
    const map::DocPalette& pal = owner_->Document().Image().Palette();
    std::vector<int> order;
    for (int i = 0; i < map::kPaletteSize; ++i)
        if (!pal.IsFree(i)) order.push_back(i);
    if (!paletteOrder_)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return map::DocPalette::Compare(pal.Entry(a), pal.Entry(b)) < 0;
        });
    const int current = IndexAt(list_->currentRow());
    list_->clear();
    for (int i : order) {
        const map::ColourEntry& e = pal.Entry(i);
        auto* item = new QListWidgetItem(Swatch(ColourOf(e)), QString(), list_);
        item->setData(Qt::UserRole, i);
    }
    SyncSlots();
    if (current >= 0) list_->setCurrentRow(RowOf(current));
}

// Rewrites the texts and slot buttons without rebuilding the list, so the selected row and the
// scroll position stay. An unnamed colour 12 that is both line and fill colour reads "(12)  [LF]".
void PalettePane::SyncSlots() {
    const map::DocPalette& pal = owner_->Document().Image().Palette();
    MapTools& tools = owner_->Tools();
    const std::vector<int> used = tools.ToolSlots();
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        const int i = item->data(Qt::UserRole).toInt();
        const std::string* name = pal.GetName(i);
        QString text = name ? QString::fromStdString(*name) : QString("(%1)").arg(i);
        QString marks;
        if (tools.ColourSlot(kSlotLineColour) == i) marks += "L";
        if (tools.ColourSlot(kSlotFillColour) == i) marks += "F";
        if (tools.ColourSlot(kSlotTextColour) == i) marks += "T";
        if (!marks.isEmpty()) text += "  [" + marks + "]";
        item->setText(text);
        item->setToolTip(QString("Colour %1: %2 pixels").arg(i).arg(pal.GetCount(i)));
    }
    for (int k = 0; k < 3; ++k) {
        const int slot = kSlotLineColour + k;
        const map::ColourEntry& e = pal.Entry(tools.ColourSlot(slot));
        slotButtons_[k]->setIcon(Swatch(ColourOf(e)));
        QFont f = slotButtons_[k]->font();
        f.setBold(std::find(used.begin(), used.end(), slot) != used.end());
        slotButtons_[k]->setFont(f);
    }
}

int PalettePane::IndexAt(int row) const {
    if (row < 0 || row >= list_->count()) return -1;
    return list_->item(row)->data(Qt::UserRole).toInt();
}

int PalettePane::RowOf(int index) const {
    for (int r = 0; r < list_->count(); ++r)
        if (IndexAt(r) == index) return r;
    return -1;
}

void PalettePane::SetActiveSlot(int slot) {
    if (slot < kSlotLineColour || slot > kSlotTextColour) return;
    activeSlot_ = slot;
    // Needed when the slot comes from a command and not from a click. Neither this nor
    // setCurrentRow sends the clicked signals, so no colour is assigned on the way.
    slotButtons_[slot - kSlotLineColour]->setChecked(true);
    int row = RowOf(owner_->Tools().ColourSlot(slot));
    if (row >= 0) list_->setCurrentRow(row);
}

void PalettePane::Choose(int index) {
    if (index < 0) return;
    // Moving from a view to the colour list ends the pending change.
    owner_->Canvas().Commit();
    owner_->Tools().SetColourSlot(activeSlot_, index);
    SyncSlots();
}

// Ends each change this pane makes to the palette. AddColour and MoveRow rely on the list being
// rebuilt when this returns, since they look up the colour's row next.
void PalettePane::Broadcast() {
    map::PaletteChanged::Broadcast(owner_->Document().Image().Palette(), 0,
                                   map::kPaletteReload | map::kPaletteColours);
    owner_->Document().MarkModified();
    owner_->Document().SyncPalette();
}

int PalettePane::AddColour(const QString& name, QRgb colour) {
    map::DocPalette& pal = owner_->Document().Image().Palette();
    const QByteArray n = name.toUtf8();
    // Red goes into the low byte and green into the high byte of one number, blue into its own:
    // red 255 with green 128 gives 33023. n has to outlive the call, since the view points into
    // it.
    int i = pal.FindOrAdd(
        name.isEmpty() ? std::nullopt
                       : std::optional<std::string_view>(std::string_view(n.constData(), n.size())),
        qRed(colour) | (qGreen(colour) << 8), qBlue(colour));
    if (i < 0) return -1;
    Broadcast();
    list_->setCurrentRow(RowOf(i));
    return i;
}

bool PalettePane::RenameColour(int index, const QString& name) {
    map::DocPalette& pal = owner_->Document().Image().Palette();
    if (pal.IsFree(index)) return false;
    const QByteArray n = name.toUtf8();
    if (!pal.SetName(index, std::string_view(n.constData(), n.size()))) return false;
    Broadcast();
    return true;
}

bool PalettePane::DeleteColour(int index) {
    map::DocPalette& pal = owner_->Document().Image().Palette();
    // A colour with pixels can't go, since those pixels would be left pointing at a free entry.
    if (index < 0 || index > 255 || pal.IsFree(index) || pal.GetCount(index) > 0) return false;
    pal.ClearEntry(index);
    Broadcast();
    return true;
}

bool PalettePane::CopyPalette() {
    const map::DocPalette& pal = owner_->Document().Image().Palette();
    // The count reaches to the last entry in use and includes the gaps, so the indices survive the
    // copy: entries 0 and 3 in use give a count of 4.
    int count = 0;
    for (int i = 0; i < map::kPaletteSize; ++i)
        if (!pal.IsFree(i)) count = i + 1;
    if (count == 0) return false;
    auto block = map::PaletteBlock_Write(pal, count);
    if (block.empty()) return false;
    auto* data = new QMimeData;
    data->setData(map::kPaletteBlockMime,
                  QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())));
    QApplication::clipboard()->setMimeData(data);
    return true;
}

// message tells the kinds of failure apart: it is set for a corrupt block or a full palette, and
// left as it was when the clipboard holds no palette.
bool PalettePane::PastePalette(int* message) {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(map::kPaletteBlockMime)) return false;
    const QByteArray bytes = data->data(map::kPaletteBlockMime);
    auto incoming = map::PaletteBlock_Read(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                           size_t(bytes.size()));
    if (!incoming) {
        if (message) *message = map::kMsgCorruptPalette;
        return false;
    }
    map::DocPalette& pal = owner_->Document().Image().Palette();
    // The merge is worked out in a separate palette, so a palette too full for it stays untouched.
    // Then free entries alone are filled, and the colours in use keep their indices, which the
    // pixels refer to.
    auto merged = map::DocPalette::MergeColours(pal, *incoming);
    if (!merged) {
        if (message) *message = map::kMsgPaletteFull;
        return false;
    }
    for (int i = 0; i < map::kPaletteSize; ++i)
        if (pal.IsFree(i) && !merged->IsFree(i)) pal.CopyEntry(i, merged->Entry(i));
    Broadcast();
    return true;
}

void PalettePane::SetPaletteOrder(bool on) {
    if (on == paletteOrder_) return;
    paletteOrder_ = on;
    list_->setToolTip(on ? QString("Drag a colour to move it in the palette") : QString());
    Reload();
}

// before names a gap between rows, from 0 above the first to the row count below the last. The
// gaps on both sides of a row leave it where it is and are refused. This works in palette order
// alone, where the rows follow the indices.
bool PalettePane::MoveRow(int row, int before) {
    if (!paletteOrder_ || row < 0 || row >= list_->count() || before < 0 ||
        before > list_->count() || before == row || before == row + 1)
        return false;
    const int from = IndexAt(row);
    // The colour takes the place of the one it lands on.
    const int to = before > row ? IndexAt(before - 1) : IndexAt(before);
    map::MapImage& image = owner_->Document().Image();
    map::Canvas& canvas = owner_->Canvas();
    std::array<uint8_t, map::kPaletteSize> remap;
    // The script names the colours as they are before the move.
    owner_->Document().SyncPalette();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool moved = canvas.MoveColour(image, from, to, &remap);
    QApplication::restoreOverrideCursor();
    if (!moved) return false;
    owner_->Document().RecordColourMove(from, to);
    // The tools' colours are indices of the target's palette: they follow their colours.
    if (canvas.TargetImage() == &image) {
        MapTools& tools = owner_->Tools();
        for (int slot = kSlotLineColour; slot <= kSlotTextColour; ++slot)
            tools.SetColourSlot(slot, remap[size_t(tools.ColourSlot(slot))]);
    }
    // The tools and the colour dialog get their new indices before the broadcast, because the
    // rebuilt list reads the tools' slots for its marks.
    if (source_) source_->Renumbered(&image.Palette(), remap);
    Broadcast();
    list_->setCurrentRow(RowOf(to));
    return true;
}

// Finds the gap nearest the pointer: the upper half of a row means the gap above it, the lower
// half the one below. With row 2 spanning y 40 to 59 the centre is 49, so 48 gives 2 and 49 gives
// 3. Off the items it is the first gap above the list and the last one elsewhere.
int PalettePane::DropSlot(const QPoint& at) const {
    QListWidgetItem* item = list_->itemAt(at);
    if (!item) return at.y() < 0 ? 0 : list_->count();
    const int row = list_->row(item);
    const QRect r = list_->visualItemRect(item);
    return at.y() >= r.center().y() ? row + 1 : row;
}

void PalettePane::ShowDropMark(int slot) {
    if (slot < 0 || list_->count() == 0) {
        dropMark_->hide();
        return;
    }
    // The gap below the last row has no item of its own, so the mark goes under the item before
    // it. An empty list has already returned, which keeps slot - 1 valid.
    const QRect r = slot < list_->count() ? list_->visualItemRect(list_->item(slot))
                                          : list_->visualItemRect(list_->item(slot - 1));
    const int y = slot < list_->count() ? r.top() : r.bottom() + 1;
    dropMark_->setGeometry(0, y - 1, list_->viewport()->width(), 3);
    dropMark_->show();
    dropMark_->raise();
}

bool PalettePane::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_->viewport() || !paletteOrder_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(event);
            dragging_ = false;
            dragRow_ = -1;
            if (m->button() == Qt::LeftButton) {
                dragFrom_ = m->position().toPoint();
                // row gives -1 for a press beside the items, and later moves then start no drag.
                dragRow_ = list_->row(list_->itemAt(dragFrom_));
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (dragRow_ < 0 || !(m->buttons() & Qt::LeftButton)) break;
            const QPoint at = m->position().toPoint();
            // Small movements within a click don't count as a drag; once begun, a drag goes on
            // even close to its start.
            if (!dragging_ &&
                (at - dragFrom_).manhattanLength() < QApplication::startDragDistance())
                break;
            if (!dragging_) {
                dragging_ = true;
                list_->viewport()->setCursor(Qt::ClosedHandCursor);
            }
            ShowDropMark(DropSlot(at));
            return true;  // the list's own selection stays on the dragged colour
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (!dragging_ || m->button() != Qt::LeftButton) {
                dragRow_ = -1;
                break;
            }
            // The row is kept aside and the drag ended first, since MoveRow rebuilds the list.
            const int row = dragRow_;
            dragging_ = false;
            dragRow_ = -1;
            dropMark_->hide();
            list_->viewport()->unsetCursor();
            MoveRow(row, DropSlot(m->position().toPoint()));
            return true;  // a drag is not a click: the slot keeps its colour
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

ColourSourceDialog* PalettePane::OpenColourSource(int index) {
    if (index < 0) return nullptr;
    if (!source_) source_ = new ColourSourceDialog(this);
    source_->Edit(&owner_->Document().Image().Palette(), index);
    source_->show();
    source_->raise();
    return source_;
}

bool PalettePane::DoCommand(int id) {
    if (id >= kCmdColourSelectLine && id <= kCmdColourSelectText) {
        // The commands run in the order of the slots, so the offset from the first picks the slot.
        SetActiveSlot(kSlotLineColour + (id - kCmdColourSelectLine));
        list_->setFocus();
        return true;
    }
    return false;
}

bool PalettePane::CommandState(int id, shell::CommandState& state) {
    if (id >= kCmdColourSelectLine && id <= kCmdColourSelectText) {
        state.flags = shell::CommandState::kEnabled;
        return true;
    }
    return false;
}

void PalettePane::ContextMenu(const QPoint& at) {
    const int index = IndexAt(list_->row(list_->itemAt(at)));
    const map::DocPalette& pal = owner_->Document().Image().Palette();
    QMenu menu(this);
    QAction* edit = menu.addAction("&Edit colour...");
    QAction* rename = menu.addAction("&Name...");
    QAction* add = menu.addAction("&Add colour...");
    QAction* del = menu.addAction("&Delete");
    menu.addSeparator();
    QAction* copy = menu.addAction("&Copy palette");
    QAction* paste = menu.addAction("&Paste palette");
    menu.addSeparator();
    QAction* order = menu.addAction("Palette &order (drag to move)");
    order->setCheckable(true);
    order->setChecked(paletteOrder_);
    edit->setEnabled(index >= 0);
    rename->setEnabled(index >= 0);
    del->setEnabled(index >= 0 && pal.GetCount(index) == 0);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    paste->setEnabled(data && data->hasFormat(map::kPaletteBlockMime));
    QAction* chosen = menu.exec(list_->viewport()->mapToGlobal(at));
    if (chosen == edit) {
        OpenColourSource(index);
    } else if (chosen == rename) {
        bool ok = false;
        const std::string* n = pal.GetName(index);
        QString name = QInputDialog::getText(this, "Name Colour", "Name:", QLineEdit::Normal,
                                             n ? QString::fromStdString(*n) : QString(), &ok);
        if (ok) RenameColour(index, name);
    } else if (chosen == add) {
        int i = AddColour(QString(), qRgb(255, 0, 0));
        if (i >= 0) OpenColourSource(i);
    } else if (chosen == del) {
        DeleteColour(index);
    } else if (chosen == copy) {
        CopyPalette();
    } else if (chosen == paste) {
        int message = 0;
        // Says nothing when the clipboard just held no palette, as message is then still 0.
        if (!PastePalette(&message) && message != 0) shell::ShowMessage(this, message);
    } else if (chosen == order) {
        SetPaletteOrder(!paletteOrder_);
    }
}

}  // namespace orva::mapwin
