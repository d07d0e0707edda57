/*
 * Checks buffered reads and writes, line input, path and text helpers, self-deleting temporary
 * files and replace-on-commit saving, mostly against real files on disk. The disk tests work on
 * paths owned by a TempFile, which has to stay in scope while its path is in use. Slurp and Spit
 * go around BufferedFile with plain streams, so what the class reports is compared with what the
 * file really holds. Written bytes may wait in memory until Close, so whole-file comparisons come
 * after it.
 */
#include "common/buffered_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "common/safe_save.h"
#include "common/temp_file.h"

using namespace orva::common;

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Spit(const std::string& path, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file closed before a test opens it again.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(BufferedFileTest, RefusesUnknownModeBits) {
    auto t = TempFile::Create("T");
    ASSERT_TRUE(t);
    EXPECT_EQ(BufferedFile::Open(t->Path(), 0x0004), nullptr);
    EXPECT_EQ(BufferedFile::Open(t->Path(), 0x0003), nullptr);
    EXPECT_NE(BufferedFile::Open(t->Path(), BufferedFile::kRead | BufferedFile::kShareDenyWrite), nullptr);
    EXPECT_EQ(BufferedFile::Open("/nonexistent/dir/file", BufferedFile::kRead), nullptr);
}

TEST(BufferedFileTest, WritesPastBufferAndReadsBack) {
    auto t = TempFile::Create("T");
    ASSERT_TRUE(t);
    std::string data(700, '\0');
    // Multiplying by 7 makes the byte values repeat only every 256 positions, so a read that
    // starts a few bytes off shows up.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    {
        auto f = BufferedFile::Open(t->Path(), BufferedFile::kReadWrite | BufferedFile::kCreate, 512);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->Write(data.data(), 700), 700);
        EXPECT_EQ(f->Position(), 700);
        // Only the first full buffer has reached the file so far.
        EXPECT_EQ(Slurp(t->Path()).size(), 512u);
        // Close has to write out the remaining 188 bytes (700 - 512) and report success.
        EXPECT_TRUE(f->Close());
    }
    EXPECT_EQ(Slurp(t->Path()), data);
    auto f = BufferedFile::Open(t->Path(), BufferedFile::kRead, 512);
    ASSERT_TRUE(f);
    char buf[800];
    EXPECT_EQ(f->Read(buf, 100), 100);
    EXPECT_EQ(std::memcmp(buf, data.data(), 100), 0);
    // Origin 1 counts from the caller's position, 100 - 50 = 50, however far the buffer has read
    // ahead in the file.
    EXPECT_EQ(f->Seek(-50, 1), 50);
    EXPECT_EQ(f->Read(buf, 10), 10);
    EXPECT_EQ(std::memcmp(buf, data.data() + 50, 10), 0);
    EXPECT_EQ(f->Seek(0, 2), 700);
    EXPECT_EQ(f->Read(buf, 10), 0);  // end of file is a short count
    EXPECT_EQ(f->Seek(600, 0), 600);
    EXPECT_EQ(f->Read(buf, 800), 100);
    EXPECT_EQ(std::memcmp(buf, data.data() + 600, 100), 0);
    // A target before the start is refused with -1.
    EXPECT_EQ(f->Seek(-1, 0), -1);
}

TEST(BufferedFileTest, MixedReadsWritesAndSeeksMatchAPlainCopy) {
    // Records read, changed in place and read on (as the work store does), appends, reads
    // across the buffer's end and jumps far away: every read and the file at the end are
    // what the same operations give on a plain string.
    auto t = TempFile::Create("T");
    ASSERT_TRUE(t);
    std::string model(3000, '\0');
    for (size_t i = 0; i < model.size(); ++i) model[i] = static_cast<char>('a' + i % 26);
    Spit(t->Path(), model);
    auto f = BufferedFile::Open(t->Path(), BufferedFile::kReadWrite, 512);
    ASSERT_TRUE(f);
    // The fixed seed gives the same sequence on each run, so the step number printed by a failed
    // assertion is enough to reproduce it.
    std::mt19937 rng(7);
    int64_t pos = 0;
    char buf[700], bytes[700];
    for (int step = 0; step < 4000; ++step) {
        const int what = int(rng() % 10);
        if (what < 3) {  // seek near (within a record or two) or far
            // A near jump lands between pos - 40 and pos + 39. The clamp keeps pos within 0 to the
            // model's size, which the substr and replace calls below rely on; the size itself is
            // allowed, so writes can append.
            int64_t to = what == 0 ? int64_t(rng() % (model.size() + 1)) : pos - 40 + int64_t(rng() % 80);
            to = std::clamp<int64_t>(to, 0, int64_t(model.size()));
            ASSERT_EQ(f->Seek(to, 0), to) << step;
            pos = to;
        } else if (what < 6) {
            // Most reads are under 40 bytes and stay near the buffered data; case 5 goes up to
            // 599, more than the 512-byte buffer holds.
            const int64_t n = what == 5 ? int64_t(rng() % 600) : int64_t(rng() % 40);
            const int64_t want = std::min<int64_t>(n, int64_t(model.size()) - pos);
            ASSERT_EQ(f->Read(buf, n), want) << step;
            ASSERT_EQ(std::string(buf, size_t(want)), model.substr(size_t(pos), size_t(want))) << step;
            pos += want;
        } else {
            const int64_t n = what == 9 ? int64_t(rng() % 600) : int64_t(rng() % 40);
            for (int64_t i = 0; i < n; ++i) bytes[i] = static_cast<char>('A' + rng() % 26);
            ASSERT_EQ(f->Write(bytes, n), n) << step;
            // A write may start inside the file and run past its end: at 2990 of 3000, 30 bytes
            // overwrite 10 and add 20, giving 3020.
            if (pos + n > int64_t(model.size())) model.resize(size_t(pos + n));
            model.replace(size_t(pos), size_t(n), bytes, size_t(n));
            pos += n;
        }
        ASSERT_EQ(f->Position(), pos) << step;
        if (step % 500 == 0) {
            ASSERT_EQ(f->Size(), int64_t(model.size())) << step;
        }
    }
    EXPECT_GT(model.size(), 3000u);  // the file grew at its end too
    ASSERT_TRUE(f->Close());
    EXPECT_EQ(Slurp(t->Path()), model);
}

TEST(BufferedFileTest, ReadLineStoresLineEndsAsNuls) {
    auto t = TempFile::Create("T");
    ASSERT_TRUE(t);
    Spit(t->Path(), "ab\r\ncd\nlast");
    auto f = BufferedFile::Open(t->Path(), BufferedFile::kRead);
    ASSERT_TRUE(f);
    char buf[10];
    EXPECT_EQ(f->ReadLine(buf, 10), 4);
    // Compares five bytes because a string comparison would stop at the first NUL: the CR and the
    // LF each become one, and the terminator follows. The count of 4 includes both line-end bytes.
    EXPECT_EQ(std::memcmp(buf, "ab\0\0\0", 5), 0);
    EXPECT_EQ(f->ReadLine(buf, 10), 3);
    EXPECT_STREQ(buf, "cd");
    EXPECT_EQ(f->ReadLine(buf, 3), 2);  // max - 1 characters, then the rest
    EXPECT_STREQ(buf, "la");
    // Room for the terminator alone reads nothing and consumes nothing, so "st" is still there for
    // the next call. The 0 looks the same as end of file.
    EXPECT_EQ(f->ReadLine(buf, 1), 0);
    EXPECT_EQ(f->ReadLine(buf, 10), 2);
    EXPECT_STREQ(buf, "st");
    EXPECT_EQ(f->ReadLine(buf, 10), 0);
}

TEST(BufferedFileTest, StringReadLineAcrossBufferRefills) {
    auto t = TempFile::Create("T");
    ASSERT_TRUE(t);
    std::string longLine(1500, 'x');
    Spit(t->Path(), longLine + "\r\n\n" + "tail");
    auto f = BufferedFile::Open(t->Path(), BufferedFile::kRead, 512);
    ASSERT_TRUE(f);
    std::string line;
    // The line spans three 512-byte fills. The count includes the CR and LF (1500 + 2) although
    // the string leaves them out.
    EXPECT_EQ(f->ReadLine(line, 4096), 1502);
    EXPECT_EQ(line, longLine);
    // An empty line still counts its line end, so only a count of 0 means end of file; an empty
    // string does not.
    EXPECT_EQ(f->ReadLine(line, 4096), 1);
    EXPECT_EQ(line, "");
    EXPECT_EQ(f->ReadLine(line, 4096), 4);
    EXPECT_EQ(line, "tail");
    EXPECT_EQ(f->ReadLine(line, 4096), 0);
}

TEST(BufferedFileTest, WriteLineThenReadWithoutReopening) {
    auto t = TempFile::Create("T");
    ASSERT_TRUE(t);
    auto f = BufferedFile::Open(t->Path(), BufferedFile::kReadWrite | BufferedFile::kCreate);
    ASSERT_TRUE(f);
    // Five characters plus a two-byte line end.
    EXPECT_EQ(f->WriteLine("hello"), 7);
    EXPECT_EQ(f->Seek(0, 0), 0);
    std::string line;
    EXPECT_EQ(f->ReadLine(line, 100), 7);
    EXPECT_EQ(line, "hello");
    EXPECT_EQ(f->Size(), 7);
}

// Only a dot after the last separator starts an extension, so "/a.dir/noext" has none, and the
// last of several dots wins. Both slash and backslash separate.
TEST(BufferedFileTest, PathHelpers) {
    struct Case {
        const char* path;
        const char* ext;
        const char* title;
    } cases[] = {
        {"/a/b/map.O3M", "O3M", "map.O3M"},
        {"C:\\maps\\world.bmp", "bmp", "world.bmp"},
        {"/a.dir/noext", "", "noext"},
        {"plain", "", "plain"},
        {"two.dots.csv", "csv", "two.dots.csv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindExtension(c.path), c.ext) << c.path;
        EXPECT_EQ(FileTitle(c.path), c.title) << c.path;
    }
}

// Trimming has to work on whole characters: the pair C2 A0 is a blank to remove, while a byte such
// as 0x81 inside a letter must stay. The split literals keep the "d" from being read as another
// hex digit of the escape before it.
TEST(TrimTextTest, RemovesBlanksAndControlsButKeepsUtf8) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  abc  ", "abc"},
        {"\t\x01x y\r\n", "x y"},
        {"\xC2\xA0no-break\xC2\xA0", "no-break"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xC5\x81\xC3\xB3" "d\xC5\xBA"},  // continuation bytes 0x81 kept
        {"   ", ""},
        {"", ""},
    };
    for (auto& c : cases) {
        std::string s = c.in;
        TrimText(s);
        EXPECT_EQ(s, c.out);
    }
}

TEST(TempFileTest, UniqueAndRemovedByOwner) {
    std::string path;
    {
        auto a = TempFile::Create("RYX");
        auto b = TempFile::Create("RYX");
        ASSERT_TRUE(a && b);
        EXPECT_NE(a->Path(), b->Path());
        EXPECT_NE(FileTitle(a->Path()).find("RYX"), std::string::npos);
        // Copied out because the path is needed after its owner is gone.
        path = a->Path();
        EXPECT_TRUE(std::ifstream(path).good());
    }
    EXPECT_FALSE(std::ifstream(path).good());
}

TEST(SafeSaveTest, AbandonedSaveKeepsTheOldFile) {
    auto t = TempFile::Create("T");
    ASSERT_TRUE(t);
    Spit(t->Path(), "old");
    {
        auto s = SafeSave::Begin(t->Path());
        ASSERT_TRUE(s);
        s->File().Write("new content", 11);
    }  // dropped without Commit
    EXPECT_EQ(Slurp(t->Path()), "old");
    auto s = SafeSave::Begin(t->Path());
    ASSERT_TRUE(s);
    s->File().Write("new", 3);
    // Taken before Commit, so the test can check afterwards that nothing is left under the
    // temporary name.
    std::string temp = s->TempPath();
    EXPECT_TRUE(s->Commit());
    EXPECT_EQ(Slurp(t->Path()), "new");
    EXPECT_FALSE(std::ifstream(temp).good());
}
