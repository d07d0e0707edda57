#pragma once
// The one file class every reader and writer goes through: positioned reads and writes,
// line reading with the program's CR/LF rules, all served from one large buffer.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orva::common {

class BufferedFile {
public:
    // Open modes: the access bits, two sharing bits (accepted, advisory only here),
    // search and create. Any other bit makes Open fail.
    enum Mode : unsigned {
        kRead = 0x0000,
        kWrite = 0x0001,
        kReadWrite = 0x0002,
        kShareDenyWrite = 0x0020,
        kShareDenyRead = 0x0010,
        kSearch = 0x0400,
        kCreate = 0x1000,
    };
    static constexpr std::size_t kDefaultBufferSize = 256 * 1024;

    // Opens (and with kCreate creates or truncates) the file; nullptr on failure.
    static std::unique_ptr<BufferedFile> Open(const std::string& path, unsigned mode,
                                              std::size_t bufferSize = kDefaultBufferSize);
    // Takes over an open read-write descriptor. `path` is the name shown for the file; when
    // `anonymous`, no file of that name exists (it was never linked or is already unlinked),
    // so CloseAndDelete only closes. nullptr (and the descriptor closed) on failure.
    static std::unique_ptr<BufferedFile> Adopt(int fd, std::string path, bool anonymous,
                                               std::size_t bufferSize = kDefaultBufferSize);
    ~BufferedFile();
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    // Flushes and closes; answers the flush result. The object stays valid but closed.
    bool Close();
    // Deletes the file without flushing; answers whether the deletion succeeded.
    bool CloseAndDelete();

    // origin 0 = start, 1 = current, 2 = end. New position, or -1.
    int64_t Seek(int64_t offset, int origin);
    // Bytes delivered (fewer at end of file), or -1.
    int64_t Read(void* destination, int64_t count);
    // Bytes accepted, or -1.
    int64_t Write(const void* source, int64_t count);
    // Copies characters up to and including a line feed, at most max - 1 of them, then a NUL.
    // Carriage returns and line feeds are stored as NULs and counted. Answers the characters
    // stored (0 at end of file), or -1.
    int64_t ReadLine(char* destination, int64_t max);
    // The same rule into a string that holds the line without its CR and LF characters.
    // Answers the characters consumed as ReadLine does (0 at end of file), or -1.
    int64_t ReadLine(std::string& line, int64_t max);
    // Writes the text and CR LF; answers the bytes written, or -1.
    int64_t WriteLine(std::string_view text);
    bool Flush();
    // Flushes and asks the system to put the file's content on the disk (fsync).
    bool Sync();
    // Starts writing what the system holds of the file to the disk and returns at once, so a
    // later Sync has less to wait for; nothing where the system offers no such start.
    void StartWriteback();
    // A second handle on the same file with its own position and buffer (the two must not
    // buffer writes to the same bytes at once); nullptr on failure.
    std::unique_ptr<BufferedFile> Duplicate(std::size_t bufferSize = kDefaultBufferSize);

    // The system's reason (errno) for the last write, flush or sync that failed; 0 when none.
    int WriteError() const { return writeError_; }
    int64_t Position() const { return position_; }
    // The file's current size, pending writes included; -1 on error.
    int64_t Size();
    const std::string& Path() const { return path_; }
    // The file name without its folders.
    std::string Title() const;
    bool IsOpen() const { return fd_ >= 0; }
    // True when no name in any folder leads to the file (an unlinked or O_TMPFILE file).
    bool IsAnonymous() const { return anonymous_; }
    // The descriptor (for the safe-save path); -1 when closed.
    int Descriptor() const { return fd_; }

private:
    BufferedFile(int fd, std::string path, std::size_t bufferSize);
    bool FlushWrite();
    // Writes the bytes changed in the read window, then forgets the window.
    bool DropWindow();
    int64_t FillRead();

    int fd_ = -1;
    std::string path_;
    bool anonymous_ = false;
    std::unique_ptr<char[]> buffer_;
    std::size_t bufferSize_;
    int64_t position_ = 0;   // logical position seen by the caller
    int64_t readFill_ = 0;   // bytes in the buffer from the last physical read
    int64_t readUsed_ = 0;   // of those, bytes handed out
    int64_t writeFill_ = 0;  // bytes in the buffer not yet written
    // Within the read window: the bytes changed by writes, not yet in the file (none when
    // dirtyTo_ <= dirtyFrom_). The window and the write buffer are never both in use.
    int64_t dirtyFrom_ = 0, dirtyTo_ = 0;
    int writeError_ = 0;
};

// The text after the last "." that follows the last path separator, or an empty view.
std::string_view FindExtension(std::string_view path);
// The file name without its folders.
std::string FileTitle(std::string_view path);
// Why a write failed, for messages: "the disk is full (<folder>)", "the disk quota is used up
// (<folder>)", … or "the file cannot be written". `path` names the file written (for an
// anonymous file, a name in its folder).
std::string WriteFailure(int error, const std::string& path);
std::string WriteFailure(const BufferedFile& file);
bool RenameFile(const std::string& from, const std::string& to);
// Puts a folder's entries (a rename into it, a new name) on the disk; true on success.
bool SyncFolder(const std::string& folder);
// The folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path);
// Removes leading and trailing blanks and non-printable characters (controls, DEL, C1 controls
// and the no-break space) from UTF-8 text.
void TrimText(std::string& text);

}  // namespace orva::common
