// The bars: the edit bar's states and keys with an owner, the tool bars' items and states,
// the status bar panes and help.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include "fake_documents.h"
#include "support/frame_fixture.h"
#include "resources/strings.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/frame_bars.h"

using namespace orva::shell;

namespace {

// A data-view-like owner: a focusable widget inside a document window that owns the edit bar.
class OwnerView : public QWidget, public CommandTarget {
public:
    explicit OwnerView(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    // The id is logged before anything else, so a refused command shows in the log too. 263 takes
    // the bar's text as the accepted value and writes it back; 264 puts `shown` in the bar again.
    // The result is false only for the id held in `refuse`.
    bool doCommand(int id) override {
        log << id;
        if (id == 263) value = SetEditBarText(GetEditBarText()), accepted = GetEditBarText();
        if (id == 264) SetEditBarText(shown);
        return refuse != id;
    }
    // 261 asks whether the view would own the bar and 262 whether editing may start. Flags of 0
    // still count as an answer, namely no, while returning false means that the view has nothing
    // to say about the id.
    bool commandState(int id, CommandState& state) override {
        if (id == 261) state.flags = wouldOwn ? CommandState::kEnabled : 0u;
        else if (id == 262) state.flags = mayStart ? CommandState::kEnabled : 0u;
        else return false;
        return true;
    }
    // The keys are recorded and not handed to QWidget, whose own handler would ignore them and let
    // them travel on to the parent window.
    void keyPressEvent(QKeyEvent* e) override { keys << e->key(); }
    QList<int> log;
    QList<int> keys;
    // The same text that the tests put in the bar, so that 264 brings back what was there before
    // typing.
    QString shown = "12.5";
    QString accepted;
    bool value = false;
    bool wouldOwn = true;
    bool mayStart = true;
    // No command has the id 0, so by default nothing is refused.
    int refuse = 0;
};

}  // namespace

// init opens a frame with fake document types, puts an OwnerView in a data document's window,
// gives it the focus and runs one idle step, at which the bar finds its owner. The edit bar tests
// then send keys to the view or to the bar's text and compare the bar's state with the commands
// and keys the view recorded. The others read the tool bars and status panes, which take their
// states at the idle step, so a test that changes what a target answers must call idleStep before
// looking.
class BarsTest : public QObject {
    Q_OBJECT
private:
    QStringList log_;
    std::unique_ptr<orva::testing::FrameFixture> fx_;
    AppFrame* frame_ = nullptr;
    // Owned by the document window through its Qt parent, so it goes with the fixture and is never
    // deleted here.
    OwnerView* view_ = nullptr;

    FrameBars& bars() { return frame_->bars(); }
    QLineEdit* text() { return bars().editText(); }
    // The label named "257" shows the edit state in words, so the tests can check what the user
    // reads beside the state itself.
    QString tag() { return frame_->findChild<QLabel*>("257")->text(); }

private slots:
    void init() {
        fx_ = std::make_unique<orva::testing::FrameFixture>(
            [this](DocumentManager& m) { orva::shell::testing::RegisterFakeTypes(m, &log_); });
        frame_ = &fx_->frame(QSize());
        // A widget gets the keyboard focus only in an active window, so the focus check below
        // would fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(frame_));
        DocumentRecord* doc = frame_->documents().NewDocumentOfType(kDocTypeData);
        // The cast is valid because the types registered above are the fakes, whose windows are
        // FakeWindow objects.
        auto* w = static_cast<orva::shell::testing::FakeWindow*>(frame_->documents().DocumentWindows(doc)[0]);
        view_ = new OwnerView(w);
        view_->resize(100, 50);
        // A child added to a window that is already visible stays hidden until it is shown, and a
        // hidden widget cannot take the focus.
        view_->show();
        view_->setFocus();
        QCOMPARE(QApplication::focusWidget(), view_);
        frame_->idleStep();
    }
    void cleanup() {
        frame_ = nullptr;
        fx_.reset();
    }

    void ownerFoundMakesTheBarReady() {
        QCOMPARE(bars().editState(), EditBarState::kReady);
        QCOMPARE(tag(), QStringLiteral("Ready"));
        // The call succeeds because the bar has an owner; once the owner is dropped the same call
        // returns false.
        QVERIFY(SetEditBarText("12.5"));
        QCOMPARE(text()->text(), QStringLiteral("12.5"));
        QVERIFY(frame_->findChild<QLabel*>("257")->isEnabled());
        QVERIFY(!bars().editBar()->findChild<QAction*>("259")->isEnabled());
    }

    void typingADigitStartsEnterWithJustThatDigit() {
        SetEditBarText("12.5");
        // The key is sent to the view, but the bar takes it first: the 7 replaces the 12.5, the
        // focus moves to the text and the view records no key.
        QTest::keyClick(view_, Qt::Key_7);
        QCOMPARE(bars().editState(), EditBarState::kEnter);
        QCOMPARE(text()->text(), QStringLiteral("7"));
        QVERIFY(text()->hasFocus());
        QVERIFY(view_->keys.isEmpty());
        // commandState does not log, so this entry shows that 262 was also carried out as a
        // command and not merely asked about.
        QCOMPARE(view_->log.first(), 262);
        // Escape restores the owner's value and Ready, and the owner hears the key too.
        QTest::keyClick(text(), Qt::Key_Escape);
        QCOMPARE(bars().editState(), EditBarState::kReady);
        QCOMPARE(text()->text(), QStringLiteral("12.5"));
        QVERIFY(view_->log.contains(264));
        // The key may reach the owner through the event loop after the click has returned, so the
        // check is repeated for a while.
        QTRY_VERIFY(view_->keys.contains(Qt::Key_Escape));
        QVERIFY(view_->hasFocus());
    }

    void f2EditsAndEnterAccepts() {
        SetEditBarText("12.5");
        QTest::keyClick(view_, Qt::Key_F2);
        QCOMPARE(bars().editState(), EditBarState::kEdit);
        QCOMPARE(tag(), QStringLiteral("Edit"));
        QCOMPARE(text()->selectedText(), QStringLiteral("12.5"));
        // Arrows stay in the text while editing.
        QTest::keyClick(text(), Qt::Key_End);
        // F2 left the whole text selected and End has dropped that selection, so the 0 is added to
        // give 12.50. Typed over the selection it would have left a lone 0.
        QTest::keyClicks(text(), "0");
        QCOMPARE(text()->text(), QStringLiteral("12.50"));
        QVERIFY(view_->keys.isEmpty());
        QTest::keyClick(text(), Qt::Key_Return);
        QCOMPARE(view_->accepted, QStringLiteral("12.50"));
        QCOMPARE(bars().editState(), EditBarState::kReady);
        QTRY_VERIFY(view_->keys.contains(Qt::Key_Return));
    }

    void arrowsInEnterGoToTheOwner() {
        QTest::keyClick(view_, Qt::Key_3);
        QCOMPARE(bars().editState(), EditBarState::kEnter);
        // Unlike an arrow in Edit, which moves within the text, Down in Enter is passed on to the
        // owner and the typed 3 stays as it is.
        QTest::keyClick(text(), Qt::Key_Down);
        QTRY_VERIFY(view_->keys.contains(Qt::Key_Down));
        QCOMPARE(text()->text(), QStringLiteral("3"));
    }

    void ownerThatRefusesToStartKeepsReady() {
        // 262 now answers with no flags, so the bar does not take the digit and the view receives
        // it as an ordinary key.
        view_->mayStart = false;
        QTest::keyClick(view_, Qt::Key_7);
        QCOMPARE(bars().editState(), EditBarState::kReady);
        QCOMPARE(view_->keys, QList<int>({Qt::Key_7}));
    }

    void refusedAcceptDropsTheOwner() {
        QTest::keyClick(view_, Qt::Key_7);
        // Set only after the 7 has started the entry, so that the refusal meets the accept and not
        // the start. The bar then gives the owner up altogether: its text is emptied and its tag
        // turns grey.
        view_->refuse = 263;
        QTest::keyClick(text(), Qt::Key_Return);
        QCOMPARE(bars().editState(), EditBarState::kDisabled);
        QCOMPARE(tag(), QStringLiteral("Disabled"));
        QVERIFY(text()->text().isEmpty());
        QVERIFY(!frame_->findChild<QLabel*>("257")->isEnabled());
    }

    void focusElsewhereDropsTheOwner() {
        // The focus does not really move; the view just stops claiming the bar, and the bar
        // notices when the idle step asks again.
        view_->wouldOwn = false;
        frame_->idleStep();
        QCOMPARE(bars().editState(), EditBarState::kDisabled);
        QVERIFY(!SetEditBarText("x"));
    }

    void editCommandsActOnTheTextWhileEditing() {
        QTest::keyClick(view_, Qt::Key_4);
        QTest::keyClicks(text(), "56");
        CommandState state;
        QVERIFY(frame_->queryCommandState(4609, state));
        QVERIFY(state.flags & CommandState::kEnabled);
        QCOMPARE(state.newTextId, 20561);  // "&Undo\tCtrl+Z"
        QVERIFY(frame_->routeCommand(4609));
        // The check is only that the text changed, since how many typed characters one undo takes
        // back is up to QLineEdit.
        QVERIFY(text()->text() != QStringLiteral("456"));
        // The document window never saw the command.
        auto* w = static_cast<orva::shell::testing::FakeWindow*>(frame_->documents().ActiveDocumentWindow());
        QVERIFY(!w->commands.contains(4609));
    }

    void toolBarsHoldTheirItemsInOrder() {
        // Lists a bar as its ids joined by commas, with "-" for a separator. An item that holds a
        // control is named "control" and its id, and the prefix is cut from a copy, so the action
        // keeps its name.
        auto ids = [](QToolBar* bar) {
            QStringList out;
            for (QAction* a : bar->actions()) {
                if (a->isSeparator()) out << "-";
                else out << a->objectName().remove("control");
            }
            return out.join(',');
        };
        QCOMPARE(ids(bars().mainBar()),
                 QStringLiteral("4369,4370,4354,4355,-,4609,-,-,4866,293,-,9315,9318,9316,9317,-,9281,9282,9283,-,9217"));
        QCOMPARE(ids(bars().styleBar()), QStringLiteral("289,291,-,290,292"));
        QCOMPARE(ids(bars().paintBar()),
                 QStringLiteral("9300,-,9297,9298,9299,-,9301,9302,9303,-,9304,9305,9306,9307,9308"));
        QCOMPARE(frame_->toolBarArea(bars().paintBar()), Qt::LeftToolBarArea);
        QCOMPARE(frame_->toolBarArea(bars().editBar()), Qt::TopToolBarArea);
        // Buttons follow the state answers at the idle step: New Data and Save are live with
        // the data type and a document, New Map stays grey without a map type that answers.
        frame_->idleStep();
        QVERIFY(bars().barAction(4370)->isEnabled());
        QVERIFY(bars().barAction(4355)->isEnabled());
        QVERIFY(!bars().barAction(4369)->isEnabled());
        QVERIFY(!bars().barAction(9297)->isEnabled());
        for (QToolBar* bar : {bars().mainBar(), bars().styleBar(), bars().paintBar()}) {
            for (QAction* a : bar->actions()) {
                // Separators and embedded controls have no picture of their own; any other item
                // must have its icon.
                if (!a->isSeparator() && !a->objectName().startsWith("control"))
                    QVERIFY2(!a->icon().isNull(), qPrintable(a->objectName()));
            }
        }
    }

    void registeredControlsTakeTheirPlace() {
        QVERIFY(frame_->findChild<QWidget*>("291") != nullptr);  // a placeholder until then
        // The frame already exists, so registering must replace the placeholder at once. The list
        // below checks that the new control stands where the old one stood, between 289 and 290.
        RegisterBarControl(291, [](int, QWidget* parent) { return new QLabel("colours", parent); });
        auto* label = bars().styleBar()->findChild<QLabel*>("291");
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), QStringLiteral("colours"));
        QStringList order;
        for (QAction* a : bars().styleBar()->actions()) {
            if (!a->isSeparator()) order << a->objectName();
        }
        QCOMPARE(order, QStringList({"control289", "control291", "control290", "control292"}));
        // Its state comes from the command state of its id, like a button's.
        frame_->idleStep();
        QVERIFY(!label->isEnabled());
        // The registration is made through a free function and would outlast this frame, so an
        // empty factory takes it back for the tests that follow.
        RegisterBarControl(291, {});
    }

    void statusBarPanesAndToggle() {
        QStatusBar* status = frame_->statusBar();
        QVERIFY(bars().pane(16400) != nullptr && bars().pane(16391) && bars().pane(16392));
        frame_->idleStep();
        // The pane reads CAP whether the lock is on or off; its enabled state tells which.
        QCOMPARE(bars().pane(16389)->text(), QStringLiteral("CAP"));
        // Hiding the status bar gives its room to the document area.
        const int before = frame_->mdiArea()->height();
        frame_->routeCommand(4865);
        QVERIFY(status->isHidden());
        // The document area grows only when the layout has run again, so the height is polled.
        QTRY_VERIFY(frame_->mdiArea()->height() > before);
        frame_->routeCommand(4865);
        QVERIFY(status->isVisible());
    }

    void doubleClickOnALockPaneSwitchesIt() {
        frame_->idleStep();
        QLabel* caps = bars().pane(16389);
        // The lock may be on or off when the test starts, so the pane is compared with what was
        // found. The second double click puts that state back.
        const bool before = caps->isEnabled();
        QTest::mouseDClick(caps, Qt::LeftButton);
        QCOMPARE(caps->isEnabled(), !before);
        QTest::mouseDClick(caps, Qt::LeftButton);
        QCOMPARE(caps->isEnabled(), before);
    }

    void pressOnAGreyButtonShowsWhy() {
        frame_->idleStep();
        QAction* newMap = bars().barAction(4369);  // grey: no map type answers for it
        QVERIFY(!newMap->isEnabled());
        QWidget* button = bars().mainBar()->widgetForAction(newMap);
        // A disabled button gets no mouse events, so the press is sent to the bar itself at the
        // button's centre. The button is the bar's child, so its geometry is already in the bar's
        // coordinates.
        QTest::mousePress(bars().mainBar(), Qt::LeftButton, {}, button->geometry().center());
        QCOMPARE(frame_->statusBar()->currentMessage(), QStringLiteral("Create a new Map document"));
    }

    void buttonHelpShowsInTheStatusBar() {
        // The signal is emitted directly, so the test does not depend on where the real pointer
        // is.
        emit bars().barAction(4354)->hovered();
        QCOMPARE(frame_->statusBar()->currentMessage(),
                 QStringLiteral("Open an existing Map or Data document"));
        // An empty text clears the help, as when the pointer leaves a button.
        ShowStatusHelp({});
        QVERIFY(frame_->statusBar()->currentMessage().isEmpty());
    }
};

QTEST_MAIN(BarsTest)
#include "bars_test.moc"
