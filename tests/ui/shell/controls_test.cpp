// The number and latitude/longitude edits, the spin control and the three format dialogs.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "common/display_format.h"
#include "common/settings.h"
#include "data/data_defaults.h"
#include "ui/shell/dialog_ids.h"
#include "ui/shell/format_dialogs.h"
#include "ui/shell/format_edits.h"
#include "ui/shell/spin_control.h"
#include "support/frame_fixture.h"
#include "support/screenshot.h"

using namespace orva::shell;
using namespace orva::common;

// Drives the edits, the spin control and the dialogs with simulated keys and mouse clicks, then
// compares the texts, return values and formats that result. Qt Test calls initTestCase first,
// which builds the one fixture shared by the class. The test functions build their own widgets as
// locals, so no control passes its state on to the next test. The dialog tests reach their
// controls by numeric resource id through control(), click a choice and read the effect back from
// the sample text or from format().
class ControlsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<orva::testing::FrameFixture> fx_;  // the settings file

    // The caller names the widget class as well as the id, because the same call serves edits,
    // radio buttons, check boxes and push buttons.
    template <class T>
    static T* control(QWidget* w, int id) {
        return FindControl<T>(w, id);
    }

private slots:
    void initTestCase() {
        fx_ = std::make_unique<orva::testing::FrameFixture>();
        QVERIFY(fx_->valid());
    }

    // Each row gives the flags, the keys typed and the text that must be left. A refused key
    // simply does not appear: with no flags 1.5e ends as 15, because the point and the e are
    // dropped and the digits stay.
    void characterRules_data() {
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("digits and signs pass everywhere") << 0u << "+-09" << "+-09";
        QTest::newRow("digits only drops the rest") << 0u << "1.5e" << "15";
        QTest::newRow("number") << unsigned(kFmtFixed) << "-1.5E3x" << "-1.5E3";
        // The typed d comes out as another character, so this row checks a replacement and not
        // only a filter.
        QTest::newRow("d is the degree sign") << unsigned(kFmtLatitude) << "45d30'N" << QString::fromUtf8("45°30'N");
        QTest::newRow("latitude refuses E") << unsigned(kFmtLatitude) << "45E" << "45";
        // The small letters stay small: they are accepted as typed and not turned into capitals.
        QTest::newRow("longitude takes E and W") << unsigned(kFmtLongitude) << "45e5w" << "45e5w";
        QTest::newRow("longitude refuses N") << unsigned(kFmtLongitude) << "N45" << "45";
        QTest::newRow("both hemispheres") << unsigned(kFmtLatitude | kFmtLongitude) << "nS1eW\"" << "nS1eW\"";
    }
    void characterRules() {
        QFETCH(unsigned, flags);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit edit;
        QVERIFY(AttachLatLonEdit(&edit, flags));
        edit.show();
        // The text is sent as single key events, because the rules judge each character as it is
        // typed.
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.text(), shown);
    }

    void numberEditClampsAndReformats() {
        QLineEdit edit;
        QVERIFY(AttachNumberEdit(&edit, kFmtFixed, 2));
        QCOMPARE(edit.maxLength(), 20);
        QVERIFY(SetNumberEditValue(&edit, 42));
        QCOMPARE(edit.text(), QStringLiteral("42.00"));
        // A value put in by the program must not look like something the user typed.
        QVERIFY(!edit.isModified());
        double value = 42;
        edit.setText("150");
        // 150 is above the upper limit and is clamped to 100. That differs from the 42 held in
        // value, so the call returns 1, and both the variable and the shown text take the clamped
        // number.
        QCOMPARE(GetNumberEditValue(&edit, value, 0, 100), 1);
        QCOMPARE(value, 100.0);
        QCOMPARE(edit.text(), QStringLiteral("100.00"));
        // The edit now reads 100.00 and value is already 100, so the same call reports no change
        // with 0.
        QCOMPARE(GetNumberEditValue(&edit, value, 0, 100), 0);
        // An invalid text keeps the value and shows it again.
        edit.setText("1.2.3");
        QCOMPARE(GetNumberEditValue(&edit, value, 0, 100), 0);
        QCOMPARE(edit.text(), QStringLiteral("100.00"));
        // Attaching again only changes the format.
        QVERIFY(AttachNumberEdit(&edit, kFmtScientific, 2));
        // 1234.5 is 1.2345 times 10 to the power 3. Two decimals leave 1.23, and the exponent is
        // written with three digits.
        QVERIFY(SetNumberEditValue(&edit, 1234.5));
        QCOMPARE(edit.text(), QStringLiteral("1.23e+003"));
    }

    // In a plain dialog, Return in a line edit presses the default button. The dialog here has
    // such a button wired to accept, so the zero count of accepted shows that the attached edit
    // kept the key and reported enterPressed instead.
    void numberEditEnterGoesToTheDialog() {
        QDialog dialog;
        auto* edit = new QLineEdit(&dialog);
        auto* ok = new QPushButton("OK", &dialog);
        ok->setDefault(true);
        AttachNumberEdit(edit, kFmtFixed, 0);
        // The spy listens to the object that belongs to the edit, so the edit has to be attached
        // first.
        QSignalSpy enter(FormatEditOf(edit), &FormatEdit::enterPressed);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        dialog.show();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(enter.count(), 1);
        QCOMPARE(accepted.count(), 0);
    }

    // applyStep returns true when the number moved, and false at a limit or when the text is no
    // number. The control takes its value from the buddy's text at each step, so a test can set
    // the starting point with setText.
    void spinStepsAndStops() {
        QWidget host;
        auto* buddy = new QLineEdit("3", &host);
        auto* spin = new SpinControl(buddy, &host);
        // With a height of 22 the halves meet at y = 11: the clicks below at y = 3 and y = 19 fall
        // clearly into the upper and the lower one.
        spin->resize(16, 22);
        host.show();
        // Down from 3 with a step of 5 stops at 0.
        QVERIFY(spin->applyStep(-5));
        QCOMPARE(buddy->text(), QStringLiteral("0"));
        buddy->setText("-2");
        // Zero stops a step from either side: -2 plus 5 would be 3, but the step ends on 0.
        QVERIFY(spin->applyStep(5));
        QCOMPARE(buddy->text(), QStringLiteral("0"));
        // The limits.
        buddy->setText("32766");
        // 32766 plus 10 would pass the limit, so the step is cut short at 32767 and still counts
        // as a move. The next one starts on the limit and is refused.
        QVERIFY(spin->applyStep(10));
        QCOMPARE(buddy->text(), QStringLiteral("32767"));
        QVERIFY(!spin->applyStep(1));
        buddy->setText("-32767");
        QVERIFY(!spin->applyStep(-1));
        buddy->setText("twelve");
        QVERIFY(!spin->applyStep(1));
        // A click on the upper half steps up once; on the lower half down.
        buddy->setText("7");
        QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(8, 3));
        QCOMPARE(buddy->text(), QStringLiteral("8"));
        QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(8, 19));
        QCOMPARE(buddy->text(), QStringLiteral("7"));
    }

    void spinRepeatsFasterWhileHeld() {
        QWidget host;
        auto* buddy = new QLineEdit("0", &host);
        auto* spin = new SpinControl(buddy, &host);
        spin->resize(16, 22);
        host.show();
        // The press itself makes the first step, before any repeat, so the text is 1 straight
        // away.
        QTest::mousePress(spin, Qt::LeftButton, {}, QPoint(8, 3));
        QCOMPARE(buddy->text(), QStringLiteral("1"));
        // After 500 ms and five repeats of 100 ms the step is 5, after ten it is 10.
        QTRY_COMPARE_WITH_TIMEOUT(spin->currentStep(), 5, 3000);
        // The button stays down during both waits. They run the event loop, which the repeats
        // need, and 3000 ms leaves a slow machine ample time.
        QTRY_COMPARE_WITH_TIMEOUT(spin->currentStep(), 10, 3000);
        QTest::mouseRelease(spin, Qt::LeftButton, {}, QPoint(8, 3));
        // A step of 0 means that nothing is being repeated.
        QCOMPARE(spin->currentStep(), 0);
        // 1 + five steps of 1 + five of 5 and then steps of 10.
        const int v = buddy->text().toInt();
        // How many steps of 10 fit in depends on timing, so only the pattern is checked: 31, 41,
        // 51 and so on.
        QVERIFY2(v >= 1 + 5 + 25 && (v - 31) % 10 == 0, qPrintable(buddy->text()));
    }

    void latLonSamplesFollowTheChoices() {
        LatLonFormat f;  // decimal degrees, west negative, 2 decimals
        LatLonFormatWindow d(nullptr, f);
        auto* lat = control<QLineEdit>(&d, 12379);
        auto* lon = control<QLineEdit>(&d, 12380);
        // The samples are 43°46'28" and 79°29'55". 46/60 + 28/3600 is 0.7744, shown as 43.77;
        // 29/60 + 55/3600 is 0.4986, which rounds to 79.50 and gets the minus of a western
        // longitude.
        QCOMPARE(lat->text(), QString::fromUtf8("43.77°"));
        QCOMPARE(lon->text(), QString::fromUtf8("-79.50°"));
        QCOMPARE(lat->maxLength(), 19);
        control<QRadioButton>(&d, 12369)->click();  // degrees, minutes, seconds
        control<QRadioButton>(&d, 12372)->click();  // letter last
        QCOMPARE(lat->text(), QString::fromUtf8("43°46'28.00\"N"));
        QCOMPARE(lon->text(), QString::fromUtf8("79°29'55.00\"W"));
        control<QRadioButton>(&d, 12374)->click();  // west positive
        control<QRadioButton>(&d, 12370)->click();  // decimal degrees
        control<QRadioButton>(&d, 12375)->click();  // no decimals
        // 79.4986 without decimals gives 79. Rounding the 79.50 shown earlier would have given 80,
        // so the text must come from the sample itself.
        QCOMPARE(lon->text(), QString::fromUtf8("79°"));
        QCOMPARE(d.format().style, 1);
        QCOMPARE(d.format().hemisphere, 3);
        QCOMPARE(d.format().precision, 0);
        if (orva::testing::ScreenshotsWanted()) {
            control<QRadioButton>(&d, 12369)->click();
            control<QRadioButton>(&d, 12372)->click();
            control<QRadioButton>(&d, 12376)->click();
            d.adjustSize();
            orva::testing::SaveScreenshot(&d, "latlon_format.png");
        }
    }

    void latLonSampleIsCheckedOnEnter() {
        LatLonFormatWindow d(nullptr, LatLonFormat{});
        d.show();
        auto* lat = control<QLineEdit>(&d, 12379);
        auto* ok = control<QPushButton>(&d, 1);
        QSignalSpy accepted(&d, &QDialog::accepted);
        lat->setFocus();
        lat->selectAll();
        // The s marks a southern latitude, so 12.5s is read as -12.5. It is shown again as -12.50°
        // because the format in use marks the hemisphere by sign.
        QTest::keyClicks(lat, "12.5s");
        // OK stays off while the typed text has not been read; Return reads it and turns OK on
        // again.
        QVERIFY(!ok->isEnabled());
        QTest::keyClick(lat, Qt::Key_Return);
        QCOMPARE(accepted.count(), 0);  // the text is checked, the dialog stays
        QCOMPARE(d.latitudeSample(), -12.5);
        QCOMPARE(lat->text(), QString::fromUtf8("-12.50°"));
        QVERIFY(ok->isEnabled());
        // A text that cannot be read keeps the old sample.
        lat->selectAll();
        // 95 is a number, but a latitude ends at 90 degrees, so it is refused.
        QTest::keyClicks(lat, "95");
        QTest::keyClick(lat, Qt::Key_Return);
        QCOMPARE(d.latitudeSample(), -12.5);
        QCOMPARE(lat->text(), QString::fromUtf8("-12.50°"));
    }

    void numberSampleFollowsTheChoices() {
        NumberFormatWindow d(nullptr, NumberFormat{});
        QCOMPARE(d.sample(), QStringLiteral("1234.57"));
        // Notation and decimals are separate choices: this click changes to the exponent form and
        // keeps the two decimals; the next one then asks for six.
        control<QRadioButton>(&d, 12385)->click();
        QCOMPARE(d.sample(), QStringLiteral("1.23e+003"));
        control<QRadioButton>(&d, 12389)->click();
        QCOMPARE(d.sample(), QStringLiteral("1.234568e+003"));
        control<QRadioButton>(&d, 12384)->click();
        control<QRadioButton>(&d, 12386)->click();
        QCOMPARE(d.sample(), QStringLiteral("1235"));
        QCOMPARE(d.format().notation, 1);
        QCOMPARE(d.format().decimals, 0);
        d.adjustSize();
        orva::testing::SaveScreenshot(&d, "number_format.png");
    }

    void columnWidthIsClamped() {
        ColumnFormatWindow d(nullptr, ColumnFormat{});
        d.show();
        orva::testing::SaveScreenshot(&d, "column_format.png");
        // Focus changes take effect only in an active window, and the width is read when its box
        // loses the focus.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        auto* width = control<QLineEdit>(&d, 12403);
        QCOMPARE(width->text(), QStringLiteral("12.00"));
        QCOMPARE(width->maxLength(), 7);
        width->setFocus();
        width->selectAll();
        QTest::keyClicks(width, "99");
        control<QRadioButton>(&d, 12400)->setFocus();  // leaving the box reads it
        QCOMPARE(d.format().width, 64.0);
        QCOMPARE(width->text(), QStringLiteral("64.00"));
        // Moving the focus to the radio button did not choose it: the alignment changes only with
        // the click below.
        QCOMPARE(d.format().alignment, 3);
        control<QRadioButton>(&d, 12400)->click();
        QCOMPARE(d.format().alignment, 1);
    }

    // The box asks for the default; the document kind that keeps defaults stores it.
    void defaultBoxAsksForTheDefault() {
        for (bool ticked : {true, false}) {
            NumberFormat f;
            // The dialog call blocks until the dialog closes, so the clicks are queued beforehand
            // and run in its event loop.
            QTimer::singleShot(0, [this, ticked] {
                auto* d = QApplication::activeModalWidget();
                QVERIFY(d != nullptr);
                control<QRadioButton>(d, 12385)->click();
                control<QCheckBox>(d, 12391)->setChecked(ticked);
                control<QPushButton>(d, 1)->click();
            });
            // Starts as the opposite of the expected answer, so the check passes only if the
            // dialog writes it.
            bool makeDefault = !ticked;
            QVERIFY(NumberFormatDialog(nullptr, f, &makeDefault));
            QCOMPARE(f.notation, 2);
            QCOMPARE(makeDefault, ticked);
        }
    }
};

QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
