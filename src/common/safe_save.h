#pragma once
// Saving that never destroys the only good copy: the new content goes to a temporary file
// beside the target, which replaces the target only once it is complete and flushed.

#include <memory>
#include <optional>
#include <string>

#include "common/buffered_file.h"
#include "common/temp_file.h"

namespace orva::common {

class SafeSave {
public:
    // Starts a save of `target`; nullopt when no temporary file can be made beside it.
    static std::optional<SafeSave> Begin(const std::string& target, std::string_view prefix = "ORVA");

    SafeSave(SafeSave&&) noexcept = default;
    SafeSave& operator=(SafeSave&&) noexcept = default;

    BufferedFile& File() { return *file_; }
    const std::string& TempPath() const { return temp_.Path(); }
    // Flushes, syncs and renames the temporary file over the target.
    bool Commit();
    // Discards the new content; the target is untouched (also done by the destructor).
    void Abandon();

private:
    SafeSave(std::string target, TempFile temp, std::unique_ptr<BufferedFile> file)
        : target_(std::move(target)), temp_(std::move(temp)), file_(std::move(file)) {}
    std::string target_;
    TempFile temp_;
    std::unique_ptr<BufferedFile> file_;
};

}  // namespace orva::common
