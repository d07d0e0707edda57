#pragma once
// Plot Vector File: the modeless dialog of the "Plot vector file" command (one at a time). It
// opens a vector file OGR reads, lists its layers with their geometry kind and feature count
// and the fields a label may come from, and plots the chosen layer (through an attribute
// filter) onto the active map: lines and outlines in a line style and colour, points as
// markers with an optional label. Its choices live in section "Plot vector file".

#include <memory>
#include <string>

#include <QFont>

#include "ui/plot/plot_context.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace orva::exchange {
class VectorFile;
struct VectorPlotStyle;
}
namespace orva::mapwin {
class StyleList;
}

namespace orva::geo::ui {

class VectorFileDialog : public PlotDialog, public SingleDialog<VectorFileDialog> {
    Q_OBJECT
public:
    // Open and Current come from SingleDialog.
    ~VectorFileDialog() override;

    // Opens the file (the Open button after its file dialog); a file OGR cannot read is
    // refused with OGR's reason, and the previous file stays.
    bool chooseFile(const QString& path);
    const std::string& filePath() const { return path_; }
    // The chosen layer's name ("" for none), the label field ("" for none) and the filter.
    std::string layerName() const;
    std::string labelField() const;
    std::string filter() const;
    // Plots the chosen layer (the Plot button). False when nothing was plotted; a filter that
    // does not parse is reported with OGR's reason.
    bool plot();

private:
    friend class SingleDialog<VectorFileDialog>;
    VectorFileDialog(QWidget* owner, mapwin::MapWorkspace& maps);
    bool openFile(const std::string& path, std::string& why);
    // The plot of style as orva-batch words (none when its label font is more than
    // orva-batch can name).
    ScriptedPlot scripted(const exchange::VectorPlotStyle& style) const;
    void showLayers(const std::string& select);
    void showFields(const std::string& select);
    void showFont();
    void readSettings() override;
    void writeSettings() override;
    void refresh(bool reload) override;
    void updateControls();

    QLabel* fileLabel_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QTreeWidget* layerList_ = nullptr;
    QLineEdit* filterEdit_ = nullptr;
    QComboBox* labelList_ = nullptr;
    mapwin::StyleList* lineStyle_ = nullptr;
    MapColourList* lineColour_ = nullptr;
    QComboBox* markerFill_ = nullptr;
    MapColourList* markerColour_ = nullptr;
    MapColourList* textColour_ = nullptr;
    QPushButton* fontButton_ = nullptr;
    QPushButton* plotButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    std::unique_ptr<exchange::VectorFile> file_;
    std::string path_;
    QFont font_;
};

}  // namespace orva::geo::ui
