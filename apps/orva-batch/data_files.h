#pragma once
// How the data commands of orva-batch name their files: the kind by extension or content,
// the text format options, opening with a reason, and the safe save of a result.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch_command.h"
#include "common/progress.h"
#include "data/data_file_kind.h"
#include "data/data_table.h"

namespace orva::batch {

// Applies --names, --no-names, --delimiter, --qualifier and --charset; false with a reason.
bool ApplyTextOptions(const Args& args, data::TextFormat& f, std::string& why);
// The options of the commands that read delimited text: --charset names the character set of
// the files read (and of the output, which keeps the input's).
inline const std::vector<std::string_view> kReadOptions = {"charset"};
// And of those that write it: --to-charset names the output's, --exact writes numbers in
// full precision.
inline const std::vector<std::string_view> kWriteOptions = {"charset", "to-charset"};
inline const std::vector<std::string_view> kWriteFlags = {"exact"};
// `base` with the options given for the command added.
std::vector<std::string_view> With(std::vector<std::string_view> base,
                                   const std::vector<std::string_view>& more);
// How a file is opened: MFD by its content or extension, delimited text otherwise, starting
// from the stored text format with comma and double quote for .CSV. With `args`, their text
// options apply (ok false with the reason in `why` for bad ones). Without --charset a file
// whose bytes are UTF-8 beyond ASCII is read as UTF-8.
data::FileSpec SpecToRead(const std::string& path, const Args* args, std::string& why, bool& ok);
// How a table is written to `path`: MFD for .MFD, otherwise delimited text in the table's
// format (comma and double quote for .CSV) or, given, in the character set `charSet`, with
// the text options of `args` (and --to-charset, --exact) when given.
data::FileSpec SpecToWrite(const std::string& path, const data::DataTable& table, const Args* args,
                           std::string& why, bool& ok, int charSet = 0);
// The character set --charset names (0 when it is not given); false with the reason for a
// name it does not know.
bool CharSetArg(const Args& args, int& charSet, std::string& why);
// The character set of the delimited text a table reads from; 0 for other tables.
int CharSetOf(const data::DataTable& table);
// The table, or nullptr with "<path>: <reason>" in `why`. A text file read as UTF-8 by what
// its bytes are has that character set in `file` afterwards.
std::unique_ptr<data::DataTable> OpenTable(data::FileSpec& file, std::string& why,
                                           common::Progress* progress = nullptr);
// Opens IN for the commands that read one data file; nullptr with the message in `why`.
std::unique_ptr<data::DataTable> OpenInput(const std::string& path, std::string& why,
                                           common::Progress* progress = nullptr,
                                           const Args* args = nullptr);
// Saves a result table to `path` (format by extension) through a temporary file beside it,
// so the target, even the input itself, is replaced only by a complete file; characters the
// target had to write as "?" and numbers written rounded give warnings. A text file is
// written in `charSet` (the input's) when it is given. False with the message in `why`.
bool SaveResult(std::unique_ptr<data::DataTable>& table, const std::string& path, std::string& why,
                common::Progress* progress = nullptr, const Args* args = nullptr,
                int charSet = 0);
// The warning for the characters a save had to write as "?" (none when there were none).
void WarnUnrepresentable(const data::SaveReport& report, const std::string& path);
// The warnings for what a save could not keep: the characters it had to write as "?" and the
// numbers it wrote rounded (none when there were none).
void WarnSaveReport(const data::SaveReport& report, const std::string& path);

}  // namespace orva::batch
