/*
 * Shows a document's table in a grid and turns command ids into edits of it. The shell asks
 * commandState whether an id is enabled and doCommand to carry it out; the two switches are
 * separate, so a new command may need a case in both. An edit takes a copy of the selection,
 * changes the DataTable, refreshes the model, selects again and only then marks the document
 * changed. Font and tag settings live in the document, and font changes come back to the view
 * through signals.
 */
#include "data/ui/data_window.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QMimeData>
#include <QVBoxLayout>

#include "data/data_table.h"
#include "data/ui/data_clipboard.h"
#include "data/ui/data_commands.h"
#include "data/ui/data_document.h"
#include "data/ui/data_view.h"

namespace orva::data::ui {

using shell::CommandState;

DataWindow::DataWindow(DataDocument* document, QWidget* parent)
    : QWidget(parent), doc_(document), view_(new DataView(this)) {
    // The layout and the view are children of this widget, so Qt deletes them with it; the
    // document is only pointed to and is not deleted here.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setGridFont(doc_->gridFont());
    view_->setModel(doc_->model());
    setFocusProxy(view_);
    // A selection made on the old table may not fit the new one, so it is reset when the document
    // reports a replacement.
    connect(doc_, &DataDocument::tableReplaced, view_, &DataView::resetSelection);
    connect(doc_, &DataDocument::fontChanged, this, [this] { view_->setGridFont(doc_->gridFont()); });
    connect(view_, &DataView::editRefused, this, &DataWindow::statusMessage);
}

DataWindow::~DataWindow() = default;

DataTable* DataWindow::table() const {
    return doc_->table();
}

const Selection& DataWindow::selection() const {
    return view_->selection();
}

void DataWindow::setSelection(const Selection& s) {
    view_->setSelection(s);
}

void DataWindow::replaceTable(std::unique_ptr<DataTable> table) {
    // A null table is ignored: the old one stays and the document is not marked changed.
    if (!table) return;
    doc_->replaceTable(std::move(table));
    doc_->markChanged();
}

// Tells whether whole fields are selected that one number format can serve. Latitude with
// Longitude gives 1 and 1, so true with latLon set; Latitude with another number gives 1 then 2,
// so false. latLon is left unwritten on the early returns, so callers should initialize it.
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
    return family != 0;
}

// The return value says only whether the id is known here; whether it is enabled goes into
// state.flags, which is overwritten whole. An unknown id leaves state untouched.
bool DataWindow::commandState(int id, CommandState& state) {
    DataTable* t = table();
    const Selection& s = selection();
    const int32_t count = t ? t->recordCount() : 0;
    const bool hasCells = t && t->fieldCount() > 0;
    auto enable = [&](bool on) {
        state.flags = on ? unsigned{CommandState::kEnabled} : 0u;
        return true;
    };
    switch (id) {
        case kCmdUndo:
            return enable(false);
        case kCmdCut:
        case kCmdCopy:
            // A selection starting at the record count has no record behind it, so there is
            // nothing to copy; paste below has no such limit.
            return enable(hasCells && s.firstRecord < count);
        case kCmdPaste:
            return enable(hasCells && QApplication::clipboard()->mimeData() &&
                          QApplication::clipboard()->mimeData()->hasText());
        case kCmdClear:
            return enable(hasCells && s.firstRecord < count);
        case kCmdDeleteRecords:
            return enable(hasCells && s.kind == kSelectRecords && s.firstRecord < count);
        case kCmdInsertRecords:
            return enable(hasCells && s.kind == kSelectRecords);
        case kCmdMoveSelection:
            // Moving needs a field left outside the selection: 2 of 3 fields can move, 3 of 3
            // cannot.
            return enable(hasCells && s.kind == kSelectFields && s.fieldSpan() < t->fieldCount());
        case kCmdEditFields:
        case kCmdFont:
            return enable(true);
        case kCmdNumberFormat: {
            bool latLon = false;
            const bool on = wholeFieldsOneFamily(latLon);
            FieldDef d;
            // The menu wording follows the first selected field alone, so it can speak of latitude
            // and longitude even while a mixed selection keeps the command disabled.
            const bool firstIsLatLon = t && t->getFieldDef(s.firstField, d) &&
                                       (IsLatitudeName(d.name) || IsLongitudeName(d.name));
            state.newId = kCmdNumberFormat;
            state.newTextId = firstIsLatLon ? kTextLatLonMenu : kTextNumberMenu;
            if (firstIsLatLon) state.helpId = kTextLatLonHelp;
            return enable(on);
        }
        case kCmdColumnFormat:
            return enable(hasCells && s.kind == kSelectFields);
        case kCmdSort:
        case kCmdStatistics:
            return enable(count > 1);
        case kCmdMerge:
            // With no table count is 0, so the first test also keeps t from being used when null.
            return enable(count >= 1 && t->latitudeField() >= 0 && t->longitudeField() >= 0);
        case kCmdAlgorithm:
            return enable(count >= 1);
        case kCmdFieldTags:
            state.newId = kCmdFieldTags;
            state.newTextId = doc_->showTags() ? kTextHideTags : kCmdFieldTags;
            return enable(true);
        default:
            return false;
    }
}

// True means the id was handled here, even if the edit was refused with a beep. Enabling is not
// checked again, so the helpers test the selection themselves.
bool DataWindow::doCommand(int id) {
    switch (id) {
        case kCmdUndo:
        case kCmdMoveSelection:
            QApplication::beep();
            return true;
        case kCmdCut:
            // Copying must come first, since clearing overwrites the cells.
            copy();
            clear();
            return true;
        case kCmdCopy:
            copy();
            return true;
        case kCmdClear:
            clear();
            return true;
        case kCmdDeleteRecords:
            deleteRecords();
            return true;
        case kCmdInsertRecords:
            insertRecords();
            return true;
        case kCmdFont:
            chooseFont();
            return true;
        case kCmdFieldTags:
            toggleTags();
            return true;
        default:
            return false;
    }
}

void DataWindow::copy() {
    if (!table()) return;
    auto mime = CopySelection(*table(), selection());
    // The clipboard takes ownership of the data, hence release(); when there is nothing to copy
    // its old content stays.
    if (mime) QApplication::clipboard()->setMimeData(mime.release());
}

void DataWindow::clear() {
    DataTable* t = table();
    if (!t) return;
    const Selection s = selection();
    // The selection can reach past the last record: with 10 records a last record of 11 becomes 9.
    // If it starts past the end, the loop does not run.
    const int32_t last = std::min(s.lastRecord, t->recordCount() - 1);
    // Set by the first accepted cell, so a clear refused throughout neither refreshes the view nor
    // marks the document.
    bool any = false;
    for (int32_t r = s.firstRecord; r <= last; ++r)
        for (int f = s.firstField; f <= s.lastField; ++f) {
            if (!t->setNumber(r, f, kUndefined)) {
                QApplication::beep();
                break;
            }
            any = true;
        }
    if (!any) return;
    doc_->model()->refresh();
    view_->setSelection(s);
    doc_->markChanged();
}

void DataWindow::deleteRecords() {
    DataTable* t = table();
    const Selection s = selection();
    const int32_t last = std::min(s.lastRecord, t->recordCount() - 1);
    // The second test covers an empty table, where last is -1, and a selection lying wholly past
    // the end.
    if (s.kind != kSelectRecords || last < s.firstRecord) return;
    // With 10 records and 4 to 11 selected, last is 9 and 9 - 4 + 1 = 6 records go.
    if (!t->deleteRecords(s.firstRecord, last - s.firstRecord + 1)) {
        QApplication::beep();
        return;
    }
    doc_->model()->refresh();
    // The selection shrinks to the one record position where the deletion began; the row count
    // must be read after the refresh to be the new one.
    view_->setSelection(MakeSelection(kSelectRecords, s.firstRecord, 0, s.firstRecord, 0,
                                      view_->rowCount(), view_->fieldCount()));
    doc_->markChanged();
}

void DataWindow::insertRecords() {
    DataTable* t = table();
    const Selection s = selection();
    if (s.kind != kSelectRecords) return;
    // As many records go in as the selection spans, at its first record; putting the same
    // selection back afterwards then covers those positions.
    if (!t->insertRecords(s.firstRecord, s.recordSpan())) {
        QApplication::beep();
        return;
    }
    doc_->model()->refresh();
    view_->setSelection(s);
    doc_->markChanged();
}

void DataWindow::chooseFont() {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, doc_->gridFont(), this);
    // Cancelling the dialog leaves ok false and the font as it was. Only the document is told; the
    // fontChanged connection updates the view.
    if (ok) doc_->setGridFont(font);
}

void DataWindow::toggleTags() {
    doc_->setShowTags(!doc_->showTags());
}

}  // namespace orva::data::ui
