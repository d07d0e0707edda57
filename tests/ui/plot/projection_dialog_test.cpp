// The Set Map Projection dialog driven as a user would: choices, defaults, refused values, OK.

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <cmath>

#include "projection/projection_refusal.h"
#include "ui/plot/projection_dialog.h"
#include "ui/shell/dialog_ids.h"
#include "map/map_image.h"
#include "support/frame_fixture.h"

using namespace orva;
using orva::geo::ui::ProjectionDialog;

// The tests build a map image and a ProjectionDialog on it, work the controls as a user would,
// then check the form's parameters, the visible fields or the projection left on the map. Choose
// and Type stand for the user's hand, and d.accept() for the OK button. The map is declared before
// the dialog that refers to it, so it is destroyed after it. One fixture serves the whole class
// and keeps the messages shown in `asked`, so a test that counts them has to clear the list first.
class ProjectionDialogTest : public QObject {
    Q_OBJECT
    orva::testing::FrameFixture fx_;  // a settings file of its own

    // Ids are passed as text so that a data row can carry one in a string column. In these tests
    // 1079 is the central meridian, 1075 the top, 1078 the bottom, 1076 the true latitude and 1077
    // the second true latitude.
    static QLineEdit* Edit(QDialog& d, const char* id) { return shell::FindControl<QLineEdit>(&d, QByteArray(id).toInt()); }
    static QComboBox* Choice(QDialog& d) { return shell::FindControl<QComboBox>(&d, 1080); }
    // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the user,
    // so the helper emits it itself. The text must match an item exactly: findText gives -1
    // otherwise, and that would clear the choice.
    static void Choose(QDialog& d, const QString& text) {
        QComboBox* c = Choice(d);
        c->setCurrentIndex(c->findText(text));
        emit c->activated(c->currentIndex());
    }
    // Selecting the old text first makes the typed characters replace it instead of being added to
    // it. Return then commits the value, so the form can be read straight after the call.
    static void Type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }

private slots:
    void initTestCase() { QVERIFY(fx_.valid()); }

    // The caption with the map's name fits the title bar: its text in a bold title font and
    // room for the icon and three buttons.
    void theCaptionIsWhole() {
        auto map = map::MapImage::Create(1000, 500);
        ProjectionDialog d(*map, "stations-of-the-north-atlantic.o3m", nullptr);
        d.show();
        QFont bold = d.font();
        bold.setBold(true);
        const int text = QFontMetrics(bold).horizontalAdvance(d.windowTitle());
        QVERIFY2(d.width() >= text + 100, qPrintable(QString("%1 for %2").arg(d.width()).arg(text)));
        // The minimum is checked as well as the present width, so that the user cannot narrow the
        // dialog until the caption is cut.
        QVERIFY(d.minimumWidth() >= text + 100);
    }

    void choicesInOrderAndNoEditsWithoutProjection() {
        auto map = map::MapImage::Create(360, 180);
        ProjectionDialog d(*map, "World", nullptr);
        // isVisible is false for a child of a window that is not shown, so without this call the
        // visibility checks below would pass whatever the dialog did.
        d.show();
        QCOMPARE(d.windowTitle(), QString("Set Map Projection [World]"));
        QStringList texts;
        for (int i = 0; i < Choice(d)->count(); ++i) texts << Choice(d)->itemText(i);
        QCOMPARE(texts, (QStringList{"No Projection", "North Polar", "North Lambert", "Mercator",
                                     "Equirectangular", "South Lambert", "South Polar"}));
        QCOMPARE(Choice(d)->currentIndex(), 0);
        QVERIFY(!Edit(d, "1079")->isVisible());
        QVERIFY(!Edit(d, "1075")->isVisible());
    }

    // The columns say whether the true latitude and the second true latitude are shown. A polar
    // choice needs neither, Lambert both, Mercator and Equirectangular the first alone; the
    // meridian, top and bottom are expected in every row.
    void visibilityByGeometry_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("trueShown");
        QTest::addColumn<bool>("secondShown");
        QTest::newRow("polar") << "North Polar" << false << false;
        QTest::newRow("lambert") << "South Lambert" << true << true;
        QTest::newRow("mercator") << "Mercator" << true << false;
        QTest::newRow("equirectangular") << "Equirectangular" << true << false;
    }
    void visibilityByGeometry() {
        QFETCH(QString, choice);
        QFETCH(bool, trueShown);
        QFETCH(bool, secondShown);
        auto map = map::MapImage::Create(200, 200);
        ProjectionDialog d(*map, "M", nullptr);
        d.show();
        Choose(d, choice);
        QVERIFY(Edit(d, "1079")->isVisible());
        QVERIFY(Edit(d, "1075")->isVisible());
        QVERIFY(Edit(d, "1078")->isVisible());
        QCOMPARE(Edit(d, "1076")->isVisible(), trueShown);
        QCOMPARE(Edit(d, "1077")->isVisible(), secondShown);
    }

    // Going from a choice with more rows to one with fewer leaves no empty band above the
    // buttons: the dialog is the height of what it shows.
    void theDialogShrinksToTheChoice() {
        auto map = map::MapImage::Create(360, 180);
        ProjectionDialog d(*map, "M", nullptr);
        d.show();
        // The order matters: it starts from the choice with most rows and no step adds a latitude
        // field, from five fields with South Lambert to four, three and none. A dialog that failed
        // to shrink would keep the height of an earlier choice.
        for (const char* choice : {"South Lambert", "Mercator", "Equirectangular", "North Polar",
                                      "No Projection"}) {
            Choose(d, choice);
            // The layout may settle through posted events, so they are run before the height is
            // read.
            QCoreApplication::processEvents();
            QVERIFY2(d.height() <= d.sizeHint().height(),
                     qPrintable(QString("%1: %2 for %3").arg(choice).arg(d.height()).arg(d.sizeHint().height())));
        }
    }

    void switchingAppliesDefaultsOnlyOutsideTheRange() {
        auto map = map::MapImage::Create(360, 180);
        ProjectionDialog d(*map, "M", nullptr);
        d.show();
        Choose(d, "Equirectangular");
        QCOMPARE(d.form().params().top, 90.0);
        QCOMPARE(d.form().params().bottom, -90.0);
        QCOMPARE(d.form().params().trueLat, 0.0);
        Type(Edit(d, "1076"), "45");
        QCOMPARE(d.form().params().trueLat, 45.0);
        // The top of 90 and bottom of -90 left by Equirectangular lie outside Mercator's -80..80,
        // so they become 80 and -80, while the typed 45 stays.
        Choose(d, "Mercator");
        QCOMPARE(d.form().params().top, 80.0);
        QCOMPARE(d.form().params().bottom, -80.0);
        QCOMPARE(d.form().params().trueLat, 45.0);  // inside -80..80: kept
        // Neither the top of 80 nor the true latitude of 45 can serve in the south, so both become
        // -10, and the second true latitude becomes -80.
        Choose(d, "South Lambert");
        QCOMPARE(d.form().params().top, -10.0);
        QCOMPARE(d.form().params().trueLat, -10.0);
        QCOMPARE(d.form().params().trueLat2, -80.0);
    }

    void aValueOutsideTheRangeIsRefused() {
        auto map = map::MapImage::Create(360, 180);
        ProjectionDialog d(*map, "M", nullptr);
        d.show();
        Choose(d, "Mercator");
        // 85 is above Mercator's limit of 80. The parameter must stay as it was and the field must
        // go back to showing it, so that the text never disagrees with the form.
        Type(Edit(d, "1075"), "85");
        QCOMPARE(d.form().params().top, 80.0);
        QCOMPARE(Edit(d, "1075")->text(), QString::fromUtf8("80.00°"));
        // 181 is one degree past the last meridian and leaves the 0 in place. The -100 typed next
        // is accepted, which shows that a refusal does not block the field.
        Type(Edit(d, "1079"), "181");
        QCOMPARE(d.form().params().centralMeridian, 0.0);
        Type(Edit(d, "1079"), "-100");
        QCOMPARE(d.form().params().centralMeridian, -100.0);
    }

    // At 350 x 180, pole to pole is about one degree a row, so the 350 columns span about 350
    // degrees and stay under the full 360.
    void okAttachesAndTheNextMapIsOfferedTheSameParameters() {
        // Not quite 2:1, so that 180 degrees of latitude span less than a whole turn.
        auto map = map::MapImage::Create(350, 180);
        // Declared outside the inner block because both dialogs use it through a pointer: the
        // first leaves its parameters here and the second starts from them.
        geo::ProjectionParams remembered;
        {
            ProjectionDialog d(*map, "M", nullptr, &remembered);
            d.show();
            Choose(d, "Equirectangular");
            Type(Edit(d, "1079"), "10");
            d.accept();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        // The first dialog is already destroyed here, so the projection must belong to the map and
        // not depend on the dialog.
        QVERIFY(map->GetProjection());
        geo::ProjectionParams p;
        QVERIFY(geo::ProjectionGetParams(*map->GetProjection(), p));
        QCOMPARE(p.geometry, int16_t(geo::PROJ_EQUIRECTANGULAR));
        QCOMPARE(p.centralMeridian, 10.0);
        // The width was never typed; it has to come from the map image.
        QCOMPARE(p.width, int16_t(350));

        auto other = map::MapImage::Create(100, 50);
        ProjectionDialog d(*other, "Other", nullptr, &remembered);
        // This map has no projection of its own, so the choice and the meridian of 10 can come
        // only from `remembered`.
        QCOMPARE(Choice(d)->currentText(), QString("Equirectangular"));
        QCOMPARE(d.form().params().centralMeridian, 10.0);
    }

    void refusedParametersKeepTheDialogOpen() {
        auto map = map::MapImage::Create(300, 300);
        ProjectionDialog d(*map, "M", nullptr);
        d.show();
        Choose(d, "North Lambert");  // true latitudes 0 stay outside 10..80
        d.accept();
        QVERIFY(d.isVisible());
        QVERIFY(!map->GetProjection());
        // 30 and 60 both lie inside 10..80. They are typed into the same dialog, so a refused OK
        // must leave it fit for another try.
        Type(Edit(d, "1076"), "30");
        Type(Edit(d, "1077"), "60");
        d.accept();
        QVERIFY(!d.isVisible());
        QVERIFY(map->GetProjection());
    }

    // A refused OK says which rule the values break and what would pass, and puts the caret
    // on the value to change; the fix it proposes is then accepted.
    void aRefusalSaysWhyAndPutsTheCaretOnTheField_data() {
        // A row gives a map size and a choice whose first OK is refused, the id of the field at
        // fault and a value that cures it. In the width row a bottom of -89.9 leaves 179.9 degrees
        // over 500 rows, so 1000 columns span about 359.8 degrees, just under a turn.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("fix");
        // 1000 x 500 from pole to pole would wrap past a whole turn: the bottom moves up.
        QTest::newRow("width") << 1000 << 500 << "Equirectangular" << "1078" << "-89.9";
        QTest::newRow("lambert true") << 300 << 300 << "North Lambert" << "1076" << "30";
    }
    void aRefusalSaysWhyAndPutsTheCaretOnTheField() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, choice);
        QFETCH(QString, field);
        QFETCH(QString, fix);
        auto map = map::MapImage::Create(width, height);
        ProjectionDialog d(*map, "M", nullptr);
        d.show();
        Choose(d, choice);
        // An earlier test also has an OK refused and the fixture is shared, so old messages are
        // dropped before the count below.
        fx_.asked.clear();
        d.accept();
        QVERIFY(d.isVisible());
        QVERIFY(!map->GetProjection());
        QCOMPARE(fx_.asked.size(), 1);
        const QString reason = fx_.asked.first().second;
        // The reason names a value that would pass.
        QVERIFY2(reason.contains(QRegularExpression("[0-9]")), qPrintable(reason));
        QLineEdit* e = Edit(d, field.toLatin1().constData());
        // QWidget::focusWidget gives the dialog's own focus child even when the window is not
        // active, so the check does not depend on the window manager.
        QCOMPARE(d.focusWidget(), e);
        Type(e, fix);
        // North Lambert has a second true latitude that still stands at 0, outside 10..80, so the
        // proposed fix passes only once this one is set too.
        if (choice == "North Lambert") Type(Edit(d, "1077"), "60");
        fx_.asked.clear();
        d.accept();
        QVERIFY2(map->GetProjection(), qPrintable(reason));
        QVERIFY(fx_.asked.isEmpty());
    }

    // True shapes sets the conformal true latitude, follows top and bottom, and gives way to
    // a typed true latitude.
    void trueShapesFollowsTopAndBottomUntilATrueLatitudeIsTyped() {
        auto map = map::MapImage::Create(1600, 1000);
        ProjectionDialog d(*map, "M", nullptr);
        d.show();
        Choose(d, "Equirectangular");
        auto* button = d.findChild<QPushButton*>("trueShapesButton");
        QVERIFY(button);
        QVERIFY(!button->isVisible());
        Choose(d, "Mercator");
        QVERIFY(button->isVisible());
        // The ratio of the two spans is the cosine of the latitude sought: 160 degrees is 2.7925
        // radians, and 2.7925 / 4.8724 = 0.5731, the cosine of 55.03 degrees.
        QTest::mouseClick(button, Qt::LeftButton);
        // Top 80, bottom -80: 160 degrees over M(80) - M(-80) = 2 x 2.4362 radians.
        QVERIFY(std::abs(d.form().params().trueLat - 55.03) < 0.01);
        QVERIFY(Edit(d, "1076")->text().startsWith("55.0"));
        Type(Edit(d, "1078"), "0");
        // The expected value comes from the library function and not from a literal, which allows
        // an exact comparison. It is dereferenced, so the function must have an answer for 80 and
        // 0.
        const double kept = *geo::MercatorConformalTrueLatitude(80, 0);
        QCOMPARE(d.form().params().trueLat, kept);
        QVERIFY(kept > 0 && kept < 80);
        // Typing a true latitude ends the link made by the button, so the new top of 70 must leave
        // the 10 alone.
        Type(Edit(d, "1076"), "10");
        Type(Edit(d, "1075"), "70");
        QCOMPARE(d.form().params().trueLat, 10.0);
    }

    void noProjectionRemovesTheProjection() {
        auto map = map::MapImage::Create(360, 180);
        auto proj = geo::ProjectionCreate(
            geo::MakeProjectionParams(geo::PROJ_MERCATOR, 360, 180, 0, 70, -70, 0));
        QVERIFY(proj);
        QVERIFY(map->AttachProjection(*proj));
        ProjectionDialog d(*map, "M", nullptr);
        // With a projection already on the map, the dialog starts from that one: the top is its
        // 70, not Mercator's default of 80.
        QCOMPARE(Choice(d)->currentText(), QString("Mercator"));
        QCOMPARE(d.form().params().top, 70.0);
        d.show();
        Choose(d, "No Projection");
        // OK with No Projection is a real change, not a cancel: it takes the attached projection
        // off the map.
        d.accept();
        QVERIFY(!map->GetProjection());
    }
};

// QTEST_MAIN supplies main and the application object. The moc include below it is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ProjectionDialogTest)
#include "projection_dialog_test.moc"
