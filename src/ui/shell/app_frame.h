#pragma once
// The frame window: menus, MDI area, bars; command routing and state; the document manager;
// its placement in the settings file; the close sequence with its permission query.

#include <QMainWindow>
#include <QMap>
#include <QTimer>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "ui/shell/command_target.h"
#include "ui/shell/menus.h"

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QMdiArea;
class QMenu;

namespace orva::shell {

class DocumentManager;
class DocumentWindow;
class FrameBars;

class AppFrame : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    // Windows' show commands, as stored in the placement.
    enum ShowCommand { kShowHide = 0, kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3 };

    explicit AppFrame(QWidget* parent = nullptr);
    ~AppFrame() override;

    // The frame of the running program (the last one made), or none.
    static AppFrame* instance();

    // Bars, then the active document window, then the shell's own table.
    bool routeCommand(int id);
    bool queryCommandState(int id, CommandState& state);
    // Sets the enabled, checked and text state of every command of the current menu.
    void updateCommandUi();

    // Restores the placement stored under "App"/"WindowPosition" and shows the frame; without
    // a stored placement the frame is shown with callerShow. Answers whether one was applied.
    bool restorePlacement(int callerShow = kShowNormal);
    void savePlacement();

    QMdiArea* mdiArea() const { return mdi_; }
    DocumentManager& documents() const { return *docs_; }
    FrameBars& bars() const { return *bars_; }
    // The idle step: the bars refresh their items, the active document window its state.
    void idleStep();
    // Sends nothing: calls `visit` for every document window, then every bar, then every
    // window owned by the frame (modeless dialogs), as palette and colour changes need.
    void AppBroadcast(const std::function<void(QObject*)>& visit);
    // The action of a command in the menu now shown (or, failing that, in any built menu).
    QAction* commandAction(int id) const;
    // The menu resource now shown (7500 while no document window is active).
    int currentMenuId() const { return currentMenu_; }

    // Shows a one-line help text across the status bar; an empty text restores it.
    void showStatusHelp(const QString& text);

    // The shell's own commands and their default states.
    bool doCommand(int id) override;
    bool commandState(int id, CommandState& state) override;

    // Writes the display formats (the program's defaults) to section "App".

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The close permission query: bars, modeless dialogs, then the documents.
    bool queryClose();
    void scheduleIdle();

    void buildMenu(int menuId);
    // The frame's entries or those of the document type whose menu it is.
    std::span<const res::MenuEntry> menuEntries(int menuId) const;
    void buildAccelerators(int menuId, std::span<const res::AccelEntry> table);
    void updateAccelerators();
    void installMenu(int menuId);
    void updatePopup(QMenu* menu);
    void fillWindowList(QMenu* menu);
    void applyState(QAction* action, const CommandState& state);
    void showMenuHelp(QAction* action);
    int popupHelpId(QMenu* menu) const;
    CommandTarget* activeDocumentWindow() const;
    void activeWindowChanged(DocumentWindow* window);
    bool isSystemMenu(const QMenu* menu) const;
    void showSystemHelp(QAction* action);
    void watchSystemMenus();

    QMdiArea* mdi_ = nullptr;
    FrameBars* bars_ = nullptr;
    QTimer idle_;
    DocumentManager* docs_ = nullptr;
    int currentMenu_ = 0;
    std::map<int, std::vector<QMenu*>> menus_;       // top-level popups of each built menu
    std::map<int, QMap<int, QAction*>> actions_;     // command actions of each built menu
    std::map<int, QMenu*> windowMenus_;              // the Window popup of each menu
    std::vector<QAction*> windowList_;               // entries 5127.. now in a Window popup
    QAction* lastGreyed_ = nullptr;
    std::vector<QAction*> accelerators_;
};

// Opens files in order through the document manager (the command line, a drop); one that
// cannot be opened is reported and skipped. Answers the messages shown.
QStringList OpenFiles(AppFrame& frame, const QStringList& files);

}  // namespace orva::shell
