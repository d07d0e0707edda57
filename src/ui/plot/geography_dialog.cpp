/*
 * Offers feature categories as check boxes and plots those that are both ticked and found in the
 * database for the active map. Two bit masks carry the state: the box handlers keep selected_,
 * scan() fills available_, and their intersection decides whether Plot is enabled and what is
 * drawn. scan() lets followScale() switch the database first, so availability is measured on the
 * database that would be plotted. A hand-picked path is kept apart from the open one, so automatic
 * mode can replace the latter without losing the former.
 */
#include "ui/plot/geography_dialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>

#include "common/settings.h"
#include "geo/plot_settings.h"
#include "ui/plot/plot_context.h"
#include "geo/wdb_choice.h"
#include "ui/map/map_workspace.h"
#include "geo/wdb_file.h"
#include "geo/wdb_plot.h"
#include "map/line_style.h"
#include "ui/map/map_document.h"
#include "ui/map/map_window.h"
#include "ui/map/style_list.h"
#include "resources/strings.h"
#include "ui/shell/dialog_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/help.h"
#include "ui_geography_dialog.h"

namespace orva::geo::ui {
namespace {

constexpr int kCommand = 8961;  // Plot geography: help context
constexpr const char* kAutomaticText = "Automatic (by the map's scale)";
constexpr int kTitleOpen = 20628, kFilterOpen = 20629, kBadDatabase = 20700, kNoDatabase = 20701,
              kCaption = 20702;

// "Major Coasts" gives "majorCoastsCheck".
QString BoxName(const char* key) {
    QString name;
    // The first word becomes lower case and later ones get a capital; repeated spaces add nothing,
    // as empty parts are skipped.
    for (const QString& word : QString::fromUtf8(key).split(' ', Qt::SkipEmptyParts))
        name += name.isEmpty() ? word.toLower() : word.left(1).toUpper() + word.mid(1).toLower();
    return name + QStringLiteral("Check");
}

// Filter for the style list: it admits the five consecutive ids from kSolid1 to kSolid1 + 4.
bool SolidStyle(int id) {
    return id >= map::LineStyle::kSolid1 && id <= map::LineStyle::kSolid1 + 4;
}

}  // namespace

GeographyDialog::GeographyDialog(QWidget* owner, mapwin::MapWorkspace& maps)
    : PlotDialog(owner, maps, Qt::Dialog), ui_(std::make_unique<Ui::GeographyForm>()) {
    ui_->setupUi(this);
    // Qt deletes the dialog once it is closed, so it must live on the heap and pointers to it end
    // with the close.
    setAttribute(Qt::WA_DeleteOnClose);
    style_ = new mapwin::StyleList(maps.Styles(), map::LineStyle::kSlotGeography, this, SolidStyle);
    PutInPlace(ui_->styleForm, ui_->stylePlace, style_, ui_->labelStyle);
    colour_ = new MapColourList(307, maps, this);
    PutInPlace(ui_->styleForm, ui_->colourPlace, colour_, ui_->labelColour);
    // Coasts, rivers and borders side by side, each under its heading.
    const char* const headings[] = {"Coasts", "Rivers", "Borders"};
    // Last row used in each column. Row 0 holds the heading, so the increment before use puts the
    // first box in row 1.
    int rows[3] = {0, 0, 0};
    for (int column = 0; column < 3; ++column) {
        auto* heading = new QLabel(QStringLiteral("<b>%1</b>").arg(headings[column]), this);
        ui_->categoryGrid->addWidget(heading, 0, column);
    }
    for (const WdbCategory& c : WdbCategories()) {
        auto* box = new QCheckBox(QString::fromUtf8(c.checkBox), this);
        shell::NameControl(box, BoxName(c.key), c.controlId);
        box->setToolTip(QString::fromUtf8(c.key));
        // The control id picks the column: up to 326 is Coasts, 327 to 332 Rivers, above that
        // Borders. Id 330 fails the first test, passes the second and lands in column 1.
        const int column = c.controlId <= 326 ? 0 : c.controlId <= 332 ? 1 : 2;
        ui_->categoryGrid->addWidget(box, ++rows[column], column, Qt::AlignTop);
        // Keeps the address of the category, so the category list has to outlive the dialog.
        boxes_.push_back({box, &c});
        // Runs for setChecked() as well as for clicks, which is how readSettings() fills
        // selected_. With selected_ 5, unticking a box of mask 4 leaves 1.
        connect(box, &QCheckBox::toggled, this, [this, mask = c.mask](bool on) {
            selected_ = on ? selected_ | mask : selected_ & ~mask;
            updateControls();
        });
    }
    connect(ui_->openButton, &QPushButton::clicked, this, [this] {
        shell::FileDialogRequest request;
        request.titleId = kTitleOpen;
        request.filterId = kFilterOpen;
        request.initialName = QString::fromStdString(path_);
        request.helpContext = kCommand;
        if (auto path = shell::OpenFileDialog(this, request)) chooseDatabase(*path);
    });
    // activated reports user choices alone, so setCurrentIndex() in fillChoices() does not come
    // back here and reopen a database.
    connect(ui_->databaseChoice, &QComboBox::activated, this, [this](int index) { choiceActivated(index); });
    connectButtons(ui_->plotButton, ui_->closeButton, ui_->helpButton, kCommand, [this] { plot(); });
    start();
}

GeographyDialog::~GeographyDialog() {
    // Called here because the widgets and overrides of this class still exist; in the base
    // destructor they would be gone.
    finish();
}

// Opens into a local object and moves it in on success, so a failure, including an empty path,
// leaves the old database, path and label in step.
bool GeographyDialog::openDatabase(const std::string& path) {
    WdbDatabase next;
    if (path.empty() || !next.Open(path)) return false;
    database_ = std::move(next);
    path_ = path;
    ui_->databaseLabel->setText(QFileInfo(QString::fromStdString(path)).fileName());
    ui_->databaseLabel->setToolTip(QString::fromStdString(path));
    return true;
}

bool GeographyDialog::chooseDatabase(const QString& path) {
    if (!openDatabase(path.toStdString())) {
        shell::WarningBox(this, kBadDatabase);
        // The list may already show the refused row; rebuilding it selects the choice still in
        // force.
        fillChoices();
        return false;
    }
    // Must be cleared before scan(), or followScale() would replace the file just chosen with the
    // one that suits the scale.
    automatic_ = false;
    fixedPath_ = path_;
    fillChoices();
    scan();
    return true;
}

// Each row carries its path as item data, which choiceActivated() hands to chooseDatabase(); the
// Automatic row carries an empty one.
void GeographyDialog::fillChoices() {
    QComboBox* list = ui_->databaseChoice;
    list->clear();
    list->addItem(QString::fromUtf8(kAutomaticText), QString());
    bool listed = false;
    for (const WdbWorld& w : WdbWorlds()) {
        const std::string path = WdbWorldPath(w);
        if (path.empty()) continue;
        list->addItem(QString::fromUtf8(w.name) + ".wdb", QString::fromStdString(path));
        listed = listed || path == fixedPath_;
    }
    // A chosen file that is not an installed world gets its own row, even in automatic mode, so
    // the user can return to it.
    if (!fixedPath_.empty() && !listed) {
        list->addItem(QFileInfo(QString::fromStdString(fixedPath_)).fileName(), QString::fromStdString(fixedPath_));
        list->setItemData(list->count() - 1, QString::fromStdString(fixedPath_), Qt::ToolTipRole);
    }
    // findData() gives -1 for a path that is not listed, which becomes row 0.
    list->setCurrentIndex(automatic_ ? 0 : std::max(0, list->findData(QString::fromStdString(fixedPath_))));
}

void GeographyDialog::choiceActivated(int index) {
    if (index > 0) {
        chooseDatabase(ui_->databaseChoice->itemData(index).toString());
        return;
    }
    // fixedPath_ stays as it was, so the hand-picked database remains in the list and in the
    // settings.
    automatic_ = true;
    scan();
}

// Without automatic mode, a map window or a suitable world, the open database and its label stay
// as they are.
void GeographyDialog::followScale() {
    if (!automatic_) return;
    mapwin::MapWindow* w = ActiveMapWindow(maps());
    if (!w) return;
    auto choice = WdbChooseForMap(w->Document().Image(), ActivePlotSetup(maps(), nullptr).selection);
    if (!choice) return;
    // An already open database is not opened again. This comes before the label is set, because
    // openDatabase() writes the plain file name there.
    if (choice->path != path_) openDatabase(choice->path);
    // If the open failed, path_ still names the previous database, and the label must not announce
    // the new one.
    if (choice->path == path_)
        ui_->databaseLabel->setText(QStringLiteral("%1.wdb (automatic: a pixel is about %2 km)")
                               .arg(QString::fromUtf8(choice->world->name))
                               .arg(choice->pixelKm, 0, 'g', 3));
}

void GeographyDialog::readSettings() {
    GeographySettings settings;
    settings.selected = selected_;
    ReadGeographySettings(settings);
    automatic_ = settings.automatic;
    fixedPath_ = settings.chosen;
    if (!openDatabase(settings.database)) ui_->databaseLabel->setText(res::String(kNoDatabase));
    fillChoices();
    // A box is ticked when its whole mask is selected: mask 6 with 2 stored gives 2, not 6, and
    // stays clear. selected_ is not assigned here; the toggled handlers update it.
    for (auto& [box, c] : boxes_) box->setChecked((settings.selected & c->mask) == c->mask);
    colour_->setColour(settings.colour);
    RestoreDialogPlacement(this, common::SettingsSection(kGeographySettingsSection));
}

void GeographyDialog::writeSettings() {
    GeographySettings settings;
    // Stores the hand-picked path, not path_, which in automatic mode is whatever the scale called
    // for.
    settings.chosen = fixedPath_;
    settings.automatic = automatic_;
    settings.selected = selected_;
    settings.colour = colour_->colour();
    WriteGeographySettings(settings);
    SaveDialogPlacement(this, common::SettingsSection(kGeographySettingsSection));
}

void GeographyDialog::scan() {
    followScale();
    // Stays 0 without a map, without an open database or when the scan fails, which disables the
    // category boxes and Plot.
    available_ = 0;
    mapwin::MapWindow* w = ActiveMapWindow(maps());
    if (w && database_.IsOpen()) {
        WdbAvailability a;
        if (WdbAvailabilityScan(database_, w->Document().Image(),
                                ActivePlotSetup(maps(), nullptr).selection, a))
            available_ = a.layers;
    }
    updateControls();
}

void GeographyDialog::updateControls() {
    // One available bit is enough to enable a box. A disabled box keeps its tick, so selected_ can
    // hold bits the map lacks: selected_ 5 with available_ 4 plots 4.
    for (auto& [box, c] : boxes_) box->setEnabled((c->mask & available_) != 0);
    ShowPlotAvailability(maps(), ui_->plotButton,
                         !plotting() && ActiveMapHasProjection(maps()) &&
                             (selected_ & available_) != 0);
}

// Ignored during a plot, so the database in use is not exchanged under it. The scan is left to
// reloads; other calls just update the title and controls.
void GeographyDialog::refresh(bool reload) {
    if (plotting()) return;
    setWindowTitle(PlotCaption(maps(), res::String(kCaption)));
    if (reload) {
        colour_->reload();
        style_->Sync();
        scan();
    }
    updateControls();
}

bool GeographyDialog::plot() {
    // Tests again what the button state reflects, since plot() is public and can be called without
    // the button.
    if (!ActiveMapHasProjection(maps()) || !database_.IsOpen() || (selected_ & available_) == 0)
        return false;
    const int style = maps().Styles().Line(map::LineStyle::kSlotGeography);
    const int colour = colour_->colourToPlot();
    const uint32_t layers = selected_ & available_;
    // The categories checked, by the names orva-batch takes (it leaves out what the map lacks
    // itself); layers they do not make up exactly cannot be asked for there.
    std::string names;
    uint32_t named = 0;
    // Takes a category when all its bits are selected. With selected_ 7, masks 3 and 4 make named
    // 7 and the command is recorded; mask 3 alone makes 3, and the words stay empty.
    for (const WdbCategory& c : WdbCategories())
        if (c.mask && (c.mask & ~selected_) == 0) {
            if (!names.empty()) names += ',';
            names += c.key;
            named |= c.mask;
        }
    using W = common::ScriptWord;
    ScriptedPlot scripted{"Plot > Geography", {}, {}};
    if (named == selected_)
        scripted.words = {{W::kText, "plot-geography"}, {W::kDocument, {}},
                          {W::kInput, path_}, {W::kDocument, {}}, {W::kText, "--categories"},
                          {W::kText, names}, {W::kText, "--style"},
                          {W::kText, std::to_string(style)}, {W::kText, "--colour"},
                          {W::kText, colour_->colourWord()}};
    // The function borrows the locals and database_ by reference, so runPlot must be done with it
    // before returning.
    return runPlot(kWdbPlotCaption, [&](const PlotSetup& setup) {
        return WdbPlot(database_, layers, style, colour, setup);
    }, std::move(scripted));
}

}  // namespace orva::geo::ui
