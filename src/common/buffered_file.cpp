#include "common/buffered_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orva::common {
namespace {

// The union of the bits in BufferedFile::Mode; a mode bit added there must be added here or Open
// refuses it.
constexpr unsigned kAcceptedModes = 0x0003 | 0x0010 | 0x0020 | 0x0400 | 0x1000;

// Loops because one pread may deliver less than asked. A short count therefore means end of file;
// an error gives -1 even after some bytes arrived.
int64_t PRead(int fd, char* dst, int64_t count, int64_t offset) {
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd, dst + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

bool PWrite(int fd, const char* src, int64_t count, int64_t offset) {
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::pwrite(fd, src + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;  // a write that takes nothing: the device has no room
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace

std::unique_ptr<BufferedFile> BufferedFile::Open(const std::string& path, unsigned mode,
                                                 std::size_t bufferSize) {
    // Access value 3 would be write and read-write at once, which names no access.
    if ((mode & ~kAcceptedModes) != 0 || (mode & 0x3) == 0x3 || path.empty()) return nullptr;
    int flags = O_CLOEXEC;
    switch (mode & 0x3) {
        case kWrite: flags |= O_WRONLY; break;
        case kReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
    }
    if (mode & kCreate) {
        flags |= O_CREAT | O_TRUNC;
        // Truncating through a read-only descriptor is not defined by POSIX, so a create without
        // write access opens read-write. Mode 0x1000 gives O_RDWR, O_CREAT and O_TRUNC.
        if ((mode & 0x3) == kRead) flags = (flags & ~O_ACCMODE) | O_RDWR;
    }
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    struct stat st {};
    // A folder can be opened for reading, so the open alone does not rule it out.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // With an empty buffer a refill would deliver 0 bytes and look like the end of the file.
    if (bufferSize < 512) bufferSize = 512;
    return std::unique_ptr<BufferedFile>(new BufferedFile(fd, path, bufferSize));
}

std::unique_ptr<BufferedFile> BufferedFile::Adopt(int fd, std::string path, bool anonymous,
                                                  std::size_t bufferSize) {
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    if (bufferSize < 512) bufferSize = 512;
    std::unique_ptr<BufferedFile> f(new BufferedFile(fd, std::move(path), bufferSize));
    f->anonymous_ = anonymous;
    return f;
}

// The copy starts at position 0 with an empty buffer. Bytes still pending here are not flushed, so
// the copy does not see them until Flush.
std::unique_ptr<BufferedFile> BufferedFile::Duplicate(std::size_t bufferSize) {
    if (fd_ < 0) return nullptr;
    int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    return Adopt(fd, path_, anonymous_, bufferSize);
}

void BufferedFile::StartWriteback() {
#ifdef __linux__
    // Offset 0 with length 0 means the whole file. Bytes still in buffer_ are not included, and
    // nothing waits for completion, so Sync is still needed.
    if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool BufferedFile::Sync() {
    if (!Flush()) return false;
    while (::fsync(fd_) != 0) {
        if (errno != EINTR) {
            writeError_ = errno;
            return false;
        }
    }
    return true;
}

BufferedFile::BufferedFile(int fd, std::string path, std::size_t bufferSize)
    : fd_(fd), path_(std::move(path)), buffer_(new char[bufferSize]), bufferSize_(bufferSize) {}

BufferedFile::~BufferedFile() { Close(); }

bool BufferedFile::Close() {
    if (fd_ < 0) return true;
    bool ok = DropWindow() && FlushWrite();
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    return ok;
}

bool BufferedFile::CloseAndDelete() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    writeFill_ = readFill_ = readUsed_ = 0;
    dirtyFrom_ = dirtyTo_ = 0;
    // An anonymous file goes away with its last descriptor; its shown name may belong to
    // another file (the target of a save), which must not be touched.
    if (anonymous_) return true;
    return ::unlink(path_.c_str()) == 0;
}

bool BufferedFile::FlushWrite() {
    if (writeFill_ > 0) {
        if (fd_ < 0) return false;
        bool ok = PWrite(fd_, buffer_.get(), writeFill_, position_ - writeFill_);
        writeFill_ = 0;
        if (!ok) {
            writeError_ = errno;
            return false;
        }
    }
    return true;
}

bool BufferedFile::DropWindow() {
    bool ok = true;
    if (dirtyTo_ > dirtyFrom_) {
        const int64_t windowStart = position_ - readUsed_;
        ok = fd_ >= 0 && PWrite(fd_, buffer_.get() + dirtyFrom_, dirtyTo_ - dirtyFrom_,
                                windowStart + dirtyFrom_);
        if (!ok && fd_ >= 0) writeError_ = errno;
    }
    dirtyFrom_ = dirtyTo_ = 0;
    readFill_ = readUsed_ = 0;
    return ok;
}

bool BufferedFile::Flush() {
    if (fd_ < 0) return false;
    return DropWindow() && FlushWrite();
}

int64_t BufferedFile::Size() {
    if (fd_ < 0) return -1;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    // Bytes written into the window may reach past the file's end.
    const int64_t windowEnd = dirtyTo_ > dirtyFrom_ ? position_ - readUsed_ + readFill_ : 0;
    return std::max({int64_t(st.st_size), position_, windowEnd});
}

int64_t BufferedFile::Seek(int64_t offset, int origin) {
    if (fd_ < 0) return -1;
    if (origin == 1 && offset == 0) return position_;
    int64_t target;
    if (origin == 0) {
        target = offset;
    } else if (origin == 1) {
        target = position_ + offset;
    } else if (origin == 2) {
        if (!FlushWrite() || !DropWindow()) return -1;
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return -1;
        target = st.st_size + offset;
    } else {
        return -1;
    }
    if (target < 0) return -1;
    if (readFill_ > 0) {
        int64_t windowStart = position_ - readUsed_;
        if (target >= windowStart && target <= windowStart + readFill_) {
            readUsed_ = target - windowStart;
            position_ = target;
            return position_;
        }
        if (!DropWindow()) return -1;
    }
    if (writeFill_ > 0 && target != position_) {
        if (!FlushWrite()) return -1;
    }
    position_ = target;
    return position_;
}

int64_t BufferedFile::FillRead() {
    if (!DropWindow()) return -1;
    int64_t n = PRead(fd_, buffer_.get(), static_cast<int64_t>(bufferSize_), position_);
    if (n < 0) return -1;
    readFill_ = n;
    return n;
}

int64_t BufferedFile::Read(void* destination, int64_t count) {
    if (fd_ < 0 || count < 0 || (count > 0 && destination == nullptr)) return -1;
    if (!FlushWrite()) return -1;
    char* dst = static_cast<char*>(destination);
    int64_t done = 0;
    while (done < count) {
        if (readUsed_ < readFill_) {
            int64_t n = std::min(count - done, readFill_ - readUsed_);
            std::memcpy(dst + done, buffer_.get() + readUsed_, static_cast<size_t>(n));
            readUsed_ += n;
            position_ += n;
            done += n;
            continue;
        }
        int64_t remaining = count - done;
        if (remaining >= static_cast<int64_t>(bufferSize_)) {
            if (!DropWindow()) return -1;
            int64_t n = PRead(fd_, dst + done, remaining, position_);
            if (n < 0) return -1;
            position_ += n;
            done += n;
            break;
        }
        int64_t n = FillRead();
        if (n < 0) return -1;
        if (n == 0) break;
    }
    return done;
}

int64_t BufferedFile::Write(const void* source, int64_t count) {
    if (fd_ < 0 || count < 0 || (count > 0 && source == nullptr)) return -1;
    if (count == 0) return 0;  // nothing to copy (an empty vector's data may be null)
    const char* src = static_cast<const char*>(source);
    if (readFill_ > 0) {
        // Bytes that fall within the window that was read (or just past its end, while the
        // buffer has room) are changed there and written when the window is left: a store
        // that reads a record, changes it and reads the next costs no system call a record.
        if (readUsed_ + count <= static_cast<int64_t>(bufferSize_)) {
            std::memcpy(buffer_.get() + readUsed_, src, static_cast<size_t>(count));
            if (dirtyTo_ <= dirtyFrom_) {
                dirtyFrom_ = readUsed_;
                dirtyTo_ = readUsed_ + count;
            } else {
                dirtyFrom_ = std::min(dirtyFrom_, readUsed_);
                dirtyTo_ = std::max(dirtyTo_, readUsed_ + count);
            }
            readUsed_ += count;
            position_ += count;
            readFill_ = std::max(readFill_, readUsed_);
            return count;
        }
        if (!DropWindow()) return -1;
    }
    // Fill the buffer first; what remains goes through it when small, straight to the file
    // when at least a buffer's worth.
    int64_t first = std::min(count, static_cast<int64_t>(bufferSize_) - writeFill_);
    std::memcpy(buffer_.get() + writeFill_, src, static_cast<size_t>(first));
    writeFill_ += first;
    position_ += first;
    int64_t rest = count - first;
    if (rest == 0) return count;
    if (!FlushWrite()) return -1;
    if (rest >= static_cast<int64_t>(bufferSize_)) {
        if (!PWrite(fd_, src + first, rest, position_)) {
            writeError_ = errno;
            return -1;
        }
    } else {
        std::memcpy(buffer_.get(), src + first, static_cast<size_t>(rest));
        writeFill_ = rest;
    }
    position_ += rest;
    return count;
}

int64_t BufferedFile::ReadLine(char* destination, int64_t max) {
    if (fd_ < 0 || max < 1 || destination == nullptr) return -1;
    if (!FlushWrite()) return -1;
    int64_t stored = 0;
    while (stored < max - 1) {
        if (readUsed_ >= readFill_) {
            int64_t n = FillRead();
            if (n < 0) {
                destination[stored] = '\0';
                return -1;
            }
            if (n == 0) break;
        }
        char c = buffer_[readUsed_++];
        ++position_;
        // "ab" CR LF is stored as a, b and two NULs and counts 4. A lone CR becomes a NUL but does
        // not end the line.
        destination[stored++] = (c == '\r' || c == '\n') ? '\0' : c;
        if (c == '\n') break;
    }
    destination[stored] = '\0';
    return stored;
}

int64_t BufferedFile::ReadLine(std::string& line, int64_t max) {
    line.clear();
    if (fd_ < 0 || max < 1) return -1;
    if (!FlushWrite()) return -1;
    int64_t stored = 0;
    while (stored < max - 1) {
        if (readUsed_ >= readFill_) {
            int64_t n = FillRead();
            if (n < 0) return -1;
            if (n == 0) break;
        }
        // Take a whole stretch up to the line feed at once: this is the hot path of text import.
        const char* begin = buffer_.get() + readUsed_;
        // Capped by max as well as by the window, so an overlong line is split at the same place
        // as in the other overload.
        int64_t avail = std::min(readFill_ - readUsed_, max - 1 - stored);
        const void* lf = std::memchr(begin, '\n', static_cast<size_t>(avail));
        int64_t take = lf ? static_cast<const char*>(lf) - begin + 1 : avail;
        for (int64_t i = 0; i < take; ++i) {
            char c = begin[i];
            // Dropped characters still count in the result, so an empty line answers 2 for CR LF
            // while the end of the file answers 0.
            if (c != '\r' && c != '\n') line.push_back(c);
        }
        readUsed_ += take;
        position_ += take;
        stored += take;
        if (lf) break;
    }
    return stored;
}

int64_t BufferedFile::WriteLine(std::string_view text) {
    if (Write(text.data(), static_cast<int64_t>(text.size())) < 0) return -1;
    if (Write("\r\n", 2) < 0) return -1;
    return static_cast<int64_t>(text.size()) + 2;
}

std::string BufferedFile::Title() const { return FileTitle(path_); }

std::string_view FindExtension(std::string_view path) {
    size_t sep = path.find_last_of("/\\");
    size_t start = sep == std::string_view::npos ? 0 : sep + 1;
    size_t dot = path.rfind('.');
    // A dot in a folder name does not count: "a.b/c" has no extension, while "x.tar.gz" gives
    // "gz".
    if (dot == std::string_view::npos || dot < start) return {};
    return path.substr(dot + 1);
}

std::string FileTitle(std::string_view path) {
    size_t sep = path.find_last_of("/\\");
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string WriteFailure(int error, const std::string& path) {
    const std::string folder = FolderOf(path);
    if (error == ENOSPC) return "the disk is full (" + folder + ")";
    if (error == EDQUOT) return "the disk quota is used up (" + folder + ")";
    if (error == EFBIG) return path + " would grow beyond the largest file allowed";
    if (error == EIO) return "the disk of " + folder + " failed (input/output error)";
    return "the file cannot be written";
}

std::string WriteFailure(const BufferedFile& file) { return WriteFailure(file.WriteError(), file.Path()); }

// rename replaces an existing target, and fails when the two names lie on different file systems.
bool RenameFile(const std::string& from, const std::string& to) {
    return !from.empty() && !to.empty() && std::rename(from.c_str(), to.c_str()) == 0;
}

bool SyncFolder(const std::string& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    // Some file systems cannot sync a folder at all (EINVAL): nothing more can be done there.
    bool ok = rc == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

// Splits at "/" only, unlike FileTitle, which also takes a backslash. "/map" gives "/", and "a/b"
// gives "a".
std::string FolderOf(const std::string& path) {
    size_t sep = path.find_last_of('/');
    if (sep == std::string::npos) return ".";
    if (sep == 0) return "/";
    return path.substr(0, sep);
}

namespace {
// Decodes the code point that starts at s[i]; an invalid byte stands for itself.
char32_t CodePointAt(const std::string& s, size_t i, size_t& len) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    len = 1;
    if (c < 0x80) return c;
    // The lead byte tells how many bytes follow. A stray continuation byte gives 0 and stands for
    // itself, as does a sequence cut off by the end of the text.
    int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : 0;
    if (extra == 0 || i + extra >= s.size()) return c;
    // Keeps the lead byte's payload bits. For C2 A0: C2 & 1F = 2, then 2 << 6 | 20 = A0, the
    // no-break space.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return c;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Set only once every following byte has proved valid; until then len stays 1, so the caller
    // resumes at the next byte.
    len = static_cast<size_t>(extra) + 1;
    return cp;
}

bool Printable(char32_t cp) {
    // The blank counts as not printable here so that TrimText removes it. Other Unicode spaces
    // count as printable and stay.
    if (cp < 0x20 || cp == 0x7F || cp == 0xA0 || cp == 0x20) return false;
    return !(cp >= 0x80 && cp <= 0x9F);
}
}  // namespace

void TrimText(std::string& text) {
    // Find the first and last printable code points.
    size_t first = std::string::npos, end = 0;
    for (size_t i = 0; i < text.size();) {
        size_t len;
        char32_t cp = CodePointAt(text, i, len);
        if (Printable(cp)) {
            if (first == std::string::npos) first = i;
            end = i + len;
        }
        i += len;
    }
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    // In place: a long text is not copied.
    text.erase(end);
    text.erase(0, first);
}

}  // namespace orva::common
