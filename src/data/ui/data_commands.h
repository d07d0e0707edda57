#pragma once
// The commands of the data document menu and the texts the window puts in their place.

namespace orva::data::ui {

constexpr int kCmdUndo = 4609;
constexpr int kCmdCut = 4610;
constexpr int kCmdCopy = 4611;
constexpr int kCmdPaste = 4612;
constexpr int kCmdClear = 4616;
constexpr int kCmdDeleteRecords = 4617;
constexpr int kCmdInsertRecords = 4618;
constexpr int kCmdMoveSelection = 4619;
constexpr int kCmdEditFields = 4620;
constexpr int kCmdFont = 4866;
constexpr int kCmdNumberFormat = 13057;
constexpr int kCmdColumnFormat = 13058;
constexpr int kCmdSort = 13313;
constexpr int kCmdMerge = 13314;
constexpr int kCmdAlgorithm = 13315;
constexpr int kCmdStatistics = 13316;
constexpr int kCmdFieldTags = 13569;

constexpr int kTextNumberMenu = 20598;
constexpr int kTextLatLonMenu = 20599;
constexpr int kTextLatLonHelp = 20600;
constexpr int kTextHideTags = 20602;

}  // namespace orva::data::ui
