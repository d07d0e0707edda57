// A whole session of the desktop program as a user would have it: a new world map, its
// projection, coasts and borders from the bundled database, grid lines every 30°, contours of a
// station file, saved as O3M and printed to PDF. The same steps done by orva-batch must give
// the same map, pixel for pixel, colour for colour; and the session's own exported script,
// run on a fresh copy of the stations, must save the same file byte for byte.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include "common/settings.h"
#include "ui/data/data_document_type.h"
#include "projection/projection.h"
#include "ui/plot/contour_dialog.h"
#include "ui/plot/geography_dialog.h"
#include "ui/plot/grid_lines_dialog.h"
#include "ui/plot/plot_commands.h"
#include "ui/plot/projection_dialog.h"
#include "geo/wdb_file.h"
#include "map/line_style.h"
#include "map/map_file.h"
#include "map/map_image.h"
#include "ui/map/map_document.h"
#include "ui/map/map_document_type.h"
#include "ui/map/map_print_dialog.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_window.h"
#include "ui/map/map_workspace.h"
#include "ui/map/new_map_dialog.h"
#include "ui/map/palette_pane.h"
#include "scenario/session_fixture.h"
#include "support/batch_script.h"
#include "support/modal_driver.h"
#include "ui/shell/command_ids.h"
#include "support/pdf_pages.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"
#include "support/frame_fixture.h"

using namespace orva;
using orva::testing::Choose;
using orva::testing::Type;
using orva::data::ui::testing::ModalDriver;

using orva::test::PdfPages;

namespace {

// Half a degree a pixel over the world: the projection takes less than the full 360° of
// longitude, so the map is one pixel short of it.
constexpr int kWidth = 719, kHeight = 360;

// A palette entry as both sides are given it: AddColour takes the name and RGB on the desktop,
// BatchColour turns them into an option for orva-batch.
struct Colour {
    const char* name;
    int r, g, b;
};
// The order matters: on top of background 0 these become palette indices 1, 2 and 3, which the
// pixel counts and the batch options use as plain numbers.
constexpr Colour kCoast{"Coast", 0, 0, 160}, kBorder{"Border", 200, 0, 0},
    kGrid{"Grid", 128, 128, 128};

// Stations every 10° of latitude and 15° of longitude with a temperature falling towards the
// poles and varying a little with longitude (never exactly on a level).
QByteArray Stations() {
    QByteArray csv = "LATITUDE,LONGITUDE,TEMP\n";
    // 15 latitudes by 24 longitudes give 360 rows. Longitude stops at 165, because 180 would
    // repeat the meridian of -180.
    for (int lat = -60; lat <= 80; lat += 10)
        for (int lon = -180; lon < 180; lon += 15) {
            // lon * pi / 90 is twice the angle, so the longitude term makes two waves round the
            // globe. At latitude 0, longitude 45 the sum is 30 - 4.7 + 4 = 29.3; at latitude 60,
            // longitude 0 it is 15 - 4.7 = 10.3.
            const double temp = 30.0 * std::cos(lat * M_PI / 180.0) - 4.7 +
                                4.0 * std::sin(lon * M_PI / 90.0);
            csv += QByteArray::number(lat) + "," + QByteArray::number(lon) + "," +
                   QByteArray::number(temp, 'f', 1) + "\n";
        }
    return csv;
}

// Contour lines at 0, 10 and 20 degrees from a grid of 8 pixels with a reach of 40.
constexpr char kSetup[] =
    "[Contour]\r\nField=TEMP\r\nStyle=Lines,0,0,0,0\r\nGrid=Pixels,8,8,40\r\n"
    "Weighting=Linear,0,0,0\r\nL0=20,255,128,0,Warm\r\nL1=10,0,160,0,Mild\r\n"
    "L2=0,0,160,255,Cold\r\n";

// Gives for example "Coast,0,0,160". Each arg() fills the lowest marker left in the text, so a
// name must not contain one such as %1 itself.
QString BatchColour(const Colour& c) {
    return QString("%1,%2,%3,%4").arg(c.name).arg(c.r).arg(c.g).arg(c.b);
}

// Compares palette indices, not RGB values: two entries of equal colour are counted apart.
int CountColour(const map::MapImage& image, int colour) {
    int n = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) n += image.Pixel(x, y) == colour;
    return n;
}

// The first place two maps differ, or an empty text when they are the same map.
QString Difference(const map::MapImage& a, const map::MapImage& b) {
    // Must come first: the pixel loop below takes its bounds from a and reads b at the same
    // places.
    if (a.Width() != b.Width() || a.Height() != b.Height()) return "size";
    for (int i = 0; i < 256; ++i) {
        const auto na = a.Palette().GetName(i), nb = b.Palette().GetName(i);
        // An entry named in one map only is a difference; the names themselves are compared only
        // when both exist.
        if (bool(na) != bool(nb) || (na && *na != *nb))
            return QString("the name of colour %1").arg(i);
        // The RGB values count only for named entries, so a difference in an unnamed one is not
        // reported here. It still shows up as soon as a pixel uses another index.
        if (na && a.Palette().GetColour(i) != b.Palette().GetColour(i))
            return QString("colour %1 (%2)").arg(i).arg(QString::fromStdString(*na));
    }
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y))
                return QString("pixel %1,%2: %3 and %4")
                    .arg(x)
                    .arg(y)
                    .arg(int(a.Pixel(x, y)))
                    .arg(int(b.Pixel(x, y)));
    const geo::MapProjection* pa = a.GetProjection();
    const geo::MapProjection* pb = b.GetProjection();
    // Also reported when both are missing, because both runs are meant to attach one.
    if (!pa || !pb) return "a projection is missing";
    if (pa->Geometry() != pb->Geometry()) return "projection geometry";
    // Both corners and a point near the middle, the last being 718,359. The coordinates must be
    // exactly equal, with no tolerance.
    for (const auto& [x, y] : {std::pair{0, 0}, {359, 180}, {kWidth - 1, kHeight - 1}}) {
        geo::LatLon la, lb;
        if (!geo::ProjectionPixelToLatLon(*pa, x, y, la) ||
            !geo::ProjectionPixelToLatLon(*pb, x, y, lb) || la.lat != lb.lat || la.lon != lb.lon)
            return QString("the projection at %1,%2").arg(x).arg(y);
    }
    return {};
}

}  // namespace

class ScenarioTest : public orva::testing::SessionTest {
    Q_OBJECT
    QString shots_;

    void shot(QWidget* w, const QString& name) {
        if (!shots_.isEmpty()) w->grab().save(shots_ + "/" + name);
    }

private slots:
    void initTestCase() {
        shots_ = qEnvironmentVariable("ORVA_SCREENSHOT_DIR");
        fx_ = orva::testing::MakeSessionFixture();
        QVERIFY(fx_->valid());
        fx_->frame();
    }
    void cleanupTestCase() { fx_.reset(); }

    void desktopSessionMatchesTheSameStepsInOrvaBatch() {
        const std::string database = geo::WdbDefaultDatabase();
        if (database.empty()) QSKIP("world-low.wdb was not built (no GSHHS data on this machine)");

        // File > New > Map, 720 x 360; Set Map Projection follows: equirectangular world.
        ModalDriver driver;
        driver.then("MAPDLG_NEW", [](QDialog& d) {
            Type(shell::FindControl<QLineEdit>(&d, 1060), QString::number(kWidth));
            Type(shell::FindControl<QLineEdit>(&d, 1061), QString::number(kHeight));
            ModalDriver::Click(d, 1);
        });
        driver.then("MAPDLG_SETPROJECTION", [this](QDialog& d) {
            Choose(shell::FindControl<QComboBox>(&d, 1080), "Equirectangular");
            Type(shell::FindControl<QLineEdit>(&d, 1079), "0");
            Type(shell::FindControl<QLineEdit>(&d, 1075), "90");
            Type(shell::FindControl<QLineEdit>(&d, 1078), "-90");
            Type(shell::FindControl<QLineEdit>(&d, 1076), "0");
            shot(&d, "scenario-projection.png");
            ModalDriver::Click(d, 1);
            if (d.isVisible()) d.reject();  // refused values: the projection check below fails
        });
        QVERIFY(run(cmd::kFileNewMap));
        QVERIFY2(driver.done() && driver.missed.isEmpty(), qPrintable(driver.missed.join(", ")));
        QVERIFY(window());
        map::MapImage& image = doc().Image();
        QCOMPARE(image.Width(), kWidth);
        QCOMPARE(image.Height(), kHeight);
        QVERIFY(image.GetProjection());
        QCOMPARE(image.GetProjection()->Geometry(), int16_t(geo::PROJ_EQUIRECTANGULAR));

        // Three named colours in the palette pane.
        mapwin::PalettePane* pane = window()->Palette();
        for (const Colour& c : {kCoast, kBorder, kGrid})
            QVERIFY(pane->AddColour(c.name, qRgb(c.r, c.g, c.b)) > 0);

        // Coasts, then borders, from the bundled database, picked in the list as orva-batch
        // names it (the automatic choice would take another for this map).
        QVERIFY(run(cmd::kPlotGeography));
        geo::ui::GeographyDialog* geography = geo::ui::GeographyDialog::Current(maps());
        QVERIFY(geography);
        geography->activateWindow();
        Choose(geography->findChild<QComboBox*>("databaseChoice"), "world-low.wdb");
        QCOMPARE(geography->databasePath(), database);
        for (const auto& [box, colour] : {std::pair{"321", kCoast}, {"333", kBorder}}) {
            for (QCheckBox* b : geography->findChildren<QCheckBox*>())
                b->setChecked(QString::number(shell::ResourceIdOf(b)) == box);
            Choose(shell::FindControl<QComboBox>(geography, 307), colour.name);
            QVERIFY(geography->plot());
        }
        QVERIFY(CountColour(image, 1) > 1000);
        QVERIFY(CountColour(image, 2) > 200);
        geography->close();

        // Grid lines every 30°.
        QVERIFY(run(cmd::kPlotGridLines));
        geo::ui::GridLinesDialog* grid = geo::ui::GridLinesDialog::Current(maps());
        QVERIFY(grid);
        shell::FindControl<QCheckBox>(grid, 1001)->setChecked(true);
        shell::FindControl<QCheckBox>(grid, 1003)->setChecked(true);
        Type(shell::FindControl<QLineEdit>(grid, 1005), "30");
        Type(shell::FindControl<QLineEdit>(grid, 1007), "30");
        Choose(shell::FindControl<QComboBox>(grid, 294), kGrid.name);
        QVERIFY(grid->plot());
        // A second grid every 45°, taken back: the exported script must not have it.
        Type(shell::FindControl<QLineEdit>(grid, 1005), "45");
        QVERIFY(grid->plot());
        QVERIFY(run(cmd::kEditUndo));
        grid->close();

        // Contours of the stations: the file opens as a data document, the setup is loaded in
        // the Plot Contours dialog, which plots on the map.
        const QString stations = write("stations.csv", Stations());
        const QString setup = write("temperature.o3c", kSetup);
        QVERIFY(!stations.isEmpty() && !setup.isEmpty());
        mapwin::MapWindow* mapWindow = window();
        driver.press("7343", 1);
        shell::DocumentRecord* data = docs().OpenDocumentFile(stations, false);
        QVERIFY(data);
        QVERIFY2(driver.done() && driver.missed.isEmpty(), qPrintable(driver.missed.join(", ")));
        // Back to the map, as a click on its window does.
        QMdiSubWindow* mapFrame = docs().subWindowOf(mapWindow);
        QVERIFY(mapFrame);
        mapFrame->mdiArea()->setActiveSubWindow(mapFrame);
        QCOMPARE(docs().ActiveDocumentWindow(), static_cast<shell::DocumentWindow*>(mapWindow));
        QVERIFY(run(cmd::kPlotContours));
        geo::ui::ContourDialog* contours = geo::ui::ContourDialog::Current(maps());
        QVERIFY(contours);
        contours->activateWindow();
        Choose(shell::FindControl<QComboBox>(contours, 1025), data->title());
        shell::SetFileDialogHook([&](bool save, shell::FileDialogRequest&) -> std::optional<QString> {
            if (save) return std::nullopt;
            return setup;
        });
        shell::FindControl<QPushButton>(contours, 1027)->click();
        shell::SetFileDialogHook({});
        QCOMPARE(contours->setup().valueField, std::string("TEMP"));
        QCOMPARE(contours->setup().LevelCount(), 3);
        shot(contours, "scenario-contours.png");
        auto* plot = shell::FindControl<QPushButton>(contours, 1041);
        QVERIFY(plot->isEnabled());
        const int before = CountColour(image, 0);
        plot->click();
        QVERIFY(CountColour(image, 0) < before - 500);
        // Undone and redone: the contours stand, in the map and in its script.
        QVERIFY(run(cmd::kEditUndo));
        QCOMPARE(CountColour(image, 0), before);
        QVERIFY(run(cmd::kEditRedo));
        QVERIFY(CountColour(image, 0) < before - 500);
        contours->close();
        QCOMPARE(window(), mapWindow);

        // Save As O3M.
        const QString saved = path("session.o3m");
        shell::SetFileDialogHook([&](bool save, shell::FileDialogRequest&) -> std::optional<QString> {
            if (save) return saved;
            return std::nullopt;
        });
        QVERIFY(run(cmd::kFileSaveAs));
        shell::SetFileDialogHook({});
        QCOMPARE(docs().ActiveDocument()->changeCount(), 0);
        if (!shots_.isEmpty()) {
            mapFrame->resize(1000, 470);
            QTest::qWait(20);
            shot(mapFrame, "scenario-map.png");
        }

        // The session as a script, run on a fresh copy of the stations into another file.
        const QString script = path("session.sh");
        shell::SetFileDialogHook([&](bool save, shell::FileDialogRequest&) -> std::optional<QString> {
            if (save) return script;
            return std::nullopt;
        });
        QVERIFY(run(cmd::kFileExportCommands));
        shell::SetFileDialogHook({});
        QVERIFY(QFileInfo(script).isExecutable());
        QFile scriptFile(script);
        QVERIFY(scriptFile.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(scriptFile.readAll());
        scriptFile.close();
        QVERIFY2(!text.contains("not in the script"), qPrintable(text));
        QCOMPARE(text.count("\"$ORVA_BATCH\" plot-grid"), 1);
        QVERIFY2(!text.contains("--lat-every 45"), qPrintable(text));
        QCOMPARE(text.count("\"$ORVA_BATCH\" contour"), 1);
        QVERIFY(QDir().mkpath(path("fresh")));
        QVERIFY(QFile::copy(stations, path("fresh/stations.csv")));
        const auto runScript = [&](const QString& stationFile, const QString& out) {
            return orva::testing::RunExportedScript(text, script,
                                                    {{"STATIONS", stationFile}, {"SESSION", out}});
        };
        const QString fromScript = path("script.o3m");
        QString failed = runScript(path("fresh/stations.csv"), fromScript);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const auto bytes = [](const QString& file) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QVERIFY(!bytes(saved).isEmpty());
        QVERIFY2(bytes(fromScript) == bytes(saved), "the script's map differs from the session's");
        // Next month's stations, a few degrees warmer: the same script maps them.
        QByteArray warmer = "LATITUDE,LONGITUDE,TEMP\n";
        for (const QByteArray& line : Stations().split('\n').mid(1))
            if (const QList<QByteArray> f = line.split(','); f.size() == 3)
                warmer += f[0] + "," + f[1] + "," + QByteArray::number(f[2].toDouble() + 6.3, 'f', 1) + "\n";
        const QString next = write("next month.csv", warmer);
        const QString nextMap = path("next month.o3m");
        failed = runScript(next, nextMap);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        auto nextImage = map::MapFile_Read(nextMap.toStdString());
        QVERIFY(nextImage);
        QVERIFY(!Difference(*nextImage, *map::MapFile_Read(saved.toStdString())).isEmpty());

        // Print to PDF with the dialog's choices as they come.
        const QString pdf = path("session.pdf");
        driver.press("MAPDLG_PRINT", 1);
        QVERIFY(mapwin::PrintMapCommand(window(), doc(), docs().ActiveDocument()->title(), pdf));
        QVERIFY2(driver.done() && driver.missed.isEmpty(), qPrintable(driver.missed.join(", ")));

        // The same steps in orva-batch.
        const QString batch = path("batch.o3m");
        QStringList make{"new-map", batch, "--width", QString::number(kWidth), "--height",
                         QString::number(kHeight), "--colour", "Background,255,255,255"};
        for (const Colour& c : {kCoast, kBorder, kGrid}) make << "--colour" << BatchColour(c);
        make << "--projection" << "equirectangular" << "--cm" << "0" << "--top" << "90"
             << "--bottom" << "-90" << "--true" << "0";
        const QString style = QString::number(map::LineStyle::kSolid1);
        const QList<QStringList> steps{
            make,
            {"plot-geography", batch, "world-low", batch, "--categories", "Major Coasts",
             "--style", style, "--colour", "1"},
            {"plot-geography", batch, "world-low", batch, "--categories", "International Borders",
             "--style", style, "--colour", "2"},
            {"plot-grid", batch, batch, "--lat-every", "30", "--lon-every", "30", "--style", style,
             "--colour", "3"},
            {"contour", batch, setup, batch, "--data", stations},
        };
        for (const QStringList& step : steps) {
            const orva::testing::BatchRun r = orva::testing::RunBatchCommand(step);
            QVERIFY2(r.exitCode == 0, qPrintable(step.front() + ": " + r.err));
        }
        const orva::testing::BatchRun printed =
            orva::testing::RunBatchCommand({"print", batch, path("batch.pdf")});
        QVERIFY2(printed.exitCode == 0, qPrintable(printed.err));

        auto desktop = map::MapFile_Read(saved.toStdString());
        auto headless = map::MapFile_Read(batch.toStdString());
        QVERIFY(desktop);
        QVERIFY(headless);
        const QString difference = Difference(*desktop, *headless);
        QVERIFY2(difference.isEmpty(), qPrintable("the maps differ in " + difference));

        if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
            QSKIP("pdfinfo is not installed: the PDFs' pages are not counted");
        const int pages = PdfPages(pdf);
        QVERIFY(pages >= 1);
        QCOMPARE(printed.out.trimmed(), QString("Pages: %1").arg(pages));
        QCOMPARE(PdfPages(path("batch.pdf")), pages);
    }
};

QTEST_MAIN(ScenarioTest)
#include "scenario_test.moc"
