#pragma once
// Dialog 7343 "Delimited Text File Format [%s]": the names flag, character set, delimiter and
// qualifier of a delimited text file being opened or saved, with a preview of the file's first
// bytes when opening.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

#include "data/data_defaults.h"

namespace Ui {
class TextFormatDialog;
}

namespace orva::data::ui {

class TextFormatDialog : public QDialog {
    Q_OBJECT
public:
    // `import` enables the preview and the typed-fields choice.
    TextFormatDialog(const QString& path, const TextFormat& format, bool import,
                     QWidget* parent = nullptr);
    ~TextFormatDialog() override;

    TextFormat format() const { return format_; }
    // Columns that hold only numbers become number fields after the import. Proposed (ticked)
    // when the file's first records have such columns, until the user ticks or unticks it.
    bool inferTypes() const;
    // The fields the proposal names.
    QStringList proposedNumberFields() const { return proposed_; }
    // Saving: numbers are written in full precision rather than their display format.
    bool exactNumbers() const;
    void setExactNumbers(bool exact);
    // The Preview button: the full height, the pane filled.
    void showPreview();
    bool previewShown() const;
    // The most characters of a line the preview shows: a screen's width of the pane's font.
    int previewColumns() const;

private:
    void load();
    void onDelimiterChosen();
    void onQualifierChosen();
    void fillPreview();
    // What becomes of the names of the file's names line, one line each (empty: nothing).
    QStringList nameChanges(const QByteArray& head) const;
    void updateOk();
    void proposeTypes();

    std::unique_ptr<Ui::TextFormatDialog> ui_;
    QString path_;
    TextFormat format_;
    bool import_;
    bool typesTouched_ = false;
    QString inferText_;
    QStringList proposed_;
};

// Runs the dialog over `format`; true when the user pressed OK (the format then holds the
// choice). `exactNumbers`, when saving, starts the full-precision box and takes its choice.
bool EditTextFormat(QWidget* parent, const QString& path, TextFormat& format, bool import,
                    bool* inferTypes = nullptr, bool* exactNumbers = nullptr);

}  // namespace orva::data::ui
