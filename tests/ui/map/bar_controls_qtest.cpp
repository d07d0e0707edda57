// The style and colour lists of the tool slots in the frame's tool bars: they stand in the
// bars' order once the map windows serve them; each colour list shows a typical colour name
// whole beside its swatch, cuts a long one with an ellipsis and names it whole in its tool tip,
// and drops down the colours in the colour list's order; the style lists drop down lines wide
// enough for their samples and descriptions.
#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolTip>
#include <QtTest>

#include "common/settings.h"
#include "map/doc_palette.h"
#include "map/map_image.h"
#include "ui/map/map_document.h"
#include "ui/map/map_document_type.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_workspace.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"
#include "support/frame_fixture.h"

using namespace orva;

class BarControlsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<orva::testing::FrameFixture> fx_;
    shell::AppFrame* frame_ = nullptr;

    // The room the list leaves for the name after its swatch.
    static int NameRoom(QComboBox* list) {
        QStyleOptionComboBox opt;
        opt.initFrom(list);
        opt.editable = false;
        opt.frame = true;
        const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                          QStyle::SC_ComboBoxEditField, list);
        return field.width() - 22;
    }

private slots:
    void initTestCase() {
        fx_ = std::make_unique<orva::testing::FrameFixture>(
            [](shell::DocumentManager& m) { mapwin::RegisterMapDocuments(m); });
        QVERIFY(fx_->valid());
        frame_ = &fx_->frame();
        auto image = map::MapImage::Create(100, 80);
        image->Palette().SetRgb(0, "Background", 255, 255, 255);
        image->Palette().SetRgb(1, "Light Yellow", 255, 250, 190);
        image->Palette().SetRgb(2, "Deep ocean blue of the far south", 0, 0, 90);
        QVERIFY(frame_->documents().NewDocument(
            shell::kDocTypeMap, std::make_unique<mapwin::MapDocument>(std::move(image))));
    }
    void cleanupTestCase() {
        frame_ = nullptr;
        fx_.reset();
    }

    void controlsKeepTheBarsOrder() {
        // The frame was built before the map windows registered the controls, so each took
        // the place of a placeholder.
        const QList<std::pair<const char*, QString>> bars{
            {"StyleToolBar", "289 291 | 290 292"},
            {"MainToolBar", QString("%1 293 | %2").arg(cmd::kOptionsFont).arg(cmd::kToolSelect)}};
        for (const auto& [name, want] : bars) {
            auto* bar = frame_->findChild<QToolBar*>(name);
            QVERIFY(bar);
            QStringList got;
            for (QAction* a : bar->actions()) {
                if (a->isSeparator()) got << "|";
                else if (QWidget* w = bar->widgetForAction(a)) got << w->objectName();
            }
            const QString order = got.join(' ');
            QVERIFY2(order.contains(want), qPrintable(QString("%1: %2").arg(name, order)));
        }
    }

    void dropDownsShowWholeLines() {
        for (int slot : {cmd::kSlotLineStyle, cmd::kSlotFillPattern}) {
            auto* list = frame_->findChild<QComboBox*>(QString::number(slot));
            QVERIFY(list);
            list->showPopup();
            QAbstractItemView* view = list->view();
            QStyleOptionViewItem option;
            option.initFrom(view);
            for (int row = 0; row < list->count(); ++row) {
                const QModelIndex index = list->model()->index(row, 0);
                const QSize wanted = view->itemDelegate()->sizeHint(option, index);
                const int text = view->fontMetrics().horizontalAdvance(list->itemText(row));
                QVERIFY(wanted.width() > text);
                // The line as the drop-down shows it (an item may reach past the viewport).
                const QRect line = view->visualRect(index);
                const int shown = line.intersected(view->viewport()->rect()).width();
                QVERIFY2(shown >= wanted.width(),
                         qPrintable(QString("%1 in list %2: %3 of %4 pixels")
                                        .arg(list->itemText(row)).arg(slot)
                                        .arg(shown).arg(wanted.width())));
            }
            list->hidePopup();
        }
        auto* colours = frame_->findChild<QComboBox*>(QString::number(cmd::kSlotLineColour));
        colours->showPopup();
        QStringList names;
        for (int row = 0; row < colours->count(); ++row) names << colours->itemText(row);
        colours->hidePopup();
        QCOMPARE(names, QStringList({"Background", "Deep ocean blue of the far south",
                                     "Light Yellow"}));
    }

    void typicalNamesFitAndLongOnesAreNamedInTheTip() {
        const QString longName = "Deep ocean blue of the far south";
        for (int slot : {cmd::kSlotLineColour, cmd::kSlotFillColour, cmd::kSlotTextColour}) {
            auto* list = frame_->findChild<QComboBox*>(QString::number(slot));
            QVERIFY(list);
            const QFontMetrics& fm = list->fontMetrics();
            for (const char* name : {"Background", "Light Yellow"})
                QVERIFY2(fm.horizontalAdvance(name) <= NameRoom(list),
                         qPrintable(QString("%1 in list %2 (%3 pixels)")
                                        .arg(name).arg(slot).arg(NameRoom(list))));

            mapwin::MapWorkspaceOf(frame_->documents())->Tools().SetColourSlot(slot, 2);
            QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), list->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(list, &help);
            QVERIFY2(QToolTip::text().endsWith(longName), qPrintable(QToolTip::text()));
            QVERIFY(QToolTip::text().startsWith(list->toolTip()));
            QToolTip::hideText();
            mapwin::MapWorkspaceOf(frame_->documents())->Tools().SetColourSlot(slot, 0);
        }
    }

    // The colour lists show the active map's colours: another map made active, or a colour of
    // the map renamed, repaints the boxes and refills an open list at once.
    void colourListsFollowTheActiveMapAndItsPalette() {
        auto* list = frame_->findChild<QComboBox*>(QString::number(cmd::kSlotLineColour));
        QVERIFY(list);
        struct Paints : QObject {
            int count = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) ++count;
                return false;
            }
        } paints;
        list->installEventFilter(&paints);
        frame_->idleStep();
        QTest::qWait(20);
        paints.count = 0;
        shell::DocumentRecord* first = frame_->documents().ActiveDocument();
        auto image = map::MapImage::Create(60, 40);
        image->Palette().SetRgb(0, "Sea", 0, 0, 200);
        QVERIFY(frame_->documents().NewDocument(
            shell::kDocTypeMap, std::make_unique<mapwin::MapDocument>(std::move(image))));
        frame_->idleStep();
        QTRY_VERIFY(paints.count > 0);
        auto* workspace = mapwin::MapWorkspaceOf(frame_->documents());
        map::MapImage* target = workspace->Canvas().TargetImage();
        QVERIFY(target && target != &first->contentAs<mapwin::MapDocument>()->Image());
        // A rename while the list is open.
        list->showPopup();
        QVERIFY(list->findText("Sea") >= 0);
        paints.count = 0;
        target->Palette().SetRgb(0, "Deep sea", 0, 0, 120);
        map::PaletteChanged::Broadcast(target->Palette(), 0, map::kPaletteReload | map::kPaletteColours);
        QCOMPARE(list->findText("Sea"), -1);
        QVERIFY(list->findText("Deep sea") >= 0);
        QTRY_VERIFY(paints.count > 0);
        list->hidePopup();
        // Back to the first map: its colours again.
        paints.count = 0;
        frame_->documents().ActivateDocument(first);
        frame_->idleStep();
        QTRY_VERIFY(paints.count > 0);
        list->showPopup();
        QVERIFY(list->findText("Light Yellow") >= 0);
        list->hidePopup();
        list->removeEventFilter(&paints);
    }

    // At the frame's default width on a 1280 pixel screen (four fifths of it) every list of the
    // bars stands in its bar, none in the overflow.
    void everyListFitsAtTheDefaultWidth() {
        const QSize before = frame_->size();
        frame_->resize(1024, 819);
        QTest::qWait(50);
        for (int slot : {cmd::kSlotLineStyle, cmd::kSlotFillPattern, cmd::kSlotLineColour, cmd::kSlotFillColour,
                         cmd::kSlotTextColour}) {
            auto* list = frame_->findChild<QComboBox*>(QString::number(slot));
            QVERIFY(list);
            auto* bar = qobject_cast<QToolBar*>(list->parentWidget());
            QVERIFY(bar);
            QTRY_VERIFY2(list->isVisible(), qPrintable(QString::number(slot)));
            QVERIFY(bar->rect().contains(list->geometry()));
            QVERIFY(list->mapTo(frame_, QPoint(list->width(), 0)).x() <= frame_->width());
        }
        frame_->resize(before);
    }
};

QTEST_MAIN(BarControlsTest)
#include "bar_controls_qtest.moc"
