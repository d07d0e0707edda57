/*
 * Keeps one process-wide table of widget factories keyed by tool bar item id, which subsystems
 * fill and the bars draw their controls from.
 */
#include "ui/shell/bars.h"

#include <map>

#include "ui/shell/app_frame.h"
#include "ui/shell/frame_bars.h"

namespace orva::shell {
namespace {

std::map<int, BarControlFactory>& Factories() {
    // Built on the first call, so a registration made during static initialisation finds a
    // constructed map.
    static std::map<int, BarControlFactory> factories;
    return factories;
}

}  // namespace

bool HasBarControl(int id) {
    return Factories().count(id) != 0;
}

QWidget* MakeBarControl(int id, QWidget* parent) {
    auto it = Factories().find(id);
    return it != Factories().end() && it->second ? it->second(id, parent) : nullptr;
}

void ShowStatusHelp(const QString& text) {
    if (FrameBars* bars = FrameBars::instance()) bars->showStatusHelp(text);
}

void RegisterBarControl(int id, BarControlFactory factory) {
    if (!factory) {
        Factories().erase(id);
        return;
    }
    // A later registration for the same id replaces the earlier one.
    Factories()[id] = std::move(factory);
    if (FrameBars* bars = FrameBars::instance()) bars->refreshControls();
}

}  // namespace orva::shell
