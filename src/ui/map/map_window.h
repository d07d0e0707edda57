#pragma once
// The map window: two coupled image views in one of six layouts, scroll bars, rulers, the split
// label and the palette pane; it routes the map commands to the tools, the palette pane, the
// layouts and the mask and undo commands.

#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include "ui/map/map_view_layout.h"
#include "ui/shell/document_window.h"

namespace orva::map {
class Canvas;
class MapImage;
}

namespace orva::mapwin {

class MapDocument;
class MapTools;
class MapView;
class MapWorkspace;
class MapRuler;
class PalettePane;

class MapWindow : public QWidget, public shell::DocumentWindow {
    Q_OBJECT
public:
    // doc holds a MapDocument; workspace is what the map windows share.
    MapWindow(shell::DocumentRecord& doc, MapDocument& document, MapWorkspace& workspace,
              QWidget* parent = nullptr);
    ~MapWindow() override;

    MapDocument& Document() const { return document_; }
    MapWorkspace& Workspace() const { return workspace_; }
    MapTools& Tools() const;
    map::Canvas& Canvas() const;
    MapView* ViewA() const { return viewA_; }
    MapView* ViewB() const { return viewB_; }
    QSize sizeHint() const override;
    // The view the scroll bars and rulers follow (B in the normal and fit layouts, else A).
    MapView* RulerView() const;
    // The view that shows the map at its largest (B).
    MapView* MainView() const { return viewB_; }
    MapView* ActiveView() const { return activeView_; }
    PalettePane* Palette() const { return palette_; }
    MapRuler* HorizontalRuler() const { return hRuler_; }
    MapRuler* VerticalRuler() const { return vRuler_; }
    QScrollBar* HorizontalScrollBar() const { return hScroll_; }
    QScrollBar* VerticalScrollBar() const { return vScroll_; }
    QLabel* SplitLabel() const { return label_; }

    int Layout() const { return layout_; }
    int PalettePosition() const { return palettePos_; }
    int RulerUnits() const { return rulerUnits_; }
    bool ShowMask() const { return showMask_; }

    // Makes this window's map the drawing target and this window the active one.
    void Activate();

    // The selection of this window (shown outlined), copied to the image when outline is set.
    QRect SelectionOutline() const { return selection_; }
    void SetSelection(const QRect& rect, bool clearFloating = true);

    // --- From the views ---
    void MouseAt(MapView* view, QPoint image);
    void MouseLeft();
    void ViewFocused(MapView* view);
    // A scroll of a view along one axis (keys, scroll bars).
    void ScrollView(MapView* view, ScrollAction action, bool horizontal, int thumb = 0);
    void ZoomTool(MapView* view, QPoint image, bool in);
    // Centres view B on an image point (clicks in view A); false (a beep) when nothing moves.
    bool CentreMainView(QPoint image);

    // --- DocumentWindow ---
    QWidget* widget() override { return this; }
    int menuId() const override;
    void documentChanged(int hint) override;
    void activated(bool active) override;

    // --- CommandTarget ---
    bool doCommand(int id) override;
    bool commandState(int id, shell::CommandState& state) override;
    void updateUi() override;

    // The picture of the whole map in an icon of size area: reduced by the smallest whole
    // factor that fits it (1:1 when it fits as it is), centred across and touching the bottom,
    // transparent around it.
    static QImage IconPicture(map::MapImage& image, QSize area, bool showMask = false);
    // While the window is minimised its icon shows the map: redrawn at once or, for a stream
    // of changes, soon. Shown normally the window has the program's icon.
    void RefreshIcon(bool now = true);

    // A beep (tests count them).
    int beeps = 0;

signals:
    void windowActivated(MapWindow* window);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void DoLayout();
    // File > Export Commands: asks where, and writes the map's script there.
    void ExportCommands();
    void SetLayout(int layout);
    void ScrollViewBy(MapView* view, QPoint delta);
    void SyncScrollBars();
    void ImageChanged(const QRect& area);
    void Beep();

    MapDocument& document_;
    MapWorkspace& workspace_;
    MapView* viewA_;
    MapView* viewB_;
    MapView* activeView_;
    QScrollBar* hScroll_;
    QScrollBar* vScroll_;
    MapRuler* hRuler_;
    MapRuler* vRuler_;
    QWidget* corner_;
    QLabel* label_;
    PalettePane* palette_;
    int layout_ = kLayoutNormal;
    int palettePos_ = kPaletteRight;
    int rulerUnits_ = kRulersOff;
    bool showMask_ = false;
    QPoint pendingCentre_{-1, -1};
    QRect selection_;
    bool syncing_ = false;
    QTimer* iconTimer_ = nullptr;
    bool iconHooked_ = false;
    QIcon normalIcon_;
    MapLayout placed_;
};

}  // namespace orva::mapwin
