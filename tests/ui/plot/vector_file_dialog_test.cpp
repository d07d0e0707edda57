// The Plot Vector File dialog driven as a user would: the file chosen through Open, its layers
// listed with their geometry and feature count, the label fields, a plot that draws exactly
// what the line file command draws from the same points and undoes in one step, a filter
// that does not parse refused with OGR's reason, and the choices back when it opens again.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "map/line_style.h"
#include "map/map_image.h"
#include "projection/projection.h"
#include "ui/map/map_document.h"
#include "ui/map/map_document_type.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_window.h"
#include "ui/map/map_workspace.h"
#include "ui/plot/plot_commands.h"
#include "ui/plot/vector_file_dialog.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"
#include "support/frame_fixture.h"

using namespace orva;
using namespace orva::geo::ui;

namespace {

// The 120 degrees from 60 to -60 over 150 rows make 0.8 degree a row, so 300 columns reach from
// about -120 to 120 and the test shapes, between -50 and 40 in longitude, lie well inside. Index 0
// is the white background and 1 the red that the tests draw with. Returns null if the projection
// cannot be made or attached.
std::unique_ptr<map::MapImage> WorldMap() {
    auto image = map::MapImage::Create(300, 150);
    image->Palette().SetRgb(0, "Background", 255, 255, 255);
    image->Palette().SetRgb(1, "Red", 255, 0, 0);
    auto p = geo::ProjectionCreate(geo::MakeProjectionParams(geo::PROJ_EQUIRECTANGULAR, 300, 150, 0, 60, -60, 0));
    if (!p || !image->AttachProjection(*p)) return nullptr;
    return image;
}

// A snapshot of the colour indexes, one byte a pixel, for comparing whole maps. It copies Width()
// bytes from each row instead of the whole buffer, because QImage pads its scan lines to four
// bytes and the padding is not part of the picture.
QByteArray Pixels(const map::MapImage& image) {
    QByteArray bytes;
    for (int y = 0; y < image.Height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.Image().constScanLine(y)), image.Width());
    return bytes;
}

// An open line and a closed ring in one layer. GeoJSON writes longitude before latitude while the
// Lat/Lon/Pen text below writes latitude first, so [-30,0] here is "0 -30 0" there. Both must be
// changed together, since a test compares the pixels they draw.
const char* kRoads =
    "{\"type\":\"FeatureCollection\",\"name\":\"roads\",\"features\":["
    "{\"type\":\"Feature\",\"properties\":{\"id\":1,\"name\":\"North\"},\"geometry\":{\"type\":\"LineString\","
    "\"coordinates\":[[-30,0],[30,0],[40,20]]}},"
    "{\"type\":\"Feature\",\"properties\":{\"id\":2,\"name\":\"Ring\"},\"geometry\":{\"type\":\"Polygon\","
    "\"coordinates\":[[[-50,-40],[-10,-40],[-10,-10],[-50,-40]]]}}]}";
// The same points as a Lat/Lon/Pen file: each part starts with a move.
const char* kRoadsLlp = "0 -30 0\n0 30 1\n20 40 1\n-40 -50 0\n-40 -10 1\n-10 -10 1\n-40 -50 1\n";

}  // namespace

// init builds a fresh frame for each test, with the map documents and plot commands registered. A
// test then opens a map, writes its data file and opens the dialog through the menu command, with
// a hook answering in place of the system's file dialog. Results are judged by the map's pixels,
// the messages kept by the fixture and the dialog's own getters. openMap has to come first,
// because image() reads the active document and takes it to be a map.
class VectorFileDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<orva::testing::FrameFixture> fx_;

    shell::DocumentManager& docs() { return fx_->docs(); }
    shell::AppFrame& frame() { return fx_->frame(); }
    mapwin::MapWorkspace& maps() { return *mapwin::MapWorkspaceOf(docs()); }
    map::MapImage& image() { return docs().ActiveDocument()->contentAs<mapwin::MapDocument>()->Image(); }
    bool run(int id) { return frame().routeCommand(id); }
    // The file is closed when `f` goes out of scope, so its text has been written out by the time
    // the caller uses the returned path.
    QString writeFile(const QString& name, const QByteArray& text) {
        QFile f(fx_->path(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    }
    // QVERIFY returns from this helper only. A failure here is recorded, but the calling test
    // still runs on.
    void openMap() {
        auto content = std::make_unique<mapwin::MapDocument>(WorldMap());
        QVERIFY(docs().NewDocument(shell::kDocTypeMap, std::move(content)));
        QVERIFY(maps().ActiveWindow());
        maps().ActiveWindow()->Activate();
    }
    // Opens the dialog through the Plot menu's command and picks `file` with its Open button.
    VectorFileDialog* openDialog(const QString& file) {
        // The hook outlives this call, so it holds `file` by value. It answers a save request with
        // nothing, as a cancelled dialog would, and offers the file for opening alone.
        shell::SetFileDialogHook([file](bool save, shell::FileDialogRequest&) -> std::optional<QString> {
            if (save) return std::nullopt;
            return file;
        });
        if (!run(cmd::kPlotVectorFile)) return nullptr;
        VectorFileDialog* d = VectorFileDialog::Current(maps());
        if (!d) return nullptr;
        // The dialog is made the active window before the click, so that the test does not wait
        // for the window manager to do it.
        d->activateWindow();
        QApplication::setActiveWindow(d);
        QTest::mouseClick(d->findChild<QPushButton*>("openButton"), Qt::LeftButton);
        return d;
    }

private slots:
    void init() {
        fx_ = std::make_unique<orva::testing::FrameFixture>([](shell::DocumentManager& m) {
            mapwin::RegisterMapDocuments(m);
            RegisterPlotCommands(m);
        });
        QVERIFY(fx_->valid());
        fx_->frame(QSize(1000, 700));
    }
    void cleanup() {
        // The hook is set through a free function and not through the fixture, so it is cleared
        // here, or it would go on answering in the next test. Qt Test calls cleanup after a failed
        // test too.
        shell::SetFileDialogHook({});
        fx_.reset();
    }

    void plotsTheLayerAsTheLineFileCommandDoes() {
        openMap();
        const QString json = writeFile("roads.geojson", kRoads);
        const QByteArray blank = Pixels(image());
        VectorFileDialog* d = openDialog(json);
        QVERIFY(d);
        auto* layers = d->findChild<QTreeWidget*>("layerList");
        QCOMPARE(layers->topLevelItemCount(), 1);
        QCOMPARE(layers->topLevelItem(0)->text(0), QString("roads"));
        // The layer mixes a line and a polygon, so OGR has no single geometry type to report and
        // names it unknown.
        QCOMPARE(layers->topLevelItem(0)->text(1), QString("Unknown (any)"));
        QCOMPARE(layers->topLevelItem(0)->text(2), QString("2"));
        auto* labels = d->findChild<QComboBox*>("labelList");
        QCOMPARE(labels->count(), 3);  // none, id, name
        QCOMPARE(labels->itemData(2).toString(), QString("name"));
        d->findChild<MapColourList*>("lineColourList")->setColour(1);
        QTest::mouseClick(d->findChild<QPushButton*>("plotButton"), Qt::LeftButton);
        const QByteArray plotted = Pixels(image());
        QVERIFY(plotted != blank);
        // A single undo must bring back the blank map, so both features have to be drawn as one
        // step.
        QVERIFY(run(cmd::kEditUndo));
        QCOMPARE(Pixels(image()), blank);

        // The line file command takes its colour from the tools and not from the dialog, so the
        // same index 1 is set there. The map is blank again after the undo, and any difference in
        // the pixels comes from the drawing.
        maps().Tools().SetColourSlot(mapwin::kSlotLineColour, 1);
        QVERIFY(PlotCommands(maps()).PlotLineFile(writeFile("roads.llp", kRoadsLlp)));
        QCOMPARE(Pixels(image()), plotted);
    }

    void aFilterThatDoesNotParseIsRefusedWithOgrsReason() {
        openMap();
        const QByteArray blank = Pixels(image());
        VectorFileDialog* d = openDialog(writeFile("roads.geojson", kRoads));
        QVERIFY(d);
        auto* filter = d->findChild<QLineEdit*>("filterEdit");
        // The doubled equals sign makes the filter impossible to parse. The plot must then leave
        // the map untouched and show a message that quotes the filter as typed.
        QTest::keyClicks(filter, "id = = 1");
        QTest::mouseClick(d->findChild<QPushButton*>("plotButton"), Qt::LeftButton);
        QVERIFY(!fx_->asked.isEmpty());
        QVERIFY2(fx_->asked.last().second.contains("the filter \"id = = 1\" does not parse"),
                 qPrintable(fx_->asked.last().second));
        QCOMPARE(Pixels(image()), blank);
        // A filter that keeps the line alone draws less than both features.
        filter->clear();
        QTest::keyClicks(filter, "name = 'North'");
        d->findChild<MapColourList*>("lineColourList")->setColour(1);
        QTest::mouseClick(d->findChild<QPushButton*>("plotButton"), Qt::LeftButton);
        geo::PixelPoint p;
        // Latitude 0, longitude 0 lies halfway along the line from -30 to 30, so its pixel must be
        // red.
        QVERIFY(geo::ProjectionLatLonToPixel(*image().GetProjection(), {0, 0}, p));
        QCOMPARE(int(image().Pixel(p.x, p.y)), 1);
        // Latitude -40, longitude -30 is the middle of the ring's edge from -50 to -10. It stays
        // background because the filter leaves the ring out.
        QVERIFY(geo::ProjectionLatLonToPixel(*image().GetProjection(), {-40, -30}, p));
        QCOMPARE(int(image().Pixel(p.x, p.y)), 0);
    }

    void choicesComeBackWhenItOpensAgain() {
        openMap();
        const QString json = writeFile("roads.geojson", kRoads);
        VectorFileDialog* d = openDialog(json);
        QVERIFY(d);
        QTest::keyClicks(d->findChild<QLineEdit*>("filterEdit"), "id > 1");
        auto* labels = d->findChild<QComboBox*>("labelList");
        labels->setCurrentIndex(2);
        d->close();
        // The dialog may go away only once the event loop runs, so the check is repeated until it
        // has.
        QTRY_VERIFY(!VectorFileDialog::Current(maps()));
        // From here a file dialog would be cancelled, so the path found below can come only from
        // the remembered choices.
        shell::SetFileDialogHook([](bool, shell::FileDialogRequest&) -> std::optional<QString> { return std::nullopt; });
        QVERIFY(run(cmd::kPlotVectorFile));
        // The old pointer belongs to the closed dialog and must not be used again, so `d` is
        // fetched anew.
        d = VectorFileDialog::Current(maps());
        QVERIFY(d);
        QCOMPARE(QString::fromStdString(d->filePath()), json);
        QCOMPARE(QString::fromStdString(d->filter()), QString("id > 1"));
        QCOMPARE(QString::fromStdString(d->labelField()), QString("name"));
        QCOMPARE(QString::fromStdString(d->layerName()), QString("roads"));
        // A picture is saved only when the variable names a folder; an ordinary run writes none.
        if (!qEnvironmentVariable("ORVA_SCREENSHOT_DIR").isEmpty())
            d->grab().save(qEnvironmentVariable("ORVA_SCREENSHOT_DIR") + "/vector-file-dialog.png");
    }
};

QTEST_MAIN(VectorFileDialogTest)
#include "vector_file_dialog_test.moc"
