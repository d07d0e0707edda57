/*
 * Edits an algorithm script and runs it on the data window's table. The widget holds Unicode text
 * with LF line ends, the file code page 1252 with CRLF; loadFile and saveTo convert between them.
 * path_ names the current file, changed_ marks unsaved edits, and loading_ keeps text set by the
 * program from counting as an edit. New, Open and closing go through askToSave, which can cancel
 * them. run compiles the text as it stands, saved or not, and replaces the table only after the
 * report is accepted and no read or write failure ended the job.
 */
#include "ui/data/algorithm_editor.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "common/code_page.h"
#include "common/settings.h"
#include "data/data_table.h"
#include "ui/data/data_document.h"
#include "ui/data/data_script.h"
#include "ui/data/data_window.h"
#include "ui/data/process_report_dialog.h"
#include "plix/plix_job.h"
#include <QTextBlock>
#include <QTextCursor>
#include "resources/strings.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/help.h"
#include "ui_algorithm_editor.h"

namespace orva::data::ui {

namespace {

// Holds the path of the last script: closeClicked writes it and the constructor reads it back.
constexpr const char* kSection = "DataDoc";
constexpr const char* kKey = "Algorithm";

QString Text(int id) {
    return QString::fromUtf8(res::String(id));
}

// The editor's failures: "Unable to open file!" or what the system says, titled "Error".
void FileError(QWidget* owner, const QString& text) {
    shell::ShowBox(owner, shell::BoxIcon::kError, 22611, text);
}

}  // namespace

AlgorithmEditor::AlgorithmEditor(DataWindow* window, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::AlgorithmEditor>()), window_(window) {
    ui_->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint);
    setWindowTitle(Text(22610));
    QFont mono = ui_->algorithmEdit->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    ui_->algorithmEdit->setFont(mono);
    fillFields();
    ui_->suppressWarningsCheck->setChecked(false);
    // There is no text yet; loadFile or textChanged enables these once there is something to save
    // or run.
    for (QPushButton* b : {ui_->saveButton, ui_->saveAsButton, ui_->runButton}) b->setEnabled(false);
    // Buttons are actions here, never the dialog's default on Enter in the text.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    ui_->runButton->setDefault(false);

    connect(ui_->algorithmEdit, &QPlainTextEdit::textChanged, this, &AlgorithmEditor::textChanged);
    connect(ui_->newButton, &QPushButton::clicked, this, [this] {
        if (askToSave()) newText();
    });
    connect(ui_->openButton, &QPushButton::clicked, this, &AlgorithmEditor::openClicked);
    connect(ui_->closeButton, &QPushButton::clicked, this, &AlgorithmEditor::closeClicked);
    connect(ui_->saveButton, &QPushButton::clicked, this, &AlgorithmEditor::saveClicked);
    connect(ui_->saveAsButton, &QPushButton::clicked, this, &AlgorithmEditor::saveAsClicked);
    connect(ui_->runButton, &QPushButton::clicked, this, &AlgorithmEditor::run);
    setProperty("helpContext", 13315);  // F1 finds the Help button's topic
    connect(ui_->helpButton, &QPushButton::clicked, this, [] { shell::ShowHelp(13315); });

    adjustSize();
    // The size the layout asks for becomes the lower limit, so the controls cannot be squeezed.
    setMinimumSize(size());

    // A remembered script that is gone or cannot be read is forgotten without a message, and the
    // editor opens empty.
    const auto stored = common::ReadSettingIn(kSection, kKey);
    if (stored && !stored->empty()) {
        const QString p = QString::fromStdString(*stored);
        if (!QFileInfo::exists(p) || !loadFile(p))
            common::SettingsSection(kSection).Delete(kKey);
    }
    ui_->algorithmEdit->setFocus();
}

AlgorithmEditor::~AlgorithmEditor() = default;

QPlainTextEdit* AlgorithmEditor::textEdit() const {
    return ui_->algorithmEdit;
}

bool AlgorithmEditor::suppressWarnings() const {
    return ui_->suppressWarningsCheck->isChecked();
}

// Called again after a successful run, since the new table may have other fields. Without a table
// or fields nothing is selected.
void AlgorithmEditor::fillFields() {
    ui_->fieldCombo->clear();
    DataTable* t = window_ ? window_->table() : nullptr;
    if (t)
        for (int f = 0; f < t->fieldCount(); ++f)
            ui_->fieldCombo->addItem(QString::fromStdString(t->fields()[f].name));
    ui_->fieldCombo->setCurrentIndex(ui_->fieldCombo->count() > 0 ? 0 : -1);
}

void AlgorithmEditor::textChanged() {
    // Setting or clearing the text from code also emits this signal; without the test a freshly
    // loaded script would count as edited.
    if (loading_) return;
    changed_ = true;
    const bool nonEmpty = !ui_->algorithmEdit->document()->isEmpty();
    // Save needs a file to write to as well as text, so typing into an untitled script enables
    // Save As and Run but not Save.
    ui_->saveButton->setEnabled(nonEmpty && !path_.isEmpty());
    ui_->saveAsButton->setEnabled(nonEmpty);
    ui_->runButton->setEnabled(nonEmpty);
}

void AlgorithmEditor::setCaptionFromPath() {
    setWindowTitle(path_.isEmpty() ? Text(22610) : QFileInfo(path_).fileName());
}

// Reads and checks the whole file before touching the editor, so a failure leaves the text, path_
// and changed_ as they were.
bool AlgorithmEditor::loadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own and returns what it got, so the error state tells
    // whether that was everything.
    if (file.error() != QFileDevice::NoError) return false;
    QString text = QString::fromStdString(
        common::Cp1252ToUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
    // The editor works with LF alone; saveTo puts the CR back before each one.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    loading_ = true;
    ui_->algorithmEdit->setPlainText(text);
    loading_ = false;
    path_ = path;
    changed_ = false;
    setCaptionFromPath();
    // The text now equals the file, so Save waits for the first edit.
    ui_->saveButton->setEnabled(false);
    ui_->saveAsButton->setEnabled(true);
    ui_->runButton->setEnabled(true);
    return true;
}

// Leaves path_ alone: saveAsClicked takes over the new path only after a successful save, and a
// failed one keeps the old.
bool AlgorithmEditor::saveTo(const QString& path) {
    QString text = ui_->algorithmEdit->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const std::string bytes = common::Utf8ToCp1252(text.toStdString());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        FileError(this, Text(22612));
        return false;
    }
    // QFile buffers its output, so a full disk may show only at the flush; both results must be
    // good before the text counts as saved.
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.flush()) {
        FileError(this, file.errorString());
        return false;
    }
    changed_ = false;
    ui_->saveButton->setEnabled(false);
    return true;
}

void AlgorithmEditor::newText() {
    loading_ = true;
    ui_->algorithmEdit->clear();
    loading_ = false;
    path_.clear();
    changed_ = false;
    setCaptionFromPath();
    for (QPushButton* b : {ui_->saveButton, ui_->saveAsButton, ui_->runButton}) b->setEnabled(false);
}

// True means the caller may go on: nothing was changed, the user chose No, or chose Yes and the
// save succeeded. Cancelling the question or the Save As dialog behind it gives false, so the text
// is not lost.
bool AlgorithmEditor::askToSave() {
    if (!changed_) return true;
    const QString title = path_.isEmpty() ? Text(22610) : QFileInfo(path_).fileName();
    const int answer = shell::MessageDialog(this, shell::kMsgSaveChanges, 21264, title, 13315);
    if (answer == shell::kIdNo) return true;
    if (answer != shell::kIdYes) return false;
    return saveClicked();
}

void AlgorithmEditor::openClicked() {
    if (!askToSave()) return;
    shell::FileDialogRequest request;
    request.titleId = 20534;
    request.filterId = 20535;
    request.helpContext = cmd::kDataAlgorithm;
    const std::optional<QString> p = shell::OpenFileDialog(this, request);
    if (!p || p->isEmpty()) return;
    if (!loadFile(*p)) FileError(this, Text(22612));
}

bool AlgorithmEditor::saveClicked() {
    if (path_.isEmpty()) return saveAsClicked();
    return saveTo(path_);
}

bool AlgorithmEditor::saveAsClicked() {
    shell::FileDialogRequest request;
    request.titleId = 20536;
    request.filterId = 20537;
    request.initialName = path_;
    request.helpContext = cmd::kDataAlgorithm;
    const std::optional<QString> chosen = shell::SaveFileDialog(this, request);
    if (!chosen || chosen->isEmpty()) return false;
    QString p = *chosen;
    // Adds the extension only when there is none: "sum" becomes "sum.PLX", while "sum.txt" stays.
    if (QFileInfo(p).suffix().isEmpty()) p += QStringLiteral(".PLX");
    if (!saveTo(p)) return false;
    path_ = p;
    setCaptionFromPath();
    return true;
}

void AlgorithmEditor::closeClicked() {
    if (!askToSave()) return;
    // Closing an untitled script writes nothing, so the path remembered earlier stays.
    if (!path_.isEmpty()) {
        const std::string p = path_.toStdString();
        // The path goes in as an argument, not as the format, so a percent sign in it is kept as
        // it is.
        common::SettingsSection(kSection).Write(kKey, "%s", p.c_str());
    }
    QDialog::accept();
}

void AlgorithmEditor::closeEvent(QCloseEvent* event) {
    // The event itself is refused in every case; closeClicked ends the dialog through accept,
    // unless the user cancels.
    event->ignore();
    closeClicked();
}

// Escape arrives here; without this override it would close the dialog without asking to save.
void AlgorithmEditor::reject() {
    closeClicked();
}

// Answers true only when the table was replaced; a compile error, a declined report or an early
// stop gives false and keeps the old table.
bool AlgorithmEditor::run() {
    DataTable* table = window_ ? window_->table() : nullptr;
    if (!table) return false;
    plix::PlixJob job(*table);
    job.setSuppressWarnings(ui_->suppressWarningsCheck->isChecked());
    const QString text = ui_->algorithmEdit->toPlainText();
    const std::string source = common::Utf8ToCp1252(text.toStdString());
    plix::CompileError error;
    if (!job.Compile(source, error)) {
        QTextCursor line(ui_->algorithmEdit->document());
        // Blocks count from 0 and error.line is passed on unchanged, so it must count from 0 too.
        const QTextBlock block = ui_->algorithmEdit->document()->findBlockByNumber(error.line);
        if (error.hasPosition && block.isValid()) {
            line.setPosition(block.position());
            // A block's length includes its line end, so one is taken off to select the text
            // alone. A line of 6 characters at position 20 has length 7 and is selected from 20 to
            // 26.
            line.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            ui_->algorithmEdit->setTextCursor(line);
        }
        QMessageBox box(QMessageBox::Warning, Text(22641),
                        QString::fromStdString(plix::FormatCompileError(error)), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("compileError"));
        box.exec();
        if (error.hasPosition && block.isValid()) {
            QTextCursor caret(block);
            // Once the message is closed, the selection gives way to a caret at the error. A
            // column past the end stops at the line's end: column 12 in a line of 6 characters
            // becomes 6.
            caret.setPosition(block.position() + std::min(error.column, block.length() - 1));
            ui_->algorithmEdit->setTextCursor(caret);
        }
        ui_->algorithmEdit->setFocus();
        return false;
    }
    ProcessReportDialog report(job, windowTitle(), window_->caption(), this);
    const bool accepted = report.exec() == QDialog::Accepted;
    // Taken back from the job, whose setting may have changed while the report was open.
    ui_->suppressWarningsCheck->setChecked(job.suppressWarnings());
    if (!accepted) return false;
    if (!job.ioFailure().empty()) {
        // A record that could not be read or written ended the run early: the result lacks
        // the records after it, so it must not replace the table as if it were complete.
        job.Reject();
        shell::WarningBox(this, QStringLiteral("The algorithm stopped early and its result was "
                                               "discarded: %1")
                                    .arg(QString::fromStdString(job.ioFailure())));
        return false;
    }
    window_->replaceTable(job.Accept());
    // The text as it ran, beside the script.
    window_->dataDocument()->recordChange(
        "Data > Algorithm " + (path_.isEmpty() ? std::string("(untitled)")
                                               : QFileInfo(path_).fileName().toStdString()),
        PlixWords(), source);
    // Asks the window for its table afresh, as the pointer fetched at the start stands for the
    // table before the replacement.
    fillFields();
    return true;
}

}  // namespace orva::data::ui
