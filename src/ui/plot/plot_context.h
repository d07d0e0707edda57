#pragma once
// What the plotting dialogs and commands need of the active map window: the map, its title,
// whether it has a projection, the plot set-up (progress, and the selection when the selection
// tool is current), and the small shared widgets: the map colour list and dialog placement.

#include <QComboBox>
#include <QFont>
#include <QRect>
#include <algorithm>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/change_log.h"
#include "geo/plot_job.h"
#include "ui/map/map_workspace.h"

class QLabel;
class QLayout;
class QPushButton;

namespace orva::common {
class SettingsSection;
}
namespace orva::map {
class Canvas;
class MapImage;
}
class QAbstractButton;

namespace orva::mapwin {
class MapDocument;
class MapWindow;
class MapWorkspace;
}

namespace orva::geo::ui {

// The active map window of the map windows' workspace, or none.
mapwin::MapWindow* ActiveMapWindow(const mapwin::MapWorkspace& maps);
// The active map's title ("No Map" without one) and whether it has a projection.
QString ActiveMapTitle(const mapwin::MapWorkspace& maps);
bool ActiveMapHasProjection(const mapwin::MapWorkspace& maps);
// "Caption [title]" of the active map window, "Caption [No Map]" when there is none: a plot
// dialog names the map it plots on whether or not it is the active window itself.
QString PlotCaption(const mapwin::MapWorkspace& maps, const QString& caption);
// Enables a plot dialog's Plot button; while it is disabled for want of a map or of its
// projection, its tooltip says so.
void ShowPlotAvailability(const mapwin::MapWorkspace& maps, QAbstractButton* plot, bool enabled);

// The plot set-up for the active map: the workspace's canvas, and the map's selection when the
// selection tool is current.
PlotSetup ActivePlotSetup(mapwin::MapWorkspace& maps, common::Progress* progress);
// After a plot: the map's windows show the change and the document counts it (the canvas
// already marked it when something was drawn).
void PlotFinished(const mapwin::MapWorkspace& maps);

// A plot as orva-batch words: the command's name and its words with the map as kDocument
// words (none when orva-batch cannot make it), and the setup file of a kSideFile word.
struct ScriptedPlot {
    std::string step;
    std::vector<common::ScriptWord> words;
    std::string sideBytes;
};

// Records one plot on the active map in the map's changes: made before the plot (the map's
// changes so far are brought up to date first), told how it ended afterwards. A plot that ran
// to its end is recorded with its words, a selection it kept to as --select; one that failed,
// or was stopped before it drew, leaves nothing; one stopped part way leaves a comment that
// its undo takes out with it.
class PlotRecord {
public:
    PlotRecord(mapwin::MapWorkspace& maps, std::optional<ScriptedPlot> scripted);
    void Ended(PlotOutcome outcome, const std::optional<QRect>& selection);

private:
    mapwin::MapWorkspace& maps_;
    std::optional<ScriptedPlot> scripted_;
    QPointer<mapwin::MapDocument> document_;
    long long serial_ = 0;  // the canvas's action before the plot
};

// Runs plot on the active map under a progress dialog with the caption (owned by owner),
// recorded in the map's changes as scripted says (see PlotRecord).
PlotOutcome RunRecordedPlot(mapwin::MapWorkspace& maps, QWidget* owner, const char* caption,
                            std::optional<ScriptedPlot> scripted,
                            const std::function<PlotOutcome(const PlotSetup&)>& plot);

// A font as orva-batch's --font FAMILY,PIXELS; none when the font has more to it (bold,
// italic, underlined, stretched) than that can say.
std::optional<std::string> FontWord(const QFont& font);

// A drop-down list of the active map's named and used colours (swatch and name), holding a
// document colour index; the dialog keeps the choice in its settings section. A map with no
// colour but its background (a new map) is offered black, added to the map by the plot that
// uses it and taken out again by that plot's undo.
class MapColourList : public QComboBox {
    Q_OBJECT
public:
    MapColourList(int id, const mapwin::MapWorkspace& maps, QWidget* parent);
    // Reloads the list from the active map, keeping the chosen index.
    void reload();
    // The chosen document colour (0 while black waits to be added), for the settings.
    int colour() const { return std::max(colour_, 0); }
    void setColour(int index);
    // The colour a plot is to draw with: black is added to the active map's palette now.
    int colourToPlot();
    // After colourToPlot: the colour as an orva-batch word, its index or, when the plot
    // added black, the NAME,R,G,B that adds it there.
    std::string colourWord() const;
    // After the plot: a colour it added and did not use leaves the palette again, one it
    // used goes with the plot's undo.
    void plotEnded(map::Canvas& canvas);

private:
    static constexpr int kNewBlack = -1;
    const mapwin::MapWorkspace& maps_;
    int colour_ = 0;
    int added_ = -1;  // the entry colourToPlot added, until plotEnded
    bool picked_ = false;  // chosen in the list by the user, kept even when it is the background
};

// The modeless plotting dialogs: they follow the active map window, whichever window is active
// (the map's own, the frame, a colour, help or file dialog of theirs), so they keep their map
// and Plot while the user works elsewhere; values are read again when they become active and
// when the active map or the open documents change. Hidden while they plot, their settings
// written when they close (not while a plot runs) or when the program ends with them open.
class PlotDialog : public QDialog {
    Q_OBJECT
public:
    PlotDialog(QWidget* owner, mapwin::MapWorkspace& maps, Qt::WindowFlags flags);

    // Shows the dialog in front of the frame, active and refreshed (each dialog's Open).
    void bringToFront();

protected:
    // The map windows plotted on.
    mapwin::MapWorkspace& maps() const { return maps_; }
    // Runs `plot` with the dialog hidden, under a progress dialog with the caption; then the
    // map's windows show what was drawn. False when the plot failed.
    // scripted, when given, is the plot as orva-batch words (the map as kDocument words; none
    // when orva-batch cannot make it): a plot that ran to its end is recorded with them in the
    // map's changes.
    using ScriptedPlot = geo::ui::ScriptedPlot;
    bool runPlot(const char* caption, const std::function<PlotOutcome(const PlotSetup&)>& plot,
                 std::optional<ScriptedPlot> scripted = std::nullopt);
    bool plotting() const { return plotting_; }
    // The caption and Plot; with `reload`, also the values and lists from the active map.
    virtual void refresh(bool reload) = 0;
    virtual void readSettings() = 0;
    virtual void writeSettings() = 0;
    // Plot plots, Close closes, and Help and F1 show the command's topic, in every plot dialog.
    void connectButtons(QPushButton* plot, QPushButton* close, QPushButton* help, int command,
                        std::function<void()> onPlot);
    // The last step of a dialog's constructor: its settings, its state, and following the
    // active map and the documents from then on.
    void start();
    // Refreshes the dialog (after `before`, when given) whenever the active window or the open
    // documents change while it is shown; the constructor calls it last.
    void followDocuments(std::function<void()> before = {});
    // Called by the destructor of each dialog: stops following and writes the settings unless
    // closing wrote them.
    void finish();

    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    mapwin::MapWorkspace& maps_;
    bool plotting_ = false;
    bool settingsWritten_ = false;
    std::vector<QMetaObject::Connection> following_;
    // The active map's whole-map changes, followed while that map is the active one.
    QMetaObject::Connection activeMapChanges_;
    std::function<void()> follow_;
};

// The one open dialog of a kind on the map windows of a workspace, which keeps it: Open makes it
// (the dialog befriends this class for its private constructor) or brings the open one to the
// front.
template <class Dialog>
class SingleDialog {
public:
    static Dialog* Current(mapwin::MapWorkspace& maps) {
        return static_cast<Dialog*>(maps.Dialog(typeid(Dialog)).data());
    }
    static Dialog* Open(QWidget* owner, mapwin::MapWorkspace& maps) {
        QPointer<QWidget>& open = maps.Dialog(typeid(Dialog));
        if (!open) open = new Dialog(owner, maps);
        auto* dialog = static_cast<Dialog*>(open.data());
        dialog->bringToFront();
        return dialog;
    }
};

// Puts widget where a dialog's form keeps a place for it (the place goes) and makes it the
// buddy of label, whose shortcut then focuses it.
void PutInPlace(QLayout* form, QWidget* place, QWidget* widget, QLabel* label);

// Dialog placement under "Window" of the dialog's settings section.
void RestoreDialogPlacement(QDialog* dialog, const common::SettingsSection& section);
void SaveDialogPlacement(const QDialog* dialog, const common::SettingsSection& section);

}  // namespace orva::geo::ui
