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
#include "ui/map/map_window.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_record.h"
#include "ui/shell/progress_dialog.h"

namespace orva::geo::ui {
namespace {

constexpr int kLineTitle = 20624, kLineFilter = 20625, kTextTitle = 20626, kTextFilter = 20627;

// The last file of each command, offered again while the program runs.
QString& LastFile(bool lines) {
    static QString lineFile, textFile;
    return lines ? lineFile : textFile;
}

std::optional<QString> AskFile(bool lines) {
    shell::FileDialogRequest request;
    request.titleId = lines ? kLineTitle : kTextTitle;
    request.filterId = lines ? kLineFilter : kTextFilter;
    request.initialName = LastFile(lines);
    request.helpContext = lines ? cmd::kPlotLineFile : cmd::kPlotTextFile;
    auto path = shell::OpenFileDialog(ActiveMapWindow(), request);
    if (path) LastFile(lines) = *path;
    return path;
}

bool Finish(PlotOutcome outcome) {
    PlotFinished();
    return outcome != PlotOutcome::Failed;
}

}  // namespace

bool PlotCommands::PlotLineFile(const QString& path) {
    if (!ActiveMapHasProjection()) return false;
    const int style = map::LineStyle::Get(map::LineStyle::kSlotPaintTool);
    const int colour = mapwin::MapTools::Instance().ColourSlot(mapwin::kSlotLineColour);
    shell::ProgressDialog progress(ActiveMapWindow(), kLineFileCaption, QString(), 100);
    return Finish(geo::PlotLineFile(path.toStdString(), style, colour, ActivePlotSetup(&progress)));
}

bool PlotCommands::PlotTextFile(const QString& path) {
    if (!ActiveMapHasProjection()) return false;
    mapwin::MapTools& tools = mapwin::MapTools::Instance();
    LabelStyle style;
    style.fillPattern = map::FillPattern::Get(map::FillPattern::kSlotPaintTool);
    style.fillColour = tools.ColourSlot(mapwin::kSlotFillColour);
    style.textColour = tools.ColourSlot(mapwin::kSlotTextColour);
    style.font = tools.TextFont();
    shell::ProgressDialog progress(ActiveMapWindow(), kTextFileCaption, QString(), 100);
    return Finish(geo::PlotTextFile(path.toStdString(), style, ActivePlotSetup(&progress)));
}

bool PlotCommands::doCommand(int id) {
    mapwin::MapWindow* w = ActiveMapWindow();
    if (!w) return false;
    switch (id) {
        case cmd::kPlotSetProjection:
            if (ProjectionDialog::Run(w->Document().Image(), w->document().title(), w)) {
                // The projection is part of the map: saving keeps it, and the views and
                // status panes follow it.
                w->Document().MarkModified();
                w->Document().ImageChanged(QRect());
            }
            return true;
        case cmd::kPlotGridLines:
            GridLinesDialog::Open(w->window());
            return true;
        case cmd::kPlotGeography:
            GeographyDialog::Open(w->window());
            return true;
        case cmd::kPlotContours:
            ContourDialog::Open(w->window());
            return true;
        case cmd::kPlotVectorFile:
            VectorFileDialog::Open(w->window());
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
    mapwin::MapWindow* w = ActiveMapWindow();
    const bool projection = ActiveMapHasProjection();
    bool enabled = false;
    switch (id) {
        case cmd::kPlotSetProjection:
        case cmd::kPlotGridLines:
        case cmd::kPlotGeography:
        case cmd::kPlotContours:
        case cmd::kPlotVectorFile:
            enabled = w != nullptr;
            break;
        case cmd::kPlotLineFile:
            enabled = projection &&
                      map::LineStyle::Get(map::LineStyle::kSlotPaintTool) != map::LineStyle::kNone;
            break;
        case cmd::kPlotTextFile:
            enabled = projection;
            break;
        default:
            return false;
    }
    state.flags = enabled ? unsigned(shell::CommandState::kEnabled) : 0u;
    return true;
}

void RegisterPlotCommands() {
    static PlotCommands commands;
    mapwin::MapWindow::SetPlotCommands(&commands);
}

}  // namespace orva::geo::ui
