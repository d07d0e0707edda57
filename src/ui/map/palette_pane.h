#pragma once
// The palette pane of a map window: the map's document colours in list order, with the line,
// fill and text colours of the paint tools marked; choosing, naming, adding, deleting, editing
// (Colour Source dialog), copying and pasting colours.

#include <vector>

#include <QPointer>
#include <QWidget>

#include "ui/shell/command_ids.h"
#include "ui/shell/command_target.h"

class QFrame;
class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace orva::mapwin {

class MapWindow;
class ColourSourceDialog;

// Ctrl+L, Ctrl+F, Ctrl+T: the slot a click in the list sets.
constexpr int kCmdColourSelectLine = cmd::kToolLineColour;
constexpr int kCmdColourSelectFill = cmd::kToolFillColour;
constexpr int kCmdColourSelectText = cmd::kToolTextColour;

class PalettePane : public QWidget {
    Q_OBJECT
public:
    explicit PalettePane(MapWindow* owner);
    ~PalettePane() override;

    // Rebuilds the list from the map's palette.
    void Reload();
    // Refreshes the slot marks (tool or slot changed).
    void SyncSlots();
    // The document index shown in a row, -1 for none.
    int IndexAt(int row) const;
    int RowOf(int index) const;
    QListWidget* List() const { return list_; }
    // The slot a click sets (291-293).
    int ActiveSlot() const { return activeSlot_; }
    void SetActiveSlot(int slot);
    // Chooses document colour index for the active slot.
    void Choose(int index);

    // Colour list operations; false (nothing changed) when refused.
    int AddColour(const QString& name, QRgb colour);
    bool RenameColour(int index, const QString& name);
    // A colour in use cannot be deleted.
    bool DeleteColour(int index);
    bool CopyPalette();
    // The message id of a failure in message (a block that cannot be read, a full palette).
    bool PastePalette(int* message = nullptr);
    // The list shows the colours sorted by name (the colour list's order) or in palette order;
    // only in palette order can a colour be dragged to another place.
    bool PaletteOrder() const { return paletteOrder_; }
    void SetPaletteOrder(bool on);
    // Moves the colour of row so that it lands before row before (the row count: at the end):
    // the colour takes the document index of the colour it lands on, the ones between shift by
    // one, and the map's pixels are renumbered so the picture is unchanged. False when nothing
    // moved.
    bool MoveRow(int row, int before);
    ColourSourceDialog* OpenColourSource(int index);

    bool DoCommand(int id);
    bool CommandState(int id, shell::CommandState& state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ContextMenu(const QPoint& at);
    void Broadcast();
    // The insertion place (0..count) under a viewport position, while dragging.
    int DropSlot(const QPoint& at) const;
    void ShowDropMark(int slot);

    MapWindow* owner_;
    QListWidget* list_;
    QToolButton* slotButtons_[3];
    int activeSlot_ = 291;
    int paletteListener_ = 0;
    bool paletteOrder_ = false;
    // A colour being dragged: the row pressed, where, and whether the drag has begun.
    int dragRow_ = -1;
    QPoint dragFrom_;
    bool dragging_ = false;
    QFrame* dropMark_ = nullptr;
    QPointer<ColourSourceDialog> source_;
};

}  // namespace orva::mapwin
