/*
 * Edits a list of field definitions without touching the table they came from. Each entry holds
 * the wanted definition and the index of its source field, or -1 for a new field. select loads an
 * entry into the boxes, and typing there runs updateButtons, which checks the input through
 * editedDef and sets the buttons. apply, insert and remove change the list and rebuild the tree
 * through fillList, which selects again. The caller reads the list after OK and carries it out.
 */
#include "ui/data/edit_fields_dialog.h"

#include <QHeaderView>

#include "data/data_table.h"
#include "data/field_names.h"
#include "resources/strings.h"
#include "ui/shell/help.h"
#include "ui_edit_fields_dialog.h"

namespace orva::data::ui {

namespace {
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

// source may be null, in which case the list starts with the fields of a new document. It is only
// read, but it has to outlive the dialog.
EditFieldsDialog::EditFieldsDialog(const DataTable* source, int selectField, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::EditFieldsDialog>()), source_(source) {
    ui_->setupUi(this);
    ui_->fieldTree->setColumnCount(3);
    ui_->fieldTree->setHeaderLabels({tr("Name"), tr("Tag"), tr("Type")});
    ui_->fieldTree->header()->setSectionResizeMode(QHeaderView::Stretch);
    ui_->fieldTree->setTextElideMode(Qt::ElideRight);
    // No type is chosen at first. Index -1 becomes type 0 in editedDef, which stands for no
    // choice.
    ui_->typeCombo->setCurrentIndex(-1);
    ui_->suggestion->hide();
    edits_ = source ? InitialFieldEdits(*source) : NewDocumentFieldEdits();
    connect(ui_->fieldTree, &QTreeWidget::currentItemChanged, this, [this] {
        select(ui_->fieldTree->indexOfTopLevelItem(ui_->fieldTree->currentItem()));
    });
    connect(ui_->nameEdit, &QLineEdit::textChanged, this, &EditFieldsDialog::updateButtons);
    connect(ui_->tagEdit, &QLineEdit::textChanged, this, &EditFieldsDialog::updateButtons);
    connect(ui_->typeCombo, &QComboBox::currentIndexChanged, this, &EditFieldsDialog::updateButtons);
    // Setting the text fires textChanged, so the buttons and the suggestion are worked out again
    // for the new name.
    connect(ui_->suggestion, &QLabel::linkActivated, this, [this] { ui_->nameEdit->setText(suggested_); });
    connect(ui_->applyButton, &QPushButton::clicked, this, &EditFieldsDialog::apply);
    connect(ui_->insertButton, &QPushButton::clicked, this, &EditFieldsDialog::insert);
    connect(ui_->deleteButton, &QPushButton::clicked, this, &EditFieldsDialog::remove);
    // A name, tag or type typed and not applied is not lost: OK applies it as Apply would.
    connect(ui_->okButton, &QPushButton::clicked, this, [this] {
        if (ui_->applyButton->isEnabled()) apply();
        accept();
    });
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setProperty("helpContext", 4620);  // F1 finds the Help button's topic
    connect(ui_->helpButton, &QPushButton::clicked, this, [] { shell::ShowHelp(4620); });
    fillList(std::clamp(selectField, 0, static_cast<int>(edits_.size()) - 1));
}

EditFieldsDialog::~EditFieldsDialog() = default;

// Rebuilds the tree from edits_ and selects the given entry. An index outside the list, such as -1
// for an empty one, selects nothing.
void EditFieldsDialog::fillList(int index) {
    // Clearing and filling the tree would fire currentItemChanged and run select on a half-built
    // list. The signals are held back and select is called once at the end.
    QSignalBlocker block(ui_->fieldTree);
    ui_->fieldTree->clear();
    for (const FieldEdit& e : edits_)
        ui_->fieldTree->addTopLevelItem(new QTreeWidgetItem({Q(e.def.name), Q(e.def.tag),
                                                          QString::fromLatin1(TypeName(e.def.type))}));
    if (index >= 0 && index < static_cast<int>(edits_.size()))
        ui_->fieldTree->setCurrentItem(ui_->fieldTree->topLevelItem(index));
    select(index);
}

// Loads one entry into the boxes. With no entry only the dataset boxes are emptied; name, tag and
// type keep their content, so a field just deleted can be inserted again.
void EditFieldsDialog::select(int index) {
    selected_ = index >= 0 && index < static_cast<int>(edits_.size()) ? index : -1;
    // Without this each setter would run updateButtons on a mix of the old and the new entry.
    QSignalBlocker b1(ui_->nameEdit), b2(ui_->tagEdit), b3(ui_->typeCombo);
    if (selected_ >= 0) {
        const FieldEdit& e = edits_[static_cast<size_t>(selected_)];
        ui_->nameEdit->setText(Q(e.def.name));
        ui_->tagEdit->setText(Q(e.def.tag));
        // The combo box counts from 0 and the types from 1, so type 1 is index 0. editedDef adds
        // the 1 back.
        ui_->typeCombo->setCurrentIndex(e.def.type - 1);
        FieldDef src;
        // False for a new field, whose source is -1, and without a source table. The dataset boxes
        // then stay empty.
        const bool mapped = source_ && e.source >= 0 && source_->getFieldDef(e.source, src);
        ui_->datasetNameEdit->setText(mapped ? Q(src.name) : QString());
        ui_->datasetTagEdit->setText(mapped ? Q(src.tag) : QString());
        ui_->datasetTypeEdit->setText(mapped ? QString::fromLatin1(TypeName(src.type)) : QString());
    } else {
        for (QLineEdit* e : {ui_->datasetNameEdit, ui_->datasetTagEdit, ui_->datasetTypeEdit}) e->clear();
    }
    updateButtons();
}

// Fills only the name, tag and type of def. nameValid is reported apart from the result, so that
// updateSuggestion can tell a bad name from a missing type.
bool EditFieldsDialog::editedDef(FieldDef& def, bool& nameValid) const {
    // Twelve characters may be typed; a name holds eleven.
    def.name = std::string(CutChars(TrimBlanks(ui_->nameEdit->text().toStdString()), kMaxReadNameLength));
    def.tag = std::string(CutChars(TrimBlanks(ui_->tagEdit->text().toStdString()), kMaxTagLength));
    def.type = ui_->typeCombo->currentIndex() + 1;
    nameValid = isValidFieldName(def.name);
    return nameValid && def.type >= kInt && def.type <= kText;
}

// Pass -1 as self to compare with all entries, as Insert needs. Apply passes the selected index,
// so that an entry may keep its own name.
bool EditFieldsDialog::nameTakenByOther(const std::string& name, int self) const {
    for (size_t i = 0; i < edits_.size(); ++i)
        if (static_cast<int>(i) != self && SameName(edits_[i].def.name, name)) return true;
    return false;
}

void EditFieldsDialog::updateSuggestion(const FieldDef& def, bool nameValid) {
    // A name the file gave but no field can carry, or one typed that is no valid name: offer
    // a valid one made from it.
    std::string wanted;
    if (!def.name.empty() && !nameValid) {
        // Starts from the full text in the box and not from the name cut to length.
        wanted = TrimBlanks(ui_->nameEdit->text().toStdString());
    } else if (source_ && selected_ >= 0) {
        const FieldEdit& e = edits_[static_cast<size_t>(selected_)];
        for (const FieldNameChange& c : source_->nameChanges())
            if (c.field == e.source && SameName(c.name, e.def.name) && SameName(def.name, c.name))
                wanted = c.original;
    }
    suggested_.clear();
    if (!wanted.empty()) {
        std::vector<std::string> taken;
        for (const FieldEdit& e : edits_) taken.push_back(e.def.name);
        suggested_ = QString::fromStdString(SuggestFieldName(wanted, taken, selected_));
    }
    if (suggested_.isEmpty() || suggested_ == ui_->nameEdit->text()) {
        ui_->suggestion->hide();
        return;
    }
    // The label shows a link and so reads its text as HTML, hence the escaping. Both values go
    // into one arg call, so a percent sign and digit in a name is not taken for a placeholder.
    ui_->suggestion->setText(QString::fromUtf8(res::String(22656))
                                 .arg(QString::fromStdString(wanted).toHtmlEscaped(),
                                      suggested_.toHtmlEscaped()));
    ui_->suggestion->show();
}

void EditFieldsDialog::updateButtons() {
    FieldDef def;
    bool nameValid = false;
    const bool usable = editedDef(def, nameValid);
    updateSuggestion(def, nameValid);
    // With nothing selected there is nothing to be equal to, so Insert can work on an empty list.
    bool differs = true;
    if (selected_ >= 0) {
        const FieldDef& cur = edits_[static_cast<size_t>(selected_)].def;
        differs = !SameName(def.name, cur.name) || def.tag != cur.tag || def.type != cur.type;
    }
    ui_->applyButton->setEnabled(selected_ >= 0 && usable && differs &&
                            !nameTakenByOther(def.name, selected_));
    ui_->insertButton->setEnabled(usable && differs && !nameTakenByOther(def.name, -1) &&
                            static_cast<int>(edits_.size()) < kMaxFields);
    // Delete needs the boxes to match the entry. If a new name is typed over a selected field,
    // Apply and Insert become available and Delete does not.
    ui_->deleteButton->setEnabled(selected_ >= 0 && !differs);
    ui_->okButton->setEnabled(!edits_.empty());
}

// Does not look for duplicate names itself; it relies on being called only while the Apply button
// is enabled, as the OK handler does too.
void EditFieldsDialog::apply() {
    FieldDef def;
    bool nameValid;
    if (selected_ < 0 || !editedDef(def, nameValid)) return;
    FieldDef& cur = edits_[static_cast<size_t>(selected_)].def;
    // Only these three members are copied. The entry keeps its display settings and its source
    // index, and so its link to the existing data.
    cur.name = def.name;
    cur.tag = def.tag;
    cur.type = def.type;
    fillList(selected_);
}

void EditFieldsDialog::insert() {
    FieldDef def;
    bool nameValid;
    if (!editedDef(def, nameValid) || static_cast<int>(edits_.size()) >= kMaxFields) return;
    // editedDef leaves the display settings alone, so a new field gets its defaults here.
    setDefaultDisplayFormat(def);
    // New fields go to the end of the list, with -1 as they have no source field.
    edits_.push_back({def, -1});
    fillList(static_cast<int>(edits_.size()) - 1);
}

void EditFieldsDialog::remove() {
    if (selected_ < 0) return;
    edits_.erase(edits_.begin() + selected_);
    // The same index now holds the entry that followed. Removing index 2 of 3 leaves 2 entries and
    // selects index 1; removing the only entry gives -1, and OK is disabled.
    fillList(std::min(selected_, static_cast<int>(edits_.size()) - 1));
}

}  // namespace orva::data::ui
