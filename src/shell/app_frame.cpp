/*
 * Builds the main window's menus from a table and sends menu commands along one chain: the bars,
 * then the active document window, then the shell's own switch. Questions about a command's state
 * take the same chain, and the first target to answer true ends it. An action carries its command
 * id in its data, which is how the handlers for clicks, hovering and opening popups find the
 * command. State is refreshed when a popup opens and after a menu command. The window's placement
 * is read by restorePlacement and written by closeEvent once the subwindows have closed.
 */
#include "shell/app_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <vector>

#include "common/settings.h"
#include "resources/command_ids.h"
#include "resources/menus.h"
#include "resources/strings.h"
#include "shell/about_box.h"
#include "shell/help.h"

namespace orva::shell {
namespace {

// A string resource id; the section name itself comes from res::String.
constexpr int kAppSection = 24592;  // "App"
constexpr const char* kWindowPositionKey = "WindowPosition";
constexpr int kHelpStatusBarShown = 20578;

QString Text(int id) {
    return QString::fromUtf8(res::String(id));
}

// Data that is unset or not a number gives 0, which showMenuHelp and updatePopup take as no
// command.
int CommandIdOf(const QAction* action) {
    bool ok = false;
    int id = action->data().toInt(&ok);
    return ok ? id : 0;
}

}  // namespace

// The frame's bars answer before anything else. Only the status bar exists so far.
class AppFrame::Bars : public CommandTarget {
public:
    explicit Bars(AppFrame* frame) : frame_(frame) {}

    bool doCommand(int id) override {
        if (id != cmd::kOptionsStatusBar) return false;
        QStatusBar* bar = frame_->statusBar();
        // Tests isHidden rather than isVisible: in a frame that is not on screen the bar is
        // invisible without being hidden, and the toggle must follow the bar's own setting.
        bar->setVisible(bar->isHidden());
        return true;
    }

    bool commandState(int id, CommandState& state) override {
        if (id != cmd::kOptionsStatusBar) return false;
        bool shown = !frame_->statusBar()->isHidden();
        state.flags =
            CommandState::kEnabled | CommandState::kRadio | (shown ? CommandState::kChecked : 0u);
        // The help text follows the bar: 20578 while it is shown, the command's own 4865 while it
        // is hidden.
        state.helpId = shown ? kHelpStatusBarShown : cmd::kOptionsStatusBar;
        return true;
    }

private:
    AppFrame* frame_;
};

// Both bars_ and mdi_ must exist before updateCommandUi runs, as its queries go through them. Bars
// only stores the frame pointer, so it can be made while the frame is still under construction.
AppFrame::AppFrame(QWidget* parent) : QMainWindow(parent), bars_(new Bars(this)) {
    setObjectName("ORVAAppFrame");
    setWindowTitle(Text(20500));
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName("MDICLIENT");
    setCentralWidget(mdi_);
    statusBar()->setObjectName("StatusBar");
    statusBar()->show();
    buildMenu(res::kFrameMenu);
    // The platform's default size: most of the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect avail = screen->availableGeometry();
        resize(avail.width() * 4 / 5, avail.height() * 4 / 5);
    }
    updateCommandUi();
}

AppFrame::~AppFrame() {
    // Bars is given no Qt parent, so the frame has to delete it.
    delete bars_;
}

void AppFrame::buildMenu(int menuId) {
    QMenuBar* bar = menuBar();
    // The popups still open in the table; the last one receives the entries. In the frame menu
    // File and then New are pushed, the first kEnd pops New, and so Open lands in File after the
    // New submenu.
    std::vector<QMenu*> open;
    for (const res::MenuEntry& e : res::Menu(menuId)) {
        switch (e.kind) {
            case res::MenuKind::kPopup: {
                QString title = QString::fromUtf8(e.text);
                QMenu* menu = open.empty() ? bar->addMenu(title) : open.back()->addMenu(title);
                connect(menu, &QMenu::aboutToShow, this, [this, menu] { updatePopup(menu); });
                connect(menu, &QMenu::hovered, this, &AppFrame::showMenuHelp);
                // Only a top-level popup clears the help line when it hides. When a submenu
                // closes, its parent may still be open and showing help.
                if (open.empty()) {
                    connect(menu, &QMenu::aboutToHide, this,
                            [this] { statusBar()->clearMessage(); });
                }
                open.push_back(menu);
                break;
            }
            case res::MenuKind::kEnd:
                if (!open.empty()) open.pop_back();
                break;
            case res::MenuKind::kSeparator:
                if (!open.empty()) open.back()->addSeparator();
                break;
            case res::MenuKind::kItem: {
                if (open.empty()) break;
                QAction* action = open.back()->addAction(QString::fromUtf8(e.text));
                action->setObjectName(QString::number(e.id));
                action->setData(e.id);
                // The id is read when the action fires, since applyState may have changed it after
                // this connection was made. A checkable action has already flipped its own mark by
                // then, so updateCommandUi sets it again from the real state.
                connect(action, &QAction::triggered, this, [this, action] {
                    routeCommand(CommandIdOf(action));
                    updateCommandUi();
                });
                // The key stays the id from the table even if applyState later puts another one in
                // the action's data, so commandAction goes on finding the action under its first
                // id.
                actions_.insert(e.id, action);
                break;
            }
        }
    }
    connect(bar, &QMenuBar::hovered, this, &AppFrame::showMenuHelp);
}

// A popup answers for the group of its first item that carries a command id.
int AppFrame::popupHelpId(QMenu* menu) const {
    for (QAction* a : menu->actions()) {
        // In File the New submenu is passed over and Open decides: 4354 & 0x7FF0 is 4352. New
        // itself answers 4368, from 4369.
        if (a->isSeparator() || a->menu() != nullptr) continue;
        int id = CommandIdOf(a);
        if (id > 0) return cmd::GroupOf(id);
    }
    return cmd::kSystemGroup;
}

void AppFrame::showMenuHelp(QAction* action) {
    if (action == nullptr) return;
    // A separator blanks the help line, while an entry without an id or a text leaves the last
    // message standing.
    if (action->isSeparator()) {
        statusBar()->showMessage(QString());
        return;
    }
    int id = action->menu() != nullptr ? popupHelpId(action->menu()) : CommandIdOf(action);
    if (id <= 0) return;
    CommandState state;
    // The target that answers for the command may name another help text to suit its present
    // state; otherwise the id's own text is shown.
    if (queryCommandState(id, state) && state.helpId != 0) id = state.helpId;
    QString text = Text(id).left(80);
    if (!text.isEmpty()) statusBar()->showMessage(text);
}

void AppFrame::applyState(QAction* action, const CommandState& state) {
    action->setEnabled((state.flags & CommandState::kEnabled) != 0);
    bool checked = (state.flags & CommandState::kChecked) != 0;
    bool radio = (state.flags & CommandState::kRadio) != 0;
    if (radio && action->actionGroup() == nullptr) {
        // An exclusive group is what makes the style draw the radio bullet.
        auto* group = new QActionGroup(action);
        // The group holds this one action and is its child. With the optional policy the lone
        // member can be unchecked again, which a strictly exclusive group would not let a click
        // do.
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        group->addAction(action);
    } else if (!radio && action->actionGroup() != nullptr) {
        action->actionGroup()->removeAction(action);
    }
    // Checkable is set first, because a check mark takes effect only on a checkable action.
    action->setCheckable(checked || radio);
    action->setChecked(checked);
    // A new text can bring a new id with it. From then on clicks, help and state queries use that
    // id; without newId the current one stays.
    if (state.newTextId != 0) {
        QString text = Text(state.newTextId).left(80);
        if (!text.isEmpty()) action->setText(text);
        int newId = state.newId != 0 ? state.newId : CommandIdOf(action);
        action->setData(newId);
        action->setObjectName(QString::number(newId));
    }
}

void AppFrame::updatePopup(QMenu* menu) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        // An entry that opens a submenu is asked about under its group id, 4368 for New, so a
        // document window can grey the submenu as a whole. When no target answers, the entry keeps
        // its state.
        int id = a->menu() != nullptr ? popupHelpId(a->menu()) : CommandIdOf(a);
        if (id <= 0) continue;
        CommandState state;
        if (queryCommandState(id, state)) applyState(a, state);
    }
}

void AppFrame::updateCommandUi() {
    for (QAction* a : actions_) {
        CommandState state;
        if (queryCommandState(CommandIdOf(a), state)) applyState(a, state);
    }
}

// Null when no subwindow is active or its widget is not a CommandTarget; the chain then moves on
// to the shell.
CommandTarget* AppFrame::activeDocumentWindow() const {
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    return sub != nullptr ? dynamic_cast<CommandTarget*>(sub->widget()) : nullptr;
}

// True means handled, and later targets are not asked. A document window can thus take over a
// shell command, but not one the bars handle.
bool AppFrame::routeCommand(int id) {
    if (bars_->doCommand(id)) return true;
    if (CommandTarget* doc = activeDocumentWindow(); doc != nullptr && doc->doCommand(id)) {
        return true;
    }
    return doCommand(id);
}

bool AppFrame::queryCommandState(int id, CommandState& state) {
    if (bars_->commandState(id, state)) return true;
    if (CommandTarget* doc = activeDocumentWindow();
        doc != nullptr && doc->commandState(id, state)) {
        return true;
    }
    return commandState(id, state);
}

bool AppFrame::doCommand(int id) {
    switch (id) {
        case cmd::kFileExit:
            // Closing goes through the event loop, as a close request from the window manager.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            return true;
        case cmd::kHelpContents:
            ShowHelp(0);
            return true;
        case cmd::kHelpAbout:
            AboutBox(this);
            return true;
        default:
            return false;
    }
}

bool AppFrame::commandState(int id, CommandState& state) {
    switch (id) {
        // No document type is registered yet: these stay greyed until the map and data
        // documents answer for them.
        case cmd::kFileNewMap:
        case cmd::kFileNewData:
        case cmd::kFileOpen:
            // True with no flags greys the item; false would leave it as it was.
            state.flags = 0;
            return true;
        case cmd::kFileExit:
        case cmd::kHelpContents:
        case cmd::kHelpAbout:
            state.flags = CommandState::kEnabled;
            return true;
        default:
            return false;
    }
}

bool AppFrame::restorePlacement(int callerShow) {
    QScreen* screen = QGuiApplication::primaryScreen();
    std::optional<common::WindowPlacement> placement;
    if (screen != nullptr && common::SelectSettingsSection(res::String(kAppSection))) {
        // Right and bottom are left plus width and top plus height, not QRect::right() and
        // bottom(), which are one less. A frame at 100 that is 800 wide gives 100 and 900, and
        // setGeometry below gets 900 - 100 = 800 back.
        QRect g = geometry();
        common::WindowPlacement current{
            callerShow, {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}};
        QRect s = screen->geometry();
        placement = common::ReadWindowPlacement(kWindowPositionKey, current, callerShow, s.width(),
                                                s.height(), true);
    }
    int show = callerShow;
    if (placement) {
        const common::Rect& r = placement->normal;
        // Set before the window is shown, so that a maximised or minimised frame has this
        // rectangle to return to.
        setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
        show = placement->showCommand;
    }
    switch (show) {
        case 2:  // minimised, in its three forms
        case 6:
        case 7:
            showMinimized();
            break;
        case kShowMaximized:
            showMaximized();
            break;
        default:
            // A stored "hide" would start the program with no window at all: show it instead.
            showNormal();
            break;
    }
    return placement.has_value();
}

void AppFrame::savePlacement() {
    // For a maximised or minimised frame this is the rectangle it returns to, not the one it fills
    // now; the plain geometry stands in when there is none.
    QRect g = normalGeometry();
    if (!g.isValid()) g = geometry();
    common::WindowPlacement p;
    p.showCommand = isMinimized() ? kShowMinimized : isMaximized() ? kShowMaximized : kShowNormal;
    p.normal = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    // The section has to be selected first, as the write names only the key.
    if (common::SelectSettingsSection(res::String(kAppSection))) {
        common::WriteWindowPlacement(kWindowPositionKey, p);
    }
}

bool AppFrame::event(QEvent* event) {
    // Menus send their items' (empty) status tips after hovering, which would wipe the help
    // line; the help line comes from the command table instead.
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

void AppFrame::closeEvent(QCloseEvent* event) {
    // The documents are asked first once they exist; a refusal keeps everything running.
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        // The first refusal stops the close, though subwindows closed before it stay closed. The
        // placement is saved after the loop, so a refused close writes nothing.
        if (!sub->close()) {
            event->ignore();
            return;
        }
    }
    savePlacement();
    event->accept();
}

}  // namespace orva::shell
