#include "common/safe_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/temp_cleanup.h"

namespace orva::common {
namespace {

// A signal can interrupt fsync, so EINTR tries again; any other error is final.
bool SyncDescriptor(int fd) {
    while (::fsync(fd) != 0)
        if (errno != EINTR) return false;
    return true;
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

bool Refuse(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

// Why no file can be made in `folder`.
std::string FolderProblem(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT) return "the folder " + folder + " does not exist";
        return "the folder " + folder + " cannot be reached: " + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return "the folder " + folder + " is read-only";
    return "no temporary file can be made in " + folder;
}

}  // namespace

void RemoveStaleSaveFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        long pid = -1;
        for (std::string_view prefix : {"DS", "ORVA"})
            if (pid < 0) pid = TempNameOwner(name, prefix);
        // A live process (or one that is not ours to signal) may still be saving.
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        const std::string path = folder + "/" + std::string(name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue;
        struct stat held {}, named {};
        // The lock tells for certain: a save holds its file's lock while it runs.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

bool MayReplace(const std::string& target, std::string* why) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            const std::string folder = FolderOf(target);
            struct stat fs {};
            if (::stat(folder.c_str(), &fs) != 0 || !S_ISDIR(fs.st_mode))
                return Refuse(why, FolderProblem(folder));
            return true;
        }
        return Refuse(why, target + " cannot be reached: " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode))
        return Refuse(why, target + " is " + KindOf(st.st_mode) +
                               ", not a regular file: a save replaces only regular files");
    // No write permission, or none for anyone (which even the superuser respects).
    if ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return Refuse(why, target + " is read-only");
    if (st.st_nlink > 1)
        return Refuse(why, target + " has " + std::to_string(st.st_nlink) +
                               " hard links: replacing it would split them, so it is not saved");
    return true;
}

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
    // Saving over a symbolic link replaces the file it leads to, not the link.
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = ::realpath(target.c_str(), nullptr);
        if (!real) return fail(target + " leads to no file");
        s.target_ = real;
        std::free(real);
    }
    std::string why;
    if (!MayReplace(s.target_, &why)) return fail(why);
    s.folder_ = FolderOf(s.target_);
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
        if (!s.named_) return fail(FolderProblem(s.folder_));
        s.tempName_ = s.named_->Path();
        s.fd_ = ::open(s.tempName_.c_str(), O_RDWR | O_CLOEXEC);
        if (s.fd_ < 0) return fail("the temporary file " + s.tempName_ + " cannot be opened");
    }
    // Held until the save ends: tells RemoveStaleSaveFiles that the file, once it has a name,
    // is still in use.
    while (::flock(s.fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
    s.file_ = s.OpenAnother();
    if (!s.file_) return fail("the temporary file " + s.tempName_ + " cannot be opened");
    RemoveStaleSaveFiles(s.folder_);
    return std::optional<SafeSave>(std::move(s));
}

SafeSave::SafeSave(SafeSave&& o) noexcept
    : target_(std::move(o.target_)), folder_(std::move(o.folder_)), prefix_(std::move(o.prefix_)),
      fd_(o.fd_), anonymous_(o.anonymous_), tempName_(std::move(o.tempName_)),
      named_(std::move(o.named_)), file_(std::move(o.file_)) {
    // Ownership of the descriptor moves too; otherwise the destructor of `o` would close it under
    // the new owner.
    o.fd_ = -1;
}

SafeSave& SafeSave::operator=(SafeSave&& o) noexcept {
    if (this != &o) {
        // The save this object held so far is discarded before its members are overwritten, or its
        // descriptor would leak.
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
    // Duplicated descriptors share one kernel file offset, so a handle's own position cannot come
    // from the descriptor.
    int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    // The handle never unlinks: the save's own file is removed by Abandon or renamed by Commit.
    return BufferedFile::Adopt(fd, tempName_, true, bufferSize);
}

// Gives the anonymous file a name in the target's folder; `linked` is that name.
bool SafeSave::LinkIn(std::string& linked, std::string& why) {
    // Only a name already taken (EEXIST) is worth another try with a new name; other errors would
    // just repeat.
    for (int attempt = 0; attempt < 20; ++attempt) {
        linked = UniqueTempName(folder_, prefix_);
        if (NameAnonymousFile(fd_, linked)) return true;
        if (errno != EEXIST) break;
    }
    why = "the new file cannot be put into " + folder_;
    return false;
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
    if (file_ && file_->IsOpen() && !file_->Flush()) return fail(WriteFailure(*file_));
    if (!SyncDescriptor(fd_)) {
        const int err = errno;
        return fail(err == ENOSPC || err == EDQUOT ? WriteFailure(err, tempName_)
                                                   : "the file cannot be written to the disk");
    }
    // A program asked to stop writes nothing, however far its work got.
    if (InterruptRequested()) return fail("cancelled");
    // The target may have changed since Begin.
    if (!MayReplace(target_, &why)) return fail(why);
    // The replacement keeps the target's owner, group and permissions (the owner first: a
    // change of owner clears the set-id bits); a new file gets the usual permissions rather
    // than the private ones of a temporary file.
    struct stat st {};
    const bool existed = ::stat(target_.c_str(), &st) == 0;
    if (existed && ::fchown(fd_, st.st_uid, st.st_gid) != 0) {
        // Only the superuser gives a file away; the group may still be one of ours.
        [[maybe_unused]] int ignored = ::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
    }
    ::fchmod(fd_, existed ? (st.st_mode & 07777) : 0644);

    std::string linked;
    int token = -1;
    if (anonymous_) {
        if (!LinkIn(linked, why)) return fail(why);
        token = RegisterTempPath(linked);
    } else {
        linked = tempName_;
    }
    // The file becomes the target: its lock must not hold back the target's next edit (its
    // process id, alive, still guards the name until the rename).
    ::flock(fd_, LOCK_UN);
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

// Closing the last descriptor frees an anonymous file, while a named one has to be removed.
// Calling this again, or after a Commit, finds fd_ at -1 and named_ empty.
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
