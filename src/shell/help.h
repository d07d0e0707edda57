#pragma once
// The HTML manual under docs/help, opened in the user's browser.

#include <QString>

namespace orva::shell {

// The folder holding the manual's index.html: $ORVA_HELP_DIR, else the docs/help folder found
// beside or above the program (installed or in a build tree). Empty when there is none.
QString HelpFolder();
// Opens the manual at the topic of a command or dialog id; 0 opens the contents. False when no
// manual is found or the browser cannot be started.
bool ShowHelp(int contextId = 0);

}  // namespace orva::shell
