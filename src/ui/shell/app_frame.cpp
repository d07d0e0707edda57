/*
 * Runs the main window: builds menus and accelerators from tables, swaps them to suit the active
 * document window, and carries command ids to whoever answers them. A chosen item or key goes
 * through routeCommand, which tries the bars, then the active document window, then the frame with
 * its document types; queryCommandState asks the same three in turn for enabling, ticks and help.
 * An application-wide event filter and a zero-length timer refresh the bars after input. Closing
 * first asks dialogs and documents for permission, then saves settings and placement before the
 * document windows go.
 */
#include "ui/shell/app_frame.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <vector>

#include "common/settings.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/menus.h"
#include "resources/strings.h"
#include "ui/shell/about_box.h"
#include "ui/shell/format_dialogs.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/printing.h"
#include "ui/shell/close_query.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/frame_bars.h"
#include "ui/shell/help.h"
#include "ui/shell/keyboard_locks.h"

// The icons live in the library's resources; a static library must load them itself.
static void InitIcons() {
    // Q_INIT_RESOURCE does not work inside a namespace, which is why this function stands outside
    // orva::shell.
    Q_INIT_RESOURCE(shell_icons);
}

namespace orva::shell {
namespace {

constexpr int kAppSection = 24592;  // "App"
constexpr const char* kWindowPositionKey = "WindowPosition";
// Help texts that replace a command's own while it is greyed, to say why.
constexpr int kHelpNoDocument = 20513;
constexpr int kHelpNoIcon = 20514;

// Set by the constructor and cleared by the destructor of the same frame, so instance() gives null
// before and after its life.
AppFrame* g_frame = nullptr;

QString Text(int id) {
    return QString::fromUtf8(res::String(id));
}

// An action without data, such as a separator, gives 0, which the callers treat as no command.
int CommandIdOf(const QAction* action) {
    bool ok = false;
    int id = action->data().toInt(&ok);
    return ok ? id : 0;
}

}  // namespace

// The order matters: the document manager and the bars must exist before installMenu, because
// installing a menu queries the state of its commands and that query goes to both.
AppFrame::AppFrame(QWidget* parent) : QMainWindow(parent) {
    InitIcons();
    g_frame = this;
    setObjectName("ORVAAppFrame");
    setWindowTitle(Text(20500));
    setWindowIcon(QIcon(QStringLiteral(":/icons/7400.svg")));
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName("MDICLIENT");
    setCentralWidget(mdi_);
    docs_ = new DocumentManager(mdi_, this);
    connect(docs_, &DocumentManager::activeWindowChanged, this, &AppFrame::activeWindowChanged);
    connect(docs_, &DocumentManager::documentsChanged, this, &AppFrame::watchSystemMenus);
    setAcceptDrops(true);
    statusBar()->setObjectName("StatusBar");
    statusBar()->show();
    bars_ = new FrameBars(this);
    // The idle step runs once the events waiting after an input have been handled.
    idle_.setSingleShot(true);
    idle_.setInterval(0);
    connect(&idle_, &QTimer::timeout, this, &AppFrame::idleStep);
    // Lock keys pressed in other programs show at the latest after this.
    auto* slow = new QTimer(this);
    connect(slow, &QTimer::timeout, this, &AppFrame::scheduleIdle);
    slow->start(500);
    // Installed on the application, so the filter sees events of dialogs and menus too, not just
    // those of the frame.
    qApp->installEventFilter(this);
    connect(menuBar(), &QMenuBar::hovered, this, &AppFrame::showMenuHelp);
    installMenu(res::kFrameMenu);
    // installMenu builds accelerators for document menus but skips the frame's, so they are made
    // here. They come after the menu is installed, so their enabling has to be worked out once
    // more.
    buildAccelerators(res::kFrameMenu, res::kFrameAccelEntries);
    updateAccelerators();
    // The platform's default size: most of the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect avail = screen->availableGeometry();
        resize(avail.width() * 4 / 5, avail.height() * 4 / 5);
    }
    updateCommandUi();
}

AppFrame::~AppFrame() {
    // Document windows go before the bars and menus they talk to.
    qApp->removeEventFilter(this);
    idle_.stop();
    // Deleted by hand, because the base class would delete child objects only after this
    // destructor has finished. The pointer is then cleared for idleStep, AppBroadcast and
    // activeDocumentWindow, which test it.
    delete docs_;
    docs_ = nullptr;
    if (g_frame == this) g_frame = nullptr;
}

AppFrame* AppFrame::instance() {
    return g_frame;
}

// Turns the flat entry table into a menu tree, once per menu id. The open vector is a stack: a
// popup entry is pushed, items go to the popup on top, and an end entry pops it. So popup A, item
// 1, popup B, item 2, end, end gives A holding item 1 and submenu B, and B holding item 2. Items
// outside a popup are skipped.
void AppFrame::buildMenu(int menuId) {
    if (menus_.count(menuId) != 0) return;
    std::vector<QMenu*>& tops = menus_[menuId];
    QMap<int, QAction*>& actions = actions_[menuId];
    std::vector<QMenu*> open;
    for (const res::MenuEntry& e : menuEntries(menuId)) {
        switch (e.kind) {
            case res::MenuKind::kPopup: {
                QString title = QString::fromUtf8(e.text);
                QMenu* menu = open.empty() ? new QMenu(title, this) : open.back()->addMenu(title);
                if (open.empty()) tops.push_back(menu);
                connect(menu, &QMenu::aboutToShow, this, [this, menu] { updatePopup(menu); });
                connect(menu, &QMenu::hovered, this, &AppFrame::showMenuHelp);
                if (open.empty()) {
                    // A menu closed (also by Escape) leaves no help text behind.
                    connect(menu, &QMenu::aboutToHide, this, [this] { showStatusHelp({}); });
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
                connect(action, &QAction::triggered, this, [this, action] {
                    // The id is read from the action at the time of the click, because applyState
                    // may have given the item another one since it was built.
                    routeCommand(CommandIdOf(action));
                    updateCommandUi();
                });
                // The map is keyed by the id in the table. If an id occurs twice in one menu, the
                // later action takes the entry, and updateCommandUi then reaches just that one.
                actions.insert(e.id, action);
                // The popup that holds the New Window item is the one that receives the list of
                // open windows.
                if (e.id == cmd::kWindowNew) windowMenus_[menuId] = open.back();
                break;
            }
        }
    }
}

std::span<const res::MenuEntry> AppFrame::menuEntries(int menuId) const {
    if (menuId == res::kFrameMenu) return res::kFrameMenuEntries;
    for (DocumentType* t : docs_->types())
        if (t->menuId() == menuId) return t->menu();
    // An unknown id gives no entries; installMenu then finds no popups and leaves the present menu
    // in place.
    return {};
}

// The accelerator tables: shortcuts of the frame window that route their command as a menu
// item would. The frame's table is always live; a document type's while its menu is shown.
void AppFrame::buildAccelerators(int menuId, std::span<const res::AccelEntry> table) {
    for (const res::AccelEntry& e : table) {
        auto* a = new QAction(this);
        a->setObjectName(QStringLiteral("accel%1").arg(e.id));
        a->setShortcut(QKeySequence(QString::fromLatin1(e.keys)));
        a->setShortcutContext(Qt::WindowShortcut);
        // Unlike a menu item, an accelerator carries the id of its menu here and not its command
        // id; updateAccelerators uses it to tell the tables apart.
        a->setData(menuId);
        const int id = e.id;
        connect(a, &QAction::triggered, this, [this, id] {
            routeCommand(id);
            updateCommandUi();
        });
        addAction(a);
        accelerators_.push_back(a);
    }
}

// Qt treats a key held by two enabled shortcuts of one window as ambiguous and triggers neither.
// So if the frame and the active document type both define Ctrl+P, the frame's action is switched
// off while that type's menu is shown, and back on afterwards.
void AppFrame::updateAccelerators() {
    // The active kind's keys, which win over the frame's same keys.
    QList<QKeySequence> kindKeys;
    for (QAction* a : accelerators_)
        if (a->data().toInt() == currentMenu_ && currentMenu_ != res::kFrameMenu) kindKeys << a->shortcut();
    for (QAction* a : accelerators_) {
        const int table = a->data().toInt();
        a->setEnabled(table == currentMenu_ ||
                      (table == res::kFrameMenu && !kindKeys.contains(a->shortcut())));
    }
}

void AppFrame::installMenu(int menuId) {
    if (menuId == currentMenu_) return;
    // This test has to come before buildMenu, which fills menus_ for the id. It makes sure a
    // type's accelerators are created once, with its first menu.
    if (menus_.count(menuId) == 0 && menuId != res::kFrameMenu) {
        for (DocumentType* t : docs_->types())
            if (t->menuId() == menuId) buildAccelerators(menuId, t->accelerators());
    }
    buildMenu(menuId);
    if (menus_[menuId].empty()) return;
    QMenuBar* bar = menuBar();
    // Clearing takes the popups off the bar without deleting them; they belong to the frame and
    // are put back when their menu is installed again.
    bar->clear();
    for (QMenu* m : menus_[menuId]) bar->addMenu(m);
    // Set before the two updates below, which both work from the current menu.
    currentMenu_ = menuId;
    updateAccelerators();
    updateCommandUi();
}

// Prefers the action in the menu on show, then looks through the other menus built so far. The
// search uses the id from the menu table, even for an item whose id applyState has changed. Null
// when no built menu has the command.
QAction* AppFrame::commandAction(int id) const {
    auto it = actions_.find(currentMenu_);
    if (it != actions_.end()) {
        if (QAction* a = it->second.value(id, nullptr)) return a;
    }
    for (const auto& [menu, actions] : actions_) {
        if (QAction* a = actions.value(id, nullptr)) return a;
    }
    return nullptr;
}

void AppFrame::activeWindowChanged(DocumentWindow* window) {
    installMenu(window != nullptr ? window->menuId() : res::kFrameMenu);
    // Needed as well as installMenu, which returns early when the old and the new window share a
    // menu; the command states may still differ between them.
    updateCommandUi();
}

// A popup answers for the group of its first item that carries a command id.
int AppFrame::popupHelpId(QMenu* menu) const {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || a->menu() != nullptr) continue;
        int id = CommandIdOf(a);
        if (id > 0) return cmd::GroupOf(id);
    }
    // A popup with nothing but separators and submenus ends here.
    return cmd::kSystemGroup;
}

void AppFrame::showStatusHelp(const QString& text) {
    bars_->showStatusHelp(text);
}

// Calls made while the timer is pending are merged into one idle step.
void AppFrame::scheduleIdle() {
    if (!idle_.isActive()) idle_.start();
}

void AppFrame::idleStep() {
    bars_->updateUi();
    if (docs_ != nullptr) {
        if (DocumentWindow* w = docs_->ActiveDocumentWindow()) w->updateUi();
    }
}

// Visits the document windows, the tool bars directly under the frame, the status bar, and the
// top-level widgets whose parent is the frame. The last group takes in dialogs and also the top
// popups made by buildMenu, so the visitor must cope with different kinds of object.
void AppFrame::AppBroadcast(const std::function<void(QObject*)>& visit) {
    if (docs_ != nullptr) {
        for (DocumentWindow* w : docs_->AllDocumentWindows()) visit(w->widget());
    }
    for (QToolBar* bar : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) visit(bar);
    visit(statusBar());
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this && w->parentWidget() == this) visit(w);
    }
}

// Returning true swallows the event. That happens for a key the bars have used and for plain F1;
// everything else goes on to its receiver.
bool AppFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            NoteLockKey(event);
            auto* w = qobject_cast<QWidget*>(watched);
            // Keys for this frame's windows: the bars see them first, then the shortcuts.
            if (w != nullptr && w->window() == this && bars_->filterKey(watched, event)) {
                scheduleIdle();
                return true;
            }
            scheduleIdle();
            // F1 comes after the bars and the shortcuts: help on the menu item, the dialog or
            // the window in use.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier && w != nullptr) {
                int context = 0;
                if (auto* menu = qobject_cast<QMenu*>(w)) {
                    if (QAction* a = menu->activeAction()) {
                        // A highlighted submenu has no command id and gives the group of its first
                        // command instead. With nothing highlighted the context stays 0, which is
                        // what the Contents command passes.
                        context = a->menu() != nullptr ? popupHelpId(a->menu()) : CommandIdOf(a);
                    }
                } else {
                    context = HelpContextOf(w);
                }
                ShowHelp(context);
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            // Menus do not report hovering a greyed item; its help (why it is grey) shows too.
            if (auto* menu = qobject_cast<QMenu*>(watched)) {
                QAction* a = menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
                // Mouse moves arrive in a stream; remembering the greyed item shows its help once,
                // until the pointer is over an enabled item or over none.
                if (a != nullptr && !a->isEnabled() && a != lastGreyed_) {
                    lastGreyed_ = a;
                    // Items of a document window's system menu have no command ids of this
                    // program, so their help is found by text.
                    if (isSystemMenu(menu)) showSystemHelp(a);
                    else showMenuHelp(a);
                } else if (a == nullptr || a->isEnabled()) {
                    lastGreyed_ = nullptr;
                }
            }
            break;
        // These events may have changed what the bars display, so they ask for an idle step and
        // then carry on as usual.
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::FocusIn:
        case QEvent::WindowActivate:
        case QEvent::Shortcut:
            scheduleIdle();
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void AppFrame::showMenuHelp(QAction* action) {
    if (action == nullptr) return;
    if (action->isSeparator()) {
        // A single space blanks the line while still counting as a message; an empty text would
        // end the message and bring back the normal contents of the status bar.
        statusBar()->showMessage(QStringLiteral(" "));
        return;
    }
    int id = action->menu() != nullptr ? popupHelpId(action->menu()) : CommandIdOf(action);
    if (id <= 0) return;
    CommandState state;
    // The state may name another help text. When commandState answers for Save with no active
    // document, for example, the line shows text 20513 instead of the command's own.
    if (queryCommandState(id, state) && state.helpId != 0) id = state.helpId;
    QString text = Text(id).left(80);
    if (!text.isEmpty()) statusBar()->showMessage(text);
}

bool AppFrame::isSystemMenu(const QMenu* menu) const {
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        if (sub->systemMenu() == menu) return true;
    }
    return false;
}

// The window manager's commands keep their ids in the action order of a document window's
// system menu; their help texts are the application window's.
void AppFrame::showSystemHelp(QAction* action) {
    if (action == nullptr || action->isSeparator()) {
        showStatusHelp(QStringLiteral(" "));
        return;
    }
    struct Entry {
        const char* text;
        int help;
    };
    // Matched by the start of the text once the ampersand is gone, so "Mi&nimize" finds
    // "Minimize". An item that matches none, such as "Stay on Top", gets the general text of the
    // system group.
    static const Entry kSystem[] = {
        {"Restore", 24668}, {"Move", 24657}, {"Size", 24656}, {"Minimize", 24658},
        {"Maximize", 24659}, {"Close", 24662},
    };
    const QString text = action->text().remove('&');
    for (const Entry& e : kSystem) {
        if (text.startsWith(QLatin1String(e.text))) {
            showStatusHelp(Text(e.help));
            return;
        }
    }
    showStatusHelp(Text(cmd::kSystemGroup));
}

void AppFrame::watchSystemMenus() {
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        QMenu* menu = sub->systemMenu();
        // This runs again at each change of documents, and the property marks the menus already
        // connected. Without it one hover would call the help several times.
        if (menu == nullptr || menu->property("orvaWatched").toBool()) continue;
        menu->setProperty("orvaWatched", true);
        connect(menu, &QMenu::hovered, this, &AppFrame::showSystemHelp);
        connect(menu, &QMenu::aboutToHide, this, [this] { showStatusHelp({}); });
    }
}

// Carries a queried state over to a menu item: enabling, tick or bullet, and where the state asks
// for it a new text and command id.
void AppFrame::applyState(QAction* action, const CommandState& state) {
    action->setEnabled((state.flags & CommandState::kEnabled) != 0);
    bool checked = (state.flags & CommandState::kChecked) != 0;
    bool radio = (state.flags & CommandState::kRadio) != 0;
    if (radio && action->actionGroup() == nullptr) {
        // An exclusive group is what makes the style draw the radio bullet.
        auto* group = new QActionGroup(action);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        group->addAction(action);
    } else if (!radio && action->actionGroup() != nullptr) {
        action->actionGroup()->removeAction(action);
    }
    // An item that is neither ticked nor radio is made uncheckable, so that clicking it does not
    // make Qt toggle a tick. For a ticked item, the updateCommandUi after the command puts the
    // tick back in line with the real state.
    action->setCheckable(checked || radio);
    action->setChecked(checked);
    if (state.newTextId != 0) {
        QString text = Text(state.newTextId).left(80);
        if (!text.isEmpty()) action->setText(text);
        // With newId 0 the item keeps its id and just the text changes. Otherwise later clicks and
        // state queries use the new id.
        int newId = state.newId != 0 ? state.newId : CommandIdOf(action);
        action->setData(newId);
    }
}

// Rebuilds the numbered list of document windows at the end of the menu. One list serves the
// window popups of the different menus, so the old entries are first taken out of whichever popup
// they were put in, found as their parent.
void AppFrame::fillWindowList(QMenu* menu) {
    for (QAction* a : windowList_) {
        // Deletion waits for the event loop, so the action is still valid for the removal that
        // follows.
        a->deleteLater();
        if (QMenu* m = qobject_cast<QMenu*>(a->parent())) m->removeAction(a);
    }
    windowList_.clear();
    const QList<QMdiSubWindow*> subs = mdi_->subWindowList(QMdiArea::CreationOrder);
    if (subs.isEmpty()) return;
    windowList_.push_back(menu->addSeparator());
    int n = 0;
    for (QMdiSubWindow* sub : subs) {
        // Stops when the id range is used up: with a range of three ids, entries 0, 1 and 2 are
        // added and n = 3 ends the loop.
        if (n > cmd::kWindowLast - cmd::kWindowFirst) break;
        int id = cmd::kWindowFirst + n;
        ++n;
        // n has already been raised, so the first id is labelled 1. The title is inserted last, so
        // a percent sign in it is not taken for a place marker.
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(n).arg(sub->windowTitle()));
        a->setData(id);
        a->setObjectName(QString::number(id));
        auto* group = new QActionGroup(a);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        group->addAction(a);
        a->setCheckable(true);
        a->setChecked(sub == mdi_->currentSubWindow());
        connect(a, &QAction::triggered, this, [this, sub] {
            // The window may have been closed since the menu was filled, so the pointer is
            // compared with the present list before it is used.
            if (mdi_->subWindowList().contains(sub)) {
                if (sub->isMinimized()) sub->showNormal();
                mdi_->setActiveSubWindow(sub);
            }
        });
        windowList_.push_back(a);
    }
}

// The window list is filled first, so that its new entries are among the actions queried below. A
// submenu is queried under its group id, which lets a target grey it as a whole.
void AppFrame::updatePopup(QMenu* menu) {
    for (const auto& [id, m] : windowMenus_) {
        if (m == menu) fillWindowList(menu);
    }
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        int id = a->menu() != nullptr ? popupHelpId(a->menu()) : CommandIdOf(a);
        if (id <= 0) continue;
        CommandState state;
        if (queryCommandState(id, state)) applyState(a, state);
    }
}

// Updates the installed menu only; the items of other built menus wait until their menu is
// installed or a popup of theirs is opened.
void AppFrame::updateCommandUi() {
    auto it = actions_.find(currentMenu_);
    if (it == actions_.end()) return;
    for (QAction* a : it->second) {
        CommandState state;
        if (queryCommandState(CommandIdOf(a), state)) applyState(a, state);
    }
}

CommandTarget* AppFrame::activeDocumentWindow() const {
    return docs_ != nullptr ? docs_->ActiveDocumentWindow() : nullptr;
}

// The first target that returns true ends the search, so the bars can take a command before the
// document window, and the window before the frame. Whether the command is enabled is not asked
// here.
bool AppFrame::routeCommand(int id) {
    if (bars_->doCommand(id)) return true;
    if (CommandTarget* doc = activeDocumentWindow(); doc != nullptr && doc->doCommand(id)) {
        return true;
    }
    return doCommand(id);
}

// Must ask in the same order as routeCommand, or a menu item could show the state of one target
// and run the command of another.
bool AppFrame::queryCommandState(int id, CommandState& state) {
    if (bars_->commandState(id, state)) return true;
    if (CommandTarget* doc = activeDocumentWindow();
        doc != nullptr && doc->commandState(id, state)) {
        return true;
    }
    return commandState(id, state);
}

// The frame's own commands, tried after the bars and the document window. Accelerators arrive here
// without a state query, so the cases that work on the active document test it for null and still
// report the command as handled.
bool AppFrame::doCommand(int id) {
    DocumentRecord* active = docs_->ActiveDocument();
    scheduleIdle();
    switch (id) {
        case cmd::kFileOpen:
            docs_->OpenDocumentDialog();
            return true;
        case cmd::kFileNewData:
            docs_->NewDocumentOfType(kDocTypeData);
            return true;
        case cmd::kFileSave:
            if (active != nullptr) docs_->SaveDocument(active);
            return true;
        case cmd::kFileSaveAs:
            if (active != nullptr) docs_->SaveDocumentAs(active);
            return true;
        case cmd::kFileClose:
            if (active != nullptr) docs_->CloseDocument(active);
            return true;
        case cmd::kFileExit:
            // Closing goes through the event loop, as a close request from the window manager.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            return true;
        case cmd::kFilePrintSetup:
            PrintSetupDialog(this);
            return true;
        case cmd::kWindowNew:
            if (active != nullptr) docs_->OpenDocumentWindow(active);
            return true;
        case cmd::kWindowCascade:
            mdi_->cascadeSubWindows();
            return true;
        case cmd::kWindowTile:
            mdi_->tileSubWindows();
            return true;
        case cmd::kWindowArrangeIcons:
            for (QMdiSubWindow* sub : mdi_->subWindowList()) {
                if (sub->isMinimized()) sub->showMinimized();
            }
            return true;
        case cmd::kHelpContents:
            ShowHelp(0);
            return true;
        case cmd::kHelpAbout:
            AboutBox(this);
            return true;
        default:
            break;
    }
    // Commands that need no document window belong to the document types (New Map).
    for (DocumentType* t : docs_->types()) {
        if (t->doCommand(id)) return true;
    }
    return false;
}

// The document types are asked first, the reverse of doCommand, so a type's answer wins over the
// defaults below. That is how the New Map item becomes enabled although its case here always greys
// it.
bool AppFrame::commandState(int id, CommandState& state) {
    for (DocumentType* t : docs_->types()) {
        if (t->commandState(id, state)) return true;
    }
    DocumentRecord* active = docs_->ActiveDocument();
    // Returns true in both cases, because a greyed command has been answered for too.
    auto needsDocument = [&] {
        state.flags = active != nullptr ? CommandState::kEnabled : 0u;
        if (active == nullptr) state.helpId = kHelpNoDocument;
        return true;
    };
    switch (id) {
        case cmd::kFileNewMap:
            // The map type answers for it once it is registered.
            state.flags = 0;
            return true;
        case cmd::kFileNewData:
            state.flags = docs_->findType(kDocTypeData) != nullptr ? CommandState::kEnabled : 0u;
            return true;
        case cmd::kFileOpen:
            state.flags = docs_->types().empty() ? 0u : CommandState::kEnabled;
            return true;
        case cmd::kFileSave:
        case cmd::kFileSaveAs:
            // A document whose type has no save filter cannot be saved; Save is then greyed but
            // keeps its ordinary help.
            state.flags = active != nullptr && active->documentType().saveFilterId() != 0
                              ? CommandState::kEnabled
                              : 0u;
            if (active == nullptr) state.helpId = kHelpNoDocument;
            return true;
        case cmd::kFileClose:
        case cmd::kWindowNew:
        case cmd::kWindowCascade:
        case cmd::kWindowTile:
            return needsDocument();
        case cmd::kWindowArrangeIcons: {
            // Only minimised windows have icons to arrange.
            needsDocument();
            const QList<QMdiSubWindow*> subs = mdi_->subWindowList();
            const bool icons = std::any_of(subs.begin(), subs.end(),
                                           [](const QMdiSubWindow* s) { return s->isMinimized(); });
            if (active != nullptr && !icons) {
                state.flags = 0;
                state.helpId = kHelpNoIcon;
            }
            return true;
        }
        case cmd::kFileExit:
        case cmd::kFilePrintSetup:
        case cmd::kHelpContents:
        case cmd::kHelpAbout:
        case cmd::kDebugCommand:
            state.flags = CommandState::kEnabled;
            return true;
        default:
            break;
    }
    if (id >= cmd::kWindowFirst && id <= cmd::kWindowLast) {
        // The same creation order as in fillWindowList, so that an id's offset from kWindowFirst
        // means the same window in both places.
        const QList<QMdiSubWindow*> subs = mdi_->subWindowList(QMdiArea::CreationOrder);
        int index = id - cmd::kWindowFirst;
        state.flags = CommandState::kEnabled | CommandState::kRadio;
        // The id range can be longer than the list of windows, hence the bounds test.
        if (index < subs.size() && subs[index] == mdi_->currentSubWindow())
            state.flags |= CommandState::kChecked;
        state.helpId = cmd::kWindowActivateHelp;
        return true;
    }
    return false;
}

// Applies the stored window position and shows the frame. With no screen, no section name or
// nothing stored, the default size from the constructor is kept, callerShow decides how the window
// appears, and the result is false.
bool AppFrame::restorePlacement(int callerShow) {
    const common::SettingsSection section(kAppSection);
    QScreen* screen = QGuiApplication::primaryScreen();
    std::optional<common::WindowPlacement> placement;
    if (screen != nullptr && !section.Name().empty()) {
        QRect g = geometry();
        common::WindowPlacement current{
            callerShow, {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}};
        QRect s = screen->geometry();
        placement = section.ReadPlacement(kWindowPositionKey, current, callerShow, s.width(),
                                          s.height(), true);
    }
    int show = callerShow;
    if (placement) {
        const common::Rect& r = placement->normal;
        // Set before the window is shown, so that a maximised or minimised start has this size to
        // return to.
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

void AppFrame::dragEnterEvent(QDragEnterEvent* event) {
    // A drag with any URLs is let in; dropEvent then keeps those that are local files.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void AppFrame::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) files << url.toLocalFile();
    }
    event->acceptProposedAction();
    // Opened after the drop has ended, as File Open would.
    QTimer::singleShot(0, this, [this, files] { OpenFiles(*this, files); });
}

// Opens the files one by one; a failure does not stop the rest. A failed file that comes with a
// message is reported in a box and added to the result, while one without a message passes
// silently.
QStringList OpenFiles(AppFrame& frame, const QStringList& files) {
    QStringList messages;
    for (const QString& file : files) {
        QString message;
        if (frame.documents().OpenDocumentFile(file, false, &message) == nullptr && !message.isEmpty()) {
            messages << message;
            WarningBox(&frame, message);
        }
        frame.mdiArea()->update();
    }
    return messages;
}

void AppFrame::savePlacement() {
    const common::SettingsSection section(kAppSection);
    // The normal geometry is stored even while the window is maximised or minimised, so the next
    // start can restore the unmaximised size. The present geometry stands in when Qt has no normal
    // one.
    QRect g = normalGeometry();
    if (!g.isValid()) g = geometry();
    common::WindowPlacement p;
    p.showCommand = isMinimized() ? kShowMinimized : isMaximized() ? kShowMaximized : kShowNormal;
    p.normal = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    if (!section.Name().empty()) {
        section.WritePlacement(kWindowPositionKey, p);
    }
}

bool AppFrame::event(QEvent* event) {
    // Menus send their items' (empty) status tips after hovering, which would wipe the help
    // line; the help line comes from the command table instead.
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

// The first refusal ends the query, so documents are not asked about their changes when a dialog
// has already said no. Hidden dialogs and those that do not implement CloseQuery have no say.
bool AppFrame::queryClose() {
    // Modeless dialogs owned by the frame may refuse (one in the middle of a plot, say).
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || w->parentWidget() != this || !w->isVisible()) continue;
        if (auto* q = dynamic_cast<CloseQuery*>(w); q != nullptr && !q->queryEndSession()) return false;
    }
    return docs_->QueryCloseAll();
}

void AppFrame::closeEvent(QCloseEvent* event) {
    // The permission query: dialogs and documents (and their unsaved changes) may refuse.
    if (!queryClose()) {
        event->ignore();
        return;
    }
    // Nothing is saved or destroyed until the query has passed, so a refused close leaves the
    // program as it was. Settings and placement are written while the document windows still
    // exist.
    for (DocumentType* t : docs_->types()) t->saveSettings();
    savePlacement();
    if (QWidget* help = HelpWindowIfOpen()) help->close();
    docs_->DestroyDocumentWindows(nullptr);
    event->accept();
}

}  // namespace orva::shell
