// The plotting dialogs and commands of a map window driven as a user would: grid lines, the
// bundled geography, line and text files, the projection command; each undone in one step and
// each dialog's choices back when it is opened again.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "common/settings.h"
#include "projection/projection.h"
#include "ui/plot/contour_dialog.h"
#include "ui/plot/geography_dialog.h"
#include "ui/plot/grid_lines_dialog.h"
#include "ui/plot/plot_commands.h"
#include "ui/plot/plot_context.h"
#include "ui/plot/projection_dialog.h"
#include "geo/wdb_choice.h"
#include "geo/wdb_file.h"
#include "map/line_style.h"
#include "map/map_image.h"
#include "ui/map/map_document.h"
#include "ui/map/map_document_type.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_window.h"
#include "ui/map/map_workspace.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"
#include "ui/shell/dialog_ids.h"
#include "support/frame_fixture.h"
#include "support/modal_driver.h"
#include "ui/data/data_document_type.h"
#include "ui/shell/help.h"

using namespace orva;
using namespace orva::geo::ui;

namespace {

// A 300 x 150 equirectangular map from 60°S to 60°N, 0.8° a pixel, with a red colour.
std::unique_ptr<map::MapImage> WorldMap(bool projection = true) {
    auto image = map::MapImage::Create(300, 150);
    image->Palette().SetRgb(0, "Background", 255, 255, 255);
    image->Palette().SetRgb(1, "Red", 255, 0, 0);
    // With `projection` false the map is returned bare, for the tests that start from a map on
    // which nothing can be plotted yet.
    if (projection) {
        // The size given to the projection repeats that of the image. 120 degrees of latitude over
        // 150 rows is 0.8 degrees a pixel, so the 300 columns span 240 degrees, from 120 W at the
        // left edge to 120 E at the right.
        auto p = geo::ProjectionCreate(
            geo::MakeProjectionParams(geo::PROJ_EQUIRECTANGULAR, 300, 150, 0, 60, -60, 0));
        if (!p || !image->AttachProjection(*p)) return nullptr;
    }
    return image;
}

// Counts by palette index, not by RGB: two entries of the same colour are told apart. Maps here
// start filled with index 0, so a count of 0 for index 1 means that nothing was painted in Red.
int CountColour(const map::MapImage& image, int colour) {
    int n = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) n += image.Pixel(x, y) == colour;
    return n;
}

// Stops at the first pixel of another index, so a line with a single gap does not count as drawn.
// The caller must pass a row inside the image.
bool RowAll(const map::MapImage& image, int y, int colour) {
    for (int x = 0; x < image.Width(); ++x)
        if (image.Pixel(x, y) != colour) return false;
    return true;
}

// The counterpart of RowAll for a meridian: the line must reach from the top row to the bottom one
// without a gap.
bool ColumnAll(const map::MapImage& image, int x, int colour) {
    for (int y = 0; y < image.Height(); ++y)
        if (image.Pixel(x, y) != colour) return false;
    return true;
}

}  // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after it, once per
// data row; a slot ending in _data only supplies the rows. The helpers above the slots all go
// through fx_, so they work only between those two. Controls are found by their numeric id with
// shell::FindControl, or by object name. A QVERIFY inside a helper or a lambda returns from that
// helper or lambda alone, and the test itself runs on with the failure recorded.
class PlotDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<orva::testing::FrameFixture> fx_;

    shell::DocumentManager& docs() { return fx_->docs(); }
    shell::AppFrame& frame() { return fx_->frame(); }
    // The workspace pointer is dereferenced at once, so this relies on init() having registered
    // the map documents with the manager.
    mapwin::MapWorkspace& maps() { return *mapwin::MapWorkspaceOf(docs()); }
    // The frame at its test size over the test's settings file.
    void makeFrame() { fx_->frame(QSize(1000, 700)); }
    // Looked up anew on each call, so doc() and image() follow whichever document is active. A
    // test that opens a second map must keep its own pointer to the first. They may be called only
    // while a map is the active document.
    mapwin::MapDocument* doc() { return docs().ActiveDocument()->contentAs<mapwin::MapDocument>(); }
    map::MapImage& image() { return doc()->Image(); }
    bool run(int id) { return frame().routeCommand(id); }
    // Pictures for the manual when ORVA_SCREENSHOT_DIR is set.
    void shot(QWidget* w, const QString& name) {
        const QString shots = qEnvironmentVariable("ORVA_SCREENSHOT_DIR");
        // save() does not create folders, so the directory named by the variable must exist. The
        // result is not checked: a picture that cannot be written does not fail a test.
        if (!shots.isEmpty()) w->grab().save(shots + "/" + name);
    }
    // Asks the frame for the command's state at this moment and keeps only its enabled bit, so it
    // must be called again after each step that may change the state.
    bool enabled(int id) {
        shell::CommandState s;
        frame().queryCommandState(id, s);
        return s.flags & shell::CommandState::kEnabled;
    }
    // The image is handed on to the document and the document to the manager, so neither is owned
    // by the test afterwards; reach them through doc() and image(). The window is activated
    // explicitly because the plot commands work on the active map.
    void openMap(bool projection = true) {
        auto content = std::make_unique<mapwin::MapDocument>(WorldMap(projection));
        QVERIFY(docs().NewDocument(shell::kDocTypeMap, std::move(content)));
        QVERIFY(maps().ActiveWindow());
        maps().ActiveWindow()->Activate();
    }
    // Returns the full path inside the fixture's directory. The file is flushed and closed when
    // `f` goes out of scope, before the caller can use the path. A file of the same name is
    // overwritten.
    QString writeFile(const QString& name, const QByteArray& text) {
        QFile f(fx_->path(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    }

private slots:
    void init() {
        // The callback puts the map type, the data type and the plot commands into the manager,
        // which the frame made below works with. Without the data type the CSV of stations could
        // not be opened as a document.
        fx_ = std::make_unique<orva::testing::FrameFixture>([](shell::DocumentManager& m) {
            mapwin::RegisterMapDocuments(m);
            m.registerType(std::make_unique<data::ui::DataDocumentType>());
            RegisterPlotCommands(m);
        });
        QVERIFY(fx_->valid());
        makeFrame();
    }
    // Runs after a failed test too, so documents, windows and dialogs of one test or data row do
    // not reach the next.
    void cleanup() { fx_.reset(); }

    void gridEvery30LandsOnTheProjectedRowsAndColumnsAndUndoesInOneStep() {
        openMap();
        QVERIFY(enabled(cmd::kPlotGridLines));
        QVERIFY(run(cmd::kPlotGridLines));
        GridLinesDialog* d = GridLinesDialog::Current(maps());
        QVERIFY(d);
        shell::FindControl<QCheckBox>(d, 1001)->setChecked(true);
        shell::FindControl<QCheckBox>(d, 1003)->setChecked(true);
        // Both interval fields are typed into as a user would. The Tab moves the focus on, which
        // ends the edit; the settings are compared only after that.
        for (int id : {1005, 1007}) {
            QLineEdit* e = shell::FindControl<QLineEdit>(d, id);
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, "30");
            QTest::keyClick(e, Qt::Key_Tab);
        }
        QCOMPARE(d->settings().latInt, 30.0);
        QCOMPARE(d->settings().lonInt, 30.0);
        auto* colour = shell::FindControl<QComboBox>(d, 294);
        colour->setCurrentIndex(colour->findText("Red"));
        // setCurrentIndex() from code does not emit activated(), which Qt keeps for a choice made
        // by the user. The signal is therefore sent by hand here and in the other tests, so that
        // the dialog takes the colour as picked.
        emit colour->activated(colour->currentIndex());
        shot(d, "grid-lines-dialog.png");
        QVERIFY(d->plot());
        shot(&frame(), "grid-lines-plotted.png");

        const geo::MapProjection& p = *image().GetProjection();
        // On this projection a row depends on the latitude alone, so longitude 0 serves to find
        // the row of each parallel, and latitude 0 below finds the column of each meridian.
        for (double lat : {-30.0, 0.0, 30.0}) {
            geo::PixelPoint px;
            QVERIFY(geo::ProjectionLatLonToPixel(p, {lat, 0}, px));
            QVERIFY2(RowAll(image(), px.y, 1), qPrintable(QString("parallel %1").arg(lat)));
        }
        for (double lon : {-90.0, -60.0, -30.0, 0.0, 30.0, 60.0, 90.0}) {
            geo::PixelPoint px;
            QVERIFY(geo::ProjectionLatLonToPixel(p, {0, lon}, px));
            QVERIFY2(ColumnAll(image(), px.x, 1), qPrintable(QString("meridian %1").arg(lon)));
        }
        // Full rows and columns are counted over the whole image, not just at the expected places,
        // so an extra line anywhere is noticed.
        int rows = 0, columns = 0;
        for (int y = 0; y < image().Height(); ++y) rows += RowAll(image(), y, 1);
        for (int x = 0; x < image().Width(); ++x) columns += ColumnAll(image(), x, 1);
        // Parallels -60 to 30 (60 lies on the top edge, outside the last pixel row's centre)
        // and meridians -120 to 90; nothing else is painted.
        QCOMPARE(rows, 4);
        // 240 degrees in steps of 30 give nine candidates from -120 to 120. The last falls at x =
        // 240 / 0.8 = 300, one past the last column 299, which leaves eight.
        QCOMPARE(columns, 8);
        // Each crossing belongs to a row and a column and must be taken off once: 4 * 300 + 8 *
        // 150 - 4 * 8 = 2368 pixels. An equal count proves that no stray pixel was painted besides
        // the lines.
        QCOMPARE(CountColour(image(), 1), rows * 300 + columns * 150 - rows * columns);
        QVERIFY(docs().ActiveDocument()->changeCount() > 0);

        QVERIFY(run(cmd::kEditUndo));
        // A single Undo removes parallels and meridians together, so the whole plot is one step
        // and not one per line.
        QCOMPARE(CountColour(image(), 1), 0);
    }

    // File > New > Map goes on to Set Map Projection; the plot on that map is undone and
    // redone from the Edit menu like one on a map opened from a file.
    void plotOnANewMapIsUndoneAndRedone() {
        // The command run further down blocks in a modal dialog. The timer is set first and fires
        // inside that dialog's own event loop, which is the one place where the test can fill it
        // in.
        QTimer::singleShot(0, [this] {
            QWidget* d = QApplication::activeModalWidget();
            QVERIFY(d);
            for (auto [id, value] : {std::pair{1060, "1000"}, std::pair{1061, "500"}}) {
                QLineEdit* e = shell::FindControl<QLineEdit>(d, id);
                e->setFocus();
                e->selectAll();
                QTest::keyClicks(e, value);
                QTest::keyClick(e, Qt::Key_Tab);
            }
            // Every button says what it does: no two bear the same label.
            QStringList labels;
            for (QPushButton* b : d->findChildren<QPushButton*>()) labels << b->text();
            // The button is clicked before the labels are compared, and the labels are gathered
            // before the click. A failing QCOMPARE returns from the lambda, and if it came first
            // the dialog would stay open and the command would never return.
            QTest::mouseClick(shell::FindControl<QPushButton>(d, 1), Qt::LeftButton);
            QCOMPARE(labels.removeDuplicates(), 0);
        });
        // Set Map Projection follows the new map on its own.
        auto* poll = new QTimer(this);
        // The first dialog may still be up when this fires, so the cast fails and the timer simply
        // tries again 10 ms later. Once the projection dialog is found the timer is given up with
        // deleteLater(), because it is still emitting its signal at that point.
        connect(poll, &QTimer::timeout, [poll] {
            auto* p = qobject_cast<ProjectionDialog*>(QApplication::activeModalWidget());
            if (!p) return;
            poll->deleteLater();
            auto* choice = shell::FindControl<QComboBox>(p, 1080);
            choice->setCurrentIndex(choice->findText("Equirectangular"));
            emit choice->activated(choice->currentIndex());
            QLineEdit* top = shell::FindControl<QLineEdit>(p, 1075);
            top->setFocus();
            top->selectAll();
            // Both latitudes stay just short of the poles, 179.8 degrees apart in all.
            QTest::keyClicks(top, "89.9");
            QTest::keyClick(top, Qt::Key_Tab);
            QLineEdit* bottom = shell::FindControl<QLineEdit>(p, 1078);
            bottom->setFocus();
            bottom->selectAll();
            QTest::keyClicks(bottom, "-89.9");
            QTest::keyClick(bottom, Qt::Key_Tab);
            QTest::keyClick(p, Qt::Key_Return);
            // If Return did not close the dialog, because a value was refused for instance, it is
            // rejected here. The command can then return and the test fails at the check for a
            // projection instead of hanging.
            if (p->isVisible()) p->reject();
        });
        poll->start(10);
        // Returns only when both dialogs have been dealt with by the two timers above, so the
        // checks that follow see the finished map.
        QVERIFY(run(cmd::kFileNewMap));
        QVERIFY(maps().ActiveWindow());
        QVERIFY(image().GetProjection());
        // Setting the projection as part of making the map leaves nothing to undo, so the step
        // found after the plot can only be the plot's own.
        QVERIFY(!enabled(cmd::kEditUndo));
        QVERIFY(run(cmd::kPlotGridLines));
        GridLinesDialog* d = GridLinesDialog::Current(maps());
        QVERIFY(d);
        shell::FindControl<QCheckBox>(d, 1001)->setChecked(true);
        shell::FindControl<QCheckBox>(d, 1003)->setChecked(true);
        auto* colour = shell::FindControl<QComboBox>(d, 294);
        // A new map holds only its background: the colour to plot with is added to it.
        image().Palette().SetRgb(1, "Red", 255, 0, 0);
        // The entry was written straight into the palette, without the dialog taking part, so the
        // list is refilled first. Otherwise findText() could return -1, which clears the selection
        // instead of choosing Red.
        static_cast<MapColourList*>(colour)->reload();
        colour->setCurrentIndex(colour->findText("Red"));
        emit colour->activated(colour->currentIndex());
        // QImage shares its pixels between copies. copy() takes a separate set, so `before` and
        // `after` cannot change along with the map, however the plot writes to it.
        const QImage before = image().Image().copy();
        QVERIFY(d->plot());
        const QImage after = image().Image().copy();
        QVERIFY(after != before);
        QVERIFY(enabled(cmd::kEditUndo));
        QVERIFY(run(cmd::kEditUndo));
        QVERIFY(image().Image() == before);
        // Undo has to remain enabled after it was used, since the same command is also the redo:
        // the first call returns to `before`, the second to `after`.
        QVERIFY(enabled(cmd::kEditUndo));
        QVERIFY(run(cmd::kEditUndo));
        QVERIFY(image().Image() == after);
    }

    // The frame coming back to the front (after the plot dialog, or a click on its menu bar)
    // tells every map window it is active again; only the current one may take the drawing
    // target, or the plot on it loses its undo to the map opened last.
    void aPlotStaysUndoableWhenTheFrameIsActivatedAgain() {
        openMap();
        mapwin::MapWindow* first = maps().ActiveWindow();
        openMap();
        QVERIFY(maps().ActiveWindow() != first);
        // The map opened last is the active one, so the first is brought back through the MDI
        // area. This leaves a window that was opened later but is not current, which is the
        // situation the test needs.
        frame().mdiArea()->setActiveSubWindow(docs().subWindowOf(first));
        QCOMPARE(maps().ActiveWindow(), first);
        // Kept as a pointer because doc() would quietly look at the other map if the wrong window
        // became active. The check after the return to the frame compares the two.
        mapwin::MapDocument* plotted = doc();
        QVERIFY(run(cmd::kPlotGridLines));
        GridLinesDialog* d = GridLinesDialog::Current(maps());
        QVERIFY(d);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        shell::FindControl<QCheckBox>(d, 1001)->setChecked(true);
        auto* colour = shell::FindControl<QComboBox>(d, 294);
        colour->setCurrentIndex(colour->findText("Red"));
        emit colour->activated(colour->currentIndex());
        // Clicked as a button instead of calling plot(), so that the dialog is the active window
        // while it plots, as in real use.
        QTest::mouseClick(shell::FindControl<QPushButton>(d, 1), Qt::LeftButton);
        QVERIFY(CountColour(plotted->Image(), 1) > 0);
        // Back to the frame, as a click on its title or menu bar does.
        frame().activateWindow();
        // The window system activates windows asynchronously, so the test waits for the change
        // instead of reading it once.
        QTRY_COMPARE(QApplication::activeWindow(), &frame());
        QCOMPARE(maps().ActiveWindow(), first);
        QCOMPARE(doc(), plotted);
        QVERIFY(enabled(cmd::kEditUndo));
        // The shortcut is sent to the frame, so Undo takes the same way as for a user. The red
        // pixels are then counted on the map that was plotted on, whichever map is active.
        QTest::keyClick(&frame(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(CountColour(plotted->Image(), 1), 0);
    }

    // A plot dialog follows the active map window whichever window is active: its caption keeps
    // naming the map and Plot stays as it was while its own colour, file or help window is up,
    // after a click on the map window's title bar, and through Set Map Projection, which on a
    // map without one makes Plot ready.
    void aPlotDialogKeepsItsMapWhileTheUserWorksElsewhere_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("trigger");
        // Two commands with three triggers each give six rows, named like "grid lines, help". The
        // two rows added below use the colour list and the Load button of the contour dialog, so
        // they have no counterpart for grid lines.
        for (auto [command, name] : {std::pair{cmd::kPlotGridLines, "grid lines"},
                                     std::pair{cmd::kPlotContours, "contours"}})
            for (const char* trigger : {"help", "title bar", "projection"})
                QTest::addRow("%s, %s", name, trigger) << command << QString(trigger);
        QTest::addRow("contours, colour") << int(cmd::kPlotContours) << QStringLiteral("colour");
        QTest::addRow("contours, file") << int(cmd::kPlotContours) << QStringLiteral("file");
    }
    void aPlotDialogKeepsItsMapWhileTheUserWorksElsewhere() {
        QFETCH(int, command);
        QFETCH(QString, trigger);
        // Just the "projection" rows start from a map without a projection. There Plot must be
        // disabled at first and become ready at the end; in the other rows it is enabled
        // throughout.
        const bool projection = trigger != "projection";
        // Stations for the contours: every 10 degrees, the value is the longitude.
        QByteArray csv = "LATITUDE,LONGITUDE,TEMP\r\n";
        // 11 latitudes by 21 longitudes make 231 stations. arg() replaces every %2 at once, so the
        // longitude is written both as the position and as the value.
        for (int lat = -50; lat <= 50; lat += 10)
            for (int lon = -100; lon <= 100; lon += 10)
                csv += QStringLiteral("%1,%2,%2\r\n").arg(lat).arg(lon).toUtf8();
        {
            // The answer is arranged before the file is opened: button 1 of the dialog 7343, which
            // comes up during the call. The block ends the driver's life here, so it cannot meddle
            // with the dialogs opened by the triggers below.
            data::ui::testing::ModalDriver driver;
            driver.press("7343", 1);
            QVERIFY(docs().OpenDocumentFile(writeFile("stations.csv", csv), false, nullptr));
        }
        // Opened after the stations, so that the map and not the data document is active when its
        // title is read and the plot command is run.
        openMap(projection);
        const QString map = docs().ActiveDocument()->title();
        QVERIFY(run(command));
        QDialog* d = command == cmd::kPlotGridLines ? static_cast<QDialog*>(GridLinesDialog::Current(maps()))
                                                    : static_cast<QDialog*>(ContourDialog::Current(maps()));
        QVERIFY(d);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        // The Plot button bears the id 1 in the grid dialog but 1041 in the contour dialog.
        QPushButton* plot = shell::FindControl<QPushButton>(d, command == cmd::kPlotGridLines ? 1 : 1041);
        QVERIFY(plot);
        // Contours need a value field and levels before Plot can be ready. From 0 to 50 by 25
        // gives three levels, and the colour trigger later needs the colours that come with them.
        // Grid lines need no such preparation.
        if (command == cmd::kPlotContours) {
            auto* field = shell::FindControl<QComboBox>(d, 1026);
            field->setCurrentIndex(field->findText("TEMP"));
            emit field->activated(field->currentIndex());
            for (auto [id, value] : {std::pair{1011, "0"}, std::pair{1012, "50"}, std::pair{1013, "25"}}) {
                QLineEdit* e = shell::FindControl<QLineEdit>(d, id);
                e->setFocus();
                e->selectAll();
                QTest::keyClicks(e, value);
            }
            QTest::mouseClick(shell::FindControl<QPushButton>(d, 1016), Qt::LeftButton);
        }
        const QString title = d->windowTitle();
        QVERIFY2(title.endsWith(" [" + map + "]"), qPrintable(title));
        QCOMPARE(plot->isEnabled(), projection);
        if (!projection) QVERIFY2(plot->toolTip().contains("no projection"), qPrintable(plot->toolTip()));
        // Compares with the state recorded before the trigger. In the "projection" rows "kept"
        // therefore means that Plot is still disabled while Set Map Projection is up.
        const auto kept = [&] { return d->windowTitle() == title && plot->isEnabled() == projection; };

        // Starts as false and is set while the other window is in front. If a callback never runs,
        // the check after the branches fails instead of passing unnoticed.
        bool keptElsewhere = false;
        if (trigger == "help") {
            // A user's key press goes to the widget with the focus, so F1 is sent there; the
            // dialog itself takes it if none of its controls has the focus.
            QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_F1);
            QWidget* help = shell::HelpWindowIfOpen();
            QVERIFY(help);
            QVERIFY(QTest::qWaitForWindowActive(help));
            keptElsewhere = kept();
            help->close();
        } else if (trigger == "title bar") {
            QMdiSubWindow* sub = docs().subWindowOf(maps().ActiveWindow());
            frame().activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &frame());
            // The click must hit the title bar of the map's subwindow and not the map. The style
            // gives the bar's height, and half of it with half the width is a point in the middle
            // of the bar.
            const int bar = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
            QTest::mouseClick(sub, Qt::LeftButton, {}, QPoint(sub->width() / 2, bar / 2));
            QCOMPARE(frame().mdiArea()->activeSubWindow(), sub);
            keptElsewhere = kept();
        } else if (trigger == "file") {
            data::ui::testing::ModalDriver driver;
            driver.then("OpenFileDialog", [&](QDialog& files) {
                // Also requires the file dialog to be the active window. Without that the plot
                // dialog might still be active and the comparison would prove nothing. The dialog
                // is then rejected, so no setup is loaded.
                keptElsewhere = QApplication::activeWindow() == &files && kept();
                files.reject();
            });
            QTest::mouseClick(d->findChild<QPushButton*>("loadButton"), Qt::LeftButton);
            QTRY_VERIFY(driver.done());
        } else if (trigger == "colour") {
            data::ui::testing::ModalDriver driver;
            driver.then("7360", [&](QDialog& editor) {
                keptElsewhere = QApplication::activeWindow() == &editor && kept();
                editor.reject();
            });
            auto* colours = shell::FindControl<QListWidget>(d, 1001);
            QVERIFY(colours && colours->count() > 0);
            // A colour is selected first, so that the edit button has one to open; the editor is
            // rejected afterwards and the colour stays as it was.
            colours->setCurrentRow(0);
            QTest::mouseClick(d->findChild<QToolButton*>("editColour"), Qt::LeftButton);
            QTRY_VERIFY(driver.done());
        } else {
            data::ui::testing::ModalDriver driver;
            // The state is recorded before the projection is chosen, as Plot may become ready once
            // the dialog is accepted by button 1.
            driver.then("MAPDLG_SETPROJECTION", [&](QDialog& p) {
                keptElsewhere = QApplication::activeWindow() == &p && kept();
                auto* choice = shell::FindControl<QComboBox>(&p, 1080);
                choice->setCurrentIndex(choice->findText("Mercator"));
                emit choice->activated(choice->currentIndex());
                data::ui::testing::ModalDriver::Click(p, 1);
            });
            QVERIFY(run(cmd::kPlotSetProjection));
            QVERIFY(driver.done());
            QVERIFY(image().GetProjection());
        }
        QVERIFY2(keptElsewhere, qPrintable(d->windowTitle()));
        // Back: the same map, and Plot ready now that the map has a projection.
        QCOMPARE(d->windowTitle(), title);
        // Holds for all rows: Plot either stayed enabled or, in the "projection" rows, has just
        // become so without the dialog being opened again.
        QVERIFY(plot->isEnabled());
        QVERIFY(plot->toolTip().isEmpty());
    }

    // A first plot must show: the colour lists start at the first colour that differs from
    // the background, not at the background or another entry of its colour; a colour the user
    // picks stays, even the background.
    void colourListsStartAtTheFirstColourThatShows_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("list");
        QTest::newRow("grid lines") << int(cmd::kPlotGridLines) << 294;
        QTest::newRow("geography") << int(cmd::kPlotGeography) << 307;
    }
    void colourListsStartAtTheFirstColourThatShows() {
        QFETCH(int, command);
        QFETCH(int, list);
        auto image = WorldMap();
        QVERIFY(image);
        // Index 1 now looks exactly like index 0. A list that merely skipped the background's
        // index would start at "Paper", and a plot in it would not be seen.
        image->Palette().SetRgb(1, "Paper", 255, 255, 255);  // the background's colour again
        image->Palette().SetRgb(2, "Ink", 20, 20, 20);
        QVERIFY(docs().NewDocument(shell::kDocTypeMap, std::make_unique<mapwin::MapDocument>(std::move(image))));
        maps().ActiveWindow()->Activate();
        QVERIFY(run(command));
        QDialog* d = command == cmd::kPlotGridLines ? static_cast<QDialog*>(GridLinesDialog::Current(maps()))
                                                    : static_cast<QDialog*>(GeographyDialog::Current(maps()));
        QVERIFY(d);
        auto* colour = static_cast<MapColourList*>(shell::FindControl<QComboBox>(d, list));
        QVERIFY(colour);
        // "Paper" is white like the background: "Ink" is the first colour that would show.
        QCOMPARE(colour->currentText(), QString("Ink"));
        // colour() gives the palette index, here 2, and not the row in the list.
        QCOMPARE(colour->colour(), 2);
        colour->setFocus();
        const int background = colour->findText("Background");
        QVERIFY(background >= 0);
        colour->setCurrentIndex(background);
        emit colour->activated(background);
        // Refilling the list must not apply the starting rule again: activated() marked the
        // background as the user's own pick, so index 0 has to survive the reload.
        colour->reload();
        QCOMPARE(colour->colour(), 0);
        QCOMPARE(colour->currentText(), QString("Background"));
    }

    // A map of nothing but its background (a new map) is offered black: the plot adds it to
    // the map's palette, its undo takes it out again and the redo brings it back.
    void aMapWithOnlyItsBackgroundIsOfferedBlack() {
        auto world = WorldMap();
        QVERIFY(world);
        QVERIFY(world->Palette().ClearEntry(1));  // the background alone
        QVERIFY(docs().NewDocument(shell::kDocTypeMap, std::make_unique<mapwin::MapDocument>(std::move(world))));
        maps().ActiveWindow()->Activate();
        QVERIFY(run(cmd::kPlotGridLines));
        GridLinesDialog* d = GridLinesDialog::Current(maps());
        QVERIFY(d);
        auto* colour = static_cast<MapColourList*>(shell::FindControl<QComboBox>(d, 294));
        QCOMPARE(colour->currentText(), QString("Black (added to the map)"));
        shell::FindControl<QCheckBox>(d, 1001)->setChecked(true);
        QTest::mouseClick(shell::FindControl<QPushButton>(d, 1), Qt::LeftButton);
        const map::DocPalette& palette = image().Palette();
        int black = -1;
        // The plot picks the free entry itself, so the test finds it by name. The search begins at
        // 1 because 0 is the background.
        for (int i = 1; i < 256; ++i)
            if (palette.GetName(i) && *palette.GetName(i) == "Black") black = i;
        QVERIFY(black > 0);
        QCOMPARE(palette.GetColour(black), 0u);
        QVERIFY(palette.GetCount(black) > 0);
        // The palette keeps a count of the pixels of each entry. It must agree with the pixels
        // found in the image after the plot, and again after the redo below.
        QCOMPARE(CountColour(image(), black), palette.GetCount(black));
        QCOMPARE(colour->currentText(), QString("Black"));
        QVERIFY(run(cmd::kEditUndo));
        // `palette` refers to the map's own palette, so it shows the state after the undo. The
        // entry must be free again and not merely unused, and the list goes back to its offer to
        // add black.
        QVERIFY(palette.IsFree(black));
        QCOMPARE(colour->currentText(), QString("Black (added to the map)"));
        QVERIFY(run(cmd::kEditUndo));  // redo
        // GetName() gives null for an entry without a name. The test covers that case with an
        // empty string, so a failed redo shows up as a difference and not as a crash.
        QCOMPARE(palette.GetName(black) ? *palette.GetName(black) : std::string(), std::string("Black"));
        QCOMPARE(CountColour(image(), black), palette.GetCount(black));
    }

    // The three plot dialogs close with a button of the same name.
    void everyPlotDialogClosesWithClose() {
        openMap();
        // The dialogs are not modal: each command returns while its dialog stays open, so all
        // three are up together before the first is closed.
        for (int id : {cmd::kPlotGridLines, cmd::kPlotGeography, cmd::kPlotContours}) QVERIFY(run(id));
        const QList<QDialog*> dialogs = {GridLinesDialog::Current(maps()), GeographyDialog::Current(maps()),
                                         ContourDialog::Current(maps())};
        for (QDialog* d : dialogs) {
            QVERIFY(d);
            auto* close = shell::FindControl<QPushButton>(d, 2);
            QVERIFY2(close, qPrintable(d->objectName()));
            QCOMPARE(close->text(), QString("Close"));
            QTest::mouseClick(close, Qt::LeftButton);
            QVERIFY(!d->isVisible());
        }
    }

    // With no map left the caption says so and Plot's tooltip says why it is disabled.
    void withoutAMapTheCaptionAndPlotSaySo() {
        openMap();
        QVERIFY(run(cmd::kPlotGridLines));
        GridLinesDialog* d = GridLinesDialog::Current(maps());
        QVERIFY(d);
        auto* plot = shell::FindControl<QPushButton>(d, 1);
        QVERIFY(plot->isEnabled());
        QVERIFY(plot->toolTip().isEmpty());
        QVERIFY(!d->windowTitle().contains("No Map"));
        docs().CloseDocument(docs().ActiveDocument());
        // Lets the events posted by closing the document be delivered before the caption and the
        // button are read.
        QCoreApplication::processEvents();
        QVERIFY(!maps().ActiveWindow());
        QVERIFY2(d->windowTitle().endsWith("[No Map]"), qPrintable(d->windowTitle()));
        QVERIFY(!plot->isEnabled());
        QVERIFY2(plot->toolTip().contains("No map is open"), qPrintable(plot->toolTip()));
    }

    // Each plot dialog's caption names the active map, while the dialog is active and while
    // another window is (it still plots on that map), and says [No Map] once no map is open.
    void captionsFollowActivationAndTheMap_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("caption");
        QTest::newRow("grid lines") << cmd::kPlotGridLines << "Plot Grid Lines";
        QTest::newRow("geography") << cmd::kPlotGeography << "Plot Geography";
        QTest::newRow("contours") << cmd::kPlotContours << "Plot Contours";
    }
    void captionsFollowActivationAndTheMap() {
        QFETCH(int, command);
        QFETCH(QString, caption);
        openMap();
        const QString title = docs().ActiveDocument()->title();
        QVERIFY(!title.isEmpty());
        QVERIFY(run(command));
        QWidget* d = QApplication::activeWindow();
        // Each row opens one dialog, so at most one of the three is visible and it replaces the
        // active window taken as a start. The check below rejects the case where none was found
        // and the frame is left.
        for (QWidget* w : {static_cast<QWidget*>(GridLinesDialog::Current(maps())),
                           static_cast<QWidget*>(GeographyDialog::Current(maps())),
                           static_cast<QWidget*>(ContourDialog::Current(maps()))})
            if (w && w->isVisible()) d = w;
        QVERIFY(d && d != &frame());
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        QCOMPARE(d->windowTitle(), caption + " [" + title + "]");
        frame().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &frame());
        QCOMPARE(d->windowTitle(), caption + " [" + title + "]");
        docs().CloseDocument(docs().ActiveDocument());
        QCoreApplication::processEvents();
        QCOMPARE(d->windowTitle(), caption + " [No Map]");
    }

    // A plot dialog's own letters reach its controls, also where the frame's menus have the
    // same letter (Options, Edit, Tools): no frame menu opens while the dialog is in use.
    void aPlotDialogsLettersAreItsOwn_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("target");
        QTest::newRow("grid lines One at, not Options") << cmd::kPlotGridLines << int(Qt::Key_O)
                                                        << "oneLatitudeCheck";
        QTest::newRow("grid lines Every, not Edit") << cmd::kPlotGridLines << int(Qt::Key_E)
                                                    << "everyLatitudeCheck";
        QTest::newRow("contours To, not Tools") << cmd::kPlotContours << int(Qt::Key_T) << "seriesToEdit";
    }
    void aPlotDialogsLettersAreItsOwn() {
        QFETCH(int, command);
        QFETCH(int, key);
        QFETCH(QString, target);
        openMap();
        QVERIFY(run(command));
        QDialog* d = command == cmd::kPlotContours ? static_cast<QDialog*>(ContourDialog::Current(maps()))
                                                   : static_cast<QDialog*>(GridLinesDialog::Current(maps()));
        QVERIFY(d);
        auto* want = d->findChild<QWidget*>(target);
        QVERIFY(want);
        // The control's page in front, as the user would have it.
        for (QTabWidget* tabs : d->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(want)) tabs->setCurrentIndex(i);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        // The keys start from the dialog's first list.
        auto* focus = d->findChild<QComboBox*>();
        // The starting control must differ from the target, or the focus would be right before any
        // key was pressed.
        QVERIFY(focus && focus != want);
        focus->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focus);
        // Pressed again and again, as a letter shared with the frame would take turns.
        for (int press = 0; press < 3; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
            // An open menu is closed before the check fails, so that it does not go on holding the
            // mouse and keyboard. The pointer is still set after close(), so the check can tell
            // that there was one.
            QWidget* popup = QApplication::activePopupWidget();
            if (popup) popup->close();
            QVERIFY2(!popup, "a frame menu opened");
            QTRY_COMPARE(QApplication::focusWidget(), want);
            QCOMPARE(QApplication::activeWindow(), d);
        }
    }

    void gridChoicesComeBackWhenTheDialogIsOpenedAgain() {
        openMap();
        run(cmd::kPlotGridLines);
        GridLinesDialog* d = GridLinesDialog::Current(maps());
        shell::FindControl<QCheckBox>(d, 1000)->setChecked(true);
        shell::FindControl<QCheckBox>(d, 1001)->setChecked(false);
        QLineEdit* lat = shell::FindControl<QLineEdit>(d, 1004);
        lat->setFocus();
        lat->selectAll();
        QTest::keyClicks(lat, "-45.5");
        QTest::keyClick(lat, Qt::Key_Tab);
        d->close();
        // Closing only schedules the dialog's deletion. The posted event is delivered at once
        // here; otherwise the old dialog would still be found, and the choices would seem to come
        // back without having been stored.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!GridLinesDialog::Current(maps()));

        run(cmd::kPlotGridLines);
        d = GridLinesDialog::Current(maps());
        QVERIFY(shell::FindControl<QCheckBox>(d, 1000)->isChecked());
        QVERIFY(!shell::FindControl<QCheckBox>(d, 1001)->isChecked());
        QCOMPARE(d->settings().lat, -45.5);
    }

    void dialogsOpenWhenTheProgramEndsKeepTheirChoices() {
        // Without a bundled database the geography half is left out, and the test still covers the
        // grid dialog.
        const bool geography = !geo::WdbDefaultDatabase().empty();
        openMap();
        run(cmd::kPlotGridLines);
        GridLinesDialog* grid = GridLinesDialog::Current(maps());
        QVERIFY(grid);
        QLineEdit* lat = shell::FindControl<QLineEdit>(grid, 1004);
        lat->setFocus();
        lat->selectAll();
        QTest::keyClicks(lat, "-12.5");
        QTest::keyClick(lat, Qt::Key_Tab);
        shell::FindControl<QCheckBox>(grid, 1000)->setChecked(true);
        if (geography) {
            run(cmd::kPlotGeography);
            GeographyDialog* g = GeographyDialog::Current(maps());
            QVERIFY(g);
            // Ticks category 322 and clears all the others, so the state checked later, 322 on and
            // 321 off, is set by the test and does not depend on defaults.
            for (QCheckBox* b : g->findChildren<QCheckBox*>()) b->setChecked(shell::ResourceIdOf(b) == 322);
        }
        // The frame goes with both dialogs still open, and the dialogs with it.
        const QPointer<GridLinesDialog> openGrid = grid;
        const QPointer<GeographyDialog> openGeography = GeographyDialog::Current(maps());
        QCOMPARE(bool(openGeography), geography);
        // No dialog is closed by the user here, so the choices must be stored while the frame is
        // being taken down. The new frame reads them from the same settings file.
        fx_->dropFrame();
        QVERIFY(!openGrid);
        QVERIFY(!openGeography);
        makeFrame();
        openMap();
        run(cmd::kPlotGridLines);
        grid = GridLinesDialog::Current(maps());
        QCOMPARE(grid->settings().lat, -12.5);
        QVERIFY(shell::FindControl<QCheckBox>(grid, 1000)->isChecked());
        if (geography) {
            run(cmd::kPlotGeography);
            GeographyDialog* g = GeographyDialog::Current(maps());
            QVERIFY(shell::FindControl<QCheckBox>(g, 322)->isChecked());
            QVERIFY(!shell::FindControl<QCheckBox>(g, 321)->isChecked());
        }
    }

    void aLatitudeOutOfRangeIsRefused() {
        openMap();
        run(cmd::kPlotGridLines);
        GridLinesDialog* d = GridLinesDialog::Current(maps());
        const double before = d->settings().lat;
        QLineEdit* lat = shell::FindControl<QLineEdit>(d, 1004);
        lat->setFocus();
        lat->selectAll();
        QTest::keyClicks(lat, "90");  // at most 90 - r
        QTest::keyClick(lat, Qt::Key_Tab);
        // The refused text must not reach the settings: they keep the value from before the edit,
        // not 90 and not a value cut to the limit.
        QCOMPARE(d->settings().lat, before);
    }

    void geographyFromTheBundledDatabaseWithOneCategory() {
        const std::string database = geo::WdbDefaultDatabase();
        if (database.empty()) QSKIP("world-low.wdb was not built (no GSHHS data on this machine)");
        openMap();
        run(cmd::kPlotGeography);
        GeographyDialog* d = GeographyDialog::Current(maps());
        QVERIFY(d);
        d->activateWindow();
        // The automatic choice comes first and is the default: 0.8° a pixel takes the crude world.
        auto* choices = d->findChild<QComboBox*>("databaseChoice");
        QVERIFY(choices);
        QCOMPARE(choices->currentIndex(), 0);
        QCOMPARE(choices->itemText(0), QString("Automatic (by the map's scale)"));
        QVERIFY(d->automatic());
        const std::string automatic = geo::WdbResolveName("world-crude");
        QCOMPARE(d->databasePath(), automatic);
        QVERIFY2(shell::FindControl<QLabel>(d, 271)->text().startsWith("world-crude.wdb (automatic"),
                 qPrintable(shell::FindControl<QLabel>(d, 271)->text()));
        QVERIFY(d->availableLayers() != 0);
        auto* coasts = shell::FindControl<QCheckBox>(d, 321);
        QVERIFY(coasts);
        QVERIFY(coasts->isEnabled());
        // Leaves the coasts as the single category, so the red pixels counted below are coastline
        // and nothing else.
        for (QCheckBox* b : d->findChildren<QCheckBox*>()) b->setChecked(b == coasts);
        auto* colour = shell::FindControl<QComboBox>(d, 307);
        colour->setCurrentIndex(colour->findText("Red"));
        emit colour->activated(colour->currentIndex());
        shot(d, "geography-dialog.png");
        QVERIFY(d->plot());
        shot(&frame(), "geography-plotted.png");
        const int coast = CountColour(image(), 1);
        // The map has 300 * 150 = 45000 pixels, so 500 is a little over one percent: enough to
        // tell a real coastline from a few stray marks, without tying the test to the exact data.
        QVERIFY2(coast > 500, qPrintable(QString::number(coast)));
        QVERIFY(run(cmd::kEditUndo));
        QCOMPARE(CountColour(image(), 1), 0);

        // A file that is no database is refused and the bundled one stays.
        int warned = 0;
        shell::SetMessageDialogHook([&](int, const QString&) {
            ++warned;
            return shell::kIdOk;
        });
        QVERIFY(!d->chooseDatabase(writeFile("bad.wdb", "not a database")));
        // The first hook holds a reference to the local `warned`, so it is replaced by one without
        // captures as soon as the count has been made.
        shell::SetMessageDialogHook([](int, const QString&) { return shell::kIdOk; });
        QCOMPARE(warned, 1);
        QCOMPARE(d->databasePath(), automatic);
        QVERIFY(d->automatic());

        d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run(cmd::kPlotGeography);
        d = GeographyDialog::Current(maps());
        QVERIFY(shell::FindControl<QCheckBox>(d, 321)->isChecked());
        QVERIFY(!shell::FindControl<QCheckBox>(d, 322)->isChecked());
    }

    // A database picked from the list with the keyboard is kept (also when the dialog opens again)
    // until Automatic is picked again; Automatic follows the map: Norway at 1 km a pixel takes
    // the intermediate world.
    void geographyDatabaseByHandOrByTheScale() {
        // A name that comes back unchanged is taken as a database that was not found, and the test
        // is skipped.
        if (geo::WdbResolveName("world-intermediate") == "world-intermediate")
            QSKIP("the world databases were not built (no GSHHS data on this machine)");
        openMap();
        run(cmd::kPlotGeography);
        GeographyDialog* d = GeographyDialog::Current(maps());
        d->activateWindow();
        auto* choices = d->findChild<QComboBox*>("databaseChoice");
        const int low = choices->findText("world-low.wdb");
        // Row 0 is the automatic choice, so a database from the list must lie below it. Its row
        // number is also the number of Down presses needed to get there.
        QVERIFY(low > 0);
        choices->setFocus();
        for (int i = 0; i < low; ++i) QTest::keyClick(choices, Qt::Key_Down);
        QVERIFY(!d->automatic());
        QCOMPARE(d->databasePath(), geo::WdbResolveName("world-low"));
        QCOMPARE(shell::FindControl<QLabel>(d, 271)->text(), QString("world-low.wdb"));
        d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run(cmd::kPlotGeography);
        d = GeographyDialog::Current(maps());
        d->activateWindow();
        choices = d->findChild<QComboBox*>("databaseChoice");
        QCOMPARE(choices->currentText(), QString("world-low.wdb"));
        QCOMPARE(d->databasePath(), geo::WdbResolveName("world-low"));
        choices->setFocus();
        // Home goes to the first row, the automatic one, and the dialog returns to the database
        // that suits the world map.
        QTest::keyClick(choices, Qt::Key_Home);
        QVERIFY(d->automatic());
        QCOMPARE(d->databasePath(), geo::WdbResolveName("world-crude"));

        auto norway = map::MapImage::Create(1000, 1000);
        norway->Palette().SetRgb(0, "Background", 255, 255, 255);
        norway->Palette().SetRgb(1, "Red", 255, 0, 0);
        // From 58 to 67 N over 1000 rows is 0.009 degrees a pixel, about 1 km at 111 km a degree.
        // The last value, 62.5, is the middle of the two latitudes.
        auto p = geo::ProjectionCreate(geo::MakeProjectionParams(geo::PROJ_EQUIRECTANGULAR, 1000, 1000, 10, 67, 58, 62.5));
        QVERIFY(p && norway->AttachProjection(*p));
        QVERIFY(docs().NewDocument(shell::kDocTypeMap, std::make_unique<mapwin::MapDocument>(std::move(norway))));
        maps().ActiveWindow()->Activate();
        d->activateWindow();
        // The dialog stayed open while the new map was made active, so it must choose again by
        // itself; the check waits because this follows the activation.
        QTRY_COMPARE(d->databasePath(), geo::WdbResolveName("world-intermediate"));
        QVERIFY(shell::FindControl<QLabel>(d, 271)->text().startsWith("world-intermediate.wdb (automatic"));
        for (QCheckBox* b : d->findChildren<QCheckBox*>()) b->setChecked(shell::ResourceIdOf(b) == 321);
        auto* colour = shell::FindControl<QComboBox>(d, 307);
        colour->setCurrentIndex(colour->findText("Red"));
        emit colour->activated(colour->currentIndex());
        QVERIFY(d->plot());
        const int coast = CountColour(image(), 1);
        QVERIFY2(coast > 10000, qPrintable(QString::number(coast)));
    }

    void lineAndTextFilesThroughTheirCommands() {
        openMap();
        maps().Tools().SetColourSlot(mapwin::kSlotLineColour, 1);
        // Covers the forms a line file may take: a blank line parts two blocks, values are
        // separated by a space or a comma, and a third value gives the pen.
        const QString llp = writeFile("route.llp", "0 -30\n0 30\n\n10,-30\n10 30 0\n");
        shell::SetFileDialogHook(
            [&](bool save, shell::FileDialogRequest& r) -> std::optional<QString> {
                // Answers only the request to open a file under title 20624. For anything else no
                // path is returned, so a command asking with the wrong title plots nothing and the
                // test fails.
                if (save || r.titleId != 20624) return std::nullopt;
                return llp;
            });
        QVERIFY(enabled(cmd::kPlotLineFile));
        QVERIFY(run(cmd::kPlotLineFile));
        const geo::MapProjection& p = *image().GetProjection();
        geo::PixelPoint a, b;
        QVERIFY(geo::ProjectionLatLonToPixel(p, {0, -30}, a));
        QVERIFY(geo::ProjectionLatLonToPixel(p, {0, 30}, b));
        // 60 degrees at 0.8 a pixel is about 75 columns. Each of them must be red, so the line has
        // no gaps between its two ends.
        for (int x = a.x; x <= b.x; ++x) QCOMPARE(int(image().Pixel(x, a.y)), 1);
        // The second block starts with a move and its pen token 0 moves again: nothing at 10°.
        QVERIFY(geo::ProjectionLatLonToPixel(p, {10, 0}, a));
        QCOMPARE(int(image().Pixel(a.x, a.y)), 0);
        QVERIFY(run(cmd::kEditUndo));
        QCOMPARE(CountColour(image(), 1), 0);

        // The marker of a text file takes the fill colour, unlike the line file above, which was
        // drawn in the line colour.
        maps().Tools().SetColourSlot(mapwin::kSlotFillColour, 1);
        const QString llt = writeFile("towns.llt", "20 10 Town, with a comma\n25 40\n");
        shell::SetFileDialogHook(
            [&](bool, shell::FileDialogRequest&) -> std::optional<QString> { return llt; });
        QVERIFY(run(cmd::kPlotTextFile));
        QVERIFY(geo::ProjectionLatLonToPixel(p, {20, 10}, a));
        QCOMPARE(int(image().Pixel(a.x, a.y)), 1);  // the marker
        QVERIFY(geo::ProjectionLatLonToPixel(p, {25, 40}, a));
        QCOMPARE(int(image().Pixel(a.x, a.y)), 0);  // no label, nothing plotted
    }

    void projectionCommandSetsAProjectionOnAMapWithout() {
        openMap(false);
        QVERIFY(enabled(cmd::kPlotSetProjection));
        // A line file gives latitudes and longitudes, which cannot be placed without a projection,
        // so its command waits for one.
        QVERIFY(!enabled(cmd::kPlotLineFile));
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            auto* c = shell::FindControl<QComboBox>(d, 1080);
            c->setCurrentIndex(c->findText("Mercator"));
            emit c->activated(c->currentIndex());
            const QString shots = qEnvironmentVariable("ORVA_SCREENSHOT_DIR");
            if (!shots.isEmpty()) d->grab().save(shots + "/projection-dialog.png");
            d->accept();
        });
        // Setting a projection has to count as a change to the document, so the count is read
        // before the dialog and compared afterwards.
        const int before = docs().ActiveDocument()->changeCount();
        QVERIFY(run(cmd::kPlotSetProjection));
        QVERIFY(image().GetProjection());
        // QCOMPARE needs both sides to be of one type, so the constant is cast to the int16_t that
        // Geometry() is compared as.
        QCOMPARE(image().GetProjection()->Geometry(), int16_t(geo::PROJ_MERCATOR));
        QVERIFY(docs().ActiveDocument()->changeCount() > before);
        QVERIFY(enabled(cmd::kPlotLineFile));
    }
};

QTEST_MAIN(PlotDialogsTest)
#include "plot_dialogs_test.moc"
