#pragma once
// The changes made to one document that orva-batch can make again, in order, each as the words
// of its command line. Undo takes the change of the undone action out and redo puts it back, so
// what stands is what the document shows; a new action makes an undone change final.

#include <optional>
#include <string>
#include <vector>

namespace orva::common {

// One word of a recorded command line: plain text, or a file the script names by a variable
// (the document being made, a file read, a file written, another working file such as the
// other document of a merge) or writes beside itself.
struct ScriptWord {
    enum Kind { kText, kDocument, kInput, kOutput, kSideFile, kScratch };
    Kind kind = kText;
    // The word, or the file's path (a side file: its extension, "o3c"; a working file: the end
    // of its name, "other-1.mfd").
    std::string text;
};

struct RecordedChange {
    // orva-batch WORDS…, a copy (cp WORDS…), or only a comment of a step the script lacks.
    enum class Runs { kBatch, kCopy, kNote };
    Runs runs = Runs::kBatch;
    std::string step;  // the desktop step it comes from, for the script's comment
    std::vector<ScriptWord> words;
    std::string sideBytes;  // the contents of the kSideFile word's file
    long long action = -1;  // the undoable action that made it; -1 when nothing undoes it
    bool undone = false;
    // The contents of the second, third… kSideFile word's file, for a line that needs more
    // than one.
    std::vector<std::string> moreSideBytes{};
};

class ChangeLog {
public:
    // Adds a change; current is the action now open for undo (changes undone by an earlier
    // one are final and go).
    void Record(RecordedChange change, long long current);
    // Undo or redo of action: its change goes out of, or back into, what stands.
    void ToggleUndo(long long action);
    // The changes that stand, oldest first.
    std::vector<const RecordedChange*> Standing() const;
    bool Empty() const { return Standing().empty(); }
    // The newest change action made, when it stands (a gesture still under way amends it);
    // null otherwise. It stays valid until the next change is recorded or taken out.
    RecordedChange* Latest(long long action);
    // Takes the newest change of action out (its gesture drew nothing after all).
    void Withdraw(long long action);
    void Clear() { changes_.clear(); }

private:
    std::vector<RecordedChange> changes_;
};

}  // namespace orva::common
