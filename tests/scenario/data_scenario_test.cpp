// A data session of the desktop program as a user would have it, exported as a script: a
// station file opened through the Delimited Text dialog, sorted, its fields edited, a PLIX
// algorithm run, cells typed, a block copied and pasted, records inserted, deleted and
// cleared, a field dragged, a depth table merged on, saved as CSV and MFD. The script, run on
// a fresh copy of the inputs, must save the same files byte for byte, and run on next
// month's stations too; a revert starts the record again from the file. A point layer and a
// document made by File > New Data give scripts that save the same files too.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QtTest>

#include "data/data_table.h"
#include "support/batch_script.h"
#include "support/controls.h"
#include "support/data_frame.h"
#include "support/frame_fixture.h"
#include "support/modal_driver.h"
#include "ui/data/data_document.h"
#include "ui/data/data_document_type.h"
#include "ui/data/data_selection.h"
#include "ui/data/data_view.h"
#include "ui/data/data_window.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"

using namespace orva;
using namespace orva::data;
using namespace orva::data::ui;
using orva::data::ui::testing::ModalDriver;
using orva::testing::Control;
using orva::testing::RunExportedScript;

namespace {

// Stations with a name, a position and a temperature; `extra` more of them for next month,
// a little warmer.
QByteArray Stations(int extra = 0, double warmer = 0) {
    QByteArray csv = "NAME,LATITUDE,LONGITUDE,TEMP\r\n";
    const char* names[] = {"Oslo", "Quito", "Perth", "Lima", "Nome", "Cairo", "Riga", "Dakar",
                           "Hilo", "Baku", "Suva", "Kiev", "Bern", "Doha"};
    for (int i = 0; i < 10 + extra; ++i) {
        const int lat = -50 + (i * 37) % 110, lon = -170 + (i * 71) % 340;
        csv += QByteArray(names[i % 14]) + (i >= 14 ? QByteArray::number(i) : QByteArray()) + "," +
               QByteArray::number(lat) + "," + QByteArray::number(lon) + "," +
               QByteArray::number(25.0 - lat / 4.0 + (i % 3) * 0.35 + warmer, 'f', 2) + "\r\n";
    }
    return csv;
}

// Depths on a 20° grid, to merge onto the stations.
QByteArray Depths() {
    QByteArray csv = "LATITUDE,LONGITUDE,DEPTH\r\n";
    for (int lat = -60; lat <= 60; lat += 20)
        for (int lon = -180; lon < 180; lon += 20)
            csv += QByteArray::number(lat) + "," + QByteArray::number(lon) + "," +
                   QByteArray::number(1000 + lat * 7 + lon * 3) + "\r\n";
    return csv;
}

QByteArray Bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
    QApplication::sendEvent(w, &e);
}

}  // namespace

class DataScenarioTest : public QObject {
    Q_OBJECT
    std::unique_ptr<orva::testing::FrameFixture> fx_;

    shell::DocumentManager& docs() { return fx_->docs(); }
    bool run(int id) { return fx_->frame().routeCommand(id); }
    QString path(const QString& name) { return fx_->path(name); }
    QString write(const QString& name, const QByteArray& bytes) { return fx_->writeFile(name, bytes); }
    DataWindow* windowOf(shell::DocumentRecord* doc) {
        auto windows = doc ? docs().DocumentWindows(doc) : std::vector<shell::DocumentWindow*>{};
        return windows.empty() ? nullptr : dynamic_cast<DataWindow*>(windows.front());
    }
    static void Select(DataWindow* w, int kind, int r0, int f0, int r1, int f1) {
        w->setSelection(MakeSelection(kind, r0, f0, r1, f1, w->view()->rowCount(), w->view()->fieldCount()));
    }
    static void TypeInto(DataWindow* w, int record, int field, const QString& text) {
        w->view()->setCurrentCell(record, field);
        QTest::keyClicks(w->view(), text);
        QTest::keyClick(w->view()->cellEditor(), Qt::Key_Return);
    }
    static QStringList Column(DataWindow* w, int f) {
        QStringList out;
        for (int r = 0; r < w->table()->recordCount(); ++r)
            out << w->dataDocument()->model()->cellText(r, f);
        return out;
    }
    // File > Export Commands into `script`; its text.
    QString exportCommands(const QString& script) {
        shell::SetFileDialogHook([&](bool save, shell::FileDialogRequest&) -> std::optional<QString> {
            if (save) return script;
            return std::nullopt;
        });
        const bool ran = run(cmd::kFileExportCommands);
        shell::SetFileDialogHook({});
        if (!ran || !QFileInfo(script).isExecutable()) return {};
        return QString::fromUtf8(Bytes(script));
    }
private slots:
    void init() {
        fx_ = orva::testing::DataFrame();
        QVERIFY(fx_->valid());
    }
    void cleanup() { fx_.reset(); }

    void desktopDataSessionMatchesItsExportedScript() {
        // The depth table, an MFD file made by orva-batch, open beside the stations.
        const QString depthsCsv = write("depths.csv", Depths());
        const QString depths = path("depths.mfd");
        for (const QStringList& step : {QStringList{"convert", depthsCsv, depths},
                                        QStringList{"fields", depths, depths, "--infer"}}) {
            const orva::testing::BatchRun r = orva::testing::RunBatchCommand(step);
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        }
        QVERIFY(docs().OpenDocumentFile(depths, false));

        // The stations through the Delimited Text dialog, with the number fields it proposes.
        const QString stations = write("stations.csv", Stations());
        ModalDriver driver;
        driver.press("7343", 1);
        shell::DocumentRecord* doc = docs().OpenDocumentFile(stations, false);
        QVERIFY(doc);
        QVERIFY(driver.done());
        DataWindow* w = windowOf(doc);
        QVERIFY(w);
        QCOMPARE(w->table()->fieldType(3), int(kDouble));

        // Data > Sort: TEMP descending.
        driver.then("7352", [](QDialog& d) {
            Control<QListWidget>(d, 13377)->setCurrentRow(3);
            ModalDriver::Click(d, 13379);
            auto* keys = Control<QListWidget>(d, 13378);
            keys->setCurrentRow(0);
            emit keys->itemDoubleClicked(keys->item(0));
            ModalDriver::Click(d, 1);
        });
        QVERIFY(w->doCommand(cmd::kDataSort));
        QVERIFY(driver.done());
        QCOMPARE(Column(w, 0).mid(0, 3), QStringList({"Oslo", "Lima", "Riga"}));

        // Edit > Fields: TEMP becomes a float, and a text field NOTE is added.
        driver.then("7350", [](QDialog& d) {
            auto* list = Control<QTreeWidget>(d, 13318);
            list->setCurrentItem(list->topLevelItem(3));
            Control<QComboBox>(d, 13321)->setCurrentIndex(2);  // float
            ModalDriver::Click(d, 13312);
            auto* name = Control<QLineEdit>(d, 13319);
            name->setText("NOTE");
            Control<QComboBox>(d, 13321)->setCurrentIndex(4);  // text
            ModalDriver::Click(d, 13313);
            ModalDriver::Click(d, 1);
        });
        QVERIFY(w->doCommand(cmd::kEditFields));
        QVERIFY(driver.done());
        QCOMPARE(w->table()->fieldCount(), 5);
        QCOMPARE(w->table()->fieldType(3), int(kFloat));

        // Data > Algorithm: a field in degrees Fahrenheit.
        driver.then("7354", [](QDialog& d) {
            Control<QPlainTextEdit>(d, 1799)->setPlainText("double FAHR;\nFAHR = TEMP * 1.8 + 32;\n");
            ModalDriver::Click(d, 1798);
        });
        driver.then("7354", [](QDialog& d) { ModalDriver::Click(d, 1795); });
        QVERIFY(w->doCommand(cmd::kDataAlgorithm));
        QVERIFY2(driver.done(), qPrintable(driver.missed.join(',')));
        QCOMPARE(w->table()->fieldCount(), 6);

        // Cells typed in the grid: a note, a temperature, and a new record on the append row.
        TypeInto(w, 0, 4, "checked twice");
        TypeInto(w, 2, 3, "12.25");
        TypeInto(w, 10, 0, "Apia");
        QCOMPARE(w->table()->recordCount(), 11);

        // A block of numbers copied and pasted (the values go with the text).
        Select(w, kSelectBlock, 0, 3, 1, 5);
        QVERIFY(w->doCommand(cmd::kEditCopy));
        Select(w, kSelectBlock, 6, 3, 7, 5);
        QVERIFY(w->doCommand(cmd::kEditPaste));

        // Records inserted, deleted, a block cleared.
        Select(w, kSelectRecords, 3, 0, 4, 5);
        QVERIFY(w->doCommand(cmd::kEditInsertRecords));
        Select(w, kSelectRecords, 8, 0, 8, 5);
        QVERIFY(w->doCommand(cmd::kEditDeleteRecords));
        Select(w, kSelectBlock, 1, 4, 2, 5);
        QVERIFY(w->doCommand(cmd::kEditClear));
        QCOMPARE(w->table()->recordCount(), 12);

        // NOTE dragged in front of NAME by its header.
        DataView* view = w->view();
        QWidget* vp = view->viewport();
        QTest::mouseClick(vp, Qt::LeftButton, {}, view->headerRect(4).center());
        const QPoint drop(view->headerRect(0).left() + 2, view->headerRect(0).center().y());
        SendMouse(vp, QEvent::MouseButtonPress, view->headerRect(4).center(), Qt::LeftButton);
        SendMouse(vp, QEvent::MouseMove, drop, Qt::LeftButton);
        SendMouse(vp, QEvent::MouseButtonRelease, drop, Qt::NoButton);
        QCOMPARE(w->dataDocument()->model()->fieldName(0), QString("NOTE"));

        // Data > Merge: the depths within 2000 km, linearly weighted.
        driver.then("7353", [](QDialog& d) {
            Control<QListWidget>(d, 13393)->setCurrentRow(0);
            Control<QListWidget>(d, 13394)->item(0)->setSelected(true);
            Control<QListWidget>(d, 13396)->setCurrentRow(1);  // Linear
            QTest::keyClicks(Control<QLineEdit>(d, 13395), "2000");
            ModalDriver::Click(d, 1);
        });
        QVERIFY(w->doCommand(cmd::kDataMerge));
        QVERIFY(driver.done());
        QCOMPARE(w->table()->findField("DEPTH"), 6);

        // Display formats, which no file keeps but the text a save writes: four decimals for
        // TEMP and FAHR, NAME on the left.
        Select(w, kSelectFields, 0, 4, 0, 5);
        driver.then("NumberFormatDialog", [](QDialog& d) {
            Control<QRadioButton>(d, 12388)->click();
            ModalDriver::Click(d, 1);
        });
        QVERIFY(w->doCommand(cmd::kFormatNumber));
        QVERIFY(driver.done());
        Select(w, kSelectFields, 0, 1, 0, 1);
        driver.then("ColumnFormatDialog", [](QDialog& d) {
            Control<QRadioButton>(d, 12400)->click();
            ModalDriver::Click(d, 1);
        });
        QVERIFY(w->doCommand(cmd::kFormatColumn));
        QVERIFY(driver.done());

        // Undo and Redo: the data window has none (a beep), so every change stands, in the
        // table and in the script.
        const QString before = exportCommands(path("before.sh"));
        QVERIFY(!before.isEmpty());
        QVERIFY(run(cmd::kEditUndo));
        QVERIFY(run(cmd::kEditRedo));
        QCOMPARE(w->table()->fieldCount(), 7);
        QVERIFY(Column(w, 0).contains("checked twice"));
        QCOMPARE(exportCommands(path("before.sh")), before);

        // Saved as CSV (numbers as the display formats write them: the document reads the
        // file back) and then as MFD.
        const QString report = path("report.csv"), archive = path("archive.mfd");
        driver.press("7343", 1);
        QVERIFY(docs().SaveDocumentTo(doc, report, kFormatCsv));
        QVERIFY(driver.done());
        shell::SetFileDialogHook([&](bool save, shell::FileDialogRequest& request) -> std::optional<QString> {
            request.filterIndex = kFormatMfd;
            if (save) return archive;
            return std::nullopt;
        });
        QVERIFY(run(cmd::kFileSaveAs));
        shell::SetFileDialogHook({});
        QCOMPARE(doc->path(), archive);

        const QString script = path("session.sh");
        const QString text = exportCommands(script);
        QVERIFY(!text.isEmpty());
        QVERIFY2(!text.contains("not in the script"), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression("convert \"\\$DATA\" \"\\$REPORT\" [^\n]* --format TEMP:0x[0-9A-F]+:4 --format FAHR:0x[0-9A-F]+:4 ")),
                 qPrintable(text));
        for (const char* line : {"\"$ORVA_BATCH\" convert \"$STATIONS\" \"$DATA\"",
                                 "\"$ORVA_BATCH\" fields \"$DATA\" \"$DATA\" --infer",
                                 "\"$ORVA_BATCH\" sort \"$DATA\" \"$DATA\" --key TEMP:desc",
                                 "\"$ORVA_BATCH\" plix \"$DATA\"", "\"$ORVA_BATCH\" set \"$DATA\"",
                                 "\"$ORVA_BATCH\" paste \"$DATA\"", "\"$ORVA_BATCH\" insert \"$DATA\"",
                                 "\"$ORVA_BATCH\" delete \"$DATA\"", "\"$ORVA_BATCH\" clear \"$DATA\"",
                                 "\"$ORVA_BATCH\" merge \"$DATA\" \"$DEPTHS\" \"$DATA\"",
                                 "\"$ORVA_BATCH\" convert \"$DATA\" \"$REPORT\"",
                                 "\"$ORVA_BATCH\" convert \"$DATA\" \"$ARCHIVE\""})
            QVERIFY2(text.contains(line), qPrintable(QString(line) + " is missing in\n" + text));
        QVERIFY(text.contains(QRegularExpression("^STATIONS=", QRegularExpression::MultilineOption)));

        // On a fresh copy of the inputs, into other files: the same bytes.
        QVERIFY(QDir().mkpath(path("fresh")));
        QVERIFY(QFile::copy(stations, path("fresh/stations.csv")));
        QVERIFY(QFile::copy(depths, path("fresh/depths.mfd")));
        QString failed = RunExportedScript(text, script,
                                   {{"STATIONS", path("fresh/stations.csv")},
                                    {"DEPTHS", path("fresh/depths.mfd")},
                                    {"REPORT", path("fresh/report.csv")},
                                    {"ARCHIVE", path("fresh/archive.mfd")}});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(!Bytes(report).isEmpty() && !Bytes(archive).isEmpty());
        QVERIFY2(Bytes(path("fresh/report.csv")) == Bytes(report),
                 qPrintable("the script's CSV differs:\n" + QString::fromUtf8(Bytes(path("fresh/report.csv"))) +
                            "\nthe session's:\n" + QString::fromUtf8(Bytes(report))));
        QVERIFY2(Bytes(path("fresh/archive.mfd")) == Bytes(archive), "the script's MFD differs");

        // Next month's stations, more of them and warmer: the same script runs on them.
        const QString next = write("next month.csv", Stations(4, 1.5));
        QVERIFY(QDir().mkpath(path("next")));
        failed = RunExportedScript(text, script,
                           {{"STATIONS", next},
                            {"DEPTHS", depths},
                            {"REPORT", path("next/report.csv")},
                            {"ARCHIVE", path("next/archive.mfd")}});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const QByteArray nextReport = Bytes(path("next/report.csv"));
        QVERIFY(!nextReport.isEmpty() && nextReport != Bytes(report));
        // Records are named by number: the one typed on the append row (record 11) is one of
        // next month's 14, then 2 are inserted and 1 deleted, below the names line.
        QCOMPARE(nextReport.count('\n'), 1 + 14 + 2 - 1);

        // A change, then the file opened again: the document reverts to it, and so does its
        // record, which starts from the file as it is now.
        TypeInto(w, 0, 1, "Reverted");
        QVERIFY(docs().OpenDocumentFile(archive, false));
        DataWindow* reverted = windowOf(docs().ActiveDocument());
        QVERIFY(reverted);
        const QString afresh = exportCommands(path("afresh.sh"));
        QVERIFY2(afresh.contains("\"$ORVA_BATCH\" convert \"$ARCHIVE\" \"$DATA\"\n"), qPrintable(afresh));
        QCOMPARE(afresh.count("\"$ORVA_BATCH\""), 1);
    }

    // A merge with a document that is not saved as MFD: the script makes that one again, from
    // its own changes, into a working file of its own, and merges from there.
    void aMergedDocumentIsMadeAgainFromItsOwnChanges() {
        ModalDriver driver;
        driver.press("7343", 1);
        shell::DocumentRecord* grid = docs().OpenDocumentFile(write("grid.csv", Depths()), false);
        QVERIFY(grid && driver.done());
        DataWindow* g = windowOf(grid);
        QVERIFY(g);
        TypeInto(g, 0, 2, "4321");
        // Saved as CSV, then changed again: the script saves it to a working file of its own.
        const QString gridSaved = path("grid-out.csv");
        driver.press("7343", 1);
        QVERIFY(docs().SaveDocumentTo(grid, gridSaved, kFormatCsv));
        QVERIFY(driver.done());
        TypeInto(g, 1, 2, "1234");
        driver.press("7343", 1);
        shell::DocumentRecord* sites = docs().OpenDocumentFile(write("sites.csv", Stations()), false);
        QVERIFY(sites && driver.done());
        DataWindow* w = windowOf(sites);
        QVERIFY(w);
        driver.then("7353", [](QDialog& d) {
            Control<QListWidget>(d, 13393)->setCurrentRow(0);
            Control<QListWidget>(d, 13394)->item(0)->setSelected(true);
            Control<QListWidget>(d, 13396)->setCurrentRow(3);  // Shepard
            QTest::keyClicks(Control<QLineEdit>(d, 13395), "3000");
            ModalDriver::Click(d, 1);
        });
        QVERIFY(w->doCommand(cmd::kDataMerge));
        QVERIFY(driver.done());
        const QString out = path("sites-out.csv");
        driver.press("7343", 1);
        QVERIFY(docs().SaveDocumentTo(sites, out, kFormatCsv));
        QVERIFY(driver.done());
        const QString script = path("sites.sh");
        const QString text = exportCommands(script);
        QVERIFY2(!text.contains("not in the script"), qPrintable(text));
        for (const char* line : {"\n# For the merge, grid-out.csv: File > Open ",
                                 "\"$ORVA_BATCH\" convert \"$GRID\" \"$WORK_1\" --names",
                                 "\"$ORVA_BATCH\" set \"$WORK_1\" --record 1 --field DEPTH --value 4321\n",
                                 "\"$ORVA_BATCH\" convert \"$WORK_1\" \"$WORK_2\" --names",
                                 "\"$ORVA_BATCH\" set \"$WORK_1\" --record 2 --field DEPTH --value 1234\n",
                                 "\"$ORVA_BATCH\" merge \"$DATA\" \"$WORK_1\" \"$DATA\" --radius 3000 --weighting shepard",
                                 "\nWORK_2=\"$HERE\"/sites.other-1-1.csv\n",
                                 "\ntrap 'rm -f \"$DATA\" \"$WORK_1\" \"$WORK_2\"' EXIT\n"})
            QVERIFY2(text.contains(line), qPrintable(QString(line) + " is missing in\n" + text));
        QVERIFY(!text.contains("GRID_OUT"));
        QVERIFY(QDir().mkpath(path("fresh")));
        QVERIFY(QFile::remove(gridSaved));
        const QString failed = RunExportedScript(text, script, {{"SITES_OUT", path("fresh/sites-out.csv")}});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(!Bytes(out).isEmpty());
        QCOMPARE(Bytes(path("fresh/sites-out.csv")), Bytes(out));
        QVERIFY(!QFile::exists(path("sites.other-1.mfd")));
        QVERIFY(!QFile::exists(path("sites.other-1-1.csv")));
        QVERIFY(!QFile::exists(gridSaved));  // the other document's own save is not made again
    }

    // A point layer opened as data and saved as MFD and as GeoJSON: orva-batch convert reads
    // and writes the layers as Open and Save As do.
    void aPointLayerSessionRunsAgain() {
        const QString json = write("towns.geojson", orva::testing::kTwoTownsGeoJson);
        QString message;
        shell::DocumentRecord* doc = docs().OpenDocumentFile(json, false, &message);
        QVERIFY2(doc, qPrintable(message));
        DataWindow* w = windowOf(doc);
        QVERIFY(w);
        TypeInto(w, 1, 3, "75");
        const QString mfd = path("towns.mfd"), layer = path("towns-out.geojson");
        QVERIFY(docs().SaveDocumentTo(doc, layer, kFormatGeoJson));
        QVERIFY(docs().SaveDocumentTo(doc, mfd, kFormatMfd));
        const QString script = path("towns.sh");
        const QString text = exportCommands(script);
        QVERIFY2(text.contains("\"$ORVA_BATCH\" convert \"$TOWNS\" \"$DATA\"\n") &&
                     text.contains("\"$ORVA_BATCH\" convert \"$DATA\" \"$TOWNS_OUT\"\n"),
                 qPrintable(text));
        // Into another folder: a GeoJSON layer is named after its file.
        QVERIFY(QDir().mkpath(path("again")));
        const QString failed = RunExportedScript(
            text, script,
            {{"TOWNS_OUT", path("again/towns-out.geojson")}, {"TOWNS_2", path("again/towns.mfd")}});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(!Bytes(mfd).isEmpty() && !Bytes(layer).isEmpty());
        QCOMPARE(Bytes(path("again/towns.mfd")), Bytes(mfd));
        QCOMPARE(Bytes(path("again/towns-out.geojson")), Bytes(layer));
    }

    // A document that starts as File > New Data: its script makes the same empty table first.
    void newDataStartsTheScript() {
        ModalDriver driver;
        driver.press("7350", 1);  // LATITUDE and LONGITUDE, as the dialog proposes them
        QVERIFY(run(cmd::kFileNewData));
        QVERIFY(driver.done());
        DataWindow* w = windowOf(docs().ActiveDocument());
        QVERIFY(w);
        TypeInto(w, 0, 0, "12.5");
        TypeInto(w, 0, 1, "-3.25");
        // Longitudes west positive: the 170 typed is 170° west, which orva-batch, reading in
        // the default format, is given as -170.
        Select(w, kSelectFields, 0, 1, 0, 1);
        driver.then("7340", [](QDialog& d) {
            Control<QRadioButton>(d, 12374)->click();
            ModalDriver::Click(d, 1);
        });
        QVERIFY(w->doCommand(cmd::kFormatNumber));
        QVERIFY(driver.done());
        TypeInto(w, 1, 1, "170");
        double lon = 0;
        QVERIFY(w->table()->getNumber(1, 1, lon));
        QCOMPARE(lon, -170.0);
        const QString saved = path("new.csv");
        driver.press("7343", 1);
        QVERIFY(docs().SaveDocumentTo(&w->document(), saved, kFormatCsv));
        QVERIFY(driver.done());
        const QString script = path("new.sh");
        const QString text = exportCommands(script);
        QVERIFY2(text.contains("\"$ORVA_BATCH\" new-data \"$DATA\" --def LATITUDE:float:Degrees= "
                               "--def LONGITUDE:float:Degrees=\n") &&
                     text.contains("--record 2 --field LONGITUDE --value -170\n"),
                 qPrintable(text));
        const QString failed = RunExportedScript(text, script, {{"NEW", path("again.csv")}});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(!Bytes(saved).isEmpty());
        QCOMPARE(Bytes(path("again.csv")), Bytes(saved));
    }
};

QTEST_MAIN(DataScenarioTest)
#include "data_scenario_test.moc"
