#pragma once
// The HTML manual under docs/help, shown in the program's own help window (a browser over the
// manual's pages with Back, Forward and Contents, and a button to open the page in the user's
// web browser). Every page names its topics with anchors that are command or dialog ids.

#include <QString>
#include <QUrl>

class QWidget;

namespace orva::shell {

// The folder holding the manual's index.html: $ORVA_HELP_DIR when it is set (and then only
// it), else the docs/help folder found beside or above the program (installed or in a build
// tree), else the source tree's. Empty when there is none.
QString HelpFolder();
// The page and anchor of a command or dialog id (0: the contents); the contents page when no
// page names the id. Empty when there is no manual.
QUrl HelpTopicUrl(int contextId);
// Opens the help window at the topic of a command or dialog id; 0 opens the contents. Without
// a manual it says "No Help!" (caption "ORVA Help") and answers false.
bool ShowHelp(int contextId = 0);
// The help window, when one is open (tests).
QWidget* HelpWindowIfOpen();
// F1 for a widget: the context of the nearest window or dialog that names one (the property
// "helpContext", its resource id, or an objectName that is a number), else the contents.
int HelpContextOf(const QWidget* widget);

}  // namespace orva::shell
