#pragma once
// The data grid: a corner box, a header row of field names (and tags), a column of record
// numbers, the cells and the append row. It paints only the rows and fields on screen, scrolls
// by records and fields (so a table of any size scrolls and jumps at once), keeps the
// selection kinds with their anchor, moves fields dragged inside a whole-field selection, sets
// column widths dragged at the header borders, and edits the current cell in place.

#include <QAbstractScrollArea>
#include <QFont>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <vector>

#include "ui/data/data_selection.h"

class QLineEdit;

namespace orva::data::ui {

class DataTableModel;

class DataView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit DataView(QWidget* parent = nullptr);
    ~DataView() override;

    void setModel(DataTableModel* model);
    DataTableModel* model() const { return model_; }

    // Rows of the grid (records plus the append row) and fields.
    int32_t rowCount() const;
    int fieldCount() const;

    const Selection& selection() const { return sel_; }
    void setSelection(const Selection& s);
    // The cell the keys move: the far corner of the selection from its anchor.
    int32_t currentRecord() const { return curRecord_; }
    int currentField() const { return curField_; }
    // Moves the current cell; with `extend` the selection grows from its anchor, otherwise the
    // cell alone is selected.
    void setCurrentCell(int32_t record, int field, bool extend = false);
    // A cell block at the view's top-left cell (after the table was replaced).
    void resetSelection();

    int32_t topRecord() const { return top_; }
    int leftField() const { return left_; }
    void setTopLeft(int32_t record, int field);
    // Records wholly visible below the header.
    int visibleRows() const;
    void ensureVisible(int32_t record, int field);

    void setGridFont(const QFont& font);
    QFont gridFont() const { return gridFont_; }
    int rowHeight() const { return rowHeight_; }
    int headerHeight() const;
    double charWidth() const { return charWidth_; }
    int columnWidth(int field) const;
    int recordColumnWidth() const;

    // Geometry in viewport coordinates, for painting, hit tests and tests.
    QRect cornerRect() const;
    QRect headerRect(int field) const;
    QRect recordNumberRect(int32_t record) const;
    QRect cellRect(int32_t record, int field) const;

    // In-place editing of the current cell. `replace` starts from an empty text (typing),
    // otherwise from the cell's value (F2).
    void startEditing(const QString& initial, bool replace);
    bool isEditing() const;
    // Stores the edited text; a refused number keeps the editor open with the caret at the
    // problem and answers false.
    bool commitEditing();
    void cancelEditing();
    QLineEdit* cellEditor() const { return editor_; }

    // Show or hide the selection (the window is active or not).
    void setActive(bool on);
    // The model's rows or fields changed; re-reads the metrics and scroll ranges.
    void fieldsChanged();
    // Every field and twenty records, as far as the frame's document area allows.
    QSize sizeHint() const override;

signals:
    void selectionChanged();
    void currentCellChanged();
    // A cell edit was refused (the text says why and where).
    void editRefused(const QString& message);
    // The user started or ended an in-place edit.
    void editingChanged(bool editing);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Hit { kNone, kCorner, kHeader, kHeaderBorder, kRecordNumber, kCell };
    struct HitResult {
        Hit what = Hit::kNone;
        int32_t record = -1;
        int field = -1;
    };
    enum class Drag { kNone, kSelect, kMoveFields, kResize };

    HitResult hitTest(const QPoint& pos) const;
    // The cell under a point, clamped into the grid (for drags that leave it).
    void cellAt(const QPoint& pos, int32_t& record, int& field) const;
    int fieldX(int field) const;  // left edge in viewport coordinates (fields >= left_)
    int lastVisibleField() const;
    // The field boundary (0..fieldCount) nearest to x, for dropping moved fields.
    int dropPlace(int x) const;
    void updateMetrics();
    void updateScrollBars();
    void autoScroll();
    void dragTo(const QPoint& pos);
    void finishFieldMove(int place);
    void placeEditor();
    void onModelReset();

    DataTableModel* model_ = nullptr;
    Selection sel_;
    int32_t curRecord_ = 0;
    int curField_ = 0;
    int32_t top_ = 0;
    int left_ = 0;
    QFont gridFont_;
    int rowHeight_ = 20;
    double charWidth_ = 7.0;
    bool active_ = true;

    Drag drag_ = Drag::kNone;
    int dragKind_ = kSelectBlock;
    int resizeField_ = -1;
    int resizeStartX_ = 0;
    int resizeStartWidth_ = 0;
    int movePlace_ = -1;
    QPoint lastMouse_;
    QTimer scrollTimer_;

    QLineEdit* editor_ = nullptr;
    int32_t editRecord_ = -1;
    int editField_ = -1;
};

}  // namespace orva::data::ui
