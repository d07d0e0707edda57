#pragma once
// One image view of a map window: paints only the exposed part of the map through the
// display renderer, scrolls by moving what is already on the screen, and hands mouse input,
// converted to image pixels, to its window and the current tool.

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include "ui/map/map_view_layout.h"

namespace orva::mapwin {

class MapWindow;

class MapView : public QWidget {
    Q_OBJECT
public:
    MapView(MapWindow* owner, int childId);

    MapWindow* Owner() const { return owner_; }
    int ChildId() const { return childId_; }

    // Scale and visible size from the layout; the origin is kept, then clamped.
    void SetPlace(const ViewPlace& place);
    const ViewMapping& Mapping() const { return mapping_; }
    QPoint Origin() const { return mapping_.origin; }
    QSize Visible() const { return visible_; }
    QPoint MaxOrigin() const;
    int Enlarge() const { return mapping_.enlarge; }
    int Reduce() const { return mapping_.reduce; }
    // The image rectangle shown.
    QRect VisibleRect() const { return QRect(mapping_.origin, visible_); }

    // Moves the origin (clamped, kept on multiples of the reduction) and scrolls what is shown.
    // Answers the applied change in image pixels.
    QPoint ScrollTo(QPoint origin);
    QPoint ScrollBy(QPoint delta) { return ScrollTo(mapping_.origin + delta); }

    // The outlined rectangle in image coordinates (view A shows what view B shows).
    void SetDetailOutline(const QRect& rect);
    QRect DetailOutline() const { return detail_; }

    // Repaints the part showing the image rectangle (empty = all).
    void RepaintImage(const QRect& imageRect);

    // Image point of a widget position.
    QPoint ImagePoint(QPoint widgetPos) const;
    // Widget rectangle of an image rectangle.
    QRect WidgetRect(const QRect& imageRect) const;

    // Shows the current tool's cursor for the pointer's place.
    void RefreshCursor();

    // The render time of the last paint, for the benchmark.
    qint64 LastPaintNanoseconds() const { return lastPaintNs_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class MouseKind { Press, Move, Release, Double };
    void Mouse(QMouseEvent* event, MouseKind kind);
    QPoint Constrain(QPoint image, Qt::KeyboardModifiers modifiers);
    // A position kept inside the part of the view that shows the map.
    QPoint Confine(QPoint widgetPos) const;
    // Puts the pointer at a widget position, where the platform lets a program move it.
    void PutPointer(QPoint widgetPos);
    // The whole map in a fitted view reduced by a ratio (see ViewMapping::Fractional).
    void paintFractional(QPainter& painter, const QRect& content, const QRect& exposed);

    MapWindow* owner_;
    int childId_;
    ViewMapping mapping_;
    QSize visible_{1, 1};
    QRect detail_;
    QImage frame_;
    QImage fitted_;  // the map reduced by the whole number at or below a fitted ratio
    qint64 lastPaintNs_ = 0;
    // Shift constraint: 0 none yet, 1 first point recorded, 2 horizontal, 3 vertical.
    int constrain_ = 0;
    // The tool cursor set last (the tools hand out lasting cursors).
    const QCursor* shownCursor_ = nullptr;
    QPoint constrainAt_;
};

}  // namespace orva::mapwin
