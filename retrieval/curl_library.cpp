#include "curl_library.h"

#include "failure.h"
#include "fetch_failure.h"

#include <dlfcn.h>

#include <string>

namespace MIYXMLHTTP {

namespace {

constexpr char LibraryName[] = "libcurl.so.4";

[[noreturn]] void SetupFailed(const std::string& detail) {
    throw Failure(FetchFailureNumber::ClientSetup, "网络组件初始化失败\n技术信息：" + detail);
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
    Bind(library, "curl_global_init", curl.global_init);
    Bind(library, "curl_easy_init", curl.easy_init);
    Bind(library, "curl_easy_setopt", curl.easy_setopt);
    Bind(library, "curl_easy_getinfo", curl.easy_getinfo);
    Bind(library, "curl_easy_strerror", curl.easy_strerror);
    Bind(library, "curl_easy_cleanup", curl.easy_cleanup);
    Bind(library, "curl_multi_init", curl.multi_init);
    Bind(library, "curl_multi_add_handle", curl.multi_add_handle);
    Bind(library, "curl_multi_remove_handle", curl.multi_remove_handle);
    Bind(library, "curl_multi_perform", curl.multi_perform);
    Bind(library, "curl_multi_poll", curl.multi_poll);
    Bind(library, "curl_multi_info_read", curl.multi_info_read);
    Bind(library, "curl_multi_cleanup", curl.multi_cleanup);
    Bind(library, "curl_slist_append", curl.slist_append);
    Bind(library, "curl_slist_free_all", curl.slist_free_all);
    Bind(library, "curl_url", curl.url);
    Bind(library, "curl_url_set", curl.url_set);
    Bind(library, "curl_url_get", curl.url_get);
    Bind(library, "curl_url_cleanup", curl.url_cleanup);
    Bind(library, "curl_free", curl.free);
    Bind(library, "curl_multi_setopt", curl.multi_setopt);
    Bind(library, "curl_multi_socket_action", curl.multi_socket_action);
    Bind(library, "curl_getdate", curl.getdate);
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
