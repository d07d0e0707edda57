#pragma once
// Menu and accelerator resources as declarative tables: popups, items keyed by command id,
// separators. The item texts are the menu texts ("&" marks the mnemonic, "\t" starts the
// shortcut text); the status help of an item is the string with its command id, the help of a
// popup the string with the group id of its first item.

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

constexpr int kFrameMenu = 7500;  // shown while no document window is active
constexpr int kMapMenu = 7501;    // map document windows
constexpr int kDataMenu = 7502;   // data document windows

// clang-format off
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

inline constexpr MenuEntry kMapMenuEntries[] = {
    {MenuKind::kPopup, 0, "&File"},
        {MenuKind::kPopup, 0, "&New"},
            {MenuKind::kItem, cmd::kFileNewMap, "&Map..."},
            {MenuKind::kItem, cmd::kFileNewData, "&Data..."},
        {MenuKind::kEnd, 0, nullptr},
        {MenuKind::kItem, cmd::kFileOpen, "&Open..."},
        {MenuKind::kItem, cmd::kFileClose, "&Close"},
        {MenuKind::kSeparator, 0, nullptr},
        {MenuKind::kItem, cmd::kFileSave, "&Save"},
        {MenuKind::kItem, cmd::kFileSaveAs, "Save &As..."},
        {MenuKind::kSeparator, 0, nullptr},
        {MenuKind::kItem, cmd::kFilePrint, "&Print..."},
        {MenuKind::kItem, cmd::kFilePrintSetup, "Prin&t Setup..."},
        {MenuKind::kSeparator, 0, nullptr},
        {MenuKind::kItem, cmd::kFileExit, "E&xit"},
    {MenuKind::kEnd, 0, nullptr},
    {MenuKind::kPopup, 0, "&Edit"},
        {MenuKind::kItem, cmd::kEditUndo, "Can't &Undo\tCtrl+Z"},
        {MenuKind::kSeparator, 0, nullptr},
        {MenuKind::kItem, cmd::kEditCopy, "&Copy\tCtrl+C"},
        {MenuKind::kItem, cmd::kEditPaste, "&Paste\tCtrl+V"},
    {MenuKind::kEnd, 0, nullptr},
    {MenuKind::kPopup, 0, "&Plot"},
        {MenuKind::kItem, cmd::kPlotGeography, "&Geography..."},
        {MenuKind::kItem, cmd::kPlotGridLines, "G&rid lines..."},
        {MenuKind::kItem, cmd::kPlotContours, "&Contours..."},
        {MenuKind::kItem, cmd::kPlotLineFile, "&Line file..."},
        {MenuKind::kItem, cmd::kPlotTextFile, "&Text file..."},
        {MenuKind::kSeparator, 0, nullptr},
        {MenuKind::kItem, cmd::kPlotSetProjection, "Set &Projection..."},
    {MenuKind::kEnd, 0, nullptr},
    {MenuKind::kPopup, 0, "&Tools"},
        {MenuKind::kPopup, 0, "&Colour"},
            {MenuKind::kItem, cmd::kToolLineColour, "&Line colour\tCtrl+L"},
            {MenuKind::kItem, cmd::kToolFillColour, "&Fill colour\tCtrl+F"},
            {MenuKind::kItem, cmd::kToolTextColour, "&Text colour\tCtrl+T"},
        {MenuKind::kEnd, 0, nullptr},
        {MenuKind::kPopup, 0, "&Line style"},
            {MenuKind::kItem, cmd::kLineStyleNone, "&None"},
            {MenuKind::kItem, cmd::kLineStyle1, "&1 pixel"},
            {MenuKind::kItem, cmd::kLineStyle2, "&2 pixels"},
            {MenuKind::kItem, cmd::kLineStyle3, "&3 pixels"},
            {MenuKind::kItem, cmd::kLineStyle4, "&4 pixels"},
            {MenuKind::kItem, cmd::kLineStyle5, "&5 pixels"},
            {MenuKind::kSeparator, 0, nullptr},
            {MenuKind::kItem, cmd::kLineStyleDot, "&Dot"},
            {MenuKind::kItem, cmd::kLineStyleDash, "D&ash"},
            {MenuKind::kItem, cmd::kLineStyleDashDot, "Da&sh-dot"},
            {MenuKind::kItem, cmd::kLineStyleDashDotDot, "Das&h-dot-dot"},
        {MenuKind::kEnd, 0, nullptr},
        {MenuKind::kPopup, 0, "&Fill pattern"},
            {MenuKind::kItem, cmd::kFillNone, "&None"},
            {MenuKind::kItem, cmd::kFillSolid, "&Solid"},
            {MenuKind::kSeparator, 0, nullptr},
            {MenuKind::kItem, cmd::kFillHorizontal, "&Horizontal"},
            {MenuKind::kItem, cmd::kFillVertical, "&Vertical"},
            {MenuKind::kItem, cmd::kFillGrid, "&Grid"},
            {MenuKind::kItem, cmd::kFillForward, "&Forward"},
            {MenuKind::kItem, cmd::kFillBackward, "&Backward"},
            {MenuKind::kItem, cmd::kFillCross, "&Cross"},
        {MenuKind::kEnd, 0, nullptr},
        {MenuKind::kPopup, 0, "&Mask"},
            {MenuKind::kItem, cmd::kMaskPaintToMask, "&Paint to Mask"},
            {MenuKind::kItem, cmd::kMaskUse, "Use &Mask"},
            {MenuKind::kItem, cmd::kMaskShow, "&Show Mask"},
            {MenuKind::kSeparator, 0, nullptr},
            {MenuKind::kItem, cmd::kMaskAdd, "&Add to Mask"},
            {MenuKind::kItem, cmd::kMaskRemove, "&Remove from Mask"},
            {MenuKind::kItem, cmd::kMaskInvert, "&Invert Mask"},
            {MenuKind::kItem, cmd::kMaskClear, "&Clear Mask"},
        {MenuKind::kEnd, 0, nullptr},
        {MenuKind::kSeparator, 0, nullptr},
        {MenuKind::kPopup, 0, "&Paint"},
            {MenuKind::kItem, cmd::kToolPen, "&Pen"},
            {MenuKind::kItem, cmd::kToolBrush, "&Brush"},
            {MenuKind::kItem, cmd::kToolFloodFill, "&Flood fill"},
            {MenuKind::kSeparator, 0, nullptr},
            {MenuKind::kItem, cmd::kToolLine, "&Line"},
            {MenuKind::kItem, cmd::kToolConnectedLine, "Co&nnected line"},
            {MenuKind::kItem, cmd::kToolPolyline, "Pol&yline"},
            {MenuKind::kSeparator, 0, nullptr},
            {MenuKind::kItem, cmd::kToolRectangle, "&Rectangle"},
            {MenuKind::kItem, cmd::kToolSquare, "&Square"},
            {MenuKind::kItem, cmd::kToolEllipse, "&Ellipse"},
            {MenuKind::kItem, cmd::kToolCircle, "C&ircle"},
            {MenuKind::kItem, cmd::kToolPolygon, "Poly&gon"},
            {MenuKind::kSeparator, 0, nullptr},
            {MenuKind::kItem, cmd::kToolText, "&Text"},
        {MenuKind::kEnd, 0, nullptr},
        {MenuKind::kPopup, 0, "&Other"},
            {MenuKind::kItem, cmd::kToolSelect, "&Select"},
            {MenuKind::kItem, cmd::kToolZoom, "&Zoom"},
            {MenuKind::kItem, cmd::kToolSpy, "Sp&y"},
            {MenuKind::kItem, cmd::kToolGridRadius, "&Grid-Radius"},
        {MenuKind::kEnd, 0, nullptr},
        {MenuKind::kItem, cmd::kToolNone, "&None"},
    {MenuKind::kEnd, 0, nullptr},
    {MenuKind::kPopup, 0, "&Options"},
        {MenuKind::kItem, cmd::kOptionsStatusBar, "&Status Bar"},
        {MenuKind::kItem, cmd::kOptionsFont, "&Font..."},
        {MenuKind::kItem, cmd::kOptionsLatLonFormat, "&Lat/Lon Format..."},
        {MenuKind::kSeparator, 0, nullptr},
        {MenuKind::kPopup, 0, "&View"},
            {MenuKind::kItem, cmd::kViewNormal, "&Normal\tCtrl+1"},
            {MenuKind::kItem, cmd::kViewQuarter, "1/&4x : 1x"},
            {MenuKind::kItem, cmd::kView2x, "1x : &2x\tCtrl+2"},
            {MenuKind::kItem, cmd::kView4x, "1x : 4&x\tCtrl+4"},
            {MenuKind::kItem, cmd::kView8x, "1x : &8x\tCtrl+8"},
            {MenuKind::kItem, cmd::kViewFit, "&Fit to Window\tCtrl+0"},
        {MenuKind::kEnd, 0, nullptr},
        {MenuKind::kPopup, 0, "&Rulers"},
            {MenuKind::kItem, cmd::kRulerOff, "&Off"},
            {MenuKind::kItem, cmd::kRulerCentimetres, "&Centimetres"},
            {MenuKind::kItem, cmd::kRulerInches, "&Inches"},
            {MenuKind::kItem, cmd::kRulerPixels, "&Pixels"},
        {MenuKind::kEnd, 0, nullptr},
        {MenuKind::kPopup, 0, "P&alette"},
            {MenuKind::kItem, cmd::kPaletteHidden, "&Hidden"},
            {MenuKind::kItem, cmd::kPaletteRight, "&Right"},
            {MenuKind::kItem, cmd::kPaletteBottom, "&Bottom"},
        {MenuKind::kEnd, 0, nullptr},
    {MenuKind::kEnd, 0, nullptr},
    {MenuKind::kPopup, 0, "&Window"},
        {MenuKind::kItem, cmd::kWindowNew, "&New Window"},
        {MenuKind::kItem, cmd::kWindowCascade, "&Cascade\tShift+F5"},
        {MenuKind::kItem, cmd::kWindowTile, "&Tile\tShift+F4"},
        {MenuKind::kItem, cmd::kWindowArrangeIcons, "&Arrange Icons"},
    {MenuKind::kEnd, 0, nullptr},
    {MenuKind::kPopup, 0, "&Help"},
        {MenuKind::kItem, cmd::kHelpContents, "&Contents"},
        {MenuKind::kSeparator, 0, nullptr},
        {MenuKind::kItem, cmd::kHelpAbout, "&About ORVA..."},
    {MenuKind::kEnd, 0, nullptr},
};

inline constexpr MenuEntry kDataMenuEntries[] = {
    {MenuKind::kPopup, 0, "&File"},
        {MenuKind::kPopup, 0, "&New"},
            {MenuKind::kItem, cmd::kFileNewMap, "&Map..."},
            {MenuKind::kItem, cmd::kFileNewData, "&Data..."},
        {MenuKind::kEnd, 0, nullptr},
        {MenuKind::kItem, cmd::kFileOpen, "&Open..."},
        {MenuKind::kItem, cmd::kFileClose, "&Close"},
        {MenuKind::kSeparator, 0, nullptr},
        {MenuKind::kItem, cmd::kFileSave, "&Save"},
        {MenuKind::kItem, cmd::kFileSaveAs, "Save &As..."},
        {MenuKind::kSeparator, 0, nullptr},
        {MenuKind::kItem, cmd::kFileExit, "E&xit"},
    {MenuKind::kEnd, 0, nullptr},
    {MenuKind::kPopup, 0, "&Edit"},
        {MenuKind::kItem, cmd::kEditCut, "Cu&t\tCtrl+X"},
        {MenuKind::kItem, cmd::kEditCopy, "&Copy\tCtrl+C"},
        {MenuKind::kItem, cmd::kEditPaste, "&Paste\tCtrl+V"},
        {MenuKind::kItem, cmd::kEditClear, "Cl&ear\tDel"},
        {MenuKind::kSeparator, 0, nullptr},
        {MenuKind::kItem, cmd::kEditFields, "&Fields..."},
        {MenuKind::kSeparator, 0, nullptr},
        {MenuKind::kItem, cmd::kEditDeleteRecords, "&Delete"},
        {MenuKind::kItem, cmd::kEditInsertRecords, "&Insert"},
    {MenuKind::kEnd, 0, nullptr},
    {MenuKind::kPopup, 0, "F&ormat"},
        {MenuKind::kItem, cmd::kFormatNumber, "&Number..."},
        {MenuKind::kItem, cmd::kFormatColumn, "&Column..."},
    {MenuKind::kEnd, 0, nullptr},
    {MenuKind::kPopup, 0, "&Data"},
        {MenuKind::kItem, cmd::kDataSort, "&Sort..."},
        {MenuKind::kItem, cmd::kDataMerge, "&Merge..."},
        {MenuKind::kItem, cmd::kDataAlgorithm, "&Algorithm..."},
        {MenuKind::kItem, cmd::kDataStatistics, "S&tatistics"},
    {MenuKind::kEnd, 0, nullptr},
    {MenuKind::kPopup, 0, "&Options"},
        {MenuKind::kItem, cmd::kOptionsStatusBar, "&Status Bar"},
        {MenuKind::kItem, cmd::kOptionsFont, "&Font..."},
        {MenuKind::kItem, cmd::kDataFieldTags, "Field &Tags"},
    {MenuKind::kEnd, 0, nullptr},
    {MenuKind::kPopup, 0, "&Window"},
        {MenuKind::kItem, cmd::kWindowNew, "&New Window"},
        {MenuKind::kItem, cmd::kWindowCascade, "&Cascade\tShift+F5"},
        {MenuKind::kItem, cmd::kWindowTile, "&Tile\tShift+F4"},
        {MenuKind::kItem, cmd::kWindowArrangeIcons, "&Arrange Icons"},
    {MenuKind::kEnd, 0, nullptr},
    {MenuKind::kPopup, 0, "&Help"},
        {MenuKind::kItem, cmd::kHelpContents, "&Contents"},
        {MenuKind::kSeparator, 0, nullptr},
        {MenuKind::kItem, cmd::kHelpAbout, "&About ORVA..."},
    {MenuKind::kEnd, 0, nullptr},
};
// clang-format on

struct MenuResource {
    int id;
    std::span<const MenuEntry> entries;
};

inline constexpr MenuResource kMenus[] = {
    {kFrameMenu, kFrameMenuEntries},
    {kMapMenu, kMapMenuEntries},
    {kDataMenu, kDataMenuEntries},
};

// The entries of menu resource `id`; empty for an unknown id.
inline std::span<const MenuEntry> Menu(int id) {
    for (const MenuResource& m : kMenus) {
        if (m.id == id) return m.entries;
    }
    return {};
}

// Accelerators: key sequences in the portable text form ("Ctrl+Z", "Shift+Del").
struct AccelEntry {
    const char* keys;
    int id;
};

constexpr int kFrameAccelerators = 7000;
constexpr int kMapAccelerators = 7001;

inline constexpr AccelEntry kFrameAccelEntries[] = {
    {"Alt+Backspace", cmd::kEditUndo}, {"Ctrl+Z", cmd::kEditUndo},
    {"Shift+Del", cmd::kEditCut},      {"Ctrl+X", cmd::kEditCut},
    {"Ctrl+Ins", cmd::kEditCopy},      {"Ctrl+C", cmd::kEditCopy},
    {"Shift+Ins", cmd::kEditPaste},    {"Ctrl+V", cmd::kEditPaste},
    {"Shift+F5", cmd::kWindowCascade}, {"Shift+F4", cmd::kWindowTile},
    {"Ctrl+Shift+D", cmd::kDebugCommand},
};

// The map window's own table, used while a map window is active (after the frame's).
inline constexpr AccelEntry kMapAccelEntries[] = {
    {"Ctrl+0", cmd::kViewFit},         {"Ctrl+1", cmd::kViewNormal},
    {"Ctrl+2", cmd::kView2x},          {"Ctrl+4", cmd::kView4x},
    {"Ctrl+8", cmd::kView8x},          {"Ctrl+L", cmd::kToolLineColour},
    {"Ctrl+F", cmd::kToolFillColour},  {"Ctrl+T", cmd::kToolTextColour},
};

// The entries of accelerator table `id`; empty for an unknown id.
inline std::span<const AccelEntry> Accelerators(int id) {
    if (id == kFrameAccelerators) return kFrameAccelEntries;
    if (id == kMapAccelerators) return kMapAccelEntries;
    return {};
}

}  // namespace orva::res
