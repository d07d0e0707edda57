#pragma once
// Guards against lost updates when two programs change one file: an advisory lock held for
// the whole read-modify-write, and a stamp that tells whether a file was changed on disk
// since a document read it.
//
// The lock is an exclusive flock on the file itself (no lock files are left about). Saves
// replace a file by renaming a new one over it, so a program that waited for the lock checks,
// once it has it, that the name still leads to the file it locked, and locks the new file
// otherwise. Only programs that take the lock are held back: it is advisory.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace orva::common {

// A file's identity and last change at one moment.
struct FileStamp {
    bool exists = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;  // modification time in nanoseconds since the epoch
    // The stamp of the file the path leads to now (exists false when there is none).
    static FileStamp Of(const std::string& path);
    bool operator==(const FileStamp&) const = default;
};

// True when the path no longer leads to the file, or the content, the stamp describes.
bool ChangedOnDisk(const FileStamp& was, const std::string& path);

class FileLock {
public:
    enum class Status {
        kLocked,  // the lock is held (or there was no file to lock)
        kBusy,    // another program held the lock for the whole wait
        kFailed,  // the system refused the lock
    };

    // Takes the exclusive lock of the file at `path`, waiting up to `wait` while another
    // program holds it. A missing file (a save to a new name) needs no lock: the answer is a
    // lock that holds nothing. nullopt when busy or refused, with the reason in `error` (for
    // kBusy the text of BeingChangedMessage).
    static std::optional<FileLock> Acquire(const std::string& path, std::chrono::milliseconds wait,
                                           std::string* error = nullptr,
                                           Status* status = nullptr);
    // The same with the usual wait.
    static std::optional<FileLock> Acquire(const std::string& path, std::string* error = nullptr,
                                           Status* status = nullptr);
    // The usual wait: 5 seconds; the environment variable ORVA_LOCK_WAIT_MS sets another.
    static std::chrono::milliseconds DefaultWait();

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    const std::string& Path() const { return path_; }
    // True when a file is locked (false for a lock on a file that did not exist).
    bool HoldsFile() const { return fd_ >= 0; }
    // The stamp of the locked file as it was when locked.
    const FileStamp& Stamp() const { return stamp_; }
    // Lets go of the lock now (also done by the destructor).
    void Release();

private:
    FileLock(std::string path, int fd, FileStamp stamp)
        : path_(std::move(path)), fd_(fd), stamp_(stamp) {}
    std::string path_;
    int fd_ = -1;
    FileStamp stamp_;
};

// "<path> is being changed by another program"
std::string BeingChangedMessage(const std::string& path);

}  // namespace orva::common
