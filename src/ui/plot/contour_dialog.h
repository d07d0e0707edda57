#pragma once
// Plot Contours: the modeless dialog of the "Plot contours" command (one at a time). It holds
// the contour setup: the data (one open data document or all of them, and the value field),
// the level list and the colour list beside it, the style, the grid and the marker fields, on
// the Style, Levels, Grid and Values pages. Setups are loaded from and saved to .O3C files;
// Plot draws the setup onto the active map as one change. The whole setup is kept in section
// "Plot contours" of the settings file when the dialog closes.

#include <memory>
#include <vector>

#include <QString>

#include "contour/contour_setup.h"
#include "ui/plot/plot_context.h"

class QComboBox;
class QLineEdit;
class QListWidget;

namespace Ui {
class ContourForm;
}
namespace orva::data {
class DataTable;
}

namespace orva::geo::ui {

class ContourDialog : public PlotDialog, public SingleDialog<ContourDialog> {
    Q_OBJECT
public:
    // Open and Current come from SingleDialog.
    ~ContourDialog() override;

    const contour::ContourSetup& setup() const { return setup_; }
    // The chosen dataset's title (empty with "All open datasets" or without documents).
    QString datasetTitle() const { return dataset_; }

    // The Load and Save buttons with the file already chosen. Load refuses a file without a
    // contour setup ("No contour setup info in this file!"); Save asks before replacing a file.
    bool loadSetup(const QString& path);
    bool saveSetup(const QString& path);
    // The Plot button. False when nothing could be plotted.
    bool plot();

private:
    friend class SingleDialog<ContourDialog>;
    ContourDialog(QWidget* owner, mapwin::MapWorkspace& maps);
    void readSettings() override;
    void writeSettings() override;
    void refresh(bool reload) override;

    // The open data documents' tables in document order, and the chosen one (none with all).
    std::vector<data::DataTable*> tables() const;
    // The plot as orva-batch words (none when a data document is unsaved or changed).
    ScriptedPlot scripted(int fillPattern) const;
    data::DataTable* chosenTable() const;
    void fillDatasets();
    void chooseDataset(int row);
    void fillFields();
    void chooseField(const QString& name);

    void showLists(int select = -1);
    void showStyle();
    void showGrid();
    void updateControls();
    bool canPlot() const;

    void insertLevel();
    void insertSeries();
    void removeLevel();
    void editColour(int position);
    void addColour();
    // Colour Ramp...: a colour of the chosen ramp for every level.
    void colourRamp();
    void deleteColour();
    void takeGridEdit(QLineEdit* edited);
    void takeMinimum();
    // The grid goes to the map tools' grid and radius (the map shares it).
    void shareGrid();
    double kmPerPixel() const;

    std::unique_ptr<Ui::ContourForm> ui_;
    contour::ContourSetup setup_;
    QString dataset_;  // the chosen document's title
    bool updating_ = false;
};

}  // namespace orva::geo::ui
