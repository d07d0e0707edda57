/*
 * Takes an exclusive flock on a file for the length of an edit and records the file's identity,
 * size and modification time. Acquire opens the path, polls for the lock until a deadline, then
 * compares the descriptor with the path and starts again if they differ. A FileLock may come back
 * with descriptor -1, which guards nothing yet still counts as success, so callers that need a
 * real lock must ask HoldsFile. The descriptor has one owner at a time; moving hands it over and
 * Release closes it.
 */
#include "common/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/temp_cleanup.h"

namespace orva::common {
namespace {

FileStamp StampOf(const struct stat& st) {
    FileStamp s;
    s.exists = true;
    s.device = static_cast<uint64_t>(st.st_dev);
    s.inode = static_cast<uint64_t>(st.st_ino);
    s.size = static_cast<int64_t>(st.st_size);
    // Seconds and nanoseconds join in one integer: 2 s and 5 ns give 2000000005, so two saves
    // within one second can still differ.
    s.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

}  // namespace

FileStamp FileStamp::Of(const std::string& path) {
    struct stat st {};
    // Every stat failure, not just a missing file, gives the empty stamp.
    if (::stat(path.c_str(), &st) != 0) return FileStamp{};
    return StampOf(st);
}

bool ChangedOnDisk(const FileStamp& was, const std::string& path) {
    // Two empty stamps are equal, so a file absent both times is unchanged, while one that has
    // appeared or vanished since counts as changed.
    return !(FileStamp::Of(path) == was);
}

std::string BeingChangedMessage(const std::string& path) {
    return path + " is being changed by another program";
}

std::chrono::milliseconds FileLock::DefaultWait() {
    if (const char* v = std::getenv("ORVA_LOCK_WAIT_MS")) {
        char* end = nullptr;
        long ms = std::strtol(v, &end, 10);
        // The whole text must be a number from 0 to one hour: "250" gives 250 ms, while "250ms",
        // "" and "-1" fall through to the 5 seconds.
        if (end != v && *end == '\0' && ms >= 0 && ms <= 3600000)
            return std::chrono::milliseconds(ms);
    }
    return std::chrono::milliseconds(5000);
}

std::optional<FileLock> FileLock::Acquire(const std::string& path, std::string* error,
                                          Status* status) {
    return Acquire(path, DefaultWait(), error, status);
}

std::optional<FileLock> FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait,
                                          std::string* error, Status* status) {
    auto answer = [&](Status st, std::string why) -> std::optional<FileLock> {
        if (status) *status = st;
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // Set once, so reopening a replaced file does not start the wait afresh.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // O_NONBLOCK keeps the open from hanging on a FIFO; O_CLOEXEC keeps an executed program
        // from inheriting the descriptor and with it the lock.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENOENT) {
                if (status) *status = Status::kLocked;
                return FileLock(path, -1, FileStamp{});
            }
            // Not ours to read: the operation itself will say why it cannot go on.
            if (errno == EACCES) {
                if (status) *status = Status::kLocked;
                return FileLock(path, -1, FileStamp::Of(path));
            }
            return answer(Status::kFailed, path + " cannot be locked: " + std::strerror(errno));
        }
        bool locked = false;
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                locked = true;
                break;
            }
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                // Saved first, since close may overwrite errno.
                int err = errno;
                ::close(fd);
                // A file system without locks cannot guard; the edit goes on as before.
                if (err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS) {
                    if (status) *status = Status::kLocked;
                    return FileLock(path, -1, FileStamp::Of(path));
                }
                return answer(Status::kFailed, path + " cannot be locked: " + std::strerror(err));
            }
            // A program asked to stop waits no longer.
            if (std::chrono::steady_clock::now() >= deadline || InterruptRequested()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!locked) {
            ::close(fd);
            return answer(Status::kBusy, BeingChangedMessage(path));
        }
        // The holder may have replaced the file before letting go: lock what the name leads to.
        struct stat held {}, now {};
        // If the lock was won on inode 10 but the name now leads to inode 11, the loop opens the
        // path again. A name that has vanished is accepted.
        if (::fstat(fd, &held) == 0 &&
            (::stat(path.c_str(), &now) != 0 ||
             (held.st_dev == now.st_dev && held.st_ino == now.st_ino))) {
            if (status) *status = Status::kLocked;
            return FileLock(path, fd, StampOf(held));
        }
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline)
            return answer(Status::kBusy, BeingChangedMessage(path));
    }
}

FileLock::FileLock(FileLock&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), stamp_(other.stamp_) {
    // Without this both objects would close the same descriptor.
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        // Drops the lock held so far, whose descriptor would otherwise leak.
        Release();
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        stamp_ = other.stamp_;
        other.fd_ = -1;
    }
    return *this;
}

FileLock::~FileLock() { Release(); }

void FileLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing the last descriptor of the open file lets go of the flock
        // Makes a second Release, or the destructor after it, do nothing.
        fd_ = -1;
    }
}

}  // namespace orva::common
