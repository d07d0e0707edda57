#pragma once
// Menu texts the data window puts in place of its commands' own.

namespace orva::data::ui {

constexpr int kTextNumberMenu = 20598;  // "&Number..."
constexpr int kTextLatLonMenu = 20599;  // "&Lat/Lon..."
constexpr int kTextLatLonHelp = 20600;
constexpr int kTextHideTags = 20602;    // "Hide the Field Tags"

}  // namespace orva::data::ui
