// Save As in a data window follows what the user typed: the extension typed picks the format
// (and the filter follows it while typing), a name without one takes the filter's; after a save
// to delimited text the document keeps its field types unless it had to be read back, and then
// the note says why.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QtTest>

#include "data/data_table.h"
#include "data/mfd_store.h"
#include "support/frame_fixture.h"
#include "support/modal_driver.h"
#include "ui/data/data_document.h"
#include "ui/data/data_document_type.h"
#include "ui/data/data_window.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/document_record.h"

using namespace orva;
using namespace orva::data;
using namespace orva::data::ui;
using orva::data::ui::testing::ModalDriver;

class SaveAsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<orva::testing::FrameFixture> fx_;

    shell::DocumentManager& docs() { return fx_->docs(); }

    // A document of two records with a text and a double field, opened from an MFD file.
    shell::DocumentRecord* openTyped() {
        FieldList fields;
        FieldDef name, depth;
        name.name = "NAME";
        name.type = kText;
        depth.name = "DEPTH";
        depth.type = kDouble;
        setDefaultDisplayFormat(name);
        setDefaultDisplayFormat(depth);
        fields.add(name);
        fields.add(depth);
        auto t = DataTable::createTable(fields);
        if (!t->setText(0, 0, "A") || !t->setNumber(0, 1, 42.46372) || !t->setNumber(1, 1, 5)) return nullptr;
        const QString mfd = fx_->path("typed.mfd");
        if (!DataTable::saveToFile(t, {mfd.toStdString(), kMfdFile, {}})) return nullptr;
        return docs().OpenDocumentFile(mfd, false);
    }
    static DataTable* Table(shell::DocumentRecord* doc) {
        return doc ? doc->contentAs<DataDocument>()->table() : nullptr;
    }
    QByteArray bytes(const QString& name) {
        QFile f(fx_->path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // File > Save As with the filter `filter` (1-based) chosen and `name` typed into the
    // Save dialog; `filterSeen` takes the filter shown once the name is typed.
    void saveAs(ModalDriver& driver, int filter, const QString& name, int* filterSeen = nullptr) {
        driver.then("SaveFileDialog", [=, this](QDialog& d) {
            auto* types = d.findChild<QComboBox*>("fileTypeCombo");
            auto* edit = d.findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(types && edit);
            types->setCurrentIndex(filter - 1);
            emit types->activated(filter - 1);  // as a user's choice in the list
            edit->clear();
            QTest::keyClicks(edit, fx_->path(name));
            if (filterSeen) *filterSeen = types->currentIndex() + 1;
            QTest::keyClick(edit, Qt::Key_Return);
        });
    }

private slots:
    void init() {
        fx_ = std::make_unique<orva::testing::FrameFixture>([](shell::DocumentManager& m) {
            m.registerType(std::make_unique<DataDocumentType>());
        });
        QVERIFY(fx_->valid());
        fx_->frame(QSize(1000, 700));
    }
    void cleanup() { fx_.reset(); }

    // The typed extension against the filter chosen: which file and format each gives.
    void theTypedExtensionDecidesTheFormat() {
        shell::DocumentRecord* doc = openTyped();
        QVERIFY(doc);
        struct Case {
            int filter;        // 1 MFD, 2 CSV, 3 TXT
            QString typed;
            QString written;   // the file that appears
            int filterSeen;    // the filter once the name is typed
            bool mfd;          // written as MFD (else delimited text)
        } cases[] = {
            {2, "stations.mfd", "stations.mfd", 1, true},
            {1, "stations.CSV", "stations.CSV", 2, false},
            {2, "plain", "plain.CSV", 2, false},
            {1, "plain", "plain.MFD", 1, true},
            {2, "stations.dat", "stations.dat", 2, false},
        };
        for (const Case& c : cases) {
            ModalDriver driver;
            int seen = 0;
            saveAs(driver, c.filter, c.typed, &seen);
            if (!c.mfd) driver.press("7343", 1);
            fx_->answers = {shell::kIdOk, shell::kIdOk};  // the rounding question, if any
            fx_->frame().routeCommand(cmd::kFileSaveAs);
            QVERIFY2(driver.done(), qPrintable(c.typed));
            QCOMPARE(seen, c.filterSeen);
            QVERIFY2(QFile::exists(fx_->path(c.written)), qPrintable(c.written));
            QCOMPARE(IsMfdFile(fx_->path(c.written).toStdString()), c.mfd);
            if (!c.mfd) QVERIFY(bytes(c.written).startsWith("NAME,DEPTH\r\n"));
            QCOMPARE(doc->path(), fx_->path(c.written));
            QCOMPARE(doc->formatIndex(), c.filterSeen);
        }
    }

    // A save to delimited text that keeps every value keeps the document's table and types; one
    // that rounds reads the file back and the note says why.
    void fieldTypesStayUnlessTheFileIsReadBack() {
        shell::DocumentRecord* doc = openTyped();
        QVERIFY(doc);
        ModalDriver driver;
        saveAs(driver, 2, "exact.csv");
        driver.then("7343", [](QDialog& d) {
            orva::shell::FindControl<QComboBox>(&d, 12417)->setCurrentIndex(2);  // UTF-8
            auto* exact = d.findChild<QCheckBox*>("exactNumbersCheck");
            if (!exact->isChecked()) QTest::mouseClick(exact, Qt::LeftButton, {}, QPoint(5, exact->height() / 2));
            ModalDriver::Click(d, 1);
        });
        fx_->frame().routeCommand(cmd::kFileSaveAs);
        QVERIFY(driver.done());
        QCOMPARE(bytes("exact.csv"), QByteArray("NAME,DEPTH\r\nA,42.46372\r\n,5\r\n"));
        QCOMPARE(Table(doc)->fieldType(1), int(kDouble));
        double v = 0;
        QVERIFY(Table(doc)->getNumber(0, 1, v));
        QCOMPARE(v, 42.46372);
        QVERIFY(fx_->asked.isEmpty());
        QCOMPARE(doc->changeCount(), 0);

        // In the display format (two decimals) the file holds 42.46: the document shows that.
        saveAs(driver, 2, "rounded.csv");
        driver.then("7343", [](QDialog& d) {
            auto* exact = d.findChild<QCheckBox*>("exactNumbersCheck");
            if (exact->isChecked()) QTest::mouseClick(exact, Qt::LeftButton, {}, QPoint(5, exact->height() / 2));
            ModalDriver::Click(d, 1);
        });
        fx_->answers = {shell::kIdOk};  // save anyway
        fx_->frame().routeCommand(cmd::kFileSaveAs);
        QVERIFY(driver.done());
        QCOMPARE(fx_->asked.size(), 2);
        QCOMPARE(fx_->asked[0].first, shell::kMsgRounded);
        QCOMPARE(fx_->asked[1].second,
                 QString("rounded.csv holds 1 number rounded to the display format, so the document was "
                         "read back from it and its fields are text now. Numbers in full precision in "
                         "UTF-8 keep every value, and the document keeps its field types."));
        QCOMPARE(Table(doc)->fieldType(1), int(kText));
        std::string text;
        QVERIFY(Table(doc)->getText(0, 1, text));
        QCOMPARE(QString::fromStdString(text), QString("42.46"));
    }
};

QTEST_MAIN(SaveAsTest)
#include "save_as_test.moc"
