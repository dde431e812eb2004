#include "retrieval/curl_library.h"

#include "loader/shared_library.h"
#include "parsing/failure.h"
#include "retrieval/failure_numbers.h"

#include <string>

namespace MIYXMLHTTP {

namespace {

[[noreturn]] void SetupFailed(const std::string& detail) {
    throw Failure(FailureNumber::ClientSetup, "网络组件初始化失败\n技术信息：" + detail);
}

CurlLibrary Load() {
    // The soname of the libcurl the build found (see CMakeLists.txt): the name the dynamic linker would
    // have recorded, had the program been linked against it.
    Loader::SharedLibrary library(READER_CURL_SONAME);
    CurlLibrary curl{};
#define READER_CURL_BIND(name) library.Bind("curl_" #name, curl.name);
    READER_CURL_FUNCTIONS(READER_CURL_BIND)
#undef READER_CURL_BIND
    if (!library.Fault().empty()) {
        SetupFailed(library.Fault());
    }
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
