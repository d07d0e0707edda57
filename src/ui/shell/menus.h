#pragma once
// Menu and accelerator resources as declarative tables: popups, items keyed by command id,
// separators. The item texts are the menu texts ("&" marks the mnemonic, "\t" starts the
// shortcut text); the status help of an item is the string with its command id, the help of a
// popup the string with the group id of its first item.

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <span>

#include "ui/shell/command_ids.h"

namespace orva::res {

enum class MenuKind { kPopup, kEnd, kItem, kSeparator };

struct MenuEntry {
    MenuKind kind;
    int id;            // command id of an item; 0 otherwise
    const char* text;  // popup title or item text
};

constexpr int kFrameMenu = 7500;  // shown while no document window is active; each document
                                  // kind brings the menu of its own windows

// clang-format off
// Pieces the frame's menu bar and those of the document kinds share. Ctrl+N makes a map, or in
// a data window a data document (the data kind has its own New popup and key).
inline constexpr MenuEntry kFileNewPopup[] = {
    {MenuKind::kPopup, 0, "&New"},
        {MenuKind::kItem, cmd::kFileNewMap, "&Map...\tCtrl+N"},
        {MenuKind::kItem, cmd::kFileNewData, "&Data..."},
    {MenuKind::kEnd, 0, nullptr},
};
// What every document window's File menu starts with after New, and its Edit menu with.
inline constexpr MenuEntry kFileDocumentItems[] = {
        {MenuKind::kItem, cmd::kFileOpen, "&Open...\tCtrl+O"},
        {MenuKind::kItem, cmd::kFileClose, "&Close"},
        {MenuKind::kSeparator, 0, nullptr},
        {MenuKind::kItem, cmd::kFileSave, "&Save\tCtrl+S"},
        {MenuKind::kItem, cmd::kFileSaveAs, "Save &As..."},
};
inline constexpr MenuEntry kEditUndoRedo[] = {
    {MenuKind::kPopup, 0, "&Edit"},
        {MenuKind::kItem, cmd::kEditUndo, "Can't &Undo\tCtrl+Z"},
        {MenuKind::kItem, cmd::kEditRedo, "&Redo\tCtrl+Y"},
        {MenuKind::kSeparator, 0, nullptr},
};
inline constexpr MenuEntry kWindowPopup[] = {
    {MenuKind::kPopup, 0, "&Window"},
        {MenuKind::kItem, cmd::kWindowNew, "&New Window"},
        {MenuKind::kItem, cmd::kWindowCascade, "&Cascade\tShift+F5"},
        {MenuKind::kItem, cmd::kWindowTile, "&Tile\tShift+F4"},
        {MenuKind::kItem, cmd::kWindowArrangeIcons, "&Arrange Icons"},
    {MenuKind::kEnd, 0, nullptr},
};
inline constexpr MenuEntry kHelpPopup[] = {
    {MenuKind::kPopup, 0, "&Help"},
        {MenuKind::kItem, cmd::kHelpContents, "&Contents"},
        {MenuKind::kSeparator, 0, nullptr},
        {MenuKind::kItem, cmd::kHelpAbout, "&About ORVA..."},
    {MenuKind::kEnd, 0, nullptr},
};
// clang-format on

// One table of pieces, joined at compile time.
template <std::size_t... N>
consteval std::array<MenuEntry, (N + ...)> JoinMenu(const MenuEntry (&... parts)[N]) {
    std::array<MenuEntry, (N + ...)> out{};
    std::size_t at = 0;
    ((std::copy(std::begin(parts), std::end(parts), out.begin() + at), at += N), ...);
    return out;
}

// clang-format off
inline constexpr MenuEntry kFrameMenuTop[] = {
    {MenuKind::kPopup, 0, "&File"},
};
inline constexpr MenuEntry kFrameMenuBody[] = {
        {MenuKind::kItem, cmd::kFileOpen, "&Open...\tCtrl+O"},
        {MenuKind::kSeparator, 0, nullptr},
        {MenuKind::kItem, cmd::kFileExit, "E&xit"},
    {MenuKind::kEnd, 0, nullptr},
    {MenuKind::kPopup, 0, "&Options"},
        {MenuKind::kItem, cmd::kOptionsStatusBar, "&Status Bar"},
    {MenuKind::kEnd, 0, nullptr},
};
// clang-format on
inline constexpr auto kFrameMenuEntries =
    JoinMenu(kFrameMenuTop, kFileNewPopup, kFrameMenuBody, kHelpPopup);

// Accelerators: key sequences in the portable text form ("Ctrl+Z", "Shift+Del"). A document
// kind's table may give a key of the frame's another command while its windows are active
// (Ctrl+N in a data window makes a data document): the kind's key wins there.
struct AccelEntry {
    const char* keys;
    int id;
};

constexpr int kFrameAccelerators = 7000;

inline constexpr AccelEntry kFrameAccelEntries[] = {
    {"Alt+Backspace", cmd::kEditUndo}, {"Ctrl+Z", cmd::kEditUndo},
    {"Shift+Del", cmd::kEditCut},      {"Ctrl+X", cmd::kEditCut},
    {"Ctrl+Ins", cmd::kEditCopy},      {"Ctrl+C", cmd::kEditCopy},
    {"Shift+Ins", cmd::kEditPaste},    {"Ctrl+V", cmd::kEditPaste},
    {"Shift+F5", cmd::kWindowCascade}, {"Shift+F4", cmd::kWindowTile},
    {"Ctrl+Shift+D", cmd::kDebugCommand},
    // The keys every desktop program has.
    {"Ctrl+N", cmd::kFileNewMap},      {"Ctrl+O", cmd::kFileOpen},
    {"Ctrl+S", cmd::kFileSave},        {"Ctrl+P", cmd::kFilePrint},
    {"Ctrl+Y", cmd::kEditRedo},        {"Ctrl+Shift+Z", cmd::kEditRedo},
};

}  // namespace orva::res
