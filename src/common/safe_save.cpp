#include "common/safe_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace orva::common {

std::optional<SafeSave> SafeSave::Begin(const std::string& target, std::string_view prefix) {
    std::filesystem::path p(target);
    std::string folder = p.has_parent_path() ? p.parent_path().string() : std::string(".");
    auto temp = TempFile::CreateIn(folder, prefix);
    if (!temp) return std::nullopt;
    auto file = BufferedFile::Open(temp->Path(), BufferedFile::kReadWrite | BufferedFile::kCreate);
    if (!file) return std::nullopt;
    return SafeSave(target, std::move(*temp), std::move(file));
}

bool SafeSave::Commit() {
    if (!file_) return false;
    bool ok = file_->Flush();
    if (ok) {
        int fd = ::open(temp_.Path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ok = ::fsync(fd) == 0;
            ::close(fd);
        }
    }
    ok = file_->Close() && ok;
    file_.reset();
    if (!ok) {
        temp_.Remove();
        return false;
    }
    // A new file gets the usual permissions rather than the private ones of a temporary file.
    std::error_code ec;
    auto perms = std::filesystem::exists(target_, ec)
                     ? std::filesystem::status(target_, ec).permissions()
                     : (std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                        std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    std::filesystem::permissions(temp_.Path(), perms, ec);
    if (!RenameFile(temp_.Path(), target_)) {
        temp_.Remove();
        return false;
    }
    temp_.Release();
    return true;
}

void SafeSave::Abandon() {
    if (file_) {
        file_->CloseAndDelete();
        file_.reset();
    }
    temp_.Remove();
}

}  // namespace orva::common
