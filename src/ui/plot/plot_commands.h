#pragma once
// The Plot menu of map windows: Set Map Projection, Plot Grid Lines, Plot Geography, the
// line and text file commands, Plot Vector File and Plot Contours. Map windows hand these commands here
// (RegisterPlotCommands).

#include <QString>

#include "ui/shell/command_target.h"

namespace orva::geo::ui {

class PlotCommands : public shell::CommandTarget {
public:
    bool doCommand(int id) override;
    bool commandState(int id, shell::CommandState& state) override;

    // The file commands with the file already chosen (the commands ask for it first).
    static bool PlotLineFile(const QString& path);
    static bool PlotTextFile(const QString& path);
};

// Makes map windows route their plot commands to one PlotCommands.
void RegisterPlotCommands();

}  // namespace orva::geo::ui
