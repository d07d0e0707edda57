#pragma once
// The menu bar of data windows, as a declarative table (the form of ui/shell/menus.h).

#include "ui/shell/menus.h"

namespace orva::data::ui {

constexpr int kDataMenu = 7502;

// clang-format off
inline constexpr res::MenuEntry kDataMenuTop[] = {
    {res::MenuKind::kPopup, 0, "&File"},
};
// Ctrl+N in a data window makes a data document.
inline constexpr res::MenuEntry kDataNewPopup[] = {
    {res::MenuKind::kPopup, 0, "&New"},
        {res::MenuKind::kItem, cmd::kFileNewMap, "&Map..."},
        {res::MenuKind::kItem, cmd::kFileNewData, "&Data...\tCtrl+N"},
    {res::MenuKind::kEnd, 0, nullptr},
};
inline constexpr res::MenuEntry kDataFileRest[] = {
        {res::MenuKind::kItem, cmd::kFileExportCommands, "&Export Commands..."},
        {res::MenuKind::kSeparator, 0, nullptr},
        {res::MenuKind::kItem, cmd::kFileExit, "E&xit"},
    {res::MenuKind::kEnd, 0, nullptr},
};
// From the Edit menu's own items on.
inline constexpr res::MenuEntry kDataMenuBody[] = {
        {res::MenuKind::kItem, cmd::kEditCut, "Cu&t\tCtrl+X"},
        {res::MenuKind::kItem, cmd::kEditCopy, "&Copy\tCtrl+C"},
        {res::MenuKind::kItem, cmd::kEditPaste, "&Paste\tCtrl+V"},
        {res::MenuKind::kItem, cmd::kEditClear, "Cl&ear\tDel"},
        {res::MenuKind::kSeparator, 0, nullptr},
        {res::MenuKind::kItem, cmd::kEditFields, "&Fields..."},
        {res::MenuKind::kSeparator, 0, nullptr},
        {res::MenuKind::kItem, cmd::kEditDeleteRecords, "&Delete"},
        {res::MenuKind::kItem, cmd::kEditInsertRecords, "&Insert"},
    {res::MenuKind::kEnd, 0, nullptr},
    {res::MenuKind::kPopup, 0, "Fo&rmat"},  // O is Options
        {res::MenuKind::kItem, cmd::kFormatNumber, "&Number..."},
        {res::MenuKind::kItem, cmd::kFormatColumn, "&Column..."},
    {res::MenuKind::kEnd, 0, nullptr},
    {res::MenuKind::kPopup, 0, "&Data"},
        {res::MenuKind::kItem, cmd::kDataSort, "&Sort..."},
        {res::MenuKind::kItem, cmd::kDataMerge, "&Merge..."},
        {res::MenuKind::kItem, cmd::kDataAlgorithm, "&Algorithm..."},
        {res::MenuKind::kItem, cmd::kDataStatistics, "S&tatistics"},
    {res::MenuKind::kEnd, 0, nullptr},
    {res::MenuKind::kPopup, 0, "&Options"},
        {res::MenuKind::kItem, cmd::kOptionsStatusBar, "&Status Bar"},
        {res::MenuKind::kItem, cmd::kOptionsFont, "&Font..."},
        {res::MenuKind::kItem, cmd::kDataFieldTags, "Field &Tags"},
    {res::MenuKind::kEnd, 0, nullptr},
};
// clang-format on
// The data window's own keys, live while one is active (after the frame's, over which they win).
inline constexpr res::AccelEntry kDataAccelEntries[] = {
    {"Ctrl+N", cmd::kFileNewData},
};
inline constexpr auto kDataMenuEntries =
    res::JoinMenu(kDataMenuTop, kDataNewPopup, res::kFileDocumentItems, kDataFileRest, res::kEditUndoRedo,
                  kDataMenuBody, res::kWindowPopup, res::kHelpPopup);

}  // namespace orva::data::ui
