#pragma once
// The orva-batch command lines that make a data document's changes again, as script words:
// the document is the working file (kDocument, an MFD file, so every field keeps its type),
// the files read and written are variables. Each answers no words when orva-batch cannot
// make the change as the desktop made it.

#include <optional>
#include <string>
#include <vector>

#include "common/change_log.h"
#include "data/data_defaults.h"
#include "data/field_definitions.h"
#include "data/table_merge.h"
#include "data/table_paste.h"
#include "data/table_sort.h"

namespace orva::data::ui {

using ScriptWords = std::vector<common::ScriptWord>;

// The file at `read` becomes the working file (convert, with the text options it was read
// with); none for a file orva-batch does not name as data.
ScriptWords OpenWords(const FileSpec& read);
// The working file, `table` as it stands, written to `written` (convert, with its text options
// and the display formats of its number fields, which the working file does not keep); none
// for a target orva-batch does not name as data.
ScriptWords SaveWords(const FileSpec& written, const DataTable& table);
// A new document with the fields of `edits`.
ScriptWords NewDataWords(const FieldEdits& edits);
// Field definitions applied to `table` (also a reorder of its fields).
ScriptWords FieldWords(const DataTable& table, const FieldEdits& edits);
// The table's own fields in their order, as a field definition (after a reorder).
ScriptWords ReorderWords(const DataTable& reordered);
ScriptWords SortWords(const DataTable& table, const SortKeys& keys);
// Merging the fields of `other`, read from the file `otherFile` (an input, or a working file).
ScriptWords MergeWords(const common::ScriptWord& otherFile, const DataTable& other,
                       const MergeParameters& p);
// A block pasted at the selection; its text (and values) go into side files.
ScriptWords PasteWords(const DataTable& table, const CellBlock& selection, PasteRange range,
                       bool withValues);
ScriptWords SetWords(int32_t record, const std::string& field, const std::string& text);
// insert, delete and clear of `count` records from `first` (clear: in the fields named).
ScriptWords RecordsWords(const char* command, int32_t first, int32_t count,
                         const std::vector<std::string>& fields = {});
// A PLIX algorithm (a side file) applied to the working file.
ScriptWords PlixWords();

}  // namespace orva::data::ui
