#pragma once
// The body shared by the fuzz targets of orva-batch's own readers (the draw script, the point
// file of project, the text of paste): the command runs in this process as the program runs
// it, in a folder of its own that is emptied after every input and removed at the end. What
// the commands print goes nowhere; their messages stay on standard error.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch_command.h"

namespace orva::fuzz {

// The folder, made the working folder on the first call: the names the inputs give (never a
// path: see NamesAPath) are files in it.
inline const std::filesystem::path& BatchFolder() {
    // Never destroyed, so the handler that removes it at the end still has it.
    static const std::filesystem::path* folder = [] {
        auto* d = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            ("fuzz_batch_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*d);
        if (::chdir(d->c_str()) != 0 || !std::freopen("/dev/null", "w", stdout)) std::abort();
        // The program's settings are the folder's, not the user's.
        ::setenv("ORVA_INI", (*d / "orva.ini").c_str(), 1);
        std::atexit([] { std::filesystem::remove_all(BatchFolder()); });
        return d;
    }();
    return *folder;
}

// True when the bytes could name a file outside the folder: such an input is not run.
inline bool NamesAPath(std::string_view bytes) { return bytes.find('/') != std::string_view::npos; }

inline void WriteFile(const std::string& name, std::string_view bytes) {
    std::ofstream(BatchFolder() / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Removes every file of the folder but those named in `keep`.
inline void EmptyFolder(const std::vector<std::string>& keep) {
    for (const auto& e : std::filesystem::directory_iterator(BatchFolder())) {
        bool kept = e.path().filename() == "orva.ini";
        for (const auto& k : keep) kept = kept || e.path().filename() == k;
        if (!kept) std::filesystem::remove_all(e.path());
    }
}

// Runs the command as main() does: each command of the name in turn until one takes it.
inline int RunCommand(const std::string& name, const std::vector<std::string>& words) {
    BatchFolder();
    for (const auto& c : batch::Commands()) {
        if (name != c.name) continue;
        int rc = c.run(words);
        if (rc != batch::kNotMine) return rc;
    }
    return batch::kExitFailed;
}

// The words of a line, split at blanks.
inline std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        if (j > i) words.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

}  // namespace orva::fuzz
