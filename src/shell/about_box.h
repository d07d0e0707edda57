#pragma once
// The About box (dialog 7300): product name, description, version and legal notice.

class QWidget;

namespace orva::shell {

void AboutBox(QWidget* owner);

}  // namespace orva::shell
