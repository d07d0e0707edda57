#pragma once
// How the data commands of orva-batch name their files: the kind by extension or content,
// the text format options, opening with a reason, and the safe save of a result.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "batch_command.h"
#include "common/progress.h"
#include "data/data_table.h"

namespace orva::batch {

bool ExtensionIs(const std::string& path, std::string_view ext);
// .MFD, .CSV or .TXT.
bool IsDataPath(const std::string& path);
// Applies --names, --no-names, --delimiter, --qualifier and --charset; false with a reason.
bool ApplyTextOptions(const Args& args, data::TextFormat& f, std::string& why);
// How a file is opened: MFD by its content or extension, delimited text otherwise, starting
// from the stored text format with comma and double quote for .CSV. With `args`, their text
// options apply (ok false with the reason in `why` for bad ones).
data::FileSpec SpecToRead(const std::string& path, const Args* args, std::string& why, bool& ok);
// How a table is written to `path`: MFD for .MFD, otherwise delimited text in the table's
// format (comma and double quote for .CSV), with the text options of `args` when given.
data::FileSpec SpecToWrite(const std::string& path, const data::DataTable& table, const Args* args,
                           std::string& why, bool& ok);
// The table, or nullptr with "<path>: <reason>" in `why`.
std::unique_ptr<data::DataTable> OpenTable(const data::FileSpec& file, std::string& why,
                                           common::Progress* progress = nullptr);
// Opens IN for the commands that read one data file; nullptr with the message in `why`.
std::unique_ptr<data::DataTable> OpenInput(const std::string& path, std::string& why,
                                           common::Progress* progress = nullptr);
// Saves a result table to `path` (format by extension) through a temporary file beside it,
// so the target, even the input itself, is replaced only by a complete file; characters the
// target had to write as "?" give a warning. False with the message in `why`.
bool SaveResult(std::unique_ptr<data::DataTable>& table, const std::string& path, std::string& why,
                common::Progress* progress = nullptr);
// The warning for the characters a save had to write as "?" (none when there were none).
void WarnUnrepresentable(const data::SaveReport& report, const std::string& path);

}  // namespace orva::batch
