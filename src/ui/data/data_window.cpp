/*
 * Runs the data commands on the table of one data document and shows that table in a grid view.
 * commandState tells which commands may run, and doCommand passes each on to a private method or
 * to editBarCommand. A command that changes data typically reads the selection, changes the table
 * in place or installs a new one through replaceTable, records the step for the document's script,
 * refreshes the model and marks the document changed. The document and its model are the shared
 * state. The edit bar is shared with the rest of the shell, so it is written only while this
 * window's view or cell editor has the focus or while an edit bar command is being carried out.
 */
#include "ui/data/data_window.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "data/data_defaults.h"
#include "data/data_table.h"
#include "ui/data/data_clipboard.h"
#include "ui/data/data_commands.h"
#include "ui/shell/command_ids.h"
#include "ui/data/data_menus.h"
#include "ui/shell/bars.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"
#include "ui/shell/progress_dialog.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/format_dialogs.h"
#include <QLineEdit>
#include "ui/data/data_document.h"
#include "ui/data/data_script.h"
#include "ui/data/data_view.h"
#include "ui/data/algorithm_editor.h"
#include "ui/data/edit_fields_dialog.h"
#include "ui/data/merge_dialog.h"
#include "ui/data/paste_data_dialog.h"
#include "ui/data/sort_keys_dialog.h"
#include "ui/data/statistics_dialog.h"
#include "data/field_definitions.h"
#include "data/mfd_store.h"
#include "data/table_merge.h"
#include "data/table_paste.h"
#include "data/table_sort.h"
#include "data/table_statistics.h"
#include "resources/strings.h"

namespace orva::data::ui {

using shell::CommandState;

namespace {
QString Text(int id) {
    return QString::fromUtf8(res::String(id));
}
}  // namespace


// The view and the layout are children of this widget and go with it, while the document is only
// pointed to. Changes reach the view through the connections made here, so a command that alters
// the document's font or replaces its table does not have to tell the view itself.
DataWindow::DataWindow(shell::DocumentRecord& record, DataDocument* document, QWidget* parent)
    : QWidget(parent), shell::DocumentWindow(record), doc_(document), view_(new DataView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setGridFont(doc_->gridFont());
    view_->setModel(doc_->model());
    setFocusProxy(view_);
    // A new table may have other records and fields, so a selection made on the old one cannot be
    // carried over.
    connect(doc_, &DataDocument::tableReplaced, view_, &DataView::resetSelection);
    connect(doc_, &DataDocument::fontChanged, this, [this] { view_->setGridFont(doc_->gridFont()); });
    connect(view_, &DataView::editRefused, this, &DataWindow::statusMessage);
    connect(view_, &DataView::editRefused, this, [](const QString& text) { shell::ShowStatusHelp(text); });
    connect(view_, &DataView::currentCellChanged, this, &DataWindow::showCellInEditBar);
    // The bar follows the model as well as the current cell, because a value can change while the
    // cell stays the same, for instance after a paste or a sort.
    connect(doc_->model(), &QAbstractItemModel::dataChanged, this, &DataWindow::showCellInEditBar);
    connect(doc_->model(), &QAbstractItemModel::modelReset, this, &DataWindow::showCellInEditBar);
    // The list is built anew at each call and holds bare table pointers. It is good only until one
    // of those documents replaces its table, so it is used within one command and not kept.
    otherDocuments = [this] {
        std::vector<MergeSource> out;
        shell::DocumentManager* m = shell::DocumentManager::instance();
        if (!m) return out;
        for (shell::DocumentRecord* d : m->Documents(shell::kDocTypeData)) {
            auto* other = d->contentAs<DataDocument>();
            // The window's own document and those without a table are left out, so merge can
            // dereference the table of each entry it gets.
            if (!other || other == doc_ || !other->table()) continue;
            out.push_back({d->title(), other->table()});
        }
        return out;
    };
}

int DataWindow::menuId() const {
    return kDataMenu;
}

void DataWindow::activated(bool active) {
    view_->setActive(active);
}

bool DataWindow::queryClose() {
    // An edit being typed in a cell is stored or given up first.
    if (view_->isEditing() && !view_->commitEditing()) return false;
    return true;
}

QString DataWindow::caption() const {
    return shell::DocumentWindow::document().title();
}

// Runs on cell moves, on data changes and on model resets, so it first makes sure that the bar is
// this window's to write. Without the focus the bar may be showing something for another window.
void DataWindow::showCellInEditBar() {
    if (!view_->hasFocus() && !(view_->cellEditor() && view_->cellEditor()->hasFocus())) return;
    // While the user types in the bar its text is newer than the cell's. Writing the stored text
    // now would wipe out what was typed.
    if (shell::GetEditBarState() == shell::EditBarState::kEnter ||
        shell::GetEditBarState() == shell::EditBarState::kEdit)
        return;
    const QString text = doc_->model()->cellText(view_->currentRecord(), view_->currentField());
    if (shell::GetEditBarText() != text) shell::SetEditBarText(text);
}

// Typed text lives in the model as a preview until it is accepted. Start sets the preview, accept
// turns it into a value or puts it back with an error, and undo and leave drop it. The cell is the
// current one at the time of each call. True means the command was dealt with, even if the text
// was refused.
bool DataWindow::editBarCommand(int id) {
    DataTableModel* model = doc_->model();
    const int32_t r = view_->currentRecord();
    const int f = view_->currentField();
    switch (id) {
        case cmd::kEditBarStart:  // editing started or the text changed: preview it in the cell
            model->setPreview(r, f, shell::GetEditBarText());
            view_->ensureVisible(r, f);
            return true;
        case cmd::kEditBarAcceptText: {
            const QString text = shell::GetEditBarText();
            // The preview is dropped before the commit, so a successful edit leaves none behind. A
            // refused one sets it again below.
            model->clearPreview();
            const CellEditResult res = model->commitText(r, f, text);
            if (!res.ok) {
                // The typed text stays in the edit bar for another try, the caret at the
                // character that is wrong; the value is kept.
                QApplication::beep();
                shell::ShowStatusHelp(res.message);
                emit statusMessage(res.message);
                // A QString counts in UTF-16 units, so the reported position is converted before
                // it can serve as a caret index.
                shell::RefuseEditBarText(Utf16Index(text, res.position));
                model->setPreview(r, f, text);
                return true;
            }
            view_->fieldsChanged();
            // The text is read back from the model, so the bar shows the cell as the grid does and
            // not as it was typed.
            shell::SetEditBarText(model->cellText(r, f));
            return true;
        }
        case cmd::kEditBarUndoText:
            model->clearPreview();
            shell::SetEditBarText(model->cellText(r, f));
            return true;
        case cmd::kEditBarLeave:
            model->clearPreview();
            return true;
        default:
            return false;
    }
}

DataWindow::~DataWindow() = default;

DataTable* DataWindow::table() const {
    return doc_->table();
}

// This refers to the view's own selection and changes along with it. Methods that put the
// selection back after a refresh, such as clear and insertRecords, take a copy first.
const Selection& DataWindow::selection() const {
    return view_->selection();
}

void DataWindow::setSelection(const Selection& s) {
    view_->setSelection(s);
}

// Takes over the table and hands it to the document; a null pointer changes nothing. A pointer
// obtained from table() before the call must not be used after it, which is why sort, merge and
// editFields build their script words first. The script step is not recorded here but by the
// caller.
void DataWindow::replaceTable(std::unique_ptr<DataTable> table) {
    if (!table) return;
    doc_->replaceTable(std::move(table));
    doc_->markChanged();
}

// True if whole fields are selected and all are numbers of one family, so that a single format
// dialog fits them all. A latitude and a longitude field give 1 and 1, hence true with latLon set.
// A latitude field followed by another number gives 1 and then 2, hence false. A text field also
// gives false. latLon is written only when the loop runs to its end.
bool DataWindow::wholeFieldsOneFamily(bool& latLon) const {
    const Selection& s = selection();
    DataTable* t = table();
    if (!t || s.kind != kSelectFields) return false;
    int family = 0;  // 1 latitude/longitude, 2 other numbers
    for (int f = s.firstField; f <= s.lastField; ++f) {
        FieldDef d;
        if (!t->getFieldDef(f, d) || d.type == kText) return false;
        const int fam = IsLatitudeName(d.name) || IsLongitudeName(d.name) ? 1 : 2;
        if (family && fam != family) return false;
        family = fam;
    }
    latLon = family == 1;
    // family is still 0 if the field range was empty, and then there is nothing to format.
    return family != 0;
}

// True means that the id is one of this window's and state has been filled in, whether enabled or
// not. False leaves state as it came.
bool DataWindow::commandState(int id, CommandState& state) {
    DataTable* t = table();
    const Selection& s = selection();
    const int32_t count = t ? t->recordCount() : 0;
    const bool hasCells = t && t->fieldCount() > 0;
    // Always returns true, so a case can set the flags and report the id as known in one
    // statement.
    auto enable = [&](bool on) {
        state.flags = on ? unsigned{CommandState::kEnabled} : 0u;
        return true;
    };
    switch (id) {
        case cmd::kEditBarWouldOwn: {
            // The cell editor is a widget of its own, so the view does not have the focus while a
            // cell is being edited. Both are asked.
            const bool focused = view_->hasFocus() || (view_->cellEditor() && view_->cellEditor()->hasFocus());
            // Once the bar is ours it shows the current cell.
            if (focused) QTimer::singleShot(0, this, &DataWindow::showCellInEditBar);
            return enable(focused);
        }
        case cmd::kEditBarStart:
            return enable(hasCells && view_->rowCount() > 0 && !view_->isEditing());
        case cmd::kEditUndo:
        case cmd::kEditRedo:
            return enable(false);
        case cmd::kEditCut:
        case cmd::kEditCopy:
            // The append row has the index count, one past the last record. With 5 records a
            // selection that starts there has firstRecord 5, and there is nothing to cut or copy.
            return enable(hasCells && s.firstRecord < count);
        case cmd::kEditPaste:
            return enable(hasCells && QApplication::clipboard()->mimeData() &&
                          QApplication::clipboard()->mimeData()->hasText());
        case cmd::kEditClear:
            return enable(hasCells && s.firstRecord < count);
        case cmd::kEditDeleteRecords:
            return enable(hasCells && s.kind == kSelectRecords && s.firstRecord < count);
        case cmd::kEditInsertRecords:
            // There is no test against count here, unlike for delete, because the append row is a
            // valid place to insert.
            return enable(hasCells && s.kind == kSelectRecords);
        case cmd::kEditMoveSelection:
            return enable(hasCells && s.kind == kSelectFields && s.fieldSpan() < t->fieldCount());
        case cmd::kEditFields:
        case cmd::kOptionsFont:
        case cmd::kFileExportCommands:
            return enable(true);
        case cmd::kFormatNumber: {
            bool latLon = false;
            const bool on = wholeFieldsOneFamily(latLon);
            FieldDef d;
            // The wording follows the first selected field alone, while enabling looks at the
            // whole selection. A latitude field selected together with a depth field shows the
            // latitude and longitude wording, disabled.
            const bool firstIsLatLon = t && t->getFieldDef(s.firstField, d) &&
                                       (IsLatitudeName(d.name) || IsLongitudeName(d.name));
            state.newId = cmd::kFormatNumber;
            state.newTextId = firstIsLatLon ? kTextLatLonMenu : kTextNumberMenu;
            if (firstIsLatLon) state.helpId = kTextLatLonHelp;
            return enable(on);
        }
        case cmd::kFormatColumn:
            return enable(hasCells && s.kind == kSelectFields);
        case cmd::kDataSort:
        case cmd::kDataStatistics:
            return enable(count > 1);
        case cmd::kDataMerge:
            // count is 0 without a table, so the first test also keeps t from being dereferenced
            // when it is null.
            return enable(count >= 1 && t->latitudeField() >= 0 && t->longitudeField() >= 0);
        case cmd::kDataAlgorithm:
            return enable(count >= 1);
        case cmd::kDataFieldTags:
            state.newId = cmd::kDataFieldTags;
            // While the tags are hidden, the command id itself serves as the id of the menu text.
            state.newTextId = doc_->showTags() ? kTextHideTags : cmd::kDataFieldTags;
            return enable(true);
        default:
            return false;
    }
}

bool DataWindow::doCommand(int id) {
    // The edit bar ids follow one another, so a range test is enough. An id added between them
    // would go to editBarCommand as well.
    if (id >= cmd::kEditBarStart && id <= cmd::kEditBarLeave) return editBarCommand(id);
    switch (id) {
        case cmd::kEditUndo:
        case cmd::kEditRedo:
        case cmd::kEditMoveSelection:
            QApplication::beep();
            return true;
        case cmd::kEditCut:
            // The copy has to come first, since clear empties the very cells that are copied.
            copy();
            clear();
            return true;
        case cmd::kEditCopy:
            copy();
            return true;
        case cmd::kEditClear:
            clear();
            return true;
        case cmd::kEditDeleteRecords:
            deleteRecords();
            return true;
        case cmd::kEditInsertRecords:
            insertRecords();
            return true;
        case cmd::kOptionsFont:
            chooseFont();
            return true;
        case cmd::kDataFieldTags:
            toggleTags();
            return true;
        case cmd::kEditPaste:
            paste();
            return true;
        case cmd::kEditFields:
            editFields();
            return true;
        case cmd::kDataSort:
            sort();
            return true;
        case cmd::kDataStatistics:
            statistics();
            return true;
        case cmd::kDataMerge:
            merge();
            return true;
        case cmd::kDataAlgorithm:
            applyAlgorithm();
            return true;
        case cmd::kFileExportCommands:
            exportCommands();
            return true;
        case cmd::kFormatNumber:
            numberFormat();
            return true;
        case cmd::kFormatColumn:
            columnFormat();
            return true;
        default:
            return false;
    }
}

void DataWindow::copy() {
    if (!table()) return;
    auto mime = CopySelection(*table(), selection());
    // The clipboard takes ownership of the data, hence release. If CopySelection gives nothing,
    // the clipboard keeps what it had.
    if (mime) QApplication::clipboard()->setMimeData(mime.release());
}

// Sets the selected cells to undefined and keeps the records. A run that the user stops is still a
// valid change and is recorded with the number of records it reached; a run that fails is only
// noted as missing from the script.
void DataWindow::clear() {
    DataTable* t = table();
    if (!t) return;
    const Selection s = selection();
    // Cuts off the append row. With 5 records a selection of indexes 3 to 5 clears 3 and 4, and
    // one on index 5 alone leaves nothing to do.
    const int32_t last = std::min(s.lastRecord, t->recordCount() - 1);
    if (last < s.firstRecord) return;
    // Whole fields of a large table take a while: show it and let the user stop.
    std::unique_ptr<shell::ProgressDialog> progress;
    // The dialog appears from 10001 records on, as the difference of the two indexes is one less
    // than their number.
    if (last - s.firstRecord >= 10000)
        progress = std::make_unique<shell::ProgressDialog>(this, Text(22632), caption().left(28),
                                                           last - s.firstRecord + 1);
    bool failed = false;
    int32_t cleared = 0;  // records done, the one that failed too
    for (int32_t r = s.firstRecord; r <= last && !failed; ++r) {
        for (int f = s.firstField; f <= s.lastField; ++f)
            if (!t->setNumber(r, f, kUndefined)) failed = true;
        // Counted before the user is asked, because this record is already done. Stopping at
        // offset 1024 gives 1025 cleared records, and the script step names just that many.
        ++cleared;
        if (progress && (r - s.firstRecord) % 1024 == 0 && !progress->step(r - s.firstRecord)) break;
    }
    progress.reset();
    if (failed) {
        QApplication::beep();
        doc_->noteUnscripted("Edit > Clear failed part way: not in the script");
    } else {
        // The step names the fields and does not give their positions.
        std::vector<std::string> fields;
        for (int f = s.firstField; f <= s.lastField; ++f) fields.push_back(t->fields()[f].name);
        doc_->recordChange("Edit > Clear", RecordsWords("clear", s.firstRecord, cleared, fields));
    }
    doc_->model()->refresh();
    view_->setSelection(s);
    doc_->markChanged();
}

// A record range that reaches past the table's end (a selection left over from before another
// window of the document removed records, say) is refused with its numbers, as the command
// line refuses it, rather than cut to what exists. The append row, one past the last record,
// belongs to the grid and may end a range.
bool DataWindow::rangeWithinTable(int32_t first, int32_t last, int32_t records) {
    // Indexes count from 0, so the append row is equal to records. With 5 records a range ending
    // at 5 passes and one ending at 6 is refused. The message adds 1 to show record numbers that
    // count from 1.
    if (first >= 0 && last <= records) return true;
    shell::WarningBox(this, QStringLiteral("Records %1 to %2 lie past the end of the table, which "
                                           "holds %3 records: nothing was changed.")
                                .arg(first + 1)
                                .arg(last + 1)
                                .arg(records));
    return false;
}

// Refuses a stale selection as a whole before it cuts off the append row, so the cut can drop that
// one row and never hides a range that is really out of date.
void DataWindow::deleteRecords() {
    DataTable* t = table();
    const Selection s = selection();
    if (s.kind != kSelectRecords || s.lastRecord < s.firstRecord) return;
    if (!rangeWithinTable(s.firstRecord, s.lastRecord, t->recordCount())) return;
    // With 5 records and indexes 3 to 5 selected, last becomes 4 and two records go. If only the
    // append row is selected, last falls below the first index and nothing happens.
    const int32_t last = std::min(s.lastRecord, t->recordCount() - 1);
    if (last < s.firstRecord) return;
    if (!t->deleteRecords(s.firstRecord, last - s.firstRecord + 1)) {
        QApplication::beep();
        return;
    }
    doc_->recordChange("Edit > Delete", RecordsWords("delete", s.firstRecord, last - s.firstRecord + 1));
    doc_->model()->refresh();
    // Selects the row where the deleted records began, using row counts taken after the refresh.
    // Deleting 3 and 4 of 5 records leaves 3, and index 3 is then the append row.
    view_->setSelection(MakeSelection(kSelectRecords, s.firstRecord, 0, s.firstRecord, 0,
                                      view_->rowCount(), view_->fieldCount()));
    doc_->markChanged();
}

// Inserts as many records as are selected. With indexes 2 to 4 selected, three new records go in
// before record 2, which becomes record 5. Putting the same selection back therefore marks the new
// records.
void DataWindow::insertRecords() {
    DataTable* t = table();
    const Selection s = selection();
    if (s.kind != kSelectRecords) return;
    // New records go before the first selected one, or after the last record.
    if (!rangeWithinTable(s.firstRecord, s.firstRecord, t->recordCount())) return;
    if (!t->insertRecords(s.firstRecord, s.recordSpan())) {
        QApplication::beep();
        return;
    }
    doc_->recordChange("Edit > Insert", RecordsWords("insert", s.firstRecord, s.recordSpan()));
    doc_->model()->refresh();
    view_->setSelection(s);
    doc_->markChanged();
}

void DataWindow::chooseFont() {
    // Cancelling gives an empty optional and changes nothing. The view picks the font up through
    // the fontChanged connection of the constructor.
    if (auto font = shell::ChooseFontDialog(this, doc_->gridFont())) {
        doc_->setGridFont(*font);
        // The next data document starts with it.
        StoreGridFont(*font);
    }
}

void DataWindow::toggleTags() {
    doc_->setShowTags(!doc_->showTags());
}

std::unique_ptr<common::Progress> DataWindow::beginProgress(int titleId, const QString& info) {
    const int32_t n = table() ? table()->recordCount() : 0;
    // The total is at least 1, so an empty table or none does not give a progress of zero steps.
    // Callers reset the result before they show a dialog or a message.
    return std::make_unique<shell::ProgressDialog>(this, Text(titleId), info, std::max<int32_t>(1, n));
}

void DataWindow::showError(int titleId, int textId, const std::string& detail) {
    QString text = Text(textId);
    if (!detail.empty()) text += "\n\n" + QString::fromStdString(detail);
    shell::ShowBox(this, shell::BoxIcon::kError, titleId, text);
}

// Pastes text and, if the clipboard also carries the program's own value format, the decoded
// values along with it. If those bytes do not decode, values stays empty and the text alone is
// used.
void DataWindow::paste() {
    DataTable* t = table();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!t || !mime || !mime->hasText()) return;
    const std::string text = mime->text().toStdString();
    std::optional<DataValuesBlock> values;
    if (mime->hasFormat(QString::fromLatin1(kDataValuesMime))) {
        const QByteArray bytes = mime->data(QString::fromLatin1(kDataValuesMime));
        values = DecodeDataValues(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
    const Selection& s = selection();
    // Both ends of the block are inclusive. It is taken before the dialog and the refresh, so the
    // paste goes where the selection was when the command began.
    const CellBlock block{s.firstRecord, s.lastRecord, s.firstField, s.lastField};
    const BlockSize clip = MeasurePasteText(text);
    PasteRange range = PasteRange::kSelection;
    if (PasteNeedsChoice(*t, block, clip)) {
        PasteDataDialog dialog(SelectionSize(*t, block, clip), clip, this);
        if (dialog.exec() != QDialog::Accepted) return;
        range = dialog.range();
    }
    CellBlock written;
    // Built before PasteBlock changes the table, so that the words describe the table the step
    // starts from.
    ScriptWords words = PasteWords(*t, block, range, values.has_value());
    const OpResult r = PasteBlock(*t, block, text, values ? &*values : nullptr, range, &written);
    doc_->model()->refresh();
    // A result can be neither ok nor failed. Only a failure beeps; the selection is put back in
    // both cases, and no step is recorded.
    if (!r.ok()) {
        if (r.failed()) QApplication::beep();
        view_->setSelection(s);
        return;
    }
    // The step carries the pasted text and the raw value bytes, since the clipboard will hold
    // something else by the time a script is run.
    std::vector<std::string> valueBytes;
    if (values) {
        const QByteArray bytes = mime->data(QString::fromLatin1(kDataValuesMime));
        valueBytes.emplace_back(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    doc_->recordChange("Edit > Paste", std::move(words), text, std::move(valueBytes));
    // Selects what was really written, which can differ in size from the selection the paste began
    // with.
    view_->setSelection(MakeSelection(kSelectBlock, written.firstRecord, written.firstField,
                                      written.lastRecord, written.lastField, view_->rowCount(),
                                      view_->fieldCount()));
    doc_->markChanged();
}

// SortTable returns its result as a table of its own, and the document gets it only on success. A
// result that is not ok leaves the document with the table it had, and only a failure shows a
// message.
void DataWindow::sort() {
    DataTable* t = table();
    if (!t) return;
    SortKeysDialog dialog(*t, this);
    if (dialog.exec() != QDialog::Accepted) return;
    auto progress = beginProgress(22620, caption().left(28));
    TableResult r = SortTable(*t, dialog.keys(), *progress);
    progress.reset();
    if (r.ok()) {
        // Must come before replaceTable, as t refers to the table that is about to be replaced.
        ScriptWords words = SortWords(*t, dialog.keys());
        replaceTable(std::move(r.table));
        doc_->recordChange("Data > Sort", std::move(words));
    } else if (r.failed()) {
        showError(22622, 22621);
    }
}

// Only shows figures: no step is recorded and the document is not marked changed. Any result other
// than ok ends without a message.
void DataWindow::statistics() {
    DataTable* t = table();
    if (!t || t->recordCount() < 2) return;
    TableStatistics stats;
    auto progress = beginProgress(22623, caption().left(28));
    const OpResult r = ComputeStatistics(*t, stats, *progress);
    progress.reset();
    if (!r.ok()) return;
    StatisticsDialog dialog(std::move(stats), this);
    dialog.exec();
}

// Joins the table of another open document to this one. The new table is installed whether or not
// the step can be scripted; if no file can stand for the other table, the document only notes the
// gap in its script.
void DataWindow::merge() {
    DataTable* t = table();
    if (!t) return;
    // otherDocuments is a public function object and may be unset. That counts the same as having
    // no other document open.
    std::vector<MergeSource> sources = otherDocuments ? otherDocuments() : std::vector<MergeSource>{};
    if (sources.empty()) {
        shell::ShowBox(this, shell::BoxIcon::kWarning, 22611, Text(22628));
        return;
    }
    MergeDialog dialog(sources, this);
    if (dialog.exec() != QDialog::Accepted || dialog.source() < 0) return;
    const MergeSource& other = sources[static_cast<size_t>(dialog.source())];
    auto progress = beginProgress(22624, Text(22625).arg(other.name.left(23), caption().left(23)));
    TableResult r = MergeTables(*t, *other.table, dialog.parameters(), *progress);
    progress.reset();
    if (r.ok()) {
        const std::string step = "Data > Merge " + other.name.toStdString();
        // orva-batch reads the other table from a file: one saved as MFD and unchanged since
        // reads as it is here; otherwise the script makes the other document again into a
        // working file of its own, from its own changes.
        const shell::DocumentRecord* source = documentOf(other.table);
        // True only for an MFD file on disk that holds what the other document now shows. An empty
        // path means it was never saved, and a change count above 0 means that the file is behind.
        const bool asSaved = source && !source->path().isEmpty() && source->changeCount() == 0 &&
                             IsMfdFile(source->path().toStdString());
        const auto* content = source ? source->contentAs<DataDocument>() : nullptr;
        const common::ScriptWord savedFile{common::ScriptWord::kInput, source ? source->path().toStdString() : std::string()};
        // Three ways are tried in order. A saved file whose document has a single standing change
        // is read directly. Otherwise the other document is made again from its changes. If that
        // gives nothing, the saved file is used after all. A document edited and then saved as MFD
        // thus takes the second way first and falls back on its file.
        std::optional<common::ScriptWord> file;
        // An MFD file opened and left as it is is read as it is.
        if (asSaved && content && content->changes().Standing().size() == 1) file = savedFile;
        else if (content) file = doc_->recordOtherDocument(*content, other.name.toStdString());
        if (!file && asSaved) file = savedFile;
        ScriptWords words =
            file ? MergeWords(*file, *other.table, dialog.parameters()) : ScriptWords{};
        replaceTable(std::move(r.table));
        if (file)
            doc_->recordChange(step, std::move(words));
        else
            doc_->noteUnscripted(step + ": not in the script (a change of the other table is "
                                 "not in its own script)");
    } else if (r.failed()) {
        showError(22627, 22626);
    }
}

void DataWindow::editFields() {
    DataTable* t = table();
    if (!t) return;
    EditFieldsDialog dialog(t, selection().anchorField, this);
    if (dialog.exec() != QDialog::Accepted) return;
    auto progress = beginProgress(22629, Text(22630));
    // Gives either a new table, or none if the edits were carried out in the existing one. The two
    // cases part below.
    FieldApplyResult r = ApplyFieldEdits(*t, dialog.edits(), *progress);
    progress.reset();
    if (r.failed()) {
        showError(22629, 22631, r.error);
        return;
    }
    if (!r.ok()) return;
    ScriptWords words = FieldWords(*t, dialog.edits());
    if (r.table) {
        replaceTable(std::move(r.table));
    } else {
        // Without a new table nothing signals a replacement, so the model, the view and the
        // changed mark are brought up to date by hand.
        doc_->model()->refresh();
        view_->fieldsChanged();
        doc_->markChanged();
    }
    doc_->recordChange("Edit > Fields", std::move(words));
}

// Formats whole fields of one family, with the dialog chosen by family. It opens with the first
// field's format, whatever the others have, and on OK that one format goes to all of them.
void DataWindow::numberFormat() {
    DataTable* t = table();
    bool latLon = false;
    if (!t || !wholeFieldsOneFamily(latLon)) return;
    const Selection s = selection();
    FieldDef first;
    t->getFieldDef(s.firstField, first);
    bool changed = false;
    // Notes a change only if the definition differs and the table accepts it. Confirming the
    // dialog without altering anything leaves the document unmarked.
    auto store = [&](int f, FieldDef d) {
        FieldDef old;
        t->getFieldDef(f, old);
        if (d == old) return;
        if (t->setFieldDef(f, d)) changed = true;
    };
    if (latLon) {
        common::LatLonFormat format = common::FlagsToLatLonFormat(first.displayStyle, first.displayDecimals);
        bool makeDefault = false;
        if (!shell::LatLonFormatDialog(this, format, &makeDefault)) return;
        // The default is stored even if no selected field ends up changed.
        if (makeDefault) MakeDefaultFormat(format);
        for (int f = s.firstField; f <= s.lastField; ++f) {
            FieldDef d;
            t->getFieldDef(f, d);
            if (!IsLatitudeName(d.name) && !IsLongitudeName(d.name)) continue;
            // The flags are worked out per field, because they depend on whether the field is a
            // latitude or a longitude.
            const common::FlagsAndDecimals fd = common::LatLonFormatToFlags(format, IsLatitudeName(d.name));
            d.displayStyle = fd.flags;
            d.displayDecimals = fd.decimals;
            store(f, d);
        }
    } else {
        common::NumberFormat format;
        // The dialog's notation is 2 for scientific and 1 for fixed; the same numbers are turned
        // back into flags below.
        format.notation = (first.displayStyle & common::kFmtScientific) ? 2 : 1;
        format.decimals = first.displayDecimals;
        bool makeDefault = false;
        if (!shell::NumberFormatDialog(this, format, &makeDefault)) return;
        if (makeDefault) MakeDefaultFormat(format);
        for (int f = s.firstField; f <= s.lastField; ++f) {
            FieldDef d;
            t->getFieldDef(f, d);
            if (IsLatitudeName(d.name) || IsLongitudeName(d.name)) continue;
            d.displayStyle = format.notation == 2 ? common::kFmtScientific : common::kFmtFixed;
            d.displayDecimals = format.decimals;
            store(f, d);
        }
    }
    if (!changed) return;
    doc_->model()->refresh();
    view_->setSelection(s);
    doc_->markChanged();
}

// Unlike numberFormat this takes any whole fields, text included, because width and alignment
// apply to every type.
void DataWindow::columnFormat() {
    DataTable* t = table();
    const Selection s = selection();
    if (!t || s.kind != kSelectFields) return;
    FieldDef first;
    t->getFieldDef(s.firstField, first);
    common::ColumnFormat format{first.alignment, first.width};
    bool makeDefault = false;
    if (!shell::ColumnFormatDialog(this, format, &makeDefault)) return;
    if (makeDefault) MakeDefaultFormat(format);
    bool changed = false;
    for (int f = s.firstField; f <= s.lastField; ++f) {
        FieldDef d;
        t->getFieldDef(f, d);
        // Fields that already have this format are passed over, so that only a real difference
        // marks the document changed.
        if (d.alignment == format.alignment && d.width == format.width) continue;
        d.alignment = format.alignment;
        d.width = format.width;
        if (t->setFieldDef(f, d)) changed = true;
    }
    if (!changed) return;
    doc_->model()->refresh();
    view_->setSelection(s);
    doc_->markChanged();
}

void DataWindow::exportCommands() {
    const std::optional<QString> file = shell::ExportCommandsFileDialog(
        this, shell::DocumentWindow::document().path(), QStringLiteral("data"));
    // A cancelled dialog gives no file and no message. encodeName turns the name into the bytes
    // that the platform uses for file names.
    if (file && !doc_->exportCommands(QFile::encodeName(*file).toStdString()))
        shell::WarningBox(this, QStringLiteral("Cannot write %1.").arg(*file));
}

// Compares table addresses, not contents, so it finds a document only while that document still
// holds this very table. Null if there is none.
const shell::DocumentRecord* DataWindow::documentOf(const DataTable* table) const {
    shell::DocumentManager* m = shell::DocumentManager::instance();
    if (!m) return nullptr;
    for (shell::DocumentRecord* d : m->Documents(shell::kDocTypeData))
        if (auto* content = d->contentAs<DataDocument>(); content && content->table() == table)
            return d;
    return nullptr;
}

void DataWindow::applyAlgorithm() {
    AlgorithmEditor editor(this, this);
    editor.exec();
}

}  // namespace orva::data::ui
