// The messages a user meets when something goes wrong, each reached by driving the windows:
// a sort that fails, a merge with no other data document, an algorithm saved where no file can
// be made, a geography database that is damaged or gone, help asked for without a manual.

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "map/map_image.h"
#include "projection/projection.h"
#include "support/command_walk.h"
#include "support/modal_driver.h"
#include "ui/data/data_window.h"
#include "ui/map/map_document.h"
#include "ui/map/map_workspace.h"
#include "ui/plot/geography_dialog.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_record.h"
#include "ui/shell/help.h"
#include "ui/shell/progress_dialog.h"

using namespace orva;
using orva::data::ui::testing::ModalDriver;

namespace {

// What a message box showed.
struct Box {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Reads the next message box as it comes up and closes it with OK.
void ReadBox(ModalDriver& driver, Box& box) {
    driver.then(QStringLiteral("messageBox"), [&box](QDialog& d) {
        auto* m = qobject_cast<QMessageBox*>(&d);
        if (m) box = {m->windowTitle(), m->text(), m->icon()};
        d.accept();
    });
}

// Waits for the driver's steps, then compares the box they read.
void ExpectBox(const ModalDriver& driver, const Box& box, const QString& caption,
               const QString& text, QMessageBox::Icon icon) {
    QTRY_VERIFY_WITH_TIMEOUT(driver.done(), 8000);
    QVERIFY2(driver.missed.isEmpty(), qPrintable(driver.missed.join(' ')));
    QCOMPARE(box.caption, caption);
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, icon);
}

}  // namespace

class WindowMessagesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::FrameFixture> fx_;

    shell::AppFrame& frame() { return fx_->frame(); }
    shell::DocumentManager& docs() { return fx_->docs(); }
    QString write(const QString& name, const QByteArray& bytes) {
        QFile f(fx_->path(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
        return f.fileName();
    }
    // A CSV of stations opened through the Delimited Text dialog as it comes.
    data::ui::DataWindow* openStations(const QString& name) {
        ModalDriver driver;
        driver.press("7343", 1);
        const QString path = write(name, "NAME,LATITUDE,LONGITUDE\r\nc,10,20\r\na,11,21\r\nb,12,22\r\n");
        shell::DocumentRecord* doc = docs().OpenDocumentFile(path, false);
        if (!doc || !driver.done()) return nullptr;
        return dynamic_cast<data::ui::DataWindow*>(docs().DocumentWindows(doc).front());
    }

private slots:
    void init() {
        fx_ = std::make_unique<testing::FrameFixture>(testing::RegisterAllKinds);
        QVERIFY(fx_->valid());
        frame();
    }
    void cleanup() {
        shell::SetFileDialogHook({});
        fx_.reset();
    }

    // The temporary folder takes no files (a full or read-only disk): Sort cannot keep the
    // sorted records, says so under "SORTING ERROR", and the window keeps the table it had.
    void aSortThatFailsSaysSo() {
        data::ui::DataWindow* w = openStations("stations.csv");
        QVERIFY(w);
        const QByteArray tmp = qgetenv("TMPDIR");
        const auto restore = qScopeGuard([&] {
            if (tmp.isEmpty()) qunsetenv("TMPDIR");
            else qputenv("TMPDIR", tmp);
        });
        qputenv("TMPDIR", "/proc");  // a folder where no file can be made, even by root
        fx_->showMessages();
        ModalDriver driver;
        driver.then("7352", [](QDialog& d) {
            auto* fields = shell::FindControl<QListWidget>(&d, 13377);
            fields->setCurrentRow(0);
            ModalDriver::Click(d, 13379);
            ModalDriver::Click(d, 1);
        });
        Box box;
        ReadBox(driver, box);
        const data::DataTable* before = w->table();
        QVERIFY(frame().routeCommand(cmd::kDataSort));
        ExpectBox(driver, box, "SORTING ERROR", "An error has occured during the sort operation!", QMessageBox::Critical);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(w->table(), before);
    }

    // Merge with no other data document open: "No data documents found!" titled "Error".
    void aMergeWithNothingToMergeSaysSo() {
        data::ui::DataWindow* w = openStations("alone.csv");
        QVERIFY(w);
        fx_->showMessages();
        ModalDriver driver;
        Box box;
        ReadBox(driver, box);
        QVERIFY(frame().routeCommand(cmd::kDataMerge));
        ExpectBox(driver, box, "Error", "No data documents found!", QMessageBox::Warning);
        if (QTest::currentTestFailed()) return;
    }

    // The algorithm editor saving into a folder that does not exist: "Unable to open file!".
    void anAlgorithmSavedWhereNoFileCanBeMadeSaysSo() {
        QVERIFY(openStations("plix.csv"));
        const QString nowhere = fx_->path("no-such-folder/double.plx");
        int asked = 0;
        shell::SetFileDialogHook([&](bool save, shell::FileDialogRequest&) {
            ++asked;
            return save ? std::optional<QString>(nowhere) : std::nullopt;
        });
        fx_->showMessages();
        ModalDriver driver;
        driver.then("7354", [](QDialog& d) {
            d.findChild<QPlainTextEdit*>("algorithmEdit")->setPlainText("LATITUDE = LATITUDE * 2;");
            d.findChild<QPushButton*>("saveAsButton")->click();
        });
        Box box;
        ReadBox(driver, box);
        // Closing asks whether to save the changed text: No.
        driver.then("7354", [](QDialog& d) { d.reject(); });
        driver.press("7323", shell::kIdNo);
        QVERIFY(frame().routeCommand(cmd::kDataAlgorithm));
        ExpectBox(driver, box, "Error", "Unable to open file!", QMessageBox::Critical);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(asked, 1);
        QVERIFY(!QFile::exists(nowhere));
    }

    // Plot > Geography, Open...: a file that is no database, and one that is gone, are refused
    // with "Bad or missing WDB database file".
    void aBadOrMissingDatabaseIsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");  // empty: no file at all
        QTest::newRow("not a database") << QByteArray("this is no geography\n");
        QTest::newRow("missing") << QByteArray();
    }
    void aBadOrMissingDatabaseIsRefused() {
        QFETCH(QByteArray, bytes);
        const QString path = bytes.isEmpty() ? fx_->path("gone.wdb") : write("bad.wdb", bytes);
        auto image = map::MapImage::Create(60, 30);
        auto p = geo::ProjectionCreate(geo::MakeProjectionParams(geo::PROJ_EQUIRECTANGULAR, 60, 30, 0, 45, -45, 0));
        QVERIFY(p && image->AttachProjection(*p));
        QVERIFY(docs().NewDocument(shell::kDocTypeMap, std::make_unique<mapwin::MapDocument>(std::move(image))));
        shell::SetFileDialogHook([&](bool, shell::FileDialogRequest&) { return std::optional<QString>(path); });
        QVERIFY(frame().routeCommand(cmd::kPlotGeography));
        geo::ui::GeographyDialog* d = geo::ui::GeographyDialog::Current(*mapwin::MapWorkspaceOf(docs()));
        QVERIFY(d && d->isVisible());
        auto* open = shell::FindControl<QPushButton>(d, 305);
        QVERIFY(open);
        fx_->asked.clear();
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(fx_->asked.size(), 1);
        QCOMPARE(fx_->asked.front().second, QString("Bad or missing WDB database file"));
        d->close();
    }

    // Without a manual, F1 in the progress dialog and Help > Contents say "No Help!" under
    // "ORVA Help".
    void helpWithoutAManualSaysNoHelp() {
        QTemporaryDir empty;
        qputenv("ORVA_HELP_DIR", empty.path().toUtf8());
        const auto restore = qScopeGuard([] { qunsetenv("ORVA_HELP_DIR"); });
        QVERIFY(shell::HelpFolder().isEmpty());
        fx_->showMessages();
        for (int by : {0, 1}) {
            ModalDriver driver;
            Box box;
            ReadBox(driver, box);
            if (by == 0) {
                shell::ProgressDialog progress(&frame(), QStringLiteral("Sorting"), QStringLiteral("stations"), 10);
                QVERIFY(QTest::qWaitForWindowExposed(&progress));
                QTest::keyClick(&progress, Qt::Key_F1);
            } else {
                QVERIFY(frame().routeCommand(cmd::kHelpContents));
            }
            ExpectBox(driver, box, "ORVA Help", "No Help!", QMessageBox::Information);
            if (QTest::currentTestFailed()) return;
            QVERIFY(!shell::HelpWindowIfOpen() || !shell::HelpWindowIfOpen()->isVisible());
        }
    }
};

QTEST_MAIN(WindowMessagesTest)
#include "window_messages_test.moc"
