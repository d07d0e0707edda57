#include "ui/plot/grid_lines_dialog.h"

#include <QApplication>
#include <QPointer>
#include <cmath>

#include "common/display_format.h"
#include "common/settings.h"
#include "data/data_defaults.h"
#include "ui/plot/plot_context.h"
#include "map/line_style.h"
#include "ui/map/style_list.h"
#include "resources/strings.h"
#include "ui/shell/dialog_ids.h"
#include "ui/shell/format_edits.h"
#include "ui/shell/help.h"
#include "ui_grid_lines_dialog.h"

namespace orva::geo::ui {
namespace {

constexpr int kCommand = 8962;  // Plot grid lines: help context
constexpr const char* kSection = "Plot grid lines";
const char* const kCaption = res::String(20703);
constexpr const char* kColourKey = "Map plot grid line colour";

// Values use the full display style; intervals only its choice of decimal degrees or degrees,
// minutes and seconds (shown without hemisphere).
common::FlagsAndDecimals EditFormat(bool latitude, bool interval) {
    common::LatLonFormat f = data::GetDataDefaults().latLon;
    if (interval) f.hemisphere = 2;
    return common::LatLonFormatToFlags(f, latitude);
}

int SettingDecimals() {
    const common::LatLonFormat f = data::GetDataDefaults().latLon;
    return f.style == 0 ? 4 : common::LatLonFormatToFlags(f, true).decimals;
}

}  // namespace

double GridLinesDialog::Resolution() {
    const common::LatLonFormat f = data::GetDataDefaults().latLon;
    if (f.style == 0) return 1.0 / 3600.0;
    const int decimals = common::LatLonFormatToFlags(f, true).decimals;
    return decimals >= 3 ? 0.001 : decimals == 2 ? 0.01 : decimals == 1 ? 0.1 : 1.0;
}

GridLinesDialog::GridLinesDialog(QWidget* owner)
    : PlotDialog(owner, Qt::Tool), ui_(std::make_unique<Ui::GridLinesForm>()) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("MAPPLOT_GRIDLINES");
    style_ = new mapwin::StyleList(map::LineStyle::kSlotGridLines, this,
                                   [](int id) { return id != map::LineStyle::kNone; });
    delete ui_->styleForm->replaceWidget(ui_->stylePlace, style_);
    delete ui_->stylePlace;
    colour_ = new MapColourList(294, this);
    delete ui_->styleForm->replaceWidget(ui_->colourPlace, colour_);
    delete ui_->colourPlace;
    ui_->labelStyle->setBuddy(style_);
    ui_->labelColour->setBuddy(colour_);
    shell::ApplyResourceIds(this);

    for (QLineEdit* e : {ui_->c1004, ui_->c1005, ui_->c1006, ui_->c1007}) {
        shell::AttachLatLonEdit(e, 0);
        e->setMaxLength(20);
        connect(shell::FormatEditOf(e), &shell::FormatEdit::validateRequested, this,
                [this, e] { takeEdit(e); });
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (e->isModified()) takeEdit(e);
        });
    }
    const std::pair<QCheckBox*, unsigned> boxes[] = {{ui_->c1000, kGridOneLatitude},
                                                     {ui_->c1001, kGridLatitudes},
                                                     {ui_->c1002, kGridOneLongitude},
                                                     {ui_->c1003, kGridLongitudes}};
    for (auto [box, bit] : boxes) {
        connect(box, &QCheckBox::toggled, this, [this, bit = bit](bool on) {
            settings_.select = on ? settings_.select | bit : settings_.select & ~bit;
        });
    }
    connect(ui_->c1, &QPushButton::clicked, this, [this] { plot(); });
    connect(ui_->c2, &QPushButton::clicked, this, &QDialog::close);
    connect(ui_->c8, &QPushButton::clicked, this, [] { shell::ShowHelp(kCommand); });
    readSettings();
    refresh(false);
    followDocuments();
}

GridLinesDialog::~GridLinesDialog() {
    finish();
}

void GridLinesDialog::readSettings() {
    if (!common::SelectSettingsSection(kSection)) return;
    settings_.select = static_cast<unsigned>(common::ReadIntSetting("Select", 0, 0, 15));
    settings_.lat = common::ReadRealSetting("Lat", 10, -90, 90);
    settings_.latInt = common::ReadRealSetting("LatInt", 10, 0, 90);
    settings_.lon = common::ReadRealSetting("Lon", 10, -180, 180);
    settings_.lonInt = common::ReadRealSetting("LonInt", 10, 0, 180);
    colour_->setColour(common::ReadIntSetting(kColourKey, 0, 0, 255));
    RestoreDialogPlacement(this);
    GridClampValues(settings_, Resolution());
    ui_->c1000->setChecked(settings_.select & kGridOneLatitude);
    ui_->c1001->setChecked(settings_.select & kGridLatitudes);
    ui_->c1002->setChecked(settings_.select & kGridOneLongitude);
    ui_->c1003->setChecked(settings_.select & kGridLongitudes);
}

void GridLinesDialog::writeSettings() {
    if (!common::SelectSettingsSection(kSection)) return;
    const int decimals = SettingDecimals();
    common::WriteIntSetting("Select", static_cast<int>(settings_.select));
    common::WriteRealSetting("Lat", settings_.lat, decimals);
    common::WriteRealSetting("LatInt", settings_.latInt, decimals);
    common::WriteRealSetting("Lon", settings_.lon, decimals);
    common::WriteRealSetting("LonInt", settings_.lonInt, decimals);
    common::WriteIntSetting(kColourKey, colour_->colour());
    SaveDialogPlacement(this);
}

void GridLinesDialog::refresh(bool active) {
    if (plotting()) return;
    setWindowTitle(PlotCaption(kCaption, active));
    ui_->c1->setEnabled(active && ActiveMapHasProjection());
    if (!active) return;
    shell::AttachLatLonEdit(ui_->c1004, EditFormat(true, false).flags);
    shell::AttachLatLonEdit(ui_->c1005, EditFormat(true, true).flags);
    shell::AttachLatLonEdit(ui_->c1006, EditFormat(false, false).flags);
    shell::AttachLatLonEdit(ui_->c1007, EditFormat(false, true).flags);
    GridClampValues(settings_, Resolution());
    showValues();
    colour_->reload();
    style_->Sync();
}

void GridLinesDialog::showValues() {
    auto show = [](QLineEdit* e, double v, common::FlagsAndDecimals f) {
        std::string text;
        if (common::FormatLatLon(v, text, 31, f.decimals, f.flags) != 0) text.clear();
        e->setText(QString::fromStdString(text));
        e->setModified(false);
    };
    show(ui_->c1004, settings_.lat, EditFormat(true, false));
    show(ui_->c1005, settings_.latInt, EditFormat(true, true));
    show(ui_->c1006, settings_.lon, EditFormat(false, false));
    show(ui_->c1007, settings_.lonInt, EditFormat(false, true));
}

double* GridLinesDialog::valueOf(QLineEdit* e) {
    if (e == ui_->c1004) return &settings_.lat;
    if (e == ui_->c1005) return &settings_.latInt;
    if (e == ui_->c1006) return &settings_.lon;
    return &settings_.lonInt;
}

void GridLinesDialog::takeEdit(QLineEdit* e) {
    const bool latitude = e == ui_->c1004 || e == ui_->c1005;
    const bool interval = e == ui_->c1005 || e == ui_->c1007;
    double v = 0;
    GridSettings trial = settings_;
    bool taken =
        common::ParseLatLon(e->text().toStdString(), EditFormat(latitude, interval).flags, v) == 0;
    if (taken) {
        const ptrdiff_t offset = valueOf(e) - &settings_.lat;
        *(&trial.lat + offset) = v;
        trial.select = kGridOneLatitude | kGridLatitudes | kGridOneLongitude | kGridLongitudes;
        std::string why;
        taken = GridValuesValid(trial, Resolution(), why);
    }
    if (taken)
        *valueOf(e) = v;
    else
        QApplication::beep();
    showValues();
}

bool GridLinesDialog::plot() {
    if (!ActiveMapHasProjection()) return false;
    for (QLineEdit* e : {ui_->c1004, ui_->c1005, ui_->c1006, ui_->c1007}) {
        if (e->isModified()) takeEdit(e);
    }
    GridSettings s = settings_;
    s.lineStyle = map::LineStyle::Get(map::LineStyle::kSlotGridLines);
    s.colour = colour_->colour();
    if (s.lineStyle == map::LineStyle::kNone || s.select == 0) return false;
    return runPlot(kGridPlotCaption,
                   [&](const PlotSetup& setup) { return PlotGridLines(s, setup); });
}

}  // namespace orva::geo::ui
