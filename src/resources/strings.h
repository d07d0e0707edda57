#pragma once
// The program's string table: every user-visible text, looked up by its resource id.

#include <string>

namespace orva::res {

// The text of a string resource, or an empty text for an unknown id.
const char* String(int id);

// As String, with every "|" turned into a NUL: the list form of file-dialog filters.
std::string FilterString(int id);

}  // namespace orva::res
