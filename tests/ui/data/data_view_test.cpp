// The grid driven as a user would: clicks on the four kinds of boxes, keys, in-place edits with
// refused numbers, dragging fields to a new place and the append row.

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "data/data_table.h"
#include "ui/data/data_table_model.h"
#include "ui/data/data_view.h"
#include "support/frame_fixture.h"

using namespace orva::data;
using namespace orva::data::ui;

namespace {

// Drives the grid with Qt mouse and key events and checks the selection, the current cell, the
// texts of the model and the table behind it. Each test gets a fresh table, model and view.
// MakeTable fills record r with 10 + r, 20 + r, r and the text "n" followed by r, so a value tells
// which record and field it came from. Mouse events go to the viewport, keys to the view, and keys
// for an open edit to the cell editor. Tests that give the shared model a local table put the
// shared one back before the local one is destroyed.
std::unique_ptr<DataTable> MakeTable(int records) {
    FieldList fields;
    for (auto [name, type] : {std::pair{"LATITUDE", kFloat}, {"LONGITUDE", kFloat}, {"COUNT", kInt},
                              {"NAME", kText}}) {
        FieldDef d;
        d.name = name;
        d.type = type;
        setDefaultDisplayFormat(d);
        fields.add(d);
    }
    auto t = DataTable::createTable(fields);
    for (int r = 0; r < records; ++r) {
        t->setNumber(r, 0, 10 + r);
        t->setNumber(r, 1, 20 + r);
        t->setNumber(r, 2, r);
        t->setText(r, 3, "n" + std::to_string(r));
    }
    return t;
}

// Used for drags, because QTest::mouseMove has no argument for the buttons held during the move.
// The buttons argument is the state after the event, so a release passes NoButton. sendEvent
// delivers at once, so the result can be checked on the next line.
void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // A move changes no button, so Qt expects NoButton here, with the held ones in buttons.
    const Qt::MouseButton button =
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

}  // namespace

// Qt Test runs every private slot as a test, apart from initTestCase, init, cleanup and the like,
// so helpers such as vp() have to stay outside that section.
class DataViewTest : public QObject {
    Q_OBJECT
    orva::testing::FrameFixture fx_;  // a settings file of its own
    // The model holds a plain pointer to the table, and the view one to the model. Declared in
    // this order they are also destroyed in the right one, the view first.
    std::unique_ptr<DataTable> table;
    std::unique_ptr<DataTableModel> model;
    std::unique_ptr<DataView> view;

    // The rectangles the view answers for cells and headers are in viewport coordinates, so the
    // mouse events have to go there as well.
    QWidget* vp() { return view->viewport(); }

private slots:
    void initTestCase() { QVERIFY(fx_.valid()); }
    // Five records give six rows, the append row being row 5. The test starts only when the view
    // is exposed, as the clicks depend on its final layout.
    void init() {
        table = MakeTable(5);
        model = std::make_unique<DataTableModel>();
        model->setTable(table.get());
        view = std::make_unique<DataView>();
        view->resize(800, 400);
        view->setModel(model.get());
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    // The reverse of the order in init, so that neither the view nor the model outlives what it
    // points to.
    void cleanup() {
        view.reset();
        model.reset();
        table.reset();
    }

    void clicksSelectEachKind() {
        QTest::mouseClick(vp(), Qt::LeftButton, {}, view->cellRect(2, 1).center());
        QCOMPARE(view->selection().kind, int(kSelectBlock));
        QCOMPARE(view->selection().firstRecord, 2);
        QCOMPARE(view->selection().firstField, 1);

        QTest::mouseClick(vp(), Qt::LeftButton, {}, view->headerRect(2).center());
        QCOMPARE(view->selection().kind, int(kSelectFields));
        QCOMPARE(view->selection().firstRecord, 0);
        QCOMPARE(view->selection().lastRecord, 5);  // the append row belongs to whole fields
        QCOMPARE(view->selection().firstField, 2);

        // Shift extends from the anchor left by the click before: anchor field 2 and a click on
        // field 0 select fields 0 to 2, and the anchor stays at 2 although it is now the right
        // end.
        QTest::mouseClick(vp(), Qt::LeftButton, Qt::ShiftModifier, view->headerRect(0).center());
        QCOMPARE(view->selection().firstField, 0);
        QCOMPARE(view->selection().lastField, 2);
        QCOMPARE(view->selection().anchorField, 2);

        // A click on a record number takes the whole record, here fields 0 to 3.
        QTest::mouseClick(vp(), Qt::LeftButton, {}, view->recordNumberRect(3).center());
        QCOMPARE(view->selection().kind, int(kSelectRecords));
        QCOMPARE(view->selection().firstRecord, 3);
        QCOMPARE(view->selection().firstField, 0);
        QCOMPARE(view->selection().lastField, 3);

        QTest::mouseClick(vp(), Qt::LeftButton, {}, view->cornerRect().center());
        QCOMPARE(view->selection().kind, int(kSelectAll));
    }

    void dragExtendsBlock() {
        // The pressed cell becomes the anchor and the opposite corner follows the pointer, so the
        // block runs from record 1, field 0 to record 3, field 2.
        SendMouse(vp(), QEvent::MouseButtonPress, view->cellRect(1, 0).center(), Qt::LeftButton);
        SendMouse(vp(), QEvent::MouseMove, view->cellRect(3, 2).center(), Qt::LeftButton);
        SendMouse(vp(), QEvent::MouseButtonRelease, view->cellRect(3, 2).center(), Qt::NoButton);
        const Selection s = view->selection();
        QCOMPARE(s.kind, int(kSelectBlock));
        QCOMPARE(s.anchorRecord, 1);
        QCOMPARE(s.lastRecord, 3);
        QCOMPARE(s.lastField, 2);
    }

    void keysMoveAndExtend() {
        view->setCurrentCell(0, 0);
        // Down and Tab each move one step, from record 0, field 0 to record 1, field 1.
        QTest::keyClick(view.get(), Qt::Key_Down);
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QCOMPARE(view->currentRecord(), 1);
        QCOMPARE(view->currentField(), 1);
        // With Shift the far corner moves to record 2, field 2 while the anchor stays on record 1.
        QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(view->selection().anchorRecord, 1);
        QCOMPARE(view->selection().lastRecord, 2);
        QCOMPARE(view->selection().lastField, 2);
        // Without extending, the step starts from the moved corner, so field 2 becomes field 1,
        // and the block shrinks to a single record.
        QTest::keyClick(view.get(), Qt::Key_Backtab);
        QCOMPARE(view->currentField(), 1);
        QCOMPARE(view->selection().recordSpan(), 1);
        // Ctrl+End stops on the last record, 4, and not on the append row, 5.
        QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view->currentRecord(), 4);
        QCOMPARE(view->currentField(), 3);
    }

    void badNumberRefusedWithItsPosition() {
        view->setCurrentCell(1, 2);  // COUNT, an int
        // Typing replaces the old value instead of adding to it: the cell held 1, yet the text is
        // "12x4" and the faulty letter is at index 2.
        QTest::keyClicks(view.get(), "12x4");
        QVERIFY(view->isEditing());
        // Created after the typing and before Return, so that it counts what this one attempt to
        // store gives.
        QSignalSpy refused(view.get(), &DataView::editRefused);
        QTest::keyClick(view->cellEditor(), Qt::Key_Return);
        QCOMPARE(refused.count(), 1);
        QVERIFY(view->isEditing());
        QCOMPARE(view->cellEditor()->cursorPosition(), 2);  // the "x"
        QVERIFY(refused.at(0).at(0).toString().contains("3"));  // reported counted from 1
        QCOMPARE(model->cellText(1, 2), QString("1"));  // unchanged

        view->cellEditor()->setText("124");
        QTest::keyClick(view->cellEditor(), Qt::Key_Return);
        QVERIFY(!view->isEditing());
        QCOMPARE(model->cellText(1, 2), QString("124"));
        QCOMPARE(view->currentRecord(), 2);  // Enter moves down
    }

    void theEditorSitsOnItsCell() {
        // Typing, F2 and a double click each open the editor over the current cell, the first
        // edit of the view and every later one, after a scroll too.
        auto big = MakeTable(200);
        // The big table is local to this test, so the model has to get the shared one back before
        // the function ends.
        model->setTable(big.get());
        view->resize(500, 300);
        // The record shown at the top, the cell to edit and the way its editor is opened.
        struct Case {
            int32_t top, record;
            int field;
            const char* how;
        };
        for (const Case& c : {Case{0, 2, 1, "type"}, Case{0, 4, 3, "F2"}, Case{0, 1, 0, "double"},
                              Case{120, 125, 2, "type"}, Case{120, 121, 1, "F2"}}) {
            const QString what = QString("%1 at %2,%3").arg(c.how).arg(c.record).arg(c.field);
            // Scroll first, then choose the cell and ask for its rectangle, because the rectangle
            // depends on the scroll position.
            view->setTopLeft(c.top, 0);
            view->setCurrentCell(c.record, c.field);
            const QRect cell = view->cellRect(c.record, c.field);
            if (QString(c.how) == "type") QTest::keyClicks(view.get(), "7");
            else if (QString(c.how) == "F2") QTest::keyClick(view.get(), Qt::Key_F2);
            else QTest::mouseDClick(vp(), Qt::LeftButton, {}, cell.center());
            QVERIFY2(view->isEditing(), qPrintable(what));
            const QRect editor = view->cellEditor()->geometry();
            // A null rectangle would mean that the cell is not on screen. The editor has to lie
            // inside the cell and cover more than half its width, so one left at another place or
            // at a tiny size fails.
            QVERIFY2(!cell.isNull() && cell.contains(editor) && editor.width() > cell.width() / 2,
                     qPrintable(what));
            // Closes the editor without storing, so that the next case starts with no edit open.
            QTest::keyClick(view->cellEditor(), Qt::Key_Escape);
            QVERIFY(!view->isEditing());
        }
        model->setTable(table.get());
    }

    void escapeKeepsTheValue() {
        view->setCurrentCell(0, 3);
        QTest::keyClick(view.get(), Qt::Key_F2);
        // F2 opens the editor on the present text, whereas typing starts a new one.
        QCOMPARE(view->cellEditor()->text(), QString("n0"));
        view->cellEditor()->setText("changed");
        QTest::keyClick(view->cellEditor(), Qt::Key_Escape);
        QCOMPARE(model->cellText(0, 3), QString("n0"));
    }

    void typingIntoTheAppendRowAppends() {
        // Watches the model from before the edit: adding the record and storing its text together
        // must send one signal, not two.
        QSignalSpy edited(model.get(), &DataTableModel::tableEdited);
        // Row 5 is one past the last of the five records, which makes it the append row.
        view->setCurrentCell(5, 3);
        QTest::keyClicks(view.get(), "new");
        QTest::keyClick(view->cellEditor(), Qt::Key_Return);
        QCOMPARE(table->recordCount(), 6);
        QCOMPARE(model->cellText(5, 3), QString("new"));
        QCOMPARE(model->cellText(5, 2), QString());  // the others undefined
        // Six records now, and a new append row below them.
        QCOMPARE(view->rowCount(), 7);
        QCOMPARE(edited.count(), 1);
    }

    void emptyTableShowsTheAppendRow() {
        auto empty = MakeTable(0);
        model->setTable(empty.get());
        // With no records the append row is still there, so there is a cell to click and type
        // into.
        QCOMPARE(view->rowCount(), 1);
        QTest::mouseClick(vp(), Qt::LeftButton, {}, view->cellRect(0, 2).center());
        QTest::keyClicks(view.get(), "7");
        QTest::keyClick(view->cellEditor(), Qt::Key_Return);
        QCOMPARE(empty->recordCount(), 1);
        double v;
        QVERIFY(empty->getNumber(0, 2, v));
        QCOMPARE(v, 7.0);
        model->setTable(table.get());
    }

    void draggingSelectedFieldsMovesThem() {
        // A drag that starts on a header already selected moves the selected fields, so LATITUDE
        // and LONGITUDE are selected first.
        QTest::mouseClick(vp(), Qt::LeftButton, {}, view->headerRect(0).center());
        QTest::mouseClick(vp(), Qt::LeftButton, Qt::ShiftModifier, view->headerRect(1).center());
        QCOMPARE(view->selection().fieldSpan(), 2);
        QSignalSpy edited(model.get(), &DataTableModel::tableEdited);
        const QRect count = view->headerRect(2);
        // A drop in the right half of a header puts the fields after it. LATITUDE, LONGITUDE,
        // COUNT, NAME therefore becomes COUNT, LATITUDE, LONGITUDE, NAME.
        const QPoint drop(count.right() - 2, count.center().y());  // past COUNT's middle
        SendMouse(vp(), QEvent::MouseButtonPress, view->headerRect(0).center(), Qt::LeftButton);
        SendMouse(vp(), QEvent::MouseMove, drop, Qt::LeftButton);
        SendMouse(vp(), QEvent::MouseButtonRelease, drop, Qt::NoButton);
        QCOMPARE(model->fieldName(0), QString("COUNT"));
        QCOMPARE(model->fieldName(1), QString("LATITUDE"));
        QCOMPARE(model->fieldName(2), QString("LONGITUDE"));
        // The values moved with the names: record 3 had a count of 3, and that is now in field 0.
        QCOMPARE(model->cellText(3, 0), QString("3"));
        QCOMPARE(edited.count(), 1);
        // The selection follows the moved fields from 0 and 1 to 1 and 2.
        QCOMPARE(view->selection().firstField, 1);
        QCOMPARE(view->selection().lastField, 2);
    }

    void draggingAHeaderBorderSetsTheWidth() {
        const QRect h = view->headerRect(1);
        // QRect::right() is the last pixel inside the rectangle, so one more is the border between
        // this field and the next.
        const QPoint border(h.right() + 1, h.center().y());
        SendMouse(vp(), QEvent::MouseButtonPress, border, Qt::LeftButton);
        // Field widths are counted in characters, so a drag of four character widths should take
        // the width from 12 to 16.
        const QPoint to = border + QPoint(qRound(view->charWidth() * 4), 0);
        SendMouse(vp(), QEvent::MouseMove, to, Qt::LeftButton);
        SendMouse(vp(), QEvent::MouseButtonRelease, to, Qt::NoButton);
        FieldDef d;
        table->getFieldDef(1, d);
        // The pointer moves by whole pixels, so the width can be off by a fraction of a character.
        QVERIFY2(std::abs(d.width - 16.0) < 0.3, qPrintable(QString::number(d.width)));
        QCOMPARE(view->selection().kind, int(kSelectBlock));  // not a header click
    }

    void tagsDoubleTheHeader() {
        const int h = view->headerHeight();
        QCOMPARE(h, view->rowHeight());
        // The tags take a second line of the same height in the header, and hiding them gives that
        // line back.
        model->setShowTags(true);
        QCOMPARE(view->headerHeight(), 2 * h);
        model->setShowTags(false);
        QCOMPARE(view->headerHeight(), h);
    }

    void hugeTableScrollsWithoutReadingIt() {
        // Scrolling is by record: the range holds every record of a 32-bit count.
        auto big = MakeTable(0);
        // Two million records are inserted in one call, with no values set.
        QVERIFY(big->insertRecords(0, 2'000'000));
        model->setTable(big.get());
        view->setCurrentCell(0, 0);
        QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view->currentRecord(), 1'999'999);
        // The view has scrolled so far that its first row is among the last hundred records, and
        // the last record is on screen.
        QVERIFY(view->topRecord() > 1'999'900);
        QVERIFY(!view->cellRect(1'999'999, 0).isNull());
        model->setTable(table.get());
    }

    void headerShowsOnlyFieldNames() {
        // The header band of a long table, with the last row on screen cut at every height of
        // a row and with tags shown, is the same as that of an empty table: no cell of a row
        // off screen is painted into it.
        auto full = MakeTable(300);
        auto empty = MakeTable(0);
        // Declared after the tables and before the views, so that on leaving the function each
        // object goes before the one it reads.
        DataTableModel fullModel, emptyModel;
        fullModel.setTable(full.get());
        emptyModel.setTable(empty.get());
        DataView a, b;
        a.setModel(&fullModel);
        b.setModel(&emptyModel);
        a.show();
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a));
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        for (bool tags : {false, true}) {
            fullModel.setShowTags(tags);
            emptyModel.setShowTags(tags);
            // One height for each pixel of a row, so that the last row on screen is cut at every
            // possible place.
            for (int h = 300; h < 300 + a.rowHeight(); ++h) {
                for (int32_t top : {0, 100}) {
                    a.resize(500, h);
                    b.resize(500, h);
                    a.setTopLeft(top, 0);
                    // Taken anew for each size, because the header is twice as high once tags are
                    // shown.
                    const QRect band(0, 0, a.viewport()->width(), a.headerHeight());
                    // The empty table has no record to paint, so its band is the pattern, and one
                    // pixel of difference fails the test.
                    const QImage got = a.viewport()->grab(band).toImage();
                    const QImage want = b.viewport()->grab(band).toImage();
                    QVERIFY2(got == want, qPrintable(QString("height %1, top %2, tags %3")
                                                         .arg(h).arg(top).arg(tags)));
                }
            }
        }
    }
};

QTEST_MAIN(DataViewTest)
#include "data_view_test.moc"
