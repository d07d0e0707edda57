// orva-batch paste: a block of tab-separated text written into a data file at a cell, as the
// data window's Paste does.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "batch_command.h"
#include "common/buffered_file.h"
#include "data/table_paste.h"
#include "data_files.h"
#include "interrupt_progress.h"

namespace orva::batch {
namespace {

// Pasted text larger than this is refused rather than read into memory.
constexpr std::streamoff kMaxPasteBytes = 256ll << 20;

// Opens the file at its end, so that tellg gives the size before any of it is read into memory.
// Binary mode keeps the line ends exactly as they are in the file.
bool ReadText(const std::string& path, std::string& out, std::string& why) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        why = path + ": the file cannot be read";
        return false;
    }
    std::streamoff size = in.tellg();
    // A failed tellg gives -1, which is refused here too. A file of exactly 268435456 bytes still
    // passes.
    if (size < 0 || size > kMaxPasteBytes) {
        why = path + ": the text to paste is larger than 256 MB";
        return false;
    }
    // The stream still stands at the end from opening; without going back, the read below would
    // yield an empty text.
    in.seekg(0);
    out.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) {
        why = path + ": the file cannot be read";
        return false;
    }
    return true;
}

// Reads the text and the optional values before taking the lock, then opens IN, turns --at and
// --size into a block of cells counted from 0, pastes in memory and saves to OUT.
int RunPaste(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, With({"at", "text", "values", "range", "size"}, kWriteOptions),
                            kWriteFlags, error);
    if (!args) return Usage("paste", error);
    if (args->Positional().size() != 2) return Usage("paste", "IN and OUT are needed");
    const std::string& in = args->Positional()[0];
    const std::string& out = args->Positional()[1];
    if (!data::IsDataFileName(out)) return Usage("paste", "OUT must end in .MFD, .CSV or .TXT");
    auto at = args->Value("at");
    auto textFile = args->Value("text");
    if (!at || !textFile) return Usage("paste", "--at and --text are needed");
    // Only the first comma separates, so a field name may hold commas itself: "2,Depth, m" means
    // record 2 and field "Depth, m".
    size_t comma = at->find(',');
    if (comma == std::string::npos) return Usage("paste", "--at takes RECORD,FIELD");
    // A word that is no number is not refused yet: record stays empty and is caught together with
    // the range check, which needs the record count of IN.
    auto record = ParseInteger(at->substr(0, comma));
    std::string fieldWord = at->substr(comma + 1);
    // Without a choice, a block of another size is pasted at its own size, as a user pasting
    // onto a cell means.
    data::PasteRange range = data::PasteRange::kClipboard;
    if (auto r = args->Value("range")) {
        if (*r == "selection")
            range = data::PasteRange::kSelection;
        else if (*r != "clipboard")
            return Usage("paste", "--range takes selection or clipboard");
    }
    // Without --size the selection is the single cell named by --at.
    long long rows = 1, cols = 1;
    if (auto s = args->Value("size")) {
        size_t c = s->find(',');
        auto r = c == std::string::npos ? std::nullopt : ParseInteger(s->substr(0, c));
        auto k = c == std::string::npos ? std::nullopt : ParseInteger(s->substr(c + 1));
        // The upper bounds keep the sums for the block's last record and field far from
        // overflowing a long long.
        if (!r || !k || *r < 1 || *k < 1 || *r > 0x7FFFFFFF || *k > data::kMaxFields)
            return Usage("paste", "--size takes ROWS,COLS (at least 1 each, at most 32 columns)");
        rows = *r;
        cols = *k;
    }
    data::LoadDataDefaults();
    std::string text;
    if (!ReadText(*textFile, text, error)) return Fail(error);
    // The values of a copy made in ORVA ("ORVA Data Values"): the numbers in full precision,
    // which the data window pastes instead of their text.
    std::optional<data::DataValuesBlock> values;
    // The values come in addition to the text, which is needed in either case. A file that does
    // not decode ends the command; there is no falling back to the text alone.
    if (auto valuesFile = args->Value("values")) {
        std::string bytes;
        if (!ReadText(*valuesFile, bytes, error)) return Fail(error);
        values = data::DecodeDataValues(bytes);
        if (!values) return Fail(*valuesFile + ": this is no block of ORVA data values");
    }

    // OUT may be an input: held from reading to saving.
    auto lock = LockForChange(out, error);
    if (!lock) return Fail(error);
    InterruptProgress progress("paste");
    auto table = OpenInput(in, error, &progress, &*args);
    if (!table) return InterruptProgress::Interrupted() ? Cancelled() : Fail(error);
    // One past the last record is allowed, so that a paste can start by appending: with 10
    // records, 1 to 11 are accepted. The count is widened first so that adding 1 cannot overflow.
    if (!record || *record < 1 || *record > static_cast<long long>(table->recordCount()) + 1)
        return Usage("paste", "the RECORD of --at counts from 1 to the record count + 1");
    // A name wins over a number: if a field is called "3", that field is meant and not the third
    // one. Otherwise the number counts from 1, so "3" gives index 2.
    int field = table->findField(fieldWord);
    if (field < 0) {
        auto n = ParseInteger(fieldWord);
        if (!n || *n < 1 || *n > table->fieldCount())
            return Usage("paste", "IN has no field " + fieldWord);
        field = static_cast<int>(*n - 1);
    }
    data::CellBlock selection;
    selection.firstRecord = static_cast<int32_t>(*record - 1);
    selection.firstField = field;
    // Both ends of the block are inclusive, and the last record may be at most the place just
    // after the table's end. With 10 records, --at record 9 and 5 rows, the block starts at 8 and
    // would end at 12, which is cut to 10. The cut also makes the narrowing below fit.
    long long lastRecord = *record - 1 + rows - 1;
    if (lastRecord > table->recordCount()) lastRecord = table->recordCount();
    selection.lastRecord = static_cast<int32_t>(lastRecord);
    // Columns, unlike records, stop at the last existing field.
    selection.lastField =
        static_cast<int>(std::min<long long>(field + cols - 1, table->fieldCount() - 1));

    progress.setInfo("pasting into " + common::FileTitle(in));
    // Changes only the table in memory. Both returns below come before SaveResult, so a cancelled
    // or failed paste leaves OUT unwritten, also when it is the same file as IN.
    data::OpResult r = data::PasteBlock(*table, selection, text, values ? &*values : nullptr, range, progress);
    if (r.cancelled()) return Cancelled();
    if (!r.ok()) return Fail(in + ": " + r.error);
    if (!SaveResult(table, out, error, &progress, &*args))
        return InterruptProgress::Interrupted() ? Cancelled() : Fail(error);
    return kExitOk;
}

BatchRegistrar rPaste{
    {"paste", "IN OUT --at RECORD,FIELD --text FILE [--values FILE] [--range selection|clipboard --size ROWS,COLS]"
              " [--charset ansi|pc8|utf8] [--to-charset ansi|pc8|utf8] [--exact]",
     "writes a block of tab-separated text into a data file from a cell (records and field "
     "numbers counted from 1; rows beyond the end append records)",
     20, RunPaste}};

}  // namespace
}  // namespace orva::batch
