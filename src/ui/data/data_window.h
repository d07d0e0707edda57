#pragma once
// The data document window: a data view over the document, the data commands with their
// enabling rules, and the edit bar's owner protocol for the current cell.

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "ui/data/data_selection.h"
#include "common/progress.h"
#include "ui/shell/document_window.h"

namespace orva::data {
class DataTable;
}

namespace orva::data::ui {

class DataDocument;
class DataView;

class DataWindow : public QWidget, public shell::DocumentWindow {
    Q_OBJECT
public:
    DataWindow(shell::DocumentRecord& record, DataDocument* document, QWidget* parent = nullptr);
    ~DataWindow() override;

    DataDocument* dataDocument() const { return doc_; }
    DataView* view() const { return view_; }
    DataTable* table() const;
    // Installs a table built by a command (sort, merge, fields, algorithm) and marks the
    // document changed.
    void replaceTable(std::unique_ptr<DataTable> table);

    // DocumentWindow
    QWidget* widget() override { return this; }
    int menuId() const override;
    void activated(bool active) override;
    bool queryClose() override;

    bool doCommand(int id) override;
    bool commandState(int id, shell::CommandState& state) override;

    const Selection& selection() const;
    void setSelection(const Selection& s);

    // The other open data documents, for Merge (set by the document type).
    std::function<std::vector<struct MergeSource>()> otherDocuments;
    // The window's caption as long operations name it.
    QString caption() const;

signals:
    // A message for the status bar (a refused edit).
    void statusMessage(const QString& text);

private:
    bool wholeFieldsOneFamily(bool& latLon) const;
    void copy();
    void clear();
    void deleteRecords();
    bool rangeWithinTable(int32_t first, int32_t last, int32_t records);
    void insertRecords();
    void chooseFont();
    void toggleTags();
    void paste();
    void sort();
    void statistics();
    void merge();
    void editFields();
    void applyAlgorithm();
    void numberFormat();
    void columnFormat();
    // File > Export Commands: asks where, and writes the document's script there.
    void exportCommands();
    // The open data document whose table it is (the other one of a merge).
    const shell::DocumentRecord* documentOf(const DataTable* table) const;
    // The edit bar's owner protocol (commands 261 to 265).
    bool editBarCommand(int id);
    void showCellInEditBar();
    // The progress of a long operation (the progress dialog with Cancel).
    std::unique_ptr<common::Progress> beginProgress(int titleId, const QString& info);
    void showError(int titleId, int textId, const std::string& detail = {});

    DataDocument* doc_;
    DataView* view_;
};

}  // namespace orva::data::ui
