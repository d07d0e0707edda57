#pragma once
// Dialog 7354, the algorithm editor: one PLIX text at a time, loaded from and saved to .PLX
// files, the document's fields for reference, and Run, which applies the algorithm to the
// document's table. The last file used is remembered under "Algorithm" in section "DataDoc".

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class AlgorithmEditor;
}

class QPlainTextEdit;

namespace orva::data::ui {

class DataWindow;

class AlgorithmEditor : public QDialog {
    Q_OBJECT
public:
    AlgorithmEditor(DataWindow* window, QWidget* parent = nullptr);
    ~AlgorithmEditor() override;

    QString path() const { return path_; }
    bool changed() const { return changed_; }
    QPlainTextEdit* textEdit() const;
    bool suppressWarnings() const;

    // The buttons' actions, without their file dialogs.
    bool loadFile(const QString& path);
    bool saveTo(const QString& path);
    void newText();
    // Compiles and applies the text; true when a result was accepted.
    bool run();
    // Asks "Save changes in '%s'?" when the text changed; false when the action is abandoned.
    bool askToSave();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void textChanged();
    void setCaptionFromPath();
    void openClicked();
    bool saveClicked();
    bool saveAsClicked();
    void closeClicked();
    void fillFields();

    std::unique_ptr<Ui::AlgorithmEditor> ui_;
    DataWindow* window_;
    QString path_;
    bool changed_ = false;
    bool loading_ = false;
};

}  // namespace orva::data::ui
