/*
 * Binds libcurl's functions into one CurlLibrary table and starts the library with
 * curl_global_init on first use. BoundCurl binds every symbol through a function-local LazyLibrary
 * and then runs the global start-up. Curl keeps the result in a function-local static, so later
 * callers share the one table. If the initialiser throws, the static stays unset and the next call
 * runs binding and start-up again.
 */
#include "CurlLibrary.h"

#include "LazyLibrary.h"

namespace platform {

namespace {

CurlLibrary BoundCurl()
{
    // Static, so it outlives each BoundCurl call: a second attempt after a throw reuses this
    // LazyLibrary instead of making another.
    static LazyLibrary library(QByteArrayLiteral("libcurl.so.4"));
    CurlLibrary f;
    library.Bind(f.global_init, "curl_global_init");
    library.Bind(f.easy_init, "curl_easy_init");
    library.Bind(f.easy_cleanup, "curl_easy_cleanup");
    library.Bind(f.easy_reset, "curl_easy_reset");
    library.Bind(f.easy_setopt, "curl_easy_setopt");
    library.Bind(f.easy_getinfo, "curl_easy_getinfo");
    library.Bind(f.easy_perform, "curl_easy_perform");
    library.Bind(f.easy_strerror, "curl_easy_strerror");
    library.Bind(f.multi_init, "curl_multi_init");
    library.Bind(f.multi_cleanup, "curl_multi_cleanup");
    library.Bind(f.multi_add_handle, "curl_multi_add_handle");
    library.Bind(f.multi_remove_handle, "curl_multi_remove_handle");
    library.Bind(f.multi_perform, "curl_multi_perform");
    library.Bind(f.multi_poll, "curl_multi_poll");
    library.Bind(f.multi_wakeup, "curl_multi_wakeup");
    library.Bind(f.multi_info_read, "curl_multi_info_read");
    library.Bind(f.multi_strerror, "curl_multi_strerror");
    library.Bind(f.slist_append, "curl_slist_append");
    library.Bind(f.slist_free_all, "curl_slist_free_all");
    library.Bind(f.mime_init, "curl_mime_init");
    library.Bind(f.mime_free, "curl_mime_free");
    library.Bind(f.mime_addpart, "curl_mime_addpart");
    library.Bind(f.mime_data, "curl_mime_data");
    library.Bind(f.mime_filedata, "curl_mime_filedata");
    library.Bind(f.mime_filename, "curl_mime_filename");
    library.Bind(f.mime_type, "curl_mime_type");
    library.Bind(f.mime_encoder, "curl_mime_encoder");
    library.Bind(f.mime_headers, "curl_mime_headers");
    library.Bind(f.mime_subparts, "curl_mime_subparts");
    // Runs only after every bind, because easy_strerror is needed to word a failure. A code other
    // than CURLE_OK becomes a LazyLibraryError, so the static in Curl stays unset and a later call
    // tries again.
    const CURLcode started = f.global_init(CURL_GLOBAL_DEFAULT);
    if (started != CURLE_OK)
        throw LazyLibraryError(QStringLiteral("libcurl.so.4 did not start: %1")
                                   .arg(QString::fromUtf8(f.easy_strerror(started))));
    return f;
}

} // namespace

const CurlLibrary &Curl()
{
    // An initialiser that throws leaves the static to the next call.
    static const CurlLibrary functions = BoundCurl();
    return functions;
}

} // namespace platform
