#pragma once
// The frame's bar set: the status bar with its panes, the edit bar, and the main, style and
// paint tool bars. The bars own no commands: every button, pane and control asks its state
// with the command-state query and routes its command through the frame. They are the first
// step of the frame's routing (status bar toggle, lock panes, the edit bar's commands).

#include <QObject>
#include <QPointer>
#include <map>
#include <vector>

#include "ui/shell/bars.h"
#include "ui/shell/command_target.h"

class QAction;
class QLabel;
class QLineEdit;
class QStatusBar;
class QToolBar;
class QToolButton;
class QWidget;

namespace orva::shell {

class AppFrame;

class FrameBars : public QObject, public CommandTarget {
    Q_OBJECT
public:
    explicit FrameBars(AppFrame* frame);
    ~FrameBars() override;

    static FrameBars* instance();

    // The first step of routing and state queries.
    bool doCommand(int id) override;
    bool commandState(int id, CommandState& state) override;
    // The idle refresh: the edit bar's owner, then every item of every visible bar.
    void updateUi() override;

    // Keys reach the edit bar before anything else; true when it took the key.
    bool filterKey(QObject* target, QEvent* event);

    // Status help across the status bar; an empty text restores the panes.
    void showStatusHelp(const QString& text);

    // The edit bar.
    EditBarState editState() const { return state_; }
    bool setEditBarText(const QString& text);
    // See shell::RefuseEditBarText.
    bool refuseEditBarText(int position);
    QString editBarText() const;
    CommandTarget* editOwner() const { return owner_; }
    QLineEdit* editText() const { return text_; }

    QToolBar* mainBar() const { return mainBar_; }
    QToolBar* styleBar() const { return styleBar_; }
    QToolBar* paintBar() const { return paintBar_; }
    QToolBar* editBar() const { return editBar_; }
    // A status pane by command id (16400, 16391, 16392, 16388 to 16390), or none.
    QLabel* pane(int id) const;
    // The tool bar action of a command id (first bar holding it), or none.
    QAction* barAction(int id) const;

    // Makes the controls of registered factories that arrived after the bars were built.
    void refreshControls();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        int id;
        QAction* action = nullptr;   // buttons
        QWidget* control = nullptr;  // controls 289 to 293
        QToolBar* bar = nullptr;
    };

    QToolBar* makeToolBar(const char* name, Qt::ToolBarArea area, const std::vector<int>& ids,
                          int asker);
    void addButton(QToolBar* bar, int id, int asker);
    void addControl(QToolBar* bar, int id);
    void buildStatusBar();
    void buildEditBar();
    void refreshItem(Item& item, int asker);
    void refreshPanes();
    void refreshEditBar();
    void showItemHelp(int id, int helpId);

    // Edit bar state changes.
    void toDisabled();
    bool toReady();
    bool toEnter();
    bool toEdit();
    void updateOwner();
    bool ownerCommand(int id);
    bool ownerQuery(int id);
    void accept();
    void undo();
    void postKeyToOwner(int key, Qt::KeyboardModifiers mods);

    AppFrame* frame_;
    QToolBar* mainBar_ = nullptr;
    QToolBar* styleBar_ = nullptr;
    QToolBar* paintBar_ = nullptr;
    QToolBar* editBar_ = nullptr;
    std::vector<Item> items_;
    std::map<QToolBar*, int> askers_;
    std::map<int, QLabel*> panes_;
    std::map<int, unsigned> paneFlags_;
    QLabel* tag_ = nullptr;
    QLineEdit* text_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* acceptAction_ = nullptr;

    EditBarState state_ = EditBarState::kDisabled;
    CommandTarget* owner_ = nullptr;
    QPointer<QWidget> ownerWidget_;
    QPointer<QWidget> savedFocus_;
    bool settingText_ = false;
    bool accepting_ = false;  // the owner is accepting the text
    int refusedAt_ = -1;      // where the owner refused it, -1 when it did not
    bool inBars_ = false;  // re-entry guard of the bars' own routing
    // Lock states as last seen (for the lock panes where the platform cannot be asked).
    bool locks_[3] = {false, false, false};
};

}  // namespace orva::shell
