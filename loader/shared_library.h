#pragma once

#include <string>

namespace Loader {

// A shared library opened by its soname when first needed rather than at program start, and kept
// for the life of the process, so that no handle or callback of it can outlive its code. Its
// functions are bound by name into a table the caller declares with the library's own prototypes.
class SharedLibrary {
public:
    explicit SharedLibrary(const char* soname);

    template <typename Function> void Bind(const char* name, Function& function) {
        function = reinterpret_cast<Function>(Find(name));
    }

    // Empty when the library opened and every function so far was found; otherwise, in the loader's
    // words or naming the missing function, what went wrong first, for the caller's own failure.
    const std::string& Fault() const { return fault_; }

private:
    void* Find(const char* name);

    std::string soname_;
    void* handle_ = nullptr;
    std::string fault_;
};

} // namespace Loader
