/*
 * Lets the user set, change or remove the projection of a map image. The form object holds the
 * values in force and the widgets only mirror them: a new choice or a finished edit goes into the
 * form, and showValues then refills the fields from it. Accepting takes pending edits, builds a
 * projection, attaches it to the map and stores its parameters in one process-wide record, from
 * which the next dialog starts when its map has no projection.
 */
#include "geo/ui/projection_dialog.h"

#include <QApplication>
#include <QPushButton>

#include "common/display_format.h"
#include "map/map_image.h"
#include "shell/help.h"
#include "ui_projection_dialog.h"

namespace orva::geo::ui {
namespace {

constexpr int kHelpContext = 8967;  // the Change Map projection command

// Function-local static, so it is built on first use and shared by every dialog of the process;
// callers assign through the reference.
ProjectionParams& Remembered() {
    static ProjectionParams params;
    return params;
}

unsigned EditFlags(bool latitude) {
    return common::LatLonFormatToFlags(common::LatLonFormat{}, latitude).flags;
}
int EditDecimals(bool latitude) {
    return common::LatLonFormatToFlags(common::LatLonFormat{}, latitude).decimals;
}

}  // namespace

struct ProjectionDialog::Ui : ::Ui::ProjectionDialog {};

ProjectionDialog::ProjectionDialog(map::MapImage& map, const QString& mapTitle, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui>()), map_(map), form_(Remembered()) {
    ui_->setupUi(this);
    setObjectName("MAPDLG_SETPROJECTION");
    ui_->choice->setObjectName("1080");
    ui_->editCentral->setObjectName("1079");
    ui_->editTop->setObjectName("1075");
    ui_->editTrue->setObjectName("1076");
    ui_->editTrue2->setObjectName("1077");
    ui_->editBottom->setObjectName("1078");
    setWindowTitle(QString("Set Map Projection [%1]").arg(mapTitle));

    // The map's own size replaces the remembered one. If the map already has a projection, its
    // parameters are read over the remembered ones; if that fails, usable_ turns false, which Run
    // checks before showing anything.
    ProjectionParams params = Remembered();
    params.width = static_cast<int16_t>(map.Width());
    params.height = static_cast<int16_t>(map.Height());
    if (const MapProjection* p = map.GetProjection()) {
        if (!ProjectionGetParams(*p, params)) usable_ = false;
    }
    form_ = ProjectionForm(params);

    // Choice index and combo box row are the same number, so the items must be added in the order
    // of ProjectionFormChoices.
    for (const ProjectionFormChoice& c : ProjectionFormChoices()) ui_->choice->addItem(c.text);
    ui_->choice->setCurrentIndex(form_.choice());
    // activated fires on user action only, so the setCurrentIndex above does not reach choose.
    connect(ui_->choice, &QComboBox::activated, this, &ProjectionDialog::choose);
    for (QLineEdit* e : {ui_->editCentral, ui_->editTop, ui_->editTrue, ui_->editTrue2,
                         ui_->editBottom}) {
        e->setMaxLength(20);
        connect(e, &QLineEdit::editingFinished, this, [this, e] { takeEdit(e); });
    }
    connect(ui_->buttons, &QDialogButtonBox::accepted, this, &ProjectionDialog::accept);
    connect(ui_->buttons, &QDialogButtonBox::rejected, this, &ProjectionDialog::reject);
    connect(ui_->buttons->button(QDialogButtonBox::Help), &QPushButton::clicked, this,
            [] { shell::ShowHelp(kHelpContext); });
    showValues();
}

// Defaulted here, where Ui is a complete type, as the owning pointer needs in order to delete it.
ProjectionDialog::~ProjectionDialog() = default;

bool ProjectionDialog::Run(map::MapImage& map, const QString& mapTitle, QWidget* parent) {
    ProjectionDialog dialog(map, mapTitle, parent);
    if (!dialog.usable()) return false;
    return dialog.exec() == QDialog::Accepted;
}

void ProjectionDialog::ResetRemembered() { Remembered() = ProjectionParams{}; }

void ProjectionDialog::choose(int index) {
    form_.choose(index);
    showValues();
}

void ProjectionDialog::showValues() {
    const bool edits = form_.showsEdits();
    ui_->labelCentral->setVisible(edits);
    ui_->editCentral->setVisible(edits);
    ui_->groupReference->setVisible(edits);
    ui_->labelTrue->setVisible(form_.showsTrue());
    ui_->editTrue->setVisible(form_.showsTrue());
    ui_->labelTrue2->setVisible(form_.showsSecondTrue());
    ui_->editTrue2->setVisible(form_.showsSecondTrue());
    const ProjectionParams& p = form_.params();
    auto show = [](QLineEdit* e, double v, bool latitude) {
        std::string text;
        if (common::FormatLatLon(v, text, 31, EditDecimals(latitude), EditFlags(latitude)) != 0)
            text.clear();
        e->setText(QString::fromStdString(text));
        // Unmodified means the text came from the form; takeAllEdits skips such a field rather
        // than parse rounded text back.
        e->setModified(false);
    };
    show(ui_->editCentral, p.centralMeridian, false);
    show(ui_->editTop, p.top, true);
    show(ui_->editTrue, p.trueLat, true);
    show(ui_->editTrue2, p.trueLat2, true);
    show(ui_->editBottom, p.bottom, true);
}

void ProjectionDialog::takeEdit(QLineEdit* e) {
    const bool latitude = e != ui_->editCentral;
    double v = 0;
    const std::string text = e->text().toStdString();
    bool taken = common::ParseLatLon(text, EditFlags(latitude), v) == 0;
    if (taken) {
        // The form's setters can refuse a value, which is treated like text that does not parse.
        if (e == ui_->editCentral) taken = form_.setCentralMeridian(v);
        else if (e == ui_->editTop) taken = form_.setTop(v);
        else if (e == ui_->editTrue) taken = form_.setTrue(v);
        else if (e == ui_->editTrue2) taken = form_.setSecondTrue(v);
        else taken = form_.setBottom(v);
    }
    if (!taken) QApplication::beep();
    showValues();  // a refused value goes back to the one in force
}

bool ProjectionDialog::takeAllEdits() {
    for (QLineEdit* e : {ui_->editCentral, ui_->editTop, ui_->editTrue, ui_->editTrue2,
                         ui_->editBottom}) {
        if (e->isVisible() && e->isModified()) takeEdit(e);
    }
    return true;
}

void ProjectionDialog::accept() {
    takeAllEdits();
    // A choice without edits means no projection: the map's is detached and the remembered
    // parameters stay as they are.
    if (!form_.showsEdits()) {
        map_.DetachProjection();
        QDialog::accept();
        return;
    }
    const ProjectionParams params = form_.paramsFor(map_.Width(), map_.Height());
    std::optional<MapProjection> projection = ProjectionCreate(params);
    // Parameters the geometry refuses keep the dialog open without a word: the user corrects
    // the values.
    if (!projection || !map_.AttachProjection(*projection)) return;
    // Reached only after a successful attach, so refused parameters never become the next dialog's
    // starting values.
    Remembered() = params;
    QDialog::accept();
}

}  // namespace orva::geo::ui
