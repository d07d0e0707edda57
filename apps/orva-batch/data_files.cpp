/*
 * Turns a path and the command's options into a FileSpec, opens or saves a table with it, and
 * words the failures for the user. Reading goes from SpecToRead to OpenTable, and OpenInput joins
 * the two. Writing goes through SaveResult, which asks SpecToWrite for the format and ends with
 * the warnings drawn from the save report. Text options are laid over the format the data layer
 * proposes, and for delimited text only. Failures come back as false, nullptr or `ok` false, with
 * the message in `why`.
 */
#include "data_files.h"

#include "common/buffered_file.h"
#include "common/code_page.h"
#include "data/text_store.h"

namespace orva::batch {

using data::DataTable;
using data::FileSpec;
using data::TextFormat;

namespace {

// A delimiter or qualifier character given on the command line, as a code page 1252 byte.
std::optional<int> CharOption(const std::string& v) {
    if (v == "tab" || v == "\\t") return 9;
    if (v == "space") return 32;
    // A single byte is taken as it stands. Longer input is converted from UTF-8, so "§", two bytes
    // there, becomes the one byte 167.
    std::string b = v.size() == 1 ? v : common::Utf8ToCp1252(v);
    // A "?" that was not typed as one counts as a character the code page lacks, and is refused
    // rather than used as a delimiter.
    if (b.size() != 1 || (b == "?" && v != "?")) return std::nullopt;
    // Going through unsigned char keeps bytes above 127 positive: 0xA7 gives 167, not -89 where
    // char is signed.
    return static_cast<unsigned char>(b[0]);
}

// Matches the exact lower-case names. The message is left to the callers, because the same names
// serve both --charset and --to-charset.
std::optional<int> CharSetOption(const std::string& v) {
    if (v == "ansi") return data::kCharSetAnsi;
    if (v == "pc8") return data::kCharSetPc8;
    if (v == "utf8") return data::kCharSetUtf8;
    return std::nullopt;
}

}  // namespace

std::vector<std::string_view> With(std::vector<std::string_view> base,
                                   const std::vector<std::string_view>& more) {
    // `base` is a copy, so the shared option lists stay unchanged when a command adds its own.
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

bool CharSetArg(const Args& args, int& charSet, std::string& why) {
    // Zero is set first, so a missing option succeeds and leaves the value SpecToWrite takes as
    // "keep the table's format".
    charSet = 0;
    auto v = args.Value("charset");
    if (!v) return true;
    auto set = CharSetOption(*v);
    if (!set) {
        why = "--charset takes ansi, pc8 or utf8";
        return false;
    }
    charSet = *set;
    return true;
}

int CharSetOf(const DataTable& table) {
    const data::RecordStore* base = table.baseStore();
    return base && base->textFormat() ? base->textFormat()->charSet : 0;
}

// Applies --names, --no-names, --delimiter, --qualifier and --charset; false with a reason.
bool ApplyTextOptions(const Args& args, TextFormat& f, std::string& why) {
    // Options are applied in the order listed, so of --names and --no-names the later one wins. On
    // failure `f` keeps what was applied before the bad option.
    for (const auto& [name, value] : args.Options()) {
        if (name == "names") {
            f.namesFlag = 1;
        } else if (name == "no-names") {
            f.namesFlag = 0;
        } else if (name == "delimiter") {
            auto c = CharOption(value);
            if (!c || *c == 0) {
                why = "--delimiter takes one character (or tab, space)";
                return false;
            }
            f.delimiter = *c;
        } else if (name == "qualifier") {
            if (value == "none") {
                // Zero means no qualifier, which is why the clash test after the loop passes over
                // it.
                f.qualifier = 0;
                continue;
            }
            auto c = CharOption(value);
            if (!c || *c == 0) {
                why = "--qualifier takes one character or none";
                return false;
            }
            f.qualifier = *c;
        } else if (name == "charset") {
            auto set = CharSetOption(value);
            if (!set) {
                why = "--charset takes ansi, pc8 or utf8";
                return false;
            }
            f.charSet = *set;
        }
    }
    // Tested after the loop because either character may come from the starting format: with a
    // comma delimiter already set, "--qualifier ," alone makes both 44 and is refused.
    if (f.qualifier != 0 && f.qualifier == f.delimiter) {
        why = "the qualifier must differ from the delimiter";
        return false;
    }
    return true;
}

FileSpec SpecToRead(const std::string& path, const Args* args, std::string& why, bool& ok) {
    ok = true;
    FileSpec file = data::DataFileToRead(path, data::GetDataDefaults().text);
    // Other kinds have no text format to change, so the text options are not looked at and `ok`
    // stays true.
    if (file.kind != data::kTextFile) return file;
    if (args) ok = ApplyTextOptions(*args, file.format, why);
    // Told by the pass that indexes the file, which reads it anyway.
    if (ok && !(args && args->Has("charset"))) file.utf8WhenItIs = true;
    return file;
}

std::unique_ptr<DataTable> OpenTable(FileSpec& file, std::string& why,
                                     common::Progress* progress) {
    std::string reason;
    // A map or a file of no text is refused, as the desktop refuses it, not read as garbage.
    if (file.kind == data::kTextFile) reason = data::WhyNotDelimitedText(file.path);
    if (!reason.empty()) {
        why = file.path + ": " + reason;
        return nullptr;
    }
    auto t = DataTable::openFile(file, &reason, progress);
    if (!t) {
        why = file.path + ": " + reason;
        return t;
    }
    // The character set found while opening is fixed in the spec and the request to detect it
    // cleared, so the caller's spec now states how the file was read.
    if (file.utf8WhenItIs) {
        file.utf8WhenItIs = false;
        file.format.charSet = t->getTextFormat().charSet;
    }
    return t;
}

FileSpec SpecToWrite(const std::string& path, const DataTable& table, const Args* args,
                     std::string& why, bool& ok, int charSet) {
    ok = true;
    FileSpec out = data::DataFileToWrite(path, table.getTextFormat());
    if (out.kind != data::kTextFile) return out;
    // Three sources set the character set, each overriding the one before: `charSet`, then
    // --charset, then --to-charset. With "--charset pc8 --to-charset utf8" the input is read as
    // pc8 and the output written as utf8.
    if (charSet != 0) out.format.charSet = charSet;
    if (args) ok = ApplyTextOptions(*args, out.format, why);
    if (!ok || !args) return out;
    if (auto to = args->Value("to-charset")) {
        auto set = CharSetOption(*to);
        if (!set) {
            why = "--to-charset takes ansi, pc8 or utf8";
            ok = false;
            return out;
        }
        out.format.charSet = *set;
    }
    out.exactNumbers = args->Has("exact");
    return out;
}

std::unique_ptr<DataTable> OpenInput(const std::string& path, std::string& why,
                                     common::Progress* progress, const Args* args) {
    bool ok;
    FileSpec file = SpecToRead(path, args, why, ok);
    // SpecToRead sets `ok` on every path, so it needs no starting value here.
    if (!ok) return nullptr;
    if (progress) progress->setInfo("reading " + common::FileTitle(path));
    return OpenTable(file, why, progress);
}

bool SaveResult(std::unique_ptr<DataTable>& table, const std::string& path, std::string& why,
                common::Progress* progress, const Args* args, int charSet) {
    bool ok;
    // The format is taken from the table before the save, which may replace it.
    FileSpec out = SpecToWrite(path, *table, args, why, ok, charSet);
    if (!ok) return false;
    if (progress) progress->setInfo("writing " + common::FileTitle(path));
    std::string reason;
    data::SaveReport report;
    auto saved = DataTable::saveToFile(table, out, data::SaveOptions{}, &report, &reason, progress);
    if (!saved) {
        // A failure of the source is not about the output, so its reason goes out without the
        // output path in front.
        why = report.sourceFailed ? reason : path + ": " + reason;
        return false;
    }
    // From here the caller's pointer holds the table the save returned, and the former one is
    // released.
    table = std::move(saved);
    WarnSaveReport(report, path);
    return true;
}

void WarnUnrepresentable(const data::SaveReport& report, const std::string& path) {
    if (report.unrepresentable == 0) return;
    std::string text = path + ": " + data::DescribeUnrepresentable(report) + " and became '?'";
    if (report.suggestedCharSet == data::kCharSetUtf8) text += "; --charset utf8 keeps them";
    Warn(text);
}

void WarnSaveReport(const data::SaveReport& report, const std::string& path) {
    WarnUnrepresentable(report, path);
    // Independent of the characters: one save can give both warnings.
    if (report.rounded > 0)
        Warn(path + ": " + data::DescribeRounded(report) + "; --exact keeps them");
}

}  // namespace orva::batch
