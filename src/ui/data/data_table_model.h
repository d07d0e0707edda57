#pragma once
// The grid's model: the cells of a DataTable as a Qt table model. Only the cells a view asks for
// are read, so a screenful costs a screenful of reads whatever the size of the table. One extra
// row past the last record is the append row: editing it appends a record.

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <vector>

namespace orva::data {
class DataTable;
}

namespace orva::data::ui {

// What became of an edit: stored, or refused with the parser's code and the character position
// of the problem.
struct CellEditResult {
    bool ok = true;
    int code = 0;
    int position = 0;
    QString message;
};
// The index in `text` (UTF-16) of character position `chars` (code points counted from 0), for
// the caret at a refused edit's position.
int Utf16Index(const QString& text, int chars);

class DataTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataTableModel(QObject* parent = nullptr);

    // The table shown (not owned); nullptr shows nothing.
    void setTable(DataTable* table);
    DataTable* table() const { return table_; }
    // Records of the table (without the append row).
    int32_t recordCount() const;
    int fieldCount() const;
    // The append row exists unless the table holds the largest possible record count.
    bool hasAppendRow() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The cell as the table shows it (empty for the append row or a failed read).
    QString cellText(int32_t record, int field) const;
    // Alignment of a field's cells: 1 left, 2 centre, 3 right.
    int fieldAlignment(int field) const;
    QString fieldName(int field) const;
    QString fieldTag(int field) const;
    // Parses the text with the field's display format and stores it; a number that does not
    // parse is refused with its position and nothing changes. Editing the append row appends.
    CellEditResult commitText(int32_t record, int field, const QString& text);

    // A text typed but not yet accepted, shown in place of the cell's value.
    void setPreview(int32_t record, int field, const QString& text);
    void clearPreview();
    bool hasPreview() const { return previewRecord_ >= 0; }

    bool showTags() const { return showTags_; }
    void setShowTags(bool on);

    // Table changes made through the model; each one emits tableEdited.
    bool moveFields(const std::vector<int>& order);
    bool setColumnWidthChars(int field, double chars);
    // After the table was changed behind the model's back (records, definitions).
    void refresh();

signals:
    // The table was changed through the model.
    void tableEdited();
    // Which change it was: a cell stored from the text typed, fields reordered.
    void cellCommitted(int32_t record, int field, const QString& text);
    void fieldsMoved();

private:
    DataTable* table_ = nullptr;
    bool showTags_ = false;
    int32_t previewRecord_ = -1;
    int previewField_ = -1;
    QString previewText_;
};

}  // namespace orva::data::ui
