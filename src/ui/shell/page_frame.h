#pragma once
// The frame drawn around the page of a tabbed dialog: the button-text colour on the left,
// bottom and right, the highlight inside the left edge, the shadow along the bottom and right
// inner edges. Pages are laid out inside it; the tabs sit on its open top edge.

#include <QFrame>

namespace orva::shell {

class PageFrame : public QFrame {
    Q_OBJECT
public:
    explicit PageFrame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Draws that frame around `rect` with `painter` in the colours of `palette`.
void DrawTabPageFrame(QPainter& painter, const QRect& rect, const QPalette& palette);

}  // namespace orva::shell
