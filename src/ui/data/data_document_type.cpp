/*
 * Connects data documents to the program's shell: it opens MFD files, point layers and delimited
 * text, creates new tables, makes their windows and saves them. Each way in builds a DataTable,
 * wraps it in a DataDocument and records the step as orva-batch words, so the script starts with
 * the document's origin. Saving takes a file lock, asks about values the file cannot hold, writes,
 * and may replace the document's table with the one reopened from the file. Progress dialogs stand
 * in inner blocks so that they are gone before a message box appears.
 */
#include "ui/data/data_document_type.h"

#include <QApplication>
#include <QFileInfo>

#include "common/file_lock.h"
#include "data/data_defaults.h"
#include "data/data_file_kind.h"
#include "data/data_table.h"
#include "data/field_definitions.h"
#include "data/mfd_store.h"
#include "data/text_store.h"
#include "exchange/point_layer.h"
#include "ui/data/data_document.h"
#include "ui/data/data_menus.h"
#include "ui/data/data_script.h"
#include "ui/data/data_window.h"
#include "ui/data/edit_fields_dialog.h"
#include "ui/data/text_format_dialog.h"
#include "resources/strings.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/format_dialogs.h"
#include "ui/shell/progress_dialog.h"

namespace orva::data::ui {

namespace {

QString Text(int id) {
    return QString::fromUtf8(res::String(id));
}

// The global delimited-text format becomes the one the user chose.
void RememberTextFormat(const TextFormat& f) {
    // The defaults are copied, changed in one member and set again, so the others stay. The
    // defaults in memory serve the next dialog, the stored setting the next start.
    DataDefaults d = GetDataDefaults();
    d.text = f;
    SetDataDefaults(d);
    StoreTextFormatSetting(f);
}

}  // namespace

DataDocumentType::DataDocumentType() {
    // The formats new fields and the status panes start from.
    LoadDataDefaults();
}

int DataDocumentType::menuId() const {
    return kDataMenu;
}
std::span<const res::MenuEntry> DataDocumentType::menu() const {
    return kDataMenuEntries;
}
std::span<const res::AccelEntry> DataDocumentType::accelerators() const {
    return kDataAccelEntries;
}

void DataDocumentType::saveSettings() {
    StoreDataDefaults();
}

bool DataDocumentType::doCommand(int id) {
    // False tells the caller that the command is not handled here; commandState tests the same id
    // and must stay in step with this.
    if (id != cmd::kOptionsLatLonFormat) return false;
    // The program's current latitude/longitude format (the status panes show it).
    common::LatLonFormat format = GetDataDefaults().latLon;
    bool makeDefault = false;
    if (shell::LatLonFormatDialog(QApplication::activeWindow(), format, &makeDefault)) {
        if (makeDefault) {
            MakeDefaultFormat(format);
        } else {
            // The defaults are read again after the dialog, and only the latitude/longitude format
            // is replaced. A canceled dialog changes nothing, because it edited a local copy.
            DataDefaults now = GetDataDefaults();
            now.latLon = format;
            SetDataDefaults(now);
        }
    }
    return true;
}

bool DataDocumentType::commandState(int id, shell::CommandState& state) {
    if (id != cmd::kOptionsLatLonFormat) return false;
    state.flags = shell::CommandState::kEnabled;
    return true;
}

bool DataDocumentType::open(shell::OpenRequest& request) {
    std::string error;
    const std::string path = request.path.toStdString();
    // A path that counts as a vector file still opens as an MFD file when IsMfdFile recognizes it;
    // only the rest go to the point layer reader.
    if (exchange::IsVectorPath(path) && !IsMfdFile(path)) return openPointLayer(request);
    auto table = DataTable::openFile({path, kMfdFile, {}}, &error);
    if (!table) return false;
    auto doc = std::make_unique<DataDocument>(std::move(table));
    doc->recordChange("File > Open " + path, OpenWords({path, kMfdFile, {}}));
    request.content = std::move(doc);
    request.formatIndex = kFormatMfd;
    return true;
}

bool DataDocumentType::openPointLayer(shell::OpenRequest& request) {
    exchange::PointLayerReadReport report;
    std::string error;
    std::unique_ptr<DataTable> table;
    {
        shell::ProgressDialog progress(request.parent, Text(22650), QFileInfo(request.path).fileName(), 0);
        table = exchange::ReadPointLayer(request.path.toStdString(), "", report, error, &progress);
        // Canceling is tested before the missing table, since a read that was broken off would
        // otherwise be reported as an error.
        if (progress.canceled()) {
            request.cancelled = true;
            return false;
        }
    }
    if (!table) {
        request.message = QString::fromStdString(error);
        return false;
    }
    QStringList notes;
    for (const std::string& w : report.warnings) notes << QString::fromStdString(w);
    // Features without a point stay in the table, so the user is told how many there are, together
    // with the reader's own warnings.
    if (report.withoutPosition > 0)
        notes << QString("%1 features have no point (their position is undefined)").arg(report.withoutPosition);
    if (!notes.isEmpty()) shell::WarningBox(request.parent, QFileInfo(request.path).fileName() + ":\n" + notes.join("\n"));
    auto doc = std::make_unique<DataDocument>(std::move(table));
    // orva-batch convert reads the layer's points as Open does.
    doc->recordChange("File > Open " + request.path.toStdString(),
                      OpenWords({request.path.toStdString(), kMfdFile, {}}));
    request.content = std::move(doc);
    // Save asks where: the layer is not rewritten in place.
    request.formatIndex = 0;
    return true;
}

bool DataDocumentType::openAsText(shell::OpenRequest& request) {
    // A vector file that did not open as a point layer is no delimited text.
    if (exchange::IsVectorPath(request.path.toStdString())) return false;
    const std::string path = request.path.toStdString();
    // A map or a file of no text would become a table of garbage: refused before the dialog.
    if (const std::string why = WhyNotDelimitedText(path); !why.empty()) {
        request.message = Text(22651).arg(QFileInfo(request.path).fileName(), QString::fromStdString(why));
        return false;
    }
    const bool csv = IsCsvName(path);
    // The starting format comes from the remembered defaults and the file's name; the dialog then
    // edits this copy in place.
    TextFormat format = TextFormatForName(path, GetDataDefaults().text);
    // A file whose bytes are UTF-8 beyond ASCII is offered as UTF-8, which the settings'
    // character set would garble; the settings keep theirs.
    const int stored = format.charSet;
    const bool utf8 = LooksLikeUtf8File(path);
    if (utf8) format.charSet = kCharSetUtf8;
    bool infer = false;
    if (!EditTextFormat(request.parent, request.path, format, true, &infer)) {
        request.cancelled = true;
        return false;
    }
    TextFormat remembered = format;
    // If the user left UTF-8 as offered, the settings get their earlier character set back. A set
    // chosen in the dialog instead is remembered like the rest of the format.
    if (utf8 && format.charSet == kCharSetUtf8) remembered.charSet = stored;
    RememberTextFormat(remembered);
    std::unique_ptr<DataTable> table;
    std::string error;
    bool inferred = false;
    {
        shell::ProgressDialog progress(request.parent, Text(22650), QFileInfo(request.path).fileName(), 0);
        table = DataTable::openFile({path, kTextFile, format}, &error, &progress);
        if (table && infer) {
            FieldEdits edits;
            // Number fields are proposed from the text table just read, then applied to it. If
            // either step fails, the text table stays and the file still opens, only without typed
            // fields.
            if (InferFieldEdits(*table, edits, progress).ok()) {
                FieldApplyResult typed = ApplyFieldEdits(*table, edits, progress);
                inferred = typed.ok();
                // A successful result may come without a table; the one already read is then kept.
                if (typed.ok() && typed.table) table = std::move(typed.table);
            }
        }
        // One test covers both reading and converting: a cancel during the conversion also drops
        // the table that was already read.
        if (progress.canceled()) {
            request.cancelled = true;
            return false;
        }
    }
    if (!table) {
        request.message = Text(22651).arg(QFileInfo(request.path).fileName(), QString::fromStdString(error));
        return false;
    }
    auto doc = std::make_unique<DataDocument>(std::move(table));
    // The script gets the format the file was really read with, not the remembered one, whose
    // character set may differ.
    doc->recordChange("File > Open " + path, OpenWords({path, kTextFile, format}));
    // The conversion is a second script line, with the document as both source and target, because
    // the open step alone gives text fields. It is left out when the conversion failed.
    if (inferred)
        doc->recordChange("File > Open: the number fields the Delimited Text dialog proposed",
                          {{common::ScriptWord::kText, "fields"},
                           {common::ScriptWord::kDocument, {}},
                           {common::ScriptWord::kDocument, {}},
                           {common::ScriptWord::kText, "--infer"}});
    request.content = std::move(doc);
    // The name alone does not make it CSV: a .csv file read with other punctuation counts as plain
    // text, so that a later save does not start from CSV punctuation.
    request.formatIndex = csv && HasCsvPunctuation(format) ? kFormatCsv : kFormatTxt;
    return true;
}

std::unique_ptr<shell::DocumentContent> DataDocumentType::newDocument(QWidget* parent) {
    EditFieldsDialog dialog(nullptr, 0, parent);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    // The table and the script words below come from the same dialog edits, so the script creates
    // the same fields. A canceled dialog and a failed creation both give no document.
    TableResult made = CreateFromFieldEdits(dialog.edits());
    if (!made.ok() || !made.table) return nullptr;
    auto doc = std::make_unique<DataDocument>(std::move(made.table));
    doc->recordChange("File > New Data", NewDataWords(dialog.edits()));
    return doc;
}

shell::DocumentWindow* DataDocumentType::createWindow(shell::DocumentRecord& doc, QWidget* parent) {
    auto* content = doc.contentAs<DataDocument>();
    if (!content) return nullptr;
    // The record is attached before the window exists, so a change made from the window already
    // counts there.
    content->attach(&doc);
    auto* window = new DataWindow(doc, content, parent);
    window->setObjectName(windowClassName());
    return window;
}

// A result with true in third place means that the user backed out; a failure carries a message
// instead, except when there is no table to save. Both can happen after the format settings were
// stored, so those survive an abandoned save.
shell::SaveResult DataDocumentType::save(shell::DocumentRecord& doc, const shell::SaveRequest& request) {
    auto* content = doc.contentAs<DataDocument>();
    if (!content || !content->table()) return {false, {}};
    FileSpec fileSpec;
    fileSpec.path = request.path.toStdString();
    if (request.formatIndex == kFormatGeoPackage || request.formatIndex == kFormatGeoJson) {
        std::string error;
        // The lock lasts until this branch returns and so covers the whole write.
        auto lock = common::FileLock::Acquire(fileSpec.path, &error);
        if (!lock) return {false, QString::fromStdString(error)};
        exchange::PointLayerWriteReport report;
        bool ok;
        {
            shell::ProgressDialog progress(request.parent, Text(22652), QFileInfo(request.path).fileName(),
                                           content->table()->recordCount());
            ok = exchange::WritePointLayer(*content->table(), fileSpec.path, report, error, &progress);
        }
        if (!ok) return {false, QString::fromStdString(error)};
        // A point layer is an export: the document keeps its table and fields, and the script
        // names the file as an output.
        content->recordChange("File > Save As " + fileSpec.path,
                              {{common::ScriptWord::kText, "convert"},
                               {common::ScriptWord::kDocument, {}},
                               {common::ScriptWord::kOutput, fileSpec.path}});
        if (report.withoutPosition > 0)
            shell::WarningBox(request.parent, QString("%1 records have no position and are written without a geometry")
                                                  .arg(report.withoutPosition));
        return {true, {}};
    }
    if (request.formatIndex == kFormatCsv || request.formatIndex == kFormatTxt) {
        // The dialog starts from the table's own text format; choosing CSV changes its punctuation
        // first, and the user can still alter it.
        TextFormat format = content->table()->getTextFormat();
        if (request.formatIndex == kFormatCsv) UseCsvPunctuation(format);
        bool exact = GetDataDefaults().exactNumbers;
        if (!EditTextFormat(request.parent, request.path, format, false, nullptr, &exact))
            return {false, {}, true};
        // This comes before the checks below, so a switch to UTF-8 made there applies to this file
        // only and does not become the default.
        RememberTextFormat(format);
        StoreExactNumbersSetting(exact);
        fileSpec.kind = kTextFile;
        fileSpec.format = format;
        fileSpec.exactNumbers = exact;
    } else {
        fileSpec.kind = kMfdFile;
    }
    std::string error;
    // Another program changing the file meanwhile would lose its changes or ours.
    auto lock = common::FileLock::Acquire(fileSpec.path, &error);
    if (!lock) return {false, QString::fromStdString(error)};
    // The check counts what the file cannot keep: characters its character set lacks, numbers
    // that its display format rounds.
    const bool text = fileSpec.kind == kTextFile;
    // What the file will not hold as the document has it: numbers rounded, characters as "?".
    SaveReport lost;
    // UTF-8 text with exact numbers can lose neither characters nor digits, so the counting pass
    // over the records is skipped and the report stays as it was created.
    if (!(text && fileSpec.format.charSet == kCharSetUtf8 && fileSpec.exactNumbers)) {
        SaveReport report;
        bool checked;
        {
            shell::ProgressDialog progress(request.parent, Text(22652), QFileInfo(request.path).fileName(),
                                           content->table()->recordCount());
            checked = DataTable::checkSave(*content->table(), fileSpec, report, &error, &progress);
            if (progress.canceled()) return {false, {}, true};
        }
        if (!checked)
            return {false, Text(22653).arg(QFileInfo(request.path).fileName(), QString::fromStdString(error))};
        const QString rounded = report.rounded > 0
                                    ? QString::fromStdString(DescribeRounded(report, false))
                                    : QString();
        // Both kinds of loss go into one question, with the rounded numbers named first, so the
        // user answers once. Rounding alone has its own message further down.
        if (report.unrepresentable > 0) {
            const QString what = (rounded.isEmpty() ? QString() : rounded + QStringLiteral("; ")) +
                                 QString::fromStdString(DescribeUnrepresentable(report));
            if (report.suggestedCharSet == kCharSetUtf8) {
                // Yes saves with the chosen character set and accepts the loss, No changes this
                // save to UTF-8, and any other answer abandons it.
                const int answer = shell::MessageDialog(request.parent, shell::kMsgUnrepresentableUtf8, 0, what);
                if (answer == shell::kIdNo) {
                    fileSpec.format.charSet = kCharSetUtf8;
                    report.unrepresentable = 0;  // UTF-8 keeps them
                } else if (answer != shell::kIdYes) {
                    return {false, {}, true};
                }
            } else if (shell::MessageDialog(request.parent, shell::kMsgUnrepresentable, 0, what) != shell::kIdOk) {
                return {false, {}, true};
            }
        } else if (!rounded.isEmpty() &&
                   shell::MessageDialog(request.parent, shell::kMsgRounded, 0, rounded) != shell::kIdOk) {
            return {false, {}, true};
        }
        // Copied only after the answers, so characters rescued by the switch to UTF-8 no longer
        // count as lost.
        lost = report;
    }
    // A delimited text file gives every field back as text: the document keeps its own table
    // (its field types) when the file holds every value as the document has it, and is read
    // back from the file only when it does not, so that it shows what the file holds.
    const DataTable& before = *content->table();
    // True as soon as one field is not text. A table of text fields has no types to lose and is
    // simply read back.
    bool typed = false;
    for (int f = 0; f < before.fieldCount(); ++f) typed = typed || before.fieldType(f) != kText;
    const bool lossless = lost.rounded == 0 && lost.unrepresentable == 0;
    SaveOptions options;
    // Saving a table with a number field as UTF-8 text with exact numbers keeps the table. With
    // one number rounded it is read back, and an MFD file is reopened in every case.
    options.keepTable = text && typed && lossless;
    // As the table stands before the save replaces it.
    ScriptWords saveWords = SaveWords(fileSpec, before);
    bool ok = false;
    {
        shell::ProgressDialog progress(request.parent, Text(22652), QFileInfo(request.path).fileName(),
                                       content->table()->recordCount());
        // The slot is passed by reference so that the save can release the old table while it
        // works. The reference "before" must not be used from here on; the code below uses only
        // "typed", which was worked out earlier.
        auto saved = DataTable::saveToFile(content->tableSlot(), fileSpec, options, nullptr, &error, &progress);
        // The old table is released now: the views get the reopened one at once.
        if (saved) {
            content->replaceTable(std::move(saved));
            ok = true;
        }
    }
    if (!ok) return {false, Text(22653).arg(QFileInfo(request.path).fileName(), QString::fromStdString(error))};
    const std::string step = "File > Save As " + fileSpec.path;
    // Noted now because the next line moves the words away. A save the script cannot make gets no
    // reading step either, as there would be no file to read.
    const bool scripted = !saveWords.empty();
    content->recordChange(step, std::move(saveWords));
    // The document now reads the text file back: so does the script.
    if (scripted && text && !options.keepTable) {
        FileSpec reread = fileSpec;
        // The open step is built like the one in openAsText, which does not set this option; it
        // concerns how numbers are written.
        reread.exactNumbers = false;
        content->recordChange(step + ": the document reads the file back",
                              OpenWords(reread));
    }
    // Two rounded numbers and one lost character read "2 numbers rounded to the display format and
    // 1 character as "?"". A table of text fields gets no such warning, since its field types do
    // not change.
    if (text && typed && !lossless) {
        QStringList held;
        if (lost.rounded > 0)
            held << QString("%1 %2 rounded to the display format").arg(lost.rounded).arg(lost.rounded == 1 ? "number" : "numbers");
        if (lost.unrepresentable > 0)
            held << QString("%1 %2 as \"?\"").arg(lost.unrepresentable).arg(lost.unrepresentable == 1 ? "character" : "characters");
        shell::WarningBox(request.parent,
                          QString("%1 holds %2, so the document was read back from it and its fields are "
                                  "text now. Numbers in full precision in UTF-8 keep every value, and the "
                                  "document keeps its field types.")
                              .arg(QFileInfo(request.path).fileName(), held.join(QStringLiteral(" and "))));
    }
    return {true, {}};
}

}  // namespace orva::data::ui
