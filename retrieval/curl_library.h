#pragma once

#include <curl/curl.h>

namespace MIYXMLHTTP {

// Every libcurl call the fetcher makes, named once: the table below is declared and bound from this
// list. X(name) stands for curl_name.
#define READER_CURL_FUNCTIONS(X)                                                                                       \
    X(global_init)                                                                                                     \
    X(easy_init)                                                                                                       \
    X(easy_setopt)                                                                                                     \
    X(easy_getinfo)                                                                                                    \
    X(easy_strerror)                                                                                                   \
    X(easy_cleanup)                                                                                                    \
    X(multi_init)                                                                                                      \
    X(multi_add_handle)                                                                                                \
    X(multi_remove_handle)                                                                                             \
    X(multi_perform)                                                                                                   \
    X(multi_poll)                                                                                                      \
    X(multi_info_read)                                                                                                 \
    X(multi_cleanup)                                                                                                   \
    X(slist_append)                                                                                                    \
    X(slist_free_all)                                                                                                  \
    X(url)                                                                                                             \
    X(url_set)                                                                                                         \
    X(url_get)                                                                                                         \
    X(url_cleanup)                                                                                                     \
    X(url_dup)                                                                                                         \
    X(free)                                                                                                            \
    X(multi_setopt)                                                                                                    \
    X(multi_socket_action)                                                                                             \
    X(getdate)

// The calls, bound when a page or an address first needs them rather than when the program starts:
// libcurl and the libraries it brings in cost every start-up several milliseconds before the window
// could show.
struct CurlLibrary {
#define READER_CURL_MEMBER(name) decltype(&::curl_##name) name;
    READER_CURL_FUNCTIONS(READER_CURL_MEMBER)
#undef READER_CURL_MEMBER
};

// Loaded and initialised once; a libcurl that cannot be loaded or initialised is the client set-up
// failure.
const CurlLibrary& Curl();

} // namespace MIYXMLHTTP
