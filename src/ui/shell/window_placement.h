#pragma once
// Where a new document window stands and how much room it may take in the frame's document
// area.

#include <QSize>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace orva::shell {

// The room a document window may take: nine tenths of the document area it is in, or
// `fallback` while it is in none.
QSize DocumentWindowRoom(const QWidget* window, QSize fallback);

// A new window stands a title bar below and to the right of the window active before it, as
// document windows cascade; at the top left when there was none or it would leave the area.
void CascadeNewWindow(const QMdiArea& area, const QMdiSubWindow* previous, QMdiSubWindow& window);

}  // namespace orva::shell
