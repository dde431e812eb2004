/*
 * Opens a library by soname and looks up its functions, recording the first failure as text
 * instead of throwing.
 */
#include "loader/shared_library.h"

#include <dlfcn.h>

namespace Loader {

SharedLibrary::SharedLibrary(const char* soname) : soname_(soname) {
    // RTLD_NOW resolves every symbol here, so an unresolved one becomes a fault now, not at a
    // later call.
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        fault_ = why != nullptr ? why : soname_;
    }
}

void* SharedLibrary::Find(const char* name) {
    if (handle_ == nullptr) {
        return nullptr;
    }
    void* function = dlsym(handle_, name);
    if (function == nullptr && fault_.empty()) {
        fault_ = soname_ + " 缺少 " + name;
    }
    return function;
}

} // namespace Loader
