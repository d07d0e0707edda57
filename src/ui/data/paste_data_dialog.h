#pragma once
// Dialog 7358 "Paste Data": the selection and the clipboard differ in size; paste the
// selection's range or the clipboard's.

#include <QDialog>
#include <memory>

#include "data/table_paste.h"

namespace Ui {
class PasteDataDialog;
}

namespace orva::data::ui {

class PasteDataDialog : public QDialog {
    Q_OBJECT
public:
    PasteDataDialog(const BlockSize& selection, const BlockSize& clipboard, QWidget* parent = nullptr);
    ~PasteDataDialog() override;
    PasteRange range() const;

private:
    std::unique_ptr<Ui::PasteDataDialog> ui_;
};

}  // namespace orva::data::ui
