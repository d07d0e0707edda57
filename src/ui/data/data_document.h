#pragma once
// A data document: its table, the model every view of it reads, the grid font and whether the
// field tags are shown. Commands that build a new table hand it over with replaceTable.

#include <QFont>
#include <QObject>
#include <memory>

#include "common/change_log.h"
#include "ui/data/data_table_model.h"
#include "ui/shell/document_type.h"

namespace orva::data {
class DataTable;
}

namespace orva::shell {
class DocumentRecord;
}

namespace orva::data::ui {

// Writes the grid font to "Font" in section "App", where new data documents read it.
void StoreGridFont(const QFont& font);

class DataDocument : public QObject, public shell::DocumentContent {
    Q_OBJECT
public:
    explicit DataDocument(std::unique_ptr<DataTable> table, QObject* parent = nullptr);
    ~DataDocument() override;

    DataTable* table() const { return table_.get(); }
    DataTableModel* model() { return &model_; }
    // Installs a new table and releases the old one; every view resets its selection.
    void replaceTable(std::unique_ptr<DataTable> table);
    // Hands the table out (for saving, which answers the table reopened from its file).
    std::unique_ptr<DataTable>& tableSlot() { return table_; }

    QFont gridFont() const { return font_; }
    void setGridFont(const QFont& font);
    bool showTags() const { return model_.showTags(); }
    void setShowTags(bool on);

    // Every change of the table marks the document changed.
    int changeCount() const { return changes_; }
    void markChanged();
    void clearChanged();
    // The document manager's record: every change then counts there (captions, the question
    // before closing).
    void attach(shell::DocumentRecord* record);
    shell::DocumentRecord* record() const { return record_; }

    // --- The changes orva-batch can make again ---
    // The document keeps them from its creation or opening (a revert opens it afresh): each
    // as the orva-batch words of one line (the document is the script's working file), with
    // the desktop step it comes from. The data window has no undo, so every change stands.
    // Display formats are in no file but the text a save writes: they go with each save.
    // Words that are none note the step as one the script cannot make.
    void recordChange(const std::string& step, std::vector<common::ScriptWord> words,
                      std::string sideBytes = {}, std::vector<std::string> moreSideBytes = {});
    void noteUnscripted(const std::string& what);
    const common::ChangeLog& changes() const { return log_; }
    // The other document of a merge as a working file of this document's script: its own
    // changes, each written before the merge into that file; none when one of them is not in
    // its script or writes a file.
    std::optional<common::ScriptWord> recordOtherDocument(const DataDocument& other,
                                                          const std::string& title);
    // Writes the script of the changes to path, and its side files beside it.
    bool exportCommands(const std::string& path) const;

signals:
    void changed();
    void tableReplaced();
    void fontChanged();

private:
    std::unique_ptr<DataTable> table_;
    DataTableModel model_;
    QFont font_;
    int changes_ = 0;
    shell::DocumentRecord* record_ = nullptr;
    common::ChangeLog log_;
    int otherFiles_ = 0;  // working files of merged documents so far

    // A cell stored through the grid or the edit bar, fields moved by dragging.
    void cellCommitted(int32_t record, int field, const QString& text);
    void fieldsMoved();
};

}  // namespace orva::data::ui
