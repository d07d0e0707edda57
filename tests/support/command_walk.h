#pragma once
// Walks every command a user can point at: each item of the frame's menu and of every document
// kind's menu, and each tool bar button. Each walk answers the commands a check refuses, one
// line each, so a test shows all the gaps at once.

#include <QAction>
#include <QStringList>
#include <QToolBar>

#include <functional>
#include <span>

#include "resources/strings.h"
#include "support/frame_fixture.h"
#include "ui/data/data_document_type.h"
#include "ui/map/map_document_type.h"
#include "ui/plot/plot_commands.h"
#include "ui/shell/frame_bars.h"
#include "ui/shell/menus.h"

namespace orva::testing {

using CommandCheck = std::function<bool(int id)>;

// The document kinds whose commands are walked, as the program registers them: data, the map
// kinds and the map windows' plot commands.
inline void RegisterAllKinds(shell::DocumentManager& docs) {
    docs.registerType(std::make_unique<data::ui::DataDocumentType>());
    mapwin::RegisterMapDocuments(docs);
    geo::ui::RegisterPlotCommands(docs);
}

// "menu: id text" for each item of the table that `ok` refuses.
inline QStringList MenuItemsRefused(const QString& menu, std::span<const res::MenuEntry> entries,
                                    const CommandCheck& ok) {
    QStringList refused;
    for (const res::MenuEntry& e : entries)
        if (e.kind == res::MenuKind::kItem && !ok(e.id))
            refused << QStringLiteral("%1: %2 %3").arg(menu).arg(e.id).arg(QString::fromUtf8(e.text));
    return refused;
}

// The frame's menu and every kind's; `kinds` counts the kinds with a menu of their own.
inline QStringList AllMenuItemsRefused(FrameFixture& fixture, const CommandCheck& ok, int& kinds) {
    QStringList refused = MenuItemsRefused(QStringLiteral("frame"), res::kFrameMenuEntries, ok);
    kinds = 0;
    for (shell::DocumentType* t : fixture.docs().types()) {
        if (t->menuId() == 0 || t->menu().empty()) continue;
        ++kinds;
        refused << MenuItemsRefused(t->untitledWord(), t->menu(), ok);
    }
    return refused;
}

// "bar id" for each tool bar button that `ok` refuses; `buttons` counts the buttons.
inline QStringList ToolBarButtonsRefused(FrameFixture& fixture, const CommandCheck& ok, int& buttons) {
    shell::FrameBars& bars = fixture.frame().bars();
    QStringList refused;
    buttons = 0;
    for (QToolBar* bar : {bars.mainBar(), bars.styleBar(), bars.paintBar()})
        for (QAction* a : bar->actions()) {
            const int id = a->data().toInt();
            if (a->isSeparator() || id <= 0) continue;
            ++buttons;
            if (!ok(id)) refused << QStringLiteral("%1 %2").arg(bar->objectName()).arg(id);
        }
    return refused;
}

// A menu with a gap planted in it: a known command, then 8968, an id no command has (it has no
// string and no topic). A walk over it must answer kPlantedGapRefused.
inline constexpr res::MenuEntry kPlantedGap[] = {
    {res::MenuKind::kPopup, 0, "&Plot"},
    {res::MenuKind::kItem, cmd::kPlotGeography, "&Geography..."},
    {res::MenuKind::kItem, 8968, "&Nothing"},
    {res::MenuKind::kEnd, 0, nullptr},
};
inline const QString kPlantedGapRefused = QStringLiteral("planted: 8968 &Nothing");

}  // namespace orva::testing
