#pragma once
// Command ids: one numbering for menus, accelerators and bar buttons. A command's id is also
// the id of its status help text and its help context; its group (id & 0x7FF0) names the
// help text of the popup that holds it.

namespace orva::cmd {

constexpr int GroupOf(int id) {
    return id & 0x7FF0;
}

// Popup groups (their ids are the help texts of the popups).
constexpr int kSystemGroup = 16;           // "Application window system commands"
constexpr int kDocumentSystemGroup = 32;   // "Document window system commands"
constexpr int kFileGroup = 4352;           // "File operations and Exit"
constexpr int kNewGroup = 4368;            // "Create a new Map or Data document"
constexpr int kEditGroup = 4608;           // "Edit operations"
constexpr int kOptionsGroup = 4864;        // "Options menu"
constexpr int kWindowGroup = 5120;         // "Window arrangement and selection"
constexpr int kHelpGroup = 5376;           // "Help Information"
constexpr int kPlotGroup = 8960;           // "Plot menu"
constexpr int kToolsGroup = 9216;          // "Tools menu"
constexpr int kToolColourGroup = 9232;     // "Tool colour selection"
constexpr int kLineStyleGroup = 9248;      // "Line width and pattern selection"
constexpr int kFillPatternGroup = 9264;    // "Fill pattern selection"
constexpr int kMaskGroup = 9280;           // "Masking tools"
constexpr int kPaintToolGroup = 9296;      // "Map painting tools"
constexpr int kOtherToolGroup = 9312;      // "Map tools that don't paint"
constexpr int kViewGroup = 9472;           // "View options"
constexpr int kRulerGroup = 9744;          // "Ruler options"
constexpr int kPaletteGroup = 9760;        // "Palette options"
constexpr int kFormatGroup = 13056;        // "Format menu"
constexpr int kDataGroup = 13312;          // "Data menu"
constexpr int kDataOptionsGroup = 13568;   // "Options menu" (data documents)

// File
constexpr int kFileOpen = 4354;
constexpr int kFileSave = 4355;
constexpr int kFileSaveAs = 4356;
constexpr int kFilePrint = 4357;
constexpr int kFilePrintSetup = 4358;
constexpr int kFileClose = 4359;
constexpr int kFileExit = 4360;
constexpr int kFileNewMap = 4369;
constexpr int kFileNewData = 4370;
constexpr int kFileExportCommands = 4371;  // the document's changes as an orva-batch script

// Edit
constexpr int kEditUndo = 4609;
constexpr int kEditCut = 4610;
constexpr int kEditCopy = 4611;
constexpr int kEditPaste = 4612;
constexpr int kEditRedo = 4613;  // redo what Undo took back (Ctrl+Y, Ctrl+Shift+Z)
constexpr int kEditClear = 4616;
constexpr int kEditDeleteRecords = 4617;
constexpr int kEditInsertRecords = 4618;
constexpr int kEditMoveSelection = 4619;
constexpr int kEditFields = 4620;

// Options
constexpr int kOptionsStatusBar = 4865;
constexpr int kOptionsFont = 4866;
constexpr int kOptionsLatLonFormat = 4867;  // also the help context of dialog 7340

// Window
constexpr int kWindowNew = 5121;
constexpr int kWindowCascade = 5122;
constexpr int kWindowTile = 5123;
constexpr int kWindowArrangeIcons = 5124;
constexpr int kWindowActivateHelp = 5126;  // help text of the window list entries
constexpr int kWindowFirst = 5127;         // window list entries 5127 to 5135
constexpr int kWindowLast = 5135;

// Help
constexpr int kHelpContents = 5377;
constexpr int kHelpAbout = 5378;

// Plot (map documents)
constexpr int kPlotGeography = 8961;
constexpr int kPlotGridLines = 8962;
constexpr int kPlotContours = 8963;
constexpr int kPlotLineFile = 8964;
constexpr int kPlotTextFile = 8965;
constexpr int kPlotVectorFile = 8966;
constexpr int kPlotSetProjection = 8967;

// Tools (map documents)
constexpr int kToolNone = 9217;
constexpr int kToolLineColour = 9233;
constexpr int kToolFillColour = 9234;
constexpr int kToolTextColour = 9235;
// Line styles 9249 to 9258, fill patterns 9265 to 9272 (their meanings: map/line_style.h,
// map/fill_pattern.h).
constexpr int kLineStyleNone = 9249;
constexpr int kLineStyle1 = 9250;
constexpr int kLineStyle2 = 9251;
constexpr int kLineStyle3 = 9252;
constexpr int kLineStyle4 = 9253;
constexpr int kLineStyle5 = 9254;
constexpr int kLineStyleDot = 9255;
constexpr int kLineStyleDash = 9256;
constexpr int kLineStyleDashDot = 9257;
constexpr int kLineStyleDashDotDot = 9258;
constexpr int kFillNone = 9265;
constexpr int kFillSolid = 9266;
constexpr int kFillHorizontal = 9267;
constexpr int kFillVertical = 9268;
constexpr int kFillGrid = 9269;
constexpr int kFillForward = 9270;
constexpr int kFillBackward = 9271;
constexpr int kFillCross = 9272;
// Mask
constexpr int kMaskPaintToMask = 9281;
constexpr int kMaskUse = 9282;
constexpr int kMaskShow = 9283;
constexpr int kMaskAdd = 9284;
constexpr int kMaskRemove = 9285;
constexpr int kMaskInvert = 9286;
constexpr int kMaskClear = 9287;
// Painting tools
constexpr int kToolPen = 9297;
constexpr int kToolBrush = 9298;
constexpr int kToolFloodFill = 9299;
constexpr int kToolText = 9300;
constexpr int kToolLine = 9301;
constexpr int kToolConnectedLine = 9302;
constexpr int kToolPolyline = 9303;
constexpr int kToolRectangle = 9304;
constexpr int kToolSquare = 9305;
constexpr int kToolEllipse = 9306;
constexpr int kToolCircle = 9307;
constexpr int kToolPolygon = 9308;
// Tools that do not paint
constexpr int kToolSelect = 9315;
constexpr int kToolZoom = 9316;
constexpr int kToolSpy = 9317;
constexpr int kToolGridRadius = 9318;

// View layouts (map windows)
constexpr int kViewNormal = 9473;
constexpr int kViewQuarter = 9474;  // 1/4x : 1x
constexpr int kView2x = 9475;       // 1x : 2x
constexpr int kView4x = 9476;       // 1x : 4x
constexpr int kView8x = 9477;       // 1x : 8x
constexpr int kViewFit = 9478;
constexpr int kViewZoomIn = 9479;
constexpr int kViewZoomOut = 9480;

// Rulers and palette pane (map windows)
constexpr int kRulerOff = 9745;
constexpr int kRulerCentimetres = 9746;
constexpr int kRulerInches = 9747;
constexpr int kRulerPixels = 9748;
constexpr int kPaletteHidden = 9761;
constexpr int kPaletteRight = 9762;
constexpr int kPaletteBottom = 9763;

// Format, Data and Options of data documents
constexpr int kFormatNumber = 13057;  // "&Number..." or "&Lat/Lon..."
constexpr int kFormatColumn = 13058;
constexpr int kDataSort = 13313;
constexpr int kDataMerge = 13314;
constexpr int kDataAlgorithm = 13315;
constexpr int kDataStatistics = 13316;
constexpr int kDataFieldTags = 13569;

// Accelerator Ctrl+Shift+D: enabled by default, performed by nobody.
constexpr int kDebugCommand = 13825;

// Edit bar items and the protocol between the edit bar and its owner.
constexpr int kEditBarTag = 257;
constexpr int kEditBarUndo = 258;
constexpr int kEditBarAccept = 259;
constexpr int kEditBarText = 260;
constexpr int kEditBarWouldOwn = 261;   // query: would you own the edit bar?
constexpr int kEditBarStart = 262;      // query: may editing start? command: started / text changed
constexpr int kEditBarAcceptText = 263; // command: accept the text
constexpr int kEditBarUndoText = 264;   // command: undo the text
constexpr int kEditBarLeave = 265;      // command: you no longer own the edit bar

// Tool bar controls of the map tools (style and colour slots).
constexpr int kSlotLineStyle = 289;
constexpr int kSlotFillPattern = 290;
constexpr int kSlotLineColour = 291;
constexpr int kSlotFillColour = 292;
constexpr int kSlotTextColour = 293;

// Painting modes (tool bar and menu state ids of the mask painting).
constexpr int kPaintToMap = 337;
constexpr int kPaintMasking = 338;
constexpr int kPaintToMaskClear = 339;
constexpr int kPaintToMaskSet = 340;
constexpr int kPaintToMaskOff = 341;

// Status bar panes.
constexpr int kPaneNumLock = 16388;
constexpr int kPaneCapsLock = 16389;
constexpr int kPaneScrollLock = 16390;
constexpr int kPaneMapXY = 16391;
constexpr int kPaneMapLatLon = 16392;
constexpr int kPaneGeneral = 16400;

// System commands of the window manager's menus (low four bits ignored).
constexpr int kSysSize = 0xF000;
constexpr int kSysClose = 0xF060;
constexpr int kSysLast = 0xF15F;

}  // namespace orva::cmd
