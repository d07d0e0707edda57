#pragma once
// Menu resources as declarative tables: popups, items keyed by command id, separators. The
// item texts are the menu texts ("&" marks the mnemonic, "\t" starts the shortcut text); the
// status help of an item is the string with its command id.

#include <cstddef>
#include <iterator>
#include <span>

#include "resources/command_ids.h"

namespace orva::res {

// kPopup opens a level and kEnd closes the innermost open one. No entry stores a child count, so
// the two must balance: in the frame menu, File opens level 1, New opens level 2, the first kEnd
// returns to level 1 and the second ends File. The indentation in the tables only helps the
// reader.
enum class MenuKind { kPopup, kEnd, kItem, kSeparator };

// Which members carry data depends on kind: an item has both id and text, a popup has only text,
// and an end or separator has neither. Look at kind before using the others.
struct MenuEntry {
    MenuKind kind;
    // A popup's own entry has no id to look up help with, so the order of its items matters. In
    // File the first item directly inside is kFileOpen, 4354, and 4354 & 0x7FF0 is 4352, the file
    // group. The items of the nested New popup must not be counted for File: kFileNewMap, 4369,
    // gives 4368, which is the group of New.
    int id;            // command id of an item; 0 otherwise
    // Null for kEnd and kSeparator, so it must not be read as a string there. Otherwise it points
    // to a string literal, which lives as long as the program and is not to be freed.
    const char* text;  // popup title or item text
};

constexpr int kFrameMenu = 7500;

inline constexpr MenuEntry kFrameMenuEntries[] = {
    {MenuKind::kPopup, 0, "&File"},
    {MenuKind::kPopup, 0, "&New"},
    {MenuKind::kItem, cmd::kFileNewMap, "&Map..."},
    {MenuKind::kItem, cmd::kFileNewData, "&Data..."},
    {MenuKind::kEnd, 0, nullptr},
    {MenuKind::kItem, cmd::kFileOpen, "&Open..."},
    {MenuKind::kSeparator, 0, nullptr},
    {MenuKind::kItem, cmd::kFileExit, "E&xit"},
    {MenuKind::kEnd, 0, nullptr},
    {MenuKind::kPopup, 0, "&Options"},
    {MenuKind::kItem, cmd::kOptionsStatusBar, "&Status Bar"},
    {MenuKind::kEnd, 0, nullptr},
    {MenuKind::kPopup, 0, "&Help"},
    {MenuKind::kItem, cmd::kHelpContents, "&Contents"},
    {MenuKind::kSeparator, 0, nullptr},
    {MenuKind::kItem, cmd::kHelpAbout, "&About ORVA..."},
    {MenuKind::kEnd, 0, nullptr},
};

struct MenuResource {
    // One of the k...Menu ids above, and the key that Menu compares.
    int id;
    // A view that takes its length from the array it is built from, so adding entries to a menu
    // needs no count to be updated. It does not own them; the arrays are constants with static
    // lifetime, so copies of the span stay valid.
    std::span<const MenuEntry> entries;
};

inline constexpr MenuResource kMenus[] = {
    {kFrameMenu, kFrameMenuEntries},
};

// The entries of menu resource `id`; empty for an unknown id.
inline std::span<const MenuEntry> Menu(int id) {
    // A linear search is enough for three rows. Menu(7502) passes the frame and map rows and
    // returns the data menu's entries.
    for (const MenuResource& m : kMenus) {
        // Returning the span copies just a pointer and a length, even though m refers to a row of
        // the table.
        if (m.id == id) return m.entries;
    }
    // The empty span has size 0 and a null data pointer, so a loop over it does nothing, but a
    // caller that reads the first entry must test for empty first. An accelerator table id such as
    // 7000 ends up here too, since the two kinds of resource have separate lookups.
    return {};
}

}  // namespace orva::res
