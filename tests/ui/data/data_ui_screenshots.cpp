// Screenshots of the data window and its dialogs for the manual: run under xvfb-run with the
// folder to write into, e.g. xvfb-run -a -s "-screen 0 1600x1000x24" data_ui_screenshots
// docs/help/images. Not a test: it only draws.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "common/settings.h"
#include "data/data_table.h"
#include "data/table_statistics.h"
#include "ui/data/algorithm_editor.h"
#include "ui/data/data_document.h"
#include "ui/data/data_document_type.h"
#include "ui/data/data_view.h"
#include "ui/data/data_window.h"
#include "ui/data/edit_fields_dialog.h"
#include "ui/data/merge_dialog.h"
#include "ui/data/paste_data_dialog.h"
#include "ui/data/plix_error_dialogs.h"
#include "ui/data/sort_keys_dialog.h"
#include "ui/data/statistics_dialog.h"
#include "ui/data/text_format_dialog.h"
#include "support/controls.h"
#include "support/modal_driver.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"

using namespace orva;
using namespace orva::data;
using namespace orva::data::ui;
using orva::data::ui::testing::ModalDriver;
using orva::testing::Control;

namespace {

// Draws the data window and its dialogs into PNG files named after the dialog numbers. main writes
// a small CSV into a temporary folder, opens it in an application frame and uses that one window
// and its table for the dialogs that need data. Save draws each widget into the folder held in
// out. Dialogs built here are shown without a modal loop, while those opened by a command are
// answered by steps queued on the ModalDriver beforehand.
QString out;

void Save(QWidget& w, const QString& name) {
    w.show();
    // What show() sets off, such as layout and painting, partly waits in the event queue, so a few
    // rounds are run before the widget is grabbed.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QString path = QDir(out).filePath(name + ".png");
    // A picture that cannot be written gives a warning, and the run goes on with the next one.
    if (!w.grab().save(path)) qWarning("cannot write %s", qPrintable(path));
}


// Aberdeen is the one station with a temperature of 8.7, and the algorithm run at the end of main
// relies on that. Changing the temperatures here changes how many records fail there.
const char* kStations =
    "STATION,LATITUDE,LONGITUDE,ELEVATION,TEMPERATURE,RAINFALL\r\n"
    "Aberdeen,57.20,-2.22,65,8.7,761\r\n"
    "Bergen,60.38,5.33,12,7.9,2250\r\n"
    "Bordeaux,44.83,-0.70,47,13.8,944\r\n"
    "Brest,48.45,-4.42,94,11.4,1209\r\n"
    "Dublin,53.43,-6.25,71,9.8,758\r\n"
    "Galway,53.30,-8.98,14,10.4,1178\r\n"
    "Hamburg,53.63,9.98,11,9.4,773\r\n"
    "Lisbon,38.77,-9.13,77,17.2,725\r\n"
    "Nantes,47.15,-1.60,27,12.5,820\r\n"
    "Oslo,59.94,10.72,94,6.3,763\r\n"
    "Porto,41.23,-8.68,73,15.1,1237\r\n"
    "Reykjavik,64.13,-21.93,52,5.0,845\r\n"
    "Santander,43.43,-3.82,64,14.6,1129\r\n"
    "Stavanger,58.88,5.63,9,8.1,1180\r\n"
    "Torshavn,62.02,-6.77,54,6.5,1321\r\n"
    "Vigo,42.23,-8.63,261,14.9,1791\r\n";

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Without an argument the pictures go into the current folder.
    out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir dir;
    // Set before the settings file is selected and before the frame exists, so that the run works
    // with a settings file of its own in the temporary folder.
    qputenv("ORVA_INI", dir.filePath("ORVA.INI").toUtf8());
    common::SelectSettingsFile();
    const QString csv = dir.filePath("stations.csv");
    {
        QFile f(csv);
        f.open(QIODevice::WriteOnly);
        f.write(kStations);
    }

    // Dialog 7343 with its preview.
    {
        TextFormatDialog d(csv, TextFormat{1, kCharSetAnsi, 44, 34}, true);
        d.show();
        d.showPreview();
        Save(d, "dialog_7343");
    }

    shell::AppFrame frame;
    frame.documents().registerType(std::make_unique<DataDocumentType>());
    frame.resize(1100, 640);
    frame.show();
    ModalDriver driver;
    // Queued before the file is opened, because OpenDocumentFile returns only after its dialog has
    // been answered.
    driver.then("7343", [](QDialog& d) {
        // Number fields from the start: the columns hold only numbers.
        if (auto* infer = d.findChild<QCheckBox*>("inferTypes")) infer->setChecked(true);
        ModalDriver::Click(d, 1);
    });
    shell::DocumentRecord* doc = frame.documents().OpenDocumentFile(csv, false);
    if (!doc) return 1;
    auto* w = dynamic_cast<DataWindow*>(frame.documents().DocumentWindows(doc).front());
    frame.documents().subWindowOf(w)->showMaximized();
    // Records 2 to 4 and fields 1 to 2, which are the latitudes and longitudes of Bordeaux, Brest
    // and Dublin.
    w->setSelection(MakeSelection(kSelectBlock, 2, 1, 4, 2, w->view()->rowCount(), w->view()->fieldCount()));
    Save(frame, "data_window");
    DataTable& t = *w->table();

    {
        SortKeysDialog d(t);
        auto* fields = Control<QListWidget>(d, 13377);
        fields->setCurrentRow(1);
        Control<QPushButton>(d, 13379)->click();
        fields->setCurrentRow(3);
        Control<QPushButton>(d, 13379)->click();
        Save(d, "dialog_7352");
    }
    {
        TableStatistics stats;
        common::NullProgress none;
        // The dialog only shows finished results, so they are computed first, here without a
        // progress display.
        ComputeStatistics(t, stats, none);
        StatisticsDialog d(stats);
        Control<QListWidget>(d, 13361)->setCurrentRow(4);
        Save(d, "dialog_7351");
    }
    {
        // Both names stand for the same table. That is enough for a picture, as the merge itself
        // is not run.
        MergeDialog d({{QStringLiteral("buoys.mfd"), &t}, {QStringLiteral("ships.csv"), &t}});
        Control<QListWidget>(d, 13393)->setCurrentRow(0);
        Control<QListWidget>(d, 13394)->item(3)->setSelected(true);
        Control<QLineEdit>(d, 13395)->setText("150");
        Control<QListWidget>(d, 13396)->setCurrentRow(2);
        Save(d, "dialog_7353");
    }
    {
        EditFieldsDialog d(&t, 3);
        Save(d, "dialog_7350");
    }
    {
        PasteDataDialog d({1, 1}, {3, 2});
        Save(d, "dialog_7358");
    }
    {
        AlgorithmEditor d(w);
        // The text is only shown, not run. For Aberdeen it would give 8.7 + 65 * 0.0065 = 9.1225.
        d.textEdit()->setPlainText(
            "/* Sea-level temperature from the station's height */\n"
            "double SEALEVEL;\n"
            "SEALEVEL = TEMPERATURE + ELEVATION * 0.0065;\n"
            "if (RAINFALL < 800) return (delete);\n");
        Save(d, "dialog_7354");
    }
    // A run with one failing record: the run-time error and the report at its end.
    shell::SetMessageDialogHook([](int, const QString&) { return shell::kIdNo; });
    // The steps follow the order in which the dialogs come up: editor, error, report, then the
    // editor again to close it. They are all queued before doCommand, which does not return until
    // the editor is closed.
    driver.then("7354", [](QDialog& d) {
        // The divisor is zero for Aberdeen alone, the first record, so the error dialog comes up
        // once.
        Control<QPlainTextEdit>(d, 1799)->setPlainText(
            "double RATIO;\nRATIO = RAINFALL / (TEMPERATURE - 8.7);\n");
        ModalDriver::Click(d, 1798);
    });
    driver.then("7355", [](QDialog& d) {
        Save(d, "dialog_7355");
        ModalDriver::Click(d, 1809);
    });
    driver.whenProcessed([](QDialog& d) {
        Save(d, "dialog_7356");
        ModalDriver::Click(d, 1827);
    });
    driver.then("7354", [](QDialog& d) { ModalDriver::Click(d, 1795); });
    w->doCommand(13315);
    {
        QStringList lines;
        // These record numbers are made up for the picture, since the run above fails on a single
        // record and would not fill a list.
        for (int r : {3, 7, 12, 15}) lines << QStringLiteral("Record %1:  Floating Point Exception").arg(r);
        ErrorListDialog d(lines);
        Save(d, "dialog_7357");
    }
    return 0;
}
