#pragma once
// Libraries opened when first needed rather than when the program starts: a library that
// links many others (GDAL, netCDF) costs a short command most of its time just to load. A user
// lists the functions it calls in an X-macro, keeps them in a table of pointers
// (ORVA_LIBRARY_ENTRY) filled on first use (ORVA_LIBRARY_FIND), and has each name stand for
// its entry in a header of its own.

#include <string>

namespace orva::common {

// Opens the library of that file name, its symbols global (its own plug-ins resolve against
// them); throws std::runtime_error with the reason when it cannot be loaded.
void* OpenSharedLibrary(const char* name);
// The address of a function of an opened library; throws std::runtime_error naming the
// function and the library when it has none.
void* SharedLibraryFunction(void* library, const char* function, const char* libraryName);

}  // namespace orva::common

// In a struct: the pointer for function `name`, of its own type.
#define ORVA_LIBRARY_ENTRY(name) decltype(&::name) name = nullptr;
// In the function filling `table` from `library` (named `libraryName`).
#define ORVA_LIBRARY_FIND(name)                                                                 \
    table.name = reinterpret_cast<decltype(table.name)>(                                      \
        ::orva::common::SharedLibraryFunction(library, #name, libraryName));
