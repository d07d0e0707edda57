#pragma once
// A ruler along the top or left of a map window's ruler view, graduated in centimetres, inches
// or screen pixels of the picture as shown, with a marker that follows the mouse.

#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace orva::mapwin {

class MapView;

struct RulerScale {
    double pixelsPerUnit = 0;  // screen pixels per ruler unit
    int major = 0, minor = 0;  // steps in units
};
// The scale of a unit command (9746 cm, 9747 in, 9748 pixels) on a screen of dpi pixels per
// inch; pixelsPerUnit 0 for off.
RulerScale RulerScaleFor(int units, double dpi);
// Tick length in eighths of the thickness for unit i: 4 major, 2 minor, 1 else.
int RulerTickEighths(const RulerScale& scale, int i);

class MapRuler : public QWidget {
    Q_OBJECT
public:
    MapRuler(QWidget* parent, bool horizontal);
    bool Horizontal() const { return horizontal_; }
    // Follows view (none: hidden by the layout) in units; the marker is reset.
    void Configure(MapView* view, int units);
    // The mouse's image position; ignored when the coordinate along the ruler is unchanged.
    void SetMarker(QPoint image);
    int Marker() const { return marker_; }
    // The view scrolled: the graduation moves with the picture.
    void Scrolled();
    // Ruler pixel of an image coordinate along the ruler (the centre of its screen pixel).
    int PixelOf(int image) const;
    // How often the ruler was repainted (tests see that a marker move along the other axis
    // leaves it alone).
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int ViewOffset() const;
    bool horizontal_;
    QPointer<MapView> view_;
    int units_ = 0;
    int marker_ = -1;
    int origin_ = 0;
};

}  // namespace orva::mapwin
