#pragma once
// A kind of document (data, map) as the document manager sees it: how to recognise and open a
// file of this kind, make an empty one, save it, and release it. The manager never touches a
// document's contents; each type keeps its own object behind DocumentContent.
//
// A type is registered once at start-up (DocumentManager::registerType) and lives as long as
// the manager. It is also a CommandTarget: the shell asks every registered type, after the bars
// and the active document window, about commands that need no document window (New Map, for
// example, which the map type performs with its own dialog).

#include <QString>
#include <QStringList>
#include <memory>

#include "ui/shell/command_target.h"
#include "ui/shell/menus.h"

class QWidget;

namespace orva::shell {

class DocumentRecord;
class DocumentWindow;

// Type codes kept in every DocumentRecord.
constexpr int kDocTypeData = 0xCAFE;
constexpr int kDocTypeMap = 0xEDBD;

// The type's own document object (a data table, a map document). Owned by its DocumentRecord;
// destroyed after DocumentType::release.
class DocumentContent {
public:
    virtual ~DocumentContent() = default;
};

// What a type's open handler is given and fills in.
struct OpenRequest {
    QString path;            // in: full path of the file
    bool readOnly = false;   // in/out: the user's read-only choice (the handler may set it)
    QWidget* parent = nullptr;  // in: owner for any dialog the handler shows (text format...)
    std::unique_ptr<DocumentContent> content;  // out: the new object; must be set on success
    int formatIndex = 0;     // out: 1-based index into the type's save-as filter list
    bool cancelled = false;  // out: the user cancelled a dialog of the handler: stop quietly
    QString message;         // out: why a file of this type could not be opened (empty: generic)
    // out: the file is of this type (its name or first bytes say so) but cannot be opened;
    // `message` says why and no other type is asked (a damaged map is no delimited text).
    bool claimed = false;
};

// What a type's save handler is given.
struct SaveRequest {
    QString path;           // the target file (already confirmed by the user)
    int formatIndex = 1;    // 1-based index into the type's save-as filter list
    QWidget* parent = nullptr;  // owner for any dialog the handler shows
};

struct SaveResult {
    bool ok = false;
    QString message;  // on failure: the text the shell shows the user (empty: a generic text)
    bool cancelled = false;  // the user cancelled a dialog of the handler: nothing to show
};

// Where a type stands in the open-by-content order. The manager asks, for a file:
//   1. every type whose extensions() hold the file's extension, by ascending extensionRank;
//   2. every type not asked yet, by ascending contentRank;
//   3. every type that opens delimited text (opensText()), by ascending contentRank.
// The data type uses {1, 2} and the map type {2, 1}: an .MFD goes to data first, a map file to
// the map type first, and anything else to the map reader, then the MFD reader, then as text.
struct DetectOrder {
    int extensionRank = 0;
    int contentRank = 0;
};

class DocumentType : public CommandTarget {
public:
    ~DocumentType() override = default;

    // kDocTypeData or kDocTypeMap.
    virtual int code() const = 0;
    // "Data" or "Map": the word in "<New %s %u>".
    virtual QString untitledWord() const = 0;
    // Window class name ("ORVA_DataDoc", "ORVAMapFrame"): the objectName of its MDI windows.
    virtual QString windowClassName() const = 0;
    // Extensions tried first, upper case without the dot ("MFD"; "O3M", "IMG", "BMP", "DIB").
    virtual QStringList extensions() const = 0;
    virtual DetectOrder detectOrder() const = 0;

    // Opens the file when it is of this type (recognised by content; the extension is only a
    // hint). False, with nothing left in request.content, when it is not or failed to load.
    virtual bool open(OpenRequest& request) = 0;
    // Whether the type reads delimited text (step 3 of the order), and the reader itself.
    virtual bool opensText() const { return false; }
    virtual bool openAsText(OpenRequest&) { return false; }

    // An empty document for File New, or none. A type whose New goes through its own dialog
    // (the map type) answers none here and performs the New command itself, then calls
    // DocumentManager::NewDocument with the object it made.
    virtual std::unique_ptr<DocumentContent> newDocument(QWidget* /*parent*/) { return nullptr; }

    // The document window for a document of this type: a new QWidget that also implements
    // DocumentWindow. The manager puts it into an MDI sub-window it owns.
    virtual DocumentWindow* createWindow(DocumentRecord& doc, QWidget* parent) = 0;

    // Save As: title and filter string ids ("a|b|" pairs, as in the string table: 20530/20531
    // for maps, 20532/20533 for data). 0 means the type does not save.
    virtual int saveTitleId() const { return 0; }
    virtual int saveFilterId() const { return 0; }
    // Writes the document to request.path in request.formatIndex. The manager confirms
    // replacing, refuses read-only targets and updates the record (path, title, change count,
    // format) after a success; the type only writes (safely: never destroying the old file).
    virtual SaveResult save(DocumentRecord& /*doc*/, const SaveRequest& /*request*/) {
        return {};
    }

    // Called once before a document's content is destroyed (last window closed, Close, revert,
    // exit): let go of anything the type keeps about it (dialogs, drawing target...).
    virtual void release(DocumentRecord& /*doc*/) {}

    // Revert ("Revert to saved '%s'?") is the manager's: the open document is released
    // and the file opened afresh with open().

    // The menu bar of the type's windows (their DocumentWindow::menuId()), and the accelerators
    // that are live while one of them is active, after the frame's.
    virtual int menuId() const { return 0; }
    virtual std::span<const res::MenuEntry> menu() const { return {}; }
    virtual std::span<const res::AccelEntry> accelerators() const { return {}; }

    // Called when the program ends: write what the type keeps in the settings file.
    virtual void saveSettings() {}

    // CommandTarget: by default a type performs and answers nothing.
    bool doCommand(int) override { return false; }
    bool commandState(int, CommandState&) override { return false; }
};

}  // namespace orva::shell
