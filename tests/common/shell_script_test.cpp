#include "common/shell_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "common/change_log.h"
#include "common/temp_file.h"
#include "support/temp_folder.h"

using namespace orva::common;
namespace fs = std::filesystem;
using orva::test::ReadAll;
using orva::test::WriteAll;
using TempDir = orva::test::TempDir;

namespace {

// Fields not given here, such as runs and the side bytes, keep their defaults; a test that needs
// others sets them on the result before recording it.
RecordedChange Change(const std::string& step, std::vector<ScriptWord> words, long long action) {
    RecordedChange c;
    c.step = step;
    c.words = std::move(words);
    c.action = action;
    return c;
}

// Standing hands out pointers, so the names are copied and the result no longer depends on the
// log.
std::vector<std::string> Steps(const ChangeLog& log) {
    std::vector<std::string> out;
    for (const RecordedChange* c : log.Standing()) out.push_back(c->step);
    return out;
}

// Runs the script in sh with a stand-in orva-batch that writes each word it gets on a line of
// its own to calls.txt beside the script; answers sh's exit code.
int RunScript(const TempDir& dir, const ShellScript& script) {
    const std::string fake = dir.path + "/fake-batch";
    // Each call appends its words and then a line with two dashes, so calls can be told apart and
    // an empty word still shows as an empty line. The folder path is pasted between double quotes
    // here and single quotes below, so it must hold no quote, dollar sign or backtick.
    WriteAll(fake, "#!/bin/sh\nfor w in \"$@\"; do printf '%s\\n' \"$w\"; done >> \"" + dir.path +
                       "/calls.txt\"\nprintf '%s\\n' -- >> \"" + dir.path + "/calls.txt\"\n");
    ::chmod(fake.c_str(), 0755);
    const std::string file = dir.path + "/session.sh";
    WriteAll(file, script.text);
    // The script looks for its side files in its own folder, so they have to be there before it
    // runs.
    for (const auto& [name, bytes] : script.sideFiles) WriteAll(dir.path + "/" + name, bytes);
    const std::string command = "ORVA_BATCH='" + fake + "' sh '" + file + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    // system answers a wait status, not an exit code, so it has to be unpacked. The -1 covers a
    // shell ended by a signal or not started at all.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ShellQuote, PlainWordsStayAsTheyAre) {
    EXPECT_EQ(ShellQuote("plot-grid"), "plot-grid");
    EXPECT_EQ(ShellQuote("--colour"), "--colour");
    EXPECT_EQ(ShellQuote("Coast,0,0,160"), "Coast,0,0,160");
    // Unquoted, an empty word would vanish from the command line and the words after it would move
    // up by one.
    EXPECT_EQ(ShellQuote(""), "''");
    EXPECT_EQ(ShellQuote("Major Coasts"), "'Major Coasts'");
    // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
    // added, and the quoting opened again.
    EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
}

// Whatever a word holds, the command gets it back as it was: the shell expands nothing in it.
TEST(ShellScript, WordsAndFileNamesReachTheCommandUnchanged) {
    // Each word is used three ways: as an argument, inside a file name and in the step name.
    const std::vector<std::string> hostile{
        "Major Coasts", "it's", "$HOME", "`touch pwned`", "$(touch pwned)", "a\"b",
        "back\\slash", "*", "-- two  spaces", "semi;colon && echo x", "new\nline", "ü €", "'"};
    TempDir dir;
    ChangeLog log;
    long long action = 0;
    for (const std::string& word : hostile) {
        // Nothing is created at this path; what counts is that its name arrives unchanged.
        const std::string input = dir.path + "/in " + word + ".csv";
        ++action;
        // Step names become comments in the script. A raw line break in one would end the comment,
        // and the rest of the name would run as a command.
        log.Record(Change("step " + word,
                          {{ScriptWord::kText, "cmd"},
                           {ScriptWord::kText, word},
                           {ScriptWord::kInput, input},
                           {ScriptWord::kDocument, ""}},
                          action),
                   action);
    }
    const ShellScript script = WriteBatchScript(log.Standing(), "session", "o3m");
    // The stand-in batch makes no map: make the working map the unsaved session keeps.
    WriteAll(dir.path + "/session.work.o3m", "MAP");
    ASSERT_EQ(RunScript(dir, script), 0) << script.text;
    std::string expected;
    for (const std::string& word : hostile)
        expected += "cmd\n" + word + "\n" + dir.path + "/in " + word + ".csv\n" + dir.path +
                    "/session.work.o3m\n--\n";
    EXPECT_EQ(ReadAll(dir.path + "/calls.txt"), expected);
    // touch with a bare name would work in the folder sh was started from, which is that of the
    // test process, so both that folder and the script's own are checked.
    EXPECT_FALSE(fs::exists(dir.path + "/pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
    // The working document is removed when the script ends.
    EXPECT_FALSE(fs::exists(dir.path + "/session.work.o3m"));
}

TEST(ShellScript, FilesAreVariablesAtTheTopOncePerPath) {
    ChangeLog log;
    // Variable names come from the file name without extension, in capitals. The second stations
    // file has another path and so gets _2; a space becomes an underscore; and a name starting
    // with a digit gets FILE_ in front, as a shell variable cannot begin with one.
    log.Record(Change("Plot Contours", {{ScriptWord::kInput, "/data/stations.csv"},
                                        {ScriptWord::kInput, "/other/stations.txt"},
                                        {ScriptWord::kInput, "/data/2024 map.o3m"}},
                      1),
               1);
    // The path of stations.csv is the same as above, so it shares STATIONS. MAP is held for the
    // working document even though no word here refers to it, which makes map.o3m MAP_2. For .o3m
    // the whole name counts, giving _O3M.
    log.Record(Change("Save As", {{ScriptWord::kInput, "/data/stations.csv"},
                                  {ScriptWord::kOutput, "/out/map.o3m"},
                                  {ScriptWord::kOutput, "/out/.o3m"}},
                      -1),
               1);
    const std::string text = WriteBatchScript(log.Standing(), "s", "o3m").text;
    for (const char* line : {"\nSTATIONS=/data/stations.csv\n", "\nSTATIONS_2=/other/stations.txt\n",
                             "\nFILE_2024_MAP='/data/2024 map.o3m'\n", "\nMAP_2=/out/map.o3m\n",
                             "\n_O3M=/out/.o3m\n",
                             "\n\"$ORVA_BATCH\" \"$STATIONS\" \"$STATIONS_2\" \"$FILE_2024_MAP\"\n",
                             "\n# Save As\n\"$ORVA_BATCH\" \"$STATIONS\" \"$MAP_2\" \"$_O3M\"\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // The nested finds step over three line breaks, so set -e must begin the fourth line, ahead of
    // the commands it guards.
    EXPECT_EQ(text.find("set -e\n"), text.find('\n', text.find('\n', text.find('\n') + 1) + 1) + 1)
        << text;
}

TEST(ShellScript, SetupFilesAreWrittenBesideAndCopiesUseCp) {
    TempDir dir;
    ChangeLog log;
    // A kDocument word has no text of its own: the script puts its working file there. A kSideFile
    // word gives the extension, and the name is made from the script's name and a running number.
    RecordedChange contour = Change("Plot Contours", {{ScriptWord::kText, "contour"},
                                                      {ScriptWord::kDocument, ""},
                                                      {ScriptWord::kSideFile, "o3c"}},
                                    1);
    contour.sideBytes = "[Contour]\r\nField=TEMP\r\n";
    log.Record(contour, 1);
    RecordedChange save = Change("File > Save As", {{ScriptWord::kDocument, ""},
                                                    {ScriptWord::kOutput, dir.path + "/out put.o3m"}},
                                 -1);
    // kCopy turns the two words into a cp from the first to the second, without a call of the
    // batch program.
    save.runs = RecordedChange::Runs::kCopy;
    log.Record(save, 1);
    RecordedChange note =
        Change("a freehand stroke: not in the script yet", {{ScriptWord::kText, "x"}}, -1);
    // kNote leaves just the step name, as a comment; the word x appears nowhere.
    note.runs = RecordedChange::Runs::kNote;
    log.Record(note, 1);
    const ShellScript script = WriteBatchScript(log.Standing(), "my session", "o3m");
    ASSERT_EQ(script.sideFiles.size(), 1u);
    EXPECT_EQ(script.sideFiles[0].first, "my session-1.o3c");
    EXPECT_EQ(script.sideFiles[0].second, contour.sideBytes);
    // The stand-in batch makes no map, so the copy has nothing to copy: make the working map.
    WriteAll(dir.path + "/my session.work.o3m", "MAP");
    ASSERT_EQ(RunScript(dir, script), 0) << script.text;
    EXPECT_EQ(ReadAll(dir.path + "/calls.txt"),
              "contour\n" + dir.path + "/my session.work.o3m\n" + dir.path +
                  "/my session-1.o3c\n--\n");
    EXPECT_EQ(ReadAll(dir.path + "/out put.o3m"), "MAP");
    // A step the script cannot make is a comment, and runs nothing.
    const std::string last = "\n\n# a freehand stroke: not in the script yet\n";
    EXPECT_EQ(script.text.substr(script.text.size() - last.size()), last) << script.text;
}

// A data document's script: its working file has its own variable and extension, a line may
// need two files beside it, and the export writes them all and makes the script executable.
TEST(ShellScript, ExportWritesTheScriptExecutableWithEachSideFileOfALine) {
    TempDir dir;
    ChangeLog log;
    RecordedChange paste = Change("Edit > Paste", {{ScriptWord::kText, "paste"},
                                                   {ScriptWord::kDocument, ""},
                                                   {ScriptWord::kSideFile, "txt"},
                                                   {ScriptWord::kSideFile, "values"}},
                                  -1);
    paste.sideBytes = "1\t2";
    // The first kSideFile word takes sideBytes and the next one takes its bytes from here. The
    // length 6 keeps the NUL bytes, which would otherwise end the string after its first byte.
    paste.moreSideBytes = {std::string("\x01\0\0\0\x02\0", 6)};
    log.Record(paste, -1);
    // No side bytes are set for this entry, so its file is written empty. File numbers run on
    // across entries: 1 and 2 belong to the paste, 3 to this one.
    log.Record(Change("Data > Algorithm", {{ScriptWord::kText, "plix"},
                                           {ScriptWord::kSideFile, "plx"},
                                           {ScriptWord::kInput, "/data/DATA.csv"}},
                      -1),
               -1);
    const std::string path = dir.path + "/month.sh";
    // The name month, taken from the path, goes into the names of the working file and the side
    // files. DATA belongs to the document, so DATA.csv has to become DATA_2.
    ASSERT_TRUE(ExportBatchScript(log.Standing(), path, "mfd", "DATA"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    EXPECT_EQ(ReadAll(dir.path + "/month-1.txt"), "1\t2");
    EXPECT_EQ(ReadAll(dir.path + "/month-2.values"), std::string("\x01\0\0\0\x02\0", 6));
    EXPECT_EQ(ReadAll(dir.path + "/month-3.plx"), "");
    const std::string text = ReadAll(path);
    for (const char* line : {"\nDATA_2=/data/DATA.csv\n", "\nDATA=\"$HERE\"/month.work.mfd\n",
                             "\ntrap 'rm -f \"$DATA\"' EXIT\n",
                             "\n\"$ORVA_BATCH\" paste \"$DATA\" \"$HERE\"/month-1.txt \"$HERE\"/month-2.values\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // The document's variable is the name passed in, so the MAP of the other tests must not turn
    // up.
    EXPECT_EQ(text.find("MAP"), std::string::npos) << text;
    // A folder that is not there: no script.
    EXPECT_FALSE(ExportBatchScript(log.Standing(), dir.path + "/none/month.sh", "mfd", "DATA"));
}

// Another working file (the other table of a merge) has a variable of its own, the same for
// each word that names it, and goes when the script ends, as the document's does.
TEST(ShellScript, OtherWorkingFilesAreVariablesRemovedAtTheEnd) {
    TempDir dir;
    ChangeLog log;
    // A kScratch word gives the tail of a file name: with the script's name s in front,
    // other-1.mfd becomes s.other-1.mfd. The next entry repeats the word and must get the same
    // variable.
    log.Record(Change("other", {{ScriptWord::kText, "make"}, {ScriptWord::kScratch, "other-1.mfd"}},
                      -1),
               -1);
    log.Record(Change("merge", {{ScriptWord::kDocument, ""}, {ScriptWord::kScratch, "other-1.mfd"}},
                      -1),
               -1);
    const ShellScript script = WriteBatchScript(log.Standing(), "s", "mfd", "DATA");
    // Both files stand in one trap, since a second trap on EXIT would replace the first and leave
    // a file behind.
    EXPECT_NE(script.text.find("\nWORK_1=\"$HERE\"/s.other-1.mfd\ntrap 'rm -f \"$DATA\" \"$WORK_1\"' EXIT\n"),
              std::string::npos)
        << script.text;
    WriteAll(dir.path + "/s.other-1.mfd", "made");
    WriteAll(dir.path + "/s.work.mfd", "DATA");
    ASSERT_EQ(RunScript(dir, script), 0) << script.text;
    EXPECT_EQ(ReadAll(dir.path + "/calls.txt"), "make\n" + dir.path + "/s.other-1.mfd\n--\n" +
                                                   dir.path + "/s.work.mfd\n" + dir.path +
                                                   "/s.other-1.mfd\n--\n");
    EXPECT_FALSE(fs::exists(dir.path + "/s.other-1.mfd"));
}

// A session never saved keeps its result beside the script; one saved, or one of comments
// only, keeps nothing more.
TEST(ShellScript, ANeverSavedSessionKeepsItsResult) {
    // The field kept tells whether month.unsaved.o3m is expected. It is when a command has worked
    // on the document and no entry copies the document to a file of its own.
    struct Case {
        const char* name;
        bool save, note;
        bool kept;
    } cases[] = {{"never saved", false, false, true},
                 {"saved", true, false, false},
                 {"comments only", false, true, false}};
    for (const Case& c : cases) {
        TempDir dir;
        ChangeLog log;
        if (c.note) {
            RecordedChange note = Change("a step the script lacks", {}, -1);
            note.runs = RecordedChange::Runs::kNote;
            log.Record(note, -1);
        } else {
            log.Record(Change("Plot", {{ScriptWord::kText, "plot"}, {ScriptWord::kDocument, ""}}, 1), 1);
        }
        if (c.save) {
            RecordedChange save = Change("File > Save As", {{ScriptWord::kDocument, ""},
                                                            {ScriptWord::kOutput, dir.path + "/saved.o3m"}},
                                         -1);
            save.runs = RecordedChange::Runs::kCopy;
            log.Record(save, 1);
        }
        const ShellScript script = WriteBatchScript(log.Standing(), "month", "o3m");
        // The working map is put there in all three cases. The comments-only script runs no
        // command on it, yet the file must still be gone at the end, so the clean-up cannot depend
        // on a command having run.
        WriteAll(dir.path + "/month.work.o3m", "MAP");
        ASSERT_EQ(RunScript(dir, script), 0) << c.name << "\n" << script.text;
        EXPECT_EQ(fs::exists(dir.path + "/month.unsaved.o3m"), c.kept) << c.name << "\n" << script.text;
        if (c.kept) {
            EXPECT_EQ(ReadAll(dir.path + "/month.unsaved.o3m"), "MAP");
        }
        EXPECT_FALSE(fs::exists(dir.path + "/month.work.o3m")) << c.name;
    }
}

TEST(ShellScript, AFailingCommandStopsTheScript) {
    TempDir dir;
    ChangeLog log;
    log.Record(Change("first", {{ScriptWord::kText, "one"}}, 1), 1);
    // The source does not exist, so cp fails and set -e ends the script there. The word two
    // therefore never reaches calls.txt, and sh passes on a failing exit code.
    RecordedChange copy = Change("copy", {{ScriptWord::kInput, dir.path + "/missing"},
                                          {ScriptWord::kOutput, dir.path + "/copied"}},
                                 -1);
    copy.runs = RecordedChange::Runs::kCopy;
    log.Record(copy, 1);
    log.Record(Change("after", {{ScriptWord::kText, "two"}}, 2), 2);
    EXPECT_NE(RunScript(dir, WriteBatchScript(log.Standing(), "s", "o3m")), 0);
    EXPECT_EQ(ReadAll(dir.path + "/calls.txt"), "one\n--\n");
}

// One level of undo that toggles, as the map canvas keeps it: a table of action sequences and
// the changes that stand after each.
TEST(ChangeLog, UndoAndRedoLeaveWhatStands) {
    struct Op {
        // 'r' record (with its action, -1: not undoable), 'u' undo/redo of action, 'a' the
        // latest change of action renamed step (a gesture under way), 'w' it withdrawn
        char what;
        const char* step;
        // action is the change's own number; current is the latest action at that moment, recorded
        // or not, and is passed on by 'r' alone. Recording with a current other than the undone
        // action makes that undo final, while the same number leaves it open to redo.
        long long action, current;
    };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        std::vector<std::string> standing;
    };
    // Two rows show the rule. With A (1) undone, a Save recorded at current 1 leaves A pending,
    // and the next toggle puts it back in its old place before Save. When B is recorded at current
    // 3 instead, A is dropped, and a later toggle of 1 finds nothing. Action -1 marks a change
    // that toggling, amending and withdrawing pass over.
    const std::vector<Case> cases{
        {"undo takes the last out", {{'r', "A", 1, 1}, {'r', "B", 2, 2}, {'u', "", 2, 2}}, {"A"}},
        {"redo brings it back",
         {{'r', "A", 1, 1}, {'r', "B", 2, 2}, {'u', "", 2, 2}, {'u', "", 2, 2}},
         {"A", "B"}},
        {"a new change makes the undone one final",
         {{'r', "A", 1, 1}, {'r', "B", 2, 2}, {'u', "", 2, 2}, {'r', "C", 3, 3}, {'u', "", 3, 3},
          {'u', "", 3, 3}},
         {"A", "C"}},
        {"undo of an action that recorded nothing leaves the changes",
         {{'r', "A", 1, 1}, {'u', "", 2, 2}}, {"A"}},
        {"a save after the change stays when the change is undone",
         {{'r', "A", 1, 1}, {'r', "Save", -1, 1}, {'u', "", 1, 1}}, {"Save"}},
        {"a save in the undone state keeps the undone change pending",
         {{'r', "A", 1, 1}, {'u', "", 1, 1}, {'r', "Save", -1, 1}, {'u', "", 1, 1}},
         {"A", "Save"}},
        {"an unrecorded action after an undo makes it final",
         {{'r', "A", 1, 1}, {'u', "", 1, 1}, {'r', "B", 3, 3}, {'u', "", 1, 3}}, {"B"}},
        {"not undoable changes ignore undo", {{'r', "New Map", -1, -1}, {'u', "", -1, -1}},
         {"New Map"}},
        {"a gesture under way amends its own change",
         {{'r', "A", 1, 1}, {'r', "B", 2, 2}, {'a', "B grown", 2, 2}}, {"A", "B grown"}},
        {"a change of no action after the gesture's leaves it amendable",
         {{'r', "A", 1, 1}, {'r', "Palette", -1, 1}, {'a', "A grown", 1, 1}},
         {"A grown", "Palette"}},
        {"an undone change is not amended",
         {{'r', "A", 1, 1}, {'u', "", 1, 1}, {'a', "A grown", 1, 1}, {'u', "", 1, 1}}, {"A"}},
        {"amending another action's change does nothing",
         {{'r', "A", 1, 1}, {'a', "A grown", 2, 2}, {'a', "never", -1, 2}}, {"A"}},
        {"a gesture withdrawn takes its change out",
         {{'r', "A", 1, 1}, {'r', "B", 2, 2}, {'r', "Palette", -1, 2}, {'w', "", 2, 2}},
         {"A", "Palette"}},
        {"withdrawing an undone change leaves it to redo",
         {{'r', "A", 1, 1}, {'u', "", 1, 1}, {'w', "", 1, 1}, {'u', "", 1, 1}}, {"A"}},
        {"withdrawing an action that recorded nothing leaves the changes",
         {{'r', "A", 1, 1}, {'w', "", 2, 2}, {'w', "", -1, 2}}, {"A"}},
    };
    for (const Case& c : cases) {
        ChangeLog log;
        for (const Op& op : c.ops) {
            if (op.what == 'r') {
                log.Record(Change(op.step, {}, op.action), op.current);
            } else if (op.what == 'a') {
                // Latest answers null when the action has no standing change to amend: it recorded
                // nothing, it is undone, or it is -1. Otherwise the pointer leads into the log, so
                // the entry is renamed in place and keeps its position.
                if (RecordedChange* latest = log.Latest(op.action)) latest->step = op.step;
            } else if (op.what == 'w') {
                // This takes out a standing change even when one of no action was recorded after
                // it. A change already undone is left alone, so a later toggle can still bring it
                // back.
                log.Withdraw(op.action);
            } else {
                // One call serves for both directions, so two in a row for the same action leave
                // the log as it was.
                log.ToggleUndo(op.action);
            }
        }
        EXPECT_EQ(Steps(log), c.standing) << c.name;
    }
}
