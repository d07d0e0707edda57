#pragma once
// The command protocol between the frame, its bars and the document windows: perform a command,
// or tell its state. Commands are asked of the bars, then the active document window, then the
// shell; the first that answers ends the search.

#include <string>

namespace orva::shell {

struct CommandState {
    enum Asker { kMenu = 0, kHorizontalBar = 1, kVerticalBar = 2, kStatusBar = 3 };
    enum Flags : unsigned { kEnabled = 1, kChecked = 2, kRadio = 4 };

    int asker = kMenu;
    unsigned flags = 0;
    int newId = 0;      // with newTextId: the id the menu item gets (0 = its own)
    int newTextId = 0;  // string id of a replacement menu text (0 = none)
    int helpId = 0;     // string id of a replacement status help text (0 = the command's own)
    int paneWidth = 0;  // status panes: > 0 pixels, -1 fit the text, other < 0 grow only
    std::string paneText;
};

class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // Performs the command; false when this target does not handle it.
    virtual bool doCommand(int id) = 0;
    // Fills the state of the command; false when this target does not answer for it.
    virtual bool commandState(int id, CommandState& state) = 0;
    // The idle refresh.
    virtual void updateUi() {}
};

}  // namespace orva::shell
