// The frame window on the offscreen platform: its menu, command states, status bar, placement
// and Exit.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "common/settings.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/close_query.h"
#include "ui/shell/document_manager.h"
#include "fake_documents.h"
#include "support/frame_fixture.h"
#include <QDialog>
#include "ui/shell/help.h"

using orva::shell::AppFrame;
using orva::shell::CommandState;

// Qt Test calls init() and cleanup() around every test function and every data row, so each starts
// with a new fixture. The tests build their own AppFrame on the stack, which is destroyed before
// cleanup() drops the fixture.
class FrameTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<orva::testing::FrameFixture> fx_;  // the settings file alone
    QString ini_;

    void writeIni(const QByteArray& text) {
        QFile f(ini_);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Gives an empty array when the file cannot be opened, so a missing file shows up as a failed
    // contains() in the caller.
    QByteArray readIni() {
        QFile f(ini_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList texts(const QList<QAction*>& actions) {
        QStringList out;
        // A separator normally has no text, so the dash makes its position visible in the compared
        // list.
        for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }

private slots:
    void init() {
        fx_ = std::make_unique<orva::testing::FrameFixture>();
        QVERIFY(fx_->valid());
        ini_ = fx_->settingsPath();
        // Proves that the settings code really uses the fixture's file. Otherwise writeIni() and
        // readIni() would look at a different file from the frame.
        QCOMPARE(QString::fromStdString(orva::common::CurrentSettingsFile()), ini_);
    }
    void cleanup() { fx_.reset(); }

    void menuHasTheFrameCommands() {
        AppFrame frame;
        QCOMPARE(frame.windowTitle(), QStringLiteral("ORVA"));
        QVERIFY(frame.findChild<QMdiArea*>() != nullptr);
        const QList<QAction*> top = frame.menuBar()->actions();
        QCOMPARE(texts(top), QStringList({"&File", "&Options", "&Help"}));
        QMenu* file = top[0]->menu();
        QCOMPARE(texts(file->actions()), QStringList({"&New", "&Open...\tCtrl+O", "-", "E&xit"}));
        QCOMPARE(texts(file->actions()[0]->menu()->actions()),
                 QStringList({"&Map...\tCtrl+N", "&Data..."}));
        QCOMPARE(texts(top[1]->menu()->actions()), QStringList({"&Status Bar"}));
        QCOMPARE(texts(top[2]->menu()->actions()),
                 QStringList({"&Contents", "-", "&About ORVA..."}));

        // Every item is found by its command id.
        const struct {
            int id;
            const char* text;
            bool enabled;
        } items[] = {
            {4369, "&Map...\tCtrl+N", false}, {4370, "&Data...", false}, {4354, "&Open...\tCtrl+O", false},
            {4360, "E&xit", true},          {4865, "&Status Bar", true}, {5377, "&Contents", true},
            {5378, "&About ORVA...", true},
        };
        // No document type is registered with this frame, so the New items and Open are expected
        // to be grey.
        for (const auto& item : items) {
            QAction* a = frame.commandAction(item.id);
            QVERIFY2(a != nullptr, qPrintable(QString::number(item.id)));
            QCOMPARE(a->text(), QString::fromUtf8(item.text));
            QCOMPARE(a->isEnabled(), item.enabled);
        }
    }

    void statusBarToggles() {
        AppFrame frame;
        frame.show();
        QAction* toggle = frame.commandAction(4865);
        QVERIFY(toggle != nullptr);
        QVERIFY(frame.statusBar()->isVisible());
        QVERIFY(toggle->isChecked());
        // Qt styles usually mark a checked item of an exclusive group with a bullet instead of a
        // tick. The item must still uncheck when it is triggered a second time, which the steps
        // below verify.
        QVERIFY(toggle->actionGroup() != nullptr && toggle->actionGroup()->isExclusive());

        CommandState state;
        QVERIFY(frame.queryCommandState(4865, state));
        QCOMPARE(state.helpId, 20578);  // "Hide the Status Bar"

        toggle->trigger();
        QVERIFY(frame.statusBar()->isHidden());
        QVERIFY(!toggle->isChecked());
        // Cleared so that the help id left by the first query cannot satisfy the second check.
        state = {};
        QVERIFY(frame.queryCommandState(4865, state));
        QCOMPARE(state.helpId, 4865);  // "Show the Status Bar"

        toggle->trigger();
        QVERIFY(frame.statusBar()->isVisible());
        QVERIFY(toggle->isChecked());
    }

    void menuHelpLine() {
        AppFrame frame;
        frame.show();
        QMenu* file = frame.menuBar()->actions()[0]->menu();
        // The signals are emitted by hand, so no menu has to open and no pointer has to move.
        emit frame.menuBar()->hovered(file->menuAction());
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("File operations and Exit"));
        emit file->hovered(file->actions()[0]);  // the New popup
        QCOMPARE(frame.statusBar()->currentMessage(),
                 QStringLiteral("Create a new Map or Data document"));
        emit file->hovered(frame.commandAction(4360));
        QStatusTipEvent tip(QString{});  // what the menu sends after its hovered signal
        // An empty status tip would normally clear the status bar. The help text set by the
        // hovered signal has to survive it.
        QApplication::sendEvent(frame.menuBar(), &tip);
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Terminate the program"));
        // This item belongs to Options but is sent through the File menu: the help follows the
        // action, not the menu that reports it. The text says Hide because the bar is showing.
        emit file->hovered(frame.commandAction(4865));
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Hide the Status Bar"));
    }

    // The off-screen rows are computed from the real screen size, so they hold on any platform
    // screen. On a screen of 800 by 800 the second row stores 1500,1200,1900,1500, a window of 400
    // by 300, and expects it at 400,500.
    void placementIsRestoredAndClamped_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QRect>("expected");
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen != nullptr);
        const QSize s = screen->geometry().size();
        // The last four numbers are left, top, right and bottom, not a size: 530 - 30 gives the
        // width 500 and 440 - 40 the height 400.
        QTest::newRow("inside") << QByteArray("1,30,40,530,440") << QRect(30, 40, 500, 400);
        // Saved on a larger screen, beyond this one's corner: moved back inside, size kept.
        QTest::newRow("larger screen")
            << QByteArray("1,") + QByteArray::number(s.width() + 700) + "," +
                   QByteArray::number(s.height() + 400) + "," +
                   QByteArray::number(s.width() + 1100) + "," + QByteArray::number(s.height() + 700)
            << QRect(s.width() - 400, s.height() - 300, 400, 300);
        // Only the horizontal position changes. On a screen 800 wide the stored edges are 750 and
        // 1050, so the window of width 300 moves to 500 while its top stays at 10.
        QTest::newRow("off the right edge")
            << QByteArray("1,") + QByteArray::number(s.width() - 50) + ",10," +
                   QByteArray::number(s.width() + 250) + ",210"
            << QRect(s.width() - 300, 10, 300, 200);
    }
    void placementIsRestoredAndClamped() {
        QFETCH(QByteArray, stored);
        QFETCH(QRect, expected);
        // The section and key are in lower case here but are saved as [App] and WindowPosition, so
        // reading must ignore case.
        writeIni("[app]\r\nwindowposition=" + stored + "\r\n");
        AppFrame frame;
        QVERIFY(frame.restorePlacement());
        QCOMPARE(frame.geometry(), expected);
        // Nothing here calls show(): restorePlacement() has to do it.
        QVERIFY(frame.isVisible());
    }

    void noPlacementShowsTheFrame() {
        AppFrame frame;
        // False means that no stored placement was found, yet the frame must still appear.
        QVERIFY(!frame.restorePlacement());
        QVERIFY(frame.isVisible());
    }

    void exitClosesAndSavesThePlacement() {
        AppFrame frame;
        frame.restorePlacement();
        frame.setGeometry(20, 30, 400, 300);
        // A window system may apply a new geometry late, so wait for it before Exit stores it.
        QTRY_COMPARE(frame.geometry(), QRect(20, 30, 400, 300));
        frame.commandAction(4360)->trigger();
        QTRY_VERIFY(!frame.isVisible());
        QByteArray ini = readIni();
        QVERIFY2(ini.contains("[App]"), ini.constData());
        // Right and bottom are position plus size, 20 + 400 and 30 + 300. QRect::right() would
        // give 419, one less.
        QVERIFY2(ini.contains("WindowPosition=1,20,30,420,330"), ini.constData());
    }

    void greyedItemsAndEscapeLeaveNoStaleHelp() {
        AppFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QMenu* file = frame.menuBar()->actions()[0]->menu();
        QMenu* fresh = file->actions()[0]->menu();  // New: Map... is grey without a map type
        fresh->popup(QPoint(50, 50));
        QTRY_VERIFY(fresh->isVisible());
        // Puts the Data help in the bar first, so the Map text expected below can only come from
        // the mouse move.
        emit fresh->hovered(frame.commandAction(4370));
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Create a new Data document"));
        QAction* map = frame.commandAction(4369);
        QVERIFY(!map->isEnabled());
        // A real pointer move is used because the question is whether a disabled item under the
        // mouse still gets its help.
        QTest::mouseMove(fresh, fresh->actionGeometry(map).center());
        QTRY_COMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Create a new Map document"));
        // Escape closes the menu and takes its help away.
        QTest::keyClick(fresh, Qt::Key_Escape);
        QTRY_VERIFY(!fresh->isVisible());
        file->popup(QPoint(50, 50));
        QTRY_VERIFY(file->isVisible());
        // Fills the status bar first, so that Escape has a text to take away.
        emit file->hovered(frame.commandAction(4360));
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Terminate the program"));
        QTest::keyClick(file, Qt::Key_Escape);
        QTRY_VERIFY(frame.statusBar()->currentMessage().isEmpty());
        // About has its status help.
        emit file->hovered(frame.commandAction(5378));
        QVERIFY(!frame.statusBar()->currentMessage().isEmpty());
    }

    // The formats belong to the data kind (its test checks the file): the frame asks every
    // kind to write its settings when the program ends.
    void everyKindSavesItsSettingsOnClose() {
        AppFrame frame;
        QStringList log;
        orva::shell::testing::RegisterFakeTypes(frame.documents(), &log);
        frame.restorePlacement();
        // The log is checked while the frame is still alive, so the settings must be written
        // during close() and not in the destructor.
        QVERIFY(frame.close());
        QVERIFY2(log.contains("Data:saveSettings"), qPrintable(log.join(' ')));
        QVERIFY2(log.contains("Map:saveSettings"), qPrintable(log.join(' ')));
    }

    void aModelessDialogMayRefuseTheClose() {
        struct Busy : QDialog, orva::shell::CloseQuery {
            using QDialog::QDialog;
            bool queryEndSession() override { return !busy; }
            bool busy = true;
        };
        AppFrame frame;
        frame.show();
        // Being a shown child of the frame is the only link between the two: the dialog is not
        // registered anywhere. The parent also deletes it.
        auto* dialog = new Busy(&frame);
        dialog->show();
        QVERIFY(!frame.close());
        QVERIFY(frame.isVisible());
        // The same dialog stays open, so the refusal depends on its answer and not on its
        // presence.
        dialog->busy = false;
        QVERIFY(frame.close());
    }

    void manualIsFound() {
        QString folder = orva::shell::HelpFolder();
        // Checked first because an empty folder would turn the next path into /index.html at the
        // root.
        QVERIFY(!folder.isEmpty());
        QVERIFY(QFile::exists(folder + "/index.html"));
    }
};

// Supplies main() with an application object. The class is declared in this source file, so its
// moc output has to be included below.
QTEST_MAIN(FrameTest)
#include "frame_test.moc"
