/*
 * Lets the user pick one of the contour ramps, reversed or not, from a list whose icons are strips
 * of each ramp's colours. Rows are added in the order of contour::ColourRamps(), so a row number
 * is also the index of its ramp. No setup is changed here: the caller reads ramp() and reversed()
 * once exec() has returned Accepted.
 */
#include "ui/plot/colour_ramp_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>

#include "contour/colour_ramp.h"
#include "ui/shell/command_ids.h"
#include "ui_colour_ramp_dialog.h"

namespace orva::geo::ui {

ColourRampDialog::ColourRampDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ColourRampForm>()) {
    ui_->setupUi(this);
    setProperty("helpContext", cmd::kPlotContours);  // F1: the Plot Contours topic
    for (const contour::ColourRamp& ramp : contour::ColourRamps())
        ui_->rampList->addItem(QString::fromUtf8(ramp.name));
    ui_->rampList->setCurrentRow(0);
    // The icons must be in place before the rows are measured below, as they count in the size
    // hints.
    showStrips();
    // As tall as its ramps with their strips, with no empty box below the last one.
    int rows = 0;
    for (int row = 0; row < ui_->rampList->count(); ++row) rows += ui_->rampList->sizeHintForRow(row);
    ui_->rampList->setFixedHeight(rows + 2 * ui_->rampList->frameWidth());
    connect(ui_->reversedCheck, &QCheckBox::toggled, this, [this] { showStrips(); });
    connect(ui_->rampList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(ui_->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ColourRampDialog::~ColourRampDialog() = default;

int ColourRampDialog::ramp() const {
    return ui_->rampList->currentRow();
}

bool ColourRampDialog::reversed() const {
    return ui_->reversedCheck->isChecked();
}

void ColourRampDialog::showStrips() {
    const QSize size = ui_->rampList->iconSize();
    const std::vector<contour::ColourRamp>& ramps = contour::ColourRamps();
    for (int row = 0; row < ui_->rampList->count() && size_t(row) < ramps.size(); ++row) {
        QPixmap strip(size);
        QPainter painter(&strip);
        for (int x = 0; x < size.width(); ++x) {
            // t runs from 0 in the left column to 1 in the right: a width of 5 gives 0, 0.25, 0.5,
            // 0.75 and 1. A strip one pixel wide takes 0, which avoids a division by zero.
            double t = size.width() > 1 ? double(x) / (size.width() - 1) : 0.0;
            if (reversed()) t = 1.0 - t;
            const auto c = contour::RampColour(ramps[size_t(row)], t);
            painter.setPen(QColor(c[0], c[1], c[2]));
            painter.drawLine(x, 0, x, size.height() - 1);
        }
        // The painter must let go of the pixmap before the icon copies it.
        painter.end();
        ui_->rampList->item(row)->setIcon(QIcon(strip));
    }
}

}  // namespace orva::geo::ui
