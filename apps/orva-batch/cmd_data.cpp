// orva-batch info / cat / convert / set / insert / delete for data tables (MFD files and
// delimited text).

#include <cstdio>
#include <string>
#include <vector>

#include "batch_command.h"
#include "common/buffered_file.h"
#include "common/code_page.h"
#include "common/display_format.h"
#include "common/terminal_progress.h"
#include "data/data_table.h"
#include "data/mfd_store.h"
#include "data/record_store.h"
#include "data_files.h"
#include "json_text.h"

namespace orva::batch {
namespace {

using data::DataTable;
using data::FileSpec;
using data::TextFormat;

// One warning line for every name of the file's names line that its field does not carry.
void WarnNameChanges(const DataTable& table, const std::string& path) {
    for (const auto& change : table.nameChanges())
        Warn(path + ": " + data::DescribeNameChange(change));
}

// Only MFD is told by the kind in the spec; for text the extension decides, and whatever is not
// csv is called txt.
const char* FormatName(const FileSpec& file) {
    if (file.kind == data::kMfdFile) return "mfd";
    return data::HasExtension(file.path, "csv") ? "csv" : "txt";
}

// Describes the table as one line of JSON. Warnings go to standard error through Warn, so the JSON
// on standard output stays readable by a script.
int RunInfo(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, kReadOptions, {}, error);
    if (!args) return Usage("info", error);
    if (args->Positional().size() != 1) return Usage("info", "one FILE is needed");
    const std::string& path = args->Positional()[0];
    // Either the content or the name is enough to claim the file. With neither, nothing is printed
    // and the next command called info gets its turn.
    if (!data::IsMfdFile(path) && !data::IsDataFileName(path)) return kNotMine;
    data::LoadDataDefaults();
    bool ok;
    FileSpec file = SpecToRead(path, &*args, error, ok);
    if (!ok) return Usage("info", error);
    auto table = OpenTable(file, error);
    if (!table) return Fail(error);
    WarnNameChanges(*table, path);
    // The format's value is left open here: each piece that follows starts with the quote that
    // closes the one before, which lets the optional charset slip in between format and records.
    std::string out = "{\"kind\":\"data\",\"format\":\"";
    out += FormatName(file);
    // Said only for UTF-8, so the other files' descriptions stay as they were.
    if (CharSetOf(*table) == data::kCharSetUtf8) out += "\",\"charset\":\"utf8";
    out += "\",\"records\":" + std::to_string(table->recordCount());
    out += ",\"comment\":" + JsonString(table->comment()) + ",\"fields\":[";
    for (int i = 0; i < table->fieldCount(); ++i) {
        const auto& f = table->fields()[i];
        if (i > 0) out += ",";
        out += "{\"name\":" + JsonString(f.name) + ",\"tag\":" + JsonString(f.tag) +
               ",\"type\":\"" + data::TypeName(f.type) + "\"}";
    }
    // Written in one go when complete, so a file that fails to open leaves no half object behind.
    out += "]}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kExitOk;
}

// Prints a line of field names, then the chosen records, gathering short ones into blocks of up to
// 64 KiB before writing. Cells are written as getText gives them, without quoting.
int RunCat(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, With({"from", "count"}, kReadOptions), {}, error);
    if (!args) return Usage("cat", error);
    if (args->Positional().size() != 1) return Usage("cat", "one FILE is needed");
    // A count of -1 means no limit; the option itself cannot give it, since negative counts are
    // refused below.
    long long from = 1, count = -1;
    if (auto v = args->Value("from")) {
        auto n = ParseInteger(*v);
        if (!n || *n < 1) return Usage("cat", "--from takes a record number from 1");
        from = *n;
    }
    if (auto v = args->Value("count")) {
        auto n = ParseInteger(*v);
        if (!n || *n < 0) return Usage("cat", "--count takes a number from 0");
        count = *n;
    }
    data::LoadDataDefaults();
    bool ok;
    FileSpec file = SpecToRead(args->Positional()[0], &*args, error, ok);
    if (!ok) return Usage("cat", error);
    auto table = OpenTable(file, error);
    if (!table) return Fail(error);
    std::string out;
    for (int i = 0; i < table->fieldCount(); ++i) {
        if (i > 0) out += '\t';
        out += table->fields()[i].name;
    }
    out += '\n';
    // From here on records count from 0 and end is exclusive. With 10 records, --from 3 --count 2
    // compares 2 with the 8 left and sets end to 4, so indices 2 and 3 are printed. A start past
    // the last record makes the loop run zero times and leaves just the heading.
    long long end = table->recordCount();
    if (count >= 0 && count < end - (from - 1)) end = from - 1 + count;
    // A record is read whole before any of it is written, so a damaged one prints nothing; a
    // long one goes out from its cells, not through the output buffer.
    constexpr size_t kGather = 1 << 16;
    // One string per field, reused for each record so that its memory need not be allocated anew.
    std::vector<std::string> cells(static_cast<size_t>(table->fieldCount()));
    for (long long r = from - 1; r < end; ++r) {
        // Starts at one byte per cell for the tab or line end that follows it.
        size_t bytes = cells.size();
        for (int f = 0; f < table->fieldCount(); ++f) {
            std::string& cell = cells[static_cast<size_t>(f)];
            if (!table->getText(static_cast<int32_t>(r), f, cell)) {
                // The records before the damaged one are still worth having.
                std::fwrite(out.data(), 1, out.size(), stdout);
                // The exit code still tells the script that the output is incomplete.
                return Fail(file.path + ": " + table->lastError());
            }
            bytes += cell.size();
        }
        // Also runs before a record too long for the buffer, so earlier records are out before its
        // cells are written directly and the order is kept.
        if (out.size() + bytes > kGather) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
        for (size_t f = 0; f < cells.size(); ++f) {
            const char separator = f + 1 < cells.size() ? '\t' : '\n';
            if (bytes > kGather) {
                std::fwrite(cells[f].data(), 1, cells[f].size(), stdout);
                std::fputc(separator, stdout);
            } else {
                out += cells[f];
                out += separator;
            }
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    // stdio may still hold the last bytes; flushing here lets a full disk or closed pipe show up
    // in the exit code instead of after it has been chosen.
    return std::fflush(stdout) == 0 ? kExitOk : Fail("the output cannot be written");
}

// --format NAME:FLAGS:DECIMALS: the display format a field's numbers are written in (an MFD
// file keeps none, so a script that wrote one gives it again); false with the reason.
bool ApplyDisplayFormats(DataTable& table, const std::vector<std::string>& formats,
                         std::string& why) {
    for (const std::string& format : formats) {
        // The name ends at the first colon. "Depth:0x10:2" has colons at 5 and 10, giving flags
        // 0x10 (16) and decimals 2. With a colon missing, c2 is npos and both numbers stay empty,
        // which the check below refuses.
        const size_t c1 = format.find(':');
        const size_t c2 = c1 == std::string::npos ? c1 : format.find(':', c1 + 1);
        const auto flags = c2 == std::string::npos
                               ? std::nullopt
                               : ParseInteger(format.substr(c1 + 1, c2 - c1 - 1));
        const auto decimals =
            c2 == std::string::npos ? std::nullopt : ParseInteger(format.substr(c2 + 1));
        // The test for an empty optional stands before each use of its value, so the order within
        // this condition matters.
        if (!flags || *flags < 0 || *flags > 0xFFFF || !decimals || *decimals < 0 ||
            *decimals > 64) {
            why = "--format takes NAME:FLAGS:DECIMALS (flags 0 to 0xFFFF, decimals 0 to 64), "
                  "not " + format;
            return false;
        }
        const int f = table.findField(format.substr(0, c1));
        // The whole definition is fetched, two members changed and the rest handed back as it was,
        // so the field keeps its name and type.
        data::FieldDef def;
        if (f < 0 || !table.getFieldDef(f, def)) {
            why = "IN has no field named " + format.substr(0, c1);
            return false;
        }
        def.displayStyle = static_cast<unsigned>(*flags);
        def.displayDecimals = static_cast<int>(*decimals);
        // Formats already applied stay in the table when a later one fails; the caller then gives
        // up before writing, so OUT never sees them.
        if (!table.setFieldDef(f, def)) {
            why = table.lastError();
            return false;
        }
    }
    return true;
}

// Reads IN into a table, applies the display formats and writes the table to OUT. The order
// matters: the formats must be in place before the output spec is made from the table and the
// numbers are written.
int RunConvert(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, {"delimiter", "qualifier", "charset", "to-charset", "format"},
                            {"names", "no-names", "strict", "exact"}, error);
    if (!args) return Usage("convert", error);
    if (args->Positional().size() != 2) return Usage("convert", "IN and OUT are needed");
    const std::string& in = args->Positional()[0];
    const std::string& outPath = args->Positional()[1];
    // Declines only when nothing points to a data file. If IN is one and OUT has another
    // extension, the command is still this one's, and the next line answers with a usage error.
    if (!data::IsMfdFile(in) && !data::IsDataFileName(in) && !data::IsDataFileName(outPath)) return kNotMine;
    if (!data::IsDataFileName(outPath)) return Usage("convert", "OUT must end in .MFD, .CSV or .TXT");
    data::LoadDataDefaults();
    bool ok;
    FileSpec inSpec = SpecToRead(in, &*args, error, ok);
    if (!ok) return Usage("convert", error);

    // OUT may be IN itself: held from reading to saving.
    auto lock = LockForChange(outPath, error);
    // The lock is a local, so it is held until the function returns, after the new file has been
    // written.
    if (!lock) return Fail(error);
    common::TerminalProgress progress("convert");
    progress.setInfo("reading " + common::FileTitle(in));
    auto table = OpenTable(inSpec, error, &progress);
    if (!table) return Fail(error);
    WarnNameChanges(*table, in);
    // A bad format is a usage error even though the file has been read by now: the field names can
    // be checked only against the opened table.
    if (!ApplyDisplayFormats(*table, args->Values("format"), error)) return Usage("convert", error);

    // The table goes in along with the options, so the spec can depend on what was read.
    FileSpec outSpec = SpecToWrite(outPath, *table, &*args, error, ok);
    if (!ok) return Usage("convert", error);
    progress.setInfo("writing " + common::FileTitle(outPath));
    std::string why;
    data::SaveReport report;
    data::SaveOptions options;
    // --strict: a character the target cannot hold refuses the conversion, nothing written.
    options.refuseUnrepresentable = args->Has("strict");
    // The table has no use after the conversion: the new file is not opened again.
    if (!DataTable::writeFile(*table, outSpec, options, &report, &why, &progress)) {
        // The hint is added only when characters were in fact lost and UTF-8 is what the report
        // suggests.
        if (report.suggestedCharSet == data::kCharSetUtf8 && report.unrepresentable > 0)
            why += " (--charset utf8 keeps them)";
        // When the source could not be read, the reason stands alone; putting OUT's path before it
        // would blame the wrong file.
        return Fail(report.sourceFailed ? why : outPath + ": " + why);
    }
    // Reached only after a successful write: what the report holds is a warning here and does not
    // change the exit code.
    WarnSaveReport(report, outPath);
    return kExitOk;
}

// The edits open the file, change the table (copy on write) and save it over the file.
int Edit(const char* name, const std::vector<std::string>& words,
         const std::vector<std::string_view>& valued,
         bool (*apply)(DataTable&, const Args&, std::string&),
         const std::vector<std::string_view>& optional = {}) {
    // Shared frame of set, insert, delete and clear. It checks the words, takes the lock, opens
    // the table, lets apply change it and saves. The steps keep this order so that the table is
    // read under the lock and saved only after apply has returned true.
    std::string error;
    // The required and the optional names both take values; they differ only in the check below,
    // which demands those in valued.
    auto args = Args::Parse(words, With(With(valued, optional), kReadOptions), {}, error);
    if (!args) return Usage(name, error);
    if (args->Positional().size() != 1) return Usage(name, "one FILE is needed");
    // The apply functions read these options without testing them, so an option one of them relies
    // on must be listed in valued.
    for (auto v : valued)
        if (!args->Has(v)) return Usage(name, "--" + std::string(v) + " is needed");
    data::LoadDataDefaults();
    // No other program's edit may come between reading the file and saving it: that one
    // would be lost.
    auto lock = LockForChange(args->Positional()[0], error);
    if (!lock) return Fail(error);
    bool ok;
    FileSpec file = SpecToRead(args->Positional()[0], &*args, error, ok);
    if (!ok) return Usage(name, error);
    auto table = OpenTable(file, error);
    if (!table) return Fail(error);
    std::string why;
    // An apply function marks a mistake in the arguments by starting its reason with "usage:".
    // Those six characters are cut off and the usage line is shown; other reasons are plain
    // failures with kExitFailed.
    if (!apply(*table, *args, why))
        return why.rfind("usage:", 0) == 0 ? Usage(name, why.substr(6)) : Fail(why);
    data::SaveReport report;
    // The same spec serves reading and saving, so the file is written back as the kind and with
    // the settings it was read with.
    auto saved = DataTable::saveToFile(table, file, data::SaveOptions{}, &report, &why);
    if (!saved) return Fail(file.path + ": " + why);
    WarnSaveReport(report, file.path);
    return kExitOk;
}

// Turns a record number counted from 1 into an index from 0: 1 gives 0 and max gives max - 1. The
// option must be present, since its value is used unchecked; Edit sees to that for required
// options.
std::optional<int32_t> RecordOption(const Args& args, const char* name, int64_t max) {
    auto n = ParseInteger(*args.Value(name));
    if (!n || *n < 1 || *n > max) return std::nullopt;
    return static_cast<int32_t>(*n - 1);
}

bool ApplySet(DataTable& t, const Args& args, std::string& why) {
    // One more than the count is allowed, so with 10 records --record 11 gives index 10, just past
    // the last. The sum is made in 64 bits so that the largest 32-bit count cannot overflow.
    auto r = RecordOption(args, "record", static_cast<int64_t>(t.recordCount()) + 1);
    if (!r) {
        why = "usage:--record takes 1 to the record count + 1";
        return false;
    }
    int f = t.findField(*args.Value("field"));
    if (f < 0) {
        why = "no field named " + *args.Value("field");
        return false;
    }
    // The table reads text a number field cannot take as undefined; asked to store a value,
    // the command refuses it instead of quietly storing nothing.
    const data::FieldDef& def = t.fields()[f];
    const std::string value = *args.Value("value");
    // Text fields and empty values skip both checks and go straight to setText.
    if (def.type != data::kText && !value.empty()) {
        double v;
        // Read by the field's own display style, so the same text may be a value in one field and
        // none in another. Zero means it was read.
        if (common::ParseValue(value, def.displayStyle, v) != 0) {
            why = "\"" + value + "\" is no value the " + data::TypeName(def.type) + " field " +
                  def.name + " can hold";
            return false;
        }
        // A number that parsed may still not fit the field's type; the conversion then answers
        // kUndefined, and storing that would lose the value silently.
        if (data::NumberToCell(def.type, v) == data::kUndefined) {
            why = value + " is outside the range of the " + data::TypeName(def.type) + " field " +
                  def.name;
            return false;
        }
    }
    if (!t.setText(*r, f, value)) {
        why = t.lastError();
        return false;
    }
    return true;
}

bool ApplyInsert(DataTable& t, const Args& args, std::string& why) {
    // As with set, one past the last record is allowed: inserting there adds the records at the
    // end.
    auto r = RecordOption(args, "at", static_cast<int64_t>(t.recordCount()) + 1);
    auto n = ParseInteger(*args.Value("count"));
    // The upper limit is the largest int32_t, so the cast below keeps the value. A count of 0 is
    // accepted.
    if (!r || !n || *n < 0 || *n > 0x7FFFFFFF) {
        why = "usage:--at takes 1 to the record count + 1, --count a number from 0";
        return false;
    }
    if (!t.insertRecords(*r, static_cast<int32_t>(*n))) {
        why = t.lastError();
        return false;
    }
    return true;
}

// --at R --count N of records that are all there: refused rather than fewer changed.
bool ExistingRecords(const DataTable& t, const Args& args, int32_t& first, int32_t& count,
                     std::string& why) {
    // The limit is the count itself, not one more. An empty table therefore refuses any --at, even
    // with --count 0.
    auto r = RecordOption(args, "at", t.recordCount());
    auto n = ParseInteger(*args.Value("count"));
    if (!r || !n || *n < 0) {
        why = "usage:--at takes 1 to the record count, --count a number from 0";
        return false;
    }
    // Compared with the records left from the start: of 10 records, --at 9 gives index 8 and
    // leaves 2, so --count 2 passes and 3 is refused. Subtracting instead of adding start and
    // count avoids overflow for huge counts.
    if (*n > static_cast<long long>(t.recordCount()) - *r) {
        why = "usage:--count " + std::to_string(*n) + " from record " + std::to_string(*r + 1) +
              " goes past the end of the table (" + std::to_string(t.recordCount()) +
              " records)";
        return false;
    }
    first = *r;
    // Fits, because the count was just found to be no larger than the records left.
    count = static_cast<int32_t>(*n);
    return true;
}

bool ApplyDelete(DataTable& t, const Args& args, std::string& why) {
    int32_t first = 0, count = 0;
    // The reason is set by the check and may carry the usage mark, so it is passed on unchanged.
    if (!ExistingRecords(t, args, first, count, why)) return false;
    if (!t.deleteRecords(first, count)) {
        why = t.lastError();
        return false;
    }
    return true;
}

// Every cell of the records in the fields named (all fields without --field) made undefined,
// as the data window's Clear does; a text cell becomes empty.
bool ApplyClear(DataTable& t, const Args& args, std::string& why) {
    int32_t first = 0, count = 0;
    if (!ExistingRecords(t, args, first, count, why)) return false;
    std::vector<int> fields;
    // Every name is looked up before the first cell changes, so a misspelt one is reported without
    // a long run first. A name given twice clears its cells twice, with the same result.
    for (const std::string& name : args.Values("field")) {
        const int f = t.findField(name);
        if (f < 0) {
            why = "no field named " + name;
            return false;
        }
        fields.push_back(f);
    }
    // No --field means the whole record. The list can be empty here only for that reason, since an
    // unknown name has already returned.
    if (fields.empty())
        for (int f = 0; f < t.fieldCount(); ++f) fields.push_back(f);
    common::TerminalProgress progress("clear");
    progress.restart(count);
    for (int32_t k = 0; k < count; ++k) {
        // Reported once in 4096 records, starting with the first, to keep the progress display
        // from slowing the loop.
        if (k % 4096 == 0) progress.step(k);
        for (int f : fields)
            if (!t.setNumber(first + k, f, data::kUndefined)) {
                // Cells cleared before the failure stay so in memory only: Edit does not save
                // after a false answer.
                why = t.lastError();
                return false;
            }
    }
    return true;
}

// The list names the options Edit demands, and it must cover each one ApplySet reads.
int RunSet(const std::vector<std::string>& w) {
    return Edit("set", w, {"record", "field", "value"}, ApplySet);
}
int RunInsert(const std::vector<std::string>& w) {
    return Edit("insert", w, {"at", "count"}, ApplyInsert);
}
int RunDelete(const std::vector<std::string>& w) {
    return Edit("delete", w, {"at", "count"}, ApplyDelete);
}
// field is passed as optional, since leaving it out has a meaning of its own in ApplyClear.
int RunClear(const std::vector<std::string>& w) {
    return Edit("clear", w, {"at", "count"}, ApplyClear, {"field"});
}

// Constructing the object is what registers the command. The 20 places it after commands of the
// same name with lower numbers, so they see the file first and this one runs if they answer
// kNotMine.
BatchRegistrar rInfo{
    {"info", "FILE [--charset ansi|pc8|utf8]",
     "a data file (.MFD, .CSV, .TXT) as one JSON object (\"charset\":\"utf8\" for a text file "
     "read as UTF-8, as one is without --charset when its bytes are UTF-8 beyond ASCII)",
     20, RunInfo}};
BatchRegistrar rCat{{"cat", "FILE [--from N] [--count N] [--charset ansi|pc8|utf8]",
                     "the records of a data file as tab-separated text (records counted from 1)",
                     20, RunCat}};
// Only IN and OUT are positional; --format may be repeated, and its values are applied in the
// order given.
BatchRegistrar rConvert{{"convert",
                         "IN OUT [--names | --no-names] [--delimiter C] [--qualifier C|none] "
                         "[--charset ansi|pc8|utf8] [--to-charset ansi|pc8|utf8] [--strict] "
                         "[--exact] [--format NAME:FLAGS:DECIMALS]...",
                         "a data file to .MFD, .CSV or .TXT (the options describe the text files; "
                         "--to-charset gives OUT another character set; --strict refuses to write "
                         "characters OUT's character set cannot hold; --exact writes numbers in "
                         "full precision instead of their display format; --format gives a field "
                         "a display format, flags and decimals as format takes them)",
                         20, RunConvert}};
BatchRegistrar rSet{{"set", "FILE --record R --field NAME --value TEXT [--charset ansi|pc8|utf8]",
                     "changes one cell of a data file in place (records counted from 1)", 20,
                     RunSet}};
BatchRegistrar rInsert{{"insert", "FILE --at R --count N [--charset ansi|pc8|utf8]",
                        "inserts N empty records before record R of a data file", 20, RunInsert}};
// The position of a registrar in this file does not matter, as the table is sorted by name.
BatchRegistrar rClear{{"clear", "FILE --at R --count N [--field NAME]... [--charset ansi|pc8|utf8]",
                       "makes the cells of N records from record R undefined (text cells "
                       "empty) in the fields named, or in all fields",
                       20, RunClear}};
BatchRegistrar rDelete{{"delete", "FILE --at R --count N [--charset ansi|pc8|utf8]",
                        "deletes N records from record R of a data file", 20, RunDelete}};

}  // namespace
}  // namespace orva::batch
