// The map window driven as a user would: New Map, painting with the tools, undo and redo, the
// mask, the clipboard, zoom, the status panes, saving and reopening, printing to PDF.
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QMimeData>
#include <QPrinter>
#include <QScopeGuard>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QLabel>
#include <QtTest>

#include "common/display_format.h"
#include "common/settings.h"
#include "contour/contour_setup.h"
#include "projection/projection.h"
#include "projection/projection_choice.h"
#include "map/canvas.h"
#include "map/fill_pattern.h"
#include "map/line_style.h"
#include "map/map_clipboard.h"
#include "map/map_file.h"
#include "map/packed_dib.h"
#include "resources/strings.h"
#include "ui/map/map_clipboard_commands.h"
#include "ui/map/colour_source_dialog.h"
#include "ui/map/map_document.h"
#include "ui/map/map_document_type.h"
#include "ui/map/map_print_dialog.h"
#include "ui/map/map_ruler.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_view.h"
#include "ui/map/map_window.h"
#include "ui/map/map_workspace.h"
#include "ui/map/new_map_dialog.h"
#include "ui/map/palette_pane.h"
#include "ui/shell/command_ids.h"
#include "support/frame_fixture.h"
#include "support/pdf_pages.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/bars.h"
#include "ui/shell/dialog_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"
#include "ui/shell/printing.h"

using namespace orva;
using namespace orva::mapwin;

using orva::test::PdfPages;

namespace {

QPoint At(MapView* view, QPoint image) {
    return view->WidgetRect(QRect(image, QSize(1, 1))).center();
}

void Drag(MapView* view, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
    QTest::mousePress(view, Qt::LeftButton, mods, At(view, from));
    const int steps = 4;
    for (int i = 1; i <= steps; ++i) {
        QPoint p = from + (to - from) * i / steps;
        QMouseEvent move(QEvent::MouseMove, At(view, p), view->mapToGlobal(At(view, p)),
                         Qt::NoButton, Qt::LeftButton, mods);
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, mods, At(view, to));
}

// A double-click as the platform delivers it: press, release, double-click, release.
void DoubleClick(QWidget* w, QPoint at) {
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

// Pixels of colour index c (the usage counts catch up only when a change is committed).
int Inked(const map::MapImage& image, int c) {
    int n = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) n += image.Pixel(x, y) == c;
    return n;
}

void Hover(MapView* view, QPoint image) {
    QMouseEvent move(QEvent::MouseMove, At(view, image), view->mapToGlobal(At(view, image)),
                     Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(view, &move);
}

// Answers the next modal dialog from inside its event loop.
void WhenModal(std::function<void(QWidget*)> act) {
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        if (w) act(w);
    });
}

}  // namespace

class MapWindowTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<orva::testing::FrameFixture> fx_;
    QString shots_;

    shell::DocumentManager& docs() { return fx_->docs(); }
    shell::AppFrame& frame() { return fx_->frame(); }
    MapWorkspace& maps() { return *MapWorkspaceOf(docs()); }
    MapTools& tools() { return maps().Tools(); }
    map::Canvas& canvas() { return maps().Canvas(); }
    MapWindow* window() { return dynamic_cast<MapWindow*>(docs().ActiveDocumentWindow()); }
    MapDocument* doc() { return docs().ActiveDocument()->contentAs<MapDocument>(); }
    bool run(int id) { return frame().routeCommand(id); }
    shell::CommandState state(int id) {
        shell::CommandState s;
        frame().queryCommandState(id, s);
        return s;
    }
    void shot(QWidget* w, const QString& name) {
        if (shots_.isEmpty()) return;
        w->grab().save(shots_ + "/" + name);
    }

    // File > New > Map through the dialog, width x height.
    MapWindow* newMap(int width, int height) {
        WhenModal([width, height](QWidget* dialog) {
            auto* w = shell::FindControl<QLineEdit>(dialog, 1060);
            auto* h = shell::FindControl<QLineEdit>(dialog, 1061);
            w->selectAll();
            QTest::keyClicks(w, QString::number(width));
            QTest::keyClick(w, Qt::Key_Return);
            h->selectAll();
            QTest::keyClicks(h, QString::number(height));
            QTest::keyClick(h, Qt::Key_Return);
            QTest::mouseClick(shell::FindControl<QPushButton>(dialog, 1), Qt::LeftButton);
        });
        run(cmd::kFileNewMap);
        return window();
    }

private slots:
    void initTestCase() { shots_ = qEnvironmentVariable("ORVA_SCREENSHOT_DIR"); }
    void init() {
        // Rulers in centimetres.
        fx_ = std::make_unique<orva::testing::FrameFixture>(
            [](shell::DocumentManager& m) { RegisterMapDocuments(m); }, "[Intl]\niMeasure=1\n");
        QVERIFY(fx_->valid());
        frame();
        tools().onBeep = [] {};
    }
    void cleanup() { fx_.reset(); }

    // While a rectangle is dragged over a large map the X,Y pane reads "x,y->x,y": the pane
    // grows to show it whole and keeps that width.
    void theStatusPanesShowADragWhole() {
        MapWindow* w = newMap(1000, 500);
        QVERIFY(w);
        run(cmd::kToolRectangle);
        MapView* v = w->MainView();
        auto* pane = frame().findChild<QLabel*>(QString::number(cmd::kPaneMapXY));
        QVERIFY(pane);
        const QPoint far(v->width() - 3, v->height() - 3);
        QTest::mousePress(v, Qt::LeftButton, {}, far - QPoint(40, 40));
        QMouseEvent move(QEvent::MouseMove, far, v->mapToGlobal(far), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(v, &move);
        frame().idleStep();
        QVERIFY2(pane->text().contains("->"), qPrintable(pane->text()));
        // Held by the pane's minimum width, so that no squeeze of the status bar cuts it.
        const int text = pane->fontMetrics().horizontalAdvance(pane->text());
        QVERIFY2(pane->minimumWidth() - 2 * pane->frameWidth() >= text,
                 qPrintable(QString("%1 needs %2 pixels, holds %3").arg(pane->text()).arg(text).arg(pane->minimumWidth())));
        QTRY_VERIFY(pane->contentsRect().width() >= text);
        QTest::mouseRelease(v, Qt::LeftButton, {}, far);
        const int grown = pane->width();
        frame().idleStep();
        QTest::qWait(20);
        QCOMPARE(pane->width(), grown);  // the shorter text after the drag leaves it as wide
    }

    // Fit to Window shows the whole map as large as the view allows: a map wider than the view
    // fills its width (not half of it, as a whole-number reduction would), is drawn there, and
    // the pointer at the far edge is at the map's far edge.
    void fitToWindowFillsTheView() {
        MapWindow* w = newMap(1000, 500);
        QVERIFY(w);
        doc()->Image().Palette().SetRgb(0, "Background", 255, 255, 255);
        run(cmd::kViewFit);
        QCOMPARE(w->Layout(), int(cmd::kViewFit));
        MapView* v = w->MainView();
        const QRect content = v->rect().adjusted(1, 1, -1, -1);
        const QRect shown = v->WidgetRect(QRect(0, 0, 1000, 500));
        QVERIFY2(content.width() < 1000, "the view is narrower than the map");
        QVERIFY2(shown.width() >= content.width() - 1 || shown.height() >= content.height() - 1,
                 qPrintable(QString("%1 x %2 of %3 x %4").arg(shown.width()).arg(shown.height())
                                .arg(content.width()).arg(content.height())));
        QVERIFY(content.contains(shown.adjusted(0, 0, -1, -1)));
        const QImage picture = v->grab().toImage();
        const QPoint farRight(shown.right() - 1, shown.center().y());
        QCOMPARE(picture.pixelColor(farRight), QColor(255, 255, 255));
        QCOMPARE(v->ImagePoint(QPoint(shown.left(), shown.top())), QPoint(0, 0));
        QVERIFY(v->ImagePoint(farRight).x() >= 995);
        QVERIFY(v->ImagePoint(QPoint(shown.center().x(), shown.bottom())).y() >= 495);
    }

    void paintMaskCopyZoomSaveAndReopen() {
        MapWindow* w = newMap(200, 150);
        QVERIFY(w);
        QCOMPARE(docs().ActiveDocument()->title(), QString("<New Map 1>"));
        map::MapImage& image = doc()->Image();
        QCOMPARE(image.Width(), 200);
        QCOMPARE(image.Height(), 150);
        QCOMPARE(*image.Palette().GetName(0), std::string("Background"));
        // Mercator over the map, and a named colour.
        auto* choice = geo::FindProjectionChoice("mercator");
        auto proj = geo::ProjectionCreateChoice(*choice, 200, 150, 10.0, 60.0, -60.0, std::nullopt,
                                                std::nullopt);
        QVERIFY(proj);
        QVERIFY(image.AttachProjection(*proj));
        PalettePane* pane = w->Palette();
        const int red = pane->AddColour("Red", qRgb(255, 0, 0));
        const int blue = pane->AddColour("Blue", qRgb(0, 0, 255));
        QCOMPARE(red, 1);
        QCOMPARE(blue, 2);
        QVERIFY(pane->RowOf(red) >= 0);
        MapView* v = w->ViewB();

        // A line in red: the palette pane chooses the line colour.
        run(cmd::kToolLine);
        QCOMPARE(tools().Current(), kToolLine);
        pane->SetActiveSlot(kSlotLineColour);
        QListWidget* list = pane->List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(pane->RowOf(red))).center());
        QCOMPARE(tools().ColourSlot(kSlotLineColour), red);
        Drag(v, {10, 10}, {60, 10});
        for (int x = 10; x <= 60; ++x) QCOMPARE(int(image.Pixel(x, 10)), red);
        QCOMPARE(int(image.Pixel(10, 11)), 0);
        QVERIFY(docs().ActiveDocument()->changeCount() > 0);

        // A filled rectangle, red outline and blue fill.
        run(cmd::kToolRectangle);
        pane->SetActiveSlot(kSlotFillColour);
        pane->Choose(blue);
        Drag(v, {20, 30}, {50, 60});
        QCOMPARE(int(image.Pixel(35, 45)), blue);
        QCOMPARE(int(image.Pixel(20, 30)), red);
        QCOMPARE(int(image.Pixel(51, 61)), red);  // the outline runs on the edge one beyond
        QCOMPARE(int(image.Pixel(52, 62)), 0);

        // A flood fill of the background in red, undone and redone.
        run(cmd::kToolFloodFill);
        pane->Choose(red);
        QTest::mouseClick(v, Qt::LeftButton, {}, At(v, {150, 100}));
        QCOMPARE(int(image.Pixel(150, 100)), red);
        QCOMPARE(int(image.Pixel(35, 45)), blue);  // inside the rectangle: not reached
        QCOMPARE(state(cmd::kEditUndo).newTextId, 20561);
        run(cmd::kEditUndo);
        QCOMPARE(int(image.Pixel(150, 100)), 0);
        QCOMPARE(state(cmd::kEditUndo).newTextId, 20562);
        run(cmd::kEditUndo);
        QCOMPARE(int(image.Pixel(150, 100)), red);
        run(cmd::kEditUndo);  // back to the background for what follows
        QCOMPARE(int(image.Pixel(150, 100)), 0);

        // Mask a region and see it protected.
        run(cmd::kToolSelect);
        Drag(v, {100, 100}, {140, 130});
        QCOMPARE(w->SelectionOutline(), QRect(QPoint(100, 100), QPoint(139, 129)));
        QVERIFY(state(cmd::kMaskAdd).flags & shell::CommandState::kEnabled);
        run(cmd::kMaskAdd);
        QVERIFY(image.Masked(120, 110));
        QVERIFY(!image.Masked(99, 110));
        run(cmd::kMaskUse);
        QVERIFY(canvas().State().useMask);
        run(cmd::kToolRectangle);
        Drag(v, {90, 90}, {150, 140});
        QCOMPARE(int(image.Pixel(120, 110)), 0);  // protected
        QCOMPARE(int(image.Pixel(95, 95)), red);  // not masked: painted
        run(cmd::kMaskUse);
        run(cmd::kEditUndo);

        // Select, copy and paste as a floating selection, drag it and drop it.
        run(cmd::kToolSelect);
        Drag(v, {20, 30}, {52, 62});
        QVERIFY(state(cmd::kEditCopy).flags & shell::CommandState::kEnabled);
        run(cmd::kEditCopy);
        v->ScrollTo({0, 0});
        run(cmd::kEditPaste);
        QVERIFY(map::MapClip_IsFloating(canvas()));
        QCOMPARE(w->SelectionOutline().topLeft(), QPoint(0, 0));
        Drag(v, {5, 5}, {125, 15});  // the bitmap follows the mouse
        QCOMPARE(map::MapClip_GetRect(canvas()).topLeft(), QPoint(120, 10));
        QTest::keyClick(v, Qt::Key_Escape);  // drops it for good
        QVERIFY(!map::MapClip_IsFloating(canvas()));
        QCOMPARE(int(image.Pixel(135, 25)), blue);  // the rectangle's inside, moved by (100, -20)
        QCOMPARE(int(image.Pixel(120, 10)), red);
        QCOMPARE(int(image.Pixel(35, 45)), blue);  // the original stays

        // Zoom in and out.
        run(cmd::kViewZoomIn);
        QCOMPARE(w->Layout(), int(cmd::kView2x));
        QCOMPARE(w->ViewB()->Enlarge(), 2);
        QVERIFY(w->ViewA()->isVisible());
        run(cmd::kToolZoom);
        QTest::mouseClick(w->ViewB(), Qt::LeftButton, {},
                          At(w->ViewB(), w->ViewB()->VisibleRect().center()));
        QCOMPARE(w->Layout(), int(cmd::kView4x));
        run(cmd::kViewZoomOut);
        run(cmd::kViewZoomOut);
        QCOMPARE(w->Layout(), int(cmd::kViewNormal));
        QCOMPARE(w->ViewB()->Enlarge(), 1);

        // The status panes at a known pixel.
        run(cmd::kToolNone);
        v = w->ViewB();
        Hover(v, {40, 75});
        QCOMPARE(QString::fromStdString(state(cmd::kPaneMapXY).paneText), QString("40,75"));
        geo::LatLon ll;
        QVERIFY(geo::ProjectionPixelToLatLon(*image.GetProjection(), 40, 75, ll));
        std::string lat, lon;
        common::LatLonFormat f;
        auto fl = common::LatLonFormatToFlags(f, true), fo = common::LatLonFormatToFlags(f, false);
        common::FormatLatLon(ll.lat, lat, 32, fl.decimals, fl.flags);
        common::FormatLatLon(ll.lon, lon, 32, fo.decimals, fo.flags);
        QCOMPARE(QString::fromStdString(state(cmd::kPaneMapLatLon).paneText),
                 QString::fromStdString(lat + "," + lon));
        QVERIFY(std::abs(ll.lat) < 1.0);  // the map's middle row is near the equator
        QVERIFY(state(cmd::kPaneMapLatLon).flags & shell::CommandState::kEnabled);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(v, &leave);
        QCOMPARE(QString::fromStdString(state(cmd::kPaneMapLatLon).paneText),
                 QString("< Map Lat,Lon >"));
        QVERIFY(!(state(cmd::kPaneMapLatLon).flags & shell::CommandState::kEnabled));

        run(cmd::kRulerCentimetres);
        shot(&frame(), "map-window.png");
        run(cmd::kRulerOff);

        // Save as O3M, reopen, compare the pixels.
        const QString path = fx_->path("painted.o3m");
        QVERIFY(docs().SaveDocumentTo(docs().ActiveDocument(), path, 1));
        QCOMPARE(docs().ActiveDocument()->changeCount(), 0);
        auto back = map::MapFile_Read(path.toStdString());
        QVERIFY(back);
        QCOMPARE(back->Width(), 200);
        for (int y = 0; y < 150; ++y)
            QVERIFY(std::memcmp(back->Image().constScanLine(y), image.Image().constScanLine(y),
                                200) == 0);
        QCOMPARE(*back->Palette().GetName(red), std::string("Red"));
        QVERIFY(back->GetProjection() != nullptr);
        QVERIFY(back->Masked(120, 110));
    }

    void layoutsAndScrolling() {
        // A small map in a 600 x 400 client with the palette on the right: no scroll bars;
        // fit enlarges it 4 times.
        LayoutInput in;
        in.client = {600, 400};
        in.image = {100, 80};
        MapLayout out;
        QVERIFY(ComputeMapLayout(in, out));
        QVERIFY(out.hScroll.isEmpty());
        QVERIFY(out.vScroll.isEmpty());
        in.layout = cmd::kViewFit;
        QVERIFY(ComputeMapLayout(in, out));
        QCOMPARE(out.viewB.enlarge, 4);
        in.client = {209, 400};
        QVERIFY(!ComputeMapLayout(in, out));
        QCOMPARE(ZoomStep(cmd::kView8x, cmd::kViewZoomIn), 0);

        MapWindow* w = newMap(2000, 1500);
        QVERIFY(w);
        MapView* v = w->ViewB();
        QVERIFY(w->HorizontalScrollBar()->isVisible());
        // Ctrl+End: the bottom-right corner.
        QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(v->Origin(), v->MaxOrigin());
        QCOMPARE(w->HorizontalScrollBar()->value(), v->MaxOrigin().x());
        QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(v->Origin(), QPoint(0, 0));
        QTest::keyClick(v, Qt::Key_PageDown);
        QCOMPARE(v->Origin().y(), v->Visible().height() * 9 / 10 + 1);
        // Zoom in from 1x:8x beeps and changes nothing.
        run(cmd::kView8x);
        const int beeps = w->beeps;
        run(cmd::kViewZoomIn);
        QCOMPARE(w->beeps, beeps + 1);
        QCOMPARE(w->Layout(), int(cmd::kView8x));
        // In 1x:4x scrolling view B far right drags view A along.
        run(cmd::kView4x);
        MapView* a = w->ViewA();
        MapView* b = w->ViewB();
        for (int i = 0; i < 200; ++i) QTest::keyClick(b, Qt::Key_End);
        QVERIFY(a->Origin().x() > 0);
        QVERIFY(a->VisibleRect().contains(b->VisibleRect()));
        QCOMPARE(a->DetailOutline(), b->VisibleRect());
        // Resizing below the smallest client leaves the layout as it was.
        const QRect before = b->geometry();
        w->resize(200, 100);
        QCOMPARE(b->geometry(), before);
    }

    void rulersFollowTheMouse() {
        MapWindow* w = newMap(800, 600);
        QVERIFY(w);
        run(cmd::kRulerInches);
        MapRuler* h = w->HorizontalRuler();
        MapRuler* vr = w->VerticalRuler();
        QVERIFY(h->isVisible());
        // An inch: one long tick, three medium and twelve short.
        RulerScale s = RulerScaleFor(cmd::kRulerInches, 96);
        int counts[5] = {};
        for (int i = 0; i < 16; ++i) counts[RulerTickEighths(s, i)]++;
        QCOMPARE(counts[4], 1);
        QCOMPARE(counts[2], 3);
        QCOMPARE(counts[1], 12);
        RulerScale cm = RulerScaleFor(cmd::kRulerCentimetres, 96);
        QCOMPARE(RulerTickEighths(cm, 10), 4);
        QCOMPARE(RulerTickEighths(cm, 5), 2);
        Hover(w->ViewB(), {30, 40});
        QCOMPARE(h->Marker(), 30);
        QCOMPARE(vr->Marker(), 40);
        QCoreApplication::processEvents();
        const int paints = h->paints;
        Hover(w->ViewB(), {30, 45});  // only y changed
        QCoreApplication::processEvents();
        QCOMPARE(h->paints, paints);
        QCOMPARE(vr->Marker(), 45);
        shot(&frame(), "map-window-rulers.png");
        run(cmd::kRulerOff);
        QVERIFY(!h->isVisible());
        QVERIFY(!vr->isVisible());
    }

    // Each tool family on a small blank map: its gesture paints the pixels it should and no
    // others, and one Undo takes the whole gesture back.
    void toolGestures_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("fill");
        QTest::addColumn<bool>("clicks");  // clicks ended by a double click, else a drag
        QTest::addColumn<QList<QPoint>>("gesture");
        QTest::addColumn<QList<QPoint>>("inked");
        QTest::addColumn<QList<QPoint>>("blank");
        QTest::addColumn<int>("count");  // pixels painted (-1: not counted)
        using LS = map::LineStyle;
        using FP = map::FillPattern;
        // A stroke of several moves is one change; a thin pen paints its end point too.
        QTest::newRow("pen") << int(kToolPen) << LS::kSolid1 << FP::kNone << false
                             << QList<QPoint>{{10, 10}, {30, 10}}
                             << QList<QPoint>{{10, 10}, {20, 10}, {30, 10}}
                             << QList<QPoint>{{31, 10}, {20, 11}} << 21;
        // A three-pixel brush sweeps its square centred on the pointer.
        QTest::newRow("brush") << int(kToolBrush) << LS::kSolid1 + 2 << FP::kSolid << false
                               << QList<QPoint>{{20, 20}, {40, 20}}
                               << QList<QPoint>{{19, 19}, {30, 20}, {41, 21}}
                               << QList<QPoint>{{42, 20}, {18, 20}, {30, 22}, {30, 18}} << 69;
        QTest::newRow("fill") << int(kToolFill) << LS::kSolid1 << FP::kSolid << false
                              << QList<QPoint>{{5, 5}, {5, 5}}
                              << QList<QPoint>{{0, 0}, {59, 39}} << QList<QPoint>{} << 60 * 40;
        QTest::newRow("line") << int(kToolLine) << LS::kSolid1 << FP::kNone << false
                              << QList<QPoint>{{40, 5}, {40, 25}}
                              << QList<QPoint>{{40, 5}, {40, 25}}
                              << QList<QPoint>{{40, 26}, {41, 15}} << 21;
        // The outline's right and bottom edges lie one beyond the point released at.
        QTest::newRow("rectangle") << int(kToolRectangle) << LS::kSolid1 << FP::kNone << false
                                   << QList<QPoint>{{10, 10}, {30, 20}}
                                   << QList<QPoint>{{10, 10}, {31, 21}, {20, 10}}
                                   << QList<QPoint>{{20, 15}, {32, 22}, {9, 9}} << -1;
        // A square takes the longer side of the drag.
        QTest::newRow("square") << int(kToolSquare) << LS::kSolid1 << FP::kSolid << false
                                << QList<QPoint>{{10, 10}, {20, 14}}
                                << QList<QPoint>{{10, 10}, {15, 15}, {21, 21}}
                                << QList<QPoint>{{22, 15}, {15, 22}} << -1;
        // A circle is dragged from its centre; it too reaches one beyond on the right and below.
        QTest::newRow("circle") << int(kToolCircle) << LS::kSolid1 << FP::kNone << false
                                << QList<QPoint>{{30, 20}, {35, 22}}
                                << QList<QPoint>{{30, 15}, {25, 20}, {36, 20}, {30, 26}}
                                << QList<QPoint>{{30, 20}, {30, 14}, {24, 20}, {37, 20}, {30, 27}}
                                << -1;
        QTest::newRow("polyline") << int(kToolPolyline) << LS::kSolid1 << FP::kNone << true
                                  << QList<QPoint>{{10, 10}, {30, 10}, {30, 30}}
                                  << QList<QPoint>{{10, 10}, {30, 10}, {30, 30}}
                                  << QList<QPoint>{{20, 20}, {31, 30}} << 41;
        // The polygon closes back to its first vertex.
        QTest::newRow("polygon") << int(kToolPolygon) << LS::kSolid1 << FP::kNone << true
                                 << QList<QPoint>{{10, 10}, {30, 10}, {30, 30}}
                                 << QList<QPoint>{{20, 10}, {30, 20}, {20, 20}}
                                 << QList<QPoint>{{25, 15}, {10, 20}} << -1;
    }

    void toolGestures() {
        QFETCH(int, tool);
        QFETCH(int, line);
        QFETCH(int, fill);
        QFETCH(bool, clicks);
        QFETCH(QList<QPoint>, gesture);
        QFETCH(QList<QPoint>, inked);
        QFETCH(QList<QPoint>, blank);
        QFETCH(int, count);
        MapWindow* w = newMap(60, 40);
        QVERIFY(w);
        map::MapImage& image = doc()->Image();
        const int ink = w->Palette()->AddColour("Ink", qRgb(0, 0, 0));
        maps().Styles().SetLine(map::LineStyle::kSlotPaintTool, line);
        maps().Styles().SetFill(map::FillPattern::kSlotPaintTool, fill);
        tools().SetColourSlot(kSlotLineColour, ink);
        tools().SetColourSlot(kSlotFillColour, ink);
        run(tool);
        QCOMPARE(tools().Current(), tool);
        MapView* v = w->ViewB();
        if (clicks) {
            for (int i = 0; i + 1 < gesture.size(); ++i)
                QTest::mouseClick(v, Qt::LeftButton, {}, At(v, gesture[i]));
            DoubleClick(v, At(v, gesture.back()));
        } else {
            Drag(v, gesture.front(), gesture.back());
        }
        QVERIFY(!tools().Dragging(v));
        auto where = [](QPoint p) { return QString("%1,%2").arg(p.x()).arg(p.y()); };
        for (QPoint p : inked) QVERIFY2(image.Pixel(p.x(), p.y()) == ink, qPrintable(where(p)));
        for (QPoint p : blank) QVERIFY2(image.Pixel(p.x(), p.y()) == 0, qPrintable(where(p)));
        if (count >= 0) QCOMPARE(Inked(image, ink), count);
        QCOMPARE(state(cmd::kEditUndo).newTextId, 20561);
        run(cmd::kEditUndo);
        QCOMPARE(Inked(image, ink), 0);
        QCOMPARE(state(cmd::kEditUndo).newTextId, 20562);  // the next Undo would redo it
    }

    void toolAndStyleRules() {
        MapTools& t = tools();
        newMap(100, 100);
        maps().Styles().SetLine(map::LineStyle::kSlotPaintTool, map::LineStyle::kDot);
        QVERIFY(!(state(cmd::kToolPen).flags & shell::CommandState::kEnabled));
        QVERIFY(!(state(cmd::kToolPen).flags & shell::CommandState::kChecked));
        run(cmd::kLineStyle1);
        QVERIFY(state(cmd::kToolPen).flags & shell::CommandState::kEnabled);
        run(cmd::kToolPen);
        QVERIFY(state(cmd::kToolPen).flags & shell::CommandState::kChecked);
        for (int id : {cmd::kLineStyleNone, cmd::kLineStyleDot, cmd::kLineStyleDash,
                       cmd::kLineStyleDashDot, cmd::kLineStyleDashDotDot})
            QVERIFY(!(state(id).flags & shell::CommandState::kEnabled));
        QVERIFY(state(cmd::kLineStyle3).flags & shell::CommandState::kEnabled);
        // The 256th vertex of a polyline beeps and is not added.
        run(cmd::kToolPolyline);
        MapView* v = window()->ViewB();
        const int beeps = t.beeps;
        for (int i = 0; i < 256; ++i)
            QTest::mousePress(v, Qt::LeftButton, {}, At(v, {i % 90 + 1, i / 90 + 1}));
        QCOMPARE(t.beeps, beeps + 1);
        QTest::keyClick(v, Qt::Key_Escape);
        // Without a projection the Lat/Lon pane reads "No Projection".
        Hover(v, {5, 5});
        QCOMPARE(QString::fromStdString(state(cmd::kPaneMapLatLon).paneText),
                 QString("No Projection"));
        // The circle tool dragged 10 right and 3 down draws a circle of radius 10 round P.
        run(cmd::kToolCircle);
        window()->Palette()->SetActiveSlot(kSlotLineColour);
        int c = window()->Palette()->AddColour("Green", qRgb(0, 255, 0));
        t.SetColourSlot(kSlotLineColour, c);
        t.SetColourSlot(kSlotFillColour, 0);
        Drag(v, {50, 50}, {60, 53});
        map::MapImage& image = doc()->Image();
        QCOMPARE(int(image.Pixel(50, 40)), c);
        QCOMPARE(int(image.Pixel(50, 39)), 0);
        QCOMPARE(int(image.Pixel(40, 50)), c);
    }

    void textAndGridRadiusTools() {
        MapTools& t = tools();
        MapWindow* w = newMap(200, 150);
        QVERIFY(w);
        map::MapImage& image = doc()->Image();
        MapView* v = w->ViewB();
        const int ink = w->Palette()->AddColour("Ink", qRgb(0, 0, 0));
        t.SetColourSlot(kSlotTextColour, ink);
        // The click marks the baseline: the text's top lies one ascent above it.
        run(cmd::kToolText);
        QTest::mouseClick(v, Qt::LeftButton, {}, At(v, {20, 100}));
        QVERIFY(t.SettingText());
        QVERIFY(state(cmd::kEditBarWouldOwn).flags & shell::CommandState::kEnabled);
        t.SetText("Hi");
        const int ascent = QFontMetrics(t.TextFont()).ascent();
        int top = -1, bottom = -1;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                if (image.Pixel(x, y) == ink) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        QVERIFY(top >= 100 - ascent);
        QVERIFY(top < 100);
        QVERIFY(bottom < 100 + QFontMetrics(t.TextFont()).descent());
        run(cmd::kEditBarUndoText);  // the text being set is erased
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) QVERIFY(image.Pixel(x, y) != ink);

        // Grid-Radius needs a projection.
        QVERIFY(!(state(cmd::kToolGridRadius).flags & shell::CommandState::kEnabled));
        auto proj = geo::ProjectionCreateChoice(*geo::FindProjectionChoice("mercator"), 200, 150,
                                                0.0, 60.0, -60.0, std::nullopt, std::nullopt);
        QVERIFY(image.AttachProjection(*proj));
        QVERIFY(state(cmd::kToolGridRadius).flags & shell::CommandState::kEnabled);
        run(cmd::kToolGridRadius);
        Drag(v, {10, 10}, {30, 25});  // the dragged rectangle is the cell
        contour::GridSettings& g = t.GridRadius();
        QCOMPARE(QPoint(g.originX, g.originY), QPoint(10, 10));
        QCOMPARE(QSize(g.stepX, g.stepY), QSize(20, 15));
        QCOMPARE(g.stepXKm, 20 * image.GetKmPerPixel());
        QTest::mousePress(v, Qt::RightButton, {}, At(v, {10, 10}));
        QMouseEvent move(QEvent::MouseMove, At(v, {17, 13}), v->mapToGlobal(At(v, {17, 13})),
                         Qt::NoButton, Qt::RightButton, {});
        QApplication::sendEvent(v, &move);
        QTest::mouseRelease(v, Qt::RightButton, {}, At(v, {17, 13}));
        QCOMPARE(int(g.radius), 8);  // the larger of 7 and 3, plus one
        Hover(v, {75, 52});          // the cell follows to the grid position below the cursor
        QCOMPARE(QPoint(g.originX, g.originY), QPoint(70, 40));
        QCOMPARE(QSize(g.stepX, g.stepY), QSize(20, 15));
    }

    void palettePaneAndColourSource() {
        MapWindow* w = newMap(100, 80);
        QVERIFY(w);
        PalettePane* pane = w->Palette();
        map::MapImage& image = doc()->Image();
        const int green = pane->AddColour("Green", qRgb(0, 200, 0));
        QVERIFY(green > 0);
        // A colour in use cannot be deleted; an unused one can.
        QVERIFY(!pane->DeleteColour(0));
        QVERIFY(pane->DeleteColour(green));
        QVERIFY(image.Palette().IsFree(green));
        const int sea = pane->AddColour("Sea", qRgb(0, 0, 180));
        QVERIFY(pane->RenameColour(sea, "Ocean"));
        QCOMPARE(*image.Palette().GetName(sea), std::string("Ocean"));
        // Palette copy and paste into another map.
        QVERIFY(pane->CopyPalette());
        MapWindow* other = newMap(50, 40);
        QVERIFY(other != w);
        QVERIFY(other->Palette()->PastePalette());
        QVERIFY(doc()->Image().Palette().FindByNameColour("Ocean", 180, 0) >= 0);
        // The Colour Source dialog shows the edited colour live; Cancel puts it back.
        ColourSourceDialog* source = pane->OpenColourSource(sea);
        QVERIFY(source && source->isVisible());
        source->findChild<QSpinBox*>("red")->setValue(250);
        shot(source, "colour-source-dialog.png");
        QCOMPARE(image.Palette().GetColour(sea) & 0xFF, 250u);
        source->reject();
        QCOMPARE(image.Palette().GetColour(sea), uint32_t(180) << 16);
        source = pane->OpenColourSource(sea);
        source->findChild<QSpinBox*>("green")->setValue(100);
        source->findChild<QLineEdit*>("tag")->setText("Deep sea");
        source->accept();
        QCOMPARE((image.Palette().GetColour(sea) >> 8) & 0xFF, 100u);
        QCOMPARE(*image.Palette().GetName(sea), std::string("Deep sea"));
    }

    // Dragging a colour in palette order moves it to another document index: the pixels are
    // renumbered so the map looks the same, the tools' colours follow, and the stroke before
    // it can still be undone.
    void paletteColoursReorderByDrag() {
        MapWindow* w = newMap(60, 40);
        QVERIFY(w);
        PalettePane* pane = w->Palette();
        map::MapImage& image = doc()->Image();
        const int red = pane->AddColour("Red", qRgb(255, 0, 0));
        const int green = pane->AddColour("Green", qRgb(0, 160, 0));
        const int blue = pane->AddColour("Blue", qRgb(0, 0, 255));
        QCOMPARE(blue, 3);
        MapView* v = w->ViewB();
        run(cmd::kToolLine);
        pane->SetActiveSlot(kSlotLineColour);
        pane->Choose(red);
        Drag(v, {0, 5}, {30, 5});
        pane->Choose(green);
        Drag(v, {0, 10}, {30, 10});
        pane->Choose(blue);
        Drag(v, {0, 20}, {30, 20});  // still to be undone after the move
        auto look = [&] {
            std::vector<uint32_t> c;
            for (int y = 0; y < image.Height(); ++y)
                for (int x = 0; x < image.Width(); ++x)
                    c.push_back(image.Palette().GetColour(image.Pixel(x, y)));
            return c;
        };
        const auto before = look();
        QListWidget* list = pane->List();
        auto rowCentre = [&](int row) { return list->visualItemRect(list->item(row)).center(); };
        auto dragRow = [&](int from, QPoint to) {
            QWidget* vp = list->viewport();
            QTest::mousePress(vp, Qt::LeftButton, {}, rowCentre(from));
            for (QPoint p : {rowCentre(from) + QPoint(0, 3), to}) {
                QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton,
                                 Qt::LeftButton, {});
                QApplication::sendEvent(vp, &move);
            }
            QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
        };
        // Sorted by name, a drag moves nothing.
        QVERIFY(!pane->PaletteOrder());
        dragRow(pane->RowOf(blue), rowCentre(0) - QPoint(0, 4));
        QCOMPARE(*image.Palette().GetName(blue), std::string("Blue"));
        pane->SetPaletteOrder(true);
        QCOMPARE(pane->IndexAt(0), 0);
        QCOMPARE(pane->IndexAt(3), blue);
        // Blue dropped above the first colour takes index 0; the others move up by one. The
        // Colour Source dialog open on Red follows it to its new index.
        ColourSourceDialog* source = pane->OpenColourSource(red);
        dragRow(3, rowCentre(0) - QPoint(0, 4));
        QCOMPARE(source->Index(), 2);
        source->reject();
        QCOMPARE(*image.Palette().GetName(0), std::string("Blue"));
        QCOMPARE(*image.Palette().GetName(1), std::string("Background"));
        QCOMPARE(*image.Palette().GetName(2), std::string("Red"));
        QCOMPARE(pane->IndexAt(0), 0);
        QCOMPARE(list->item(0)->text().left(4), QString("Blue"));
        QCOMPARE(int(image.Pixel(15, 20)), 0);
        QCOMPARE(int(image.Pixel(15, 5)), 2);
        QCOMPARE(int(image.Pixel(15, 30)), 1);
        QVERIFY(look() == before);
        shot(w, "map-window-palette-order.png");
        QCOMPARE(tools().ColourSlot(kSlotLineColour), 0);  // still blue
        QVERIFY(docs().ActiveDocument()->changeCount() > 0);
        // The blue line was the last stroke: Undo takes it away, in the background colour.
        run(cmd::kEditUndo);
        QCOMPARE(int(image.Pixel(15, 20)), 1);
        QCOMPARE(image.Palette().GetCount(0), 0);
        run(cmd::kEditUndo);
        QVERIFY(look() == before);
        // Red dragged to the end: below the last row.
        dragRow(2, rowCentre(3) + QPoint(0, 30));
        QCOMPARE(*image.Palette().GetName(3), std::string("Red"));
        QCOMPARE(*image.Palette().GetName(2), std::string("Green"));
        QCOMPARE(int(image.Pixel(15, 5)), 3);
        QVERIFY(look() == before);
        // A short drag onto itself changes nothing; a click still chooses the colour.
        QVERIFY(!pane->MoveRow(1, 2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(3));
        QCOMPARE(tools().ColourSlot(kSlotLineColour), 3);
        // The moved map saves and reads back with its new numbering.
        const QString path = fx_->path("reordered.o3m");
        QVERIFY(docs().SaveDocumentTo(docs().ActiveDocument(), path, 1));
        auto back = map::MapFile_Read(path.toStdString());
        QVERIFY(back);
        QCOMPARE(*back->Palette().GetName(0), std::string("Blue"));
        QCOMPARE(int(back->Pixel(15, 5)), 3);
    }

    // While a tool drags, the pointer is kept inside the view: a drag that runs past the
    // view's edge ends on the last pixel shown there.
    void dragsStayInsideTheView() {
        MapWindow* w = newMap(1500, 1200);
        QVERIFY(w);
        map::MapImage& image = doc()->Image();
        const int red = w->Palette()->AddColour("Red", qRgb(255, 0, 0));
        MapView* v = w->ViewB();
        QVERIFY(v->Visible().width() < 1500);
        const QRect shown = v->VisibleRect();
        run(cmd::kToolLine);
        w->Palette()->SetActiveSlot(kSlotLineColour);
        w->Palette()->Choose(red);
        auto pressMoveRelease = [&](QPoint fromImage, QPoint toWidget) {
            QTest::mousePress(v, Qt::LeftButton, {}, At(v, fromImage));
            QMouseEvent move(QEvent::MouseMove, toWidget, v->mapToGlobal(toWidget), Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(v, &move);
            const QString pane = QString::fromStdString(state(cmd::kPaneMapXY).paneText);
            QTest::mouseRelease(v, Qt::LeftButton, {}, toWidget);
            return pane;
        };
        const int y = At(v, {0, 10}).y();
        const QString pane = pressMoveRelease({10, 10}, QPoint(v->width() + 300, y));
        QCOMPARE(pane, QString("10,10->%1,10").arg(shown.right()));
        QCOMPARE(int(image.Pixel(shown.right(), 10)), red);
        QCOMPARE(int(image.Pixel(shown.right() + 1, 10)), 0);
        // Below and right of the view: the corner of the map shown.
        run(cmd::kToolSelect);
        pressMoveRelease({40, 30}, QPoint(v->width() + 200, v->height() + 200));
        QCOMPARE(w->SelectionOutline(),
                 QRect(QPoint(40, 30), QPoint(shown.right() - 1, shown.bottom() - 1)));
        // Without a drag the pointer goes where it likes: the panes follow it off the map.
        run(cmd::kToolLine);
        Hover(v, {shown.right(), 10});
        QCOMPARE(QString::fromStdString(state(cmd::kPaneMapXY).paneText),
                 QString("%1,10").arg(shown.right()));
    }

    // Typing a text, Enter and a second text: the second line starts one line height under
    // the first. A double-click on the text opens the font dialog.
    void textLinesAndFontDialog() {
        MapTools& t = tools();
        MapWindow* w = newMap(240, 180);
        QVERIFY(w);
        map::MapImage& image = doc()->Image();
        MapView* v = w->ViewB();
        const int ink = w->Palette()->AddColour("Ink", qRgb(0, 0, 0));
        t.SetColourSlot(kSlotTextColour, ink);
        frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame()));
        run(cmd::kToolText);
        QTest::mouseClick(v, Qt::LeftButton, {}, At(v, {20, 40}));
        QVERIFY(t.SettingText());
        QCoreApplication::processEvents();  // the bars take their owner when idle
        // As a user types: the first key takes the focus to the edit bar, the rest go there.
        auto type = [](const QString& text) {
            for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        };
        v->setFocus();
        type("Alpha");
        QWidget* bar = QApplication::focusWidget();
        QVERIFY(bar && bar != v);
        QCOMPARE(shell::GetEditBarText(), QString("Alpha"));
        QTest::keyClick(bar, Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
        QVERIFY(t.SettingText());  // the next line is ready
        type("Alpha");
        QCOMPARE(shell::GetEditBarText(), QString("Alpha"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
        // Rows with ink: two bands, the second one line height below the first.
        std::vector<int> rows;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                if (image.Pixel(x, y) == ink) {
                    rows.push_back(y);
                    break;
                }
        QVERIFY(!rows.empty());
        size_t gap = 1;
        while (gap < rows.size() && rows[gap] == rows[gap - 1] + 1) ++gap;
        QVERIFY(gap < rows.size());
        const int line = QFontMetrics(t.TextFont()).lineSpacing();
        QCOMPARE(rows[gap] - rows[0], line);
        QCOMPARE(int(rows.size()), int(2 * gap));

        // Enter with a text being set moves that text down a line.
        type("X");
        QCOMPARE(image.GetTextPoint()->y(), 40 - QFontMetrics(t.TextFont()).ascent() + 2 * line);
        QTest::keyClick(v, Qt::Key_Return);
        int lowest = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                if (image.Pixel(x, y) == ink) lowest = y;
        QVERIFY(lowest > rows.back() + line);

        // A double-click on the text being set opens the font dialog; its font is used.
        QFont big = t.TextFont();
        big.setPointSize(t.TextFont().pointSize() + 10);
        bool asked = false;
        WhenModal([&](QWidget* dialog) {
            auto* fonts = qobject_cast<QFontDialog*>(dialog);
            if (!fonts) return;
            asked = true;
            fonts->setCurrentFont(big);
            fonts->accept();
        });
        const QRect sel = w->SelectionOutline();  // the text's bounding rectangle
        QVERIFY(!sel.isEmpty());
        QTest::mouseDClick(v, Qt::LeftButton, {}, At(v, sel.center()));
        QVERIFY(asked);
        QCOMPARE(t.TextFont().pointSize(), big.pointSize());
        QVERIFY(w->SelectionOutline().height() > sel.height());
        run(cmd::kToolNone);
    }

    // Each tool shows its own cursor over the views, with the hot spot where it acts; the line
    // and shape tools keep the arrow.
    void toolCursors() {
        MapWindow* w = newMap(120, 90);
        QVERIFY(w);
        MapView* v = w->ViewB();
        struct Case {
            int tool, cursor;
            QPoint hotSpot;
        } cases[] = {{kToolPen, 7202, {1, 30}},    {kToolFill, 7203, {2, 29}},
                     {kToolSpy, 7204, {1, 30}},    {kToolSelect, 7205, {15, 15}},
                     {kToolZoom, 7206, {12, 12}},  {kToolBrush, 7207, {1, 30}}};
        for (const Case& c : cases) {
            run(c.tool);
            QCOMPARE(v->cursor().shape(), Qt::BitmapCursor);  // set with the tool, before a move
            const QImage want = QPixmap(QString(":/cursors/%1.xpm").arg(c.cursor)).toImage();
            QVERIFY2(!want.isNull(), qPrintable(QString::number(c.cursor)));
            QCOMPARE(v->cursor().pixmap().toImage(), want);
            QCOMPARE(v->cursor().hotSpot(), c.hotSpot);
            // A tip's hot spot is on the picture (the cross has its gap there).
            if (c.tool != kToolSelect) QVERIFY(qAlpha(want.pixel(c.hotSpot)) == 255);
        }
        for (int tool : {kToolLine, kToolRectangle, kToolEllipse, kToolPolygon, kToolNone}) {
            run(tool);
            Hover(v, {30, 30});
            QCOMPARE(v->cursor().shape(), Qt::ArrowCursor);
        }
        run(kToolText);
        Hover(v, {30, 30});
        QCOMPARE(v->cursor().shape(), Qt::IBeamCursor);
        // Over the selection the select tool shows the arrow (a drag there moves it).
        run(kToolSelect);
        w->SetSelection(QRect(10, 10, 40, 30));
        Hover(v, {20, 20});
        QCOMPARE(v->cursor().shape(), Qt::ArrowCursor);
        Hover(v, {80, 80});
        QCOMPARE(v->cursor().shape(), Qt::BitmapCursor);
        run(kToolNone);
    }

    // The minimised window shows the whole map: reduced by the smallest whole factor that
    // fits, centred across and touching the bottom of the icon; a small map 1:1.
    void minimisedWindowShowsTheMap() {
        MapWindow* w = newMap(100, 80);
        QVERIFY(w);
        map::MapImage& image = doc()->Image();
        const int red = w->Palette()->AddColour("Red", qRgb(255, 0, 0));
        image.Image().scanLine(76)[40] = uint8_t(red);  // every 4th pixel of every 4th row shows
        image.RecountColours();
        // 100 x 80 in 32 x 32: reduced 4 times to 25 x 20, at (3, 12).
        QImage icon = MapWindow::IconPicture(image, QSize(32, 32));
        QCOMPARE(icon.pixel(3 + 10, 12 + 19), qRgb(255, 0, 0));
        QCOMPARE(icon.pixel(3, 12), qRgb(255, 255, 255));
        QCOMPARE(icon.pixel(27, 31), qRgb(255, 255, 255));
        QCOMPARE(qAlpha(icon.pixel(2, 31)), 0);   // left of the map
        QCOMPARE(qAlpha(icon.pixel(28, 31)), 0);  // right of it
        QCOMPARE(qAlpha(icon.pixel(13, 11)), 0);  // above it
        // The subwindow shows the map as its icon while it is minimised, and follows changes of
        // the map's colours; shown normally it has the program's icon again.
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QVERIFY(sub);
        const qint64 normal = sub->windowIcon().cacheKey();
        sub->showMinimized();
        shot(&frame(), "map-window-minimised.png");
        QCOMPARE(sub->windowIcon().pixmap(32, 32).toImage().convertToFormat(icon.format()), icon);
        image.Palette().SetRgb(0, "Background", 0, 0, 255);
        map::PaletteChanged::Broadcast(image.Palette(), 0, map::kPaletteColours);
        QTRY_COMPARE(sub->windowIcon().pixmap(32, 32).toImage().pixel(3, 12), qRgb(0, 0, 255));
        sub->showNormal();
        QCOMPARE(sub->windowIcon().cacheKey(), normal);
        // A map smaller than the icon: 1:1, centred across, on the bottom.
        MapWindow* small = newMap(20, 10);
        QVERIFY(small);
        icon = MapWindow::IconPicture(small->Document().Image(), QSize(32, 32));
        // (The new map took the colours of the active one: its background is blue.)
        QCOMPARE(icon.pixel(6, 22), qRgb(0, 0, 255));
        QCOMPARE(icon.pixel(25, 31), qRgb(0, 0, 255));
        QCOMPARE(qAlpha(icon.pixel(5, 22)), 0);
        QCOMPARE(qAlpha(icon.pixel(26, 31)), 0);
        QCOMPARE(qAlpha(icon.pixel(6, 21)), 0);
        run(cmd::kToolNone);
    }

    // One brush segment sweeps a w x w square from point to point: six corners on a diagonal,
    // four along a row.
    void brushSweepsItsSquare() {
        MapWindow* w = newMap(120, 90);
        QVERIFY(w);
        map::MapImage& image = doc()->Image();
        const int c = w->Palette()->AddColour("Paint", qRgb(200, 0, 0));
        maps().Styles().SetLine(map::LineStyle::kSlotPaintTool, map::LineStyle::kSolid5);
        run(cmd::kToolBrush);
        QCOMPARE(tools().Current(), kToolBrush);
        w->Palette()->SetActiveSlot(kSlotFillColour);
        w->Palette()->Choose(c);
        MapView* v = w->ViewB();
        auto stroke = [&](QPoint a, QPoint b) {
            QTest::mousePress(v, Qt::LeftButton, {}, At(v, a));
            QMouseEvent move(QEvent::MouseMove, At(v, b), v->mapToGlobal(At(v, b)), Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(v, &move);
            QTest::mouseRelease(v, Qt::LeftButton, {}, At(v, b));
        };
        // Along a row: the 25 x 5 rectangle from (18, 48) to (42, 52), nothing else.
        stroke({20, 50}, {40, 50});
        QCOMPARE(Inked(image, c), 25 * 5);
        QCOMPARE(int(image.Pixel(18, 48)), c);
        QCOMPARE(int(image.Pixel(42, 52)), c);
        run(cmd::kEditUndo);
        QCOMPARE(Inked(image, c), 0);
        // Down and right: the hexagon (18,18) (23,18) (43,28) (43,33) (38,33) (18,23).
        stroke({20, 20}, {40, 30});
        for (QPoint in : {QPoint(18, 18), QPoint(22, 22), QPoint(30, 25), QPoint(42, 32),
                          QPoint(38, 32), QPoint(26, 20)})
            QVERIFY2(image.Pixel(in.x(), in.y()) == c, qPrintable(QString("%1,%2").arg(in.x()).arg(in.y())));
        // The bounding box's other two corners stay clear: six corners, not a rectangle.
        for (QPoint out : {QPoint(42, 18), QPoint(36, 20), QPoint(18, 32), QPoint(24, 30)})
            QVERIFY2(image.Pixel(out.x(), out.y()) == 0, qPrintable(QString("%1,%2").arg(out.x()).arg(out.y())));
        run(cmd::kEditUndo);
        // Up and right: the mirror image.
        stroke({20, 80}, {40, 70});
        for (QPoint in : {QPoint(18, 82), QPoint(30, 75), QPoint(42, 68)})
            QVERIFY(image.Pixel(in.x(), in.y()) == c);
        for (QPoint out : {QPoint(18, 68), QPoint(42, 82)}) QVERIFY(image.Pixel(out.x(), out.y()) == 0);
        run(cmd::kToolNone);
    }

    // Connected lines: every click ends a segment and starts the next; a double-click ends the
    // chain, Escape drops the unfinished segment. Each segment is its own change.
    void connectedLines() {
        MapWindow* w = newMap(120, 90);
        QVERIFY(w);
        map::MapImage& image = doc()->Image();
        const int c = w->Palette()->AddColour("Ink", qRgb(0, 0, 0));
        run(cmd::kToolConnectedLine);
        w->Palette()->SetActiveSlot(kSlotLineColour);
        w->Palette()->Choose(c);
        MapView* v = w->ViewB();
        QTest::mouseClick(v, Qt::LeftButton, {}, At(v, {10, 10}));
        QCOMPARE(Inked(image, c), 0);  // a chain starts with its first point
        Hover(v, {50, 10});
        QTest::mouseClick(v, Qt::LeftButton, {}, At(v, {50, 10}));
        QTest::mouseClick(v, Qt::LeftButton, {}, At(v, {50, 40}));
        DoubleClick(v, At(v, {80, 40}));
        for (int x = 10; x <= 50; ++x) QCOMPARE(int(image.Pixel(x, 10)), c);
        for (int y = 10; y <= 40; ++y) QCOMPARE(int(image.Pixel(50, y)), c);
        for (int x = 50; x <= 80; ++x) QCOMPARE(int(image.Pixel(x, 40)), c);
        QCOMPARE(Inked(image, c), 41 + 30 + 30);
        // The chain has ended: moving and clicking once more draws nothing yet.
        Hover(v, {100, 80});
        QTest::mouseClick(v, Qt::LeftButton, {}, At(v, {100, 80}));
        QCOMPARE(Inked(image, c), 101);
        // Escape drops the segment under way.
        Hover(v, {100, 60});
        QTest::keyClick(v, Qt::Key_Escape);
        QTest::mouseClick(v, Qt::LeftButton, {}, At(v, {110, 60}));
        QCOMPARE(Inked(image, c), 101);
        QTest::keyClick(v, Qt::Key_Escape);
        // Undo takes back the last segment only.
        run(cmd::kEditUndo);
        QCOMPARE(int(image.Pixel(65, 40)), 0);
        QCOMPARE(int(image.Pixel(50, 25)), c);
        run(cmd::kToolNone);
    }

    // Shift keeps the pointer on the line its first move chose, horizontal or vertical; with
    // the line tool Shift at the press also continues from the last line's end.
    void shiftConstraint() {
        MapWindow* w = newMap(160, 120);
        QVERIFY(w);
        map::MapImage& image = doc()->Image();
        const int c = w->Palette()->AddColour("Ink", qRgb(0, 0, 0));
        w->Palette()->SetActiveSlot(kSlotLineColour);
        w->Palette()->Choose(c);
        MapView* v = w->ViewB();
        auto path = [&](std::initializer_list<QPoint> points, Qt::KeyboardModifiers mods) {
            auto it = points.begin();
            QTest::mousePress(v, Qt::LeftButton, mods, At(v, *it));
            QPoint last = *it;
            for (++it; it != points.end(); ++it) {
                QMouseEvent move(QEvent::MouseMove, At(v, *it), v->mapToGlobal(At(v, *it)),
                                 Qt::NoButton, Qt::LeftButton, mods);
                QApplication::sendEvent(v, &move);
                last = *it;
            }
            QTest::mouseRelease(v, Qt::LeftButton, mods, At(v, last));
        };
        run(cmd::kToolPen);
        path({{10, 10}, {30, 12}, {50, 25}, {70, 3}}, Qt::ShiftModifier);  // horizontal
        for (int x = 10; x <= 70; ++x) QCOMPARE(int(image.Pixel(x, 10)), c);
        QCOMPARE(Inked(image, c), 61);
        // The whole stroke is one change.
        run(cmd::kEditUndo);
        QCOMPARE(Inked(image, c), 0);
        run(cmd::kEditUndo);
        QCOMPARE(Inked(image, c), 61);
        path({{100, 10}, {102, 40}, {120, 60}}, Qt::ShiftModifier);  // vertical
        for (int y = 10; y <= 60; ++y) QCOMPARE(int(image.Pixel(100, y)), c);
        QCOMPARE(Inked(image, c), 61 + 51);
        path({{10, 80}, {30, 100}}, {});  // free again without Shift
        QCOMPARE(int(image.Pixel(20, 90)), c);
        // The line tool: Shift at the press starts from the end of the last line.
        run(cmd::kToolLine);
        path({{10, 110}, {40, 110}}, {});
        path({{140, 20}, {141, 50}, {150, 70}}, Qt::ShiftModifier);  // from (40, 110) to (140, 70)
        QCOMPARE(int(image.Pixel(140, 70)), c);
        QCOMPARE(int(image.Pixel(90, 90)), c);
        QCOMPARE(int(image.Pixel(150, 70)), 0);
        // The square tool makes the sides equal to the larger drag, toward the pointer.
        run(cmd::kToolSquare);
        maps().Styles().SetFill(map::FillPattern::kSlotPaintTool, map::FillPattern::kNone);
        path({{60, 30}, {80, 40}}, {});
        // 20 x 20 from (60, 30); the outline runs one beyond the last covered pixel.
        QCOMPARE(int(image.Pixel(81, 51)), c);
        QCOMPARE(int(image.Pixel(60, 51)), c);
        QCOMPARE(int(image.Pixel(81, 30)), c);
        QCOMPARE(int(image.Pixel(81, 52)), 0);
        QCOMPARE(int(image.Pixel(70, 40)), 0);  // not filled
        run(cmd::kToolNone);
    }

    // The edit bar's whole round: typing draws the text live, Escape erases it, Enter keeps
    // it, Undo takes the kept text away and Redo brings it back; leaving the window with a text
    // under way keeps it.
    void editBarRoundTrip() {
        MapTools& t = tools();
        MapWindow* w = newMap(200, 120);
        QVERIFY(w);
        map::MapImage& image = doc()->Image();
        MapView* v = w->ViewB();
        const int ink = w->Palette()->AddColour("Ink", qRgb(0, 0, 0));
        t.SetColourSlot(kSlotTextColour, ink);
        frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame()));
        auto type = [](const QString& text) {
            for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        };
        run(cmd::kToolText);
        QTest::mouseClick(v, Qt::LeftButton, {}, At(v, {20, 50}));
        QCoreApplication::processEvents();
        v->setFocus();
        type("Hi");
        QCOMPARE(shell::GetEditBarState(), shell::EditBarState::kEnter);
        QVERIFY(Inked(image, ink) > 0);  // drawn as it is typed
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(Inked(image, ink), 0);
        QCOMPARE(shell::GetEditBarState(), shell::EditBarState::kReady);
        QTest::mouseClick(v, Qt::LeftButton, {}, At(v, {20, 50}));
        v->setFocus();
        type("Yo");
        const int drawn = Inked(image, ink);
        QVERIFY(drawn > 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
        run(cmd::kToolNone);  // another tool: the kept text stays
        QCOMPARE(Inked(image, ink), drawn);
        run(cmd::kEditUndo);
        QCOMPARE(Inked(image, ink), 0);
        run(cmd::kEditUndo);
        QCOMPARE(Inked(image, ink), drawn);
        // A text under way when the focus leaves the map window is kept.
        run(cmd::kToolText);
        QTest::mouseClick(v, Qt::LeftButton, {}, At(v, {20, 100}));
        v->setFocus();
        type("Z");
        QVERIFY(t.SettingText());
        const int withZ = Inked(image, ink);
        QVERIFY(withZ > drawn);
        MapWindow* other = newMap(50, 40);
        QVERIFY(other && other != w);
        QCoreApplication::processEvents();
        QVERIFY(!t.SettingText());
        QCOMPARE(Inked(image, ink), withZ);
        run(cmd::kToolNone);
    }

    void newWindowAndOpenByContent() {
        MapWindow* w = newMap(120, 90);
        QVERIFY(w);
        shell::DocumentRecord* record = docs().ActiveDocument();
        run(cmd::kWindowNew);
        QCOMPARE(int(docs().DocumentWindows(record).size()), 2);
        auto* second = dynamic_cast<MapWindow*>(docs().ActiveDocumentWindow());
        QVERIFY(second && second != w);
        QCOMPARE(&second->Document(), &w->Document());
        // Saved as a bitmap and opened again by its content, whatever its name says.
        const int red = w->Palette()->AddColour("Red", qRgb(255, 0, 0));
        w->Document().Image().Image().scanLine(5)[7] = uint8_t(red);
        const QString bmp = fx_->path("saved.bmp");
        QVERIFY(docs().SaveDocumentTo(record, bmp, 2));
        const QString renamed = fx_->path("saved-as.o3m");
        QVERIFY(QFile::copy(bmp, renamed));
        shell::DocumentRecord* opened = docs().OpenDocumentFile(renamed, false);
        QVERIFY(opened);
        auto* map = opened->contentAs<MapDocument>();
        QVERIFY(map);
        QCOMPARE(map->FileKind(), int(map::kMapFileBmp));
        QCOMPARE(map->Image().Width(), 120);
        QCOMPARE(map->Image().Palette().GetColour(map->Image().Pixel(7, 5)), 0x0000FFu);  // red
        QCOMPARE(map->Image().Palette().GetColour(map->Image().Pixel(8, 5)), 0xFFFFFFu);
    }

    void newMapDialogRules() {
        NewMapEnvironment env;
        env.screen = {1600, 1000};
        env.window = {1000, 700};
        env.printer.exists = env.printer.bitmaps = true;
        env.printer.resX = env.printer.resY = 300;
        env.printer.pageX = 2480;
        env.printer.pageY = 3508;
        env.freeMemory = uint64_t(1) << 33;
        env.unitSystem = 0;
        QSize remembered(0, 0);  // the size the next dialog proposes
        {
            NewMapDialog d(&frame(), env, &remembered);
            d.show();
            // First use with no map: the screen size.
            QCOMPARE(d.MapWidth(), 1600);
            auto* w = shell::FindControl<QLineEdit>(&d, 1060);
            w->selectAll();
            QTest::keyClicks(w, "5");
            QTest::keyClick(w, Qt::Key_Return);
            QVERIFY(d.isVisible());  // a changed entry: Enter does not end the dialog
            QCOMPARE(d.MapWidth(), 10);
            QCOMPARE(d.beeps, 1);
            w->selectAll();
            QTest::keyClicks(w, "12000");
            QTest::keyClick(w, Qt::Key_Return);
            QCOMPARE(d.MapWidth(), 9999);
            w->selectAll();
            QTest::keyClicks(w, "960");
            QTest::keyClick(w, Qt::Key_Return);
            QCOMPARE(shell::FindControl<QLineEdit>(&d, 1062)->text(), QString("25.40"));
            QTest::mouseClick(shell::FindControl<QPushButton>(&d, 1008), Qt::LeftButton);
            QCOMPARE(d.MapWidth(), 2480);
            QVERIFY(shell::FindControl<QPushButton>(&d, 1008)->isChecked());
            shot(&d, "new-map-dialog.png");
        }
        env.unitSystem = 1;
        env.printer = PrinterValues();
        env.freeMemory = 1000000;  // far too little
        {
            NewMapDialog d(&frame(), env, &remembered);
            QCOMPARE(shell::FindControl<QLineEdit>(&d, 1062)->text(), QString("25.83"));  // 2480 / 96
            QVERIFY(!shell::FindControl<QPushButton>(&d, 1)->isEnabled());
            QCOMPARE(d.MemoryPercent(), 999);
            QVERIFY(!shell::FindControl<QPushButton>(&d, 1008)->isEnabled());
            QVERIFY(!shell::FindControl<QLineEdit>(&d, 1064)->isEnabled() ||
                    shell::FindControl<QLineEdit>(&d, 1064)->text().isEmpty());
            QCOMPARE(shell::FindControl<QLabel>(&d, 1010)->text(), QString("Printer not found"));
        }
        // With a map as the drawing target, its size and colours are proposed.
        MapWindow* w = newMap(321, 123);
        QVERIFY(w);
        w->Palette()->AddColour("Sea", qRgb(0, 0, 200));
        MapWindow* w2 = newMap(321, 123);  // OK at once: the proposed size
        QVERIFY(w2 != w);
        QCOMPARE(docs().ActiveDocument()->title(), QString("<New Map 2>"));
        QCOMPARE(*doc()->Image().Palette().GetName(1), std::string("Sea"));
        QCOMPARE(doc()->Image().Palette().GetCount(1), 0);
    }

    // Print Setup (4358) comes up over the frame under its own caption; New Map's Setup
    // button (1066) shows it too and reads the printer's values again after it.
    void printSetupFromTheMenuAndFromNewMap() {
        QPrinter& printer = shell::CurrentPrinter();
        const QPageLayout layout = printer.pageLayout();
        const auto restore = qScopeGuard([&] { printer.setPageLayout(layout); });
        QString caption, okText;
        QWidget* parent = nullptr;
        WhenModal([&](QWidget* dialog) {
            caption = dialog->windowTitle();
            parent = dialog->parentWidget();
            if (auto* box = dialog->findChild<QDialogButtonBox*>())
                if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) okText = ok->text();
            static_cast<QDialog*>(dialog)->reject();
        });
        QVERIFY(run(cmd::kFilePrintSetup));
        QCOMPARE(caption, QString("Print Setup"));
        QCOMPARE(parent, &frame());
        QCOMPARE(okText, QString("OK"));  // it sets the printer up, it does not print

        // The page button (1008) gives the printer's page in printer dots.
        const auto pageWidth = [&] { return printer.pageLayout().paintRectPixels(printer.resolution()).width(); };
        const QPageSize other(printer.pageLayout().pageSize().id() == QPageSize::A5 ? QPageSize::A6
                                                                                 : QPageSize::A5);
        NewMapDialog d(&frame(), ReadNewMapEnvironment(&frame()));
        d.show();
        auto* page = shell::FindControl<QPushButton>(&d, 1008);
        QTest::mouseClick(page, Qt::LeftButton);
        const int before = d.MapWidth();
        QCOMPARE(before, std::clamp(pageWidth(), 10, 9999));
        caption.clear();
        WhenModal([&](QWidget* dialog) {
            caption = dialog->windowTitle();
            // What the user chose in the dialog: a smaller page.
            printer.setPageSize(other);
            static_cast<QDialog*>(dialog)->reject();
        });
        QTest::mouseClick(shell::FindControl<QPushButton>(&d, 1066), Qt::LeftButton);
        QCOMPARE(caption, QString("Print Setup"));
        QTest::mouseClick(page, Qt::LeftButton);
        QVERIFY(pageWidth() < before);
        QCOMPARE(d.MapWidth(), std::clamp(pageWidth(), 10, 9999));
    }

    // Paste shows why it fails: a damaged bitmap (1474), a colour table over 256 entries
    // (1473), a map without free palette entries for the new colours (1476); the map is left
    // as it was.
    void pasteFailuresAreShown_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("message");
        QTest::newRow("corrupt bitmap") << 0 << 1474;
        QTest::newRow("over 256 colours") << 1 << 1473;
        QTest::newRow("palette full") << 2 << 1476;
    }
    void pasteFailuresAreShown() {
        QFETCH(int, fault);
        QFETCH(int, message);
        MapWindow* w = newMap(40, 30);
        QVERIFY(w);
        map::MapImage& image = doc()->Image();
        // One red pixel in a 2 x 2 bitmap with a table of two colours.
        map::DibHeader header;
        header.width = fault == 0 ? 0 : 2;
        header.height = 2;
        header.clrUsed = fault == 1 ? 300 : 2;
        QByteArray dib(int(map::DibHeader::kBytes + 2 * 4 + 2 * 4), '\0');
        header.Store(reinterpret_cast<uint8_t*>(dib.data()));
        dib[int(map::DibHeader::kBytes) + 6] = char(255);  // entry 1: red
        dib[int(map::DibHeader::kBytes) + 8] = 1;
        if (fault == 2) {
            for (int i = 1; i < 256; ++i) image.Palette().SetRgb(i, "c" + std::to_string(i), i, i, 7);
            image.RecountColours();
        }
        const map::DocPalette before = image.Palette();
        auto* data = new QMimeData;
        data->setData(kMapDibMime, dib);
        QApplication::clipboard()->setMimeData(data);
        run(cmd::kToolSelect);
        QVERIFY(state(cmd::kEditPaste).flags & shell::CommandState::kEnabled);
        fx_->asked.clear();
        run(cmd::kEditPaste);
        QCOMPARE(fx_->asked.size(), 1);
        QCOMPARE(fx_->asked.front().second, QString(res::String(message)));
        QVERIFY(!map::MapClip_IsFloating(canvas()));
        for (int i = 0; i < 256; ++i)
            QCOMPARE(map::DocPalette::Compare(image.Palette().Entry(i), before.Entry(i)), 0);
        QCOMPARE(Inked(image, 0), 40 * 30);
    }

    // Copy and Paste are enabled only under the Select tool (Paste with a bitmap on the
    // clipboard, Copy with a selection), Font only under the Text tool; elsewhere they are
    // disabled, in the menu and on the tool bar, and their status help says which tool they need.
    void clipboardAndFontFollowTheTool_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("clipboard");
        QTest::addColumn<bool>("font");
        QTest::newRow("select") << int(kToolSelect) << true << false;
        QTest::newRow("text") << int(kToolText) << false << true;
        QTest::newRow("pen") << int(kToolPen) << false << false;
        QTest::newRow("zoom") << int(kToolZoom) << false << false;
        QTest::newRow("none") << int(kToolNone) << false << false;
    }
    void clipboardAndFontFollowTheTool() {
        QFETCH(int, tool);
        QFETCH(bool, clipboard);
        QFETCH(bool, font);
        MapWindow* w = newMap(40, 30);
        QVERIFY(w);
        run(kToolSelect);
        w->SetSelection(QRect(2, 2, 10, 10));
        run(cmd::kEditCopy);  // a bitmap on the clipboard
        QVERIFY(MapClipboardHasBitmap());
        run(tool);
        QCOMPARE(tools().Current(), tool);
        frame().updateCommandUi();
        for (auto [id, on, help] : {std::tuple{int(cmd::kEditCopy), clipboard, 20564},
                                    {int(cmd::kEditPaste), clipboard, 20564},
                                    {int(cmd::kOptionsFont), font, 20565}}) {
            const shell::CommandState s = state(id);
            QCOMPARE(bool(s.flags & shell::CommandState::kEnabled), on);
            QCOMPARE(s.helpId, on ? 0 : help);
            QAction* item = frame().commandAction(id);
            QVERIFY(item);
            QCOMPARE(item->isEnabled(), on);
        }
    }

    // Undo right after a paste takes the pasted bitmap out again and ends the floating
    // selection; Redo puts it back where it was dropped.
    void undoAfterPasteTakesThePasteOut() {
        MapWindow* w = newMap(60, 40);
        QVERIFY(w);
        map::MapImage& image = doc()->Image();
        const int red = w->Palette()->AddColour("Red", qRgb(255, 0, 0));
        run(kToolRectangle);
        w->Palette()->SetActiveSlot(kSlotFillColour);
        w->Palette()->Choose(red);
        w->Palette()->SetActiveSlot(kSlotLineColour);
        w->Palette()->Choose(red);
        Drag(w->ViewB(), {30, 20}, {39, 29});  // 11 x 11: the edges lie one beyond
        QCOMPARE(Inked(image, red), 121);
        run(kToolSelect);
        w->SetSelection(QRect(30, 20, 10, 10));
        run(cmd::kEditCopy);
        w->ViewB()->ScrollTo({0, 0});
        run(cmd::kEditPaste);
        QVERIFY(map::MapClip_IsFloating(canvas()));
        QCOMPARE(int(image.Pixel(5, 5)), red);
        QCOMPARE(Inked(image, red), 221);
        QCOMPARE(state(cmd::kEditUndo).newTextId, 20561);
        run(cmd::kEditUndo);
        QVERIFY(!map::MapClip_IsFloating(canvas()));
        QCOMPARE(int(image.Pixel(5, 5)), 0);
        QCOMPARE(Inked(image, red), 121);
        QVERIFY(w->SelectionOutline().isEmpty());
        QCOMPARE(state(cmd::kEditUndo).newTextId, 20562);
        run(cmd::kEditUndo);
        QCOMPARE(int(image.Pixel(5, 5)), red);
        QCOMPARE(Inked(image, red), 221);
    }

    void printTwoCopiesToPdf() {
        MapWindow* w = newMap(640, 480);
        QVERIFY(w);
        // The dialog: on-screen 6.66 x 5.00 inches; OK keeps the header in the map.
        WhenModal([this](QWidget* dialog) {
            QCOMPARE(shell::FindControl<QLabel>(dialog, 1005)->text(), QString("6.66 x 5.00 in"));
            auto* header = shell::FindControl<QLineEdit>(dialog, 1397);
            QTest::keyClicks(header, "Top line");
            shot(dialog, "print-dialog.png");
            QTest::mouseClick(shell::FindControl<QPushButton>(dialog, 2), Qt::LeftButton);
        });
        QVERIFY(!PrintMapCommand(w, *doc(), "m"));
        // A map one and a half printable widths wide, two copies: four pages.
        // At 400 % a map pixel takes four dots whatever the printer's resolution.
        PrinterValues printer = ReadCurrentPrinter();
        const int width = printer.pageX * 3 / 8;
        MapPrintLayout layout(QSize(width, 200), 96, 96);
        layout.SetPrinter(printer);
        layout.SetScale(400);
        QCOMPARE(layout.Pages(), 2);
        MapWindow* wide = newMap(width, 200);
        QVERIFY(wide);
        MapPrintOptions options;
        options.copies = 2;
        options.footer = "Footer";
        const QString pdf = fx_->path("two-copies.pdf");
        MapPrintResult r = PrintMapPagesToJob(*doc(), layout, options, "wide", pdf);
        QVERIFY(r.complete);
        QCOMPARE(r.pagesPrinted, 4);
        if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
            QSKIP("pdfinfo is not installed: the PDF's pages are not counted");
        QCOMPARE(PdfPages(pdf), 4);
    }
};

QTEST_MAIN(MapWindowTest)
#include "map_window_qtest.moc"
