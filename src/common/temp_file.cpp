/*
 * Makes temporary files in two forms: TempFile owns a file with a visible name and unlinks it when
 * destroyed, while OpenScratchFile gives a BufferedFile over a descriptor that has no name left.
 * Both draw names from one process-wide counter and create files with mode 0600. A named file is
 * registered for removal on a signal before it is created, and leaves that registry through Remove
 * or Release. NameAnonymousFile goes the other way and gives an open descriptor's content a path,
 * by a link or, failing that, a copy.
 */
#include "common/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string_view>
#include <vector>

#include "common/temp_cleanup.h"

namespace orva::common {
namespace {

// Read at each OpenScratchFile call, so a change affects only files opened later.
std::atomic<bool> g_forceNamed{false};

// <prefix><process id, 8 hex digits><4 hex digits>.TMP: the process id tells a later save
// whether the owner of a file left behind still lives (see RemoveStaleSaveFiles).
std::string NameIn(const std::string& folder, std::string_view prefix) {
    // Starts at a random value and is shared by all folders and prefixes. Only the low 16 bits
    // reach the name, so after FFFF comes 0000 and names repeat after 65536 calls.
    static std::atomic<unsigned> counter{[] {
        std::random_device rd;
        return static_cast<unsigned>(rd());
    }()};
    char name[64];
    // The precision is needed because a string_view need not end in a null; it also caps the
    // prefix at 16 characters, so the name fits the buffer.
    std::snprintf(name, sizeof name, "%.*s%08X%04X.TMP",
                  static_cast<int>(std::min<size_t>(prefix.size(), 16)), prefix.data(),
                  static_cast<unsigned>(::getpid()), counter.fetch_add(1) & 0xFFFF);
    return (folder.empty() ? std::string(".") : folder) + "/" + name;
}

}  // namespace

void ForceNamedTemporaryFiles(bool force) { g_forceNamed = force; }
bool NamedTemporaryFilesForced() { return g_forceNamed; }

std::string TempFolder() {
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    return ec ? std::string("/tmp") : dir.string();
}

// Only picks a name and creates nothing, so the name is not reserved. After 100 taken names the
// last one is returned unchecked.
std::string UniqueTempName(const std::string& folder, std::string_view prefix) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = NameIn(folder, prefix);
        struct stat st {};
        // lstat does not follow links, so a dangling symbolic link counts as taken.
        if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return path;
    }
    return NameIn(folder, prefix);
}

// Reads back the process id that NameIn wrote, or -1 when the name has another form. With prefix
// "RYX", "RYX000004D2001F.TMP" has 3 + 12 + 4 characters and gives 0x4D2 = 1234; the last four
// digits are only checked to be upper-case hex.
long TempNameOwner(std::string_view name, std::string_view prefix) {
    constexpr std::string_view kEnd = ".TMP";
    if (name.size() != prefix.size() + 12 + kEnd.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - kEnd.size()) != kEnd)
        return -1;
    long pid = 0;
    for (size_t i = 0; i < 12; ++i) {
        const char c = name[prefix.size() + i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return -1;
        if (i < 8) pid = pid * 16 + digit;
    }
    return pid;
}

std::optional<TempFile> TempFile::Create(std::string_view prefix) {
    return CreateIn(TempFolder(), prefix);
}

std::optional<TempFile> TempFile::CreateIn(const std::string& folder, std::string_view prefix) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = NameIn(folder, prefix);
        // Registered before it exists, so no moment passes in which a signal would leave it.
        int token = RegisterTempPath(path);
        // O_EXCL makes the check and the creation one step; only a name collision is retried.
        int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return TempFile(path, token);
        }
        // Saved first, since later calls may change errno.
        int err = errno;
        UnregisterTempPath(token);
        if (err != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)), token_(other.token_) {
    // The source is emptied explicitly so that its destructor neither unlinks the file nor frees
    // the slot.
    other.path_.clear();
    other.token_ = -1;
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        Remove();
        path_ = std::move(other.path_);
        token_ = other.token_;
        other.path_.clear();
        other.token_ = -1;
    }
    return *this;
}

TempFile::~TempFile() { Remove(); }

// Hands the file to the caller: it stays on disk, and neither the destructor nor a signal removes
// it any more.
std::string TempFile::Release() {
    UnregisterTempPath(token_);
    token_ = -1;
    std::string p = std::move(path_);
    path_.clear();
    return p;
}

void TempFile::Remove() {
    // Unlinks before giving up the slot, so a signal in between still finds the path. A second
    // call does nothing.
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
    UnregisterTempPath(token_);
    token_ = -1;
}

namespace {

// Copies the whole content of `from` into the new file `to`.
bool CopyInto(int from, const std::string& to) {
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) return false;
    std::vector<char> buf(1 << 20);
    off_t at = 0;
    bool ok = true;
    for (;;) {
        // pread takes its own offset, so the copy starts at byte 0 and leaves the descriptor's
        // position alone.
        ssize_t n = ::pread(from, buf.data(), buf.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // A write may take only part of the block; the loop continues from the first unwritten
        // byte.
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += w;
        }
        if (!ok) break;
        at += n;
    }
    while (ok && ::fsync(out) != 0)
        if (errno != EINTR) ok = false;
    // close comes first in the expression so that it runs even after a failure.
    ok = ::close(out) == 0 && ok;
    if (!ok) ::unlink(to.c_str());
    return ok;
}

}  // namespace

// Never replaces an existing path. After a link, fd and path are the same file; after a copy,
// later writes through fd do not reach path.
bool NameAnonymousFile(int fd, const std::string& path) {
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, proc, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) return false;
    // No /proc, no links on this file system, or an unlinked (not O_TMPFILE) file: a copy.
    int token = RegisterTempPath(path);
    bool ok = CopyInto(fd, path);
    UnregisterTempPath(token);
    return ok;
}

std::unique_ptr<BufferedFile> OpenScratchFile(std::string_view prefix, std::size_t bufferSize,
                                              const std::string& folder) {
    std::string where = folder.empty() ? TempFolder() : folder;
    if (!g_forceNamed) {
        int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) return BufferedFile::Adopt(fd, NameIn(where, prefix), true, bufferSize);
        // EOPNOTSUPP, EISDIR or EINVAL: this file system cannot; a named file it is.
    }
    auto temp = TempFile::CreateIn(where, prefix);
    if (!temp) return nullptr;
    int fd = ::open(temp->Path().c_str(), O_RDWR | O_CLOEXEC);
    // Copied before Remove clears the path; from here on it is only a label.
    std::string shown = temp->Path();
    temp->Remove();  // unlinked at once: the open descriptor keeps the file alive
    if (fd < 0) return nullptr;
    return BufferedFile::Adopt(fd, shown, true, bufferSize);
}

}  // namespace orva::common
