#pragma once
// The frame's bars as the document windows see them: the edit bar through which an owner (a
// data view, the map text tool) edits a value, the status help line, and the tool bar
// controls that other subsystems serve (the style and colour lists 289 to 293).
//
// The edit bar's owner protocol runs through the owner's CommandTarget: the bars ask the
// focused window's document window commandState(261) "would you own the edit bar?" and
// commandState(262) "may editing start?", and send doCommand(262) (editing started or the
// text changed), 263 (accept the text), 264 (undo the text) and 265 (you no longer own it).
// A yes is bit 0 (CommandState::kEnabled) of the answer's flags; a doCommand answering false
// refuses and drops the owner. The candidate owner is the nearest widget, from the focused one
// up to its window, that is a CommandTarget (a data view, or the document window itself).

#include <QString>
#include <functional>

class QWidget;

namespace orva::shell {

// The edit bar's states.
enum class EditBarState { kDisabled = 0, kReady = 1, kEnter = 2, kEdit = 3 };

// Sets the edit bar's text while an owner exists (none or an empty text shows nothing); in
// states Enter and Edit it returns to Ready. False when there is no owner.
bool SetEditBarText(const QString& text);
// Called by the owner while it accepts the edit bar's text, when it refuses it: the text stays
// in the edit bar for another try, being edited, with the caret at `position` (a character
// index of the text), instead of the bar going back to Ready. False outside an accept.
bool RefuseEditBarText(int position);
// The edit bar's current text (empty without an owner).
QString GetEditBarText();
EditBarState GetEditBarState();

// A one-line text across the status bar; an empty text restores the panes.
void ShowStatusHelp(const QString& text);

// The control of tool bar item `id` (289 to 293), made by the subsystem that serves it. The
// widget is enabled by bit 0 of its command state at each idle refresh. Register before the
// frame is created (at type registration is fine: the bars ask when they are built, and again
// when a factory arrives later).
using BarControlFactory = std::function<QWidget*(int id, QWidget* parent)>;
// An empty factory takes the registration back (for bars built later).
void RegisterBarControl(int id, BarControlFactory factory);
// The bars' side: whether a factory exists, and a new control from it (none without one).
bool HasBarControl(int id);
QWidget* MakeBarControl(int id, QWidget* parent);

}  // namespace orva::shell
