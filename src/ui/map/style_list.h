#pragma once
// The owner-drawn drop-down lists of line styles and fill patterns (a sample and the
// description on each line) and the colour lists of the tool slots. A style list asks its
// owner whether a style may be chosen; a refused choice returns to the slot's value.

#include <functional>

#include <QComboBox>
#include <QStyledItemDelegate>

namespace orva::map {
class StyleSlots;
}

namespace orva::mapwin {

// Draws a line style or fill pattern sample and its description.
class StyleItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class StyleList : public QComboBox {
    Q_OBJECT
public:
    // slot: a line style slot (289, 295, 306...) or a fill pattern slot (290) of styles. enabled
    // answers whether an id may be chosen (none: all); chosen is told after the slot was set.
    StyleList(map::StyleSlots& styles, int slot, QWidget* parent,
              std::function<bool(int)> enabled = {}, std::function<void(int)> chosen = {});
    int Slot() const { return slot_; }
    bool IsLine() const { return line_; }
    // Selects the slot's current value again.
    void Sync();
    bool IdEnabled(int id) const { return !enabled_ || enabled_(id); }
    // Room for the sample alone (the drop-down shows the descriptions).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Picked(int row);
    map::StyleSlots& styles_;
    int slot_;
    bool line_;
    std::function<bool(int)> enabled_;
    std::function<void(int)> chosen_;
};

class MapWorkspace;

// Tool bar controls 289 to 293 of the frame (style lists and colour lists of the paint tools of
// workspace), and their registration taken back.
void RegisterStyleBarControls(MapWorkspace& workspace);
void UnregisterStyleBarControls();
// The tool bar's colour lists show the drawing target's slot colours again when the target, a
// slot or the colour's name or value changed (the active window's idle step asks).
void RefreshBarColourLists(MapWorkspace& workspace);

}  // namespace orva::mapwin
