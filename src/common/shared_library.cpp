#include "common/shared_library.h"

#include <dlfcn.h>

#include <stdexcept>

namespace orva::common {

void* OpenSharedLibrary(const char* name) {
    // Lazy binding, as for a program linked against the library: resolving every function of
    // GDAL's hundred and more dependencies up front costs a short command about 6 ms. The
    // functions ORVA calls are all looked up (and checked) through SharedLibraryFunction.
    void* library = dlopen(name, RTLD_LAZY | RTLD_GLOBAL);
    if (!library) {
        const char* why = dlerror();
        throw std::runtime_error(std::string(name) + " cannot be loaded: " + (why ? why : "?"));
    }
    return library;
}

void* SharedLibraryFunction(void* library, const char* function, const char* libraryName) {
    void* f = dlsym(library, function);
    if (!f) throw std::runtime_error(std::string(libraryName) + " lacks the function " + function);
    return f;
}

}  // namespace orva::common
