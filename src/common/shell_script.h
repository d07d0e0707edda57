#pragma once
// A document's standing changes as a POSIX shell script of orva-batch commands: the files it
// reads and writes as variables at the top, so that it runs again on other data, the setup
// files it needs written beside it, and a comment naming the desktop step of each line.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/change_log.h"

namespace orva::common {

// The word as the shell reads it back unchanged: as it is when it holds only characters the
// shell takes literally, else in single quotes.
std::string ShellQuote(std::string_view word);

// A number as a script word that reads back as the same double.
std::string ScriptNumber(double v);

struct ShellScript {
    std::string text;
    // Files to write beside the script: name (no folder) and contents.
    std::vector<std::pair<std::string, std::string>> sideFiles;
};

// The script for changes. sideBase names the files beside it (sideBase-1.o3c, …) and the
// working document (sideBase.work.EXT, removed when the script ends); documentExtension is
// the working document's extension ("o3m"), documentVariable the shell variable that names it.
ShellScript WriteBatchScript(const std::vector<const RecordedChange*>& changes,
                             std::string_view sideBase, std::string_view documentExtension,
                             std::string_view documentVariable = "MAP");

// Writes the script of changes to path (executable) and its side files beside it, the
// working document named after it; false when a file cannot be written.
bool ExportBatchScript(const std::vector<const RecordedChange*>& changes, const std::string& path,
                       std::string_view documentExtension, std::string_view documentVariable);

}  // namespace orva::common
