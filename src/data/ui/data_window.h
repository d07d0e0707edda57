#pragma once
// The data document window: a data view over the document, the data commands with their
// enabling rules, and the edit bar's owner protocol for the current cell.

#include <QWidget>
#include <functional>
#include <memory>

#include "data/ui/data_selection.h"
#include "shell/command_target.h"

namespace orva::data {
class DataTable;
}

namespace orva::data::ui {

class DataDocument;
class DataView;

class DataWindow : public QWidget, public shell::CommandTarget {
    Q_OBJECT
public:
    explicit DataWindow(DataDocument* document, QWidget* parent = nullptr);
    ~DataWindow() override;

    DataDocument* document() const { return doc_; }
    DataView* view() const { return view_; }
    DataTable* table() const;
    // Installs a table built by a command (sort, merge, fields, algorithm) and marks the
    // document changed.
    void replaceTable(std::unique_ptr<DataTable> table);

    bool doCommand(int id) override;
    bool commandState(int id, shell::CommandState& state) override;

    const Selection& selection() const;
    void setSelection(const Selection& s);

signals:
    // A message for the status bar (a refused edit).
    void statusMessage(const QString& text);

private:
    bool wholeFieldsOneFamily(bool& latLon) const;
    void copy();
    void clear();
    void deleteRecords();
    void insertRecords();
    void chooseFont();
    void toggleTags();

    DataDocument* doc_;
    DataView* view_;
};

}  // namespace orva::data::ui
