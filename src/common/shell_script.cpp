/*
 * Turns a list of recorded changes into the text of a POSIX shell script and writes that script to
 * disk with the files it needs. WriteBatchScript works in memory only: a first pass over the
 * changes gives the files their shell variables, a second writes the commands that refer to them,
 * collecting side file contents on the way. ExportBatchScript derives the folder and base name
 * from the target path, calls it and does the writing. Names, paths and plain words from outside
 * pass through the quoting or renaming helpers here before they reach the script.
 */
#include "common/shell_script.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "common/digits17.h"

namespace orva::common {

namespace {

// The tilde, the dollar sign, wildcards and blanks are left out, so a word holding one gets
// quoted.
bool TakenLiterally(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

// The variable's name for a file: its name without folder and extension, in capitals, with
// every other character an underscore; names the script uses itself get a suffix.
std::string VariableFor(const std::string& path, std::set<std::string>& taken) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    // A leading dot does not count as an extension: ".roads" keeps its name and becomes _ROADS,
    // while "my-map.v2.shp" loses only the last part and becomes MY_MAP_V2.
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = '_';
    }
    // A shell variable cannot begin with a digit, so "2020.tif" becomes FILE_2020.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) name = "FILE_" + name;
    std::string unique = name;
    // Files of the same name in different folders must stay apart: the second "roads.shp" becomes
    // ROADS_2, the third ROADS_3.
    for (int n = 2; taken.count(unique); ++n) unique = name + "_" + std::to_string(n);
    taken.insert(unique);
    return unique;
}

// A comment's text on one line.
std::string OneLine(std::string text) {
    // A line break in the text would end the shell comment, and the rest would run as a command.
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

}  // namespace

std::string ScriptNumber(double v) {
    char text[kDigits17Room];
    return std::string(text, WriteDigits17(text, v));
}

std::string ShellQuote(std::string_view word) {
    // An empty word must be quoted too, or the shell would drop the argument altogether.
    if (!word.empty() && std::all_of(word.begin(), word.end(), TakenLiterally))
        return std::string(word);
    // Between single quotes only the quote itself is special, so each one closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

ShellScript WriteBatchScript(const std::vector<const RecordedChange*>& changes,
                             std::string_view sideBase, std::string_view documentExtension,
                             std::string_view documentVariable) {
    const std::string document(documentVariable);
    const std::string documentWord = "\"$" + document + "\"";
    // A file called "path.txt" would otherwise assign PATH and stop the script from finding its
    // commands; it gets PATH_2 instead.
    std::set<std::string> taken{document, "MAP", "HERE", "ORVA_BATCH", "PATH", "HOME", "IFS", "PWD",
                                "TMPDIR", "SHELL", "USER", "LANG"};
    std::map<std::string, std::string> variables;  // path → name
    // The map iterates sorted by path, so this list keeps the order of first use for the
    // assignments at the top.
    std::vector<std::string> order;
    // The other working files: name's end → variable, removed with the document.
    std::map<std::string, std::string> scratch;
    std::vector<std::string> scratchOrder;
    // This pass must come before any command is written, since the assignments precede the
    // commands. A path used as both input and output shares one variable, so changing it once
    // changes every use.
    for (const RecordedChange* c : changes)
        for (const ScriptWord& w : c->words)
            if ((w.kind == ScriptWord::kInput || w.kind == ScriptWord::kOutput) &&
                !variables.count(w.text)) {
                variables[w.text] = VariableFor(w.text, taken);
                order.push_back(w.text);
            } else if (w.kind == ScriptWord::kScratch && !scratch.count(w.text)) {
                std::string name = "WORK_" + std::to_string(scratch.size() + 1);
                while (taken.count(name)) name += "_";
                taken.insert(name);
                scratch[w.text] = name;
                scratchOrder.push_back(w.text);
            }

    ShellScript script;
    std::string& s = script.text;
    s = "#!/bin/sh\n"
        "# The changes that stand in the document, as the orva-batch commands that make them\n"
        "# again. Change the files below to run it on other data.\n"
        "set -e\n"
        "ORVA_BATCH=${ORVA_BATCH:-orva-batch}\n"
        "HERE=$(cd \"$(dirname \"$0\")\" && pwd)\n";
    for (const std::string& path : order) s += variables[path] + "=" + ShellQuote(path) + "\n";
    const std::string base(sideBase);
    // Only the part after "$HERE"/ goes through ShellQuote; the shell joins both pieces into one
    // word, even when the folder or the base name has spaces.
    s += document + "=\"$HERE\"/" +
         ShellQuote(base + ".work." + std::string(documentExtension)) + "\n";
    std::string removed = documentWord;
    for (const std::string& end : scratchOrder) {
        s += scratch[end] + "=\"$HERE\"/" + ShellQuote(base + "." + end) + "\n";
        removed += " \"$" + scratch[end] + "\"";
    }
    // The single quotes delay expansion until the trap runs, and the double quotes inside keep
    // each path one word. The trap also fires when set -e ends the script early.
    s += "trap 'rm -f " + removed + "' EXIT\n";
    // A session never saved would leave nothing when the working document goes: the script
    // keeps the document beside itself instead.
    bool makes = false, writes = false;
    for (const RecordedChange* c : changes) {
        if (c->runs == RecordedChange::Runs::kNote) continue;
        makes = true;
        writes = writes || std::any_of(c->words.begin(), c->words.end(), [](const ScriptWord& w) {
                     return w.kind == ScriptWord::kOutput;
                 });
    }
    // With notes alone no command makes a document, so there is nothing to keep and a final cp
    // would fail.
    const bool unsaved = makes && !writes;
    for (const RecordedChange* c : changes) {
        s += "\n# " + OneLine(c->step) + "\n";
        if (c->runs == RecordedChange::Runs::kNote) continue;
        size_t sideWord = 0;
        s += c->runs == RecordedChange::Runs::kCopy ? "cp --" : "\"$ORVA_BATCH\"";
        for (const ScriptWord& w : c->words) {
            s += ' ';
            switch (w.kind) {
                case ScriptWord::kText: s += ShellQuote(w.text); break;
                case ScriptWord::kDocument: s += documentWord; break;
                case ScriptWord::kInput:
                case ScriptWord::kOutput: s += "\"$" + variables[w.text] + "\""; break;
                case ScriptWord::kScratch: s += "\"$" + scratch[w.text] + "\""; break;
                case ScriptWord::kSideFile: {
                    // The number runs through the whole script, not one change: with base "plan"
                    // and "o3c" words the files are plan-1.o3c, plan-2.o3c and so on.
                    const std::string name = base + "-" +
                                             std::to_string(script.sideFiles.size() + 1) + "." +
                                             w.text;
                    // Counts within this change: its first side word takes sideBytes, the second
                    // moreSideBytes[0], and a word past the end gets an empty file.
                    const size_t k = sideWord++;
                    script.sideFiles.emplace_back(
                        name, k == 0 ? c->sideBytes
                                     : k <= c->moreSideBytes.size() ? c->moreSideBytes[k - 1]
                                                                    : std::string());
                    s += "\"$HERE\"/" + ShellQuote(name);
                    break;
                }
            }
        }
        s += "\n";
    }
    if (unsaved)
        s += "\n# Never saved in the desktop program: the result is kept beside the script\n"
             "cp -- " + documentWord + " \"$HERE\"/" +
             ShellQuote(base + ".unsaved." + std::string(documentExtension)) + "\n";
    return script;
}

bool ExportBatchScript(const std::vector<const RecordedChange*>& changes, const std::string& path,
                       std::string_view documentExtension, std::string_view documentVariable) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (const size_t dot = base.find_last_of('.'); dot != std::string::npos && dot > 0)
        base.resize(dot);
    const ShellScript script =
        WriteBatchScript(changes, base, documentExtension, documentVariable);
    auto write = [](const std::string& file, const std::string& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // The stream keeps an earlier failure to open or write, so this one test covers all three
        // steps.
        return bool(out.flush());
    };
    // Side files go first, so a failure among them leaves the script at path untouched; those
    // already written stay.
    for (const auto& [name, bytes] : script.sideFiles)
        if (!write(folder + "/" + name, bytes)) return false;
    if (!write(path, script.text)) return false;
    // It runs as a command of its own.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // Adds the execute bits to the mode the file already has, for example 0644 to 0755.
    return ::chmod(path.c_str(), st.st_mode | S_IXUSR | S_IXGRP | S_IXOTH) == 0;
}

}  // namespace orva::common
