// The data window in the frame, driven as a user would: a CSV opened through the Delimited
// Text dialog, edits, records inserted and deleted, copy and paste with both Paste Data
// choices, sort on two keys, statistics, merge of two open documents, field edits, an
// algorithm with a run-time error, save as MFD and reopen, and closing with unsaved changes.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFontDialog>
#include <QTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "common/settings.h"
#include "data/data_table.h"
#include "ui/data/data_document.h"
#include "ui/data/data_document_type.h"
#include "ui/data/data_view.h"
#include "ui/data/data_window.h"
#include "support/controls.h"
#include "support/data_frame.h"
#include "support/frame_fixture.h"
#include "support/modal_driver.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/bars.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"

using namespace orva;
using namespace orva::data;
using namespace orva::data::ui;
using orva::data::ui::testing::ModalDriver;
using orva::testing::Control;

namespace {

}  // namespace

// Runs the data window inside an application frame and checks the table, the document and the
// files written after each command. Each test gets a fresh fixture, and openCsv writes a file,
// answers the text format dialog and hands over the window that shows it. Dialogs are modal, so a
// test queues its steps on a ModalDriver before it calls doCommand or opens or saves a file, and
// mostly asks done() afterwards whether they ran. Questions in message boxes are answered from
// fx_->answers and recorded in fx_->asked. Records and fields count from 0 in the code but from 1
// in messages.
class DataWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<orva::testing::FrameFixture> fx_;

    // Both shortcuts go through fx_, so they hold only between init and cleanup.
    shell::DocumentManager& docs() { return fx_->docs(); }
    shell::AppFrame& frame() { return fx_->frame(); }

    // Writes into the fixture's folder and answers the full path. An existing file of that name is
    // replaced.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = fx_->path(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
        return path;
    }
    // Opens a CSV through dialog 7343 (OK as it comes, or with the proposed number fields
    // unticked: every field text) and answers its window.
    DataWindow* openCsv(const QString& name, const QByteArray& bytes, bool allText = false) {
        ModalDriver driver;
        // Queued before the file is opened, because the dialog comes up inside OpenDocumentFile.
        driver.then("7343", [allText](QDialog& d) {
            auto* types = d.findChild<QCheckBox*>("inferTypes");
            // The click is made close to the left edge, on the box itself, since the middle of a
            // wide check box can lie beyond its label, where Qt ignores clicks. A click toggles,
            // hence the test for isChecked first.
            if (allText && types->isChecked()) QTest::mouseClick(types, Qt::LeftButton, {}, QPoint(5, types->height() / 2));
            ModalDriver::Click(d, 1);
        });
        QString message;
        shell::DocumentRecord* doc = docs().OpenDocumentFile(file(name, bytes), false, &message);
        if (!doc) qWarning("open failed: %s", qPrintable(message));
        return doc ? window(doc) : nullptr;
    }
    // Answers null when the document has no window or when its first one is not a data window.
    DataWindow* window(shell::DocumentRecord* doc) {
        auto windows = docs().DocumentWindows(doc);
        return windows.empty() ? nullptr : dynamic_cast<DataWindow*>(windows.front());
    }
    // The text as the grid shows it, in the display format of its field. During an edit this can
    // differ from the value stored in the table.
    static QString Cell(DataWindow* w, int r, int f) {
        return w->dataDocument()->model()->cellText(r, f);
    }
    // Goes by the record count of the table, so the append row is not in the list.
    static QStringList Column(DataWindow* w, int f) {
        QStringList out;
        for (int r = 0; r < w->table()->recordCount(); ++r) out << Cell(w, r, f);
        return out;
    }
    // False both for a command the window does not answer for and for one that is switched off.
    static bool Enabled(DataWindow* w, int id) {
        shell::CommandState s;
        return w->commandState(id, s) && (s.flags & shell::CommandState::kEnabled);
    }
    // Takes the row count from the view, which includes the append row, so r1 may be that row.
    static void Select(DataWindow* w, int kind, int r0, int f0, int r1, int f1) {
        w->setSelection(MakeSelection(kind, r0, f0, r1, f1, w->view()->rowCount(), w->view()->fieldCount()));
    }

    // The values are chosen for the tests below: the names are out of order, two latitudes and two
    // depths are equal, and d has no depth at all.
    const QByteArray kStations =
        "NAME,LATITUDE,LONGITUDE,DEPTH,COUNT\r\n"
        "c,10,20,5,3\r\n"
        "a,10,21,7,1\r\n"
        "b,11,20,5,2\r\n"
        "d,12,22,,4\r\n";

private slots:
    void init() {
        fx_ = orva::testing::DataFrame();
        QVERIFY(fx_->valid());
    }
    // Takes the frame down with its documents, so no window pointer may be kept from one test to
    // the next.
    void cleanup() { fx_.reset(); }

    void displayFormatsAreSavedOnClose() {
        // Closing the frame writes the settings, so the file is read only after that.
        QVERIFY(frame().close());
        QFile f(fx_->path("ORVA.INI"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray ini = f.readAll();
        QVERIFY2(ini.contains("LatLon Format=1,2,1"), ini.constData());
        QVERIFY2(ini.contains("Number Format=1,2"), ini.constData());
        QVERIFY2(ini.contains("Text Format=3,12.00"), ini.constData());
    }

    void csvOpensThroughTheFormatDialog() {
        DataWindow* w = openCsv("stations.csv", kStations);
        QVERIFY(w);
        // The first line of the file gives the field names, so five lines make four records.
        QCOMPARE(w->table()->recordCount(), 4);
        QCOMPARE(w->table()->fieldCount(), 5);
        QCOMPARE(w->dataDocument()->model()->fieldName(3), QString("DEPTH"));
        QCOMPARE(Cell(w, 1, 0), QString("a"));
        // The missing depth of d is an undefined value and shows as empty text.
        QCOMPARE(Cell(w, 3, 3), QString());
        QCOMPARE(w->document().formatIndex(), int(kFormatCsv));
        QCOMPARE(w->objectName(), QString("ORVA_DataDoc"));
    }

    void newDataStartsWithLatitudeAndLongitude() {
        ModalDriver driver;
        // A new document asks for its fields first, and the dialog comes with LATITUDE and
        // LONGITUDE already in the list.
        driver.then("7350", [](QDialog& d) {
            auto* list = Control<QTreeWidget>(d, 13318);
            QCOMPARE(list->topLevelItemCount(), 2);
            Control<QLineEdit>(d, 13319)->setText("DEPTH");
            // Rows of the type list as the tests here use them: 0 is int, 3 is double and 4 is
            // text.
            Control<QComboBox>(d, 13321)->setCurrentIndex(3);
            ModalDriver::Click(d, 13313);  // Insert
            ModalDriver::Click(d, 1);
        });
        shell::DocumentRecord* doc = docs().NewDocumentOfType(shell::kDocTypeData);
        QVERIFY(doc);
        DataWindow* w = window(doc);
        QCOMPARE(w->table()->fieldCount(), 3);
        QCOMPARE(w->dataDocument()->model()->fieldName(0), QString("LATITUDE"));
        QCOMPARE(w->dataDocument()->model()->fieldTag(1), QString("Degrees"));
        QCOMPARE(w->table()->fieldType(2), int(kDouble));
        // The dialog only defines fields, so the new table has no records yet.
        QCOMPARE(w->table()->recordCount(), 0);
        QCOMPARE(doc->title(), QString("<New Data 1>"));
    }

    void cancelledFormatDialogOpensNothingQuietly() {
        ModalDriver driver;
        driver.press("7343", 2);
        // Filled beforehand, so that the check below shows the call has cleared it. An empty
        // message means there is nothing to report, as the user cancelled.
        QString message = "unset";
        QVERIFY(!docs().OpenDocumentFile(file("x.csv", kStations), false, &message));
        QVERIFY(message.isEmpty());
        QVERIFY(docs().Documents().empty());
    }

    void editRefusesABadNumberAndStoresAGoodOne() {
        DataWindow* w = openCsv("e.csv", kStations);
        QVERIFY(w);
        // Fields of a delimited file are text; make COUNT an int first (Edit Fields).
        ModalDriver driver;
        driver.then("7350", [](QDialog& d) {
            auto* list = Control<QTreeWidget>(d, 13318);
            list->setCurrentItem(list->topLevelItem(4));
            Control<QComboBox>(d, 13321)->setCurrentIndex(0);  // int
            // Apply takes the changed type over into the definition in the list, and OK then
            // changes the table.
            ModalDriver::Click(d, 13312);
            ModalDriver::Click(d, 1);
        });
        w->doCommand(cmd::kEditFields);
        QVERIFY(driver.done());
        QCOMPARE(w->table()->fieldType(4), int(kInt));
        w->view()->setFocus();
        w->view()->setCurrentCell(0, 4);
        // In this window a refused entry is reported through statusMessage, so that is the signal
        // to count.
        QSignalSpy refused(w, &DataWindow::statusMessage);
        QTest::keyClicks(w->view(), "4.5e");
        QTest::keyClick(w->view()->cellEditor(), Qt::Key_Return);
        QCOMPARE(refused.count(), 1);
        // The text breaks off after the "e", so the error is at its end, index 4, and the caret
        // goes there.
        QCOMPARE(w->view()->cellEditor()->cursorPosition(), 4);
        // The refused text was not stored, and the first record still has its 3.
        QCOMPARE(Cell(w, 0, 4), QString("3"));
        w->view()->cellEditor()->setText("42");
        QTest::keyClick(w->view()->cellEditor(), Qt::Key_Return);
        QCOMPARE(Cell(w, 0, 4), QString("42"));
        QVERIFY(w->document().changeCount() > 0);
    }

    // Letters typed on a number cell go to the edit bar; Enter refuses them with the position,
    // and the typed text stays there being edited, the caret at the letter, for another try.
    void aRefusedTypedNumberStaysWithTheCaretAtTheError() {
        DataWindow* w = openCsv("typed.csv", kStations);
        QVERIFY(w);
        QCOMPARE(w->table()->fieldType(4), int(kInt));  // proposed from its numbers
        // Focus changes, and with them the state of the edit bar, need an active window, which a
        // test run does not get by itself.
        QApplication::setActiveWindow(&frame());
        w->view()->setFocus();
        w->view()->setCurrentCell(0, 4);
        // Focus and edit bar settle in the event loop, so these checks are repeated until they
        // hold or time out.
        QTRY_VERIFY(w->view()->hasFocus());
        QTRY_COMPARE(int(shell::GetEditBarState()), int(shell::EditBarState::kReady));
        QSignalSpy refused(w, &DataWindow::statusMessage);
        // The focused widget is asked for again at each key, because the first one typed on the
        // grid starts an entry in the edit bar, which may take the focus.
        for (QChar c : QString("12x4")) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTRY_COMPARE(int(shell::GetEditBarState()), int(shell::EditBarState::kEnter));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(refused.count(), 1);
        QVERIFY2(refused.at(0).at(0).toString().contains("3"), qPrintable(refused.at(0).at(0).toString()));
        // The refusal turns the entry into an edit, kEnter into kEdit, and leaves the typed text
        // in place instead of dropping it.
        QCOMPARE(int(shell::GetEditBarState()), int(shell::EditBarState::kEdit));
        QCOMPARE(shell::GetEditBarText(), QString("12x4"));
        auto* bar = frame().findChild<QLineEdit*>("260");
        QVERIFY(bar);
        QTRY_VERIFY(bar->hasFocus());
        QCOMPARE(bar->cursorPosition(), 2);  // before the "x"
        QVERIFY(!bar->hasSelectedText());
        QCOMPARE(Cell(w, 0, 4), QString("12x4"));  // shown in the cell while it is edited
        QCOMPARE(w->table()->recordCount(), 4);
        // The user deletes the letter and stores the number.
        QTest::keyClick(bar, Qt::Key_Delete);
        // The caret stood before the "x", so Delete removed just that letter and left 124 to be
        // stored.
        QTest::keyClick(bar, Qt::Key_Return);
        // Still the one refusal from before: the second attempt was accepted.
        QCOMPARE(refused.count(), 1);
        QTRY_COMPARE(int(shell::GetEditBarState()), int(shell::EditBarState::kReady));
        QCOMPARE(Cell(w, 0, 4), QString("124"));
    }

    void editBarEditsTheCurrentCell() {
        DataWindow* w = openCsv("bar.csv", kStations);
        QVERIFY(w);
        QApplication::setActiveWindow(&frame());
        w->view()->setFocus();
        // Record 1 has the name a, which the edit bar has to show before anything is typed.
        w->view()->setCurrentCell(1, 0);
        QTRY_VERIFY(w->view()->hasFocus());
        QTRY_COMPARE(int(shell::GetEditBarState()), int(shell::EditBarState::kReady));
        QTRY_COMPARE(shell::GetEditBarText(), QString("a"));
        // Typing on the grid goes to the edit bar and shows in the cell until accepted.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q);
        QTRY_COMPARE(int(shell::GetEditBarState()), int(shell::EditBarState::kEnter));
        // The key replaces the old text, and it is a small letter because Shift is not held.
        QTRY_COMPARE(Cell(w, 1, 0), QString("q"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(int(shell::GetEditBarState()), int(shell::EditBarState::kReady));
        QCOMPARE(Cell(w, 1, 0), QString("q"));
        // Storing the text counts as a change, so the document would ask before closing.
        QVERIFY(w->document().changeCount() > 0);
    }

    void recordsInsertAndDelete() {
        DataWindow* w = openCsv("r.csv", kStations);
        QVERIFY(w);
        // A block of cells is not a selection of whole records, so inserting records is off.
        Select(w, kSelectBlock, 1, 0, 2, 0);
        QVERIFY(!Enabled(w, cmd::kEditInsertRecords));
        // A click and a Shift click on the record numbers select records 1 and 2 as wholes.
        QTest::mouseClick(w->view()->viewport(), Qt::LeftButton, {}, w->view()->recordNumberRect(1).center());
        QTest::mouseClick(w->view()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          w->view()->recordNumberRect(2).center());
        QVERIFY(Enabled(w, cmd::kEditInsertRecords));
        // As many empty records are inserted as are selected, in front of the first one: two
        // before a, making 4 + 2 = 6.
        QVERIFY(w->doCommand(cmd::kEditInsertRecords));
        QCOMPARE(w->table()->recordCount(), 6);
        QCOMPARE(Column(w, 0), QStringList({"c", "", "", "a", "b", "d"}));
        // The selection still covers records 1 and 2, now the two empty ones, so deleting brings
        // back the first state.
        QVERIFY(w->doCommand(cmd::kEditDeleteRecords));
        QCOMPARE(Column(w, 0), QStringList({"c", "a", "b", "d"}));
        // The append row alone cannot be deleted.
        Select(w, kSelectRecords, 4, 0, 4, 0);
        // Row 4 is the append row. It holds no record to delete, but records can be inserted in
        // front of it.
        QVERIFY(!Enabled(w, cmd::kEditDeleteRecords));
        QVERIFY(Enabled(w, cmd::kEditInsertRecords));
    }

    // A range that ends on the append row deletes the records before it; one that reaches past
    // it is refused with its numbers, and nothing changes.
    void recordRangesPastTheEndAreRefused() {
        DataWindow* w = openCsv("range.csv", kStations);
        QVERIFY(w);
        // Record 3 and the append row: d goes, and the append row in the range raises no question.
        Select(w, kSelectRecords, 3, 0, 4, 0);
        QVERIFY(w->doCommand(cmd::kEditDeleteRecords));
        QCOMPARE(Column(w, 0), QStringList({"c", "a", "b"}));
        QVERIFY(fx_->asked.isEmpty());
        // A range the grid no longer holds (as a selection kept from before records went).
        w->setSelection(MakeSelection(kSelectRecords, 4, 0, 5, 0, 100, w->view()->fieldCount()));
        // The selection was made for a pretended 100 rows, so that a range beyond the three
        // records left could be built at all. The command still answers true: it was handled, even
        // though it changed nothing.
        QVERIFY(w->doCommand(cmd::kEditDeleteRecords));
        QCOMPARE(w->table()->recordCount(), 3);
        QCOMPARE(fx_->asked.size(), 1);
        // Rows 4 and 5 are named 5 and 6 in the message, which counts from 1.
        QCOMPARE(fx_->asked[0].second,
                 QString("Records 5 to 6 lie past the end of the table, which holds 3 records: "
                         "nothing was changed."));
        // Inserting checks the range in the same way and gives a second message.
        QVERIFY(w->doCommand(cmd::kEditInsertRecords));
        QCOMPARE(w->table()->recordCount(), 3);
        QCOMPARE(fx_->asked.size(), 2);
    }

    // The font chosen for the grid is kept for the next data document.
    void theGridFontIsKept() {
        DataWindow* w = openCsv("font.csv", kStations);
        QVERIFY(w);
        QFont wanted = QApplication::font();
        wanted.setPixelSize(17);
        wanted.setItalic(true);
        // doCommand does not return while the font dialog is open, so the answer is set up first.
        // The timer fires in the event loop of the dialog, when it is the active modal widget.
        QTimer::singleShot(0, [wanted] {
            auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->setCurrentFont(wanted);
            d->accept();
        });
        QVERIFY(w->doCommand(cmd::kOptionsFont));
        QCOMPARE(w->dataDocument()->gridFont().italic(), true);
        // Reads the setting back from the file, apart from what the open document holds.
        auto stored = common::ParseFontSpec(common::ReadSettingIn("App", "Font").value_or(""));
        QVERIFY(stored);
        QCOMPARE(stored->italic, 1);
        // Only the size is compared, as the height in a font setting may carry a sign.
        QCOMPARE(std::abs(stored->height), 17);
        // A second document, opened after the choice, takes its font from the stored setting.
        DataWindow* next = openCsv("font2.csv", kStations);
        QVERIFY(next && next != w);
        QCOMPARE(next->dataDocument()->gridFont().pixelSize(), 17);
        QVERIFY(next->dataDocument()->gridFont().italic());
    }

    void clearOnTheAppendRowKeepsTheCount() {
        DataWindow* w = openCsv("c.csv", kStations);
        // Record 3 and the append row, fields 0 and 1. Clearing empties d's cells but must not
        // turn the append row into a record.
        Select(w, kSelectBlock, 3, 0, 4, 1);
        QVERIFY(w->doCommand(cmd::kEditClear));
        QCOMPARE(w->table()->recordCount(), 4);
        QCOMPARE(Cell(w, 3, 0), QString());
        QCOMPARE(Cell(w, 2, 0), QString("b"));
    }

    void copyAndPasteWithBothChoices() {
        // Every field is opened as text, because names are pasted below into columns that would
        // otherwise hold numbers.
        DataWindow* w = openCsv("p.csv", kStations, true);
        QVERIFY(w);
        Select(w, kSelectBlock, 0, 0, 1, 1);  // 2 rows by 2 columns
        QVERIFY(w->doCommand(cmd::kEditCopy));
        // Tabs part the fields and CR LF the rows, with no line end after the last row.
        QCOMPARE(QApplication::clipboard()->text(), QString("c\t10\r\na\t10"));
        // A single cell: the sizes differ, the dialog asks; the clipboard range writes 2 x 2.
        Select(w, kSelectBlock, 2, 2, 2, 2);
        ModalDriver driver;
        driver.then("7358", [](QDialog& d) {
            QCOMPARE(Control<QLabel>(d, 1004)->text(), QString("1 row by 1 column"));
            QCOMPARE(Control<QLabel>(d, 1005)->text(), QString("2 rows by 2 columns"));
            // Button 1003 takes the range of the clipboard, and 1002, used further down, the range
            // of the selection.
            Control<QRadioButton>(d, 1003)->setChecked(true);
            ModalDriver::Click(d, 1);
        });
        QVERIFY(w->doCommand(cmd::kEditPaste));
        QVERIFY(driver.done());
        // The 2 x 2 block is written from record 2, field 2 on, so it covers records 2 and 3 and
        // fields 2 and 3.
        QCOMPARE(Cell(w, 2, 2), QString("c"));
        QCOMPARE(Cell(w, 2, 3), QString("10"));
        QCOMPARE(Cell(w, 3, 2), QString("a"));
        // The selection grows from the single cell to all the cells written.
        QCOMPARE(w->selection().lastRecord, 3);
        QCOMPARE(w->selection().lastField, 3);
        // A 3 x 1 selection with the selection range: the missing row gets empty cells.
        Select(w, kSelectBlock, 1, 4, 3, 4);
        driver.then("7358", [](QDialog& d) {
            // The selection has three rows and one column, so only the first column of the
            // clipboard, c and a, is used, and the third row is emptied.
            Control<QRadioButton>(d, 1002)->setChecked(true);
            ModalDriver::Click(d, 1);
        });
        QVERIFY(w->doCommand(cmd::kEditPaste));
        QVERIFY(driver.done());
        // Record 0 lies outside the selection and keeps its 3.
        QCOMPARE(Column(w, 4), QStringList({"3", "c", "a", ""}));
    }

    void sortOnTwoKeys() {
        DataWindow* w = openCsv("s.csv", kStations);
        QVERIFY(w);
        ModalDriver driver;
        driver.then("7352", [](QDialog& d) {
            auto* fields = Control<QListWidget>(d, 13377);
            auto* keys = Control<QListWidget>(d, 13378);
            // OK stays off until there is at least one key.
            QVERIFY(!Control<QPushButton>(d, 1)->isEnabled());
            fields->setCurrentRow(3);  // DEPTH
            ModalDriver::Click(d, 13379);
            fields->setCurrentRow(1);  // LATITUDE
            ModalDriver::Click(d, 13379);
            QCOMPARE(keys->count(), 2);
            QCOMPARE(keys->item(1)->text(), QString("Asc   LATITUDE"));
            keys->setCurrentRow(1);
            // The signal is sent directly in place of a double click, which turns the direction of
            // that key round.
            emit keys->itemDoubleClicked(keys->item(1));  // descending
            QCOMPARE(keys->item(1)->text(), QString("Des   LATITUDE"));
            ModalDriver::Click(d, 1);
        });
        // Order to expect: d has no depth and comes first, b and c share depth 5 and are parted by
        // latitude, 11 before 10, and a with depth 7 is last.
        QVERIFY(w->doCommand(cmd::kDataSort));
        QVERIFY(driver.done());
        // DEPTH ascending (undefined first), then LATITUDE descending.
        QCOMPARE(Column(w, 0), QStringList({"d", "b", "c", "a"}));
        QVERIFY(w->document().changeCount() > 0);
    }

    void sortAlphabeticallyByTheBoxOfAKey() {
        // Capital and small letters, an empty name and two names that are numbers, so that sorting
        // as text and sorting by number give different orders.
        DataWindow* w = openCsv("abc.csv", "NAME,N\r\nb,1\r\nA,2\r\n,3\r\nc,4\r\n10,5\r\n9,6\r\n");
        QVERIFY(w);
        ModalDriver driver;
        driver.then("7352", [](QDialog& d) {
            auto* keys = Control<QListWidget>(d, 13378);
            auto* box = d.findChild<QCheckBox*>("alphabeticalCheck");
            QVERIFY(box);
            // The box belongs to the current key, so it is off while the list of keys is empty.
            QVERIFY(!box->isEnabled());  // no key yet
            Control<QListWidget>(d, 13377)->setCurrentRow(0);  // NAME
            ModalDriver::Click(d, 13379);
            QVERIFY(box->isEnabled());
            QVERIFY(!box->isChecked());
            QTest::mouseClick(box, Qt::LeftButton);
            QVERIFY(box->isChecked());
            // The box and the check mark in the list show the same flag, so a change of one has to
            // show in the other.
            QCOMPARE(keys->item(0)->checkState(), Qt::Checked);  // the key shows it too
            QCOMPARE(keys->item(0)->text(), QString("Asc   NAME"));
            ModalDriver::Click(d, 1);
        });
        QVERIFY(w->doCommand(cmd::kDataSort));
        QVERIFY(driver.done());
        // Letter case folded; the empty name first; digits before letters, as text.
        QCOMPARE(Column(w, 0), QStringList({"", "10", "9", "A", "b", "c"}));
        // Without the box the name orders by its number, as before.
        driver.then("7352", [](QDialog& d) {
            Control<QListWidget>(d, 13377)->setCurrentRow(0);
            ModalDriver::Click(d, 13379);
            ModalDriver::Click(d, 1);
        });
        QVERIFY(w->doCommand(cmd::kDataSort));
        QVERIFY(driver.done());
        // Compared as numbers, 9 comes before 10, while as text "10" comes first. The first four
        // names are skipped, so their order is not checked here.
        QCOMPARE(Column(w, 0).mid(4), QStringList({"9", "10"}));
    }

    void saveTellsOfRoundedNumbersAndKeepsThemInFullPrecision() {
        FieldList fields;
        FieldDef name, lat;
        name.name = "NAME";
        name.type = kText;
        lat.name = "LATITUDE";
        lat.type = kDouble;
        setDefaultDisplayFormat(name);
        setDefaultDisplayFormat(lat);
        fields.add(name);
        fields.add(lat);
        auto t = DataTable::createTable(fields);
        // Storing into a record past the end adds it. Record 0 gets a name and a number with more
        // digits than its display format shows, record 1 only the number 5.
        QVERIFY(t->setText(0, 0, "A") && t->setNumber(0, 1, 42.46372) && t->setNumber(1, 1, 5));
        const QString mfd = fx_->path("typed.mfd");
        // The document manager opens files, so the table built here goes through an MFD file to
        // become a document.
        QVERIFY(DataTable::saveToFile(t, {mfd.toStdString(), kMfdFile, {}}));
        shell::DocumentRecord* doc = docs().OpenDocumentFile(mfd, false);
        QVERIFY(doc);
        const QString csv = fx_->path("typed.csv");
        ModalDriver driver;
        driver.then("7343", [](QDialog& d) {
            auto* box = d.findChild<QCheckBox*>("exactNumbersCheck");
            // The box is offered on saving as text, and off unless it was chosen before.
            QVERIFY(box && box->isVisible() && !box->isChecked());
            Control<QComboBox>(d, 12417)->setCurrentIndex(2);  // UTF-8: no character is lost
            ModalDriver::Click(d, 1);
        });
        // Cancel at the question about rounding gives up the save, so SaveDocumentTo answers false
        // and no file appears.
        fx_->answers = {shell::kIdCancel};
        QVERIFY(!docs().SaveDocumentTo(doc, csv, kFormatCsv));
        QVERIFY(driver.done());
        QCOMPARE(fx_->asked.last().first, shell::kMsgRounded);
        // Only record 1 of the message, 42.46372, loses digits. The 5 is exact in its display
        // format and is not counted.
        QCOMPARE(fx_->asked.last().second,
                 QString("1 number will be written rounded to its display format (record 1, "
                         "field LATITUDE). Save anyway? (Numbers in full precision keeps them.)"));
        QVERIFY(!QFile::exists(csv));
        // In full precision: no question, the number as it is, and the choice kept.
        const int asked = fx_->asked.size();
        driver.then("7343", [](QDialog& d) {
            Control<QComboBox>(d, 12417)->setCurrentIndex(2);
            QTest::mouseClick(d.findChild<QCheckBox*>("exactNumbersCheck"), Qt::LeftButton);
            ModalDriver::Click(d, 1);
        });
        QVERIFY(docs().SaveDocumentTo(doc, csv, kFormatCsv));
        QVERIFY(driver.done());
        QCOMPARE(fx_->asked.size(), asked);
        QFile saved(csv);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Numbers are written as they are, so 5 and not 5.00, and the undefined name of the second
        // record leaves its place before the comma empty.
        QCOMPARE(saved.readAll(), QByteArray("NAME,LATITUDE\r\nA,42.46372\r\n,5\r\n"));
        // The choice has to be in both places: in the defaults held in memory and in the settings
        // file.
        QVERIFY(GetDataDefaults().exactNumbers);
        QVERIFY(common::SelectSettingsSection("App"));
        QVERIFY(common::ReadBoolSetting("TXT Exact Numbers", false));
        bool shown = false;
        // The dialog is opened once more only to see that the box now comes ticked, and is then
        // cancelled. The step may write to shown by reference, as it runs within the
        // SaveDocumentTo call below.
        driver.then("7343", [&](QDialog& d) {
            shown = d.findChild<QCheckBox*>("exactNumbersCheck")->isChecked();
            ModalDriver::Click(d, 2);
        });
        QVERIFY(!docs().SaveDocumentTo(doc, csv, kFormatCsv));
        QVERIFY(shown);
    }

    void statisticsShowsItsBoxes() {
        // V holds 1 to 4, and W has no value in any record.
        DataWindow* w = openCsv("t.csv", "V,W\r\n1,\r\n2,\r\n3,\r\n4,\r\n");
        QVERIFY(w);
        QStringList boxes;
        ModalDriver driver;
        driver.then("7351", [&](QDialog& d) {
            // Seven boxes for V, the field shown first. The mean is 10 / 4 = 2.5. The squares of
            // the differences add up to 5, and the root of 5 / 3 is 1.291, so the deviation
            // divides by one less than the count.
            for (int id = 13362; id <= 13368; ++id) boxes << Control<QLabel>(d, id)->text();
            Control<QListWidget>(d, 13361)->setCurrentRow(1);
            // For W the count of values is 0, and a box that needs a value stays empty.
            boxes << Control<QLabel>(d, 13363)->text() << Control<QLabel>(d, 13365)->text();
            ModalDriver::Click(d, 1);
        });
        QVERIFY(w->doCommand(cmd::kDataStatistics));
        QVERIFY(driver.done());
        QCOMPARE(boxes, QStringList({"4", "4", "0", "1.000", "4.000", "2.500", "1.291", "0", ""}));
    }

    void mergeTwoOpenDocuments() {
        DataWindow* active = openCsv("active.csv", "LATITUDE,LONGITUDE,V\r\n0,0,10\r\n");
        // A tenth of a degree at the equator is about 11 km, well within the radius of 50, while
        // the point at 50, 50 is thousands of kilometres away.
        DataWindow* other = openCsv("other.csv", "LATITUDE,LONGITUDE,V\r\n0,0.1,20\r\n0,-0.1,30\r\n50,50,99\r\n");
        QVERIFY(active && other);
        // The document opened last is the active one, so the target of the merge is brought back
        // to the front.
        docs().ActivateDocument(&active->document());
        QVERIFY(Enabled(active, cmd::kDataMerge));
        ModalDriver driver;
        driver.then("7353", [](QDialog& d) {
            auto* docs = Control<QListWidget>(d, 13393);
            // The list leaves out the document that is merged into.
            QCOMPARE(docs->count(), 1);
            docs->setCurrentRow(0);
            auto* fields = Control<QListWidget>(d, 13394);
            QCOMPARE(fields->count(), 1);  // LATITUDE and LONGITUDE are not offered
            fields->item(0)->setSelected(true);
            Control<QListWidget>(d, 13396)->setCurrentRow(0);  // Equal
            // A source, a field and a method are chosen, but OK still waits for the radius.
            QVERIFY(!Control<QPushButton>(d, 1)->isEnabled());
            QTest::keyClicks(Control<QLineEdit>(d, 13395), "50");
            ModalDriver::Click(d, 1);
        });
        QVERIFY(active->doCommand(cmd::kDataMerge));
        QVERIFY(driver.done());
        double v = 0;
        QVERIFY(active->table()->getNumber(0, 2, v));
        // The mean of its own 10 and the 20 and 30 nearby is 60 / 3 = 20. Without its own value it
        // would be 25.
        QCOMPARE(v, 20.0);
        QCOMPARE(other->table()->recordCount(), 3);  // untouched
    }

    // The dialog opens on the first other document, its fields offered, with Equal weighting:
    // a field and a radius are all OK waits for.
    void mergeStartsOnTheFirstDocumentWithEqualWeighting() {
        DataWindow* active = openCsv("active.csv", "LATITUDE,LONGITUDE,V\r\n0,0,10\r\n");
        DataWindow* other = openCsv("other.csv", "LATITUDE,LONGITUDE,V\r\n0,0.1,20\r\n");
        QVERIFY(active && other);
        docs().ActivateDocument(&active->document());
        // These start with values the checks below refuse, so the test cannot pass unless the step
        // has run.
        int source = -1;
        QString method;
        bool okWithoutRadius = true, okWithRadius = false;
        ModalDriver driver;
        driver.then("7353", [&](QDialog& d) {
            source = Control<QListWidget>(d, 13393)->currentRow();
            if (QListWidgetItem* m = Control<QListWidget>(d, 13396)->currentItem()) method = m->text();
            auto* fields = Control<QListWidget>(d, 13394);
            if (fields->count() > 0) fields->item(0)->setSelected(true);
            okWithoutRadius = Control<QPushButton>(d, 1)->isEnabled();
            QTest::keyClicks(Control<QLineEdit>(d, 13395), "50");
            okWithRadius = Control<QPushButton>(d, 1)->isEnabled();
            // OK if it can be pressed, otherwise Cancel, so that the dialog closes in either case
            // and the checks can tell what went wrong.
            ModalDriver::Click(d, okWithRadius ? 1 : 2);
        });
        QVERIFY(active->doCommand(cmd::kDataMerge));
        QVERIFY(driver.done());
        QCOMPARE(source, 0);
        QCOMPARE(method, QString("Equal"));
        QVERIFY(!okWithoutRadius);
        QVERIFY(okWithRadius);
        double v = 0;
        QVERIFY(active->table()->getNumber(0, 2, v));
        QCOMPARE(v, 15.0);  // its own 10 and the other's 20, weighted equally
    }

    void editFieldsIntToTextAndBack() {
        DataWindow* w = openCsv("f.csv", "A,B\r\n7,x\r\n12,y\r\n");
        QVERIFY(w);
        // Changes the type of one field the way a user would: choose it in the list, choose the
        // type, Apply, OK.
        auto retype = [&](int field, int typeIndex) {
            ModalDriver driver;
            driver.then("7350", [=](QDialog& d) {
                auto* list = Control<QTreeWidget>(d, 13318);
                list->setCurrentItem(list->topLevelItem(field));
                Control<QComboBox>(d, 13321)->setCurrentIndex(typeIndex);
                ModalDriver::Click(d, 13312);
                ModalDriver::Click(d, 1);
            });
            w->doCommand(cmd::kEditFields);
            QVERIFY(driver.done());
        };
        retype(0, 0);
        QCOMPARE(w->table()->fieldType(0), int(kInt));
        QCOMPARE(Column(w, 0), QStringList({"7", "12"}));
        retype(0, 4);
        QCOMPARE(w->table()->fieldType(0), int(kText));
        // Numbers turned into text are written in the new field's display format.
        QCOMPARE(Column(w, 0), QStringList({"7.00", "12.00"}));
        // The other field must come through both changes of type untouched.
        QCOMPARE(Column(w, 1), QStringList({"x", "y"}));
        // A 33rd definition cannot be inserted; an invalid name keeps Apply and Insert off.
        ModalDriver driver;
        driver.then("7350", [](QDialog& d) {
            auto* name = Control<QLineEdit>(d, 13319);
            // A field name may not begin with a digit, so neither Apply nor Insert can be pressed.
            name->setText("2bad");
            QVERIFY(!Control<QPushButton>(d, 13312)->isEnabled());
            QVERIFY(!Control<QPushButton>(d, 13313)->isEnabled());
            name->setText("NEWONE");
            QVERIFY(Control<QPushButton>(d, 13313)->isEnabled());
            // Cancel, so the valid name typed for the check does not become a field.
            ModalDriver::Click(d, 2);
        });
        w->doCommand(cmd::kEditFields);
        QVERIFY(driver.done());
    }

    // A new name typed and the dialog ended with Enter (OK), without Apply: the field is
    // renamed all the same; Cancel still drops it.
    void editFieldsOkTakesANameNotApplied_data() {
        // Qt Test calls this slot for the rows of the test that has the same name without _data.
        // The first column is the button that ends the dialog, the second the name the field must
        // have afterwards.
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("name");
        QTest::newRow("Enter") << 1 << "TEMP";
        QTest::newRow("Cancel") << 2 << "VALUE";
    }
    void editFieldsOkTakesANameNotApplied() {
        QFETCH(int, button);
        QFETCH(QString, name);
        DataWindow* w = openCsv("r.csv", "NAME,VALUE\r\nx,1\r\n");
        QVERIFY(w);
        ModalDriver driver;
        driver.then("7350", [=](QDialog& d) {
            auto* list = Control<QTreeWidget>(d, 13318);
            list->setCurrentItem(list->topLevelItem(1));
            auto* edit = Control<QLineEdit>(d, 13319);
            edit->setFocus();
            // Selected as a whole, so that the typed name replaces VALUE instead of being added to
            // it.
            edit->selectAll();
            QTest::keyClicks(edit, "TEMP");
            // Return goes from the edit line to the default button of the dialog, which is the
            // path the test is about, so OK is not clicked directly.
            if (button == 1) QTest::keyClick(edit, Qt::Key_Return);
            else ModalDriver::Click(d, button);
        });
        w->doCommand(cmd::kEditFields);
        QVERIFY(driver.done());
        QCOMPARE(QString::fromStdString(w->table()->fields()[1].name), name);
    }

    void algorithmWithARunTimeErrorContinueThenAccept() {
        // X is 1, 0 and 4, so 8 / X fails on the second record, and the others give 8 and 2.
        DataWindow* w = openCsv("g.csv", "X\r\n1\r\n0\r\n4\r\n");
        QVERIFY(w);
        ModalDriver driver;
        QString errorText;
        driver.then("7354", [](QDialog& d) {
            auto* text = Control<QPlainTextEdit>(d, 1799);
            text->setPlainText("double Y;\nY = 8 / X;\n");
            QVERIFY(Control<QPushButton>(d, 1798)->isEnabled());
            QVERIFY(!Control<QPushButton>(d, 1796)->isEnabled());  // no path yet
            ModalDriver::Click(d, 1798);
        });
        driver.then("7355", [&](QDialog& d) {
            errorText = Control<QLabel>(d, 1811)->text();
            // Continue goes on with the next record, so the run still reaches its end and the
            // report.
            ModalDriver::Click(d, 1809);  // Continue
        });
        driver.whenProcessed([](QDialog& d) {
            QVERIFY(!Control<QPushButton>(d, 1825)->isVisible());
            QCOMPARE(Control<QLabel>(d, 1830)->text(), QString("3"));
            QCOMPARE(Control<QLabel>(d, 1833)->text(), QString("1"));
            QVERIFY(Control<QPushButton>(d, 1828)->isEnabled());
            ModalDriver::Click(d, 1826);  // Accept
        });
        // Once the result is accepted the editor is in front again, so a second step for the same
        // dialog has to close it.
        driver.then("7354", [](QDialog& d) {
            QCOMPARE(Control<QComboBox>(d, 1800)->count(), 2);  // X and the new Y
            ModalDriver::Click(d, 1795);  // Close (answers No to saving)
        });
        QVERIFY(w->doCommand(cmd::kDataAlgorithm));
        // On a failure the message lists the steps in driver.missed.
        QVERIFY2(driver.done(), qPrintable(driver.missed.join(',')));
        QVERIFY(errorText.startsWith("Record 2:"));
        // The failing record is not in the accepted result, so X = 4 has moved up to record 1,
        // where Y is 8 / 4 = 2.
        QCOMPARE(w->table()->recordCount(), 2);
        QCOMPARE(w->table()->fieldCount(), 2);
        double y = 0;
        QVERIFY(w->table()->getNumber(1, 1, y));
        QCOMPARE(y, 2.0);
    }

    void saveAsMfdAndReopen() {
        DataWindow* w = openCsv("m.csv", kStations);
        QVERIFY(w);
        w->view()->setCurrentCell(0, 0);
        QTest::keyClicks(w->view(), "zz");
        QTest::keyClick(w->view()->cellEditor(), Qt::Key_Return);
        const QString mfd = fx_->path("m.mfd");
        QVERIFY(docs().SaveDocumentTo(&w->document(), mfd, kFormatMfd));
        // After the save the document counts as unchanged and carries the name of the new file.
        QCOMPARE(w->document().changeCount(), 0);
        QCOMPARE(w->document().title(), QString("m.mfd"));
        QCOMPARE(Cell(w, 0, 0), QString("zz"));
        // The texts are collected before the document is closed, since w must not be used after
        // that.
        QStringList before;
        for (int f = 0; f < 5; ++f) before << Column(w, f);
        // Nothing is unsaved at this point, so closing does not ask.
        docs().CloseDocument(&w->document());
        shell::DocumentRecord* again = docs().OpenDocumentFile(mfd, false);
        QVERIFY(again);
        DataWindow* w2 = window(again);
        QStringList after;
        for (int f = 0; f < 5; ++f) after << Column(w2, f);
        // Compares the shown texts of all five fields, so a change of value or display format on
        // the way through the file is noticed.
        QCOMPARE(after, before);
        QCOMPARE(again->formatIndex(), int(kFormatMfd));
    }

    void closeWithUnsavedChangesCancelThenNo() {
        DataWindow* w = openCsv("u.csv", kStations);
        QVERIFY(w);
        Select(w, kSelectBlock, 0, 0, 0, 0);
        // Clearing one cell is enough to make the document count as changed.
        w->doCommand(cmd::kEditClear);
        // The record is kept apart from the window. It stays valid after the first attempt to
        // close, which is cancelled.
        shell::DocumentRecord* doc = &w->document();
        fx_->answers = {shell::kIdCancel};
        QVERIFY(!docs().CloseDocument(doc));
        QCOMPARE(fx_->asked.last().first, shell::kMsgSaveChanges);
        QCOMPARE(docs().Documents().size(), size_t(1));
        fx_->answers = {shell::kIdNo};
        // No closes the document without saving, and the size checked below shows that the file
        // was left as it was.
        QVERIFY(docs().CloseDocument(doc));
        QVERIFY(docs().Documents().empty());
        QCOMPARE(QFile(fx_->path("u.csv")).size(), qint64(kStations.size()));  // not written
    }

    // UTF-8 bytes with a character beyond ASCII are proposed as UTF-8, plain ASCII keeps the
    // stored character set; columns of numbers are proposed as number fields and become them.
    void importProposesUtf8AndNumberFields() {
        int charSet = -1;
        bool typesProposed = false;
        ModalDriver driver;
        // One step used for both files. It notes what the dialog proposes and accepts it
        // unchanged.
        auto look = [&](QDialog& d) {
            charSet = Control<QComboBox>(d, 12417)->currentIndex();
            typesProposed = d.findChild<QCheckBox*>("inferTypes")->isChecked();
            ModalDriver::Click(d, 1);
        };
        driver.then("7343", look);
        shell::DocumentRecord* doc =
            docs().OpenDocumentFile(file("z.csv", "NAME,DEPTH\r\nZ\xC3\xBCrich,5.5\r\nBern,7\r\n"), false);
        QVERIFY(doc && driver.done());
        // Row 2 of the character sets is UTF-8, proposed because of the two bytes of the "ü".
        QCOMPARE(charSet, 2);
        QVERIFY(typesProposed);
        DataWindow* w = window(doc);
        QCOMPARE(Cell(w, 0, 0), QString::fromUtf8("Z\xC3\xBCrich"));
        QCOMPARE(w->table()->fieldType(0), int(kText));
        // 5.5 and 7 are both numbers, and one has a fraction, so the column becomes double and not
        // int.
        QCOMPARE(w->table()->fieldType(1), int(kDouble));
        driver.then("7343", look);
        QVERIFY(docs().OpenDocumentFile(file("a.csv", "NAME,TOWN\r\nA,Bern\r\n"), false));
        // The UTF-8 accepted for the first file has not replaced the stored set.
        QCOMPARE(charSet, 0);  // the stored PC-8
        QVERIFY(!typesProposed);
    }

    void fileNamesThatCannotBeFieldsAreOfferedValidOnes() {
        DataWindow* w = openCsv("n.csv", "Contact Phone,Cities\r\n555,Oslo\r\n", true);
        QVERIFY(w);
        // "Contact Phone" has a space in it and cannot be a field name, so the field gets a name
        // made from its position.
        QCOMPARE(w->dataDocument()->model()->fieldName(0), QString("FIELD_1"));
        ModalDriver driver;
        driver.then("7350", [](QDialog& d) {
            auto* hint = d.findChild<QLabel*>("suggestion");
            QVERIFY(hint->isVisible());
            // Sending the signal stands for a click on the link in the hint.
            emit hint->linkActivated("use");
            // The suggestion drops the space and is cut to 11 characters, which loses the last
            // "e".
            QCOMPARE(Control<QLineEdit>(d, 13319)->text(), QString("ContactPhon"));
            ModalDriver::Click(d, 13312);
            ModalDriver::Click(d, 1);
        });
        w->doCommand(cmd::kEditFields);
        QVERIFY(driver.done());
        QCOMPARE(w->dataDocument()->model()->fieldName(0), QString("ContactPhon"));
    }

    void saveAsksBeforeCharactersBecomeQuestionMarks() {
        ModalDriver driver;
        driver.then("7343", [](QDialog& d) {
            Control<QComboBox>(d, 12417)->setCurrentIndex(2);  // UTF-8
            ModalDriver::Click(d, 1);
        });
        // The string is written in two parts because a hex escape runs on as long as hex digits
        // follow, and the "a" of "ango" would be taken for one.
        const QByteArray text = "NAME\r\nd\xCA\xA4" "ango\r\n";  // "ʤ" is in no code page of MFD
        shell::DocumentRecord* doc = docs().OpenDocumentFile(file("ch.csv", text), false);
        QVERIFY(doc);
        const QString mfd = fx_->path("ch.mfd");
        QCOMPARE(Cell(window(doc), 0, 0), QString::fromUtf8("d\xCA\xA4" "ango"));
        fx_->answers = {shell::kIdCancel};
        // Cancel at the question stops the save before a file is made.
        QVERIFY(!docs().SaveDocumentTo(doc, mfd, kFormatMfd));
        QCOMPARE(fx_->asked.last().first, shell::kMsgUnrepresentable);
        QVERIFY(fx_->asked.last().second.startsWith("1 character"));
        QVERIFY(!QFile::exists(mfd));
        // A text file in ANSI: No saves it in UTF-8 instead, keeping the character.
        const QString csv = fx_->path("ch2.csv");
        driver.then("7343", [](QDialog& d) {
            // ANSI does not have this character, so the save has to ask. As a text file can also
            // be written in UTF-8, it asks a different question from the one for MFD.
            Control<QComboBox>(d, 12417)->setCurrentIndex(1);  // ANSI
            ModalDriver::Click(d, 1);
        });
        fx_->answers = {shell::kIdNo};
        QVERIFY(docs().SaveDocumentTo(doc, csv, kFormatCsv));
        QCOMPARE(fx_->asked.last().first, shell::kMsgUnrepresentableUtf8);
        QFile saved(csv);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("d\xCA\xA4" "ango"));
    }

    void enablingRules() {
        // One record only, which is what keeps sorting and statistics switched off further down.
        DataWindow* w = openCsv("rules.csv", "LATITUDE,LONGITUDE,V\r\n1,2,3\r\n");
        QVERIFY(w);
        ModalDriver driver;
        driver.then("7350", [](QDialog& d) {  // make all three numbers
            auto* list = Control<QTreeWidget>(d, 13318);
            for (int f = 0; f < 3; ++f) {
                list->setCurrentItem(list->topLevelItem(f));
                Control<QComboBox>(d, 13321)->setCurrentIndex(3);
                // Apply is pressed for each field before the next one is chosen, so that its type
                // is taken over.
                ModalDriver::Click(d, 13312);
            }
            ModalDriver::Click(d, 1);
        });
        w->doCommand(cmd::kEditFields);
        QVERIFY(driver.done());
        shell::CommandState s;
        Select(w, kSelectFields, 0, 0, 0, 1);
        QVERIFY(w->commandState(cmd::kFormatNumber, s));
        QVERIFY(s.flags & shell::CommandState::kEnabled);
        // The menu entry changes its text with the selection: only latitude and longitude fields
        // are selected here, so it offers their formats.
        QCOMPARE(s.newTextId, 20599);  // "&Lat/Lon..."
        Select(w, kSelectFields, 0, 1, 0, 2);
        QVERIFY(!Enabled(w, cmd::kFormatNumber));  // latitude family and another number
        QVERIFY(Enabled(w, cmd::kFormatColumn));
        QVERIFY(!Enabled(w, cmd::kDataSort));  // one record
        QVERIFY(!Enabled(w, cmd::kDataStatistics));
        // Enabled although this is the only document open.
        QVERIFY(Enabled(w, cmd::kDataMerge));
        QVERIFY(Enabled(w, cmd::kDataAlgorithm));
        // Lat/Lon... gives both fields degrees, minutes and seconds, each of its own kind.
        Select(w, kSelectFields, 0, 0, 0, 1);
        // A driver of its own for the second dialog of this test, so its done() speaks for that
        // step alone.
        ModalDriver formats;
        formats.then("7340", [](QDialog& d) {
            Control<QRadioButton>(d, 12369)->click();
            ModalDriver::Click(d, 1);
        });
        QVERIFY(w->doCommand(cmd::kFormatNumber));
        QVERIFY(formats.done());
        // Split after the degree sign for the same reason as above: the zeros that follow are hex
        // digits too.
        QCOMPARE(Cell(w, 0, 0), QString::fromUtf8("1\xC2\xB0" "00'00.00\""));
        QCOMPARE(Cell(w, 0, 1), QString::fromUtf8("2\xC2\xB0" "00'00.00\""));
        QCOMPARE(Cell(w, 0, 2), QString("3.00"));  // not a latitude or longitude field
        const int header = w->view()->headerHeight();
        // Cleared so that the text id read next comes from this call and not from an earlier one.
        s = {};
        w->commandState(cmd::kDataFieldTags, s);
        QCOMPARE(s.newTextId, cmd::kDataFieldTags);
        // Showing the tags swaps the text of the menu entry and doubles the height of the header,
        // which now has a second line.
        w->doCommand(cmd::kDataFieldTags);
        w->commandState(cmd::kDataFieldTags, s);
        QCOMPARE(s.newTextId, 20602);
        QCOMPARE(w->view()->headerHeight(), 2 * header);
    }
};

QTEST_MAIN(DataWindowTest)
#include "data_window_test.moc"
