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

EditFieldsDialog::EditFieldsDialog(const DataTable* source, int selectField, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::EditFieldsDialog>()), source_(source) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("7350"));
    ui_->c13318->setColumnCount(3);
    ui_->c13318->setHeaderLabels({tr("Name"), tr("Tag"), tr("Type")});
    ui_->c13318->header()->setSectionResizeMode(QHeaderView::Stretch);
    ui_->c13318->setTextElideMode(Qt::ElideRight);
    ui_->c13321->setCurrentIndex(-1);
    ui_->suggestion->hide();
    edits_ = source ? InitialFieldEdits(*source) : NewDocumentFieldEdits();
    connect(ui_->c13318, &QTreeWidget::currentItemChanged, this, [this] {
        select(ui_->c13318->indexOfTopLevelItem(ui_->c13318->currentItem()));
    });
    connect(ui_->c13319, &QLineEdit::textChanged, this, &EditFieldsDialog::updateButtons);
    connect(ui_->c13320, &QLineEdit::textChanged, this, &EditFieldsDialog::updateButtons);
    connect(ui_->c13321, &QComboBox::currentIndexChanged, this, &EditFieldsDialog::updateButtons);
    connect(ui_->suggestion, &QLabel::linkActivated, this, [this] { ui_->c13319->setText(suggested_); });
    connect(ui_->c13312, &QPushButton::clicked, this, &EditFieldsDialog::apply);
    connect(ui_->c13313, &QPushButton::clicked, this, &EditFieldsDialog::insert);
    connect(ui_->c13314, &QPushButton::clicked, this, &EditFieldsDialog::remove);
    connect(ui_->c1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->c2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->c8, &QPushButton::clicked, this, [] { shell::ShowHelp(4620); });
    fillList(std::clamp(selectField, 0, static_cast<int>(edits_.size()) - 1));
}

EditFieldsDialog::~EditFieldsDialog() = default;

void EditFieldsDialog::fillList(int index) {
    QSignalBlocker block(ui_->c13318);
    ui_->c13318->clear();
    for (const FieldEdit& e : edits_)
        ui_->c13318->addTopLevelItem(new QTreeWidgetItem({Q(e.def.name), Q(e.def.tag),
                                                          QString::fromLatin1(TypeName(e.def.type))}));
    if (index >= 0 && index < static_cast<int>(edits_.size()))
        ui_->c13318->setCurrentItem(ui_->c13318->topLevelItem(index));
    select(index);
}

void EditFieldsDialog::select(int index) {
    selected_ = index >= 0 && index < static_cast<int>(edits_.size()) ? index : -1;
    QSignalBlocker b1(ui_->c13319), b2(ui_->c13320), b3(ui_->c13321);
    if (selected_ >= 0) {
        const FieldEdit& e = edits_[static_cast<size_t>(selected_)];
        ui_->c13319->setText(Q(e.def.name));
        ui_->c13320->setText(Q(e.def.tag));
        ui_->c13321->setCurrentIndex(e.def.type - 1);
        FieldDef src;
        const bool mapped = source_ && e.source >= 0 && source_->getFieldDef(e.source, src);
        ui_->c13315->setText(mapped ? Q(src.name) : QString());
        ui_->c13316->setText(mapped ? Q(src.tag) : QString());
        ui_->c13317->setText(mapped ? QString::fromLatin1(TypeName(src.type)) : QString());
    } else {
        for (QLineEdit* e : {ui_->c13315, ui_->c13316, ui_->c13317}) e->clear();
    }
    updateButtons();
}

bool EditFieldsDialog::editedDef(FieldDef& def, bool& nameValid) const {
    // Twelve characters may be typed; a name holds eleven.
    def.name = std::string(CutChars(TrimBlanks(ui_->c13319->text().toStdString()), kMaxReadNameLength));
    def.tag = std::string(CutChars(TrimBlanks(ui_->c13320->text().toStdString()), kMaxTagLength));
    def.type = ui_->c13321->currentIndex() + 1;
    nameValid = isValidFieldName(def.name);
    return nameValid && def.type >= kInt && def.type <= kText;
}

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
        wanted = TrimBlanks(ui_->c13319->text().toStdString());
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
    if (suggested_.isEmpty() || suggested_ == ui_->c13319->text()) {
        ui_->suggestion->hide();
        return;
    }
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
    bool differs = true;
    if (selected_ >= 0) {
        const FieldDef& cur = edits_[static_cast<size_t>(selected_)].def;
        differs = !SameName(def.name, cur.name) || def.tag != cur.tag || def.type != cur.type;
    }
    ui_->c13312->setEnabled(selected_ >= 0 && usable && differs &&
                            !nameTakenByOther(def.name, selected_));
    ui_->c13313->setEnabled(usable && differs && !nameTakenByOther(def.name, -1) &&
                            static_cast<int>(edits_.size()) < kMaxFields);
    ui_->c13314->setEnabled(selected_ >= 0 && !differs);
    ui_->c1->setEnabled(!edits_.empty());
}

void EditFieldsDialog::apply() {
    FieldDef def;
    bool nameValid;
    if (selected_ < 0 || !editedDef(def, nameValid)) return;
    FieldDef& cur = edits_[static_cast<size_t>(selected_)].def;
    cur.name = def.name;
    cur.tag = def.tag;
    cur.type = def.type;
    fillList(selected_);
}

void EditFieldsDialog::insert() {
    FieldDef def;
    bool nameValid;
    if (!editedDef(def, nameValid) || static_cast<int>(edits_.size()) >= kMaxFields) return;
    setDefaultDisplayFormat(def);
    edits_.push_back({def, -1});
    fillList(static_cast<int>(edits_.size()) - 1);
}

void EditFieldsDialog::remove() {
    if (selected_ < 0) return;
    edits_.erase(edits_.begin() + selected_);
    fillList(std::min(selected_, static_cast<int>(edits_.size()) - 1));
}

}  // namespace orva::data::ui
