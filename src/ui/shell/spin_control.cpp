/*
 * Turns mouse presses on two drawn arrows into steps on the integer in a line edit. A press
 * applies one step at once and starts the timer; tick() applies each repeat, enlarges step_ and
 * starts the timer again. Both go through applyStep(), and a false answer leads to stop(), as does
 * a mouse release. The number is kept only in the edit's text and is read afresh for each step.
 */
#include "ui/shell/spin_control.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace orva::shell {
namespace {
constexpr int kLimit = 32767;
}

SpinControl::SpinControl(QLineEdit* buddy, QWidget* parent) : QWidget(parent), buddy_(buddy) {
    setObjectName("RyxIncDec");
    setCursor(Qt::ArrowCursor);
    setFixedWidth(16);
    // Single shot, because tick() restarts it after each good step: 500 ms for the first wait, 100
    // ms from then on.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SpinControl::tick);
}

bool SpinControl::applyStep(int step) {
    if (buddy_ == nullptr || !buddy_->isEnabled()) return false;
    bool ok = false;
    const int value = buddy_->text().trimmed().toInt(&ok);
    if (!ok) return false;
    if ((step > 0 && value >= kLimit) || (step < 0 && value <= -kLimit)) return false;
    long next = static_cast<long>(value) + step;
    // Near a limit a large step is cut short: 32765 + 10 becomes 32767, and the step after that is
    // refused.
    next = std::clamp(next, static_cast<long>(-kLimit), static_cast<long>(kLimit));
    // Stop at zero rather than crossing it.
    if ((value > 0 && next < 0) || (value < 0 && next > 0)) next = 0;
    buddy_->setText(QString::number(next));
    // setText() clears the modified flag, so it is set again afterwards.
    buddy_->setModified(true);
    // Code reacting to the new text may change it; a different number read back ends the stepping.
    const int again = buddy_->text().trimmed().toInt(&ok);
    return ok && again == next;
}

void SpinControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const int mid = r.height() / 2;
    p.fillRect(r, palette().button());
    if (pressedHalf_ != 0) {
        QRect half = pressedHalf_ > 0 ? QRect(0, 0, r.width(), mid) : QRect(0, mid, r.width(), r.height() - mid);
        p.fillRect(half, palette().highlight());
    }
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.drawLine(0, mid, r.width() - 1, mid);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor arrow = isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Mid);
    auto triangle = [&](int top, int bottom, bool up) {
        const double cx = r.width() / 2.0;
        const double h = std::max(2.0, (bottom - top) / 2.5);
        const double cy = (top + bottom) / 2.0;
        QPainterPath path;
        if (up) {
            path.moveTo(cx - h, cy + h / 2);
            path.lineTo(cx + h, cy + h / 2);
            path.lineTo(cx, cy - h / 2);
        } else {
            path.moveTo(cx - h, cy - h / 2);
            path.lineTo(cx + h, cy - h / 2);
            path.lineTo(cx, cy + h / 2);
        }
        path.closeSubpath();
        p.fillPath(path, pressedHalf_ == (up ? 1 : -1) ? palette().color(QPalette::HighlightedText) : arrow);
    };
    triangle(0, mid, true);
    triangle(mid, r.height(), false);
}

void SpinControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int half = event->position().y() < height() / 2 ? 1 : -1;
    pressedHalf_ = half;
    step_ = half;
    ticks_ = 0;
    update();
    if (!applyStep(step_)) {
        stop();
        return;
    }
    timer_.start(500);
}

void SpinControl::mouseReleaseEvent(QMouseEvent*) {
    stop();
}

void SpinControl::tick() {
    if (step_ == 0) return;
    if (!applyStep(step_)) {
        stop();
        return;
    }
    ++ticks_;
    const int sign = step_ > 0 ? 1 : -1;
    // The new size counts from the following tick: held from 0, the press gives 1, five repeats 6,
    // five more 31, and the next 41.
    if (ticks_ == 5) step_ = 5 * sign;
    if (ticks_ == 10) step_ = 10 * sign;
    timer_.start(100);
}

void SpinControl::stop() {
    timer_.stop();
    step_ = 0;
    ticks_ = 0;
    pressedHalf_ = 0;
    update();
}

}  // namespace orva::shell
