/*
 * Checks an INI parser and writer on text in memory, then on files, and last the settings
 * functions that keep their values in such a file. The first tests parse a string, change it
 * through Set, DeleteKey or DeleteSection, and compare Serialize byte for byte, so text that a
 * change did not touch must come back as it was. The settings tests work on state kept behind free
 * functions: each selects its file and section before it reads or writes, then compares the bytes
 * on disk. Environment variables that steer the choice of file are restored when a test ends.
 */
#include "common/ini_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/settings.h"
#include "common/temp_file.h"
#include "support/temp_folder.h"

using namespace orva::common;
namespace fs = std::filesystem;
using orva::test::ReadAll;
using orva::test::WriteAll;
using TempDir = orva::test::TempDir;

namespace {

// Sets an environment variable for one test and puts the old value back.
struct ScopedEnv {
    std::string name;
    // Without a value the variable was unset before, which is not the same as set to an empty
    // string; the destructor needs the difference to choose between setenv and unsetenv.
    std::optional<std::string> old;
    ScopedEnv(const char* n, const char* value) : name(n) {
        // The old text is copied before the change, since setenv and unsetenv may invalidate the
        // pointer that getenv returned.
        if (const char* v = std::getenv(n)) old = v;
        // A null value unsets the variable for the length of the test.
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~ScopedEnv() {
        if (old)
            setenv(name.c_str(), old->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// The tests both look up names in this text and compare it byte for byte, so a line changed here
// must also be changed in the expected texts below. The padding, the mixed case and the repeated
// names each back an expectation.
const char* kHandWritten =
    "; written by hand\r\n"
    "stray=before any section\r\n"
    "[ App ]\r\n"
    "  Name   =   Hello World  \r\n"
    "NoEquals line\r\n"
    "; comment=not a key\r\n"
    "=no key\r\n"
    "Empty=\r\n"
    "Twice=first\r\n"
    "twice=second\r\n"
    "\r\n"
    "[Other]\r\n"
    "A=1\r\n"
    "[app]\r\n"
    "Extra=2\r\n"
    "[Other]\r\n"
    "A=dup\r\n";

}  // namespace

TEST(IniFileTest, NamesCompareWithoutCase) {
    IniFile ini;
    ini.Parse("[App]\nWindowPosition=1,2,3,4,5\n");
    EXPECT_EQ(ini.Get("APP", "windowposition"), "1,2,3,4,5");
    EXPECT_TRUE(ini.Set("app", "WINDOWPOSITION", "9"));
    // Set found the existing key despite the other case; had it not, a second line would stand
    // here.
    EXPECT_EQ(ini.Serialize(), "[App]\nWindowPosition=9\n");  // the spelling in the file stays
    EXPECT_EQ(ini.Get("App", "WindowPosition"), "9");
    // Both names are one character short: a prefix is not a match.
    EXPECT_FALSE(ini.Get("App", "WindowPositio"));
    EXPECT_FALSE(ini.Get("Ap", "WindowPosition"));
}

TEST(IniFileTest, ReadsAHandWrittenFile) {
    IniFile ini;
    ini.Parse(kHandWritten);
    EXPECT_EQ(ini.Get("App", "Name"), "Hello World");
    // An empty value still counts as found, whereas an absent key gives a result that tests false.
    EXPECT_EQ(ini.Get("App", "Empty"), "");
    EXPECT_EQ(ini.Get("App", "Twice"), "first");
    EXPECT_EQ(ini.Get("Other", "A"), "1");
    // Neither comments, lines without "=", keys before any section nor the contents of a
    // repeated section are read.
    for (const char* key : {"NoEquals line", "; comment", "", "stray", "Extra"})
        EXPECT_FALSE(ini.Get("App", key)) << key;
    // Names come without the padding of "[ App ]", in file order, and a repeated section is listed
    // once.
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"App", "Other"}));
    EXPECT_EQ(ini.Keys("app"), (std::vector<std::string>{"Name", "Empty", "Twice"}));
    EXPECT_TRUE(ini.Keys("missing").empty());
}

TEST(IniFileTest, RewriteKeepsEverythingElse) {
    IniFile ini;
    ini.Parse(kHandWritten);
    EXPECT_EQ(ini.Serialize(), kHandWritten);
    ASSERT_TRUE(ini.Set("App", "Added", "x"));
    ASSERT_TRUE(ini.Set("App", "Name", "changed"));
    ASSERT_TRUE(ini.Set("New", "K", "v"));
    // The changed line loses its padding while the untouched "[ App ]" keeps it. A new key goes
    // after the last line of its section but before the blank line that closes it, and a new
    // section goes to the end behind a blank line of its own.
    EXPECT_EQ(ini.Serialize(),
              "; written by hand\r\n"
              "stray=before any section\r\n"
              "[ App ]\r\n"
              "Name=changed\r\n"
              "NoEquals line\r\n"
              "; comment=not a key\r\n"
              "=no key\r\n"
              "Empty=\r\n"
              "Twice=first\r\n"
              "twice=second\r\n"
              "Added=x\r\n"
              "\r\n"
              "[Other]\r\n"
              "A=1\r\n"
              "[app]\r\n"
              "Extra=2\r\n"
              "[Other]\r\n"
              "A=dup\r\n"
              "\r\n"
              "[New]\r\n"
              "K=v\r\n");
}

TEST(IniFileTest, LineEndsOfAnyKind) {
    IniFile ini;
    // One text mixes a lone CR, CRLF and LF, and its last line has no end at all.
    ini.Parse("[S]\rA=1\r\nB=2\nC=3");
    EXPECT_EQ(ini.Get("S", "A"), "1");
    EXPECT_EQ(ini.Get("S", "B"), "2");
    EXPECT_EQ(ini.Get("S", "C"), "3");
    // Parse replaces the earlier content. The three bytes of the UTF-8 byte order mark must be
    // skipped, or "[S]" would not start its line, and yet be written back.
    ini.Parse("\xEF\xBB\xBF[S]\nA=1\n");
    EXPECT_EQ(ini.Get("S", "A"), "1");
    ini.Set("S", "B", "2");
    // The added line takes the LF that the text uses; the fresh object below has no line to follow
    // and writes CRLF.
    EXPECT_EQ(ini.Serialize(), "\xEF\xBB\xBF[S]\nA=1\nB=2\n");
    IniFile fresh;
    fresh.Set("S", "A", "1");
    EXPECT_EQ(fresh.Serialize(), "[S]\r\nA=1\r\n");
}

TEST(IniFileTest, DeletesKeysAndSections) {
    IniFile ini;
    ini.Parse(kHandWritten);
    // Both copies of a repeated key go, so the second cannot take the first one's place.
    EXPECT_TRUE(ini.DeleteKey("APP", "twice"));
    EXPECT_FALSE(ini.Get("App", "Twice"));
    EXPECT_FALSE(ini.DeleteKey("App", "Twice"));
    EXPECT_FALSE(ini.DeleteKey("Missing", "Name"));
    EXPECT_EQ(ini.Get("App", "Name"), "Hello World");

    EXPECT_TRUE(ini.DeleteSection("other"));
    EXPECT_FALSE(ini.HasSection("Other"));  // the repeated one went too
    EXPECT_FALSE(ini.DeleteSection("Other"));
    EXPECT_TRUE(ini.DeleteSection("App"));
    EXPECT_TRUE(ini.Sections().empty());
    // Lines before the first header belong to no section, so deleting every section leaves them.
    EXPECT_EQ(ini.Serialize(), "; written by hand\r\nstray=before any section\r\n");
}

TEST(IniFileTest, RefusesWritesThatWouldNotReadBack) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"App", "a=b", "v"},  {"App", "", "v"},   {"", "k", "v"},
        {"A]", "k", "v"},     {"App", ";k", "v"}, {"App", "[k", "v"},
        {"App", "k\nx", "v"}, {"A\rB", "k", "v"}, {"App", "k", "a\nb"},
    };
    // Written out, these would read back as something else: "a=b" with value "v" gives the line
    // a=b=v, whose key is a. A refused Set must not leave a new section behind either, hence the
    // check for Empty.
    for (const Case& c : cases) {
        IniFile ini;
        EXPECT_FALSE(ini.Set(c.section, c.key, c.value)) << c.section << "/" << c.key;
        EXPECT_TRUE(ini.Empty());
    }
    IniFile ini;
    // Outer blanks are dropped as they would be on reading, and the value may hold "=" and ";"
    // because only the first "=" divides the line.
    EXPECT_TRUE(ini.Set(" App ", " k ", " a=b;c "));
    EXPECT_EQ(ini.Get("App", "k"), "a=b;c");
}

TEST(IniFileTest, LoadsAndSavesFiles) {
    TempDir dir;
    std::string path = dir.path + "/x.ini";
    IniFile ini;
    EXPECT_EQ(ini.Load(path), IniFile::LoadResult::kMissing);
    // A folder exists but is no readable file, so the answer is an error and not kMissing.
    EXPECT_EQ(ini.Load(dir.path), IniFile::LoadResult::kError);
    WriteAll(path, kHandWritten);
    ASSERT_EQ(ini.Load(path), IniFile::LoadResult::kOk);
    ini.Set("App", "Name", "saved");
    ASSERT_TRUE(ini.Save(path));
    IniFile back;
    ASSERT_EQ(back.Load(path), IniFile::LoadResult::kOk);
    EXPECT_EQ(back.Serialize(), ini.Serialize());

    // Saving through a link updates the file it points to.
    std::string link = dir.path + "/link.ini";
    fs::create_symlink(path, link);
    back.Set("App", "Name", "through link");
    ASSERT_TRUE(back.Save(link));
    EXPECT_TRUE(fs::is_symlink(link));
    ASSERT_EQ(ini.Load(path), IniFile::LoadResult::kOk);
    EXPECT_EQ(ini.Get("App", "Name"), "through link");

    // One byte over the limit. The object still holds the content of the load before, and the
    // failed load must clear it.
    WriteAll(path, std::string(IniFile::kMaxFileSize + 1, 'x'));
    EXPECT_EQ(ini.Load(path), IniFile::LoadResult::kTooLarge);
    EXPECT_TRUE(ini.Empty());
}

TEST(IniFileTest, OverlongLinesAreKeptButNotRead) {
    // With "K=" in front the line is two characters over the limit; the short line after it must
    // still be read.
    std::string text = "[S]\nK=" + std::string(IniFile::kMaxLineLength, 'v') + "\nL=1\n";
    IniFile ini;
    ini.Parse(text);
    EXPECT_FALSE(ini.Get("S", "K"));
    EXPECT_EQ(ini.Get("S", "L"), "1");
    EXPECT_EQ(ini.Serialize(), text);
}

TEST(SettingsFileTest, EnvironmentNamesTheFile) {
    TempDir dir;
    std::string path = dir.path + "/mine.ini";
    ScopedEnv env("ORVA_INI", path.c_str());
    ASSERT_TRUE(SelectSettingsFile());
    EXPECT_EQ(CurrentSettingsFile(), path);
    ASSERT_TRUE(SelectSettingsFile("orva.ini"));  // the program's own name follows it too
    EXPECT_EQ(CurrentSettingsFile(), path);
    ASSERT_TRUE(SelectSettingsSection("App"));
    ASSERT_TRUE(WriteSetting("Key", "%d-%s", 5, "x"));
    EXPECT_EQ(ReadAll(path), "[App]\r\nKey=5-x\r\n");
    EXPECT_EQ(ReadSetting("KEY"), "5-x");

    // Another program (or the user) edits the file: the next read sees it.
    WriteAll(path, "[App]\nKey=edited by hand\n[Keep]\nA=1\n");
    EXPECT_EQ(ReadSetting("key"), "edited by hand");
    EXPECT_EQ(SettingKeys(), std::vector<std::string>{"Key"});
    ASSERT_TRUE(DeleteSetting("Key"));
    EXPECT_EQ(ReadSetting("Key"), "");
    // Deleting the last key leaves its section header in place, and the LF line ends of the edited
    // file stay.
    EXPECT_EQ(ReadAll(path), "[App]\n[Keep]\nA=1\n");
    ASSERT_TRUE(DeleteSettingsSection("APP"));
    EXPECT_EQ(ReadAll(path), "[Keep]\nA=1\n");
}

TEST(SettingsFileTest, DefaultLocationIsMadeWhenFirstWritten) {
    TempDir dir;
    ScopedEnv env("ORVA_INI", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.path.c_str());
    std::string expected = dir.path + "/orva/ORVA.INI";
    EXPECT_EQ(DefaultSettingsFile(), expected);
    ASSERT_TRUE(SelectSettingsFile());
    EXPECT_EQ(CurrentSettingsFile(), expected);
    ASSERT_TRUE(SelectSettingsSection("App"));
    EXPECT_EQ(ReadSetting("Anything"), "");
    // Selecting and reading create nothing; the folder appears with the first write.
    EXPECT_FALSE(fs::exists(dir.path + "/orva"));
    ASSERT_TRUE(WriteSetting("ShowStatusBar", "YES"));
    EXPECT_EQ(ReadAll(expected), "[App]\r\nShowStatusBar=YES\r\n");

    ScopedEnv home("HOME", dir.path.c_str());
    // A relative path is passed over in favour of HOME. This guard saves the value set by the xdg
    // guard above; as locals are destroyed in reverse order, the original value is put back last.
    ScopedEnv noXdg("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(DefaultSettingsFile(), dir.path + "/.config/orva/ORVA.INI");
}

TEST(SettingsFileTest, NeverOverwritesAFileItCouldNotRead) {
    TempDir dir;
    std::string path = dir.path + "/big.ini";
    // The first two lines take 10 bytes, so the file is 10 over the limit. K does stand in it, yet
    // reads as empty.
    std::string big = "[App]\nK=1\n" + std::string(IniFile::kMaxFileSize, ';');
    WriteAll(path, big);
    ASSERT_TRUE(SelectSettingsFile(path));
    ASSERT_TRUE(SelectSettingsSection("App"));
    EXPECT_EQ(ReadSetting("K"), "");
    EXPECT_FALSE(WriteSetting("K", "2"));
    EXPECT_FALSE(DeleteSettingsSection("App"));
    EXPECT_EQ(ReadAll(path), big);
}
