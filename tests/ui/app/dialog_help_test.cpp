// F1 in a dialog and its Help button open the same topic of the manual, one the dialog has of
// its own (not the contents).

#include <QAbstractButton>
#include <QTest>
#include <QPointer>
#include <QScopeGuard>
#include <QTextBrowser>

#include <functional>
#include <memory>

#include "data/data_defaults.h"
#include "data/data_table.h"
#include "map/map_image.h"
#include "support/frame_fixture.h"
#include "ui/data/merge_dialog.h"
#include "ui/data/sort_keys_dialog.h"
#include "ui/data/statistics_dialog.h"
#include "ui/map/colour_source_dialog.h"
#include "ui/map/map_document.h"
#include "ui/map/map_document_type.h"
#include "ui/map/map_print_dialog.h"
#include "ui/map/map_workspace.h"
#include "ui/map/new_map_dialog.h"
#include "ui/plot/contour_dialog.h"
#include "ui/plot/geography_dialog.h"
#include "ui/plot/grid_lines_dialog.h"
#include "ui/plot/projection_dialog.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/help.h"

using namespace orva;

namespace {

// The topic the help window shows: "page#anchor"; empty when no help window is open.
QString ShownTopic() {
    // No window gives an empty string, which differs from the topic of every case, so help that
    // fails to open fails the comparison.
    QWidget* window = shell::HelpWindowIfOpen();
    if (window == nullptr) return {};
    const QUrl source = window->findChild<QTextBrowser*>("HelpBrowser")->source();
    return source.fileName() + '#' + source.fragment();
}

// Searches all descendants, so a button inside a nested button box is found too. The mnemonic mark
// is dropped before comparing: "&Help" matches. Null when the dialog has no such button.
QAbstractButton* HelpButton(QWidget* dialog) {
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->text().remove('&') == QStringLiteral("Help")) return b;
    return nullptr;
}

// `make` is a function and not a finished dialog because each row builds its own frame, which must
// exist before the dialog it owns.
struct DialogCase {
    const char* name;
    std::function<QWidget*(QWidget* owner)> make;
    QString topic;  // the page and anchor both reach
};

}  // namespace

class DialogHelpTest : public QObject {
    Q_OBJECT

private slots:
    // Rows carry an index into Cases() instead of the case itself, since an int needs no metatype
    // registration to travel through QFETCH.
    void f1AndHelpReachTheDialogsTopic_data() {
        QTest::addColumn<int>("which");
        for (int i = 0; i < int(Cases().size()); ++i) QTest::newRow(Cases()[i].name) << i;
    }

    void f1AndHelpReachTheDialogsTopic() {
        QFETCH(int, which);
        const DialogCase& c = Cases()[which];
        // Declared ahead of the dialog and its guard, so on every return the dialog is deleted
        // first and the frame that owns it goes last.
        testing::FrameFixture fixture(mapwin::RegisterMapDocuments);
        // Modeless dialogs close themselves; the pointer follows.
        QPointer<QWidget> dialog = c.make(&fixture.frame());
        QVERIFY(dialog);
        // The QVERIFY and QCOMPARE macros return from the function on failure, so deletion hangs
        // on a guard. If the dialog has already gone, the pointer is null and the delete does
        // nothing.
        const auto cleanup = qScopeGuard([&] { delete dialog.data(); });
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        QTest::keyClick(dialog.data(), Qt::Key_F1);
        const QString byKey = ShownTopic();
        // Closed before the comparison, so a mismatch does not leave the window up for the next
        // row, and the button's check does not rest on the window that F1 opened.
        if (QWidget* w = shell::HelpWindowIfOpen()) w->close();
        QCOMPARE(byKey, c.topic);
        QAbstractButton* help = HelpButton(dialog.data());
        if (help == nullptr) return;  // the colour dialog has none
        help->click();
        QCOMPARE(ShownTopic(), c.topic);
        // Not null here: the comparison above has just matched a non-empty topic, which ShownTopic
        // gives only with a window open.
        shell::HelpWindowIfOpen()->close();
    }

private:
    // The map windows' workspace of the frame a dialog is made for.
    static mapwin::MapWorkspace& Maps(QWidget* frame) {
        // The cast is unchecked: it holds because the test passes the fixture's frame as owner to
        // each `make`.
        return *mapwin::MapWorkspaceOf(static_cast<shell::AppFrame*>(frame)->documents());
    }
    // A table of two fields, one record, to sort on.
    static data::DataTable& Table() {
        // Built on first use and released from its owner, so the table lives until the process
        // ends and a dialog holding a reference to it cannot outlast it.
        static data::DataTable* table = [] {
            data::FieldList fields;
            for (const char* name : {"NAME", "COUNT"}) {
                data::FieldDef d;
                d.name = name;
                // The type follows from the first letter: "NAME" becomes a text field, "COUNT" an
                // integer one.
                d.type = *name == 'N' ? data::kText : data::kInt;
                data::setDefaultDisplayFormat(d);
                fields.add(d);
            }
            auto t = data::DataTable::createTable(fields);
            t->setText(0, 0, "a");
            return t.release();
        }();
        return *table;
    }
    // The list is static, so the references and name pointers taken from it stay valid across
    // calls. A new dialog needs only a row here: the data function picks it up by its index, and
    // the row's name labels the result.
    static const std::vector<DialogCase>& Cases() {
        // Being static, `image` and `printed` can be used in the lambdas below without a capture.
        // They are shared by all rows and are never freed.
        static map::MapImage* image = map::MapImage::Create(20, 20).release();
        // The 20 x 20 size agrees with the rectangle handed to the print dialog below, which thus
        // covers the whole map.
        static mapwin::MapDocument* printed = new mapwin::MapDocument(map::MapImage::Create(20, 20));
        static const std::vector<DialogCase> cases = {
            {"7351 Statistics", [](QWidget* o) { return new data::ui::StatisticsDialog(data::TableStatistics{}, o); },
             "data.html#13316"},
            {"7352 Sort Keys", [](QWidget* o) { return new data::ui::SortKeysDialog(Table(), o); },
             "data.html#13313"},
            {"7353 Merge", [](QWidget* o) { return new data::ui::MergeDialog(std::vector<data::ui::MergeSource>{}, o); },
             "data.html#13314"},
            {"7360 Colour Source", [](QWidget* o) { return new mapwin::ColourSourceDialog(o); },
             "maps.html#7360"},
            {"7361 Geography", [](QWidget* o) { return geo::ui::GeographyDialog::Open(o, Maps(o)); },
             "geography.html#8961"},
            {"MAPPLOT_GRIDLINES", [](QWidget* o) { return geo::ui::GridLinesDialog::Open(o, Maps(o)); },
             "geography.html#8962"},
            {"CONDLG_MAIN", [](QWidget* o) { return geo::ui::ContourDialog::Open(o, Maps(o)); },
             "contours.html#8963"},
            {"MAPDLG_NEW", [](QWidget* o) { return new mapwin::NewMapDialog(o, mapwin::NewMapEnvironment{}); },
             "maps.html#1060"},
            {"MAPDLG_PRINT", [](QWidget* o) { return new mapwin::MapPrintDialog(o, *printed, QRect(0, 0, 20, 20), QStringLiteral("Map1"), false, mapwin::ReadCurrentPrinter(), 96, 96); },
             "documents.html#4357"},
            {"MAPDLG_SETPROJECTION", [](QWidget* o) { return static_cast<QWidget*>(new geo::ui::ProjectionDialog(*image, QStringLiteral("Map1"), o)); },
             "geography.html#8967"},
        };
        return cases;
    }
};

// The macro supplies the QApplication that widgets need. As the Q_OBJECT class is defined in this
// source file, the moc output has to be included after it.
QTEST_MAIN(DialogHelpTest)
#include "dialog_help_test.moc"
