#pragma once
// The frame window: menu, MDI area, status bar; command routing and state; its placement in the
// settings file.

#include <QMainWindow>
#include <QMap>

#include "shell/command_target.h"

class QAction;
class QMdiArea;
class QMenu;

namespace orva::shell {

class AppFrame : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    // Windows' show commands, as stored in the placement.
    enum ShowCommand { kShowHide = 0, kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3 };

    explicit AppFrame(QWidget* parent = nullptr);
    ~AppFrame() override;

    // Bars, then the active document window, then the shell's own table.
    bool routeCommand(int id);
    bool queryCommandState(int id, CommandState& state);
    // Sets the enabled, checked and text state of every menu command.
    void updateCommandUi();

    // Restores the placement stored under "App"/"WindowPosition" and shows the frame; without
    // a stored placement the frame is shown with callerShow. Answers whether one was applied.
    bool restorePlacement(int callerShow = kShowNormal);
    void savePlacement();

    QMdiArea* mdiArea() const { return mdi_; }
    QAction* commandAction(int id) const { return actions_.value(id, nullptr); }

    // The shell's own commands and their default states.
    bool doCommand(int id) override;
    bool commandState(int id, CommandState& state) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    class Bars;

    void buildMenu(int menuId);
    void updatePopup(QMenu* menu);
    void applyState(QAction* action, const CommandState& state);
    void showMenuHelp(QAction* action);
    int popupHelpId(QMenu* menu) const;
    CommandTarget* activeDocumentWindow() const;
    void showAbout();

    QMdiArea* mdi_ = nullptr;
    Bars* bars_ = nullptr;
    QMap<int, QAction*> actions_;
};

}  // namespace orva::shell
