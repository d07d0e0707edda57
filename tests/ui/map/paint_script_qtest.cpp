// Paint gestures made with the map window's tools (QTest mouse and keys on the real views),
// exported with File > Export Commands and run with the built orva-batch: the script's map is
// byte for byte the one the desktop saved, and a gesture undone at the end is not in it.
#include <functional>

#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "map/fill_pattern.h"
#include "map/line_style.h"
#include "map/map_clipboard.h"
#include "map/map_file.h"
#include "ui/map/map_document.h"
#include "ui/map/map_document_type.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_view.h"
#include "ui/map/map_window.h"
#include "ui/map/map_workspace.h"
#include "ui/map/palette_pane.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/bars.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"
#include "support/controls.h"
#include "support/batch_script.h"
#include "support/frame_fixture.h"

using namespace orva;
using namespace orva::mapwin;
using LS = map::LineStyle;
using FP = map::FillPattern;

namespace {

// The point is the centre of the on-screen area of one image pixel, so a click lands well inside
// that pixel and not on its edge when the view is zoomed in.
QPoint At(MapView* view, QPoint image) {
    return view->WidgetRect(QRect(image, QSize(1, 1))).center();
}

// The event itself names no button, since a move is not caused by one, while the held buttons go
// in the buttons argument. That argument makes the view see a drag and not a hover. sendEvent
// delivers before it returns, so the event can live on the stack.
void MoveTo(QWidget* w, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, buttons, {});
    QApplication::sendEvent(w, &move);
}

// A drag through the points, the button held from the first to the last.
void DragThrough(MapView* view, const std::vector<QPoint>& points) {
    // There must be at least one point, as front() and back() are taken unchecked. Each point is
    // converted just before it is sent, so a view that scrolls during the drag is still hit at the
    // intended image pixel.
    QTest::mousePress(view, Qt::LeftButton, {}, At(view, points.front()));
    for (size_t i = 1; i < points.size(); ++i) MoveTo(view, At(view, points[i]), Qt::LeftButton);
    QTest::mouseRelease(view, Qt::LeftButton, {}, At(view, points.back()));
}

// A first click comes before the double click, as with a real mouse, and the closing release makes
// sure that the button is not left down for the next gesture.
void DoubleClick(QWidget* w, QPoint at) {
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

// A file that cannot be opened gives the same empty result as an empty file, so two missing files
// would compare equal. Callers comparing maps must first check that one is not empty.
QByteArray Bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The helpers are public so that the lambdas in the gesture table can call them. They are not
// slots, because QtTest runs private slots as tests.
class PaintScriptTest : public QObject {
    Q_OBJECT
public:
    std::unique_ptr<orva::testing::FrameFixture> fx_;
    // Palette indices of the two colours newMap() adds. They are set again for each test, because
    // the test object outlives the fixture.
    int red_ = -1, blue_ = -1;

    shell::DocumentManager& docs() { return fx_->docs(); }
    shell::AppFrame& frame() { return fx_->frame(); }
    MapTools& tools() { return MapWorkspaceOf(docs())->Tools(); }
    // The window is looked up at each call, so it follows the active document when one is opened
    // or reopened. The result is null if the active window is not a map window, which newMap()
    // relies on to notice a failed dialog.
    MapWindow* window() { return dynamic_cast<MapWindow*>(docs().ActiveDocumentWindow()); }
    MapDocument* doc() { return docs().ActiveDocument()->contentAs<MapDocument>(); }
    MapView* view() { return window()->MainView(); }
    PalettePane* pane() { return window()->Palette(); }
    // Line styles and fill patterns are command ids as well, so the gestures pass values such as
    // LS::kSolid1 + 2 here just like tool commands.
    bool run(int id) { return frame().routeCommand(id); }
    QString path(const QString& name) const { return fx_->path(name); }

    void colour(int slot, int index) {
        // The slot has to be chosen before the click, which gives its colour to the active slot.
        // The row comes from RowOf because the order of the list can differ from the palette
        // indices.
        pane()->SetActiveSlot(slot);
        QListWidget* list = pane()->List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(pane()->RowOf(index))).center());
    }
    // Selects a rectangle with the select tool.
    void select(QPoint from, QPoint to) {
        // The select tool stays current afterwards. Gestures that go on to drag a selection or a
        // pasted bitmap depend on that.
        run(cmd::kToolSelect);
        DragThrough(view(), {from, to});
    }
    void rectangle(QPoint from, QPoint to, int line, int fill) {
        // Style, pattern, tool and both colours are set every time, so the result does not depend
        // on what an earlier step chose.
        run(LS::kSolid1);
        run(FP::kSolid);
        run(cmd::kToolRectangle);
        colour(kSlotLineColour, line);
        colour(kSlotFillColour, fill);
        DragThrough(view(), {from, to});
    }
    void type(const QString& text) {
        // The focus widget is asked for at each key, so typing follows the focus if it moves. Only
        // Latin-1 characters can be typed this way.
        for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }

    // The map made with the New Map dialog, with red and blue added in the palette pane.
    bool newMap() {
        // The New Map dialog is modal and the command does not return until it closes, so the
        // typing is queued beforehand and runs inside the dialog's own event loop.
        QTimer::singleShot(0, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return;
            auto* w = shell::FindControl<QLineEdit>(dialog, 1060);
            auto* h = shell::FindControl<QLineEdit>(dialog, 1061);
            // Selecting everything first makes the typed digits replace the dialog's existing
            // value instead of joining it. A 120 by 90 map holds every image point used in the
            // gestures, whose largest x is 110 and largest y 85.
            w->selectAll();
            QTest::keyClicks(w, "120");
            h->selectAll();
            QTest::keyClicks(h, "90");
            QTest::mouseClick(shell::FindControl<QPushButton>(dialog, 1), Qt::LeftButton);
        });
        run(cmd::kFileNewMap);
        if (!window()) return false;
        red_ = pane()->AddColour("Red", qRgb(255, 0, 0));
        blue_ = pane()->AddColour("Blue", qRgb(0, 0, 255));
        // Index 0 is refused too, since the blank-map check later counts pixels of value 0 as
        // unpainted.
        return red_ > 0 && blue_ > 0;
    }

    // File > Save As to file (an O3M) and File > Export Commands to script, through the dialogs.
    void saveAndExport(const QString& file, const QString& script) {
        shell::SetFileDialogHook([&](bool save, shell::FileDialogRequest&) -> std::optional<QString> {
            if (save) return file;
            return std::nullopt;
        });
        run(cmd::kFileSaveAs);
        shell::SetFileDialogHook([&](bool save, shell::FileDialogRequest&) -> std::optional<QString> {
            if (save) return script;
            return std::nullopt;
        });
        run(cmd::kFileExportCommands);
        // The hooks hold references to this call's arguments, so the last one must be removed
        // before returning.
        shell::SetFileDialogHook({});
    }

    // The gestures named in the operations files written beside the script, in order.
    QStringList gesturesBeside(const QString& script) {
        QStringList steps;
        const QFileInfo info(script);
        // For session.sh this matches session-*.draw. Sorting by name puts the files in order, and
        // a line "# Pen stroke" yields "Pen stroke". Without matching files the list is empty,
        // which differs from the steps of every gesture.
        const QStringList files =
            QDir(info.path()).entryList({info.completeBaseName() + "-*.draw"}, QDir::Files, QDir::Name);
        for (const QString& name : files)
            for (const QString& line : QString::fromUtf8(Bytes(info.path() + "/" + name)).split('\n'))
                if (line.startsWith("# ")) steps << line.mid(2);
        return steps;
    }

private slots:
    // QtTest calls this before each data row as well as each test function, so every gesture
    // starts in a new frame with no document left from the last one.
    void init() {
        fx_ = std::make_unique<orva::testing::FrameFixture>(
            [](shell::DocumentManager& m) { RegisterMapDocuments(m); });
        QVERIFY(fx_->valid());
        frame();
        tools().onBeep = [] {};
    }
    void cleanup() { fx_.reset(); }

    void gesturesMakeTheSameMapAgain_data();
    void gesturesMakeTheSameMapAgain();
    void revertStartsTheScriptFromTheFile();
};

namespace {

// One row of the test. The lambda gets the test object as its argument and keeps no state, so rows
// can run alone or in any order.
struct Gesture {
    const char* name;
    std::function<void(PaintScriptTest&)> act;
    QStringList steps;  // what the operations files name, in order
};

const std::vector<Gesture>& Gestures() {
    static const std::vector<Gesture> table{
        {"pen stroke",
         [](PaintScriptTest& t) {
             t.run(LS::kSolid1);
             t.run(cmd::kToolPen);
             t.colour(kSlotLineColour, t.red_);
             DragThrough(t.view(), {{10, 10}, {14, 12}, {30, 25}, {31, 60}, {5, 70}});
         },
         {"Pen stroke"}},
        {"brush stroke",
         [](PaintScriptTest& t) {
             t.run(LS::kSolid1 + 2);
             t.run(FP::kSolid + 3);
             t.run(cmd::kToolBrush);
             t.colour(kSlotFillColour, t.blue_);
             DragThrough(t.view(), {{20, 20}, {40, 28}, {41, 50}, {80, 10}});
         },
         {"Brush stroke"}},
        {"line, ellipse and polygon",
         [](PaintScriptTest& t) {
             t.run(LS::kSolid1 + 1);
             t.run(FP::kSolid);
             t.run(cmd::kToolLine);
             t.colour(kSlotLineColour, t.red_);
             DragThrough(t.view(), {{3, 80}, {110, 5}});
             t.run(cmd::kToolEllipse);
             t.colour(kSlotFillColour, t.blue_);
             DragThrough(t.view(), {{60, 45}, {85, 60}});
             t.run(cmd::kToolPolygon);
             // Three clicks place corners, and the double click at (8, 30) adds the last one and
             // ends the shape. All of this must come out as the single step "Polygon".
             for (QPoint p : {QPoint(5, 5), QPoint(40, 8), QPoint(30, 35)})
                 QTest::mouseClick(t.view(), Qt::LeftButton, {}, At(t.view(), p));
             DoubleClick(t.view(), At(t.view(), {8, 30}));
         },
         {"Line", "Ellipse", "Polygon"}},
        {"flood fill",
         [](PaintScriptTest& t) {
             // The rectangle ends at (60, 50), so the later click at (100, 80) is outside it and
             // fills the area around it.
             t.rectangle({10, 10}, {60, 50}, t.red_, t.blue_);
             t.run(cmd::kToolFloodFill);
             t.colour(kSlotFillColour, t.red_);
             QTest::mouseClick(t.view(), Qt::LeftButton, {}, At(t.view(), {100, 80}));
         },
         {"Rectangle", "Flood fill"}},
        {"text",
         [](PaintScriptTest& t) {
             t.run(cmd::kToolText);
             t.colour(kSlotTextColour, t.blue_);
             // Key events go to the focus widget, which needs an active window. A QVERIFY that
             // fails in here leaves only the lambda, so the caller has to check for failure
             // itself.
             t.frame().activateWindow();
             QVERIFY(QTest::qWaitForWindowActive(&t.frame()));
             QTest::mouseClick(t.view(), Qt::LeftButton, {}, At(t.view(), {12, 40}));
             QVERIFY(t.tools().SettingText());
             QCoreApplication::processEvents();  // the bars take their owner when idle
             t.view()->setFocus();
             t.type("Orva 7");
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             // Anything Return has posted is delivered before the font changes for the next line.
             QCoreApplication::sendPostedEvents();
             // The next line in a face as the font dialog gives it (by its style name), at 10
             // points, a size between whole pixels.
             const QFont font = QFontDatabase::font("DejaVu Sans", "Bold Oblique", 10);
             // QFontDatabase falls back to another face when the requested one is not installed,
             // so this stops the row early on such a machine. At 96 dpi, 10 points are 13.33
             // pixels.
             QCOMPARE(font.styleName(), QString("Bold Oblique"));
             t.tools().SetTextFont(font);
             t.type("Ab");
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             QCoreApplication::sendPostedEvents();
         },
         {"Text tool: Orva 7", "Text tool: Ab"}},
        {"mask",
         [](PaintScriptTest& t) {
             t.select({20, 20}, {70, 60});
             t.run(cmd::kMaskAdd);
             t.run(cmd::kMaskUse);
             // The rectangle reaches past the masked area, (20, 20) to (70, 60), on all four
             // sides. A replay that ignored the mask would therefore give different pixels.
             t.rectangle({5, 5}, {100, 80}, t.red_, t.blue_);
             t.run(cmd::kMaskUse);
         },
         {"Mask > Add to Mask", "Rectangle"}},
        {"paste",
         [](PaintScriptTest& t) {
             t.rectangle({10, 10}, {40, 30}, t.red_, t.blue_);
             t.select({8, 8}, {44, 34});
             t.run(cmd::kEditCopy);
             t.run(cmd::kEditPaste);
             // The drag only moves the floating bitmap and Escape puts it down, so the move adds
             // no step of its own after "Edit > Paste".
             DragThrough(t.view(), {{3, 3}, {40, 20}, {70, 50}});
             QTest::keyClick(t.view(), Qt::Key_Escape);
         },
         {"Rectangle", "Edit > Paste"}},
        {"paste dropped again to the mask",
         [](PaintScriptTest& t) {
             t.rectangle({10, 10}, {40, 30}, t.red_, t.blue_);
             t.select({8, 8}, {44, 34});
             t.run(cmd::kEditCopy);
             t.run(cmd::kEditPaste);
             DragThrough(t.view(), {{3, 3}, {60, 45}});
             // The floating bitmap goes down again, on the mask too.
             t.run(cmd::kPaintToMaskSet);
             QTest::keyClick(t.view(), Qt::Key_Escape);
             t.run(cmd::kPaintToMaskOff);
             // If the copy starts in the top left corner, the drag moves it by (57, 42). The
             // rectangle, 2 pixels inside the copy, then covers (59, 44) to (89, 64), and (70, 55)
             // lies within it.
             QVERIFY(t.doc()->Image().Masked(70, 55));
         },
         {"Rectangle", "Edit > Paste"}},
        {"selection moved",
         [](PaintScriptTest& t) {
             t.rectangle({10, 10}, {40, 30}, t.red_, t.blue_);
             t.select({8, 8}, {44, 34});
             // The drag starts at (20, 20), inside the selection, so it moves the contents and
             // does not select anew. The offset is (55, 40), which takes the rectangle to (65,
             // 50).
             DragThrough(t.view(), {{20, 20}, {50, 40}, {75, 60}});
             QTest::keyClick(t.view(), Qt::Key_Escape);
         },
         {"Rectangle", "Selection moved"}},
        {"palette",
         [](PaintScriptTest& t) {
             t.rectangle({10, 10}, {40, 30}, t.red_, t.blue_);
             // Palette edits are not named in the operations files, so the expected steps hold
             // only "Rectangle". The comparison of the saved bytes is what checks them.
             QVERIFY(t.pane()->RenameColour(t.red_, "Crimson"));
             QVERIFY(t.pane()->DeleteColour(t.pane()->AddColour("Spare", qRgb(1, 2, 3))));
             // Blue dragged above the background in the palette order: the pixels follow.
             t.pane()->SetPaletteOrder(true);
             QListWidget* list = t.pane()->List();
             const QPoint from = list->visualItemRect(list->item(t.pane()->RowOf(t.blue_))).center();
             const QRect top = list->visualItemRect(list->item(0));
             QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
             // A short first move lets the list recognise a drag before the pointer reaches its
             // target. The drop is 1 pixel below the top edge of the first row, so it counts as
             // above that item and not on it.
             MoveTo(list->viewport(), from - QPoint(0, 10), Qt::LeftButton);
             MoveTo(list->viewport(), top.topLeft() + QPoint(4, 1), Qt::LeftButton);
             QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, top.topLeft() + QPoint(4, 1));
             // Blue now has index 0, so blue_ no longer refers to it and must not be used after
             // this.
             QCOMPARE(*t.doc()->Image().Palette().GetName(0), std::string("Blue"));
         },
         {"Rectangle"}},
    };
    return table;
}

}  // namespace

void PaintScriptTest::gesturesMakeTheSameMapAgain_data() {
    QTest::addColumn<int>("row");
    // The column holds the row number because int needs no metatype registration, unlike Gesture.
    for (size_t i = 0; i < Gestures().size(); ++i) QTest::newRow(Gestures()[i].name) << int(i);
}

void PaintScriptTest::gesturesMakeTheSameMapAgain() {
    QFETCH(int, row);
    const Gesture& g = Gestures()[size_t(row)];
    QVERIFY(newMap());
    g.act(*this);
    // A failed check in the lambda returns from the lambda only. Without this the test would go on
    // with a half-made map.
    if (QTest::currentTestFailed()) return;
    map::MapImage& image = doc()->Image();
    // Masked pixels count as well as painted ones. A gesture that did nothing would otherwise
    // pass, since two blank maps are equal.
    int painted = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) painted += image.Pixel(x, y) != 0 || image.Masked(x, y);
    QVERIFY2(painted > 0, "the gesture left the map blank");
    // A last stroke, undone: it is not in the script.
    run(LS::kSolid1 + 4);
    run(cmd::kToolPen);
    DragThrough(view(), {{100, 10}, {60, 85}});
    // If the undone stroke were exported, an extra "Pen stroke" would follow the expected steps.
    run(cmd::kEditUndo);

    const QString saved = path("desk.o3m"), script = path("session.sh");
    saveAndExport(saved, script);
    QVERIFY(QFileInfo(script).isExecutable());
    const QString text = QString::fromUtf8(Bytes(script));
    QVERIFY2(!text.contains("not in the script"), qPrintable(text));
    // Consecutive gestures share one operations file.
    QCOMPARE(text.count("\"$ORVA_BATCH\" draw"), 1);
    QCOMPARE(gesturesBeside(script), g.steps);
    const QString fromScript = path("script.o3m");
    // DESK directs the replay to its own file, so that the comparison is not of the desktop's map
    // with itself. The returned text is empty on success and otherwise says what failed.
    const QString failed = orva::testing::RunExportedScript(text, script, {{"DESK", fromScript}});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY(!Bytes(saved).isEmpty());
    QVERIFY2(Bytes(fromScript) == Bytes(saved), "the script's map differs from the desktop's");
}

// Reopening the saved map throws its changes away: the script starts from the file again.
void PaintScriptTest::revertStartsTheScriptFromTheFile() {
    QVERIFY(newMap());
    rectangle({10, 10}, {40, 30}, red_, blue_);
    const QString saved = path("first.o3m"), script = path("again.sh");
    saveAndExport(saved, script);
    rectangle({50, 50}, {90, 80}, blue_, red_);
    QVERIFY(docs().OpenDocumentFile(saved, false));
    // The point (70, 65) is inside the second rectangle and outside the first, so 0 shows that the
    // unsaved change is gone.
    QCOMPARE(int(doc()->Image().Pixel(70, 65)), 0);
    const std::vector<const common::RecordedChange*> standing = doc()->Changes().Standing();
    // Only the opening of the file still stands. The new map and both rectangles have dropped out,
    // since the saved file already holds the first.
    QCOMPARE(standing.size(), size_t(1));
    QCOMPARE(QString::fromStdString(standing.front()->step), "File > Open " + saved);
}

// This creates the QApplication that the widgets need and runs the private slots. The moc output
// is included because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(PaintScriptTest)
#include "paint_script_qtest.moc"
