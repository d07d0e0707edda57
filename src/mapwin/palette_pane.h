#pragma once
// The palette pane of a map window: the map's document colours in list order, with the line,
// fill and text colours of the paint tools marked; choosing, naming, adding, deleting, editing
// (Colour Source dialog), copying and pasting colours.

#include <vector>

#include <QPointer>
#include <QWidget>

#include "resources/command_ids.h"
#include "shell/command_target.h"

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
    bool PastePalette();
    ColourSourceDialog* OpenColourSource(int index);

    bool DoCommand(int id);
    bool CommandState(int id, shell::CommandState& state);

private:
    void ContextMenu(const QPoint& at);
    void Broadcast();

    MapWindow* owner_;
    QListWidget* list_;
    QToolButton* slotButtons_[3];
    int activeSlot_ = 291;
    int paletteListener_ = 0;
    QPointer<ColourSourceDialog> source_;
};

}  // namespace orva::mapwin
