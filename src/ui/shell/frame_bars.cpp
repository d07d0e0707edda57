/*
 * Builds the frame's tool bars, status panes and edit bar, and keeps them in step with the
 * commands behind them. updateUi settles who owns the edit bar, then queries the frame for the
 * state of the visible items and panes; clicks go back through the frame as routed commands. The
 * edit bar moves between Disabled, Ready, Enter and Edit: filterKey and eventFilter start and end
 * typing, and the owner accepts or refuses the text. The raw owner pointer is paired with a
 * guarded widget pointer, which must be checked before the owner is called.
 */
#include "ui/shell/frame_bars.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "ui/shell/command_ids.h"
#include "resources/strings.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/keyboard_locks.h"

namespace orva::shell {
namespace {

constexpr int kHelpStatusBarShown = 20578;
// The first of four consecutive string ids. refreshEditBar adds the number of the state to it, so
// the strings must keep the order of EditBarState's values.
constexpr int kTagTexts = 738001;  // "Disabled", "Ready", "Enter", "Edit"
constexpr int kUndoText = 20561;    // "&Undo\tCtrl+Z"
constexpr int kCantUndoText = 20560;
// A gap in the id lists given to makeToolBar, which tests for it before it treats an id as a
// control or a button.
constexpr int kSeparator = -1;

// Not owned. It points to the bars built last and is null when there are none, so the free
// functions at the end must test it.
FrameBars* g_bars = nullptr;

QString Text(int id) {
    return QString::fromUtf8(res::String(id));
}

// A widget counts as inside itself, and a null widget is inside nothing. The climb does not stop
// at windows, unlike the one in TargetOf.
bool IsInside(const QWidget* w, const QWidget* ancestor) {
    for (; w != nullptr; w = w->parentWidget()) {
        if (w == ancestor) return true;
    }
    return false;
}

// The window that would own the edit bar for a focused widget: the nearest widget, from the
// focused one up, that takes part in command routing.
CommandTarget* TargetOf(QWidget* w, QWidget** widget) {
    for (; w != nullptr; w = w->parentWidget()) {
        // A cast sideways from QWidget to CommandTarget: it succeeds only for widgets whose class
        // inherits both.
        if (auto* t = dynamic_cast<CommandTarget*>(w)) {
            *widget = w;
            return t;
        }
        // The window itself is tested before the climb ends, so focus in a dialog never finds a
        // target among the dialog's parents.
        if (w->isWindow()) break;
    }
    return nullptr;
}

// Keys that start typing into the edit bar from state Ready.
bool IsTypingKey(const QKeyEvent* e) {
    // Shift is left out of the mask on purpose of the test below: a capital letter starts an
    // entry, while Ctrl, Alt and Meta combinations stay free for shortcuts.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (e->key()) {
        // These keys yield no printable text, so they are named here. As toEnter clears the field
        // first, Backspace simply opens an empty entry.
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Clear:
            return true;
        default:
            break;
    }
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

}  // namespace

// The frame is the QObject parent and so deletes the bars. The order of the calls is the layout:
// bars of one area line up in the order they are added.
FrameBars::FrameBars(AppFrame* frame) : QObject(frame), frame_(frame) {
    g_bars = this;
    buildStatusBar();
    mainBar_ = makeToolBar("MainToolBar", Qt::TopToolBarArea,
                           {cmd::kFileNewMap, cmd::kFileNewData, cmd::kFileOpen, cmd::kFileSave,
                            kSeparator, cmd::kEditUndo, kSeparator, kSeparator, cmd::kOptionsFont,
                            cmd::kSlotTextColour, kSeparator, cmd::kToolSelect,
                            cmd::kToolGridRadius, cmd::kToolZoom, cmd::kToolSpy, kSeparator,
                            cmd::kMaskPaintToMask, cmd::kMaskUse, cmd::kMaskShow, kSeparator,
                            cmd::kToolNone},
                           CommandState::kHorizontalBar);
    styleBar_ = makeToolBar("StyleToolBar", Qt::TopToolBarArea,
                            {cmd::kSlotLineStyle, cmd::kSlotLineColour, kSeparator,
                             cmd::kSlotFillPattern, cmd::kSlotFillColour},
                            CommandState::kHorizontalBar);
    // The break starts a second row in the top area, so the edit bar, added next, sits below the
    // main and style bars.
    frame_->addToolBarBreak(Qt::TopToolBarArea);
    buildEditBar();
    paintBar_ = makeToolBar("PaintToolBar", Qt::LeftToolBarArea,
                            {cmd::kToolText, kSeparator, cmd::kToolPen, cmd::kToolBrush,
                             cmd::kToolFloodFill, kSeparator, cmd::kToolLine,
                             cmd::kToolConnectedLine, cmd::kToolPolyline, kSeparator,
                             cmd::kToolRectangle, cmd::kToolSquare, cmd::kToolEllipse,
                             cmd::kToolCircle, cmd::kToolPolygon},
                            CommandState::kVerticalBar);
}

FrameBars::~FrameBars() {
    // If newer bars have registered themselves meanwhile, their pointer must survive the end of
    // this instance.
    if (g_bars == this) g_bars = nullptr;
}

FrameBars* FrameBars::instance() {
    return g_bars;
}

// --- Building ---

QToolBar* FrameBars::makeToolBar(const char* name, Qt::ToolBarArea area,
                                 const std::vector<int>& ids, int asker) {
    auto* bar = new QToolBar(QString::fromUtf8(name), frame_);
    bar->setObjectName(QString::fromUtf8(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Hiding this action keeps the bar out of the main window's context menu, so the user cannot
    // switch it off there.
    bar->toggleViewAction()->setVisible(false);
    // The asker goes along with the queries for this bar's items, so whoever answers can tell a
    // horizontal bar from a vertical one or the status bar.
    askers_[bar] = asker;
    bar->installEventFilter(this);
    for (int id : ids) {
        if (id == kSeparator) {
            bar->addSeparator();
        } else if (id >= cmd::kSlotLineStyle && id <= cmd::kSlotTextColour) {
            // The slot ids form one unbroken range, kSlotLineStyle to kSlotTextColour. An id added
            // inside it becomes a widget, not an icon button.
            addControl(bar, id);
        } else {
            addButton(bar, id, asker);
        }
    }
    frame_->addToolBar(area, bar);
    return bar;
}

void FrameBars::addButton(QToolBar* bar, int id, int) {
    // The id serves as icon name, object name, action data and tooltip string id. Because the
    // queries also go by id, a new button needs only its id in the list and these resources.
    QAction* a = bar->addAction(QIcon(QStringLiteral(":/icons/%1.svg").arg(id)), QString());
    a->setObjectName(QString::number(id));
    a->setData(id);
    a->setEnabled(false);  // until someone answers for it
    a->setToolTip(Text(id));
    // A click on a checkable action flips its check mark by itself. The refresh after the command
    // puts the mark back to what the command's state says, and shows what else the command
    // changed.
    connect(a, &QAction::triggered, this, [this, id] {
        frame_->routeCommand(id);
        showStatusHelp({});
        frame_->updateCommandUi();
        updateUi();
    });
    connect(a, &QAction::hovered, this, [this, id] { showItemHelp(id, 0); });
    if (QWidget* button = bar->widgetForAction(a)) {
        // eventFilter turns this name back into the command id with toInt, so it must stay a plain
        // number.
        button->setObjectName(QString::number(id));
        button->installEventFilter(this);
    }
    items_.push_back({id, a, nullptr, bar});
}

void FrameBars::addControl(QToolBar* bar, int id) {
    Item item{id, nullptr, nullptr, bar};
    // The item has to be in the list first, because refreshControls works over items_. Calling it
    // at once lets the new widget land at the end of the bar, in the order of the id list.
    items_.push_back(item);
    refreshControls();
}

// Can be run again at any time: finished controls are skipped, and a placeholder is replaced once
// a factory for its id is there. An item holds either a placeholder in action or the real widget
// in control, not both. For example, a slot without a factory first gets a disabled combo box; a
// later run with the factory present inserts the control before it and removes the box.
void FrameBars::refreshControls() {
    for (Item& item : items_) {
        if (!(item.id >= cmd::kSlotLineStyle && item.id <= cmd::kSlotTextColour)) continue;
        if (item.control != nullptr) continue;
        // A placeholder stands in until the subsystem that serves the control exists; the
        // control then takes the placeholder's place.
        QAction* placeholderAction = item.action;
        // An existing placeholder is left alone until HasBarControl reports a factory; otherwise
        // each run would rebuild the same empty box.
        if (placeholderAction != nullptr &&
            !(placeholderAction->property("placeholder").toBool() && HasBarControl(item.id)))
            continue;
        QWidget* control = MakeBarControl(item.id, item.bar);
        bool placeholder = control == nullptr;
        if (placeholder) {
            auto* box = new QComboBox(item.bar);
            box->setMinimumWidth(item.id == cmd::kSlotLineStyle || item.id == cmd::kSlotFillPattern ? 90 : 70);
            box->setEnabled(false);
            control = box;
        }
        control->setObjectName(QString::number(item.id));
        control->setToolTip(Text(item.id));
        // Stays grey until refreshItem gets an answer that enables it.
        control->setEnabled(false);
        // Keep the order of the bar: in the placeholder's place, or (a new item, the bar's
        // last so far) at the end.
        QAction* a = placeholderAction != nullptr
                         ? item.bar->insertWidget(placeholderAction, control)
                         : item.bar->addWidget(control);
        if (placeholderAction != nullptr) {
            item.bar->removeAction(placeholderAction);
            // The action wraps the placeholder box and owns it, so the box goes with the action.
            placeholderAction->deleteLater();
            item.action = nullptr;
        }
        // refreshItem and the test above read this mark to tell a placeholder from a real action.
        a->setProperty("placeholder", placeholder);
        a->setObjectName(QStringLiteral("control%1").arg(item.id));
        if (placeholder) {
            item.action = a;
        } else {
            item.control = control;
        }
    }
}

void FrameBars::buildStatusBar() {
    QStatusBar* status = frame_->statusBar();
    status->setSizeGripEnabled(true);
    const QFontMetrics fm(status->font());
    // Pane widths are counted in the width of "W". If that is 10 pixels, a pane of 7 characters is
    // at least 7 * 10 + 6 = 76 pixels wide.
    const int ch = fm.horizontalAdvance(QLatin1Char('W'));
    struct PaneSpec {
        int id;
        int chars;  // 0 = fit the text
        int stretch;
        Qt::Alignment align;
    };
    const PaneSpec specs[] = {
        {cmd::kPaneGeneral, 20, 1, Qt::AlignLeft | Qt::AlignVCenter},
        {cmd::kPaneMapXY, 7, 0, Qt::AlignCenter},
        {cmd::kPaneMapLatLon, 14, 0, Qt::AlignCenter},
        {cmd::kPaneNumLock, 0, 0, Qt::AlignCenter},
        {cmd::kPaneCapsLock, 0, 0, Qt::AlignCenter},
        {cmd::kPaneScrollLock, 0, 0, Qt::AlignCenter},
    };
    for (const PaneSpec& s : specs) {
        auto* pane = new QLabel(status);
        pane->setObjectName(QString::number(s.id));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setAlignment(s.align);
        pane->setToolTip(Text(s.id));
        if (s.chars > 0) {
            pane->setMinimumWidth(s.chars * ch + 6);
        } else {
            pane->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("NUM")) + 12);
        }
        pane->setEnabled(false);
        pane->installEventFilter(this);
        // The panes are added as normal, not permanent, widgets, so a message from showStatusHelp
        // covers them and clearing it brings them back.
        status->addWidget(pane, s.stretch);
        panes_[s.id] = pane;
    }
}

// The edit bar's parts are not entered in items_, so the command queries of updateUi pass them by;
// refreshEditBar sets them from state_ alone.
void FrameBars::buildEditBar() {
    editBar_ = new QToolBar(QStringLiteral("EditBar"), frame_);
    editBar_->setObjectName("EditBar");
    editBar_->setMovable(false);
    editBar_->setFloatable(false);
    editBar_->setIconSize(QSize(16, 16));
    editBar_->toggleViewAction()->setVisible(false);
    askers_[editBar_] = CommandState::kHorizontalBar;
    tag_ = new QLabel(Text(kTagTexts), editBar_);
    tag_->setObjectName("257");
    tag_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    tag_->setAlignment(Qt::AlignCenter);
    tag_->setMinimumWidth(QFontMetrics(tag_->font()).horizontalAdvance(QLatin1Char('W')) * 6 + 8);
    tag_->setToolTip(Text(257));
    tag_->setEnabled(false);
    editBar_->addWidget(tag_);
    undoAction_ = editBar_->addAction(QIcon(":/icons/258.svg"), QString());
    undoAction_->setObjectName("258");
    undoAction_->setToolTip(Text(258));
    connect(undoAction_, &QAction::triggered, this, [this] { undo(); });
    acceptAction_ = editBar_->addAction(QIcon(":/icons/259.svg"), QString());
    acceptAction_->setObjectName("259");
    acceptAction_->setToolTip(Text(259));
    connect(acceptAction_, &QAction::triggered, this, [this] { accept(); });
    text_ = new QLineEdit(editBar_);
    text_->setObjectName("260");
    text_->setToolTip(Text(260));
    text_->installEventFilter(this);
    editBar_->addWidget(text_);
    // Typing sends kEditBarStart to the owner. This matters most after toEdit from Ready, which
    // only queries that command: the owner first receives it with the first change of the text.
    connect(text_, &QLineEdit::textEdited, this, [this] {
        if (!settingText_ && (state_ == EditBarState::kEnter || state_ == EditBarState::kEdit))
            ownerCommand(cmd::kEditBarStart);
    });
    frame_->addToolBar(Qt::TopToolBarArea, editBar_);
    refreshEditBar();
}

// --- Refreshing ---

void FrameBars::refreshItem(Item& item, int asker) {
    CommandState state;
    state.asker = asker;
    // With no answer the item keeps its last look. refreshPanes differs here: it empties the pane.
    if (!frame_->queryCommandState(item.id, state)) return;
    const bool enabled = (state.flags & CommandState::kEnabled) != 0;
    if (item.control != nullptr) {
        if (item.control->isEnabled() != enabled) item.control->setEnabled(enabled);
        return;
    }
    // A placeholder stays disabled even if its command is enabled, since there is nothing behind
    // it to operate.
    if (item.action == nullptr || item.action->property("placeholder").toBool()) return;
    const bool checked = (state.flags & CommandState::kChecked) != 0;
    if (item.action->isEnabled() != enabled) item.action->setEnabled(enabled);
    // An action becomes checkable at the first checked answer and stays so; commands that never
    // report a check remain plain push buttons.
    if (checked && !item.action->isCheckable()) item.action->setCheckable(true);
    if (item.action->isCheckable() && item.action->isChecked() != checked)
        item.action->setChecked(checked);
    // Kept for showItemHelp, which needs the help id between two refreshes.
    item.action->setProperty("helpId", state.helpId);
}

void FrameBars::refreshPanes() {
    for (auto& [id, pane] : panes_) {
        CommandState state;
        state.asker = CommandState::kStatusBar;
        if (!frame_->queryCommandState(id, state)) {
            // Nobody answers: an empty, grey pane.
            state = {};
        }
        const QString text = QString::fromStdString(state.paneText);
        if (pane->text() != text) pane->setText(text);
        const bool enabled = (state.flags & CommandState::kEnabled) != 0;
        if (pane->isEnabled() != enabled) pane->setEnabled(enabled);
        // How paneWidth is read: above 0 is a fixed width, -1 fits the text, below -1 only widens,
        // and 0 leaves the width alone. With a text of 50 pixels, textWidth is 62: a pane 80 wide
        // shrinks to 62 for -1 but stays at 80 for -2.
        const int textWidth = pane->fontMetrics().horizontalAdvance(text) + 12;
        if (state.paneWidth > 0) {
            pane->setFixedWidth(state.paneWidth);
        } else if (state.paneWidth == -1) {
            pane->setFixedWidth(textWidth);
        } else if (state.paneWidth < -1 && textWidth > pane->width()) {
            pane->setMinimumWidth(textWidth);
        }
    }
}

// Derives the look of the whole edit bar from state_, so every change of state_ must be followed
// by this call. The undo and accept buttons work only in Enter and Edit.
void FrameBars::refreshEditBar() {
    const int index = static_cast<int>(state_);
    tag_->setText(Text(kTagTexts + index));
    tag_->setEnabled(state_ != EditBarState::kDisabled);
    const bool editing = state_ == EditBarState::kEnter || state_ == EditBarState::kEdit;
    undoAction_->setEnabled(editing);
    acceptAction_->setEnabled(editing);
    text_->setReadOnly(state_ == EditBarState::kDisabled);
    text_->setEnabled(state_ != EditBarState::kDisabled);
}

void FrameBars::updateUi() {
    // The owner comes first because it can change state_, and state_ decides whether commandState
    // answers for Undo, Cut, Paste and the like in the queries below.
    updateOwner();
    for (Item& item : items_) {
        if (item.bar->isVisible()) refreshItem(item, askers_[item.bar]);
    }
    if (frame_->statusBar()->isVisible()) refreshPanes();
}

// --- Status help ---

void FrameBars::showStatusHelp(const QString& text) {
    if (text.isEmpty()) {
        frame_->statusBar()->clearMessage();
    } else {
        // Shown without a timeout, so the help stays until it is replaced or cleared.
        frame_->statusBar()->showMessage(text);
    }
}

void FrameBars::showItemHelp(int id, int helpId) {
    // A helpId of 0 means "look it up": the id stored by the last refreshItem is used, and if that
    // is 0 too, the command id itself names the text.
    if (helpId == 0) {
        for (const Item& item : items_) {
            if (item.id == id && item.action != nullptr)
                helpId = item.action->property("helpId").toInt();
        }
    }
    const QString text = Text(helpId != 0 ? helpId : id);
    if (!text.isEmpty()) showStatusHelp(text.left(80));
}

QLabel* FrameBars::pane(int id) const {
    auto it = panes_.find(id);
    return it != panes_.end() ? it->second : nullptr;
}

QAction* FrameBars::barAction(int id) const {
    // A control still on its placeholder yields the placeholder's action; once the real control is
    // in, there is none.
    for (const Item& item : items_) {
        if (item.id == id && item.action != nullptr) return item.action;
    }
    return nullptr;
}

// --- Commands ---

bool FrameBars::doCommand(int id) {
    // A result of false lets routing go on to the next target. The bars answer for their own
    // commands in any state, but for the editing commands only during Enter or Edit.
    if (id == cmd::kOptionsStatusBar) {
        QStatusBar* bar = frame_->statusBar();
        // isHidden tells whether the bar itself was hidden, whereas isVisible would also be false
        // while the whole frame is not shown.
        bar->setVisible(bar->isHidden());
        return true;
    }
    if (id >= cmd::kPaneNumLock && id <= cmd::kPaneScrollLock) {
        // The lock ids are consecutive, so the difference is the lock's index: 0, 1 or 2.
        ToggleKeyboardLock(id - cmd::kPaneNumLock);
        updateUi();
        return true;
    }
    if (id == cmd::kEditBarUndo) {
        undo();
        return true;
    }
    if (id == cmd::kEditBarAccept) {
        accept();
        return true;
    }
    const bool editing = state_ == EditBarState::kEnter || state_ == EditBarState::kEdit;
    if (!editing) return false;
    switch (id) {
        case cmd::kEditUndo:
            text_->undo();
            return true;
        case cmd::kEditRedo:
            text_->redo();
            return true;
        case cmd::kEditCut:
            text_->cut();
            return true;
        case cmd::kEditCopy:
            text_->copy();
            return true;
        case cmd::kEditPaste:
            text_->paste();
            return true;
        case cmd::kEditClear:
            // Deletes the selection or, without one, the character after the caret; commandState
            // enables the command only with a selection.
            text_->del();
            return true;
        default:
            return false;
    }
}

bool FrameBars::commandState(int id, CommandState& state) {
    if (id == cmd::kOptionsStatusBar) {
        const bool shown = !frame_->statusBar()->isHidden();
        state.flags =
            CommandState::kEnabled | CommandState::kRadio | (shown ? CommandState::kChecked : 0u);
        state.helpId = shown ? kHelpStatusBarShown : cmd::kOptionsStatusBar;
        return true;
    }
    if (id >= cmd::kPaneNumLock && id <= cmd::kPaneScrollLock) {
        const bool on = KeyboardLockState(id - cmd::kPaneNumLock);
        // The same lock is shown in two ways. In the status bar the pane always has its text and
        // is grey while the lock is off; any other asker gets an enabled item with a check mark.
        // The text ids are consecutive too: index 1 gives 16385 + 1 = 16386.
        if (state.asker == CommandState::kStatusBar) {
            state.paneText = res::String(16385 + (id - cmd::kPaneNumLock));
            state.flags = on ? CommandState::kEnabled : 0u;
        } else {
            state.flags = CommandState::kEnabled | (on ? CommandState::kChecked : 0u);
        }
        return true;
    }
    const bool editing = state_ == EditBarState::kEnter || state_ == EditBarState::kEdit;
    // Must match the test in doCommand, or a command would be shown by one target and carried out
    // by another.
    if (!editing) return false;
    switch (id) {
        case cmd::kEditUndo:
            state.flags = text_->isUndoAvailable() ? CommandState::kEnabled : 0u;
            state.newTextId = text_->isUndoAvailable() ? kUndoText : kCantUndoText;
            return true;
        case cmd::kEditRedo:
            state.flags = text_->isRedoAvailable() ? CommandState::kEnabled : 0u;
            return true;
        case cmd::kEditCut:
        case cmd::kEditCopy:
        case cmd::kEditClear:
            state.flags = text_->hasSelectedText() ? CommandState::kEnabled : 0u;
            return true;
        case cmd::kEditPaste:
            // Only text counts: a clipboard holding just a picture leaves Paste grey.
            state.flags = QApplication::clipboard()->text().isEmpty() ? 0u : CommandState::kEnabled;
            return true;
        default:
            return false;
    }
}

// --- The edit bar and its owner ---

bool FrameBars::ownerCommand(int id) {
    // owner_ is a raw pointer and dangles once its widget is destroyed, but the QPointer beside it
    // turns null then. So it is checked before the owner is used.
    if (ownerWidget_.isNull()) owner_ = nullptr;
    if (owner_ == nullptr) return false;
    return owner_->doCommand(id);
}

bool FrameBars::ownerQuery(int id) {
    if (ownerWidget_.isNull()) owner_ = nullptr;
    if (owner_ == nullptr) return false;
    CommandState state;
    state.asker = CommandState::kHorizontalBar;
    // An owner that does not answer counts the same as one that answers "disabled".
    return owner_->commandState(id, state) && (state.flags & CommandState::kEnabled) != 0;
}

// Follows the keyboard focus: finds the command target around it, releases the previous owner when
// the target differs, and asks the new one whether it wants the edit bar.
void FrameBars::updateOwner() {
    if (ownerWidget_.isNull()) {
        // The owner's widget is gone, so the pointer is dropped without sending it a leave
        // command.
        if (owner_ != nullptr) {
            owner_ = nullptr;
            toDisabled();
        }
    }
    QWidget* focus = QApplication::focusWidget();
    // While the user types, the focus is in the bar's own field, and the owner must stay.
    if (focus == text_) return;
    // As IsInside climbs past windows, a dialog parented to the frame also leaves the owner in
    // place.
    if (focus != nullptr && IsInside(focus, frame_) && !IsInside(focus, frame_->mdiArea())) {
        return;  // on a bar: nothing changes
    }
    QWidget* candidateWidget = nullptr;
    CommandTarget* candidate = nullptr;
    // With no focus widget, or with focus outside the frame, the candidate stays null and the
    // present owner is released below.
    if (focus != nullptr && IsInside(focus, frame_->mdiArea()))
        candidate = TargetOf(focus, &candidateWidget);
    if (owner_ != nullptr && candidate != owner_) {
        // Sent before toDisabled, while the owner can still read the text; toDisabled then clears
        // it.
        owner_->doCommand(cmd::kEditBarLeave);
        toDisabled();
    }
    if (candidate == nullptr) return;
    CommandState state;
    state.asker = CommandState::kHorizontalBar;
    // Asked at each refresh, also of the present owner: one that stops answering with "enabled"
    // loses the bar.
    if (candidate->commandState(cmd::kEditBarWouldOwn, state) &&
        (state.flags & CommandState::kEnabled) != 0) {
        if (owner_ != candidate) {
            owner_ = candidate;
            ownerWidget_ = candidateWidget;
        }
        // Only Disabled turns into Ready, so an entry in progress survives the refresh.
        if (state_ == EditBarState::kDisabled) {
            state_ = EditBarState::kReady;
            refreshEditBar();
        }
    } else if (owner_ != nullptr) {
        toDisabled();
    }
}

void FrameBars::toDisabled() {
    // The focus moves on before refreshEditBar disables the field; otherwise Qt would pick the
    // next widget itself.
    if (text_->hasFocus()) {
        if (savedFocus_) {
            savedFocus_->setFocus();
        } else if (QWidget* w = frame_->mdiArea()->activeSubWindow()) {
            w->setFocus();
        }
    }
    // settingText_ marks a change made by the program, so it is not reported to the owner as
    // typing.
    settingText_ = true;
    text_->clear();
    settingText_ = false;
    owner_ = nullptr;
    ownerWidget_ = nullptr;
    state_ = EditBarState::kDisabled;
    refreshEditBar();
}

// Ends an entry and hands the focus back, but leaves the text as it is. Without an owner the bar
// goes to Disabled and the result is false.
bool FrameBars::toReady() {
    if (owner_ == nullptr) {
        toDisabled();
        return false;
    }
    if (text_->hasFocus()) {
        if (savedFocus_) {
            savedFocus_->setFocus();
        } else if (ownerWidget_) {
            ownerWidget_->setFocus();
        }
    }
    state_ = EditBarState::kReady;
    refreshEditBar();
    return true;
}

bool FrameBars::toEnter() {
    // ownerQuery comes before any change, so an owner that does not allow typing leaves the bar,
    // the text and the focus untouched.
    if (state_ != EditBarState::kReady || !ownerQuery(cmd::kEditBarStart)) return false;
    // Must be taken before the field gets the focus, since toReady returns the focus to this
    // widget.
    savedFocus_ = QApplication::focusWidget();
    state_ = EditBarState::kEnter;
    refreshEditBar();
    text_->setFocus();
    settingText_ = true;
    text_->clear();
    settingText_ = false;
    // The owner is told only when the field is empty and ready. If it declines, the bar is
    // disabled, and filterKey then lets the key go its normal way.
    if (!ownerCommand(cmd::kEditBarStart)) {
        toDisabled();
        return false;
    }
    return true;
}

bool FrameBars::toEdit() {
    if (state_ == EditBarState::kDisabled || state_ == EditBarState::kEdit) return false;
    if (state_ == EditBarState::kReady && !ownerQuery(cmd::kEditBarStart)) return false;
    const bool fromEnter = state_ == EditBarState::kEnter;
    // If the field already has the focus, the earlier widget is kept; saving the field itself
    // would make toReady hand the focus back to it.
    if (!text_->hasFocus()) savedFocus_ = QApplication::focusWidget();
    state_ = EditBarState::kEdit;
    refreshEditBar();
    text_->setFocus();
    // From Ready the whole text is selected, so typing replaces it. From Enter the text and the
    // caret stay, so the user goes on where he was.
    if (!fromEnter) text_->selectAll();
    return true;
}

void FrameBars::accept() {
    if (state_ != EditBarState::kEnter && state_ != EditBarState::kEdit) return;
    // The owner may call refuseEditBarText while it handles the command. accepting_ opens that
    // window, and refusedAt_ tells afterwards whether it was used: -1 for accepted, 0 or more for
    // the refused position.
    accepting_ = true;
    refusedAt_ = -1;
    const bool answered = ownerCommand(cmd::kEditBarAcceptText);
    accepting_ = false;
    if (answered && refusedAt_ >= 0) {
        // Refused: the typed text stays, being edited, with the caret where it goes wrong.
        state_ = EditBarState::kEdit;
        refreshEditBar();
        text_->setFocus();
        text_->deselect();
        // Limited to the text: a position of 9 in a text of 5 characters puts the caret at 5.
        text_->setCursorPosition(std::min(refusedAt_, int(text_->text().size())));
    } else if (answered) {
        toReady();
    } else {
        toDisabled();
    }
}

bool FrameBars::refuseEditBarText(int position) {
    if (!accepting_) return false;
    // Negative positions become 0, because -1 would read as "not refused" in accept.
    refusedAt_ = std::max(0, position);
    return true;
}

void FrameBars::undo() {
    if (state_ != EditBarState::kEnter && state_ != EditBarState::kEdit) return;
    // The owner is expected to answer this command; without an answer the bar is disabled, as in
    // accept.
    if (ownerCommand(cmd::kEditBarUndoText)) {
        toReady();
    } else {
        toDisabled();
    }
}

bool FrameBars::setEditBarText(const QString& text) {
    if (owner_ == nullptr) return false;
    settingText_ = true;
    text_->setText(text);
    // With the caret at the start, a text longer than the field shows its beginning.
    text_->setCursorPosition(0);
    settingText_ = false;
    // A text set during an entry replaces what was typed, so the entry ends and the focus goes
    // back.
    if (state_ == EditBarState::kEnter || state_ == EditBarState::kEdit) toReady();
    return true;
}

QString FrameBars::editBarText() const {
    return owner_ != nullptr ? text_->text() : QString();
}

void FrameBars::postKeyToOwner(int key, Qt::KeyboardModifiers mods) {
    if (ownerWidget_.isNull()) return;
    // Posted, not sent: the owner gets the keys after the current event is finished. The queue
    // takes over the events and deletes them.
    QApplication::postEvent(ownerWidget_, new QKeyEvent(QEvent::KeyPress, key, mods));
    QApplication::postEvent(ownerWidget_, new QKeyEvent(QEvent::KeyRelease, key, mods));
}

bool FrameBars::filterKey(QObject* target, QEvent* event) {
    // inBars_ is set while the first typed character is passed on to the field, so that key is not
    // filtered a second time.
    if (event->type() != QEvent::KeyPress || inBars_) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (owner_ == nullptr || ownerWidget_.isNull()) return false;
    const bool inText = target == text_;
    if (state_ == EditBarState::kReady) {
        if (inText) return false;
        // Only keys meant for the owner's widget or its children may start an entry; the rest of
        // the frame keeps its keys.
        if (!IsInside(qobject_cast<QWidget*>(target), ownerWidget_)) return false;
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
            toEdit();
            return true;
        }
        // IsTypingKey has to be tested first, because toEnter already changes the state and the
        // focus.
        if (IsTypingKey(key) && toEnter()) {
            // The key that started the typing is the first character of the new text.
            inBars_ = true;
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QApplication::sendEvent(text_, &copy);
            inBars_ = false;
            return true;
        }
        return false;
    }
    if ((state_ != EditBarState::kEnter && state_ != EditBarState::kEdit) || !inText) return false;
    switch (key->key()) {
        case Qt::Key_F2:
            toEdit();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The text is accepted before the key is posted, so the owner sees the key with the
            // entry already handled. If accept has disabled the bar, the owner widget is null and
            // nothing is posted.
            accept();
            postKeyToOwner(key->key(), key->modifiers());
            return true;
        case Qt::Key_Escape:
            undo();
            postKeyToOwner(key->key(), key->modifiers());
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            // In Enter these keys go to the owner, so Left moves there and not in the text. In
            // Edit they work on the caret, except Tab and Backtab, which are swallowed so that the
            // focus stays in the field.
            if (state_ == EditBarState::kEdit) return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            postKeyToOwner(key->key(), key->modifiers());
            return true;
        default:
            return false;
    }
}

bool FrameBars::eventFilter(QObject* watched, QEvent* event) {
    // The press itself is passed on, so the click still places the caret after the change to Edit.
    if (watched == text_ && event->type() == QEvent::MouseButtonPress &&
        (state_ == EditBarState::kReady || state_ == EditBarState::kEnter)) {
        toEdit();
        return false;
    }
    // A double click on a pane routes its command (the lock panes switch their lock).
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (auto& [id, pane] : panes_) {
            if (watched == pane) {
                frame_->routeCommand(id);
                updateUi();
                return true;
            }
        }
    }
    // A press on a grey button reaches its bar: it shows the button's help and beeps.
    if (auto* bar = qobject_cast<QToolBar*>(watched); bar != nullptr && event->type() == QEvent::MouseButtonPress) {
        // position() is relative to the bar, as childAt expects. Buttons without a numeric name,
        // which are not commands, fail the conversion and are ignored.
        auto* button = qobject_cast<QToolButton*>(bar->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
        bool ok = false;
        const int id = button != nullptr ? button->objectName().toInt(&ok) : 0;
        if (ok && !button->isEnabled()) {
            showItemHelp(id, 0);
            QApplication::beep();
        }
    }
    // On a command button a press shows the help text, and leaving the button clears it, which
    // brings the panes back.
    if (auto* button = qobject_cast<QToolButton*>(watched)) {
        bool ok = false;
        const int id = button->objectName().toInt(&ok);
        if (ok) {
            if (event->type() == QEvent::MouseButtonPress) {
                showItemHelp(id, 0);
            } else if (event->type() == QEvent::Leave) {
                showStatusHelp({});
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- The calls of bars.h ---

bool SetEditBarText(const QString& text) {
    // These free functions may be called with no frame bars in existence: the text is then not set
    // and the result is false.
    FrameBars* bars = FrameBars::instance();
    return bars != nullptr && bars->setEditBarText(text);
}

bool RefuseEditBarText(int position) {
    FrameBars* bars = FrameBars::instance();
    return bars != nullptr && bars->refuseEditBarText(position);
}

QString GetEditBarText() {
    FrameBars* bars = FrameBars::instance();
    return bars != nullptr ? bars->editBarText() : QString();
}

EditBarState GetEditBarState() {
    // Without bars the state reads as Disabled, the same as bars without an owner, so callers need
    // no separate test.
    FrameBars* bars = FrameBars::instance();
    return bars != nullptr ? bars->editState() : EditBarState::kDisabled;
}

}  // namespace orva::shell
