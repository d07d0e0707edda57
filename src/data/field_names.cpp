/*
 * Turns the names offered for fields into names the field list accepts. FieldNamesFromHeader works
 * through the cells from left to right, checking each against the names already given, and falls
 * back to a numbered name when a cell cannot be used. SuggestFieldName instead repairs the wanted
 * text. Both end in MakeUnique when a name has to be kept apart from others.
 */
#include "data/field_names.h"

namespace orva::data {
namespace {

// Why the (cut) name is no valid name.
NameProblem InvalidBecause(std::string_view name) {
    // Asked first, since a reserved word has only permitted characters and would otherwise be
    // reported as a bad start.
    if (IsReservedWord(name)) return NameProblem::kReservedWord;
    std::string kept = KeepNameCharacters(name);
    if (kept.size() != name.size()) return NameProblem::kInvalidCharacter;
    return NameProblem::kBadStart;
}

bool Taken(std::string_view name, const std::vector<std::string>& taken, int self) {
    for (size_t i = 0; i < taken.size(); ++i)
        if (static_cast<int>(i) != self && SameName(taken[i], name)) return true;
    return false;
}

// `base` with "_2", "_3", ... (cut so the whole stays within 11 characters) until unique.
std::string MakeUnique(const std::string& base, const std::vector<std::string>& taken, int self) {
    // A free `base` is returned unchecked, so callers must pass one that is already valid.
    if (!Taken(base, taken, self)) return base;
    for (int n = 2;; ++n) {
        // The ending is built first because its length decides how much of `base` stays:
        // "Temperature" with "_2" becomes "Temperatu_2", 11 characters.
        std::string end = std::to_string(n);
        end.insert(end.begin(), '_');
        std::string name =
            std::string(CutChars(base, static_cast<size_t>(kMaxReadNameLength) - end.size())) + end;
        if (!Taken(name, taken, self) && isValidFieldName(name)) return name;
    }
}

}  // namespace

const char* NameProblemText(NameProblem problem) {
    switch (problem) {
        case NameProblem::kTooLong: return "name too long";
        case NameProblem::kInvalidCharacter: return "invalid character";
        case NameProblem::kBadStart: return "does not begin with a letter or _";
        case NameProblem::kReservedWord: return "reserved word";
        case NameProblem::kDuplicate: return "duplicate";
    }
    return "invalid name";
}

std::string DescribeNameChange(const FieldNameChange& c) {
    return "field " + std::to_string(c.field + 1) + " \"" + c.original + "\" is named " + c.name +
           " (" + NameProblemText(c.reason) + ")";
}

std::vector<std::string> FieldNamesFromHeader(const std::vector<std::string>& cells, int count,
                                              std::vector<FieldNameChange>* changes) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string fallback = "FIELD_" + std::to_string(i + 1);
        const std::string* cell = i < static_cast<int>(cells.size()) ? &cells[static_cast<size_t>(i)] : nullptr;
        std::string name;
        bool changed = false;
        NameProblem why = NameProblem::kInvalidCharacter;
        if (cell && !cell->empty()) {
            // Cutting comes before the checks, so "Temperature (C)" passes as "Temperature" and
            // two long names that differ only after 11 characters count as duplicates.
            std::string cut(CutChars(*cell, kMaxReadNameLength));
            if (!isValidFieldName(cut)) {
                // A cell of blanks alone loses no name and is not reported.
                changed = !TrimBlanks(*cell).empty();
                why = InvalidBecause(cut);
            } else if (Taken(cut, names, -1)) {
                changed = true;
                why = NameProblem::kDuplicate;
            } else {
                name = cut;
                if (cut.size() != cell->size()) {
                    changed = true;
                    why = NameProblem::kTooLong;
                }
            }
        }
        // The number name itself may have been a name of the file already.
        if (name.empty()) name = MakeUnique(fallback, names, -1);
        // `changed` is set only where a cell exists, so `cell` is not null here.
        if (changed && changes) changes->push_back({i, *cell, name, why});
        names.push_back(name);
    }
    return names;
}

std::string SuggestFieldName(std::string_view wanted, const std::vector<std::string>& taken,
                             int self) {
    std::string name = KeepNameCharacters(TrimBlanks(wanted));
    if (name.empty()) name = "FIELD";
    // The underscore goes in before the cut so that it counts towards the length: "2nd reading"
    // gives "_2ndreading".
    if (name[0] >= '0' && name[0] <= '9') name.insert(name.begin(), '_');
    name = std::string(CutChars(name, kMaxReadNameLength));
    // One character is given up for the underscore, keeping the limit: "log" becomes "log_".
    if (IsReservedWord(name)) name = std::string(CutChars(name, kMaxReadNameLength - 1)) + "_";
    return MakeUnique(name, taken, self);
}

std::string SuggestFieldName(std::string_view wanted, const FieldList& taken, int self) {
    std::vector<std::string> names;
    for (int i = 0; i < taken.count(); ++i) names.push_back(taken[i].name);
    return SuggestFieldName(wanted, names, self);
}

}  // namespace orva::data
