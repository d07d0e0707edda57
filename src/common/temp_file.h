#pragma once
// Unique temporary files, created exclusively in the system's temporary folder and removed by
// their owner.

#include <optional>
#include <string>
#include <string_view>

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
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// The folder temporary files go to.
std::string TempFolder();

}  // namespace orva::common
