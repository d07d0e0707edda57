// A new document window stands cascaded from the one in use and takes the room its content
// asks for within the frame's document area: a table opened beside a big map shows its fields
// and a screen of records, not a sliver in a corner.

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QTest>

#include "map/map_image.h"
#include "support/command_walk.h"
#include "support/modal_driver.h"
#include "ui/data/data_view.h"
#include "ui/data/data_window.h"
#include "ui/map/map_document.h"
#include "ui/shell/document_record.h"

using namespace orva;
using orva::data::ui::testing::ModalDriver;

class NewWindowsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::FrameFixture> fx_;

    shell::DocumentManager& docs() { return fx_->docs(); }
    QMdiSubWindow* windowOf(shell::DocumentRecord* doc) {
        const auto ws = docs().DocumentWindows(doc);
        return ws.empty() ? nullptr : docs().subWindowOf(ws.front());
    }
    shell::DocumentRecord* newMap(int width, int height) {
        return docs().NewDocument(shell::kDocTypeMap,
                                  std::make_unique<mapwin::MapDocument>(map::MapImage::Create(width, height)));
    }
    // A station table of four fields and 60 records, opened through the Delimited Text dialog.
    shell::DocumentRecord* openTable() {
        QByteArray csv = "NAME,LATITUDE,LONGITUDE,VALUE\r\n";
        for (int i = 0; i < 60; ++i) csv += QByteArray("S") + QByteArray::number(i) + ",10.5,20.25,3\r\n";
        QFile f(fx_->path("stations.csv"));
        if (!f.open(QIODevice::WriteOnly) || f.write(csv) != csv.size()) return nullptr;
        f.close();
        ModalDriver driver;
        driver.press("7343", 1);
        QString message;
        return docs().OpenDocumentFile(f.fileName(), false, &message);
    }
    int step(QWidget* w) { return w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w); }

private slots:
    // Every test in a frame of its own, the size of a small screen's.
    void init() {
        fx_ = std::make_unique<testing::FrameFixture>(testing::RegisterAllKinds);
        QVERIFY(fx_->valid() && fx_->frame(QSize(1024, 700)).isVisible());
    }
    void cleanup() { fx_.reset(); }

    void aTableOpenedBesideABigMapIsCascadedAndShowsItsFields() {
        QMdiSubWindow* map = windowOf(newMap(1000, 500));
        QVERIFY(map);
        QMdiSubWindow* table = windowOf(openTable());
        QVERIFY(table);
        QCOMPARE(table->pos(), map->pos() + QPoint(step(table), step(table)));
        const QRect area(QPoint(0, 0), table->mdiArea()->viewport()->size());
        QVERIFY2(area.contains(table->geometry()), qPrintable(QString("%1,%2 %3x%4")
                                                                  .arg(table->x())
                                                                  .arg(table->y())
                                                                  .arg(table->width())
                                                                  .arg(table->height())));
        auto* window = qobject_cast<data::ui::DataWindow*>(table->widget());
        QVERIFY(window);
        data::ui::DataView* view = window->view();
        int fields = view->recordColumnWidth();
        for (int f = 0; f < view->fieldCount(); ++f) fields += view->columnWidth(f);
        QVERIFY2(view->viewport()->width() >= fields,
                 qPrintable(QString("%1 < %2").arg(view->viewport()->width()).arg(fields)));
        QVERIFY2(view->visibleRows() >= 15, qPrintable(QString::number(view->visibleRows())));
    }

    // Windows step down one title bar each; one that would leave the area starts again at the
    // top left.
    void windowsCascadeAndStartAgainAtTheTopLeft() {
        QMdiSubWindow* first = windowOf(newMap(200, 100));
        QVERIFY(first);
        QCOMPARE(first->pos(), QPoint(0, 0));
        QMdiSubWindow* second = windowOf(newMap(200, 100));
        QVERIFY(second);
        QCOMPARE(second->pos(), first->pos() + QPoint(step(second), step(second)));
        const QSize room = second->mdiArea()->viewport()->size();
        second->move(room.width() - second->width(), room.height() - second->height());
        QMdiSubWindow* third = windowOf(newMap(200, 100));
        QVERIFY(third);
        QCOMPARE(third->pos(), QPoint(0, 0));
    }
};

QTEST_MAIN(NewWindowsTest)
#include "new_windows_test.moc"
