/*
 * Edits one palette entry through two linked sets of spin boxes. A change in either set recomputes
 * the other, repaints the preview and writes the colour to the palette with a broadcast, so the
 * palette holds the edit before OK is pressed. The updating_ flag keeps writes to one set from
 * running the other's handler. Edit must name a palette and an entry first, because Apply does
 * nothing without them.
 */
#include "ui/map/colour_source_dialog.h"

#include <QPushButton>

#include "map/doc_palette.h"
#include "ui_colour_source_dialog.h"

namespace orva::mapwin {

ColourSourceDialog::ColourSourceDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ColourSourceDialog>()) {
    ui_->setupUi(this);
    setModal(false);
    for (QSpinBox* s : {ui_->red, ui_->green, ui_->blue})
        connect(s, &QSpinBox::valueChanged, this, [this] { FromRgb(); });
    for (QSpinBox* s : {ui_->hue, ui_->saturation, ui_->luminosity})
        connect(s, &QSpinBox::valueChanged, this, [this] { FromHsl(); });
    connect(ui_->buttons, &QDialogButtonBox::accepted, this, &ColourSourceDialog::accept);
    connect(ui_->buttons, &QDialogButtonBox::rejected, this, &ColourSourceDialog::reject);
}

ColourSourceDialog::~ColourSourceDialog() = default;

void ColourSourceDialog::Edit(map::DocPalette* palette, int index) {
    // The boxes still hold the previous entry's values here, so they are written to it before
    // palette_ and index_ move on.
    if (palette_ && index_ >= 0 && (palette_ != palette || index_ != index)) Apply(true);
    palette_ = palette;
    index_ = index;
    original_ = palette->GetColour(index);
    const std::string* name = palette->GetName(index);
    originalName_ = name ? std::optional<std::string>(*name) : std::nullopt;
    updating_ = true;
    ui_->tag->setText(name ? QString::fromStdString(*name) : QString());
    updating_ = false;
    // The packed colour has red in its low byte: 0x0080FF gives red 255, green 128, blue 0.
    // SetColour ends in Apply, so the entry and original_ must be set by now.
    SetColour(QColor(original_ & 0xFF, (original_ >> 8) & 0xFF, (original_ >> 16) & 0xFF));
    setWindowTitle(QString("Colour Source [%1]").arg(index));
}

QColor ColourSourceDialog::Colour() const {
    return QColor(ui_->red->value(), ui_->green->value(), ui_->blue->value());
}

void ColourSourceDialog::SetColour(const QColor& colour) {
    updating_ = true;
    ui_->red->setValue(colour.red());
    ui_->green->setValue(colour.green());
    ui_->blue->setValue(colour.blue());
    updating_ = false;
    FromRgb();
}

void ColourSourceDialog::Show(const QColor& c) {
    QPalette p = ui_->preview->palette();
    p.setColor(QPalette::Window, c);
    ui_->preview->setPalette(p);
}

void ColourSourceDialog::FromRgb() {
    if (updating_) return;
    updating_ = true;
    QColor c = Colour();
    // Qt reports a hue of -1 for a grey, which is shown as 0.
    ui_->hue->setValue(std::max(0, c.hslHue()));
    ui_->saturation->setValue(c.hslSaturation());
    ui_->luminosity->setValue(c.lightness());
    updating_ = false;
    Show(c);
    Apply(false);
}

void ColourSourceDialog::FromHsl() {
    if (updating_) return;
    updating_ = true;
    QColor c =
        QColor::fromHsl(ui_->hue->value(), ui_->saturation->value(), ui_->luminosity->value());
    // Apply reads the colour from these boxes, so they are set before it. The HSL boxes keep what
    // was typed and are not recomputed from the rounded RGB.
    ui_->red->setValue(c.red());
    ui_->green->setValue(c.green());
    ui_->blue->setValue(c.blue());
    updating_ = false;
    Show(c);
    Apply(false);
}

void ColourSourceDialog::Apply(bool withName) {
    if (!palette_ || index_ < 0) return;
    QColor c = Colour();
    // Blue goes in alone, red and green in one word: red 255 and green 128 give 255 + 128 * 256 =
    // 33023.
    palette_->SetColour(index_, c.blue(), c.red() | (c.green() << 8));
    if (withName) {
        QByteArray n = ui_->tag->text().toUtf8();
        if (n.isEmpty())
            palette_->SetName(index_, std::nullopt);
        else
            palette_->SetName(index_, std::string_view(n.constData(), size_t(n.size())));
    }
    // The map shows the colour being edited at once.
    map::PaletteChanged::Broadcast(*palette_, index_,
                                   map::kPaletteColours | (withName ? map::kPaletteReload : 0));
}

void ColourSourceDialog::accept() {
    Apply(true);
    // With no entry held, later changes in the boxes no longer reach the palette.
    palette_ = nullptr;
    index_ = -1;
    QDialog::accept();
}

void ColourSourceDialog::reject() {
    if (palette_ && index_ >= 0) {
        palette_->SetColour(index_, (original_ >> 16) & 0xFF, original_ & 0xFFFF);
        map::PaletteChanged::Broadcast(*palette_, index_,
                                       map::kPaletteColours | map::kPaletteReload);
    }
    palette_ = nullptr;
    index_ = -1;
    QDialog::reject();
}

}  // namespace orva::mapwin
