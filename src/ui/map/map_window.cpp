/*
 * Runs one map window: it places the two views, scroll bars, rulers, label and palette pane, and
 * it executes menu commands and reports their state for its map. Resizes, layout, ruler and
 * palette commands and whole-image changes all end in DoLayout, which takes the geometry from
 * ComputeMapLayout and finishes by setting the scroll bars. Scrolling goes through ScrollViewBy,
 * which keeps view B inside view A in the split layouts. Canvas and tools come from the workspace,
 * not the window, so Activate has to point the canvas at this document before an edit; doCommand
 * does that first, while commandState only checks it.
 */
#include "ui/map/map_window.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QStyle>

#include "map/canvas.h"
#include "map/display_palette.h"
#include "map/fill_pattern.h"
#include "map/floating_selection.h"
#include "map/line_style.h"
#include "map/mask_ops.h"
#include "map/painting_state.h"
#include "ui/map/map_document.h"
#include "ui/map/map_print_dialog.h"
#include "ui/map/map_ruler.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_view.h"
#include "ui/map/map_workspace.h"
#include "ui/map/paint_record.h"
#include "ui/map/style_list.h"
#include "ui/map/palette_pane.h"
#include "ui/map/map_menus.h"
#include "ui/shell/bars.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_record.h"
#include "ui/shell/window_placement.h"

namespace orva::mapwin {

namespace {

constexpr int kCmdUndo = cmd::kEditUndo;
constexpr int kCmdColourLine = cmd::kToolLineColour;
constexpr int kCmdColourText = cmd::kToolTextColour;
// Undo menu texts.
constexpr int kTextCantUndo = 20560;
constexpr int kTextUndo = 20561;
constexpr int kTextRedo = 20562;
constexpr int kHelpRedo = 20563;  // "Redo undone action"
// Why the clipboard commands and Font are disabled under another tool.
constexpr int kHelpNeedsSelectTool = 20564;
constexpr int kHelpNeedsTextTool = 20565;

// Both bounds are exclusive: the group id itself is no plot command, only the 15 ids after it.
bool IsPlotCommand(int id) { return id > cmd::kPlotGroup && id < cmd::kPlotGroup + 16; }

}  // namespace

// The children get this window as their parent, so Qt deletes them with it. View A and the label
// start hidden until DoLayout places them. The document and the workspace are both handed a
// pointer to the window, which the destructor has to take back.
MapWindow::MapWindow(shell::DocumentRecord& doc, MapDocument& document, MapWorkspace& workspace,
                     QWidget* parent)
    : QWidget(parent), shell::DocumentWindow(doc), document_(document), workspace_(workspace) {
    setObjectName("ORVAMapFrame");
    viewA_ = new MapView(this, 3);
    viewB_ = new MapView(this, 4);
    activeView_ = viewB_;
    hScroll_ = new QScrollBar(Qt::Horizontal, this);
    hScroll_->setObjectName("5");
    vScroll_ = new QScrollBar(Qt::Vertical, this);
    vScroll_->setObjectName("6");
    hRuler_ = new MapRuler(this, true);
    hRuler_->setObjectName("7");
    vRuler_ = new MapRuler(this, false);
    vRuler_->setObjectName("8");
    corner_ = new QWidget(this);
    corner_->setObjectName("9");
    corner_->setAutoFillBackground(true);
    QPalette white = corner_->palette();
    white.setColor(QPalette::Window, Qt::white);
    corner_->setPalette(white);
    label_ = new QLabel(this);
    label_->setObjectName("2");
    label_->setAlignment(Qt::AlignCenter);
    palette_ = new PalettePane(this);
    viewA_->hide();
    label_->hide();

    // The bar's value is an image coordinate, so each user action on it, arrows included, arrives
    // here as a Thumb move to that value. SyncScrollBars also changes the value; without the
    // syncing_ test its own updates would scroll the view again.
    connect(hScroll_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!syncing_) ScrollView(RulerView(), ScrollAction::Thumb, true, v);
    });
    connect(vScroll_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!syncing_) ScrollView(RulerView(), ScrollAction::Thumb, false, v);
    });
    connect(&document_, &MapDocument::imageChanged, this, &MapWindow::ImageChanged);
    // Gathers bursts of image changes: RefreshIcon(false) starts it only when it is idle, so
    // steady drawing redraws the icon about every 300 ms instead of putting it off until the
    // drawing stops.
    iconTimer_ = new QTimer(this);
    iconTimer_->setSingleShot(true);
    iconTimer_->setInterval(300);
    connect(iconTimer_, &QTimer::timeout, this, [this] { RefreshIcon(true); });
    document_.AddWindow(this);
    workspace_.SetActiveWindow(this);
}

// The tools must drop the views while these still exist; QWidget's destructor deletes them after
// this body has run. The workspace's active window is cleared only if it is this one, so closing a
// background window leaves the active one alone.
MapWindow::~MapWindow() {
    Tools().ViewGone(viewA_);
    Tools().ViewGone(viewB_);
    document_.RemoveWindow(this);
    if (workspace_.ActiveWindow() == this) workspace_.SetActiveWindow(nullptr);
}

MapTools& MapWindow::Tools() const {
    return workspace_.Tools();
}

map::Canvas& MapWindow::Canvas() const {
    return workspace_.Canvas();
}

// With a 640 x 480 map, a 16 pixel scroll bar and the palette on the right, this asks for 640 + 4
// + 16 + 200 = 860 by 480 + 4 + 16 = 500. The lower limit is applied last, so it wins even where
// the frame has less room.
QSize MapWindow::sizeHint() const {
    // The whole map and the palette pane, as far as the frame's document area allows.
    const int s = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QSize want(document_.Image().Width() + 4 + s + (palettePos_ == kPaletteRight ? 200 : 0),
               document_.Image().Height() + 4 + s + (palettePos_ == kPaletteBottom ? 100 : 0));
    return want.boundedTo(shell::DocumentWindowRoom(this, QSize(900, 600)))
        .expandedTo(QSize(kMinLayoutWidth + 200, kMinLayoutHeight + 150));
}

// The view that the scroll bars and rulers follow: B when it stands alone, A when the window is
// split. The answer depends on layout_, so read it before layout_ changes if the old view is
// meant.
MapView* MapWindow::RulerView() const {
    return (layout_ == kLayoutNormal || layout_ == kLayoutFit) ? viewB_ : viewA_;
}

void MapWindow::Beep() {
    ++beeps;
    QApplication::beep();
}

// Makes this window's map the one that canvas and tools work on. The target is switched only when
// it differs, because taking it again would lose the undo; the tools hear of it before the switch.
// The selection is set every time, since each window keeps its own selection_ while the image
// holds just one. The signal is sent only when another window, or none, was active before.
void MapWindow::Activate() {
    MapWindow* before = workspace_.ActiveWindow();
    workspace_.SetActiveWindow(this);
    map::Canvas& canvas = Canvas();
    if (canvas.Target() != &document_) {
        Tools().TargetChanged();
        document_.MakeTarget();
    }
    document_.Image().SetSelection(selection_);
    map::DisplayPalette_Select(document_.Image().Palette());
    if (before != this) emit windowActivated(this);
}

bool MapWindow::event(QEvent* e) {
    // The frame coming to the front sends this to every map window inside it: only the MDI
    // area's current one takes the drawing target, or the others would take it in turn and
    // throw away the undo of the map being worked on.
    if (e->type() == QEvent::WindowActivate) {
        // A window that is not inside an MDI area has no rival for the target and activates at
        // once.
        auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
        QMdiArea* area = sub ? sub->mdiArea() : nullptr;
        if (!area || area->currentSubWindow() == sub) Activate();
    }
    return QWidget::event(e);
}

void MapWindow::keyPressEvent(QKeyEvent* e) {
    // Keys the edit bar hands back to its owner (Enter after a text) go to the active view.
    if (Tools().Key(activeView_, e)) return;
    QWidget::keyPressEvent(e);
}

void MapWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The frame is looked up here because the window may be put into its QMdiSubWindow only after
    // construction. iconHooked_ keeps later shows from connecting a second time, or from saving a
    // map picture as the normal icon.
    if (!iconHooked_) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            iconHooked_ = true;
            normalIcon_ = sub->windowIcon();
            connect(sub, &QMdiSubWindow::windowStateChanged, this,
                    [this](Qt::WindowStates before, Qt::WindowStates now) {
                        // The exclusive or leaves only the state bits that changed, so activating
                        // or maximising does not redraw the icon.
                        if ((before ^ now) & Qt::WindowMinimized) RefreshIcon(true);
                    });
        }
    }
    DoLayout();
}

// Draws the map at a whole-number reduction, centred across and resting on the bottom edge of the
// icon. The rest stays transparent, as does the whole icon if rendering fails.
QImage MapWindow::IconPicture(map::MapImage& image, QSize area, bool showMask) {
    QImage icon(area, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    const int w = area.width(), h = area.height(), iw = image.Width(), ih = image.Height();
    if (w < 1 || h < 1) return icon;
    int r = 1;
    // Rounds both ratios up and takes the larger, so that the whole map fits. A 500 x 300 map in a
    // 32 x 32 icon gives max(531 / 32, 331 / 32) = max(16, 10) = 16. The calls below take a
    // reduction as a negative scale, here -16; a map that already fits is drawn at 1, not
    // enlarged.
    if (iw > w || ih > h) r = std::max((iw + w - 1) / w, (ih + h - 1) / h);
    const QSize shown = map::DisplayPalette_RenderedSize(iw, ih, 0, 0, r > 1 ? -r : 1);
    QImage picture(shown, QImage::Format_ARGB32_Premultiplied);
    map::DisplayPalette_Prepare(image.Palette());
    if (!map::DisplayPalette_Render(picture, image.Palette(), QRect(QPoint(0, 0), shown), 0, 0,
                                    r > 1 ? -r : 1, image.Image(),
                                    showMask ? &image.Mask() : nullptr))
        return icon;
    QPainter p(&icon);
    p.drawImage(QPoint((w - shown.width()) / 2, h - shown.height()), picture);
    return icon;
}

// Does nothing until showEvent has saved the normal icon, since there would be none to restore.
// With now false a minimised window only starts the timer; the timer's own call passes true and
// draws.
void MapWindow::RefreshIcon(bool now) {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || !iconHooked_) return;
    // Shown normally the window has the program's icon; minimised it shows the map.
    if (!sub->isMinimized()) {
        iconTimer_->stop();
        // Comparing cache keys avoids setting the same icon again on every image change while the
        // window is not minimised.
        if (sub->windowIcon().cacheKey() != normalIcon_.cacheKey()) sub->setWindowIcon(normalIcon_);
        return;
    }
    if (!now) {
        if (!iconTimer_->isActive()) iconTimer_->start();
        return;
    }
    iconTimer_->stop();
    map::MapImage& image = document_.Image();
    QIcon icon;
    for (int side : {16, 32})
        icon.addPixmap(QPixmap::fromImage(IconPicture(image, QSize(side, side), showMask_)));
    sub->setWindowIcon(icon);
}

void MapWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    DoLayout();
}

// Recomputes and applies the whole arrangement. Below the smallest client it returns early: the
// children stay where they were, and a pending centre waits for the next layout that succeeds.
void MapWindow::DoLayout() {
    LayoutInput in;
    in.client = size();
    in.image = QSize(document_.Image().Width(), document_.Image().Height());
    in.layout = layout_;
    in.palette = palettePos_;
    // The fitted layout shows no rulers, but rulerUnits_ is kept, so they return with the next
    // other layout.
    in.rulers = rulerUnits_ != kRulersOff && layout_ != kLayoutFit;
    in.scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    MapLayout out;
    if (!ComputeMapLayout(in, out)) return;
    placed_ = out;
    // Centre on what the ruler view showed, unless a centre is pending.
    auto place = [&](MapView* v, const ViewPlace& p) {
        if (!p.shown) {
            v->hide();
            return;
        }
        v->SetPlace(p);
        // A negative x means that no centre is pending. The origin is the centre less half the
        // newly visible size: centre (300, 200) with 200 x 100 pixels visible asks for origin
        // (200, 150). This has to follow SetPlace, which gives the view its new size and scale.
        if (pendingCentre_.x() >= 0)
            v->ScrollTo(pendingCentre_ - QPoint(p.visible.width() / 2, p.visible.height() / 2));
        v->show();
    };
    place(viewA_, out.viewA);
    place(viewB_, out.viewB);
    if (!out.viewA.shown && focusWidget() == viewA_) viewB_->setFocus();
    // Keys are passed to activeView_, so it must not stay on view A once that is hidden.
    if (!out.viewA.shown) activeView_ = viewB_;
    auto put = [](QWidget* w, const QRect& r) {
        if (r.isEmpty()) {
            w->hide();
        } else {
            w->setGeometry(r);
            w->show();
        }
    };
    put(hScroll_, out.hScroll);
    put(vScroll_, out.vScroll);
    put(hRuler_, in.rulers ? out.hRuler : QRect());
    put(vRuler_, in.rulers ? out.vRuler : QRect());
    put(corner_, in.rulers ? out.corner : QRect());
    put(label_, out.label);
    label_->setText(out.labelText);
    put(palette_, out.palette);
    // With no bar on an axis the user could not scroll back, so an offset left from an earlier
    // layout is reset to 0 here; the vertical axis gets the same below.
    if (!out.hScroll.isValid() || out.hScroll.isEmpty()) {
        MapView* r = RulerView();
        if (r->Origin().x() != 0) r->ScrollTo(QPoint(0, r->Origin().y()));
    }
    if (!out.vScroll.isValid() || out.vScroll.isEmpty()) {
        MapView* r = RulerView();
        if (r->Origin().y() != 0) r->ScrollTo(QPoint(r->Origin().x(), 0));
    }
    if (layout_ != kLayoutNormal && layout_ != kLayoutFit) {
        // B inside A's visible area.
        viewA_->SetDetailOutline(viewB_->VisibleRect());
    } else {
        viewA_->SetDetailOutline(QRect());
    }
    // Used up only after both views have been placed. If it stayed set, every later resize would
    // jump back to this point.
    pendingCentre_ = QPoint(-1, -1);
    hRuler_->Configure(in.rulers ? RulerView() : nullptr, rulerUnits_);
    vRuler_->Configure(in.rulers ? RulerView() : nullptr, rulerUnits_);
    // Comes last because it reads the ruler view's final size and origin, which the steps above
    // may still change.
    SyncScrollBars();
}

// Copies the ruler view's scroll state into the bars, in image pixels: the range ends at MaxOrigin
// and a page is the visible extent. setRange and setValue can both emit valueChanged, so syncing_
// must cover the whole block.
void MapWindow::SyncScrollBars() {
    MapView* v = RulerView();
    syncing_ = true;
    const QPoint m = v->MaxOrigin();
    hScroll_->setRange(0, m.x());
    hScroll_->setPageStep(std::max(1, v->Visible().width()));
    hScroll_->setSingleStep(v->Enlarge());
    hScroll_->setValue(v->Origin().x());
    vScroll_->setRange(0, m.y());
    vScroll_->setPageStep(std::max(1, v->Visible().height()));
    vScroll_->setSingleStep(v->Enlarge());
    vScroll_->setValue(v->Origin().y());
    syncing_ = false;
}

// Changes the layout around a fixed image point. A centre already set by ZoomTool is kept;
// otherwise the middle of what the ruler view shows now is used.
void MapWindow::SetLayout(int layout) {
    if (pendingCentre_.x() < 0) {
        QRect r = RulerView()->VisibleRect();
        pendingCentre_ = r.center();
        pendingCentre_ = QPoint(r.left() + r.width() / 2, r.top() + r.height() / 2);
    }
    // Set only after the centre has been read, because RulerView picks its view by layout_.
    layout_ = layout;
    DoLayout();
}

void MapWindow::ScrollView(MapView* view, ScrollAction action, bool horizontal, int thumb) {
    if (!view || layout_ == kLayoutFit) return;
    const QPoint m = view->MaxOrigin();
    int d = horizontal ? ScrollDelta(action, view->Origin().x(), m.x(), view->Visible().width(),
                                     view->Enlarge(), thumb)
                       : ScrollDelta(action, view->Origin().y(), m.y(), view->Visible().height(),
                                     view->Enlarge(), thumb);
    // The view does not move, but the user may have moved the bar, so the bar is set back to the
    // view's origin.
    if (d == 0) {
        SyncScrollBars();
        return;
    }
    ScrollViewBy(view, horizontal ? QPoint(d, 0) : QPoint(0, d));
}

// Moves one view and makes the other follow. Scrolling A carries B along, so the detail outline
// keeps its place within A; scrolling B moves A only as far as B would stick out of it.
void MapWindow::ScrollViewBy(MapView* view, QPoint delta) {
    const bool split = layout_ != kLayoutNormal && layout_ != kLayoutFit;
    if (view == viewA_ && split) {
        // The outline moves by the step that ScrollBy returns, not by the delta asked for. It is
        // then read back from B, in case B did not land exactly there.
        QPoint step = viewA_->ScrollBy(delta);
        // View B follows the outline's new edge.
        QRect outline = viewA_->DetailOutline().translated(step);
        viewB_->ScrollTo(outline.topLeft());
        viewA_->SetDetailOutline(viewB_->VisibleRect());
    } else {
        viewB_->ScrollBy(delta);
        if (split) {
            // Measures how far B sticks out of A on each axis. If A shows columns 0 to 399 and B
            // now shows 350 to 449, over.x is 449 - 399 = 50 and A scrolls right by 50. B still
            // inside A gives a null offset and A stays.
            const QRect b = viewB_->VisibleRect(), a = viewA_->VisibleRect();
            QPoint over;
            if (b.right() > a.right())
                over.rx() = b.right() - a.right();
            else if (b.left() < a.left())
                over.rx() = b.left() - a.left();
            if (b.bottom() > a.bottom())
                over.ry() = b.bottom() - a.bottom();
            else if (b.top() < a.top())
                over.ry() = b.top() - a.top();
            if (!over.isNull()) viewA_->ScrollBy(over);
            viewA_->SetDetailOutline(b);
        }
    }
    hRuler_->Scrolled();
    vRuler_->Scrolled();
    SyncScrollBars();
}

// Centres view B on an image point as far as the map's edges allow, and beeps and returns false if
// that would not move it. With 100 columns visible, column 30 asks for origin 30 - 50 = -20, which
// is clamped to 0. std::clamp needs MaxOrigin to be at least 0 on both axes.
bool MapWindow::CentreMainView(QPoint image) {
    const QPoint want =
        image - QPoint(viewB_->Visible().width() / 2, viewB_->Visible().height() / 2);
    const QPoint before = viewB_->Origin();
    QPoint m = viewB_->MaxOrigin();
    QPoint clamped(std::clamp(want.x(), 0, m.x()), std::clamp(want.y(), 0, m.y()));
    if (clamped == before) {
        Beep();
        return false;
    }
    ScrollViewBy(viewB_, clamped - before);
    return true;
}

void MapWindow::ZoomTool(MapView* view, QPoint p, bool in) {
    // In a split window a click in view A picks what B shows instead of changing the zoom.
    if (view == viewA_ && layout_ != kLayoutNormal && layout_ != kLayoutFit) {
        CentreMainView(p);
        return;
    }
    const QPoint o = view->Origin();
    const QSize v = view->Visible();
    // Picks the centre that keeps p at the same place in the view when the visible extent halves
    // or doubles. With origin 100, 200 columns visible and p at 150, p lies a quarter across.
    // Zooming in gives 100 + 50 + 25 = 175, so 100 columns start at 125; zooming out gives 200 +
    // 200 - 150 = 250, so 400 columns start at 50. In both, 150 is again a quarter across.
    if (in)
        pendingCentre_ = QPoint(o.x() + v.width() / 4 + (p.x() - o.x()) / 2,
                                o.y() + v.height() / 4 + (p.y() - o.y()) / 2);
    else
        pendingCentre_ = QPoint(v.width() + 2 * o.x() - p.x(), v.height() + 2 * o.y() - p.y());
    int next = ZoomStep(layout_, in ? kZoomIn : kZoomOut);
    if (next == 0) {
        // No layout follows to use the centre, and a later resize would otherwise jump to it.
        pendingCentre_ = QPoint(-1, -1);
        Beep();
        return;
    }
    SetLayout(next);
}

// Clips the rectangle to the map, so one lying wholly outside it clears the selection. Both the
// window's copy and the image's are updated, and both views repaint the old and the new area with
// a small margin, or traces of the old selection would remain. An unchanged selection returns
// early.
void MapWindow::SetSelection(const QRect& rect, bool clearFloating) {
    (void)clearFloating;
    QRect r = rect.isEmpty() ? QRect() : (rect & document_.Image().Bounds());
    if (r == selection_) return;
    const QRect old = selection_;
    selection_ = r;
    document_.Image().SetSelection(r);
    for (MapView* v : {viewA_, viewB_}) {
        if (!old.isEmpty()) v->update(v->WidgetRect(old).adjusted(-2, -2, 3, 3));
        if (!r.isEmpty()) v->update(v->WidgetRect(r).adjusted(-2, -2, 3, 3));
    }
}

void MapWindow::MouseAt(MapView* view, QPoint image) {
    (void)view;
    hRuler_->SetMarker(image);
    vRuler_->SetMarker(image);
    Tools().MouseAt(&document_.Image(), image);
}

void MapWindow::MouseLeft() {
    Tools().MouseLeft();
}

void MapWindow::ViewFocused(MapView* view) {
    activeView_ = view;
    Activate();
}

void MapWindow::ImageChanged(const QRect& area) {
    viewA_->RepaintImage(area);
    viewB_->RepaintImage(area);
    RefreshIcon(false);
    // An empty area stands for more than changed pixels: the palette is read again and the layout
    // redone, since it depends on the image size.
    if (area.isEmpty()) {
        palette_->Reload();
        DoLayout();
    }
}

int MapWindow::menuId() const {
    return kMapMenu;
}

void MapWindow::documentChanged(int hint) {
    (void)hint;
    palette_->Reload();
    DoLayout();
    update();
    RefreshIcon(false);
}

void MapWindow::activated(bool active) {
    if (active) {
        Activate();
        return;
    }
    // Leaving the window ends a floating selection where it lies.
    map::Canvas& canvas = Canvas();
    // The canvas may be working on another map, whose floating selection must not be touched from
    // here. Commit comes before End, so the bitmap is put down before the floating state is
    // dropped.
    if (canvas.Target() == &document_ && canvas.Floating().HasBitmap()) {
        canvas.Commit();
        canvas.Floating().End();
    }
}

void MapWindow::updateUi() {
    palette_->SyncSlots();
    RefreshBarColourLists(workspace_);
}

void MapWindow::ExportCommands() {
    const std::optional<QString> file = shell::ExportCommandsFileDialog(
        this, QString::fromStdString(document_.Path()), QStringLiteral("map"));
    // A cancelled dialog yields no file name and ends quietly; only a failed write brings up the
    // warning.
    if (file && !document_.ExportCommands(QFile::encodeName(*file).toStdString()))
        shell::WarningBox(this, QStringLiteral("Cannot write %1.").arg(*file));
}

// Runs a command and returns true if it was handled here, even if it only beeped. The first
// handler to accept an id wins, so the order matters: plot commands, the current tool's edit
// commands and the palette pane come before the window's own branches. commandState asks in the
// same order, so that an item's state comes from whoever will run it.
bool MapWindow::doCommand(int id) {
    Activate();
    MapTools& tools = Tools();
    map::Canvas& canvas = Canvas();
    shell::CommandTarget* plot = workspace_.PlotCommands();
    if (plot && IsPlotCommand(id) && plot->doCommand(id)) return true;
    if (tools.EditCommand(id)) return true;
    if (palette_->DoCommand(id)) return true;
    if (id == cmd::kFilePrint) {
        PrintMapCommand(this, document_, document().title());
        return true;
    }
    if (id == cmd::kFileExportCommands) {
        ExportCommands();
        return true;
    }
    if (tools.Current() == kToolText) {
        // The edit bar's owner protocol while a text is being set in this window.
        switch (id) {
            case cmd::kEditBarStart:
                tools.SetText(shell::GetEditBarText());
                return true;
            case cmd::kEditBarAcceptText:
                tools.AcceptText();
                return true;
            case cmd::kEditBarUndoText:
                tools.CancelText();
                return true;
            case cmd::kEditBarLeave:
                // Leaving the edit bar for a widget inside this window keeps the text open, so
                // that it can still be worked on in the view; focus going elsewhere accepts it.
                if (!isAncestorOf(QApplication::focusWidget())) tools.AcceptText();
                return true;
            case cmd::kOptionsFont:
                tools.ChooseTextFont(this);
                return true;
            default:
                break;
        }
    }
    if (MapTools::IsTool(id)) {
        // A disabled tool's command is still reported as handled, but leaves the current tool as
        // it is.
        if (tools.ToolEnabled(id)) tools.SelectTool(id);
        return true;
    }
    if (map::LineStyle::IsStyle(id)) {
        tools.SetLineStyle(id);
        return true;
    }
    if (map::FillPattern::IsPattern(id)) {
        tools.SetFillPattern(id);
        return true;
    }
    if (map::IsPaintingCommand(id)) {
        map::PaintingCommand_Do(canvas, id);
        // A floating bitmap dropped again in the new mode: its gesture with it.
        tools.FloatingDropped();
        tools.onChanged ? tools.onChanged() : void();
        return true;
    }
    // This test and the ruler and palette ones below rely on each group's ids being consecutive
    // between the two constants named; a new id has to lie within its range.
    if (id >= kLayoutNormal && id <= kLayoutFit) {
        SetLayout(id);
        return true;
    }
    if (id == kZoomIn || id == kZoomOut) {
        // A menu zoom has no mouse point, so SetLayout keeps the middle of the ruler view.
        int next = ZoomStep(layout_, id);
        if (next == 0) {
            pendingCentre_ = QPoint(-1, -1);
            Beep();
        } else {
            SetLayout(next);
        }
        return true;
    }
    if (id >= kRulersOff && id <= kRulersPixels) {
        rulerUnits_ = id;
        DoLayout();
        return true;
    }
    if (id >= kPaletteHidden && id <= kPaletteBottom) {
        palettePos_ = id;
        DoLayout();
        return true;
    }
    if (id == kCmdUndo) {
        // Palette edits since the last change stay in the script whatever the undo frees.
        if (canvas.Target() == &document_) document_.SyncPalette();
        // One call both undoes and redoes, depending on the canvas state. The document is told
        // afterwards, and only if the canvas is working on it.
        canvas.UndoRedo();
        if (canvas.Target() == &document_) document_.UndoToggled();
        return true;
    }
    if (id == cmd::kEditRedo) {
        // Undo is one level that toggles: redo is the toggle back, and only that.
        if (canvas.HasUndo() && canvas.IsRedo() && canvas.Target() == &document_) {
            document_.SyncPalette();
            canvas.UndoRedo();
            document_.UndoToggled();
        } else {
            Beep();
        }
        return true;
    }
    if (id == map::kCmdMaskShow) {
        showMask_ = !showMask_;
        viewA_->update();
        viewB_->update();
        RefreshIcon(false);
        return true;
    }
    if (id >= map::kCmdMaskAdd && id <= map::kCmdMaskClear) {
        // Only an edit that MaskEdit_Apply accepted is recorded. Both word tables are indexed by
        // the id's distance from kCmdMaskAdd, so their order must match the ids: kCmdMaskAdd + 2
        // records "maskop invert" followed by the selection's box.
        if (map::MaskEdit_Apply(canvas, id, selection_)) {
            static constexpr const char* kWords[] = {"add", "remove", "invert", "clear"};
            static constexpr const char* kSteps[] = {"Mask > Add to Mask", "Mask > Remove from Mask",
                                                     "Mask > Invert Mask", "Mask > Clear Mask"};
            const int k = id - map::kCmdMaskAdd;
            // Clearing takes the whole map, whatever is selected.
            const QRect area = id == map::kCmdMaskClear ? document_.Image().Bounds() : selection_;
            PaintRecord_Gesture(canvas, kSteps[k],
                                PaintRecord_Setup(Tools()) + "maskop " + kWords[k] +
                                    PaintRecord_Box(area) + "\n");
        }
        return true;
    }
    return false;
}

// Fills in the state of a menu or bar item and returns false for ids this window does not know. It
// does not call Activate, so asking for a state never switches the drawing target; that is why
// undo and redo below test the target themselves.
bool MapWindow::commandState(int id, shell::CommandState& state) {
    using shell::CommandState;
    MapTools& tools = Tools();
    map::Canvas& canvas = Canvas();
    bool enabled = false;
    shell::CommandTarget* plot = workspace_.PlotCommands();
    if (plot && IsPlotCommand(id) && plot->commandState(id, state)) return true;
    // While the current tool answers for an edit command, its answer stands; the undo, copy and
    // paste branches further down only serve ids it turned away.
    if (tools.EditCommandEnabled(id, enabled)) {
        state.flags = enabled ? unsigned(CommandState::kEnabled) : 0u;
        // Undo of a floating bitmap takes it out again.
        if (id == kCmdUndo) state.newTextId = kTextUndo;
        return true;
    }
    if (palette_->CommandState(id, state)) return true;
    if (id == cmd::kFilePrint || id == cmd::kFileExportCommands) {
        state.flags = CommandState::kEnabled;
        return true;
    }
    if (id >= cmd::kSlotLineStyle && id <= cmd::kSlotTextColour) {
        // The style and colour lists of the tool bar: live while a map is active.
        state.flags = CommandState::kEnabled;
        return true;
    }
    if (id == cmd::kEditBarWouldOwn || id == cmd::kEditBarStart) {
        // Only the window in which the text is being set claims the edit bar, though every map
        // window shares the current tool.
        state.flags = tools.Current() == kToolText && tools.TextWindow() == this
                          ? unsigned(CommandState::kEnabled)
                          : 0u;
        return true;
    }
    if (id == cmd::kOptionsFont) {
        // The font is the text tool's.
        const bool text = tools.Current() == kToolText;
        state.flags = text ? unsigned(CommandState::kEnabled) : 0u;
        if (!text) state.helpId = kHelpNeedsTextTool;
        return true;
    }
    if (id == cmd::kEditCopy || id == cmd::kEditPaste) {
        // Copy and paste belong to the selection tool (which answered above when current).
        state.flags = 0;
        state.helpId = kHelpNeedsSelectTool;
        return true;
    }
    if (MapTools::IsTool(id)) {
        const bool on = tools.ToolEnabled(id);
        // A disabled tool is not shown as checked even if it is still the current one.
        state.flags = CommandState::kRadio | (on ? CommandState::kEnabled : 0u) |
                      (on && tools.Current() == id ? CommandState::kChecked : 0u);
        return true;
    }
    if (map::LineStyle::IsStyle(id) || map::FillPattern::IsPattern(id)) {
        const int current = map::LineStyle::IsStyle(id) ? tools.LineStyle() : tools.FillPattern();
        state.flags = CommandState::kRadio |
                      (tools.StyleEnabled(id) ? CommandState::kEnabled : 0u) |
                      (current == id ? CommandState::kChecked : 0u);
        return true;
    }
    if (map::IsPaintingCommand(id)) {
        auto s = map::PaintingCommand_State(canvas.State(), id, canvas.Target() != nullptr);
        state.flags =
            (s.enabled ? CommandState::kEnabled : 0u) | (s.checked ? CommandState::kChecked : 0u);
        return true;
    }
    auto radio = [&](bool checked) {
        state.flags =
            CommandState::kEnabled | CommandState::kRadio | (checked ? CommandState::kChecked : 0u);
        return true;
    };
    if (id >= kLayoutNormal && id <= kLayoutFit) return radio(layout_ == id);
    if (id == kZoomIn || id == kZoomOut) {
        state.flags = ZoomStep(layout_, id) ? unsigned(CommandState::kEnabled) : 0u;
        return true;
    }
    if (id >= kRulersOff && id <= kRulersPixels) return radio(rulerUnits_ == id);
    if (id >= kPaletteHidden && id <= kPaletteBottom) return radio(palettePos_ == id);
    if (id == cmd::kEditRedo) {
        const bool redo = canvas.HasUndo() && canvas.IsRedo() && canvas.Target() == &document_;
        state.flags = redo ? unsigned(CommandState::kEnabled) : 0u;
        return true;
    }
    if (id == kCmdUndo) {
        const bool have = canvas.HasUndo() && canvas.Target() == &document_;
        state.flags = have ? unsigned(CommandState::kEnabled) : 0u;
        // Undo is a single step that toggles, so this one menu item has three texts: nothing to
        // undo, redo when the step has just been undone, and otherwise undo.
        state.newTextId = !have ? kTextCantUndo : canvas.IsRedo() ? kTextRedo : kTextUndo;
        if (have && canvas.IsRedo()) state.helpId = kHelpRedo;
        return true;
    }
    if (id == map::kCmdMaskShow) {
        state.flags = CommandState::kEnabled | (showMask_ ? CommandState::kChecked : 0u);
        return true;
    }
    if (id >= map::kCmdMaskAdd && id <= map::kCmdMaskClear) {
        state.flags = map::MaskEdit_Enabled(id, selection_) ? unsigned(CommandState::kEnabled) : 0u;
        return true;
    }
    if (id == kStatusPaneXY || id == kStatusPaneLatLon) {
        state.paneText = tools.PaneText(id).toStdString();
        state.flags = tools.PaneEnabled(id) ? unsigned(CommandState::kEnabled) : 0u;
        // Grown to the text (a drag's "x,y->x,y", a distance), never shrunk: whole, and still.
        state.paneWidth = -2;
        return true;
    }
    if (id >= kCmdColourLine && id <= kCmdColourText) {
        state.flags = CommandState::kEnabled;
        return true;
    }
    return false;
}

}  // namespace orva::mapwin
