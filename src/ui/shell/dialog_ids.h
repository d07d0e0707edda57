#pragma once
// Dialog forms name their controls "c<id>" (a form's names must be identifiers) and the
// dialog itself "d<id>"; after setupUi, ApplyResourceIds makes every such objectName the bare
// resource id ("12369", "7340"), which is what tests and F1 look for.

class QWidget;

namespace orva::shell {

void ApplyResourceIds(QWidget* dialog);

}  // namespace orva::shell
