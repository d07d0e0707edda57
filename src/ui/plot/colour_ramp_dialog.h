#pragma once
// The Colour Ramp dialog of Plot Contours: one of the ramps, reversed or not, shown as a
// strip of its colours; OK gives every level of the setup its colour of the ramp.

#include <QDialog>
#include <memory>

namespace Ui {
class ColourRampForm;
}

namespace orva::geo::ui {

class ColourRampDialog : public QDialog {
    Q_OBJECT
public:
    explicit ColourRampDialog(QWidget* parent);
    ~ColourRampDialog() override;

    int ramp() const;
    bool reversed() const;

private:
    void showStrips();
    std::unique_ptr<Ui::ColourRampForm> ui_;
};

}  // namespace orva::geo::ui
