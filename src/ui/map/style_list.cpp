/*
 * Lets the user pick line styles, fill patterns and colours from combo boxes that paint their own
 * samples. The slot holds the truth, not the combo box: a choice is written to the slot, and the
 * closed box paints what the slot holds at that moment. Style lists are filled once and only their
 * enabled flags change, while colour lists are filled again on opening because a palette can
 * change at any time. The registration functions at the end give the tool bar factories for these
 * lists, and the workspace keeps track of the colour lists so that they can be refreshed.
 */
#include "ui/map/style_list.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStylePainter>
#include <QThread>
#include <QToolTip>
#include <algorithm>
#include <vector>

#include "map/canvas.h"
#include "map/fill_pattern.h"
#include "map/line_style.h"
#include "map/style_slots.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_window.h"
#include "ui/map/map_workspace.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/bars.h"

namespace orva::mapwin {

using map::FillPattern;
using map::LineStyle;

namespace {

// The item data that StyleList writes on each row and the delegate reads back: the style's id, and
// whether it may be chosen now.
constexpr int kIdRole = Qt::UserRole;
constexpr int kEnabledRole = Qt::UserRole + 1;
constexpr int kTextGap = 4;  // pixels between a sample and its description

// Line styles and fill patterns share one id space here, so the id alone tells which kind of
// sample to draw. The "none" styles, and ids without a pen or brush, leave the box empty. The
// painter's pen and brush stay changed afterwards.
void DrawSample(QPainter& p, const QRect& box, int id, const QColor& colour) {
    if (LineStyle::IsStyle(id)) {
        map::PenDesc pen;
        if (id == LineStyle::kNone || !LineStyle::ToPen(id, pen)) return;
        QPen qp(colour, pen.width, pen.style, Qt::FlatCap);
        p.setPen(qp);
        const int y = box.center().y();
        p.drawLine(box.left() + 1, y, box.right() - 1, y);
    } else {
        map::BrushDesc brush;
        if (id == FillPattern::kNone || !FillPattern::ToBrush(id, brush)) return;
        p.setPen(colour);
        p.setBrush(QBrush(colour, brush.style));
        // The outline reaches one pixel past the rectangle's right and bottom, which the uneven
        // insets make up for: in a box of 40 by 20 at (0,0) it covers x 1 to 38 and y 2 to 17,
        // leaving one pixel free at each side and two above and below.
        p.drawRect(box.adjusted(1, 2, -2, -3));
    }
}

// The width of a sample in a list's line, before its description.
int SampleWidth(const QFontMetrics& fm) {
    return 8 * fm.averageCharWidth();
}

const char* DescriptionOf(int id) {
    return LineStyle::IsStyle(id) ? LineStyle::Description(id) : FillPattern::Description(id);
}

}  // namespace

void StyleItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const int id = index.data(kIdRole).toInt();
    const bool enabled = index.data(kEnabledRole).toBool();
    const bool selected = option.state & QStyle::State_Selected;
    // DrawSample changes pen and brush, and the view goes on to paint other rows with this
    // painter, so its state is put back at the end.
    p->save();
    p->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
    QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // Comes after the choice by selection, so that a disabled row looks disabled even while it is
    // highlighted.
    if (!enabled) text = option.palette.color(QPalette::Disabled, QPalette::Text);
    const char* desc = DescriptionOf(id);
    // In a narrow list the sample gives way to the text: with characters 7 pixels wide it wants
    // 56, but a row of 80 allows it only 80 / 2 - 2 = 38.
    const int sampleWidth = std::min(SampleWidth(option.fontMetrics), option.rect.width() / 2 - 2);
    DrawSample(*p, QRect(option.rect.left(), option.rect.top(), sampleWidth, option.rect.height()),
               id, text);
    p->setPen(text);
    const QRect textBox = option.rect.adjusted(sampleWidth + kTextGap, 0, 0, 0);
    p->drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                option.fontMetrics.elidedText(QString::fromUtf8(desc), Qt::ElideRight,
                                              textBox.width()));
    p->restore();
}

// Matches the layout in paint: with characters 7 pixels wide and a description of 90 the row asks
// for 56 + 4 + 90 + 4 = 154, which leaves the text 94 pixels, so it is not cut.
QSize StyleItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const QFontMetrics& fm = option.fontMetrics;
    const QString desc = QString::fromUtf8(DescriptionOf(index.data(kIdRole).toInt()));
    return QSize(SampleWidth(fm) + kTextGap + fm.horizontalAdvance(desc) + kTextGap,
                 fm.height() + 2);
}

// The fill pattern slot of the paint tool makes a list of patterns; any other slot number is taken
// for a line style slot. line_ then decides which half of styles_ each method reads and writes.
StyleList::StyleList(map::StyleSlots& styles, int slot, QWidget* parent,
                     std::function<bool(int)> enabled, std::function<void(int)> chosen)
    : QComboBox(parent),
      styles_(styles),
      slot_(slot),
      line_(slot != FillPattern::kSlotPaintTool),
      enabled_(std::move(enabled)),
      chosen_(std::move(chosen)) {
    setObjectName(QString::number(slot));
    setItemDelegate(new StyleItemDelegate(this));
    const int first = line_ ? LineStyle::kFirst : FillPattern::kFirst;
    const int last = line_ ? LineStyle::kLast : FillPattern::kLast;
    for (int id = first; id <= last; ++id) {
        addItem(
            QString::fromUtf8(line_ ? LineStyle::Description(id) : FillPattern::Description(id)));
        // The id travels with the row, so the other methods need not work it out from the row
        // number. The enabled flag is only a start value; the Sync at the end of the constructor
        // asks for the real one.
        setItemData(count() - 1, id, kIdRole);
        setItemData(count() - 1, true, kEnabledRole);
    }
    // The box shows the sample alone (sizeHint): room for it, not for the longest description,
    // so that the style bar keeps its colour lists out of the tool bar's overflow at the
    // default width.
    // The drop-down is as wide as its widest line, sample and description, even when the
    // list itself is narrower.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth());
    // The activated signal comes only from the user's own choice, so selecting a row in Sync does
    // not run Picked and write the slot again.
    connect(this, &QComboBox::activated, this, &StyleList::Picked);
    Sync();
}

// Also asks again which styles may be chosen, as that can change with the tool. If no row has the
// slot's id, the selection stays where it was.
void StyleList::Sync() {
    const int current = line_ ? styles_.Line(slot_) : styles_.Fill(slot_);
    for (int row = 0; row < count(); ++row) {
        setItemData(row, IdEnabled(itemData(row, kIdRole).toInt()), kEnabledRole);
        if (itemData(row, kIdRole).toInt() == current && currentIndex() != row) {
            // Code listening for a changed index should hear of user choices, not of this catching
            // up with the slot.
            QSignalBlocker block(this);
            setCurrentIndex(row);
        }
    }
}

void StyleList::Picked(int row) {
    const int id = itemData(row, kIdRole).toInt();
    if (!IdEnabled(id)) {
        // The combo box has already moved to the refused row; this takes it back to the slot's
        // value.
        Sync();
        return;
    }
    if (line_)
        styles_.SetLine(slot_, id);
    else
        styles_.SetFill(slot_, id);
    // The slot is set before the call, so the callback can already read the new value there. The
    // Sync after it picks up whatever the callback changed in the slot or in the enabled styles.
    if (chosen_) chosen_(id);
    Sync();
}

QSize StyleList::sizeHint() const {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QFontMetrics& fm = fontMetrics();
    // The 4 extra pixels are the margins of 2 on each side that paintEvent leaves around the
    // sample.
    const QSize contents(SampleWidth(fm) + 4, fm.height());
    // Only the height is taken from the base class; its width of 0 here keeps the long
    // descriptions from widening the box.
    return style()->sizeFromContents(QStyle::CT_ComboBox, &opt, contents, this).expandedTo(QSize(0, QComboBox::sizeHint().height()));
}

QSize StyleList::minimumSizeHint() const {
    return sizeHint();
}

void StyleList::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // Without its text the style draws just the frame and the arrow, and the sample goes into the
    // empty edit field.
    opt.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect box =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    // The slot's value, also when a menu command changed it.
    const int current = line_ ? styles_.Line(slot_) : styles_.Fill(slot_);
    DrawSample(p, box.adjusted(2, 0, -2, 0), current, palette().color(QPalette::Text));
}

namespace {

// The colour of a tool slot, chosen from the drawing target's colours.
class ColourSlotList : public QComboBox {
public:
    ColourSlotList(int slot, MapWorkspace& workspace, QWidget* parent)
        : QComboBox(parent), workspace_(workspace), slot_(slot) {
        setObjectName(QString::number(slot));
        setMinimumContentsLength(kNameChars);
        // The palette index comes from the row's data, because the rows are sorted and leave out
        // free entries: row 0 need not be colour 0.
        connect(this, &QComboBox::activated, this, [this](int row) {
            workspace_.Tools().SetColourSlot(slot_, itemData(row).toInt());
        });
        // A colour renamed, changed, added or freed shows at once, in the box and the list.
        // (A map being read on a pool thread counts its colours there: not this box's business.)
        paletteListener_ = map::PaletteChanged::Subscribe([this](const map::DocPalette& palette, int, unsigned) {
            map::MapImage* image = workspace_.Canvas().TargetImage();
            if (QThread::currentThread() == thread() && image && &palette == &image->Palette()) Refresh();
        });
    }
    // The subscribed function holds this pointer and must not be called once the list is gone.
    ~ColourSlotList() override { map::PaletteChanged::Unsubscribe(paletteListener_); }
    ColourSlotList(const ColourSlotList&) = delete;
    ColourSlotList& operator=(const ColourSlotList&) = delete;
    // Repaints when what the box shows changed: the target, the slot's colour, its name or value;
    // an open list is filled again.
    void Refresh() {
        // Comparing one text makes this cheap enough to call often: when nothing changed, no
        // repaint follows.
        const QString shown = Shown();
        if (shown == shown_) return;
        shown_ = shown;
        // A closed list may stay out of date, since showPopup fills it before it is seen.
        if (view() && view()->isVisible()) Fill();
        update();
    }
    void showPopup() override {
        Fill();
        QComboBox::showPopup();
    }
    void Fill() {
        // clear, addItem and setCurrentIndex would each report a new index, though the user chose
        // nothing.
        QSignalBlocker block(this);
        clear();
        map::MapImage* image = workspace_.Canvas().TargetImage();
        if (!image) return;
        const map::DocPalette& pal = image->Palette();
        // In the order of the map's colour list (the palette pane's).
        std::vector<int> shown;
        for (int i = 0; i < map::kPaletteSize; ++i)
            if (!pal.IsFree(i)) shown.push_back(i);
        // Entries that compare equal keep the order of their palette indices, so they do not
        // change places from one opening to the next.
        std::stable_sort(shown.begin(), shown.end(), [&pal](int a, int b) {
            return map::DocPalette::Compare(pal.Entry(a), pal.Entry(b)) < 0;
        });
        for (int i : shown) {
            const map::ColourEntry& e = pal.Entry(i);
            QPixmap pm(16, 12);
            pm.fill(QColor(e.red, e.green, e.blue));
            const std::string* name = pal.GetName(i);
            addItem(QIcon(pm), name ? QString::fromStdString(*name) : QString("(%1)").arg(i), i);
        }
        // If the slot's colour is a free entry it has no row; findData then gives -1 and no row is
        // selected.
        setCurrentIndex(findData(workspace_.Tools().ColourSlot(slot_)));
    }

    // Room for the swatch and a typical colour name ("Background", "Light Yellow"); a longer
    // name is cut with an ellipsis and shown whole in the tool tip.
    QSize sizeHint() const override {
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        const QFontMetrics& fm = fontMetrics();
        // With characters 7 pixels wide and "Background" taking 75, the text gets max(75, 12 * 7)
        // = 84 pixels and the contents 22 + 84 + 4 = 110.
        const int text = std::max(fm.horizontalAdvance(QStringLiteral("Background")),
                                  kNameChars * fm.averageCharWidth());
        const QSize contents(kSwatchRoom + text + 4, std::max(fm.height(), kSwatchHeight));
        const QSize fitted =
            style()->sizeFromContents(QStyle::CT_ComboBox, &opt, contents, this);
        return QComboBox::sizeHint().expandedTo(fitted);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The name of the slot's colour, or "(index)" for an unnamed one; empty without a target.
    // What the box shows, as one text: the target, the slot's colour index, value and name.
    QString Shown() const {
        map::MapImage* image = workspace_.Canvas().TargetImage();
        if (!image) return {};
        const int i = workspace_.Tools().ColourSlot(slot_);
        // The image's address is part of the text, so a switch between two maps with the same
        // colours counts as a change too. The name goes in last, because a "%1" inside it would
        // otherwise be replaced by a later arg.
        return QStringLiteral("%1 %2 %3 %4")
            .arg(quintptr(image))
            .arg(i)
            .arg(image->Palette().GetColour(i))
            .arg(CurrentName());
    }
    QString CurrentName() const {
        map::MapImage* image = workspace_.Canvas().TargetImage();
        if (!image) return {};
        const int i = workspace_.Tools().ColourSlot(slot_);
        const std::string* name = image->Palette().GetName(i);
        return name ? QString::fromStdString(*name) : QString("(%1)").arg(i);
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            const QString name = CurrentName();
            // With the tip "Text" and the colour "Red" this gives "Text: Red"; without a target
            // only the list's own tip is left, and without a tip only the name.
            const QString tip = name.isEmpty()   ? toolTip()
                                : toolTip().isEmpty() ? name
                                                      : toolTip() + QStringLiteral(": ") + name;
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), tip, this);
            // Marks the event as handled, so that the base class does not put up its plain tip
            // instead.
            return true;
        }
        return QComboBox::event(e);
    }
    // Always the slot's current colour of the drawing target, whatever the list holds.
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        opt.currentText.clear();
        opt.currentIcon = QIcon();
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        map::MapImage* image = workspace_.Canvas().TargetImage();
        // Without a drawing target there is no palette to read, and the box stays an empty frame.
        if (!image) return;
        const int i = workspace_.Tools().ColourSlot(slot_);
        const map::ColourEntry& e = image->Palette().Entry(i);
        const QRect box =
            style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        const QRect swatch(box.left() + 2, box.center().y() - kSwatchHeight / 2, 16,
                           kSwatchHeight);
        p.fillRect(swatch, QColor(e.red, e.green, e.blue));
        p.setPen(palette().color(QPalette::Text));
        // One pixel less each way, because drawRect draws its right and bottom edges just outside
        // the rectangle; the outline thus stays on the swatch's 16 by 12 pixels.
        p.drawRect(swatch.adjusted(0, 0, -1, -1));
        const QRect text = box.adjusted(kSwatchRoom, 0, 0, 0);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(CurrentName(), Qt::ElideRight, text.width()));
    }

private:
    static constexpr int kNameChars = 12;   // characters of a name the list has room for
    static constexpr int kSwatchRoom = 22;  // the swatch and the gap after it
    static constexpr int kSwatchHeight = 12;
    MapWorkspace& workspace_;
    int slot_;
    int paletteListener_ = 0;
    QString shown_;
};

}  // namespace

void RegisterStyleBarControls(MapWorkspace& workspace) {
    // The factories and the lists they make keep this pointer, or references into the workspace,
    // so the workspace must outlive them. Copying the pointer keeps the lambdas free of references
    // to this function's own variables.
    MapWorkspace* w = &workspace;
    auto refresh = [w] {
        if (MapWindow* active = w->ActiveWindow()) active->updateUi();
    };
    // Asked anew at each Sync and each choice, so the answer follows the tool in use.
    auto enabled = [w](int id) { return w->Tools().StyleEnabled(id); };
    shell::RegisterBarControl(cmd::kSlotLineStyle, [=](int, QWidget* parent) -> QWidget* {
        return new StyleList(w->Styles(), LineStyle::kSlotPaintTool, parent, enabled, [=](int id) {
            w->Tools().SetLineStyle(id);
            refresh();
        });
    });
    shell::RegisterBarControl(cmd::kSlotFillPattern, [=](int, QWidget* parent) -> QWidget* {
        return new StyleList(w->Styles(), FillPattern::kSlotPaintTool, parent, enabled, [=](int id) {
            w->Tools().SetFillPattern(id);
            refresh();
        });
    });
    for (int slot : {cmd::kSlotLineColour, cmd::kSlotFillColour, cmd::kSlotTextColour})
        shell::RegisterBarControl(slot, [w](int id, QWidget* parent) -> QWidget* {
            auto* list = new ColourSlotList(id, *w, parent);
            // Noted down for RefreshBarColourLists; the parent owns the list and may delete it at
            // any time.
            w->BarColourLists().push_back(list);
            return list;
        });
}

void RefreshBarColourLists(MapWorkspace& workspace) {
    auto& lists = workspace.BarColourLists();
    // The pointers to lists deleted with their tool bars have turned null by themselves; they are
    // dropped here so that the vector does not grow with each rebuilt bar.
    lists.erase(std::remove_if(lists.begin(), lists.end(), [](const QPointer<QWidget>& w) { return w.isNull(); }),
                lists.end());
    // ColourSlotList has no Q_OBJECT, so qobject_cast could not tell it from a plain combo box;
    // dynamic_cast can.
    for (const QPointer<QWidget>& w : lists)
        if (auto* list = dynamic_cast<ColourSlotList*>(w.data())) list->Refresh();
}

// An empty function replaces each factory, which also lets go of the workspace pointer it held.
// Lists already made are not touched and still refer to the workspace.
void UnregisterStyleBarControls() {
    for (int id : {cmd::kSlotLineStyle, cmd::kSlotFillPattern, cmd::kSlotLineColour,
                   cmd::kSlotFillColour, cmd::kSlotTextColour})
        shell::RegisterBarControl(id, {});
}

}  // namespace orva::mapwin
