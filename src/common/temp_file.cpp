#include "common/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

namespace orva::common {

std::string TempFolder() {
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    return ec ? std::string("/tmp") : dir.string();
}

std::optional<TempFile> TempFile::Create(std::string_view prefix) {
    return CreateIn(TempFolder(), prefix);
}

std::optional<TempFile> TempFile::CreateIn(const std::string& folder, std::string_view prefix) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    std::mt19937_64 rng((static_cast<uint64_t>(rd()) << 32) ^ rd() ^
                        static_cast<uint64_t>(::getpid()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "%.*s%08llX%04X.TMP", static_cast<int>(prefix.size()),
                      prefix.data(), static_cast<unsigned long long>(rng() & 0xFFFFFFFFull),
                      counter.fetch_add(1) & 0xFFFF);
        std::string path = (folder.empty() ? std::string(".") : folder) + "/" + name;
        int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return TempFile(path);
        }
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

TempFile::TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        Remove();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

TempFile::~TempFile() { Remove(); }

std::string TempFile::Release() {
    std::string p = std::move(path_);
    path_.clear();
    return p;
}

void TempFile::Remove() {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
}

}  // namespace orva::common
