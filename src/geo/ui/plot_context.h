#pragma once
// What the plotting dialogs and commands need of the active map window: the map, its title,
// whether it has a projection, the plot set-up (progress, and the selection when the selection
// tool is current), and the small shared widgets: the map colour list and dialog placement.

#include <QComboBox>
#include <QString>
#include <optional>
#include <string_view>

#include "geo/plot_job.h"

class QDialog;

namespace orva::map {
class MapImage;
}
namespace orva::mapwin {
class MapWindow;
}

namespace orva::geo::ui {

// The active map window, or none.
mapwin::MapWindow* ActiveMapWindow();
// The active map's title ("No Map" without one) and whether it has a projection.
QString ActiveMapTitle();
bool ActiveMapHasProjection();
// "Caption [title]" while active, the bare caption otherwise.
QString PlotCaption(const QString& caption, bool active);

// The plot set-up for the active map: its selection when the selection tool is current.
PlotSetup ActivePlotSetup(common::Progress* progress);
// After a plot: the map's windows show the change and the document counts it (the canvas
// already marked it when something was drawn).
void PlotFinished();

// A drop-down list of the active map's named and used colours (swatch and name), holding a
// document colour index; the choice is kept under `key` of the current settings section.
class MapColourList : public QComboBox {
    Q_OBJECT
public:
    MapColourList(int id, QWidget* parent);
    // Reloads the list from the active map, keeping the chosen index.
    void reload();
    int colour() const { return colour_; }
    void setColour(int index);

private:
    int colour_ = 0;
};

// Dialog placement under "Window" of the current settings section.
void RestoreDialogPlacement(QDialog* dialog);
void SaveDialogPlacement(const QDialog* dialog);

}  // namespace orva::geo::ui
