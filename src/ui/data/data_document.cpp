/*
 * Owns a table with the model its views read, and turns edits into script steps that orva-batch
 * can repeat. The model's signals drive it: an edit raises the change counts, and a committed cell
 * or a field move also enters log_, which exportCommands later writes out. A step that cannot be
 * put into words goes in as a note, and such a note also keeps this document from being carried
 * into another one's script by recordOtherDocument.
 */
#include "ui/data/data_document.h"

#include <QApplication>
#include <QFontInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "common/display_format.h"
#include "common/settings.h"
#include "common/shell_script.h"
#include "data/data_table.h"
#include "data/field_list.h"
#include "data/record_store.h"
#include "ui/data/data_script.h"
#include "ui/shell/document_record.h"

namespace orva::data::ui {

namespace {

// The data font of the settings ("Font" in section "App"), else the program's font.
QFont GridFontFromSettings() {
    QFont font = QApplication::font();
    const auto text = common::ReadSettingIn("App", "Font");
    const auto fontSpec = text ? common::ParseFontSpec(*text) : std::nullopt;
    if (!fontSpec) return font;
    // An empty face name, a zero height or a weight not above 0 keeps the program font's value.
    // The height's sign is dropped: -13 and 13 both give 13 pixels.
    if (!fontSpec->faceName.empty()) font.setFamily(QString::fromStdString(fontSpec->faceName));
    if (fontSpec->height != 0) font.setPixelSize(std::abs(fontSpec->height));
    if (fontSpec->weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(fontSpec->weight, 100, 900)));
    font.setItalic(fontSpec->italic != 0);
    font.setUnderline(fontSpec->underline != 0);
    font.setStrikeOut(fontSpec->strikeOut != 0);
    return font;
}

}  // namespace

void StoreGridFont(const QFont& font) {
    common::FontSpec stored;
    const QFontInfo info(font);
    stored.height = -info.pixelSize();  // negative: the height of the characters, as read back
    stored.weight = std::clamp(int(font.weight()), 100, 900);
    stored.italic = font.italic() ? 1 : 0;
    stored.underline = font.underline() ? 1 : 0;
    stored.strikeOut = font.strikeOut() ? 1 : 0;
    stored.faceName = font.family().left(31).toStdString();
    common::SettingsSection("App").WriteFont("Font", stored);
}

DataDocument::DataDocument(std::unique_ptr<DataTable> table, QObject* parent)
    : QObject(parent), table_(std::move(table)), font_(GridFontFromSettings()) {
    model_.setTable(table_.get());
    connect(&model_, &DataTableModel::tableEdited, this, &DataDocument::markChanged);
    connect(&model_, &DataTableModel::cellCommitted, this, &DataDocument::cellCommitted);
    connect(&model_, &DataTableModel::fieldsMoved, this, &DataDocument::fieldsMoved);
}

DataDocument::~DataDocument() {
    // The model holds a plain pointer into table_, so it lets go of the table before the members
    // are destroyed.
    model_.setTable(nullptr);
}

void DataDocument::replaceTable(std::unique_ptr<DataTable> table) {
    if (!table) return;
    // The order matters: the model moves to the new table before the assignment frees the old one,
    // so it never points at a freed table. The signal comes last, when both agree.
    model_.setTable(table.get());
    table_ = std::move(table);
    emit tableReplaced();
}

void DataDocument::setGridFont(const QFont& font) {
    font_ = font;
    emit fontChanged();
}

void DataDocument::setShowTags(bool on) {
    model_.setShowTags(on);
}

void DataDocument::markChanged() {
    ++changes_;
    // record_ is null until attach is called; changes made before that count only in changes_.
    if (record_) record_->AddChangeCount(1);
    emit changed();
}

void DataDocument::attach(shell::DocumentRecord* record) {
    record_ = record;
}

void DataDocument::clearChanged() {
    // Only the document's own count is reset here, not the attached record's. The log stays as
    // well, since the script must still hold the steps made before a save.
    changes_ = 0;
    emit changed();
}

void DataDocument::recordChange(const std::string& step, std::vector<common::ScriptWord> words,
                                std::string sideBytes, std::vector<std::string> moreSideBytes) {
    if (words.empty()) {
        noteUnscripted(step + ": not in the script yet");
        return;
    }
    common::RecordedChange change{common::RecordedChange::Runs::kBatch, step, std::move(words),
                                  std::move(sideBytes), -1};
    change.moreSideBytes = std::move(moreSideBytes);
    log_.Record(std::move(change), -1);
}

void DataDocument::noteUnscripted(const std::string& what) {
    log_.Record({common::RecordedChange::Runs::kNote, what, {}, {}, -1}, -1);
}

std::optional<common::ScriptWord> DataDocument::recordOtherDocument(const DataDocument& other,
                                                                    const std::string& title) {
    using W = common::ScriptWord;
    // The whole log is checked before anything is copied, so a refusal leaves this document's log
    // and its file numbering as they were.
    const auto standing = other.log_.Standing();
    if (standing.empty()) return std::nullopt;
    for (const common::RecordedChange* c : standing) {
        if (c->runs != common::RecordedChange::Runs::kBatch) return std::nullopt;
        for (const W& w : c->words)
            if (w.kind == W::kScratch) return std::nullopt;
    }
    // The first merged document becomes other-1.mfd, and its first saved CSV file other-1-1.csv;
    // the counter keeps the files of a second merge apart.
    const std::string name = "other-" + std::to_string(++otherFiles_);
    const W file{W::kScratch, name + ".mfd"};
    // Its saves go to working files too (with the extension that says their kind), and a file
    // it read back after saving is that working file: the other document's files stay as
    // they are.
    std::map<std::string, W> saved;
    for (const common::RecordedChange* c : standing) {
        common::RecordedChange copy = *c;
        copy.step = "For the merge, " + title + ": " + c->step;
        for (W& w : copy.words) {
            if (w.kind == W::kDocument) {
                w = file;
            } else if (w.kind == W::kOutput) {
                // Looking for a slash as well keeps a dot in a folder name from counting:
                // "v1.2/out" finds the slash and gets no extension, "v1.2/out.csv" gets ".csv".
                const size_t dot = w.text.find_last_of("./");
                const std::string ext =
                    dot != std::string::npos && w.text[dot] == '.' ? w.text.substr(dot) : "";
                // A path saved twice keeps the working file of its first save, because try_emplace
                // leaves an existing entry alone.
                auto [at, made] = saved.try_emplace(
                    w.text, W{W::kScratch, name + "-" + std::to_string(saved.size() + 1) + ext});
                w = at->second;
            } else if (w.kind == W::kInput) {
                // The steps run in their original order, so an input read before the first save to
                // the same path still names the real file.
                if (auto at = saved.find(w.text); at != saved.end()) w = at->second;
            }
        }
        copy.action = -1;
        log_.Record(std::move(copy), -1);
    }
    return file;
}

bool DataDocument::exportCommands(const std::string& path) const {
    return common::ExportBatchScript(log_.Standing(), path, "mfd", "DATA");
}

void DataDocument::cellCommitted(int32_t record, int field, const QString& text) {
    // By now the cell is stored: the code below reads the value back from the table and looks for
    // a text that reproduces it, rather than relying on the typed text.
    if (!table_ || field < 0 || field >= table_->fieldCount()) return;
    const FieldDef& def = table_->fields()[field];
    const std::string step =
        "A cell typed: record " + std::to_string(int64_t(record) + 1) + ", " + def.name;
    std::string value = text.toStdString();
    double v = 0;
    // A number the field cannot hold is stored undefined, as an empty text makes it.
    if (def.type == kText || TrimBlanks(value).empty() || !table_->getNumber(record, field, v) ||
        v == kUndefined) {
        if (def.type != kText) value.clear();
        recordChange(step, SetWords(record, def.name, value));
        return;
    }
    // orva-batch reads the text in the display format the working file gives the field, the
    // default one, not in the one the field may have here (west positive, say): the text
    // typed, or the number in full, whichever reads back as the value stored.
    FieldDef plain = def;
    setDefaultDisplayFormat(plain);
    // The parsed number goes through NumberToCell before the comparison, so a text also matches
    // when the field's type changes the number on storing.
    auto givesValue = [&](const std::string& t) {
        double got = 0;
        return common::ParseValue(t, plain.displayStyle, got) == 0 &&
               NumberToCell(def.type, got) == v;
    };
    // Gives the shortest plain decimal that reads back as exactly x, with at most 20 decimals:
    // 0.25 is tried as "0", then "0.2", and stops at "0.25".
    auto fixed = [](double x) {
        char out[64];
        for (int decimals = 0; decimals <= 20; ++decimals) {
            std::snprintf(out, sizeof out, "%.*f", decimals, x);
            if (std::strtod(out, nullptr) == x) break;
        }
        return std::string(out);
    };
    // The typed text comes first, and the first candidate that gives v wins. If 105 was typed into
    // a west-positive field and stored as -105, a default format with east positive rejects "105",
    // and the number -105 is tried next. The negated forms serve a format that reads the sign the
    // other way round.
    for (const std::string& t : {value, common::ScriptNumber(v), common::ScriptNumber(-v), fixed(v), fixed(-v)})
        if (givesValue(t)) {
            recordChange(step, SetWords(record, def.name, t));
            return;
        }
    noteUnscripted(step + ": not in the script (no text gives the value in the field's default "
                          "display format)");
}

void DataDocument::fieldsMoved() {
    // The words are built from the table alone, so the new field order must already be in place
    // here.
    if (table_) recordChange("Fields moved by dragging", ReorderWords(*table_));
}

}  // namespace orva::data::ui
