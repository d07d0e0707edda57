// Dialog 7343 driven by its controls: the initial radios for each stored format, the custom
// characters, the OK rule and the preview in the chosen character set.

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QScreen>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "ui/data/text_format_dialog.h"
#include "support/controls.h"
#include "support/frame_fixture.h"
#include "ui/shell/dialog_ids.h"

using namespace orva::data;
using namespace orva::data::ui;
using orva::testing::Control;

// Builds the text format dialog on a path and a TextFormat, works its child controls by numeric id
// or object name, and checks what comes back through format(), the preview pane, the name report
// and the number field proposal. The dialogs are never run modally, so each test goes on reading
// and changing controls between checks. One fixture serves the whole run, and the files the tests
// write share its folder, so each needs a name of its own.
class TextFormatDialogTest : public QObject {
    Q_OBJECT
    orva::testing::FrameFixture fx_;  // a settings file of its own, and the files read

    // Ends the whole run on failure, because QVERIFY returns without a value and cannot be used in
    // a function that returns a string. The file closes when it goes out of scope, so its bytes
    // are flushed before a dialog reads them.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile file(fx_.path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(name));
        return file.fileName();
    }

private slots:
    void initTestCase() { QVERIFY(fx_.valid()); }
    // The first two columns are character codes, the next two the ids of the radios that must be
    // checked for them.
    void initialRadiosFollowTheFormat_data() {
        QTest::addColumn<int>("delimiter");
        QTest::addColumn<int>("qualifier");
        QTest::addColumn<int>("delimiterRadio");
        QTest::addColumn<int>("qualifierRadio");
        QTest::addColumn<QString>("customDelimiter");
        QTest::newRow("comma quote") << 44 << 34 << 12418 << 12423 << "";
        QTest::newRow("tab single") << 9 << 39 << 12419 << 12424 << "";
        QTest::newRow("space none") << 32 << 0 << 12420 << 12425 << "";
        // 59 is a semicolon and 126 a tilde. Neither has a radio of its own, so both select the
        // custom ones, and the delimiter also appears in its edit.
        QTest::newRow("semicolon custom") << 59 << 126 << 12421 << 12426 << ";";
        // Control characters cannot be shown in the custom edits: delimiter 7 falls back to the
        // comma, qualifier 5 to none, and the custom edit stays empty.
        QTest::newRow("unprintable is comma") << 7 << 5 << 12418 << 12425 << "";
    }
    void initialRadiosFollowTheFormat() {
        QFETCH(int, delimiter);
        QFETCH(int, qualifier);
        QFETCH(int, delimiterRadio);
        QFETCH(int, qualifierRadio);
        QFETCH(QString, customDelimiter);
        TextFormat f;
        f.delimiter = delimiter;
        f.qualifier = qualifier;
        TextFormatDialog d("x.csv", f, true);
        QVERIFY(Control<QRadioButton>(d, delimiterRadio)->isChecked());
        QVERIFY(Control<QRadioButton>(d, qualifierRadio)->isChecked());
        QCOMPARE(Control<QLineEdit>(d, 12422)->text(), customDelimiter);
        QCOMPARE(d.windowTitle(), QString("Delimited Text File Format [x.csv]"));
    }

    void controlsMakeTheFormat() {
        TextFormat f;
        TextFormatDialog d("data.txt", f, true);
        Control<QCheckBox>(d, 12416)->setChecked(false);
        Control<QComboBox>(d, 12417)->setCurrentIndex(1);
        // click() also emits clicked, which setChecked() would not.
        Control<QRadioButton>(d, 12421)->click();
        QVERIFY(!Control<QPushButton>(d, 1)->isEnabled());  // no custom character yet
        QTest::keyClicks(Control<QLineEdit>(d, 12422), ";");
        QVERIFY(Control<QPushButton>(d, 1)->isEnabled());
        Control<QRadioButton>(d, 12424)->click();
        const TextFormat got = d.format();
        QCOMPARE(got.namesFlag, 0);
        QCOMPARE(got.charSet, int(kCharSetAnsi));
        QCOMPARE(got.delimiter, int(';'));
        QCOMPARE(got.qualifier, 39);
        // The qualifier may not equal the delimiter.
        Control<QRadioButton>(d, 12426)->click();
        // Both custom edits now hold code 59, so OK goes off although each is filled in.
        QTest::keyClicks(Control<QLineEdit>(d, 12427), ";");
        QVERIFY(!Control<QPushButton>(d, 1)->isEnabled());
        // setText replaces the semicolon, where typed keys would go in beside it.
        Control<QLineEdit>(d, 12427)->setText("|");
        QVERIFY(Control<QPushButton>(d, 1)->isEnabled());
    }

    void previewShowsTheFileInTheChosenCharacterSet() {
        const QString path = fx_.path("pc8.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The escape \x81 ends at the n, which is no hex digit. A letter from a to f there would
        // be taken into the number.
        file.write("NAME,T\r\nM\x81nchen,5\r\n");  // 0x81 is "ü" in PC-8
        // Closing flushes the buffered bytes, which the dialog could otherwise miss when it reads
        // the file.
        file.close();
        TextFormat f;
        f.charSet = kCharSetPc8;
        TextFormatDialog d(path, f, true);
        auto* pane = Control<QPlainTextEdit>(d, 12429);
        // A child of a hidden window never counts as visible, so without show() the next check
        // would pass whatever the pane's state.
        d.show();
        QVERIFY(!pane->isVisible());
        QTest::mouseClick(Control<QPushButton>(d, 12428), Qt::LeftButton);
        QVERIFY(pane->isVisible());
        QVERIFY(!Control<QPushButton>(d, 12428)->isEnabled());
        QVERIFY(pane->toPlainText().contains(QString::fromUtf8("M\xC3\xBCnchen")));
        // The pane decodes the file again as soon as the set changes, with no second press of the
        // button, which is disabled by now.
        Control<QComboBox>(d, 12417)->setCurrentIndex(1);  // ANSI: 0x81 is no letter there
        QVERIFY(!pane->toPlainText().contains(QString::fromUtf8("M\xC3\xBCnchen")));
    }

    void previewNamesTheReplacedFieldNames() {
        const QString path = fx_.path("names.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The empty first line is passed over and the second gives the names. The number in a
        // replacement is the column's position: the first name becomes FIELD_1, Cities stays, and
        // cities, equal but for case, becomes FIELD_3.
        file.write("\r\nContact Phone Number,Cities,cities\r\n1,2,3\r\n");
        file.close();
        TextFormatDialog d(path, TextFormat{1, kCharSetAnsi, 44, 34}, true);
        d.show();
        d.showPreview();
        auto* report = d.findChild<QLabel*>("nameReport");
        QVERIFY(report->isVisible());
        QVERIFY2(report->text().contains("Contact Phone Number"), qPrintable(report->text()));
        QVERIFY(report->text().contains("FIELD_1"));
        QVERIFY(report->text().contains("FIELD_3"));  // the duplicate
        QVERIFY(!report->text().contains("FIELD_2"));
        Control<QCheckBox>(d, 12416)->setChecked(false);  // no names line: nothing to report
        QVERIFY(!report->isVisible());
    }

    // However long the file's lines and names, the pane shows at most a screen's width of each
    // line and the dialog, with its buttons, stays on the screen.
    void previewOfLongLinesStaysOnTheScreen() {
        // With no comma in it the line is a single field name, which the report must mention
        // without growing wider than the screen.
        QByteArray bytes = QByteArray(1200, 'N') + "\r\n";  // one name far too long
        // Sixty records, running from a to z and round again, so the text is too tall as well as
        // too wide.
        for (int i = 0; i < 60; ++i) bytes += QByteArray(1200, char('a' + i % 26)) + "\r\n";
        const QString path = write("long.txt", bytes);
        TextFormatDialog d(path, TextFormat{1, kCharSetAnsi, 44, 34}, true);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(Control<QPushButton>(d, 12428), Qt::LeftButton);
        auto* pane = Control<QPlainTextEdit>(d, 12429);
        QVERIFY(pane->isVisible());
        const QRect screen = d.screen()->availableGeometry();
        const QStringList lines = pane->toPlainText().split('\n');
        QVERIFY(lines.size() > 1);
        QCOMPARE(lines[1], QString(d.previewColumns(), 'a'));  // cut at the screen's width
        for (const QString& line : lines) QVERIFY(line.size() <= d.previewColumns());
        QVERIFY(d.previewColumns() * QFontMetrics(pane->font()).horizontalAdvance('0') <= screen.width());
        QVERIFY2(d.width() <= screen.width(), qPrintable(QString::number(d.width())));
        QVERIFY(d.height() <= screen.height());
        auto* report = d.findChild<QLabel*>("nameReport");
        QVERIFY2(report->isVisible() && report->text().contains("NNNN"), qPrintable(report->text()));
        QVERIFY(report->width() <= screen.width());
        for (int id : {1, 2, 8}) {
            // A button's own position is relative to its parent widget, so it is mapped to the
            // dialog before the comparison.
            const QRect button(Control<QPushButton>(d, id)->mapTo(&d, QPoint(0, 0)),
                               Control<QPushButton>(d, id)->size());
            QVERIFY2(d.rect().contains(button), qPrintable(QString::number(id)));
        }
    }

    // Columns whose first values are all numbers are proposed as number fields, by name; the
    // proposal follows the punctuation until the user ticks or unticks it.
    void proposesNumberFieldsUntilTheUserDecides() {
        // DEPTH holds 1.5 and 2 and qualifies; COUNT holds 3 and x, and the x rules it out.
        const QString path = write("numbers.csv", "NAME,DEPTH,COUNT\r\nA,1.5,3\r\nB,2,x\r\n");
        {
            TextFormatDialog d(path, TextFormat{1, kCharSetAnsi, 44, 34}, true);
            d.show();
            auto* box = d.findChild<QCheckBox*>("inferTypes");
            QVERIFY(box->isVisible() && box->isChecked());
            QCOMPARE(d.proposedNumberFields(), QStringList{"DEPTH"});
            QVERIFY2(box->text().endsWith("(DEPTH)"), qPrintable(box->text()));
            Control<QRadioButton>(d, 12419)->click();  // tab: one field of text
            // The dialog itself cleared the box here, so going back to the comma ticks it again.
            QVERIFY(!box->isChecked());
            QVERIFY(d.proposedNumberFields().isEmpty());
            Control<QRadioButton>(d, 12418)->click();
            QVERIFY(box->isChecked());
            // A check box reacts only on its indicator and label, so the click goes near the left
            // edge; the middle of a wide box could miss.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
            QVERIFY(!box->isChecked());
            QVERIFY(!d.inferTypes());
            // The same trip to tab and back that restored the tick above must now leave it off.
            Control<QRadioButton>(d, 12419)->click();
            Control<QRadioButton>(d, 12418)->click();
            QVERIFY2(!box->isChecked(), "the user's untick stays");
        }
        TextFormatDialog words(write("words.csv", "NAME,TOWN\r\nA,Bern\r\n"), TextFormat{1, kCharSetAnsi, 44, 34}, true);
        QVERIFY(!words.findChild<QCheckBox*>("inferTypes")->isChecked());
    }

    // The last argument is false here, unlike in the other tests, and that keeps the preview
    // button disabled.
    void exportHasNoPreview() {
        TextFormatDialog d("out.csv", TextFormat{}, false);
        QVERIFY(!Control<QPushButton>(d, 12428)->isEnabled());
    }
};

// The generated main creates the application object before the test object, whose fixture member
// needs it.
QTEST_MAIN(TextFormatDialogTest)
#include "text_format_dialog_test.moc"
