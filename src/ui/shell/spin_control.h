#pragma once
// The spin control ("RyxIncDec"): two arrows beside a buddy edit that step its integer. A
// press steps by +1 (upper half) or -1 (lower half) at once; held, it repeats after 500 ms and
// then every 100 ms, by 5 after the fifth repeat and by 10 after the tenth. Stepping stops at
// 32767 and -32767, and at 0 rather than crossing it; a buddy without an integer, or one that
// does not keep the value written, ends it.

#include <QTimer>
#include <QWidget>

class QLineEdit;

namespace orva::shell {

class SpinControl : public QWidget {
    Q_OBJECT
public:
    SpinControl(QLineEdit* buddy, QWidget* parent);

    QLineEdit* buddy() const { return buddy_; }
    // The current step while the mouse is held (0 when not).
    int currentStep() const { return step_; }
    QSize sizeHint() const override { return {16, 22}; }

    // One step of `step` on the buddy: false when stepping ends (limit, no integer...).
    bool applyStep(int step);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void tick();
    void stop();

    QLineEdit* buddy_;
    QTimer timer_;
    int step_ = 0;
    int ticks_ = 0;
    int pressedHalf_ = 0;  // +1 upper, -1 lower
};

}  // namespace orva::shell
