// A newcomer's first session, step by step as a user takes it, each outcome checked: a new
// 1000 x 500 map whose projection is refused with the reason and then accepted with the value
// the reason proposes; grid lines plotted, undone and redone; contours of 200 stations that
// draw (almost) nothing at the default radius and say why, then a larger radius, a colour
// ramp, the plot and its undo; the plot dialog keeping its map across a colour edit, F1 and a
// click on the map window's title bar; a truncated map file refused as a map; Save As x.mfd
// with the CSV filter writing an MFD. The steps share one frame and run in order. With
// ORVA_SCREENSHOT_DIR set, each step leaves its picture there for the manual.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <numbers>

#include "data/mfd_store.h"
#include "map/map_file.h"
#include "map/map_image.h"
#include "projection/projection.h"
#include "support/command_walk.h"
#include "support/modal_driver.h"
#include "ui/map/map_document.h"
#include "ui/map/map_print_dialog.h"
#include "ui/map/map_window.h"
#include "ui/map/map_workspace.h"
#include "ui/plot/contour_dialog.h"
#include "ui/plot/grid_lines_dialog.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/document_record.h"
#include "ui/shell/help.h"

using namespace orva;
using namespace orva::geo::ui;
using orva::data::ui::testing::ModalDriver;

class FirstSessionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::FrameFixture> fx_;
    shell::DocumentRecord* map_ = nullptr;
    shell::DocumentRecord* stations_ = nullptr;

    shell::AppFrame& frame() { return fx_->frame(); }
    shell::DocumentManager& docs() { return fx_->docs(); }
    mapwin::MapWorkspace& maps() { return *mapwin::MapWorkspaceOf(docs()); }
    map::MapImage& image() { return map_->contentAs<mapwin::MapDocument>()->Image(); }
    bool run(int id) { return frame().routeCommand(id); }
    bool enabled(int id) {
        shell::CommandState s;
        frame().queryCommandState(id, s);
        return s.flags & shell::CommandState::kEnabled;
    }
    static void shot(QWidget* w, const QString& name) {
        const QString dir = qEnvironmentVariable("ORVA_SCREENSHOT_DIR");
        if (!dir.isEmpty()) w->grab().save(dir + "/first-session-" + name + ".png");
    }
    static void type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
    }
    // A check box ticked by a click on its box.
    static void tick(QCheckBox* box) {
        if (!box->isChecked())
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    static void choose(QComboBox* c, const QString& text) {
        const int row = c->findText(text);
        QVERIFY2(row >= 0, qPrintable(text));
        c->setCurrentIndex(row);
        emit c->activated(row);
    }
    QString messages() const {
        QStringList all;
        for (const auto& m : fx_->asked) all << m.second;
        return all.join('\n');
    }
    QByteArray mapBytes(const QString& name) {
        const QString path = fx_->path(name);
        if (!map::MapFile_Write(image(), path.toStdString(), map::kMapFileO3m)) return {};
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    ContourDialog* contours() { return ContourDialog::Current(maps()); }
    int nonBackground() {
        int n = 0;
        for (int y = 0; y < image().Height(); ++y)
            for (int x = 0; x < image().Width(); ++x) n += image().Pixel(x, y) != 0;
        return n;
    }

private slots:
    void initTestCase() {
        fx_ = std::make_unique<testing::FrameFixture>(testing::RegisterAllKinds);
        QVERIFY(fx_->valid());
        frame().resize(1280, 1000);
        // 200 stations over the world; the value rises to the north and wavers east-west.
        QByteArray csv = "NAME,LATITUDE,LONGITUDE,VALUE\r\n";
        QRandomGenerator random(24);
        for (int i = 0; i < 200; ++i) {
            const double lat = -75 + 150 * random.generateDouble();
            const double lon = -180 + 360 * random.generateDouble();
            csv += QStringLiteral("S%1,%2,%3,%4\r\n")
                       .arg(i)
                       .arg(lat, 0, 'f', 3)
                       .arg(lon, 0, 'f', 3)
                       .arg(lat / 3 + 10 * std::sin(lon * std::numbers::pi / 90), 0, 'f', 2)
                       .toUtf8();
        }
        QFile f(fx_->path("stations.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(csv) == csv.size());
        f.close();
        ModalDriver driver;
        driver.press("7343", 1);  // the Delimited Text dialog as it proposes: numbers as numbers
        QString message;
        stations_ = docs().OpenDocumentFile(f.fileName(), false, &message);
        QVERIFY2(stations_, qPrintable(message));
        QVERIFY(driver.done());
    }
    void cleanupTestCase() { fx_.reset(); }

    // File > New > Map 1000 x 500, Set Map Projection Equirectangular from 90 to -90: refused
    // with the rule and what would pass, the caret on the bottom latitude; the proposed bottom
    // latitude typed there is accepted.
    void newMapWhoseProjectionIsRefusedThenAccepted() {
        ModalDriver driver;
        driver.then("MAPDLG_NEW", [&](QDialog& d) {
            type(shell::FindControl<QLineEdit>(&d, 1060), "1000");
            type(shell::FindControl<QLineEdit>(&d, 1061), "500");
            shot(&d, "new-map");
            ModalDriver::Click(d, 1);
        });
        QString refusal, proposed;
        bool caretOnBottom = false;
        driver.then("MAPDLG_SETPROJECTION", [&](QDialog& p) {
            choose(shell::FindControl<QComboBox>(&p, 1080), "Equirectangular");
            type(shell::FindControl<QLineEdit>(&p, 1075), "90");
            type(shell::FindControl<QLineEdit>(&p, 1078), "-90");
            fx_->asked.clear();
            QTest::keyClick(&p, Qt::Key_Return);
            refusal = messages();
            caretOnBottom = QApplication::focusWidget() == shell::FindControl<QLineEdit>(&p, 1078);
            const QRegularExpression at("bottom latitude must be at least (-?[0-9.]+)");
            proposed = at.match(refusal).captured(1);
            shot(&p, "projection-refused");
            if (!p.isVisible()) return;
            type(shell::FindControl<QLineEdit>(&p, 1078), proposed);
            QTest::keyClick(&p, Qt::Key_Return);
            if (p.isVisible()) p.reject();
        });
        QVERIFY(run(cmd::kFileNewMap));
        QVERIFY(driver.done());
        QVERIFY2(refusal.startsWith("The map would span "), qPrintable(refusal));
        QVERIFY2(refusal.contains("the width can be at most "), qPrintable(refusal));
        QVERIFY2(!proposed.isEmpty(), qPrintable(refusal));
        QVERIFY(caretOnBottom);
        map_ = docs().ActiveDocument();
        QVERIFY(map_);
        QCOMPARE(map_->type(), int(shell::kDocTypeMap));
        QCOMPARE(image().Width(), 1000);
        QCOMPARE(image().Height(), 500);
        QVERIFY(image().GetProjection());
        QCOMPARE(image().GetProjection()->Geometry(), int16_t(geo::PROJ_EQUIRECTANGULAR));
        QVERIFY(!enabled(cmd::kEditUndo));
        shot(&frame(), "new-map-made");
    }

    // Plot > Grid Lines with both Every ticked: the lines show (black, added to the new map),
    // Undo is there and takes them back, Redo brings them again.
    void gridLinesUndoneAndRedone() {
        QVERIFY(run(cmd::kPlotGridLines));
        GridLinesDialog* d = GridLinesDialog::Current(maps());
        QVERIFY(d);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        tick(shell::FindControl<QCheckBox>(d, 1001));
        tick(shell::FindControl<QCheckBox>(d, 1003));
        QCOMPARE(shell::FindControl<QComboBox>(d, 294)->currentText(),
                 QString("Black (added to the map)"));
        shot(d, "grid-lines");
        QTest::mouseClick(shell::FindControl<QPushButton>(d, 1), Qt::LeftButton);
        const QImage plotted = image().Image().copy();
        QVERIFY(nonBackground() > 5000);
        shot(&frame(), "grid-lines-plotted");
        // Back in the frame, as a click on its menu bar makes it.
        frame().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &frame());
        QVERIFY(enabled(cmd::kEditUndo));
        QTest::keyClick(&frame(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(nonBackground(), 0);
        QVERIFY(enabled(cmd::kEditUndo));  // now Redo
        QTest::keyClick(&frame(), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(image().Image() == plotted);
        d->close();
    }

    // Plot > Contours of the stations' VALUE at the default radius: the message says no (or
    // hardly any) grid node has a value and which radius would reach; that radius typed, a
    // colour ramp over the levels, Plot draws, and Undo takes it back with its colours.
    void contoursSayWhyThenDrawWithARamp() {
        QVERIFY(run(cmd::kPlotContours));
        ContourDialog* d = contours();
        QVERIFY(d);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        choose(shell::FindControl<QComboBox>(d, 1025), "stations.csv");
        choose(shell::FindControl<QComboBox>(d, 1026), "VALUE");
        auto* tabs = d->findChild<QTabWidget*>();
        tabs->setCurrentWidget(shell::FindControl<QWidget>(d, 4099));
        QCOMPARE(shell::FindControl<QLineEdit>(d, 1049)->text().toInt(), 10);  // the default
        tabs->setCurrentWidget(shell::FindControl<QWidget>(d, 4098));
        for (auto [id, value] :
             {std::pair{1011, "-20"}, std::pair{1012, "30"}, std::pair{1013, "10"}}) {
            QLineEdit* e = shell::FindControl<QLineEdit>(d, id);
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, value);
        }
        QTest::mouseClick(shell::FindControl<QPushButton>(d, 1016), Qt::LeftButton);
        QCOMPARE(d->setup().LevelCount(), 6);
        fx_->asked.clear();
        const QImage before = image().Image().copy();
        QTest::mouseClick(shell::FindControl<QPushButton>(d, 1041), Qt::LeftButton);
        const QString why = messages();
        const QRegularExpression said(
            "grid nodes? (among the stations )?ha(s|ve) a value: the radius of 10 "
            "pixels is smaller than the distance between stations; about "
            "([0-9]+) would reach");
        const QRegularExpressionMatch m = said.match(why);
        QVERIFY2(m.hasMatch(), qPrintable(why));
        const int reach = m.captured(3).toInt();
        QVERIFY2(reach >= 40 && reach <= 80, qPrintable(why));
        if (run(cmd::kEditUndo)) QVERIFY(image().Image() == before);  // the little it drew

        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        tabs->setCurrentWidget(shell::FindControl<QWidget>(d, 4099));
        type(shell::FindControl<QLineEdit>(d, 1049), QString::number(reach));
        QCOMPARE(int(d->setup().grid.radius), reach);
        tabs->setCurrentWidget(shell::FindControl<QWidget>(d, 4098));
        ModalDriver ramp;
        ramp.then("ColourRampDialog", [](QDialog& r) {
            r.findChild<QListWidget*>("rampList")->setCurrentRow(0);
            shot(&r, "colour-ramp");
            r.accept();
        });
        QTest::mouseClick(d->findChild<QPushButton*>("rampButton"), Qt::LeftButton);
        QVERIFY(ramp.done());
        QCOMPARE(QString::fromStdString(d->setup().Colours().front().name),
                 shell::FindControl<QListWidget>(d, 1059)->item(0)->text().trimmed());
        shot(d, "contours");
        fx_->asked.clear();
        QTest::mouseClick(shell::FindControl<QPushButton>(d, 1041), Qt::LeftButton);
        QVERIFY2(fx_->asked.isEmpty(), qPrintable(messages()));
        QVERIFY(nonBackground() > 2000);
        const std::string first = d->setup().Colours().front().name;
        int slot = -1;
        for (int i = 0; i < 256; ++i)
            if (image().Palette().GetName(i) && *image().Palette().GetName(i) == first) slot = i;
        QVERIFY(slot > 0);
        shot(&frame(), "contours-plotted");
        frame().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &frame());
        QVERIFY(enabled(cmd::kEditUndo));
        QVERIFY(run(cmd::kEditUndo));
        QVERIFY(image().Image() == before);
        QVERIFY(image().Palette().IsFree(slot));
    }

    // The open Plot Contours dialog keeps its map, its caption and Plot across a colour edit,
    // F1 and a click on the map window's title bar.
    void theContourDialogKeepsItsMap() {
        ContourDialog* d = contours();
        QVERIFY(d);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        auto* plot = shell::FindControl<QPushButton>(d, 1041);
        const QString caption = d->windowTitle();
        QCOMPARE(caption, "Plot Contours [" + map_->title() + "]");
        QVERIFY(plot->isEnabled());
        const auto kept = [&] { return d->windowTitle() == caption && plot->isEnabled(); };

        bool duringColour = false;
        ModalDriver colour;
        colour.then("7360", [&](QDialog& editor) {
            duringColour = QApplication::activeWindow() == &editor && kept();
            editor.reject();
        });
        shell::FindControl<QListWidget>(d, 1001)->setCurrentRow(0);
        QTest::mouseClick(d->findChild<QToolButton*>("editColour"), Qt::LeftButton);
        QVERIFY(colour.done());
        QVERIFY(duringColour);

        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_F1);
        QWidget* help = shell::HelpWindowIfOpen();
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowActive(help));
        QVERIFY(kept());
        help->close();

        QMdiSubWindow* sub = docs().subWindowOf(maps().ActiveWindow());
        QVERIFY(sub);
        frame().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &frame());
        const int bar = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
        QTest::mouseClick(sub, Qt::LeftButton, {}, QPoint(sub->width() / 2, bar / 2));
        QVERIFY(kept());
        QCOMPARE(docs().ActiveDocument(), map_);
        shot(&frame(), "dialog-keeps-map");
        d->close();
    }

    // File > Open of the map cut in half: refused as a map with the map reader's reason.
    void aTruncatedMapIsRefusedAsAMap() {
        const QByteArray whole = mapBytes("world.o3m");
        QVERIFY(!whole.isEmpty());
        QFile cut(fx_->path("cut.o3m"));
        QVERIFY(cut.open(QIODevice::WriteOnly) && cut.write(whole.left(whole.size() / 2)) > 0);
        cut.close();
        const int before = int(docs().Documents().size());
        bool textDialog = false;
        ModalDriver driver;
        driver.then("OpenFileDialog", [&](QDialog& d) {
            auto* name = d.findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            QTest::keyClicks(name, cut.fileName());
            QTest::keyClick(name, Qt::Key_Return);
        });
        driver.then("7343", [&](QDialog& d) {
            textDialog = true;
            ModalDriver::Click(d, 2);
        });
        fx_->asked.clear();
        QVERIFY(run(cmd::kFileOpen));
        QVERIFY(!textDialog);
        QCOMPARE(int(docs().Documents().size()), before);
        QVERIFY2(messages().startsWith("Cannot open cut.o3m as a map: it is cut short"),
                 qPrintable(messages()));
    }

    // In the stations' window, Save As with the CSV filter chosen and x.mfd typed
    // writes an MFD file.
    void saveAsTypedMfdWritesAnMfd() {
        QMdiSubWindow* sub = nullptr;
        for (QMdiSubWindow* s : frame().mdiArea()->subWindowList())
            if (s->windowTitle().startsWith("stations")) sub = s;
        QVERIFY(sub);
        frame().mdiArea()->setActiveSubWindow(sub);
        QCOMPARE(docs().ActiveDocument(), stations_);
        ModalDriver driver;
        driver.then("SaveFileDialog", [this](QDialog& d) {
            auto* types = d.findChild<QComboBox*>("fileTypeCombo");
            auto* edit = d.findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(types && edit);
            const int csv = types->findText("Comma Separate", Qt::MatchStartsWith);
            QVERIFY(csv >= 0);
            types->setCurrentIndex(csv);
            emit types->activated(csv);
            edit->clear();
            QTest::keyClicks(edit, fx_->path("x.mfd"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        fx_->answers = {shell::kIdOk, shell::kIdOk};
        QVERIFY(run(cmd::kFileSaveAs));
        QVERIFY(driver.done());
        QVERIFY(QFile::exists(fx_->path("x.mfd")));
        QVERIFY(data::IsMfdFile(fx_->path("x.mfd").toStdString()));
        QCOMPARE(stations_->path(), fx_->path("x.mfd"));
    }

    // File > Print with a header and every margin 0: in the PDF, the header's text lies above
    // the map's top row (the first row of the page whose ink spans the map's meridians).
    void printedHeaderStandsAboveTheMap() {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty() ||
            QStandardPaths::findExecutable("pdftoppm").isEmpty())
            QSKIP("pdftotext or pdftoppm is not installed (poppler-utils): the PDF is not read");
        mapwin::MapWindow* w = maps().ActiveWindow();
        QVERIFY(w);
        ModalDriver driver;
        driver.then("MAPDLG_PRINT", [](QDialog& d) {
            type(shell::FindControl<QLineEdit>(&d, 1397), "Worldmap");
            for (int id : {1393, 1394, 1395, 1396})
                type(shell::FindControl<QLineEdit>(&d, id), "0");
            shot(&d, "print");
            ModalDriver::Click(d, 1);
        });
        const QString pdf = fx_->path("world.pdf");
        QVERIFY(mapwin::PrintMapCommand(w, *map_->contentAs<mapwin::MapDocument>(), map_->title(),
                                        pdf));
        QVERIFY(driver.done());
        // The header word's box, in points from the page's top.
        QProcess text;
        text.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
        QVERIFY(text.waitForFinished(30000));
        const QString boxes = QString::fromUtf8(text.readAllStandardOutput());
        const QRegularExpression word(
            R"re(yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">Worldmap<)re");
        const QRegularExpressionMatch header = word.match(boxes);
        QVERIFY2(header.hasMatch(), qPrintable(boxes.left(2000)));
        const double headerBottom = header.captured(2).toDouble();
        // The page at 72 dots an inch, a dot a point: the map's top row is the first whose ink
        // reaches across more than half the page (the grid's meridians), far wider than a word.
        QProcess render;
        render.start("pdftoppm", {"-r", "72", "-gray", "-f", "1", "-l", "1", pdf});
        QVERIFY(render.waitForFinished(30000));
        const QImage page = QImage::fromData(render.readAllStandardOutput(), "PGM");
        QVERIFY(!page.isNull());
        int mapTop = -1;
        for (int y = 0; y < page.height() && mapTop < 0; ++y) {
            int first = -1, last = -1;
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 200) {
                    if (first < 0) first = x;
                    last = x;
                }
            if (first >= 0 && last - first > page.width() / 2) mapTop = y;
        }
        QVERIFY(mapTop > 0);
        QVERIFY2(headerBottom <= mapTop + 0.5,
                 qPrintable(QString("header ends at %1 pt, the map begins at %2")
                                .arg(headerBottom)
                                .arg(mapTop)));
        QVERIFY(header.captured(1).toDouble() >= 0);
    }
};

QTEST_MAIN(FirstSessionTest)
#include "first_session_test.moc"
