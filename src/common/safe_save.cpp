#include "common/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/temp_cleanup.h"

namespace orva::common {
namespace {

bool SyncDescriptor(int fd) {
    while (::fsync(fd) != 0)
        if (errno != EINTR) return false;
    return true;
}

// Copies the whole content of `from` into the new file `to` (used when an anonymous file
// cannot be linked into the folder).
bool CopyInto(int from, const std::string& to) {
    int out = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) return false;
    std::vector<char> buf(1 << 20);
    off_t at = 0;
    bool ok = true;
    for (;;) {
        ssize_t n = ::pread(from, buf.data(), buf.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
        at += n;
    }
    ok = ok && SyncDescriptor(out);
    return ::close(out) == 0 && ok;
}

}  // namespace

std::optional<SafeSave> SafeSave::Begin(const std::string& target, std::string_view prefix) {
    return Begin(target, prefix, nullptr);
}

std::optional<SafeSave> SafeSave::Begin(const std::string& target, std::string_view prefix,
                                        std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<SafeSave> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (target.empty()) return fail("no file name was given");
    SafeSave s;
    s.target_ = target;
    s.folder_ = FolderOf(target);
    s.prefix_ = std::string(prefix);
    if (!NamedTemporaryFilesForced()) {
        s.fd_ = ::open(s.folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (s.fd_ >= 0) {
            s.anonymous_ = true;
            s.tempName_ = UniqueTempName(s.folder_, prefix);
        }
    }
    if (s.fd_ < 0) {
        s.named_ = TempFile::CreateIn(s.folder_, prefix);
        if (!s.named_) return fail("no temporary file can be made in " + s.folder_);
        s.tempName_ = s.named_->Path();
        s.fd_ = ::open(s.tempName_.c_str(), O_RDWR | O_CLOEXEC);
        if (s.fd_ < 0) return fail("the temporary file " + s.tempName_ + " cannot be opened");
    }
    s.file_ = s.OpenAnother();
    if (!s.file_) return fail("the temporary file " + s.tempName_ + " cannot be opened");
    return std::optional<SafeSave>(std::move(s));
}

SafeSave::SafeSave(SafeSave&& o) noexcept
    : target_(std::move(o.target_)), folder_(std::move(o.folder_)), prefix_(std::move(o.prefix_)),
      fd_(o.fd_), anonymous_(o.anonymous_), tempName_(std::move(o.tempName_)),
      named_(std::move(o.named_)), file_(std::move(o.file_)) {
    o.fd_ = -1;
}

SafeSave& SafeSave::operator=(SafeSave&& o) noexcept {
    if (this != &o) {
        Abandon();
        target_ = std::move(o.target_);
        folder_ = std::move(o.folder_);
        prefix_ = std::move(o.prefix_);
        fd_ = o.fd_;
        o.fd_ = -1;
        anonymous_ = o.anonymous_;
        tempName_ = std::move(o.tempName_);
        named_ = std::move(o.named_);
        file_ = std::move(o.file_);
    }
    return *this;
}

SafeSave::~SafeSave() { Abandon(); }

BufferedFile& SafeSave::File() { return *file_; }

std::unique_ptr<BufferedFile> SafeSave::OpenAnother(std::size_t bufferSize) {
    if (fd_ < 0) return nullptr;
    int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    // The handle never unlinks: the save's own file is removed by Abandon or renamed by Commit.
    return BufferedFile::Adopt(fd, tempName_, true, bufferSize);
}

// Gives the anonymous file a name in the target's folder; `linked` is that name.
bool SafeSave::LinkIn(std::string& linked, std::string& why) {
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
    for (int attempt = 0; attempt < 20; ++attempt) {
        linked = UniqueTempName(folder_, prefix_);
        if (::linkat(AT_FDCWD, proc, AT_FDCWD, linked.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno == EEXIST) continue;
        break;
    }
    // No /proc or no links on this file system: copy into a named file instead.
    auto copy = TempFile::CreateIn(folder_, prefix_);
    if (!copy || !CopyInto(fd_, copy->Path())) {
        why = "the new file cannot be put into " + folder_;
        return false;
    }
    linked = copy->Release();
    return true;
}

bool SafeSave::Commit() { return Commit(nullptr); }

bool SafeSave::Commit(std::string* error) {
    std::string why;
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        Abandon();
        return false;
    };
    if (fd_ < 0) return fail("the save was already finished");
    if (file_ && file_->IsOpen() && !file_->Flush()) return fail("the file cannot be written");
    if (!SyncDescriptor(fd_)) return fail("the file cannot be written to the disk");
    // A new file gets the usual permissions rather than the private ones of a temporary file.
    struct stat st {};
    mode_t mode = ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    ::fchmod(fd_, mode);

    std::string linked;
    int token = -1;
    if (anonymous_) {
        if (!LinkIn(linked, why)) return fail(why);
        token = RegisterTempPath(linked);
    } else {
        linked = tempName_;
    }
    if (::rename(linked.c_str(), target_.c_str()) != 0) {
        int err = errno;
        if (anonymous_) ::unlink(linked.c_str());
        UnregisterTempPath(token);
        return fail("the file " + target_ + " cannot be replaced: " + std::strerror(err));
    }
    UnregisterTempPath(token);
    if (named_) named_->Release();
    named_.reset();
    file_->Close();
    ::close(fd_);
    fd_ = -1;
    // The rename is on the disk only once the folder is.
    if (!SyncFolder(folder_)) {
        if (error) *error = "the folder " + folder_ + " cannot be written to the disk";
        return false;
    }
    return true;
}

void SafeSave::Abandon() {
    if (file_) file_->CloseAndDelete();  // only closes: the handle is anonymous
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (named_) named_->Remove();
    named_.reset();
}

}  // namespace orva::common
