#pragma once
// The one way every save (data, maps, settings) replaces a file, so that neither a crash, a
// kill nor a power loss destroys the only good copy:
// 1. the new content goes to an anonymous file in the target's folder (O_TMPFILE), so a
//    process killed while writing leaves nothing behind; where the file system refuses that,
//    to a named "<prefix>….TMP" file that is removed on SIGINT, SIGTERM and SIGHUP (and by the
//    next save into the folder after a kill -9: see RemoveStaleSaveFiles);
// 2. Commit flushes the file and syncs it to the disk, gives it the target's permissions,
//    links it in under a temporary name and renames it over the target (atomic), then syncs
//    the folder so that the rename itself is durable.
// Readers of the old file keep reading it: the rename never touches the old content.
//
// Only a regular file (or a link to one) is replaced, and only one the process may write: a
// device, pipe or socket is refused (renaming over it would take it from every program that
// uses it), and so is a file with several hard links (a rename would split them). A replaced
// file keeps its permission bits, and its owner and group where the process may set them.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/buffered_file.h"
#include "common/temp_file.h"

namespace orva::common {

// Whether a save may replace `target` (a missing file may be made); false with the reason:
// "<target> is read-only", "<target> is a FIFO, not a regular file: …", "the folder … does
// not exist", …
bool MayReplace(const std::string& target, std::string* why);

// Removes the save files a killed program left in `folder`: named "DS….TMP" or "ORVA….TMP"
// files whose process no longer runs and that no process holds (a save holds a lock on its
// file for as long as it lives). Every save does this in its target's folder.
void RemoveStaleSaveFiles(const std::string& folder);

class SafeSave {
public:
    // Starts a save of `target`; nullopt when no temporary file can be made beside it.
    static std::optional<SafeSave> Begin(const std::string& target, std::string_view prefix = "ORVA");
    // The same with the reason of a failure.
    static std::optional<SafeSave> Begin(const std::string& target, std::string_view prefix,
                                         std::string* error);

    SafeSave(SafeSave&&) noexcept;
    SafeSave& operator=(SafeSave&&) noexcept;
    ~SafeSave();

    // The new content's file. After Commit or Abandon it is closed (every call fails).
    BufferedFile& File();
    // Another handle on the new content with its own position and buffer, for writers that
    // fill two areas at once; it must be closed (or flushed) before Commit.
    std::unique_ptr<BufferedFile> OpenAnother(std::size_t bufferSize = BufferedFile::kDefaultBufferSize);
    // The temporary file's name: the named file of the fallback, or for an anonymous file the
    // name it has in messages (no file of that name exists).
    const std::string& TempPath() const { return tempName_; }
    const std::string& Target() const { return target_; }
    // True while the new content has no name in any folder.
    bool IsAnonymous() const { return anonymous_; }
    // Flushes, syncs, renames the new file over the target and syncs the folder.
    bool Commit();
    bool Commit(std::string* error);
    // Discards the new content; the target is untouched (also done by the destructor).
    void Abandon();

private:
    SafeSave() = default;
    bool LinkIn(std::string& linked, std::string& why);
    std::string target_, folder_, prefix_;
    int fd_ = -1;
    bool anonymous_ = false;
    std::string tempName_;
    std::optional<TempFile> named_;
    std::unique_ptr<BufferedFile> file_;
};

}  // namespace orva::common
