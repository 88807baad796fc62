// SharedLibrary: dlopen and dlsym.
#include "foundation/shared_library.h"

#include <dlfcn.h>

namespace quorlen {

SharedLibrary::SharedLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

void* SharedLibrary::Address(const char* name) const {
    // On glibc a null handle equals RTLD_DEFAULT, with which dlsym would search the program's
    // global symbols instead.
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

}  // namespace quorlen
