#pragma once
// Dialog 7350 "Edit Fields": the definitions of a new document's fields or of an existing
// table's, edited one at a time (name, tag, type), inserted and deleted. The caller applies
// the list (renames in place, other changes rebuild the table).

#include <QDialog>
#include <QString>
#include <memory>

#include "data/field_definitions.h"

namespace Ui {
class EditFieldsDialog;
}

namespace orva::data::ui {

class EditFieldsDialog : public QDialog {
    Q_OBJECT
public:
    // `source` is none for a new document; `selectField` is the definition selected first.
    EditFieldsDialog(const DataTable* source, int selectField, QWidget* parent = nullptr);
    ~EditFieldsDialog() override;

    const FieldEdits& edits() const { return edits_; }

private:
    void fillList(int select);
    void select(int index);
    // The edit area as a definition; false when the name or type is not usable.
    bool editedDef(FieldDef& def, bool& nameValid) const;
    bool nameTakenByOther(const std::string& name, int self) const;
    void updateButtons();
    void updateSuggestion(const FieldDef& def, bool nameValid);
    void apply();
    void insert();
    void remove();

    std::unique_ptr<Ui::EditFieldsDialog> ui_;
    const DataTable* source_;
    FieldEdits edits_;
    int selected_ = -1;
    QString suggested_;  // a valid name offered for the one in the edit area
};

}  // namespace orva::data::ui
