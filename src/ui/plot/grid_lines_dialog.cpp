/*
 * Edits one latitude, one longitude and an interval for each, and plots the grid lines whose boxes
 * are ticked. settings_ holds the accepted state: text gets there through takeEdit(), which parses
 * it, checks it with the other values and then has showValues() rewrite the fields. A reload takes
 * up changed display defaults, refits the values to the new resolution and shows them again.
 * plot() first takes text still being edited, then works on a copy that also receives the line
 * style and colour.
 */
#include "ui/plot/grid_lines_dialog.h"

#include <QApplication>
#include <QPointer>
#include <cmath>
#include <tuple>

#include "common/display_format.h"
#include "common/settings.h"
#include "data/data_defaults.h"
#include "geo/plot_settings.h"
#include "common/shell_script.h"
#include "geo/grid_lines.h"
#include "ui/plot/plot_context.h"
#include "ui/map/map_workspace.h"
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
const char* const kCaption = res::String(20703);
constexpr const char* kColourKey = "Map plot grid line colour";

// Values use the full display style; intervals only its choice of decimal degrees or degrees,
// minutes and seconds (shown without hemisphere).
common::FlagsAndDecimals EditFormat(bool latitude, bool interval) {
    // showValues() writes and takeEdit() reads with these flags, so both must pass the same two
    // arguments for a given field, or shown text would not read back.
    common::LatLonFormat f = data::GetDataDefaults().latLon;
    if (interval) f.hemisphere = 2;
    return common::LatLonFormatToFlags(f, latitude);
}

}  // namespace

// Taken from the current data defaults at each call, so checks and clamping follow a changed
// display format.
double GridLinesDialog::Resolution() {
    return GridResolution(data::GetDataDefaults().latLon);
}

GridLinesDialog::GridLinesDialog(QWidget* owner, mapwin::MapWorkspace& maps)
    : PlotDialog(owner, maps, Qt::Dialog), ui_(std::make_unique<Ui::GridLinesForm>()) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("MAPPLOT_GRIDLINES");
    // The filter leaves out kNone, since grid lines without a line style cannot be plotted.
    style_ = new mapwin::StyleList(maps.Styles(), map::LineStyle::kSlotGridLines, this,
                                   [](int id) { return id != map::LineStyle::kNone; });
    PutInPlace(ui_->styleForm, ui_->stylePlace, style_, ui_->labelStyle);
    colour_ = new MapColourList(294, maps, this);
    PutInPlace(ui_->styleForm, ui_->colourPlace, colour_, ui_->labelColour);

    for (QLineEdit* e : {ui_->oneLatitudeEdit, ui_->everyLatitudeEdit, ui_->oneLongitudeEdit, ui_->everyLongitudeEdit}) {
        // Attached now so that FormatEditOf() below has an object to connect to. The flags 0 are
        // provisional: refresh() sets the real ones on a reload.
        shell::AttachLatLonEdit(e, 0);
        e->setMaxLength(20);
        connect(shell::FormatEditOf(e), &shell::FormatEdit::validateRequested, this,
                [this, e] { takeEdit(e); });
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            // Leaving an untouched field also ends up here. Parsing its text again could round the
            // stored value to the digits shown, so unmodified text is skipped.
            if (e->isModified()) takeEdit(e);
        });
    }
    const std::pair<QCheckBox*, unsigned> boxes[] = {{ui_->oneLatitudeCheck, kGridOneLatitude},
                                                     {ui_->everyLatitudeCheck, kGridLatitudes},
                                                     {ui_->oneLongitudeCheck, kGridOneLongitude},
                                                     {ui_->everyLongitudeCheck, kGridLongitudes}};
    for (auto [box, bit] : boxes) {
        // The bit is copied into the handler, because it runs long after the loop variable is
        // gone.
        connect(box, &QCheckBox::toggled, this, [this, bit = bit](bool on) {
            settings_.select = on ? settings_.select | bit : settings_.select & ~bit;
        });
    }
    connectButtons(ui_->plotButton, ui_->closeButton, ui_->helpButton, kCommand, [this] { plot(); });
    start();
}

GridLinesDialog::~GridLinesDialog() {
    // Done here while the edits, lists and overrides of this class still exist; the base
    // destructor would be too late.
    finish();
}

void GridLinesDialog::readSettings() {
    ReadGridSettings(settings_, data::GetDataDefaults().latLon);
    const common::SettingsSection section(kGridSettingsSection);
    colour_->setColour(section.ReadInt(kColourKey, 0, 0, 255));
    RestoreDialogPlacement(this, section);
    // Stored values may not suit the present resolution, so they are fitted before anything uses
    // them.
    GridClampValues(settings_, Resolution());
    // Ticking a box runs its toggled handler, which writes the same bit back into
    // settings_.select, so these calls leave the selection unchanged.
    ui_->oneLatitudeCheck->setChecked(settings_.select & kGridOneLatitude);
    ui_->everyLatitudeCheck->setChecked(settings_.select & kGridLatitudes);
    ui_->oneLongitudeCheck->setChecked(settings_.select & kGridOneLongitude);
    ui_->everyLongitudeCheck->setChecked(settings_.select & kGridLongitudes);
}

void GridLinesDialog::writeSettings() {
    WriteGridSettings(settings_, data::GetDataDefaults().latLon);
    const common::SettingsSection section(kGridSettingsSection);
    // The colour lives in the list rather than in settings_, so it is saved separately, in the
    // same section.
    section.WriteInt(kColourKey, colour_->colour());
    SaveDialogPlacement(this, section);
}

void GridLinesDialog::refresh(bool reload) {
    if (plotting()) return;
    setWindowTitle(PlotCaption(maps(), kCaption));
    ShowPlotAvailability(maps(), ui_->plotButton, ActiveMapHasProjection(maps()));
    // Title and Plot button are cheap to update each time. The rest rewrites the fields and would
    // discard text being typed, so it waits for a reload.
    if (!reload) return;
    shell::AttachLatLonEdit(ui_->oneLatitudeEdit, EditFormat(true, false).flags);
    shell::AttachLatLonEdit(ui_->everyLatitudeEdit, EditFormat(true, true).flags);
    shell::AttachLatLonEdit(ui_->oneLongitudeEdit, EditFormat(false, false).flags);
    shell::AttachLatLonEdit(ui_->everyLongitudeEdit, EditFormat(false, true).flags);
    // The display format may have changed the resolution, so the values are clamped before they
    // are shown.
    GridClampValues(settings_, Resolution());
    showValues();
    colour_->reload();
    style_->Sync();
}

// Rewrites the four fields from settings_ and marks them unmodified, so a later editingFinished
// does not take the text again. A value that cannot be formatted leaves its field blank.
void GridLinesDialog::showValues() {
    auto show = [](QLineEdit* e, double v, common::FlagsAndDecimals f) {
        std::string text;
        if (common::FormatLatLon(v, text, 31, f.decimals, f.flags) != 0) text.clear();
        e->setText(QString::fromStdString(text));
        e->setModified(false);
    };
    show(ui_->oneLatitudeEdit, settings_.lat, EditFormat(true, false));
    show(ui_->everyLatitudeEdit, settings_.latInt, EditFormat(true, true));
    show(ui_->oneLongitudeEdit, settings_.lon, EditFormat(false, false));
    show(ui_->everyLongitudeEdit, settings_.lonInt, EditFormat(false, true));
}

// Anything but the first three edits gives the longitude interval, so callers must pass one of the
// four.
double* GridLinesDialog::valueOf(QLineEdit* e) {
    if (e == ui_->oneLatitudeEdit) return &settings_.lat;
    if (e == ui_->everyLatitudeEdit) return &settings_.latInt;
    if (e == ui_->oneLongitudeEdit) return &settings_.lon;
    return &settings_.lonInt;
}

// Tries the text on a copy of the settings; settings_ changes once parsing and validation have
// both succeeded.
void GridLinesDialog::takeEdit(QLineEdit* e) {
    const bool latitude = e == ui_->oneLatitudeEdit || e == ui_->everyLatitudeEdit;
    const bool interval = e == ui_->everyLatitudeEdit || e == ui_->everyLongitudeEdit;
    double v = 0;
    GridSettings trial = settings_;
    bool taken =
        common::ParseLatLon(e->text().toStdString(), EditFormat(latitude, interval).flags, v) == 0;
    if (taken) {
        // The distance from lat, counted in doubles, finds the same field in trial. The four
        // values must therefore stay doubles laid out together in GridSettings.
        const ptrdiff_t offset = valueOf(e) - &settings_.lat;
        *(&trial.lat + offset) = v;
        // Selects all four kinds in the trial, so that the check is not limited to ticked ones and
        // a box ticked later does not bring in an unchecked value. The user's own selection is
        // untouched.
        trial.select = kGridOneLatitude | kGridLatitudes | kGridOneLongitude | kGridLongitudes;
        std::string why;
        taken = GridValuesValid(trial, Resolution(), why);
    }
    if (taken)
        *valueOf(e) = v;
    else
        QApplication::beep();
    // Needed in both cases: accepted text is shown in the standard format, and refused text gives
    // way to the last good value.
    showValues();
}

bool GridLinesDialog::plot() {
    if (!ActiveMapHasProjection(maps())) return false;
    for (QLineEdit* e : {ui_->oneLatitudeEdit, ui_->everyLatitudeEdit, ui_->oneLongitudeEdit, ui_->everyLongitudeEdit}) {
        // Plot can be reached while a field still has the focus, before editingFinished. Refused
        // text beeps and the plot goes on with the stored value.
        if (e->isModified()) takeEdit(e);
    }
    // Style and colour go into a copy, so they do not reach settings_ and writeSettings().
    GridSettings s = settings_;
    s.lineStyle = maps().Styles().Line(map::LineStyle::kSlotGridLines);
    // With no line style or no box ticked there is nothing to draw.
    if (s.lineStyle == map::LineStyle::kNone || s.select == 0) return false;
    s.colour = colour_->colourToPlot();
    using W = common::ScriptWord;
    ScriptedPlot scripted{"Plot > Grid Lines", {{W::kText, "plot-grid"}, {W::kDocument, {}},
                                                {W::kDocument, {}}},
                          {}};
    // Each ticked kind adds two words, its option and its value: with just the single latitude
    // ticked, --lat and s.lat are added and the other three are left out.
    for (const auto& [bit, option, value] :
         {std::tuple{kGridOneLatitude, "--lat", s.lat}, {kGridLatitudes, "--lat-every", s.latInt},
          {kGridOneLongitude, "--lon", s.lon}, {kGridLongitudes, "--lon-every", s.lonInt}})
        if (s.select & bit) {
            scripted.words.push_back({W::kText, option});
            scripted.words.push_back({W::kText, common::ScriptNumber(value)});
        }
    for (const auto& [option, value] : {std::pair{"--style", std::to_string(s.lineStyle)},
                                        {"--colour", colour_->colourWord()}}) {
        scripted.words.push_back({W::kText, option});
        scripted.words.push_back({W::kText, value});
    }
    // The function borrows s by reference, so runPlot has to finish with it before plot() returns.
    return runPlot(
        kGridPlotCaption, [&](const PlotSetup& setup) { return PlotGridLines(s, setup); },
        std::move(scripted));
}

}  // namespace orva::geo::ui
