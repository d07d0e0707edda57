/*
 * Builds, for each kind of change to a data document, the argument list of one orva-batch command.
 * Literal arguments go in as text words, while the document and the files read, written or kept
 * alongside are tagged words. The functions keep no state; they only read field names and formats
 * from the table passed in, so field indices must belong to that table. Saving, sorting, merging
 * and pasting return an empty list, not a partial command, when an argument does not fit.
 */
#include "ui/data/data_script.h"

#include <cstdio>

#include "common/code_page.h"
#include "common/shell_script.h"
#include "data/data_file_kind.h"
#include "data/data_table.h"

namespace orva::data::ui {

namespace {

using W = common::ScriptWord;

W Text(std::string text) {
    return {W::kText, std::move(text)};
}
W Document() {
    return {W::kDocument, {}};
}

// A delimiter or qualifier byte as orva-batch takes it.
std::string CharWord(int byte) {
    if (byte == 9) return "tab";
    if (byte == 32) return "space";
    // Other bytes are read as Windows-1252 and become UTF-8, so byte 0xA7 goes out as the two
    // bytes C2 A7.
    return common::Cp1252ToUtf8(std::string(1, static_cast<char>(byte)));
}

const char* CharSetWord(int charSet) {
    switch (charSet) {
        case kCharSetAnsi: return "ansi";
        case kCharSetUtf8: return "utf8";
        default: return "pc8";
    }
}

// Every text option, so that the line reads or writes as the desktop did whatever the
// settings orva-batch starts from.
void AddTextOptions(ScriptWords& words, const TextFormat& f) {
    words.push_back(Text(f.namesFlag ? "--names" : "--no-names"));
    words.push_back(Text("--delimiter"));
    words.push_back(Text(CharWord(f.delimiter)));
    words.push_back(Text("--qualifier"));
    words.push_back(Text(f.qualifier ? CharWord(f.qualifier) : std::string("none")));
    words.push_back(Text("--charset"));
    words.push_back(Text(CharSetWord(f.charSet)));
}

// NAME:TYPE:TAG=SOURCE, the tag always given (an empty one clears the source's), "=" alone
// for a new field.
std::string Definition(const FieldDef& def, const std::string& source) {
    return def.name + ":" + TypeName(def.type) + ":" + def.tag + "=" + source;
}

}  // namespace

ScriptWords OpenWords(const FileSpec& read) {
    ScriptWords words{Text("convert"), {W::kInput, read.path}, Document()};
    if (read.kind == kTextFile) AddTextOptions(words, read.format);
    return words;
}

ScriptWords SaveWords(const FileSpec& written, const DataTable& table) {
    const bool mfd = HasExtension(written.path, "mfd");
    // The command has no word for the file kind, so extension and kind must agree: a text file
    // called a.mfd is refused, and so is an MFD file called a.csv.
    if (mfd != (written.kind == kMfdFile) || !IsDataFileName(written.path)) return {};
    ScriptWords words{Text("convert"), Document(), {W::kOutput, written.path}};
    if (written.kind != kTextFile) return words;
    AddTextOptions(words, written.format);
    if (written.exactNumbers) words.push_back(Text("--exact"));
    for (int f = 0; f < table.fieldCount(); ++f) {
        const FieldDef& def = table.fields()[f];
        if (def.type == kText) continue;
        // A 32-bit style prints at most eight hex digits, so prefix, digits and terminator need 11
        // of the 16 bytes. Style 0x1A with 2 decimals on field Depth gives Depth:0x1A:2.
        char flags[16];
        std::snprintf(flags, sizeof flags, "0x%X", def.displayStyle);
        words.push_back(Text("--format"));
        words.push_back(Text(def.name + ":" + flags + ":" + std::to_string(def.displayDecimals)));
    }
    return words;
}

ScriptWords NewDataWords(const FieldEdits& edits) {
    ScriptWords words{Text("new-data"), Document()};
    for (const FieldEdit& e : edits) {
        words.push_back(Text("--def"));
        words.push_back(Text(Definition(e.def, {})));
    }
    return words;
}

ScriptWords FieldWords(const DataTable& table, const FieldEdits& edits) {
    ScriptWords words{Text("fields"), Document(), Document()};
    for (const FieldEdit& e : edits) {
        // A source index outside the table, such as -1, marks a new field, and its definition then
        // ends in a bare equals sign.
        const bool mapped = e.source >= 0 && e.source < table.fieldCount();
        words.push_back(Text("--def"));
        words.push_back(Text(Definition(e.def, mapped ? table.fields()[e.source].name : "")));
    }
    return words;
}

// Works on the table after the move: definitions name their sources instead of numbering them, so
// the names still match the working file, and the order of the --def words carries the new order.
ScriptWords ReorderWords(const DataTable& reordered) {
    return FieldWords(reordered, InitialFieldEdits(reordered));
}

ScriptWords SortWords(const DataTable& table, const SortKeys& keys) {
    ScriptWords words{Text("sort"), Document(), Document()};
    for (const SortKey& k : keys) {
        // One bad key drops the whole command, since sorting by the remaining keys could give
        // another order.
        if (k.field < 0 || k.field >= table.fieldCount()) return {};
        words.push_back(Text("--key"));
        words.push_back(Text(table.fields()[k.field].name + (k.ascending ? ":asc" : ":desc") +
                             (k.text ? ":text" : "")));
    }
    return words;
}

ScriptWords MergeWords(const common::ScriptWord& otherFile, const DataTable& other,
                       const MergeParameters& p) {
    // Indexed by p.weighting, so the order here must follow its values 0 to 3; the check below
    // keeps the lookup inside the array.
    static const char* const kWeighting[] = {"equal", "linear", "gaussian", "shepard"};
    if (p.weighting < 0 || p.weighting > 3 || p.fields.empty()) return {};
    ScriptWords words{Text("merge"), Document(), otherFile, Document(),
                      Text("--radius"), Text(common::ScriptNumber(p.radiusKm)),
                      Text("--weighting"), Text(kWeighting[p.weighting])};
    for (int f : p.fields) {
        // These indices count the fields of the other table, not the document's.
        if (f < 0 || f >= other.fieldCount()) return {};
        words.push_back(Text("--field"));
        words.push_back(Text(other.fields()[f].name));
    }
    return words;
}

ScriptWords PasteWords(const DataTable& table, const CellBlock& selection, PasteRange range,
                       bool withValues) {
    if (selection.firstField < 0 || selection.firstField >= table.fieldCount()) return {};
    // Records are numbered from 1 here, so a selection at record 0 in field Depth gives 1,Depth.
    // The sum is done in 64 bits because adding 1 to the largest int32_t would overflow.
    ScriptWords words{Text("paste"),
                      Document(),
                      Document(),
                      Text("--at"),
                      Text(std::to_string(int64_t(selection.firstRecord) + 1) + "," +
                           table.fields()[selection.firstField].name),
                      Text("--text"),
                      {W::kSideFile, "txt"}};
    if (withValues) {
        words.push_back(Text("--values"));
        words.push_back({W::kSideFile, "values"});
    }
    words.push_back(Text("--range"));
    words.push_back(Text(range == PasteRange::kSelection ? "selection" : "clipboard"));
    // The size is the selection's in both range modes, even when the range word is clipboard.
    words.push_back(Text("--size"));
    words.push_back(Text(std::to_string(selection.rows()) + "," +
                         std::to_string(selection.columns())));
    return words;
}

// The record comes in counted from 0 and goes out counted from 1.
ScriptWords SetWords(int32_t record, const std::string& field, const std::string& text) {
    return {Text("set"),      Document(),       Text("--record"), Text(std::to_string(int64_t(record) + 1)),
            Text("--field"),  Text(field),      Text("--value"),  Text(text)};
}

ScriptWords RecordsWords(const char* command, int32_t first, int32_t count,
                         const std::vector<std::string>& fields) {
    ScriptWords words{Text(command), Document(), Text("--at"),
                      Text(std::to_string(int64_t(first) + 1)), Text("--count"),
                      Text(std::to_string(count))};
    for (const std::string& f : fields) {
        words.push_back(Text("--field"));
        words.push_back(Text(f));
    }
    return words;
}

// Needs no table or field names, since the algorithm travels whole in the side file.
ScriptWords PlixWords() {
    return {Text("plix"), Document(), {W::kSideFile, "plx"}, Document()};
}

}  // namespace orva::data::ui
