#pragma once
// Plot Geography: the modeless dialog of the "Plot geography" command (one at a time). It
// holds the World Data Bank II database, offers the feature categories the cells under the
// active map hold, and plots the chosen ones through the plot job. The database is chosen
// automatically by the map's scale (the first and default choice), or is one of the installed
// world databases or a file opened by the user. Its choices live in section "Plot geography"
// of the settings file.

#include <memory>

#include <vector>
#include "ui/plot/plot_context.h"

#include "geo/wdb_file.h"

class QCheckBox;

namespace Ui {
class GeographyForm;
}
namespace orva::mapwin {
class StyleList;
}

namespace orva::geo::ui {

class GeographyDialog : public PlotDialog, public SingleDialog<GeographyDialog> {
    Q_OBJECT
public:
    // Open and Current come from SingleDialog.
    ~GeographyDialog() override;

    // Opens the database (the Open button after its file dialog); a file that is not one is
    // refused with "Bad or missing WDB database file" and the previous database stays.
    bool chooseDatabase(const QString& path);
    const std::string& databasePath() const { return path_; }
    // True while the database follows the scale of the active map (or its selection).
    bool automatic() const { return automatic_; }
    uint32_t availableLayers() const { return available_; }
    uint32_t selectedLayers() const { return selected_; }
    bool plot();

private:
    friend class SingleDialog<GeographyDialog>;
    GeographyDialog(QWidget* owner, mapwin::MapWorkspace& maps);
    bool openDatabase(const std::string& path);
    // The choices of the database list: Automatic, the installed worlds, the user's own file.
    void fillChoices();
    void choiceActivated(int index);
    // In automatic mode, opens the database that suits the active map and says so.
    void followScale();
    void readSettings() override;
    void writeSettings() override;
    void refresh(bool reload) override;
    void scan();
    void updateControls();

    std::unique_ptr<Ui::GeographyForm> ui_;
    mapwin::StyleList* style_ = nullptr;
    MapColourList* colour_ = nullptr;
    std::vector<std::pair<QCheckBox*, const WdbCategory*>> boxes_;
    WdbDatabase database_;
    std::string path_;       // the open database
    std::string fixedPath_;  // the database chosen by hand (kept while automatic)
    bool automatic_ = true;
    uint32_t available_ = 0;
    uint32_t selected_ = 0;
};

}  // namespace orva::geo::ui
