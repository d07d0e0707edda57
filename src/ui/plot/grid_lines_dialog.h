#pragma once
// Plot Grid Lines: the modeless dialog of the "Plot grid lines" command (one at a time). It
// keeps the four families and their values, plots them onto the active map through the plot
// job, and keeps its choices in section "Plot grid lines" of the settings file.

#include <memory>

#include "ui/plot/plot_context.h"

#include "geo/grid_lines.h"

class QCheckBox;
class QLineEdit;

namespace Ui {
class GridLinesForm;
}
namespace orva::mapwin {
class StyleList;
}

namespace orva::geo::ui {

class GridLinesDialog : public PlotDialog, public SingleDialog<GridLinesDialog> {
    Q_OBJECT
public:
    // Open and Current come from SingleDialog.
    ~GridLinesDialog() override;

    const GridSettings& settings() const { return settings_; }
    // Resolution of the display style: 1/3600 for degrees, minutes and seconds, else 1/1000
    // to 1 for 3 (or more) to 0 decimals.
    static double Resolution();
    // Plots the chosen families (the Plot button). False when nothing was plotted.
    bool plot();

private:
    friend class SingleDialog<GridLinesDialog>;
    GridLinesDialog(QWidget* owner, mapwin::MapWorkspace& maps);
    void readSettings() override;
    void writeSettings() override;
    void refresh(bool reload) override;
    void showValues();
    void takeEdit(QLineEdit* edit);
    double* valueOf(QLineEdit* edit);

    std::unique_ptr<Ui::GridLinesForm> ui_;
    mapwin::StyleList* style_ = nullptr;
    MapColourList* colour_ = nullptr;
    GridSettings settings_;
};

}  // namespace orva::geo::ui
