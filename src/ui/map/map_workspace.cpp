/*
 * Builds the shared tools over the canvas and, at the end, drops the plot commands and the tools
 * before the canvas lets its target go.
 */
#include "ui/map/map_workspace.h"

#include "ui/map/map_tools.h"
#include "ui/map/map_window.h"
#include "ui/shell/command_target.h"

namespace orva::mapwin {

MapWorkspace::MapWorkspace() : tools_(std::make_unique<MapTools>(*this)) {}

MapWorkspace::~MapWorkspace() {
    plotCommands_.reset();
    tools_.reset();
    canvas_.ReleaseTarget();
}

void MapWorkspace::SetPlotCommands(std::unique_ptr<shell::CommandTarget> commands) {
    plotCommands_ = std::move(commands);
}

}  // namespace orva::mapwin
