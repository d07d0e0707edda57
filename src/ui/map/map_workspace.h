#pragma once
// What the map windows of one program share, owned by the map document type: the canvas whose
// one drawing target is the active map, the paint and map tools and their style slots, the map
// window activated last, the Plot menu's commands and the dialogs they open, and the size New
// Map proposes next.

#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include <QPointer>
#include <QSize>

#include "map/canvas.h"
#include "map/style_slots.h"
#include "ui/map/map_window.h"

namespace orva::shell {
class CommandTarget;
}

namespace orva::mapwin {

class MapTools;

class MapWorkspace {
public:
    MapWorkspace();
    ~MapWorkspace();
    MapWorkspace(const MapWorkspace&) = delete;
    MapWorkspace& operator=(const MapWorkspace&) = delete;

    map::Canvas& Canvas() { return canvas_; }
    MapTools& Tools() { return *tools_; }
    // The line styles and fill patterns of the paint tools and the plotting dialogs.
    map::StyleSlots& Styles() { return styles_; }

    // The map window activated last (none when none is open).
    MapWindow* ActiveWindow() const { return active_.data(); }
    void SetActiveWindow(MapWindow* window) { active_ = window; }

    // Where the Plot menu's commands go (none until the plotting dialogs are registered).
    shell::CommandTarget* PlotCommands() const { return plotCommands_.get(); }
    void SetPlotCommands(std::unique_ptr<shell::CommandTarget> commands);
    // The one open dialog of each kind that works on the map windows (the plotting dialogs),
    // by the dialog's type; empty while none of the kind is open.
    QPointer<QWidget>& Dialog(std::type_index kind) { return dialogs_[kind]; }

    // The size the New Map dialog proposes when no map is the drawing target (0 x 0 at first).
    QSize& NewMapSize() { return newMapSize_; }

    // The tool bar's colour lists, which show the drawing target's colours (those gone are left
    // out).
    std::vector<QPointer<QWidget>>& BarColourLists() { return barColourLists_; }

private:
    map::Canvas canvas_;
    map::StyleSlots styles_;
    // The tools draw through the canvas and go before it.
    std::unique_ptr<MapTools> tools_;
    QPointer<MapWindow> active_;
    std::unique_ptr<shell::CommandTarget> plotCommands_;
    std::map<std::type_index, QPointer<QWidget>> dialogs_;
    QSize newMapSize_{0, 0};
    std::vector<QPointer<QWidget>> barColourLists_;
};

}  // namespace orva::mapwin
