/*
 * Carries out the Plot menu for the active map window and decides which of its entries are
 * enabled. doCommand either opens a modeless dialog that does its own plotting, sets the
 * projection directly, or asks for a file and plots it at once. Both file plots take the same
 * path: tool settings are read, written out as script words, and handed with the plot itself to
 * RunRecordedPlot, which records the change according to how the plot ended. The last file names
 * and projection parameters live in the PlotCommands object, so they last as long as it does.
 */
#include "ui/plot/plot_commands.h"

#include <QString>
#include <optional>

#include "geo/line_file.h"
#include "ui/plot/contour_dialog.h"
#include "ui/plot/geography_dialog.h"
#include "ui/plot/grid_lines_dialog.h"
#include "ui/plot/plot_context.h"
#include "ui/plot/projection_dialog.h"
#include "ui/plot/vector_file_dialog.h"
#include "map/fill_pattern.h"
#include "map/line_style.h"
#include "ui/map/map_document.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_document_type.h"
#include "ui/map/map_window.h"
#include "ui/map/map_workspace.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_record.h"
#include "ui/shell/progress_dialog.h"

namespace orva::geo::ui {
namespace {

constexpr int kLineTitle = 20624, kLineFilter = 20625, kTextTitle = 20626, kTextFilter = 20627;

}  // namespace

// The reference picks which remembered name is both offered and updated, so line files and text
// files each keep their own. Cancelling returns nothing and leaves the remembered name as it was.
std::optional<QString> PlotCommands::AskFile(bool lines) {
    QString& last = lines ? lineFile_ : textFile_;
    shell::FileDialogRequest request;
    request.titleId = lines ? kLineTitle : kTextTitle;
    request.filterId = lines ? kLineFilter : kTextFilter;
    request.initialName = last;
    request.helpContext = lines ? cmd::kPlotLineFile : cmd::kPlotTextFile;
    auto path = shell::OpenFileDialog(ActiveMapWindow(maps_), request);
    if (path) last = *path;
    return path;
}

// False means no projection or a failed plot; a plot the user cancelled still returns true.
bool PlotCommands::PlotLineFile(const QString& path) {
    if (!ActiveMapHasProjection(maps_)) return false;
    // Style and colour are read once, before the plot starts, so the recorded words and the
    // drawing use the same values.
    const int style = maps_.Styles().Line(map::LineStyle::kSlotPaintTool);
    const int colour = maps_.Tools().ColourSlot(mapwin::kSlotLineColour);
    using W = common::ScriptWord;
    ScriptedPlot scripted{"Plot > Line File",
                          {{W::kText, "plot-lines"}, {W::kDocument, {}},
                           {W::kInput, path.toStdString()}, {W::kDocument, {}},
                           {W::kText, "--style"}, {W::kText, std::to_string(style)},
                           {W::kText, "--colour"}, {W::kText, std::to_string(colour)}},
                          {}};
    // The lambda may capture locals by reference because RunRecordedPlot calls it before
    // returning.
    const PlotOutcome outcome = RunRecordedPlot(
        maps_, ActiveMapWindow(maps_), kLineFileCaption, std::move(scripted),
        [&](const PlotSetup& setup) { return geo::PlotLineFile(path.toStdString(), style, colour, setup); });
    // RunRecordedPlot does not tell the map's windows about the drawing, so this call must follow
    // it; the plot dialogs get the same from runPlot.
    PlotFinished(maps_);
    return outcome != PlotOutcome::Failed;
}

bool PlotCommands::PlotTextFile(const QString& path) {
    if (!ActiveMapHasProjection(maps_)) return false;
    mapwin::MapTools& tools = maps_.Tools();
    LabelStyle style;
    style.fillPattern = maps_.Styles().Fill(map::FillPattern::kSlotPaintTool);
    style.fillColour = tools.ColourSlot(mapwin::kSlotFillColour);
    style.textColour = tools.ColourSlot(mapwin::kSlotTextColour);
    style.font = tools.TextFont();
    using W = common::ScriptWord;
    // Words stay empty when FontWord cannot express the font. A bold font, for example, still
    // plots, but PlotRecord then notes "Plot > Text File: not in the script yet" instead of a
    // runnable step.
    ScriptedPlot scripted{"Plot > Text File", {}, {}};
    if (const std::optional<std::string> font = FontWord(tools.TextFont()))
        scripted.words = {{W::kText, "plot-labels"}, {W::kDocument, {}},
                          {W::kInput, path.toStdString()}, {W::kDocument, {}},
                          {W::kText, "--fill"}, {W::kText, std::to_string(style.fillPattern)},
                          {W::kText, "--colour"}, {W::kText, std::to_string(style.fillColour)},
                          {W::kText, "--text-colour"}, {W::kText, std::to_string(style.textColour)},
                          {W::kText, "--font"}, {W::kText, *font}};
    const PlotOutcome outcome = RunRecordedPlot(
        maps_, ActiveMapWindow(maps_), kTextFileCaption, std::move(scripted),
        [&](const PlotSetup& setup) { return geo::PlotTextFile(path.toStdString(), style, setup); });
    PlotFinished(maps_);
    return outcome != PlotOutcome::Failed;
}

// True means the id was handled, even if the user cancelled or the plot failed; false means no
// active map or an id not listed here.
bool PlotCommands::doCommand(int id) {
    mapwin::MapWindow* w = ActiveMapWindow(maps_);
    if (!w) return false;
    switch (id) {
        case cmd::kPlotSetProjection:
            // Must come before the dialog, which is handed the map's image to work on.
            w->Document().BeforeProjection();
            if (ProjectionDialog::Run(w->Document().Image(), w->document().title(), w,
                                      projection_)) {
                // The projection is part of the map: saving keeps it, and the views and
                // status panes follow it.
                w->Document().NoteProjection(projection_);
                w->Document().MarkModified();
                // An empty rectangle stands for the whole map. Open plot dialogs listen for
                // exactly that and refresh, so their Plot button can become available once a
                // projection exists.
                w->Document().ImageChanged(QRect());
            }
            return true;
        case cmd::kPlotGridLines:
            // The owner matters only when the dialog is first made; if one is already open, Open
            // just brings it to the front.
            GridLinesDialog::Open(w->window(), maps_);
            return true;
        case cmd::kPlotGeography:
            GeographyDialog::Open(w->window(), maps_);
            return true;
        case cmd::kPlotContours:
            ContourDialog::Open(w->window(), maps_);
            return true;
        case cmd::kPlotVectorFile:
            VectorFileDialog::Open(w->window(), maps_);
            return true;
        case cmd::kPlotLineFile:
            if (auto path = AskFile(true)) PlotLineFile(*path);
            return true;
        case cmd::kPlotTextFile:
            if (auto path = AskFile(false)) PlotTextFile(*path);
            return true;
        default:
            return false;
    }
}

bool PlotCommands::commandState(int id, shell::CommandState& state) {
    mapwin::MapWindow* w = ActiveMapWindow(maps_);
    // This is false without a map window too, so the file commands below need no separate check of
    // w.
    const bool projection = ActiveMapHasProjection(maps_);
    bool enabled = false;
    switch (id) {
        // These need only a map: a plot dialog can open without a projection and explains in its
        // Plot button's tooltip what is lacking.
        case cmd::kPlotSetProjection:
        case cmd::kPlotGridLines:
        case cmd::kPlotGeography:
        case cmd::kPlotContours:
        case cmd::kPlotVectorFile:
            enabled = w != nullptr;
            break;
        case cmd::kPlotLineFile:
            enabled = projection &&
                      maps_.Styles().Line(map::LineStyle::kSlotPaintTool) != map::LineStyle::kNone;
            break;
        case cmd::kPlotTextFile:
            enabled = projection;
            break;
        default:
            return false;
    }
    // Replaces the whole flag set, so a disabled command ends with 0.
    state.flags = enabled ? unsigned(shell::CommandState::kEnabled) : 0u;
    return true;
}

void RegisterPlotCommands(shell::DocumentManager& manager) {
    if (mapwin::MapWorkspace* maps = mapwin::MapWorkspaceOf(manager))
        maps->SetPlotCommands(std::make_unique<PlotCommands>(*maps));
}

}  // namespace orva::geo::ui
