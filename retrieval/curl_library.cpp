#include "retrieval/curl_library.h"

#include "parsing/failure.h"
#include "retrieval/failure_numbers.h"

#include <dlfcn.h>

#include <string>

namespace MIYXMLHTTP {

namespace {

// The soname of the libcurl the build found (see CMakeLists.txt): the name the dynamic linker would
// have recorded, had the program been linked against it.
constexpr char LibraryName[] = READER_CURL_SONAME;

[[noreturn]] void SetupFailed(const std::string& detail) {
    throw Failure(FailureNumber::ClientSetup, "网络组件初始化失败\n技术信息：" + detail);
}

template <typename Function> void Bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) {
        SetupFailed(std::string(LibraryName) + " 缺少 " + name);
    }
}

CurlLibrary Load() {
    // Kept for the life of the process: handles and callbacks must never outlive their code.
    void* library = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) {
        const char* why = dlerror();
        SetupFailed(why != nullptr ? why : LibraryName);
    }
    CurlLibrary curl{};
#define READER_CURL_BIND(name) Bind(library, "curl_" #name, curl.name);
    READER_CURL_FUNCTIONS(READER_CURL_BIND)
#undef READER_CURL_BIND
    if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        SetupFailed("curl_global_init");
    }
    return curl;
}

} // namespace

const CurlLibrary& Curl() {
    // A failed load throws out of the initialiser, so the next call tries again.
    static const CurlLibrary curl = Load();
    return curl;
}

} // namespace MIYXMLHTTP
