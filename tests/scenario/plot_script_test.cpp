// Each kind of plot and save a map window records, done on a new map as a user does it, then
// exported as a script and run with orva-batch: the files the script writes are byte for byte
// the files the desktop wrote. A plot stopped before it drew leaves nothing in the script; one
// stopped part way leaves a comment, which its undo takes out with it.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <array>
#include <functional>

#include "map/fill_pattern.h"
#include "map/line_style.h"
#include "map/map_image.h"
#include "projection/projection.h"
#include "scenario/session_fixture.h"
#include "support/batch_script.h"
#include "support/frame_fixture.h"
#include "support/modal_driver.h"
#include "ui/data/data_document_type.h"
#include "ui/map/map_document.h"
#include "ui/map/map_document_type.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_window.h"
#include "ui/map/map_workspace.h"
#include "ui/plot/contour_dialog.h"
#include "ui/plot/grid_lines_dialog.h"
#include "ui/plot/plot_commands.h"
#include "ui/plot/vector_file_dialog.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"
#include "ui/shell/progress_dialog.h"

using namespace orva;
using orva::testing::Choose;
using orva::testing::Type;
using orva::data::ui::testing::ModalDriver;

namespace {

constexpr int kWidth = 360, kHeight = 180;

// A new world map as the New Map and Set Map Projection dialogs leave it: a white background
// and, unless bare, two colours of the palette pane.
std::unique_ptr<mapwin::MapDocument> NewWorldMap(bool bare) {
    auto image = map::MapImage::Create(kWidth, kHeight);
    image->Palette().SetRgb(0, "Background", 255, 255, 255);
    if (!bare) {
        image->Palette().SetRgb(1, "Red", 220, 0, 0);
        image->Palette().SetRgb(2, "Blue", 0, 0, 200);
    }
    const geo::ProjectionParams params =
        geo::MakeProjectionParams(geo::PROJ_EQUIRECTANGULAR, kWidth, kHeight, 0, 80, -80, 0);
    auto p = geo::ProjectionCreate(params);
    if (!p || !image->AttachProjection(*p)) return nullptr;
    image->RecountColours();
    auto doc = std::make_unique<mapwin::MapDocument>(std::move(image));
    doc->StartAsNewMap();
    doc->NoteProjection(params);
    return doc;
}

QByteArray Bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stations every 20° of latitude and 30° of longitude, warmer towards the equator.
constexpr char kStations[] =
    "LATITUDE,LONGITUDE,TEMP\n"
    "-60,-150,2.5\n-60,30,3.1\n-20,-90,21.4\n-20,60,22.8\n0,0,28.2\n0,120,27.5\n"
    "20,-120,23.9\n20,90,24.6\n40,-60,13.2\n40,150,12.7\n60,0,4.4\n60,-30,3.8\n";
// Markers coloured by band with each station's value beside it.
constexpr char kMarkerSetup[] =
    "[Contour]\r\nField=TEMP\r\nStyle=Markers,0,0,1,1\r\nMarkerField2=TEMP\r\n"
    "Grid=Pixels,8,8,40\r\nWeighting=Linear,0,0,0\r\nL0=20,255,128,0,Warm\r\n"
    "L1=10,0,160,0,Mild\r\nL2=0,0,160,255,Cold\r\n";
constexpr char kRoute[] = "0 -120\n10 -60 1\n-10 0 1\n20 60 1\n\n30 -170\n-30 170 1\n";
constexpr char kTowns[] = "48.9 2.3 Paris\n-33.9 151.2 Sydney\n35.7 139.7 Tokyo\n-22.9 -43.2 Rio\n";
constexpr char kPlaces[] =
    "{\"type\":\"FeatureCollection\",\"name\":\"places\",\"features\":["
    "{\"type\":\"Feature\",\"properties\":{\"rank\":1,\"name\":\"Alpha\"},"
    "\"geometry\":{\"type\":\"Point\",\"coordinates\":[-40,20]}},"
    "{\"type\":\"Feature\",\"properties\":{\"rank\":3,\"name\":\"Beta\"},"
    "\"geometry\":{\"type\":\"Point\",\"coordinates\":[50,-10]}},"
    "{\"type\":\"Feature\",\"properties\":{\"rank\":2,\"name\":\"Gamma\"},"
    "\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[-100,-30],[0,40],[100,0]]}}]}";

// Presses Cancel of the progress dialog at its pass of events `at`: the first is its own
// showing, before the plot begins (which would start it afresh), the second the plot's first
// step, before anything is drawn.
void PressCancelAt(int at) {
    shell::ProgressDialog* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<shell::ProgressDialog*>(w); p && p->isVisible()) shown = p;
    if (!shown || at > 1) {
        QTimer::singleShot(0, [at, shown] { PressCancelAt(shown ? at - 1 : at); });
        return;
    }
    shown->cancel();
}

}  // namespace

class PlotScriptTest : public orva::testing::SessionTest {
    Q_OBJECT

    // Commands that ask for a file are answered with `file` (save dialogs with `format`).
    void answerFiles(const QString& file, int format = 1) {
        shell::SetFileDialogHook(
            [file, format](bool save, shell::FileDialogRequest& r) -> std::optional<QString> {
                if (save) r.filterIndex = format;
                return file;
            });
    }
    bool saveAs(const QString& file, int format) {
        answerFiles(file, format);
        const bool ok = run(cmd::kFileSaveAs);
        shell::SetFileDialogHook({});
        return ok;
    }
    QString exportScript() {
        const QString script = path("session.sh");
        answerFiles(script);
        const bool ok = run(cmd::kFileExportCommands);
        shell::SetFileDialogHook({});
        return ok ? QString::fromUtf8(Bytes(script)) : QString();
    }
    void plotLineFile(const QString& file) {
        maps().Styles().SetLine(map::LineStyle::kSlotPaintTool, map::LineStyle::kSolid1);
        maps().Tools().SetColourSlot(mapwin::kSlotLineColour, 2);
        answerFiles(file);
        QVERIFY(run(cmd::kPlotLineFile));
        shell::SetFileDialogHook({});
    }
    void plotGrid(const QString& every, const QString& colour) {
        QVERIFY(run(cmd::kPlotGridLines));
        geo::ui::GridLinesDialog* grid = geo::ui::GridLinesDialog::Current(maps());
        QVERIFY(grid);
        shell::FindControl<QCheckBox>(grid, 1001)->setChecked(true);
        shell::FindControl<QCheckBox>(grid, 1003)->setChecked(true);
        Type(shell::FindControl<QLineEdit>(grid, 1005), every);
        Type(shell::FindControl<QLineEdit>(grid, 1007), every);
        Choose(shell::FindControl<QComboBox>(grid, 294), colour);
        QVERIFY(grid->plot());
        grid->close();
        // Closed is deleted: the next Plot Grid Lines makes a new dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Plot > Set Map Projection with the geometry and its central meridian, top, bottom and
    // true latitude.
    void setProjection(const QString& geometry, const QStringList& values) {
        ModalDriver driver;
        driver.then("MAPDLG_SETPROJECTION", [&](QDialog& d) {
            Choose(shell::FindControl<QComboBox>(&d, 1080), geometry);
            for (int i = 0; i < 4; ++i)
                Type(shell::FindControl<QLineEdit>(&d, std::array{1079, 1075, 1078, 1076}[size_t(i)]),
                     values[i]);
            ModalDriver::Click(d, 1);
            if (d.isVisible()) d.reject();
        });
        run(cmd::kPlotSetProjection);
        QVERIFY2(driver.done() && driver.missed.isEmpty(), qPrintable(driver.missed.join(", ")));
    }
    // The stations opened as a data document (numbers: with the number fields the import
    // proposes), markers with their values from the setup plotted on the map.
    void plotMarkers(bool numbers) {
        useTextTool();
        const QString stations = write("stations.csv", kStations);
        const QString setup = write("markers.o3c", kMarkerSetup);
        mapwin::MapWindow* mapWindow = window();
        ModalDriver driver;
        driver.then("7343", [numbers](QDialog& d) {
            d.findChild<QCheckBox*>("inferTypes")->setChecked(numbers);
            ModalDriver::Click(d, 1);
        });
        shell::DocumentRecord* data = docs().OpenDocumentFile(stations, false);
        QVERIFY(data);
        QVERIFY(driver.done());
        QMdiSubWindow* frame = docs().subWindowOf(mapWindow);
        frame->mdiArea()->setActiveSubWindow(frame);
        run(cmd::kPlotContours);
        geo::ui::ContourDialog* contours = geo::ui::ContourDialog::Current(maps());
        QVERIFY(contours);
        contours->activateWindow();
        Choose(shell::FindControl<QComboBox>(contours, 1025), data->title());
        answerFiles(setup);
        shell::FindControl<QPushButton>(contours, 1027)->click();
        shell::SetFileDialogHook({});
        const int before = doc().Image().Palette().GetCount(0);
        shell::FindControl<QPushButton>(contours, 1041)->click();
        QVERIFY(doc().Image().Palette().GetCount(0) < before);
        contours->close();
    }
    void useTextTool() {
        QFont font("DejaVu Sans");
        font.setPixelSize(11);
        maps().Tools().SetTextFont(font);
        maps().Tools().SetColourSlot(mapwin::kSlotTextColour, 2);
    }

    // The desktop steps of each case, on the new map in the active window; they name the files
    // they saved beyond the O3M the test saves last (none: only that one).
    using Steps = std::function<QStringList(PlotScriptTest&)>;
    struct Case {
        const char* name;
        enum Start { kWorld, kBare, kBitmap } start;  // a new world map, one with only its
                                                      // background colour, a bitmap opened
        const char* batch;  // a command the script must run
        Steps steps;
    };
    static const std::vector<Case>& Cases();

private slots:
    void init() {
        fx_ = orva::testing::MakeSessionFixture();
        QVERIFY(fx_->valid());
        fx_->frame();
    }
    void cleanup() {
        shell::SetFileDialogHook({});
        fx_.reset();
    }

    void scriptMakesTheSameFiles_data() {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < Cases().size(); ++i) QTest::newRow(Cases()[i].name) << int(i);
    }
    void scriptMakesTheSameFiles() {
        QFETCH(int, index);
        const Case& c = Cases()[size_t(index)];
        if (c.start == Case::kBitmap) {
            const QString bitmap = path("opened.bmp");
            const orva::testing::BatchRun made = orva::testing::RunBatchCommand(
                {"new-map", bitmap, "--width", QString::number(kWidth), "--height",
                 QString::number(kHeight), "--colour", "Background,255,255,255", "--colour",
                 "Red,220,0,0", "--colour", "Blue,0,0,200"});
            QVERIFY2(made.exitCode == 0, qPrintable(made.err));
            QVERIFY(QFile::copy(bitmap, path("opened.original.bmp")));
            QVERIFY(docs().OpenDocumentFile(bitmap, false));
        } else {
            QVERIFY(docs().NewDocument(shell::kDocTypeMap, NewWorldMap(c.start == Case::kBare)));
        }
        QVERIFY(window());
        window()->Activate();
        QStringList saved = c.steps(*this);
        if (QTest::currentTestFailed()) return;
        const QString o3m = path("desktop.o3m");
        QVERIFY(saveAs(o3m, 1));
        saved << o3m;

        const QString text = exportScript();
        QVERIFY2(!text.contains("not in the script"), qPrintable(text));
        QVERIFY2(text.contains(QString("\"$ORVA_BATCH\" ") + c.batch), qPrintable(text));
        // Every file the desktop saved is made again in another folder (world files beside
        // their pictures, where the script names no variable).
        QVERIFY(QDir().mkpath(path("again")));
        QList<QPair<QString, QString>> variables;
        for (const QString& file : saved) {
            if (QStringList{"bpw", "pgw", "prj"}.contains(QFileInfo(file).suffix())) continue;
            const QString variable = QFileInfo(file).completeBaseName().toUpper();
            QVERIFY2(text.contains(QRegularExpression("^" + variable + "=",
                                                      QRegularExpression::MultilineOption)),
                     qPrintable(variable + " is not set in\n" + text));
            variables.append({variable, path("again/" + QFileInfo(file).fileName())});
        }
        // A file the session opened and saved again is read by the script as it was.
        if (c.start == Case::kBitmap)
            QVERIFY(QFile::copy(path("opened.original.bmp"), path("again/opened.bmp")));
        const QString failed = orva::testing::RunExportedScript(text, path("again.sh"), variables);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        for (const QString& file : saved) {
            const QByteArray desktop = Bytes(file);
            QVERIFY(!desktop.isEmpty());
            QVERIFY2(Bytes(path("again/" + QFileInfo(file).fileName())) == desktop,
                     qPrintable(QFileInfo(file).fileName() + " differs; the script:\n" + text));
        }
    }

    // convert takes the format from the name: a picture saved under a name that says another
    // (or none) is a comment, not a line that would write something else or fail.
    void pictureUnderAnotherNameIsAComment() {
        QVERIFY(docs().NewDocument(shell::kDocTypeMap, NewWorldMap(false)));
        window()->Activate();
        for (const auto& [name, format] :
             {std::pair{"picture.image", mapwin::kFormatPng}, {"geotiff.raster", mapwin::kFormatGeoTiff}}) {
            QVERIFY(saveAs(path(name), format));
            QVERIFY(QFileInfo::exists(path(name)));
        }
        const QString text = exportScript();
        QCOMPARE(text.count("(a name whose extension is not its format's: not in the script yet)"), 2);
        QVERIFY2(!text.contains("convert"), qPrintable(text));
    }

    // orva-batch's --font names a family and a size: labels in a bold or italic font are a
    // comment (and the plot's undo takes it out with it).
    void labelsInAFontBeyondFamilyAndSizeAreAComment() {
        QVERIFY(docs().NewDocument(shell::kDocTypeMap, NewWorldMap(false)));
        window()->Activate();
        const QString before = exportScript();
        const QString towns = write("towns.llt", kTowns);
        for (const bool bold : {true, false}) {
            QFont font("DejaVu Sans");
            font.setPixelSize(12);
            font.setBold(bold);
            font.setItalic(!bold);
            maps().Tools().SetTextFont(font);
            answerFiles(towns);
            QVERIFY(run(cmd::kPlotTextFile));
            shell::SetFileDialogHook({});
            const QString text = exportScript();
            QCOMPARE(text.count("# Plot > Text File: not in the script yet"), 1);
            QVERIFY2(!text.contains("plot-labels"), qPrintable(text));
            QVERIFY(run(cmd::kEditUndo));
            QCOMPARE(exportScript(), before);
        }
    }

    // orva-batch reads a text file's columns as text: values the window shows as numbers
    // would be written otherwise, so the plot is a comment.
    void markerValuesOfNumberFieldsFromATextFileAreAComment() {
        QVERIFY(docs().NewDocument(shell::kDocTypeMap, NewWorldMap(false)));
        window()->Activate();
        plotMarkers(true);
        const QString text = exportScript();
        QVERIFY2(text.contains("# Plot > Contours: not in the script yet"), qPrintable(text));
        QVERIFY2(!text.contains("\"$ORVA_BATCH\" contour"), qPrintable(text));
    }

    void stoppedPlotLeavesNothingButWhatItDrew() {
        QVERIFY(docs().NewDocument(shell::kDocTypeMap, NewWorldMap(false)));
        window()->Activate();
        QByteArray route;
        for (int lon = -170; lon <= 170; lon += 10)
            route += QByteArray::number(lon % 20 == 0 ? 30 : -30) + " " + QByteArray::number(lon) + "\n";
        const QString llp = write("long.llp", route);
        const QString before = exportScript();
        QVERIFY(!before.isEmpty());
        const map::MapImage& image = doc().Image();
        const auto used = [&image] { return image.Palette().GetCount(2); };

        PressCancelAt(2);
        plotLineFile(llp);
        QCOMPARE(used(), 0);
        QCOMPARE(exportScript(), before);

        PressCancelAt(12);
        plotLineFile(llp);
        QVERIFY(used() > 0);
        const QString stopped = exportScript();
        QVERIFY2(stopped.contains("Plot > Line File stopped part way: not in the script"),
                 qPrintable(stopped));
        QVERIFY2(!stopped.contains("plot-lines"), qPrintable(stopped));
        QVERIFY(run(cmd::kEditUndo));
        QCOMPARE(used(), 0);
        QCOMPARE(exportScript(), before);
    }
};

const std::vector<PlotScriptTest::Case>& PlotScriptTest::Cases() {
    static const std::vector<Case> cases{
        {"line file", Case::kWorld, "plot-lines \"$MAP\" \"$ROUTE\"",
         [](PlotScriptTest& t) {
             t.plotLineFile(t.write("route.llp", kRoute));
             return QStringList();
         }},
        {"text file", Case::kWorld, "plot-labels \"$MAP\" \"$TOWNS\"",
         [](PlotScriptTest& t) {
             t.useTextTool();
             t.maps().Tools().SetColourSlot(mapwin::kSlotFillColour, 1);
             t.maps().Styles().SetFill(map::FillPattern::kSlotPaintTool, map::FillPattern::kSolid);
             t.answerFiles(t.write("towns.llt", kTowns));
             if (!t.run(cmd::kPlotTextFile)) qWarning("Plot Text File did not run");
             return QStringList();
         }},
        {"text file in the Text tool's first font", Case::kWorld, "plot-labels \"$MAP\" \"$TOWNS\"",
         [](PlotScriptTest& t) {
             t.answerFiles(t.write("towns.llt", kTowns));
             if (!t.run(cmd::kPlotTextFile)) qWarning("Plot Text File did not run");
             return QStringList();
         }},
        {"a bitmap opened, given a projection and saved back", Case::kBitmap,
         "set-projection \"$MAP\" \"$MAP\" --projection equirectangular",
         [](PlotScriptTest& t) {
             t.setProjection("Equirectangular", {"0", "80", "-80", "0"});
             t.plotGrid("30", "220, 0, 0");  // a bitmap's colours have no names
             // Save goes back in the bitmap's own form.
             if (!t.run(cmd::kFileSave)) qWarning("Save failed");
             return QStringList{t.path("opened.bmp"), t.path("opened.bpw"), t.path("opened.prj")};
         }},
        {"vector file with a filter and labels", Case::kWorld, "plot-vector \"$MAP\" \"$PLACES\"",
         [](PlotScriptTest& t) {
             const QString json = t.write("places.geojson", kPlaces);
             t.answerFiles(json);
             if (!t.run(cmd::kPlotVectorFile)) return QStringList();
             geo::ui::VectorFileDialog* d = geo::ui::VectorFileDialog::Current(t.maps());
             if (!d || !d->chooseFile(json)) return QStringList();
             d->findChild<QLineEdit*>("filterEdit")->setText("rank < 3");
             Choose(d->findChild<QComboBox*>("labelList"), "name (String)");
             d->findChild<geo::ui::MapColourList*>("lineColourList")->setColour(1);
             d->findChild<geo::ui::MapColourList*>("markerColourList")->setColour(2);
             d->findChild<geo::ui::MapColourList*>("textColourList")->setColour(1);
             if (!d->plot()) qWarning("the vector file did not plot");
             d->close();
             return QStringList();
         }},
        {"grid lines and a line file inside a selection", Case::kWorld, "plot-grid \"$MAP\" \"$MAP\"",
         [](PlotScriptTest& t) {
             t.run(cmd::kToolSelect);
             t.window()->SetSelection(QRect(40, 30, 150, 90));
             t.plotGrid("20", "Red");
             t.plotLineFile(t.write("route.llp", kRoute));
             return QStringList();
         }},
        {"black the plot adds to a bare map", Case::kBare, "plot-grid \"$MAP\" \"$MAP\"",
         [](PlotScriptTest& t) {
             t.plotGrid("30", "Black (added to the map)");
             return QStringList();
         }},
        {"black a plot added goes with the plot's undo", Case::kBare, "new-map \"$MAP\"",
         [](PlotScriptTest& t) {
             t.plotGrid("30", "Black (added to the map)");
             if (!t.run(cmd::kEditUndo)) qWarning("Undo did nothing");
             return QStringList();
         }},
        {"contour markers with their values", Case::kWorld, "contour \"$MAP\"",
         [](PlotScriptTest& t) {
             t.plotMarkers(false);
             return QStringList();
         }},
        {"a projection set after a plot", Case::kWorld, "set-projection \"$MAP\" \"$MAP\" --projection mercator",
         [](PlotScriptTest& t) {
             t.plotGrid("30", "Red");
             t.setProjection("Mercator", {"10", "70", "-70", "20"});
             t.plotGrid("15", "Blue");
             return QStringList();
         }},
        {"saved as pictures and GeoTIFF", Case::kWorld, "convert \"$MAP\" \"$GEOTIFF\"",
         [](PlotScriptTest& t) {
             t.plotGrid("30", "Red");
             QStringList saved;
             for (const auto& [name, format] :
                  {std::pair{"bitmap.bmp", 2}, {"picture.png", mapwin::kFormatPng},
                   {"geotiff.tif", mapwin::kFormatGeoTiff}}) {
                 const QString file = t.path(name);
                 if (!t.saveAs(file, format)) qWarning("Save As %s failed", name);
                 saved << file;
             }
             // Their world files, written beside them as orva-batch writes them.
             for (const char* name : {"bitmap.bpw", "bitmap.prj", "picture.pgw", "picture.prj"})
                 saved << t.path(name);
             return saved;
         }},
    };
    return cases;
}

QTEST_MAIN(PlotScriptTest)
#include "plot_script_test.moc"
