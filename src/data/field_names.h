#pragma once
// What becomes of the names a file offers for its fields. The rules stay as they are (a name
// is cut to 11 characters; one that is no valid name, or repeats an earlier one, becomes
// FIELD_<n>), and every change is reported with its reason, so the program can tell the user
// why a column is called otherwise than in the file, and offer a valid name in its place.

#include <string>
#include <string_view>
#include <vector>

#include "data/field_list.h"

namespace orva::data {

enum class NameProblem {
    kTooLong,           // cut to 11 characters
    kInvalidCharacter,  // a character no name may hold
    kBadStart,          // begins with neither a letter nor "_"
    kReservedWord,      // a word of the algorithm language
    kDuplicate,         // the same as an earlier field's name (letter case ignored)
};

// "name too long", "invalid character", "does not begin with a letter or _", "reserved
// word", "duplicate".
const char* NameProblemText(NameProblem problem);

struct FieldNameChange {
    int field = 0;         // from 0
    std::string original;  // the name as the file gives it (UTF-8)
    std::string name;      // the name the field has
    NameProblem reason = NameProblem::kInvalidCharacter;
    bool operator==(const FieldNameChange&) const = default;
};

// One line for messages: field 2 "Contact Phone" is named FIELD_2 (invalid character)
std::string DescribeNameChange(const FieldNameChange& change);

// The names of `count` fields from the cells of a names line (UTF-8, as extracted; fewer
// cells than fields are allowed): each cut to 11 characters; FIELD_<n> (n from 1) where no
// valid name is left or it repeats an earlier one. Empty cells get FIELD_<n> silently (no
// name was lost); every other change is added to `changes`.
std::vector<std::string> FieldNamesFromHeader(const std::vector<std::string>& cells, int count,
                                              std::vector<FieldNameChange>* changes);

// A valid name derived from `wanted` for a field of a list: letters, digits and "_" kept (a
// leading digit gets a "_" before it, a reserved word one after it), cut to 11 characters and
// made unique against `taken` (entry `self` excluded, letter case ignored) with a "_2", "_3",
// ... ending. "FIELD" stands in when no character is left.
std::string SuggestFieldName(std::string_view wanted, const std::vector<std::string>& taken,
                             int self = -1);
std::string SuggestFieldName(std::string_view wanted, const FieldList& taken, int self = -1);

}  // namespace orva::data
