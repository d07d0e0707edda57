#pragma once
// The modeless Colour Source dialog: edits one document colour by hue, saturation and
// luminosity or red, green and blue, with its tag (name). The map shows the edited colour live;
// Cancel puts the old colour back.

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orva::map {
class DocPalette;
}

namespace Ui {
class ColourSourceDialog;
}

namespace orva::mapwin {

class ColourSourceDialog : public QDialog {
    Q_OBJECT
public:
    explicit ColourSourceDialog(QWidget* parent);
    ~ColourSourceDialog() override;

    // Starts editing entry index of palette (a previous edit is kept).
    void Edit(map::DocPalette* palette, int index);
    int Index() const { return index_; }
    // The colours of palette were renumbered (old index i is now remap[i]).
    void Renumbered(const map::DocPalette* palette, const std::array<uint8_t, 256>& remap) {
        if (palette == palette_ && index_ >= 0) index_ = remap[size_t(index_)];
    }
    QColor Colour() const;
    void SetColour(const QColor& colour);

    void accept() override;
    void reject() override;

private:
    void FromRgb();
    void FromHsl();
    void Show(const QColor& c);
    void Apply(bool broadcast);

    std::unique_ptr<Ui::ColourSourceDialog> ui_;
    map::DocPalette* palette_ = nullptr;
    int index_ = -1;
    uint32_t original_ = 0;
    std::optional<std::string> originalName_;
    bool updating_ = false;
};

}  // namespace orva::mapwin
