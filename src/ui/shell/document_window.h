#pragma once
// What every document window answers: its document, the menu the frame shows while it is
// active, change notices, the close permission, and its share of command routing (the frame
// asks the bars, then the active document window, then the shell).
//
// A document window is a QWidget that also implements this interface; its type creates it
// (DocumentType::createWindow) and the DocumentManager puts it into an MDI sub-window, titles
// it and destroys it. A window asks the manager to close itself with
// DocumentManager::CloseDocumentWindow (or simply closes its sub-window).

#include "ui/shell/command_target.h"

class QWidget;

namespace orva::shell {

class DocumentRecord;

class DocumentWindow : public CommandTarget {
public:
    explicit DocumentWindow(DocumentRecord& doc) : doc_(&doc) {}
    ~DocumentWindow() override = default;

    // The widget itself (the object that implements this interface).
    virtual QWidget* widget() = 0;

    DocumentRecord& document() const { return *doc_; }

    // The menu resource shown while this window is active: its document type's menuId().
    virtual int menuId() const = 0;

    // A change notice for the document (hint: the type's own meaning; 0 = everything).
    virtual void documentChanged(int /*hint*/) {}

    // The close permission query (exit, or closing the document): false keeps everything
    // open. Asking whether to save changes is the manager's; this is for a window that is in
    // the middle of something it cannot give up (a drag, an edit being typed...).
    virtual bool queryClose() { return true; }

    // The window became (true) or stopped being (false) the active document window.
    virtual void activated(bool /*active*/) {}

    // CommandTarget (doCommand, commandState, updateUi) is implemented by each window.

private:
    friend class DocumentManager;
    DocumentRecord* doc_;
};

}  // namespace orva::shell
