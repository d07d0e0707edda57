#include "ui/plot/projection_dialog.h"

#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <algorithm>

#include "common/display_format.h"
#include "data/data_defaults.h"
#include "map/map_image.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/dialog_ids.h"
#include "ui/shell/format_edits.h"
#include "ui/shell/help.h"
#include "ui_projection_dialog.h"

namespace orva::geo::ui {
namespace {

constexpr int kHelpContext = 8967;  // the Change Map projection command

// The program's latitude/longitude display format, forced to latitude or longitude.
common::FlagsAndDecimals EditFormat(bool latitude) {
    return common::LatLonFormatToFlags(data::GetDataDefaults().latLon, latitude);
}

}  // namespace

struct ProjectionDialog::Ui : ::Ui::ProjectionDialog {};

ProjectionDialog::ProjectionDialog(map::MapImage& map, const QString& mapTitle, QWidget* parent,
                                   ProjectionParams* remembered)
    : QDialog(parent),
      ui_(std::make_unique<Ui>()),
      map_(map),
      remembered_(remembered),
      form_(remembered ? *remembered : ProjectionParams{}) {
    ui_->setupUi(this);
    setObjectName("MAPDLG_SETPROJECTION");
    setWindowTitle(QString("Set Map Projection [%1]").arg(mapTitle));
    shell::KeepCaptionWhole(this);

    ProjectionParams params = remembered_ ? *remembered_ : ProjectionParams{};
    params.width = static_cast<int16_t>(map.Width());
    params.height = static_cast<int16_t>(map.Height());
    if (const MapProjection* p = map.GetProjection()) {
        if (!ProjectionGetParams(*p, params)) usable_ = false;
    }
    form_ = ProjectionForm(params);

    for (const ProjectionFormChoice& c : ProjectionFormChoices()) ui_->projectionCombo->addItem(c.text);
    ui_->projectionCombo->setCurrentIndex(form_.choice());
    connect(ui_->projectionCombo, &QComboBox::activated, this, &ProjectionDialog::choose);
    for (QLineEdit* e : edits()) {
        const bool latitude = e != ui_->centralMeridianEdit;
        shell::AttachLatLonEdit(e, EditFormat(latitude).flags);
        e->setMaxLength(20);
        // Leaving the edit, or Enter and Tab after a change, validate it (the default button is
        // not pressed while the text is modified).
        connect(shell::FormatEditOf(e), &shell::FormatEdit::validateRequested, this,
                [this, e] { takeEdit(e); });
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (e->isModified()) takeEdit(e);
        });
    }
    // The buttons carry the ids of the dialog's OK, Cancel and Help.
    shell::NameControl(ui_->buttons->button(QDialogButtonBox::Ok), QStringLiteral("okButton"), 1);
    shell::NameControl(ui_->buttons->button(QDialogButtonBox::Cancel), QStringLiteral("cancelButton"), 2);
    shell::NameControl(ui_->buttons->button(QDialogButtonBox::Help), QStringLiteral("helpButton"), 8);
    // Mercator keeps its stored formulas; this gives the one true latitude at which a degree
    // east-west takes as many pixels as a degree north-south on average over the map.
    trueShapes_ = new QPushButton(QStringLiteral("True &shapes"), this);
    trueShapes_->setObjectName("trueShapesButton");
    trueShapes_->setAutoDefault(false);
    trueShapes_->setToolTip(QStringLiteral(
        "Sets the true latitude at which shapes come out true over the map, and keeps it so "
        "as Top or Bottom change until you type a true latitude"));
    ui_->referenceForm->addRow(QString(), trueShapes_);
    connect(trueShapes_, &QPushButton::clicked, this, [this] {
        takeAllEdits();
        if (!form_.chooseTrueShapes()) QApplication::beep();
        showValues();
    });
    connect(ui_->buttons, &QDialogButtonBox::accepted, this, &ProjectionDialog::accept);
    connect(ui_->buttons, &QDialogButtonBox::rejected, this, &ProjectionDialog::reject);
    setProperty("helpContext", kHelpContext);  // F1 finds the Help button's topic
    connect(ui_->buttons->button(QDialogButtonBox::Help), &QPushButton::clicked, this,
            [] { shell::ShowHelp(kHelpContext); });
    showValues();
}

ProjectionDialog::~ProjectionDialog() = default;

bool ProjectionDialog::Run(map::MapImage& map, const QString& mapTitle, QWidget* parent,
                           ProjectionParams& remembered) {
    ProjectionDialog dialog(map, mapTitle, parent, &remembered);
    if (!dialog.usable()) return false;
    return dialog.exec() == QDialog::Accepted;
}

void ProjectionDialog::choose(int index) {
    form_.choose(index);
    showValues();
}

void ProjectionDialog::showValues() {
    const bool shown = form_.showsEdits();
    ui_->labelCentral->setVisible(shown);
    ui_->centralMeridianEdit->setVisible(shown);
    ui_->groupReference->setVisible(shown);
    ui_->labelTrue->setVisible(form_.showsTrue());
    ui_->trueLatitudeEdit->setVisible(form_.showsTrue());
    ui_->labelTrue2->setVisible(form_.showsSecondTrue());
    ui_->secondTrueLatitudeEdit->setVisible(form_.showsSecondTrue());
    trueShapes_->setVisible(form_.showsTrueShapes());
    const ProjectionParams& p = form_.params();
    auto show = [](QLineEdit* e, double v, bool latitude) {
        std::string text;
        const common::FlagsAndDecimals f = EditFormat(latitude);
        if (common::FormatLatLon(v, text, 31, f.decimals, f.flags) != 0) text.clear();
        e->setText(QString::fromStdString(text));
        e->setModified(false);
    };
    show(ui_->centralMeridianEdit, p.centralMeridian, false);
    show(ui_->topLatitudeEdit, p.top, true);
    show(ui_->trueLatitudeEdit, p.trueLat, true);
    show(ui_->secondTrueLatitudeEdit, p.trueLat2, true);
    show(ui_->bottomLatitudeEdit, p.bottom, true);
    // Rows this choice hides leave no gap: the dialog is as tall as what it shows, once its
    // layouts (the inner ones first) have taken the change in.
    const QList<QLayout*> layouts = findChildren<QLayout*>();
    for (auto l = layouts.rbegin(); l != layouts.rend(); ++l) (*l)->activate();
    resize(width(), std::max(minimumHeight(), sizeHint().height()));
}

void ProjectionDialog::takeEdit(QLineEdit* e) {
    const bool latitude = e != ui_->centralMeridianEdit;
    double v = 0;
    const std::string text = e->text().toStdString();
    bool taken = common::ParseLatLon(text, EditFormat(latitude).flags, v) == 0;
    if (taken) {
        if (e == ui_->centralMeridianEdit)
            taken = form_.setCentralMeridian(v);
        else if (e == ui_->topLatitudeEdit)
            taken = form_.setTop(v);
        else if (e == ui_->trueLatitudeEdit)
            taken = form_.setTrue(v);
        else if (e == ui_->secondTrueLatitudeEdit)
            taken = form_.setSecondTrue(v);
        else
            taken = form_.setBottom(v);
    }
    if (!taken) QApplication::beep();
    showValues();  // a refused value goes back to the one in force
}

std::array<QLineEdit*, 5> ProjectionDialog::edits() const {
    return {ui_->centralMeridianEdit, ui_->topLatitudeEdit, ui_->trueLatitudeEdit, ui_->secondTrueLatitudeEdit, ui_->bottomLatitudeEdit};
}

bool ProjectionDialog::takeAllEdits() {
    for (QLineEdit* e : edits()) {
        if (e->isVisible() && e->isModified()) takeEdit(e);
    }
    return true;
}

QLineEdit* ProjectionDialog::editFor(ProjectionField field) const {
    switch (field) {
        case ProjectionField::kCentralMeridian: return ui_->centralMeridianEdit;
        case ProjectionField::kTop: return ui_->topLatitudeEdit;
        case ProjectionField::kTrue: return ui_->trueLatitudeEdit;
        case ProjectionField::kTrue2: return ui_->secondTrueLatitudeEdit;
        // The map's size is not changed here: the bottom latitude is the value that can fit it.
        case ProjectionField::kBottom:
        case ProjectionField::kWidth:
        case ProjectionField::kHeight: return ui_->bottomLatitudeEdit;
        default: return nullptr;
    }
}

void ProjectionDialog::accept() {
    takeAllEdits();
    if (!form_.showsEdits()) {
        map_.DetachProjection();
        QDialog::accept();
        return;
    }
    const ProjectionParams params = form_.paramsFor(map_.Width(), map_.Height());
    std::optional<MapProjection> projection = ProjectionCreate(params);
    if (!projection || !map_.AttachProjection(*projection)) {
        // The dialog stays open with the reason and the caret on the value to change.
        const std::optional<ProjectionRefusal> why = ProjectionExplainRefusal(params);
        const QString reason =
            why ? QString::fromStdString(why->reason)
                : QStringLiteral("The map cannot take this projection with these values.");
        shell::WarningBox(this, reason);
        if (QLineEdit* e = editFor(why ? why->field : ProjectionField::kNone);
            e && e->isVisible()) {
            e->setFocus();
            e->selectAll();
        }
        return;
    }
    if (remembered_) *remembered_ = params;
    QDialog::accept();
}

}  // namespace orva::geo::ui
