#pragma once
// Command ids: one numbering for menus, accelerators and bar buttons. A command's id is also
// the id of its status help text and its help context; its group (id & 0x7FF0) names the
// help text of the popup that holds it.

namespace orva::cmd {

constexpr int GroupOf(int id) {
    return id & 0x7FF0;
}

constexpr int kSystemGroup = 16;

constexpr int kFileOpen = 4354;
constexpr int kFileSave = 4355;
constexpr int kFileSaveAs = 4356;
constexpr int kFilePrint = 4357;
constexpr int kFilePrintSetup = 4358;
constexpr int kFileClose = 4359;
constexpr int kFileExit = 4360;
constexpr int kFileNewMap = 4369;
constexpr int kFileNewData = 4370;
constexpr int kOptionsStatusBar = 4865;
constexpr int kHelpContents = 5377;
constexpr int kHelpAbout = 5378;

}  // namespace orva::cmd
