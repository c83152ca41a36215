#pragma once

#include <curl/curl.h>

// The functions of libcurl that HTTP and mail use, from the library opened on their
// first use (LazyLibrary): a program that sends nothing never loads libcurl and the 25
// libraries it needs. curl/curl.h serves for its types and constants only; its
// functions are called through Curl().

namespace platform {

/// libcurl's functions, each named after the library's own without "curl_".
struct CurlLibrary
{
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_reset) easy_reset = nullptr;
    // Variadic: every option and item takes exactly one long, pointer or curl_off_t.
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_strerror) multi_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_mime_init) mime_init = nullptr;
    decltype(&curl_mime_free) mime_free = nullptr;
    decltype(&curl_mime_addpart) mime_addpart = nullptr;
    decltype(&curl_mime_data) mime_data = nullptr;
    decltype(&curl_mime_filedata) mime_filedata = nullptr;
    decltype(&curl_mime_filename) mime_filename = nullptr;
    decltype(&curl_mime_type) mime_type = nullptr;
    decltype(&curl_mime_encoder) mime_encoder = nullptr;
    decltype(&curl_mime_headers) mime_headers = nullptr;
    decltype(&curl_mime_subparts) mime_subparts = nullptr;
};

/// libcurl's functions, the library opened and curl_global_init run by the first call
/// (thread-safe). Throws LazyLibraryError naming libcurl, or the function missing from
/// it, when the library cannot serve; a later call asks again, but a library that could
/// not be opened is not opened again.
const CurlLibrary &Curl();

} // namespace platform
