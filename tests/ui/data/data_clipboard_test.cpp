// The clipboard forms of a copied block: text always, the values block only with a number field.

#include <QMimeData>
#include <QtTest>
#include <cstring>

#include "data/data_table.h"
#include "ui/data/data_clipboard.h"
#include "ui/data/data_selection.h"
#include "support/frame_fixture.h"

using namespace orva::data;
using namespace orva::data::ui;

// Checks what CopySelection puts on the clipboard for a table of three records with a text, a
// number and a text field. A fresh table is built before each test. The selections are made for 4
// rows, which are the three records and the append row, and 3 fields, and the tests read the
// returned mime object back as text and as raw values.
class DataClipboardTest : public QObject {
    Q_OBJECT
    orva::testing::FrameFixture fx_;  // a settings file of its own
    std::unique_ptr<DataTable> table;

private slots:
    void initTestCase() { QVERIFY(fx_.valid()); }
    void init() {
        FieldList fields;
        for (auto [name, type] : {std::pair{"A", kText}, {"B", kDouble}, {"C", kText}}) {
            FieldDef d;
            d.name = name;
            d.type = type;
            setDefaultDisplayFormat(d);
            fields.add(d);
        }
        table = DataTable::createTable(fields);
        for (int r = 0; r < 3; ++r) {
            table->setText(r, 0, "a" + std::to_string(r));
            // The undefined number of record 1 copies as empty text, so its line ends right after
            // the tab.
            table->setNumber(r, 1, r == 1 ? kUndefined : r + 0.5);
            table->setText(r, 2, "c" + std::to_string(r));
        }
    }

    void textBlockAndValues() {
        // Rows 1..3 where 3 is the append row: it is left out.
        const Selection sel = MakeSelection(kSelectBlock, 0, 0, 3, 1, 4, 3);
        auto mime = CopySelection(*table, sel);
        QVERIFY(mime);
        QCOMPARE(mime->text(), QString("a0\t0.50\r\na1\t\r\na2\t2.50"));
        const QByteArray v = mime->data(kDataValuesMime);
        // A header of 6 bytes, then one 8-byte double per cell: 6 + 3 * 2 * 8 = 54.
        QCOMPARE(v.size(), 6 + 3 * 2 * 8);
        QCOMPARE(int(static_cast<unsigned char>(v[0])), 3);
        QCOMPARE(int(static_cast<unsigned char>(v[4])), 2);
        double cells[6];
        // Copied out because the cells start at offset 6, which is not aligned for a double. They
        // run row by row, so the number of record r is at index 2 * r + 1.
        std::memcpy(cells, v.constData() + 6, sizeof cells);
        QCOMPARE(cells[0], kUndefined);  // text that is no number
        QCOMPARE(cells[1], 0.5);
        QCOMPARE(cells[3], kUndefined);
        QCOMPARE(cells[5], 2.5);
    }

    void textFieldsGiveOnlyText() {
        const Selection sel = MakeSelection(kSelectBlock, 0, 2, 1, 2, 4, 3);
        auto mime = CopySelection(*table, sel);
        QCOMPARE(mime->text(), QString("c0\r\nc1"));
        QVERIFY(!mime->hasFormat(kDataValuesMime));
    }

    void appendRowAloneCopiesNothing() {
        const Selection sel = MakeSelection(kSelectBlock, 3, 0, 3, 2, 4, 3);
        QVERIFY(!CopySelection(*table, sel));
    }
};

QTEST_MAIN(DataClipboardTest)
#include "data_clipboard_test.moc"
