#pragma once
// The document manager: the registered document types, the open documents found through the
// MDI area's windows, untitled counters and titles, opening by content, the already-open and
// revert rules, windows in z-order with their "%s:%u" captions, saving, and releasing a
// document with its last window.
//
// One manager exists per frame; document types and windows reach it through instance().

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "ui/shell/document_record.h"
#include "ui/shell/document_type.h"
#include "ui/shell/document_window.h"

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace orva::shell {

class DocumentManager : public QObject {
    Q_OBJECT
public:
    // Manages the documents shown in `mdi`; `frame` owns the dialogs it shows.
    DocumentManager(QMdiArea* mdi, QWidget* frame);
    ~DocumentManager() override;

    // The manager of the running frame (the last one made), or none.
    static DocumentManager* instance();

    // Registering a document type makes its commands and its files live. A second type with
    // the same code replaces nothing and is refused (false).
    bool registerType(std::unique_ptr<DocumentType> type);
    DocumentType* findType(int code) const;
    // The registered types in registration order.
    std::vector<DocumentType*> types() const;

    // --- Creation and opening ---

    // A new untitled document of `type` over `content`, with its first window; titled
    // "<New %s %u>" with the type's word and counter, which then counts up. None on failure
    // (the content is then destroyed after the type's release).
    DocumentRecord* NewDocument(int type, std::unique_ptr<DocumentContent> content);
    // File New for a type that makes empty documents itself (the data type): asks it for an
    // object and calls NewDocument.
    DocumentRecord* NewDocumentOfType(int type);
    // The next untitled number of a type (1 at start).
    unsigned untitledCounter(int type) const;

    // File Open: the Open dialog (title 20528, filter 20529, the filter chosen last time,
    // Read Only box), then OpenDocumentFile.
    DocumentRecord* OpenDocumentDialog();
    // Opens a file by content, with the already-open and revert rules; also used for the
    // files named on the command line. None when nothing was opened; `message` (if given)
    // receives why, for the caller to show (empty after a user's Cancel or an already-open
    // notice that was shown).
    DocumentRecord* OpenDocumentFile(const QString& path, bool readOnly,
                                     QString* message = nullptr);
    // Asks the types to open request.path in the open-by-content order (see DetectOrder);
    // answers the code of the type that took it, or 0.
    int DetectAndOpen(OpenRequest& request);

    // --- Lookup and enumeration ---

    DocumentWindow* ActiveDocumentWindow() const;
    DocumentRecord* ActiveDocument() const;
    // The document's windows in MDI z-order, topmost first.
    std::vector<DocumentWindow*> DocumentWindows(const DocumentRecord* doc) const;
    // Every window in z-order, topmost first.
    std::vector<DocumentWindow*> AllDocumentWindows() const;
    // Each document once, ordered by the z-order of its topmost window; type 0 = any.
    std::vector<DocumentRecord*> Documents(int type = 0) const;
    // The first document whose title equals `title` exactly; none for an empty title.
    DocumentRecord* FindDocumentByTitle(const QString& title) const;
    void ActivateDocument(DocumentRecord* doc);
    // Tells every window of the document about a change (DocumentWindow::documentChanged).
    void NotifyDocumentWindows(DocumentRecord* doc, int hint);
    // Called after a document's change count moved (AddChangeCount): captions follow.
    void ChangeCountChanged(DocumentRecord* doc);

    // The MDI sub-window that holds a document window.
    QMdiSubWindow* subWindowOf(const DocumentWindow* window) const;
    DocumentWindow* documentWindowOf(QMdiSubWindow* sub) const;

    // --- Windows ---

    // Another window on the document (also Window > New Window); shown maximised when the
    // active one is. None on failure.
    DocumentWindow* OpenDocumentWindow(DocumentRecord* doc);
    // Closes one window; the last window of a changed document first asks "Save changes in
    // '%s'?" (Cancel keeps it). Answers whether the window was closed.
    bool CloseDocumentWindow(DocumentWindow* window);
    // File Close: every window of the document, after the same question. False on Cancel.
    bool CloseDocument(DocumentRecord* doc);
    // Destroys the windows of one document (or all, with none) without asking; each document
    // is released with its last window.
    void DestroyDocumentWindows(DocumentRecord* doc);

    // --- Saving ---

    // Save: to the document's own path in its format; Save As when it has none, when it is
    // read-only, or when its format is not one the type writes.
    bool SaveDocument(DocumentRecord* doc);
    // Save As: the type's Save dialog, "Replace existing '%s'?", then the type's save.
    bool SaveDocumentAs(DocumentRecord* doc);
    // Writes to `path` in `formatIndex` (no dialog): the read-only and changed-on-disk rules,
    // the type's save, the record updated. Used by both and by tests.
    bool SaveDocumentTo(DocumentRecord* doc, const QString& path, int formatIndex);
    // "Save changes in '%s'?" for a changed document: Yes saves (false when that fails), No
    // goes on, Cancel answers false. Unchanged documents answer true at once.
    bool QuerySaveChanges(DocumentRecord* doc);
    // The exit question: every window's queryClose, then QuerySaveChanges for each changed
    // document. False as soon as one refuses.
    bool QueryCloseAll();

signals:
    // A document was opened, created, retitled or closed: the Window menu follows.
    void documentsChanged();
    // The active document window changed (none when the last one went).
    void activeWindowChanged(DocumentWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DocumentWindow* createWindow(DocumentRecord* doc);
    void retitle(DocumentRecord* doc);
    void release(DocumentRecord* doc);
    void onSubWindowActivated(QMdiSubWindow* sub);
    bool closeSubWindow(QMdiSubWindow* sub, bool ask);

    QMdiArea* mdi_;
    QWidget* frame_;
    std::vector<std::unique_ptr<DocumentType>> types_;
    std::map<int, unsigned> untitled_;
    std::vector<std::unique_ptr<DocumentRecord>> records_;
    std::map<QMdiSubWindow*, DocumentWindow*> windows_;
    DocumentWindow* active_ = nullptr;
    int openFilterIndex_ = 1;
    bool closingQuietly_ = false;
};

}  // namespace orva::shell
