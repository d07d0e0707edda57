/*
 * Gives fixed answers for an edit bar that is disabled and takes no text, and keeps bar control
 * factories by id.
 */
#include "shell/bars.h"

#include <map>

#include "shell/app_frame.h"

namespace orva::shell {
namespace {

// Built on the first call, so it is ready even for registrations made during static
// initialisation.
std::map<int, BarControlFactory>& Factories() {
    static std::map<int, BarControlFactory> factories;
    return factories;
}

}  // namespace

bool SetEditBarText(const QString&) {
    return false;
}

QString GetEditBarText() {
    return {};
}

EditBarState GetEditBarState() {
    return EditBarState::kDisabled;
}

void ShowStatusHelp(const QString& text) {
    if (AppFrame* frame = AppFrame::instance()) frame->showStatusHelp(text);
}

// Registering an id again replaces its factory.
void RegisterBarControl(int id, BarControlFactory factory) {
    Factories()[id] = std::move(factory);
}

}  // namespace orva::shell
