#pragma once
// The Plot menu of map windows: Set Map Projection, Plot Grid Lines, Plot Geography, the
// line and text file commands, Plot Vector File and Plot Contours. Map windows hand these commands here
// (RegisterPlotCommands).

#include <QString>
#include <optional>

#include "projection/projection.h"
#include "ui/shell/command_target.h"

namespace orva::shell {
class DocumentManager;
}
namespace orva::mapwin {
class MapWorkspace;
}

namespace orva::geo::ui {

class PlotCommands : public shell::CommandTarget {
public:
    // The commands of the map windows of maps.
    explicit PlotCommands(mapwin::MapWorkspace& maps) : maps_(maps) {}

    bool doCommand(int id) override;
    bool commandState(int id, shell::CommandState& state) override;

    // The file commands with the file already chosen (the commands ask for it first).
    bool PlotLineFile(const QString& path);
    bool PlotTextFile(const QString& path);

private:
    std::optional<QString> AskFile(bool lines);

    mapwin::MapWorkspace& maps_;
    // What the commands offer again while the program runs: the last file of each file
    // command and the parameters of the last projection set.
    QString lineFile_, textFile_;
    ProjectionParams projection_;
};

// Makes the map windows of manager route their plot commands to a PlotCommands of their own.
void RegisterPlotCommands(shell::DocumentManager& manager);

}  // namespace orva::geo::ui
