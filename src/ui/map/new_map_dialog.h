#pragma once
// The New Map dialog: the size of a new map in pixels, directly, as a physical size at screen or
// printer resolution, or by a special size (screen, window, page); the share of the available
// memory it needs (OK only up to 90 %). OK makes the map with its first colours and hands it to
// the document manager.

#include <QDialog>

#include <cstdint>
#include <memory>

#include "print/map_print_layout.h"

class QLineEdit;

namespace Ui {
class NewMapDialog;
}

namespace orva::map {
class MapImage;
}

namespace orva::mapwin {

// The numbers the dialog works with; read from the platform, replaceable by tests.
struct NewMapEnvironment {
    QSize screen;  // pixels
    int screenDpiX = 96, screenDpiY = 96;
    QSize window;  // the frame's document area
    PrinterValues printer;
    uint64_t freeMemory = 0;  // bytes
    int unitSystem = 1;       // 1 inches, else centimetres
    // The map that is the drawing target: its size and colours are proposed (none: the size
    // remembered, else the screen's, and a white background).
    const map::MapImage* target = nullptr;
};
NewMapEnvironment ReadNewMapEnvironment(QWidget* frame);

// The memory percentage of a size: needed / available x 100, 999 at most.
int NewMapMemoryPercent(int width, int height, uint64_t available);

class NewMapDialog : public QDialog {
    Q_OBJECT
public:
    // remembered: the size chosen last, proposed without a target and updated as the size
    // changes (none: nothing remembered).
    NewMapDialog(QWidget* parent, const NewMapEnvironment& environment,
                 QSize* remembered = nullptr);
    ~NewMapDialog() override;

    int MapWidth() const;
    int MapHeight() const;
    int MemoryPercent() const { return percent_; }
    int beeps = 0;

    // The map made by OK (the caller registers it).
    std::unique_ptr<class MapDocument> TakeDocument();

    void accept() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetSize(int width, int height, QLineEdit* except = nullptr);
    void Refresh(QLineEdit* except);
    void PixelEdited(QLineEdit* edit, bool finished);
    void PhysicalEdited(QLineEdit* edit, bool finished);
    void Beep();
    QSize PageAtScreen() const;

    std::unique_ptr<Ui::NewMapDialog> ui_;
    NewMapEnvironment env_;
    uint64_t undoBytes_ = 0;
    int percent_ = 0;
    bool updating_ = false;
    std::unique_ptr<MapDocument> made_;
    QSize own_{0, 0};
    QSize& size_;  // the remembered size, else own_
};

class MapWorkspace;

// File > New > Map: the dialog, the new document, then Set Projection when it is enabled.
void RunNewMapCommand(QWidget* parent, MapWorkspace& workspace);

}  // namespace orva::mapwin
