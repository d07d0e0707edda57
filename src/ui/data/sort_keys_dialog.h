#pragma once
// Dialog 7352 "Sort Key Selection": the fields not yet used as keys, the keys in order with
// their directions, one button that adds or removes depending on the list in use.

#include <QDialog>
#include <memory>

#include "data/table_sort.h"

namespace Ui {
class SortKeysDialog;
}

namespace orva::data::ui {

class SortKeysDialog : public QDialog {
    Q_OBJECT
public:
    explicit SortKeysDialog(const DataTable& table, QWidget* parent = nullptr);
    ~SortKeysDialog() override;

    const SortKeys& keys() const { return keys_; }
    // The list the button acts on: true for the Field list ("Add").
    bool fieldListActive() const { return fieldsActive_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setActive(bool fields);
    void moveSelected();
    void toggleDirection();
    // The key of `row` orders its text alphabetically (the list's box and the check box).
    void setAlphabetical(int row, bool on);
    void showAlphabetical();
    void refill(int fieldRow, int keyRow);

    std::unique_ptr<Ui::SortKeysDialog> ui_;
    std::vector<std::string> names_;
    std::vector<int> unused_;
    SortKeys keys_;
    bool fieldsActive_ = true;
};

}  // namespace orva::data::ui
