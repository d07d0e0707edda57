/*
 * Turns a path into a description of the data file behind it, then opens or saves a table with
 * that description. Reading recognises MFD by content or extension and treats the rest as
 * delimited text based on the loaded data defaults, so those must be loaded first. Writing goes by
 * extension alone and starts from the text format of the table being saved. In both directions
 * command-line options, when given, are laid over that format last. Failures come back as false or
 * null with the reason in a string owned by the caller.
 */
#include "data_files.h"

#include "common/buffered_file.h"
#include "common/code_page.h"
#include "data/mfd_store.h"

namespace orva::batch {

using data::DataTable;
using data::FileSpec;
using data::TextFormat;

namespace {

// A delimiter or qualifier character given on the command line, as a code page 1252 byte.
std::optional<int> CharOption(const std::string& v) {
    // Accepts the word tab or a backslash followed by t, since a real tab or blank is awkward to
    // type in a shell.
    if (v == "tab" || v == "\\t") return 9;
    if (v == "space") return 32;
    // A single byte is taken as it stands; anything longer is converted first. The section sign,
    // two bytes in UTF-8, becomes the one byte 167.
    std::string b = v.size() == 1 ? v : common::Utf8ToCp1252(v);
    // A question mark can also be the result of a character the code page lacks, so it counts only
    // when it was what the user typed.
    if (b.size() != 1 || (b == "?" && v != "?")) return std::nullopt;
    // The cast keeps bytes above 127 positive where char is signed: 167 would otherwise turn into
    // -89.
    return static_cast<unsigned char>(b[0]);
}

}  // namespace

bool ExtensionIs(const std::string& path, std::string_view ext) {
    return data::SameName(common::FindExtension(path), ext);
}

// The commands use this to refuse an OUT with any other ending before they read their input.
bool IsDataPath(const std::string& path) {
    return ExtensionIs(path, "mfd") || ExtensionIs(path, "csv") || ExtensionIs(path, "txt");
}

// Applies --names, --no-names, --delimiter, --qualifier and --charset; false with a reason.
bool ApplyTextOptions(const Args& args, TextFormat& f, std::string& why) {
    // Options are applied in turn, so a later one overrides an earlier one, and names that do not
    // concern text files are passed over. On false, f may already hold some of the changes.
    for (const auto& [name, value] : args.Options()) {
        if (name == "names") {
            f.namesFlag = 1;
        } else if (name == "no-names") {
            f.namesFlag = 0;
        } else if (name == "delimiter") {
            auto c = CharOption(value);
            // Zero is refused as a character because a qualifier of 0 means that there is none.
            if (!c || *c == 0) {
                why = "--delimiter takes one character (or tab, space)";
                return false;
            }
            f.delimiter = *c;
        } else if (name == "qualifier") {
            if (value == "none") {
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
            if (value == "ansi")
                f.charSet = data::kCharSetAnsi;
            else if (value == "pc8")
                f.charSet = data::kCharSetPc8;
            else if (value == "utf8")
                f.charSet = data::kCharSetUtf8;
            else {
                why = "--charset takes ansi, pc8 or utf8";
                return false;
            }
        }
    }
    // Checked after the loop because either side may come from an option or from the format passed
    // in. With the .CSV qualifier 34, giving a double quote as the delimiter is caught here, while
    // "none" passes with any delimiter.
    if (f.qualifier != 0 && f.qualifier == f.delimiter) {
        why = "the qualifier must differ from the delimiter";
        return false;
    }
    return true;
}

// How a file is opened: MFD by its content, delimited text otherwise, starting from the
// stored text format with comma and double quote for .CSV.
FileSpec SpecToRead(const std::string& path, const Args* args, std::string& why, bool& ok) {
    ok = true;
    FileSpec file;
    file.path = path;
    // MFD content is recognised under any file name. The extension is accepted too, so a damaged
    // .mfd file is opened as MFD and not read as text.
    if (data::IsMfdFile(path) || ExtensionIs(path, "mfd")) {
        file.kind = data::kMfdFile;
        return file;
    }
    file.kind = data::kTextFile;
    file.format = data::GetDataDefaults().text;
    if (ExtensionIs(path, "csv")) {
        // Set before the options are applied, so that --delimiter and --qualifier can still
        // override them.
        file.format.delimiter = 44;
        file.format.qualifier = 34;
    }
    if (args) ok = ApplyTextOptions(*args, file.format, why);
    return file;
}

std::unique_ptr<DataTable> OpenTable(const FileSpec& file, std::string& why,
                                     common::Progress* progress) {
    std::string reason;
    auto t = DataTable::openFile(file, &reason, progress);
    // why is written only on failure, with the path in front of the reason.
    if (!t) why = file.path + ": " + reason;
    return t;
}

// Looks only at the extension, since OUT need not exist yet. A .TXT file keeps the text format the
// table already has, so a file read with semicolons is written with semicolons.
FileSpec SpecToWrite(const std::string& path, const DataTable& table, const Args* args,
                     std::string& why, bool& ok) {
    ok = true;
    FileSpec out;
    out.path = path;
    if (ExtensionIs(path, "mfd")) {
        out.kind = data::kMfdFile;
        return out;
    }
    out.kind = data::kTextFile;
    out.format = table.getTextFormat();
    if (ExtensionIs(path, "csv")) {
        out.format.delimiter = 44;
        out.format.qualifier = 34;
    }
    if (args) ok = ApplyTextOptions(*args, out.format, why);
    return out;
}

std::unique_ptr<DataTable> OpenInput(const std::string& path, std::string& why,
                                     common::Progress* progress) {
    // Passing no Args means that ok comes back true, so only OpenTable can fail here.
    bool ok;
    FileSpec file = SpecToRead(path, nullptr, why, ok);
    if (progress) progress->setInfo("reading " + common::FileTitle(path));
    return OpenTable(file, why, progress);
}

bool SaveResult(std::unique_ptr<DataTable>& table, const std::string& path, std::string& why,
                common::Progress* progress) {
    bool ok;
    FileSpec out = SpecToWrite(path, *table, nullptr, why, ok);
    if (progress) progress->setInfo("writing " + common::FileTitle(path));
    std::string reason;
    data::SaveReport report;
    // On success the caller's table is replaced by the one saveToFile returns, so pointers to the
    // old one must not be kept. On failure why gets the path and the reason.
    auto saved = DataTable::saveToFile(table, out, data::SaveOptions{}, &report, &reason, progress);
    if (!saved) {
        why = path + ": " + reason;
        return false;
    }
    table = std::move(saved);
    WarnUnrepresentable(report, path);
    return true;
}

void WarnUnrepresentable(const data::SaveReport& report, const std::string& path) {
    if (report.unrepresentable == 0) return;
    std::string text = path + ": " + data::DescribeUnrepresentable(report) + " and became '?'";
    // The hint is added only when UTF-8 is the suggested character set; otherwise the warning just
    // states what was replaced.
    if (report.suggestedCharSet == data::kCharSetUtf8) text += "; --charset utf8 keeps them";
    Warn(text);
}

}  // namespace orva::batch
