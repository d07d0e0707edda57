// The shell's small dialogs: progress, message dialogs and their growth, the help window.
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include "resources/strings.h"
#include "ui/shell/about_box.h"
#include "ui/shell/dialog_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/help.h"
#include "ui/shell/progress_dialog.h"
#include "support/frame_fixture.h"
#include "support/screenshot.h"

using namespace orva::shell;

// Checks the shell's dialogs by their visible texts, their sizes and the answers that their
// buttons give. A modal dialog holds up the test that opens it, so such a test first queues a zero
// timer. The timer's code runs inside the dialog's event loop, reads the controls by resource id
// and presses a button, and only then does the opening call return. One fixture, built in
// initTestCase and dropped in cleanupTestCase, serves the whole class and is told to show real
// message dialogs.
class DialogsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<orva::testing::FrameFixture> fx_;

    // Runs `inspect` on the message dialog once it is shown, then presses `button`.
    static void whenShown(std::function<void(QDialog*)> inspect, const char* button) {
        // Call this before opening the dialog, since the timer fires once the dialog's event loop
        // runs. The lambda copies its arguments because this function has returned by then;
        // whatever `inspect` holds by reference must live until the dialog is closed.
        QTimer::singleShot(0, [inspect, button] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(d != nullptr);
            inspect(d);
            // The button is given as its resource id in text form: "7" becomes 7.
            auto* b = FindControl<QPushButton>(d, QByteArray(button).toInt());
            QVERIFY(b != nullptr);
            b->click();
        });
    }

private slots:
    // A caption that changes later (a plotting dialog names the map it plots on) widens the
    // window with it, never past the screen.
    void aLongerCaptionWidensTheWindow() {
        QDialog d;
        d.setWindowTitle("Plot");
        KeepCaptionWhole(&d);
        d.show();
        d.resize(50, 50);  // as narrow as the short caption lets it be
        const int before = d.width();
        // A width of 50 was asked for and not granted, so the short caption already sets a lower
        // limit.
        QVERIFY(before > 50);
        QFont bold = d.font();
        bold.setBold(true);
        d.setWindowTitle("Plot Grid Lines [a map with a rather long file name.o3m]");
        // The caption is measured in bold, which runs wider than the normal face, and the window
        // must exceed even that by 100 pixels.
        const int text = QFontMetrics(bold).horizontalAdvance(d.windowTitle());
        QVERIFY(d.width() > before);
        QVERIFY(d.width() >= text + 100);
        // Four hundred wide letters ask for more than an ordinary screen offers, so here the
        // screen's limit has to win over the caption.
        d.setWindowTitle(QString(400, 'W'));
        QVERIFY(d.width() <= d.screen()->availableGeometry().width());
    }
    // Qt Test calls this before the first test, wherever it stands among the slots.
    void initTestCase() {
        fx_ = std::make_unique<orva::testing::FrameFixture>();
        QVERIFY(fx_->valid());
        fx_->showMessages();  // the message dialog itself is tested
    }
    void cleanupTestCase() { fx_.reset(); }

    void progressShowsRoundedPercentages() {
        QWidget owner;
        owner.show();
        ProgressDialog p(&owner, "Sort", "Sorting records", 3);
        QCOMPARE(FindControl<QLabel>(&p, 260)->text(), QStringLiteral("Sorting records"));
        // No step has been made yet, and the dialog is already visible without a call to show().
        QCOMPARE(p.statusText(), QStringLiteral("processing..."));
        QVERIFY(p.isVisible());
        QCOMPARE(p.windowTitle(), QStringLiteral("Sort"));
        // The shares are rounded and not cut off: 2 of 3 is 66.7 percent and reads 67.
        const char* expected[] = {"33% complete", "67% complete", "100% complete"};
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(p.step(i));
            QCOMPARE(p.statusText(), QString::fromUtf8(expected[i - 1]));
            if (i == 2) orva::testing::SaveScreenshot(&p, "progress.png");
        }
        // The same step again, or step 0, changes nothing.
        QVERIFY(p.step(3));
        // Both calls still return true, so a caller that repeats a step is not told to stop.
        QVERIFY(p.step(0));
        QCOMPARE(p.statusText(), QStringLiteral("100% complete"));
        p.setInfo("Writing");
        QCOMPARE(FindControl<QLabel>(&p, 260)->text(), QStringLiteral("Writing"));
    }

    void progressCancelIsSeenAtTheNextStep() {
        ProgressDialog p(nullptr, "Merge", "", 1000);
        QVERIFY(p.step(10));
        // The click marks the work as canceled and changes the status at once; the working code
        // learns of it from the false that its next step() returns.
        QTest::mouseClick(FindControl<QPushButton>(&p, 2), Qt::LeftButton);
        QCOMPARE(p.statusText(), QStringLiteral("Canceled"));
        QVERIFY(!p.step(11));
        // The cancel is remembered: even a much later step returns false and does not write a
        // percentage over the status.
        QVERIFY(!p.step(500));
        QCOMPARE(p.statusText(), QStringLiteral("Canceled"));
        // A new stage starts afresh.
        p.restart(4);
        // The total is now 4, so step 1 reads 25 percent, and the earlier cancel no longer makes
        // step() return false.
        QVERIFY(p.step(1));
        QCOMPARE(p.statusText(), QStringLiteral("25% complete"));
    }

    void progressOfNothingIsRefused() {
        // With a total of 0 there is no share to compute. No dialog is made, and a caller has to
        // be ready for the null result.
        QVERIFY(ProgressOpen(nullptr, "x", "y", 0) == nullptr);
        QVERIFY(ProgressOpen(nullptr, "x", "y", 2) != nullptr);
    }

    void messageDialogTextAndButtons() {
        int answer = -1;
        QString text;
        QStringList buttons;
        whenShown(
            [&](QDialog* d) {
                text = FindControl<QLabel>(d, 262)->text();
                // The children come in the order in which they were added, so the list checks the
                // order of the buttons too: Yes, No, Cancel.
                for (auto* b : d->findChildren<QPushButton*>()) buttons << QString::number(ResourceIdOf(b));
                orva::testing::SaveScreenshot(d, "save-changes.png");
            },
            "7");
        // Returns only after the queued code has pressed button 7, so text and buttons are filled
        // in by the time they are compared.
        answer = MessageDialog(nullptr, kMsgSaveChanges, 0, QStringLiteral("towns.mfd"));
        QCOMPARE(answer, kIdNo);
        QCOMPARE(text, QStringLiteral("Save changes in 'towns.mfd'?"));
        QCOMPARE(buttons, QStringList({"6", "7", "2"}));
    }

    // A button's underlined letter answers the question, with Alt or without; another letter
    // leaves it asked.
    void messageDialogLettersPressTheirButtons_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("answer");
        QTest::newRow("Y") << int(Qt::Key_Y) << int(Qt::NoModifier) << kIdYes;
        QTest::newRow("N") << int(Qt::Key_N) << int(Qt::NoModifier) << kIdNo;
        QTest::newRow("Alt+N") << int(Qt::Key_N) << int(Qt::AltModifier) << kIdNo;
        // -1 means that the key gives no answer and the question has to stay open.
        QTest::newRow("Q, no button's") << int(Qt::Key_Q) << int(Qt::NoModifier) << -1;
    }
    void messageDialogLettersPressTheirButtons() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, answer);
        bool asked = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(d != nullptr);
            d->activateWindow();
            // Keys and shortcuts work only in an active window, so the key is held back until the
            // dialog is one.
            QVERIFY(QTest::qWaitForWindowActive(d));
            // When no control has the focus, the key goes to the dialog itself.
            QWidget* focus = d->focusWidget() ? d->focusWidget() : d;
            QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            // A button's shortcut clicks it a moment later.
            asked = !QTest::qWaitFor([d] { return !d->isVisible(); }, 400);
            // After 400 ms the dialog is still open, so the key was ignored. Cancel has to end it
            // here, or MessageDialog would not return.
            if (asked) FindControl<QPushButton>(d, kIdCancel)->click();
        });
        const int got = MessageDialog(nullptr, kMsgSaveChanges, 0, QStringLiteral("towns.mfd"));
        QCOMPARE(asked, answer < 0);
        // In the row without an answer the result is that of the Cancel pressed above.
        QCOMPARE(got, answer < 0 ? kIdCancel : answer);
    }

    void messageDialogGrowsForLongNames() {
        QRect shortText, longText, shortButton, longButton;
        QSize shortSize, longSize;
        whenShown(
            [&](QDialog* d) {
                shortText = FindControl<QLabel>(d, 262)->geometry();
                shortButton = FindControl<QPushButton>(d, 1)->geometry();
                shortSize = d->size();
            },
            "1");
        MessageDialog(nullptr, kMsgReplace, 0, QStringLiteral("a.o3m"));
        // Sixty wide letters make the name far longer than the a.o3m of the first dialog, whose
        // measures serve as the base.
        const QString name = QString(60, 'w') + ".o3m";
        whenShown(
            [&](QDialog* d) {
                longText = FindControl<QLabel>(d, 262)->geometry();
                longButton = FindControl<QPushButton>(d, 1)->geometry();
                longSize = d->size();
            },
            "2");
        QCOMPARE(MessageDialog(nullptr, kMsgReplace, 0, name), kIdCancel);
        const int grow = longText.width() - shortText.width();
        QVERIFY(grow > 100);
        QCOMPARE(longSize.width() - shortSize.width(), grow);
        // The window gains as much width as the text, and the button moves by half of that, which
        // keeps it centred: 200 more pixels of text would move it by 100. The height does not
        // change.
        QCOMPARE(longButton.x() - shortButton.x(), grow / 2);
        QCOMPARE(longSize.height(), shortSize.height());
    }

    void openDialogShowsReadOnlyOnlyWhenAsked() {
        QTemporaryDir dir;
        // An empty file is enough, because only the chosen path is compared and nothing reads the
        // content.
        QFile f(dir.filePath("towns.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        for (bool readOnly : {false, true}) {
            // Starts with the wrong answer, so the check below passes only if the queued code has
            // run.
            bool hasBox = !readOnly;
            QString title;
            QTimer::singleShot(0, [&] {
                auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(d != nullptr);
                title = d->windowTitle();
                auto* box = FindControl<QCheckBox>(d, 1040);
                hasBox = box != nullptr;
                if (box) box->setChecked(true);
                QVERIFY(FindControl<QPushButton>(d, 1038) != nullptr);  // Help
                d->selectFile(dir.filePath("towns.csv"));
                // accept is a protected slot of QFileDialog, so it is invoked by name through the
                // meta-object.
                QMetaObject::invokeMethod(d, "accept");
            });
            FileDialogRequest r;
            r.titleId = 20528;
            r.filterId = 20529;
            // The index counts from 1: Map is 1, Data is 2 and Text Data is 3.
            r.filterIndex = 3;  // Text Data
            // Works in both directions: on the way in it asks for the box, on the way out it tells
            // whether the box was ticked.
            r.readOnly = readOnly;
            std::optional<QString> path = OpenFileDialog(nullptr, r);
            QVERIFY(path.has_value());
            QCOMPARE(QFileInfo(*path).fileName(), QStringLiteral("towns.csv"));
            QCOMPARE(title, QStringLiteral("Open ORVA Document"));
            QCOMPARE(hasBox, readOnly);
            QCOMPARE(r.readOnly, readOnly);  // the box was ticked when shown
            QCOMPARE(r.filterIndex, 3);
        }
    }

    void filtersBecomeDialogFilters() {
        // Each pattern appears in capitals and in small letters, since file names are matched by
        // case on some platforms.
        QCOMPARE(FileDialogFilters(QString::fromUtf8(orva::res::String(20529))),
                 QStringList({"ORVA Map (*.O3M *.o3m *.IMG *.img)", "ORVA Data (*.MFD *.mfd)",
                              "Text Data (*.CSV *.csv *.TXT *.txt)", "Bitmap (*.BMP *.bmp)",
                              "All files (*.*)"}));
        QCOMPARE(FileDialogFilters(QString::fromUtf8(orva::res::String(20531))),
                 QStringList({"ORVA Map (*.O3M *.o3m)", "Windows Bitmap (*.BMP *.bmp)"}));
    }

    void disablingTheFocusedControlMovesTheFocusOn() {
        QDialog d;
        auto* a = new QLineEdit(&d);
        SetResourceId(a, 101);
        auto* b = new QLineEdit(&d);
        SetResourceId(b, 102);
        auto* c = new QLineEdit(&d);
        SetResourceId(c, 103);
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        a->setFocus();
        // The focus is on the first edit, and the second is switched off in the same call. The
        // focus must therefore pass over it and land on the third.
        EnableDialogControls(&d, false, {101, 102});
        QVERIFY(!a->isEnabled() && !b->isEnabled());
        QVERIFY(c->hasFocus());
        // No control has the id 999: it is passed over, and the other two are still switched on.
        EnableDialogControls(&d, true, {101, 102, 999});
        QVERIFY(a->isEnabled() && b->isEnabled());
        QVERIFY(SetDialogItemText(&d, 102, "x"));
        QCOMPARE(b->text(), QStringLiteral("x"));
        // Unlike the call above, this one reports an unknown id, by returning false.
        QVERIFY(!SetDialogItemText(&d, 999, "x"));
    }

    void helpOpensAtTheTopicAndGoesBack() {
        QVERIFY(!HelpFolder().isEmpty());
        QVERIFY(ShowHelp(4354));
        QWidget* window = HelpWindowIfOpen();
        QVERIFY(window != nullptr && window->isVisible());
        auto* browser = window->findChild<QTextBrowser*>("HelpBrowser");
        QCOMPARE(browser->source().fileName(), QStringLiteral("documents.html"));
        // The topic number is the fragment within the page, so the browser goes to
        // documents.html#4354 and not just to the top of the page.
        QCOMPARE(browser->source().fragment(), QStringLiteral("4354"));
        QVERIFY(browser->toPlainText().contains("Read Only"));
        // Contents, then Back returns to the topic.
        window->findChild<QAction*>("HelpContents")->trigger();
        QCOMPARE(browser->source().fileName(), QStringLiteral("index.html"));
        window->findChild<QAction*>("HelpBack")->trigger();
        QCOMPARE(browser->source().fileName(), QStringLiteral("documents.html"));
        // A topic no page names opens the contents.
        QCOMPARE(HelpTopicUrl(31999).fileName(), QStringLiteral("index.html"));
        QCOMPARE(HelpTopicUrl(7341).fileName(), QStringLiteral("formats.html"));
        window->close();
    }

    void aboutBoxNamesTheProgram() {
        AboutDialog about(nullptr);
        QCOMPARE(about.windowTitle(), QStringLiteral("About ORVA"));
        QCOMPARE(FindControl<QLabel>(&about, 256)->text(), QStringLiteral("ORVA"));
        QVERIFY(FindControl<QLabel>(&about, 257)->text().contains("ORVA"));
        // ORVA_VERSION has to be a string literal, because it is joined to the text in front of it
        // at compile time.
        QCOMPARE(FindControl<QLabel>(&about, 258)->text(), QStringLiteral("Version " ORVA_VERSION));
        QVERIFY(FindControl<QLabel>(&about, 259)->text().startsWith(QString::fromUtf8("Copyright ©")));
        // An entry without a value reads as this text and not as an empty string.
        QCOMPARE(VersionValue("Comments"), QStringLiteral("<unknown>"));
        // The embossed drawing is painted: the face differs from the plain button colour.
        about.resize(460, 300);
        // grab() paints the widget into a picture even though the dialog was never shown.
        const QImage shot = about.grab().toImage();
        orva::testing::SaveScreenshot(&about, "about.png");
        const QColor face = about.palette().color(QPalette::Button);
        int drawn = 0;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                if (shot.pixelColor(x, y) != face) ++drawn;
        // Every second pixel in both directions is looked at, about 34500 at 460 by 300 and one
        // pixel per unit. More than 200 of them must differ from the plain face.
        QVERIFY(drawn > 200);
    }

    void everyMenuCommandHasATopic() {
        // Each command of the frame's own menus is explained somewhere in the manual.
        for (int id : {4354, 4355, 4356, 4358, 4359, 4360, 4369, 4370, 4865, 4866, 5121, 5122,
                       5123, 5124, 5377, 5378, 7340, 7341, 7342, 7310, 7300}) {
            // The fragment names a place inside a page, so having one shows that the command has a
            // passage of its own. The id is given as the message, so that a failure names the
            // command.
            QVERIFY2(HelpTopicUrl(id).hasFragment(), qPrintable(QString::number(id)));
        }
    }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
