// The Plot Contours dialog driven as a user would: a CSV of stations chosen as the dataset, a
// series of levels, lines and then filled bands plotted onto a world map (each undone in one
// step), the series rule, switching styles, Save and Load of a setup file, the refusal of a
// file without a setup, and the whole setup back when the dialog is opened again.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "support/modal_driver.h"
#include "common/settings.h"
#include "contour/colour_ramp.h"
#include "contour/contour_setup.h"
#include "ui/data/data_document_type.h"
#include "projection/projection.h"
#include "ui/plot/contour_dialog.h"
#include "ui/plot/plot_commands.h"
#include "map/fill_pattern.h"
#include "map/map_image.h"
#include "ui/map/map_document.h"
#include "ui/map/map_document_type.h"
#include "ui/map/map_tools.h"
#include "ui/map/palette_pane.h"
#include "ui/map/map_window.h"
#include "ui/map/map_workspace.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"
#include "ui/shell/help.h"
#include "support/frame_fixture.h"

using namespace orva;
using namespace orva::geo::ui;
using orva::data::ui::testing::ModalDriver;

namespace {

// Stations every 10 degrees from 50 S to 50 N and 100 W to 100 E; TEMP is the longitude, so
// every contour runs down one column of the map.
QByteArray Stations() {
    QByteArray csv = "NAME,LATITUDE,LONGITUDE,TEMP,HEIGHT\r\n";
    for (int lat = -50; lat <= 50; lat += 10)
        for (int lon = -100; lon <= 100; lon += 10)
            csv +=
                QStringLiteral("s%1_%2,%1,%2,%2,%3\r\n").arg(lat).arg(lon).arg(lat * 10).toUtf8();
    return csv;
}

}  // namespace

class ContourDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<orva::testing::FrameFixture> fx_;

    shell::DocumentManager& docs() { return fx_->docs(); }
    shell::AppFrame& frame() { return fx_->frame(); }
    mapwin::MapWorkspace& maps() { return *mapwin::MapWorkspaceOf(docs()); }
    map::MapImage& image() { return maps().ActiveWindow()->Document().Image(); }
    bool run(int id) { return frame().routeCommand(id); }
    void shot(QWidget* w, const QString& name) {
        const QString shots = qEnvironmentVariable("ORVA_SCREENSHOT_DIR");
        if (!shots.isEmpty()) w->grab().save(shots + "/" + name);
    }
    QString writeFile(const QString& name, const QByteArray& text) {
        QFile f(fx_->path(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return f.fileName();
    }
    void openCsv(const QString& name, const QByteArray& text) {
        ModalDriver driver;
        driver.press("7343", 1);
        QString message;
        QVERIFY2(docs().OpenDocumentFile(writeFile(name, text), false, &message),
                 qPrintable(message));
    }
    // A 300 x 150 equirectangular map from 60 S to 60 N, 0.8 degrees a pixel, with a red colour.
    void openMap() {
        auto image = map::MapImage::Create(300, 150);
        image->Palette().SetRgb(0, "Background", 255, 255, 255);
        image->Palette().SetRgb(1, "Red", 255, 0, 0);
        auto p = geo::ProjectionCreate(
            geo::MakeProjectionParams(geo::PROJ_EQUIRECTANGULAR, 300, 150, 0, 60, -60, 0));
        QVERIFY(p && image->AttachProjection(*p));
        auto content = std::make_unique<mapwin::MapDocument>(std::move(image));
        QVERIFY(docs().NewDocument(shell::kDocTypeMap, std::move(content)));
        QVERIFY(maps().ActiveWindow());
        maps().ActiveWindow()->Activate();
    }
    ContourDialog* open() {
        run(cmd::kPlotContours);
        ContourDialog* d = ContourDialog::Current(maps());
        if (d) {
            d->activateWindow();
            QTest::qWait(1);
        }
        return d;
    }
    void reopen(ContourDialog*& d) {
        d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ContourDialog::Current(maps()));
        d = open();
        QVERIFY(d);
    }
    template <class T>
    static T* child(QWidget* d, int id) {
        T* w = shell::FindControl<T>(d, id);
        if (!w) qWarning("no control %d", id);
        return w;
    }
    static void type(QWidget* d, int id, const QString& text, Qt::Key key = Qt::Key_Tab) {
        QLineEdit* e = child<QLineEdit>(d, id);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        if (key != Qt::Key_unknown) QTest::keyClick(e, key);
    }
    static void choose(QWidget* d, int id, const QString& text) {
        auto* c = child<QComboBox>(d, id);
        const int row = c->findText(text);
        QVERIFY2(row >= 0, qPrintable(text));
        c->setCurrentIndex(row);
        emit c->activated(row);
    }
    static void series(QWidget* d, const QString& from, const QString& to, const QString& by) {
        type(d, 1011, from, Qt::Key_unknown);
        type(d, 1012, to, Qt::Key_unknown);
        type(d, 1013, by, Qt::Key_unknown);
    }
    // Edits colour `row` in the Colour Source dialog (a double click on the colour list).
    static void editColour(ContourDialog* d, int row, const QString& name, QColor c) {
        ModalDriver driver;
        driver.then("7360", [=](QDialog& editor) {
            editor.findChild<QSpinBox*>("red")->setValue(c.red());
            editor.findChild<QSpinBox*>("green")->setValue(c.green());
            editor.findChild<QSpinBox*>("blue")->setValue(c.blue());
            editor.findChild<QLineEdit*>("tag")->setText(name);
            editor.accept();
        });
        auto* list = child<QListWidget>(d, 1001);
        emit list->itemDoubleClicked(list->item(row));
        QVERIFY(driver.done());
        QVERIFY(driver.missed.isEmpty());
    }
    static QStringList levelTexts(ContourDialog* d) {
        QStringList out;
        auto* list = child<QListWidget>(d, 1059);
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    static int columnCount(const map::MapImage& m, int x, int colour) {
        int n = 0;
        for (int y = 0; y < m.Height(); ++y) n += m.Pixel(x, y) == colour;
        return n;
    }
    int slotOf(const char* name) {
        for (int i = 0; i < 256; ++i)
            if (auto* n = image().Palette().GetName(i); n && *n == name) return i;
        return -1;
    }

    // Stations chosen, TEMP the field, a grid of 10 pixels with a 25 pixel radius, levels
    // 50, 25 and 0 with the first two coloured Red and Blue.
    ContourDialog* prepared() {
        openCsv("stations.csv", Stations());
        openMap();
        ContourDialog* d = open();
        if (!d) return nullptr;
        choose(d, 1025, "stations.csv");
        choose(d, 1026, "TEMP");
        auto* tabs = d->findChild<QTabWidget*>();
        tabs->setCurrentWidget(child<QWidget>(d, 4099));
        type(d, 1042, "10");
        type(d, 1043, "10");
        type(d, 1049, "25");
        tabs->setCurrentWidget(child<QWidget>(d, 4098));
        series(d, "0", "50", "25");
        child<QPushButton>(d, 1016)->click();
        editColour(d, 0, "Red", QColor(255, 0, 0));
        editColour(d, 1, "Blue", QColor(0, 0, 255));
        d->activateWindow();
        if (!QTest::qWaitForWindowActive(d)) qWarning("the dialog is not active again");
        return d;
    }

    // The program's frame with map and data documents and the Plot menu.
    void makeFrame() {
        fx_->frame(QSize(1000, 700));
    }

private slots:
    void init() {
        fx_ = std::make_unique<orva::testing::FrameFixture>([](shell::DocumentManager& m) {
            mapwin::RegisterMapDocuments(m);
            m.registerType(std::make_unique<data::ui::DataDocumentType>());
            RegisterPlotCommands(m);
        });
        QVERIFY(fx_->valid());
        makeFrame();
    }
    void cleanup() { fx_.reset(); }

    void linesThenFilledFromACsvOfStationsEachUndoneInOneStep() {
        ContourDialog* d = prepared();
        QVERIFY(d);
        QCOMPARE(d->windowTitle().left(15), QStringLiteral("Plot Contours ["));
        QCOMPARE(d->setup().valueField, std::string("TEMP"));
        QCOMPARE(d->setup().grid.radius, uint16_t(25));
        QCOMPARE(levelTexts(d).size(), 3);
        shot(d, "contour-dialog.png");
        QVERIFY(child<QPushButton>(d, 1041)->isEnabled());
        // Inactive (another window in front), the dialog still names the map it plots on and
        // Plot stays ready; Help shows the dialog's page.
        const QString title = d->windowTitle();
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(d->windowTitle(), title);
        QVERIFY(child<QPushButton>(d, 1041)->isEnabled());
        QVERIFY(shell::HelpTopicUrl(cmd::kPlotContours).toString().endsWith("contours.html#8963"));
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        QVERIFY(child<QPushButton>(d, 1041)->isEnabled());

        const QImage before = image().Image();
        QVERIFY(d->plot());
        // The levels run down from the top of the list: 50 (Red), 25 (Blue), 0. 50 E lies at
        // x = (50 + 120) / 0.8 = 212.5: the Red line runs down there between the stations'
        // latitudes, and nowhere else; 25 E, at x = 181.25, is Blue.
        const int blue = slotOf("Blue");
        QVERIFY(blue > 1);
        QVERIFY(columnCount(image(), 212, 1) + columnCount(image(), 213, 1) > 100);
        QVERIFY(columnCount(image(), 180, blue) + columnCount(image(), 181, blue) > 100);
        for (int x = 0; x < image().Width(); ++x) {
            if (x < 208 || x > 216) QCOMPARE(columnCount(image(), x, 1), 0);
            if (x < 177 || x > 185) QCOMPARE(columnCount(image(), x, blue), 0);
        }
        // The map plotted on stays the active document (Undo is its own).
        QCOMPARE(docs().ActiveDocument()->type(), int(shell::kDocTypeMap));
        const auto paneHasBlue = [this] {
            QListWidget* pane = maps().ActiveWindow()->Palette()->List();
            for (int i = 0; i < pane->count(); ++i)
                if (pane->item(i)->text().startsWith("Blue")) return true;
            return false;
        };
        QVERIFY(paneHasBlue());
        QVERIFY(run(cmd::kEditUndo));
        QVERIFY(image().Image() == before);
        // The colour the plot added goes with it (the palette pane too), and Redo brings both.
        QCOMPARE(slotOf("Blue"), -1);
        QVERIFY(!paneHasBlue());
        QVERIFY(run(cmd::kEditUndo));
        QCOMPARE(slotOf("Blue"), blue);
        QVERIFY(paneHasBlue());
        QVERIFY(run(cmd::kEditUndo));
        QVERIFY(image().Image() == before);

        // Filled: the band from 25 to 50 in Red, from 0 to 25 in Blue; nothing outside.
        child<QRadioButton>(d, 1036)->click();
        QCOMPARE(d->setup().Style(), int(contour::kStyleFilled));
        QCOMPARE(d->setup().LevelCount(), d->setup().ColourCount() + 1);
        QVERIFY(d->plot());
        QCOMPARE(int(image().Pixel(196, 75)), 1);               // 37 E
        QCOMPARE(int(image().Pixel(165, 75)), slotOf("Blue"));  // 12 E
        QCOMPARE(int(image().Pixel(120, 75)), 0);               // 24 W: below the lowest level
        QCOMPARE(int(image().Pixel(250, 75)), 0);               // 80 E: above the highest
        QVERIFY(run(cmd::kEditUndo));
        QVERIFY(image().Image() == before);
    }

    // Colour Ramp...: every level takes a colour of the ramp picked, reversed when ticked,
    // named by its level; the colour list shows the names.
    // With a map that would take contours, a disabled Plot says in its tooltip what is still
    // missing: levels, or stations the plot can place.
    void aDisabledPlotSaysWhatIsMissing_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<bool>("levels");
        QTest::addColumn<QString>("says");
        QTest::newRow("no levels") << QByteArray("LATITUDE,LONGITUDE,TEMP\r\n10,20,3\r\n") << false
                                   << "insert the levels on the Levels page";
        QTest::newRow("positions not named") << QByteArray("LAT,LON,TEMP\r\n10,20,3\r\n") << true
                                             << "no fields named LATITUDE and LONGITUDE";
    }
    void aDisabledPlotSaysWhatIsMissing() {
        QFETCH(QByteArray, csv);
        QFETCH(bool, levels);
        QFETCH(QString, says);
        openCsv("stations.csv", csv);
        openMap();
        ContourDialog* d = open();
        QVERIFY(d);
        choose(d, 1026, "TEMP");
        if (levels) {
            d->findChild<QTabWidget*>()->setCurrentWidget(child<QWidget>(d, 4098));
            series(d, "0", "10", "5");
            child<QPushButton>(d, 1016)->click();
            QCOMPARE(levelTexts(d).size(), 3);
        }
        auto* plot = child<QPushButton>(d, 1041);
        QVERIFY(!plot->isEnabled());
        QVERIFY2(plot->toolTip().contains(says), qPrintable(plot->toolTip()));
    }

    void colourRampGivesEveryLevelAColourNamedByIt() {
        ContourDialog* d = prepared();
        QVERIFY(d);
        auto* button = d->findChild<QPushButton*>("rampButton");
        QVERIFY(button && button->isEnabled());
        ModalDriver driver;
        int rows = 0;
        bool reversed = false;
        driver.then("ColourRampDialog", [&](QDialog& ramps) {
            auto* list = ramps.findChild<QListWidget*>("rampList");
            rows = list->count();
            list->setCurrentRow(2);
            auto* check = ramps.findChild<QCheckBox*>("reversedCheck");
            check->setFocus();
            QTest::keyClick(check, Qt::Key_Space);
            reversed = check->isChecked();
            const QString shots = qEnvironmentVariable("ORVA_SCREENSHOT_DIR");
            if (!shots.isEmpty()) ramps.grab().save(shots + "/contour-colour-ramp.png");
            ramps.accept();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(driver.done());
        QCOMPARE(rows, int(contour::ColourRamps().size()));
        QVERIFY(reversed);
        const contour::ColourRamp& ramp = contour::ColourRamps()[2];
        const std::vector<contour::ContourColour>& colours = d->setup().Colours();
        QCOMPARE(int(colours.size()), 3);
        QStringList names;
        for (const contour::ContourColour& c : colours) names << QString::fromStdString(c.name);
        // Named as the level list shows them.
        QStringList levels = levelTexts(d);
        for (QString& t : levels) t = t.trimmed();
        QCOMPARE(names, levels);
        QVERIFY(names.first().startsWith("50"));
        for (size_t i = 0; i < colours.size(); ++i) {
            const auto rgb = contour::RampColour(ramp, 1.0 - double(i) / 2.0);
            QCOMPARE((std::array<uint8_t, 3>{colours[i].red, colours[i].green, colours[i].blue}), rgb);
        }
        auto* list = child<QListWidget>(d, 1001);
        QCOMPARE(list->count(), 3);
        QVERIFY2(list->item(1)->text().contains(names[1]), qPrintable(list->item(1)->text()));
    }

    void markersAtTheStationsInTheirBandsWithValues() {
        ContourDialog* d = prepared();
        QVERIFY(d);
        child<QRadioButton>(d, 1037)->click();
        choose(d, 1038, "6");  // the 3 by 3 square
        QCOMPARE(d->setup().markerShape, 5);
        const geo::MapProjection& p = *image().GetProjection();
        auto at = [&](double lat, double lon) {
            geo::PixelPoint px;
            if (!geo::ProjectionLatLonToPixel(p, {lat, lon}, px)) qWarning("no pixel");
            return px;
        };
        QVERIFY(d->plot());
        const int blue = slotOf("Blue");
        // 40 lies in the band from 25 to 50 (Red), 10 in the band from 0 to 25 (Blue); 60 is
        // above the highest level and 0 is the lowest level itself: no band, no marker.
        const geo::PixelPoint red = at(0, 40), inBlue = at(0, 10);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                QCOMPARE(int(image().Pixel(red.x + dx, red.y + dy)), 1);
                QCOMPARE(int(image().Pixel(inBlue.x + dx, inBlue.y + dy)), blue);
            }
        QCOMPARE(int(image().Pixel(at(0, 60).x, at(0, 60).y)), 0);
        QCOMPARE(int(image().Pixel(at(0, 0).x, at(0, 0).y)), 0);
        // Red below and right of the Blue marker at 20 N 10 E: only the text written there.
        const geo::PixelPoint s = at(20, 10);
        auto redText = [&] {
            int n = 0;
            for (int y = s.y + 2; y < s.y + 14; ++y)
                for (int x = s.x + 2; x < s.x + 20; ++x) n += image().Pixel(x, y) == 1;
            return n;
        };
        QCOMPARE(redText(), 0);
        QVERIFY(run(cmd::kEditUndo));

        // With Values, field 4 (HEIGHT) is written below and right of each marker in the Text
        // tool's colour.
        maps().Tools().SetColourSlot(mapwin::kSlotTextColour, 1);
        child<QCheckBox>(d, 1033)->click();
        choose(d, 1064, "HEIGHT");
        QVERIFY(d->plot());
        const int text = redText();
        QVERIFY2(text > 5, qPrintable(QString::number(text)));
        QCOMPARE(maps().Tools().Current(), int(mapwin::kToolText));
    }

    void draggingAColourMovesItToAnotherLevel() {
        ContourDialog* d = prepared();
        QVERIFY(d);
        auto* list = child<QListWidget>(d, 1001);
        // What a drop of the first colour below the third does to the list's model.
        QVERIFY(list->model()->moveRows(QModelIndex(), 0, 1, QModelIndex(), 3));
        QTest::qWait(1);
        QCOMPARE(d->setup().Colours()[0].name, std::string("Blue"));
        QCOMPARE(d->setup().Colours()[2].name, std::string("Red"));
        QCOMPARE(list->item(2)->text(), QStringLiteral("Red"));
        QCOMPARE(list->count(), 3);
    }

    void theSeriesRuleAndTheSingleLevelEdit() {
        openCsv("stations.csv", Stations());
        openMap();
        ContourDialog* d = open();
        QVERIFY(d);
        auto* insert = child<QPushButton>(d, 1016);
        series(d, "0", "100", "0.1");
        QVERIFY(!insert->isEnabled());  // 0.1 is below 100 / 256
        series(d, "0", "0", "1");
        QVERIFY(!insert->isEnabled());
        series(d, "100", "0", "0.5");  // From above To is turned round
        QVERIFY(insert->isEnabled());
        insert->click();
        QCOMPARE(d->setup().LevelCount(), 201);
        QCOMPARE(d->setup().ColourCount(), 201);
        QCOMPARE(levelTexts(d).first(), QStringLiteral("100.00"));
        QCOMPARE(levelTexts(d).last(), QStringLiteral("0.00"));
        QVERIFY(child<QLineEdit>(d, 1011)->text().isEmpty());

        // One level on Enter: it takes its place in the descending order; one already there
        // is only selected; a word is refused.
        type(d, 1014, "12.25", Qt::Key_Return);
        QCOMPARE(d->setup().LevelCount(), 202);
        auto* levels = child<QListWidget>(d, 1059);
        QCOMPARE(levels->currentItem()->text(), QStringLiteral("12.25"));
        QCOMPARE(levels->item(levels->currentRow() + 1)->text(), QStringLiteral("12.00"));
        type(d, 1014, "50", Qt::Key_Return);
        QCOMPARE(d->setup().LevelCount(), 202);
        QCOMPARE(levels->currentItem()->text(), QStringLiteral("50.00"));
        type(d, 1014, "1e301", Qt::Key_Return);
        QCOMPARE(d->setup().LevelCount(), 202);
        QCOMPARE(child<QLineEdit>(d, 1014)->text(), QStringLiteral("1e301"));
        // Delete makes the selected level "unused" (its colour stays in its place).
        levels->setFocus();
        QTest::keyClick(levels, Qt::Key_Delete);
        QCOMPARE(levelTexts(d).last(), QStringLiteral("unused"));
        QCOMPARE(d->setup().ColourCount(), 202);
        QVERIFY(!d->setup().ColourInUse(201));
    }

    void gridValuesInTheChosenUnits() {
        openCsv("stations.csv", Stations());
        openMap();
        ContourDialog* d = open();
        QVERIFY(d);
        const double km = image().GetKmPerPixel();
        QVERIFY(km > 80 && km < 100);
        type(d, 1042, "13");
        QCOMPARE(d->setup().grid.stepX, int16_t(13));
        type(d, 1042, "1000");  // beyond 999 pixels: refused, the value before comes back
        QCOMPARE(d->setup().grid.stepX, int16_t(13));
        QCOMPARE(child<QLineEdit>(d, 1042)->text(), QStringLiteral("13"));
        QTest::qWait(1);
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(d, 1042));  // it keeps the focus
        choose(d, 1046, "Kilometres");
        QCOMPARE(child<QLineEdit>(d, 1042)->text(), QString::number(13 * km, 'f', 2));
        type(d, 1049, QString::number(2.5 * km, 'f', 2));  // whole pixels: 2
        QCOMPARE(d->setup().grid.radius, uint16_t(2));
        QCOMPARE(d->setup().grid.radiusKm, 2 * km);
        QCOMPARE(child<QLineEdit>(d, 1049)->text(), QString::number(2 * km, 'f', 2));
        // The values not edited keep their pixels, though their texts are rounded (13 pixels
        // show as 1150.35 km, a little less than 13 pixels).
        QCOMPARE(d->setup().grid.stepX, int16_t(13));
        QCOMPARE(d->setup().grid.stepY, int16_t(10));
    }

    void switchingStylesKeepsTheListsInStepAndThePagesFollow() {
        openCsv("stations.csv", Stations());
        openMap();
        ContourDialog* d = open();
        QVERIFY(d);
        series(d, "0", "20", "10");
        child<QPushButton>(d, 1016)->click();
        child<QRadioButton>(d, 1036)->click();
        child<QCheckBox>(d, 1031)->click();
        child<QCheckBox>(d, 1032)->click();
        QCOMPARE(levelTexts(d), (QStringList{"+   ", "20.00", "10.00", "0.00", "-   "}));
        QCOMPARE(d->setup().ColourCount(), 4);

        // Back to Lines: both boundaries go and their colours become free positions.
        child<QRadioButton>(d, 1035)->click();
        QCOMPARE(d->setup().Style(), int(contour::kStyleLines));
        QCOMPARE(levelTexts(d), (QStringList{"20.00", "10.00", "0.00", "unused"}));
        QCOMPARE(d->setup().ColourCount(), 4);
        QVERIFY(!child<QCheckBox>(d, 1031)->isEnabled());

        auto* tabs = d->findChild<QTabWidget*>();
        const int grid = tabs->indexOf(child<QWidget>(d, 4099));
        const int values = tabs->indexOf(child<QWidget>(d, 20484));
        QVERIFY(tabs->isTabEnabled(grid));
        QVERIFY(!tabs->isTabEnabled(values));
        child<QRadioButton>(d, 1037)->click();
        QVERIFY(!tabs->isTabEnabled(grid));
        QVERIFY(!tabs->isTabEnabled(values));
        child<QCheckBox>(d, 1033)->click();
        QVERIFY(tabs->isTabEnabled(values));
        choose(d, 1063, "HEIGHT");
        QCOMPARE(d->setup().markerFields[2], std::string("HEIGHT"));
        QVERIFY(child<QLabel>(d, 1073)->isEnabled());
        QVERIFY(!child<QLabel>(d, 1071)->isEnabled());
    }

    void saveThenLoadRoundTripsAndAFileWithoutASetupIsRefused() {
        ContourDialog* d = prepared();
        QVERIFY(d);
        child<QRadioButton>(d, 1036)->click();
        child<QCheckBox>(d, 1031)->click();
        const contour::ContourSetup saved = d->setup();
        const QString path = fx_->path("setup.O3C");
        QString offered;
        shell::SetFileDialogHook(
            [&](bool save, shell::FileDialogRequest& r) -> std::optional<QString> {
                offered = QString::number(r.titleId) + (save ? "s" : "o");
                return save ? fx_->path("setup") : path;
            });
        child<QPushButton>(d, 1028)->click();
        QCOMPARE(offered, QStringLiteral("20632s"));
        QVERIFY(QFileInfo::exists(path));  // the extension is added

        // Another setup, then Load brings the saved one back.
        child<QRadioButton>(d, 1035)->click();
        type(d, 1014, "99", Qt::Key_Return);
        QVERIFY(d->setup().Levels() != saved.Levels());
        child<QPushButton>(d, 1027)->click();
        QCOMPARE(offered, QStringLiteral("20630o"));
        QCOMPARE(d->setup().Style(), saved.Style());
        QVERIFY(d->setup().FillAbove());
        QVERIFY(d->setup().Levels() == saved.Levels());
        QVERIFY(d->setup().Colours() == saved.Colours());
        QVERIFY(d->setup().grid == saved.grid);
        QVERIFY(child<QRadioButton>(d, 1036)->isChecked());
        QCOMPARE(levelTexts(d).first(), QStringLiteral("+   "));

        // Saving over it asks first; Cancel keeps the file as it was.
        const QByteArray text = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        type(d, 1014, "7", Qt::Key_Return);
        fx_->answers = {shell::kIdCancel};
        QVERIFY(!d->saveSetup(path));
        QCOMPARE(fx_->asked.last().first, shell::kMsgReplace);
        QCOMPARE(fx_->asked.last().second, QStringLiteral("Replace existing 'setup.O3C'?"));
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QCOMPARE(f.readAll(), text);

        // A settings file without a "Contour" section is refused and nothing changes.
        const auto levels = d->setup().Levels();
        fx_->asked.clear();
        QVERIFY(!d->loadSetup(writeFile("other.o3c", "[Other]\r\nStyle=Markers\r\n")));
        QCOMPARE(fx_->asked.size(), 1);
        QCOMPARE(fx_->asked.first().second, QStringLiteral("No contour setup info in this file!"));
        QVERIFY(d->setup().Levels() == levels);
    }

    void theSetupComesBackWhenTheDialogIsOpenedAgain() {
        ContourDialog* d = prepared();
        QVERIFY(d);
        child<QRadioButton>(d, 1036)->click();
        child<QCheckBox>(d, 1032)->click();
        auto* tabs = d->findChild<QTabWidget*>();
        tabs->setCurrentWidget(child<QWidget>(d, 4099));
        type(d, 1042, "13");  // 1150.35 km in the settings: a little less than 13 pixels
        choose(d, 1046, "Kilometres");
        choose(d, 1051, "Shepard");
        const contour::ContourSetup before = d->setup();
        reopen(d);
        QCOMPARE(d->datasetTitle(), QStringLiteral("stations.csv"));
        QCOMPARE(d->setup().valueField, std::string("TEMP"));
        QCOMPARE(d->setup().Style(), int(contour::kStyleFilled));
        QVERIFY(d->setup().FillBelow());
        QVERIFY(d->setup().Levels() == before.Levels());
        QVERIFY(d->setup().Colours() == before.Colours());
        QCOMPARE(d->setup().radiusUnits, int(contour::kUnitsKilometres));
        QCOMPARE(d->setup().weighting, int(contour::kWeightShepard));
        QVERIFY(d->setup().grid == before.grid);  // exactly, though kept in kilometres
        QCOMPARE(child<QComboBox>(d, 1051)->currentText(), QStringLiteral("Shepard"));
        QVERIFY(child<QRadioButton>(d, 1036)->isChecked());
    }

    void aDialogOpenWhenTheProgramEndsKeepsItsSetup() {
        ContourDialog* d = prepared();
        QVERIFY(d);
        child<QRadioButton>(d, 1036)->click();
        const auto levels = d->setup().Levels();
        const auto colours = d->setup().Colours();
        // The frame goes with the dialog still open, and the dialog with it.
        const QPointer<ContourDialog> wasOpen = d;
        fx_->dropFrame();
        QVERIFY(!wasOpen);
        makeFrame();
        openMap();
        d = open();
        QVERIFY(d);
        QCOMPARE(d->setup().Style(), int(contour::kStyleFilled));
        QVERIFY(d->setup().Levels() == levels);
        QVERIFY(d->setup().Colours() == colours);
    }

    void allOpenDatasetsIsOfferedWithTwoDocuments() {
        openCsv("stations.csv", Stations());
        openMap();
        ContourDialog* d = open();
        QVERIFY(d);
        auto* datasets = child<QComboBox>(d, 1025);
        QCOMPARE(datasets->count(), 1);
        // A document opened while the dialog is open joins the list.
        openCsv("more.csv", "LATITUDE,LONGITUDE,RAIN\r\n0,0,1\r\n");
        QCOMPARE(datasets->count(), 3);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        QCOMPARE(datasets->itemText(2), QStringLiteral("All open datasets"));
        choose(d, 1025, "more.csv");
        QCOMPARE(d->setup().valueField, std::string("RAIN"));
        choose(d, 1025, "All open datasets");
        QVERIFY(d->setup().allDatasets);
        auto* fields = child<QComboBox>(d, 1026);
        QVERIFY(fields->findText("TEMP") >= 0);
        QVERIFY(fields->findText("RAIN") >= 0);
        QCOMPARE(fields->findText("LATITUDE"), fields->findText("LATITUDE", Qt::MatchFixedString));
        // No level yet: Plot waits for the first colour to be in use.
        QVERIFY(!child<QPushButton>(d, 1041)->isEnabled());
        // The caption follows the active map.
        QVERIFY(d->windowTitle().endsWith("[<New Map 1>]"));
        openMap();
        QVERIFY(d->windowTitle().endsWith("[<New Map 2>]"));
    }
};

QTEST_MAIN(ContourDialogTest)
#include "contour_dialog_test.moc"
