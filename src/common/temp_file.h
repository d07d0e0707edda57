#pragma once
// Temporary files. Work files that no other program needs to find are anonymous: created with
// O_TMPFILE (or unlinked the moment they are open where the file system refuses that), so no
// way of ending the process can leave them behind. Named ones are created exclusively, removed
// by their owner, and removed on SIGINT, SIGTERM and SIGHUP too (see temp_cleanup.h).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/buffered_file.h"

namespace orva::common {

class TempFile {
public:
    // Creates an empty file named <prefix><unique>.TMP; nullopt when that fails.
    static std::optional<TempFile> Create(std::string_view prefix);
    // Creates the file in the given folder instead (used for saving beside a target).
    static std::optional<TempFile> CreateIn(const std::string& folder, std::string_view prefix);

    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    const std::string& Path() const { return path_; }
    // Gives up ownership: the file is kept (for example after renaming it into place).
    std::string Release();
    // Deletes the file now.
    void Remove();

private:
    TempFile(std::string path, int token) : path_(std::move(path)), token_(token) {}
    std::string path_;
    int token_ = -1;  // its registration for removal on a signal
};

// An anonymous read-write work file in the temporary folder (`folder` when given). Its Path()
// is a name of the usual form <prefix><unique>.TMP for messages, but no such file exists:
// the file vanishes when the handle is closed or the process ends in any way.
std::unique_ptr<BufferedFile> OpenScratchFile(std::string_view prefix,
                                              std::size_t bufferSize = BufferedFile::kDefaultBufferSize,
                                              const std::string& folder = {});

// Gives an anonymous file (OpenScratchFile, an O_TMPFILE descriptor) the name `path`, which
// must not exist: linked in where the system allows, else a copy of its content, synced, is
// made there. False when neither can be done.
bool NameAnonymousFile(int fd, const std::string& path);

// A file name <folder>/<prefix><unique>.TMP that did not exist when asked. The unique part
// begins with the id of the process that asked.
std::string UniqueTempName(const std::string& folder, std::string_view prefix);
// The process id in a file name (no folder) of that form with that prefix; -1 for another name.
long TempNameOwner(std::string_view name, std::string_view prefix);

// The folder temporary files go to.
std::string TempFolder();

// Tests: behave as on a file system that refuses O_TMPFILE (named files are used then).
void ForceNamedTemporaryFiles(bool force);
bool NamedTemporaryFilesForced();

}  // namespace orva::common
