#include "common/shared_library.h"

#include <dlfcn.h>

#include <stdexcept>

namespace orva::common {

void* OpenSharedLibrary(const char* name) {
    void* library = dlopen(name, RTLD_NOW | RTLD_GLOBAL);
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
