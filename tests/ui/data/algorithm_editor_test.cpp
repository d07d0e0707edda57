// The algorithm editor and its run: the buttons' states while typing, .PLX files and the
// remembered file, a compile error shown on its line, and the process report's states.

#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include "common/settings.h"
#include "data/data_table.h"
#include "ui/data/algorithm_editor.h"
#include "ui/data/data_document.h"
#include "ui/data/data_document_type.h"
#include "ui/data/data_window.h"
#include "support/controls.h"
#include "support/frame_fixture.h"
#include "support/modal_driver.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_record.h"

using namespace orva;
using namespace orva::data;
using namespace orva::data::ui;
using orva::data::ui::testing::ModalDriver;
using orva::testing::Control;

namespace {

// Builds a table with the single numeric field X, where each record holds its own index:
// Numbers(5) gives 0, 1, 2, 3, 4. No record is added beforehand; writing to row r extends the
// table, so n also becomes the record count that the tests compare against.
std::unique_ptr<DataTable> Numbers(int n) {
    FieldList fields;
    FieldDef d{"X", "", kDouble};
    setDefaultDisplayFormat(d);
    fields.add(d);
    auto t = DataTable::createTable(fields);
    for (int r = 0; r < n; ++r) t->setNumber(r, 0, r);
    return t;
}
}  // namespace

class AlgorithmEditorTest : public QObject {
    Q_OBJECT
    std::unique_ptr<orva::testing::FrameFixture> fx_;
    // Declared ahead of record_, which is constructed from it, so that it is still alive when the
    // record is destroyed.
    DataDocumentType type_;
    std::unique_ptr<shell::DocumentRecord> record_;
    // Not owned: it points at the content held by record_ and dangles once that record is reset,
    // so a test that replaces the record has to set it again.
    DataDocument* doc_ = nullptr;
    std::unique_ptr<DataWindow> window_;

private slots:
    void init() {
        // A settings file of its own: no algorithm remembered.
        fx_ = std::make_unique<orva::testing::FrameFixture>();
        QVERIFY(fx_->valid());
        // Both arguments are ignored, so whatever question reaches the fixture gets No and a test
        // doesn't wait for a user.
        fx_->answer = [](int, const QString&) { return shell::kIdNo; };
        auto content = std::make_unique<DataDocument>(Numbers(5));
        // The pointer has to be taken before the move two lines down, which leaves content null.
        doc_ = content.get();
        record_ = std::make_unique<shell::DocumentRecord>(type_, std::move(content));
        window_ = std::make_unique<DataWindow>(*record_, doc_);
    }
    // Tears down in the reverse order of init(): the window was built on the record and its
    // document, so it goes first, and the fixture goes last.
    void cleanup() {
        window_.reset();
        record_.reset();
        fx_.reset();
    }

    // The controls are found by number: 1796 is Save, 1797 Save As and 1798 Run. Save stays
    // disabled even with text typed, because the editor is still untitled. Deleting all the text
    // disables the other two again.
    void typingEnablesSaveAsAndRunButNotSave() {
        AlgorithmEditor e(window_.get());
        QCOMPARE(e.windowTitle(), QString("Untitled"));
        QVERIFY(!Control<QPushButton>(e, 1797)->isEnabled());
        QTest::keyClicks(e.textEdit(), "X = 1;");
        QVERIFY(Control<QPushButton>(e, 1797)->isEnabled());
        QVERIFY(Control<QPushButton>(e, 1798)->isEnabled());
        QVERIFY(!Control<QPushButton>(e, 1796)->isEnabled());
        e.textEdit()->selectAll();
        QTest::keyClick(e.textEdit(), Qt::Key_Delete);
        QVERIFY(!Control<QPushButton>(e, 1797)->isEnabled());
        QVERIFY(!Control<QPushButton>(e, 1798)->isEnabled());
        QCOMPARE(Control<QComboBox>(e, 1800)->currentText(), QString("X"));
    }

    void filesAndTheRememberedAlgorithm() {
        const QString path = fx_->path("double.plx");
        {
            AlgorithmEditor e(window_.get());
            e.textEdit()->setPlainText("X = X * 2;\nX += 1;");
            QVERIFY(e.saveTo(path));
            // Loading the file just written gives the editor its path and an unmodified text, so
            // the title becomes the file name and Save is disabled while Run is enabled.
            QVERIFY(e.loadFile(path));
            QCOMPARE(e.windowTitle(), QString("double.plx"));
            QVERIFY(!Control<QPushButton>(e, 1796)->isEnabled());
            QVERIFY(Control<QPushButton>(e, 1798)->isEnabled());
            Control<QPushButton>(e, 1795)->click();  // Close remembers the file
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Read without text translation, so the bytes show that line breaks are stored as CR LF
        // and that nothing is appended after the last line. Reopening turns them back into plain
        // LF.
        QCOMPARE(f.readAll(), QByteArray("X = X * 2;\r\nX += 1;"));
        {
            AlgorithmEditor e(window_.get());  // reopens it
            QCOMPARE(e.path(), path);
            QCOMPARE(e.textEdit()->toPlainText(), QString("X = X * 2;\nX += 1;"));
        }
        QFile::remove(path);
        {
            AlgorithmEditor e(window_.get());  // gone: untitled, and the setting is removed
            QVERIFY(e.path().isEmpty());
        }
        // The fallback "x" tells an absent value from an empty one: the comparison holds only if
        // the read yields a value and that value is empty.
        QCOMPARE(common::ReadSettingIn("DataDoc", "Algorithm").value_or("x"), std::string());
    }

    void compileErrorSelectsItsLine() {
        AlgorithmEditor e(window_.get());
        e.textEdit()->setPlainText("X = 1;\nX = 2;\nX = (3;\n");
        QString message;
        int selectedLine = -1;
        QString selected;
        ModalDriver driver;
        // The step is queued before run(), which doesn't return until the message box is closed.
        // The selection is captured inside the step because it exists only while the box is up.
        driver.then("compileError", [&](QDialog& d) {
            message = static_cast<QMessageBox&>(d).text();
            QTextCursor c = e.textEdit()->textCursor();
            selected = c.selectedText();
            selectedLine = c.block().blockNumber();
            d.accept();
        });
        QVERIFY(!e.run());
        QVERIFY(driver.done());
        QVERIFY2(message.endsWith("at line 3"), qPrintable(message));
        QCOMPARE(selectedLine, 2);
        QCOMPARE(selected, QString("X = (3;"));
        // Once the box is closed the selection is gone, but the cursor stays on the faulty line.
        QVERIFY(!e.textEdit()->textCursor().hasSelection());
        QCOMPARE(e.textEdit()->textCursor().block().blockNumber(), 2);
        QCOMPARE(doc_->table()->recordCount(), 5);  // nothing ran
    }

    void abortWithErrorsShowsOkAndErrors() {
        // Every record fails; Abort at the first error ends in the aborted state.
        AlgorithmEditor e(window_.get());
        // X - X is 0 whatever the record holds, so the division fails for every one.
        e.textEdit()->setPlainText("X = 1 / (X - X);\n");
        ModalDriver driver;
        QStringList shown;
        // All four steps are queued before run(), in the order the dialogs come up: the error
        // prompt, the report, the error list, and the report again.
        driver.press("7355", 1810);  // Abort
        driver.whenProcessed([&](QDialog& d) {
            QVERIFY(!Control<QPushButton>(d, 1826)->isVisible());  // no Accept
            shown << Control<QPushButton>(d, 1827)->text();
            QVERIFY(Control<QPushButton>(d, 1828)->isVisible());
            Control<QPushButton>(d, 1828)->click();  // Errors...
        });
        driver.then("7357", [&](QDialog& d) {
            // Aborting at the first failure leaves exactly one entry, although all five records
            // would have failed.
            shown << QString::number(Control<QListWidget>(d, 1841)->count());
            ModalDriver::Click(d, 1);
        });
        driver.whenProcessed([](QDialog& d) { ModalDriver::Click(d, 1827); });
        QVERIFY(!e.run());
        QVERIFY2(driver.done(), qPrintable(driver.missed.join(',')));
        QCOMPARE(shown, QStringList({"OK", "1"}));
        QCOMPARE(doc_->table()->recordCount(), 5);  // rejected: the table is as it was
    }

    void suppressedWarningsListTheLastTwoHundred() {
        // The five records from init() are too few to overflow the error list, so the window,
        // record and document are rebuilt around 250, with the old window released before its
        // record.
        window_.reset();
        record_.reset();
        auto content = std::make_unique<DataDocument>(Numbers(250));
        doc_ = content.get();
        record_ = std::make_unique<shell::DocumentRecord>(type_, std::move(content));
        window_ = std::make_unique<DataWindow>(*record_, doc_);
        AlgorithmEditor e(window_.get());
        e.textEdit()->setPlainText("X = 1 / (X - X);\n");
        // With warnings suppressed no prompt stops the run at a failing record, so the first
        // dialog to handle is the finished report.
        Control<QCheckBox>(e, 1802)->setChecked(true);
        ModalDriver driver;
        QString first;
        int count = 0;
        driver.whenProcessed([](QDialog& d) {
            // The report counts every failure, including those the list no longer holds.
            QCOMPARE(Control<QLabel>(d, 1833)->text(), QString("250"));
            Control<QPushButton>(d, 1828)->click();
        });
        driver.then("7357", [&](QDialog& d) {
            auto* list = Control<QListWidget>(d, 1841);
            count = list->count();
            first = list->item(0)->text();
            ModalDriver::Click(d, 1);
        });
        driver.whenProcessed([](QDialog& d) { ModalDriver::Click(d, 1826); });  // Accept
        QVERIFY(e.run());
        QVERIFY2(driver.done(), qPrintable(driver.missed.join(',')));
        QCOMPARE(count, 200);
        // Of 250 failures the list keeps the last 200, so the first 50 are dropped and the oldest
        // one left is record 51, counting from 1.
        QVERIFY2(first.startsWith("Record 51:"), qPrintable(first));
        // Accepting makes run() return true and applies the result. Failed records are left out of
        // it, so the table ends up empty, unlike after an abort, where it keeps its records.
        QCOMPARE(doc_->table()->recordCount(), 0);  // every record failed
    }
};

QTEST_MAIN(AlgorithmEditorTest)
#include "algorithm_editor_test.moc"
