/*
 * Checks that platform::Curl() returns the same libcurl function set on every call, and that those
 * functions work. An easy handle is made, given a URL and queried, then a header list and a MIME
 * part are built and freed. Nothing is transferred.
 */
#include "CurlLibrary.h"

#include <gtest/gtest.h>

namespace {

// libcurl opened on first use: its functions found, and a few of them called.
TEST(CurlLibrary, FunctionsWork)
{
    const platform::CurlLibrary &curl = platform::Curl();
    EXPECT_EQ(&platform::Curl(), &curl) << "one set for the process";
    CURL *easy = curl.easy_init();
    ASSERT_NE(easy, nullptr);
    // Only setopt and getinfo are called on this URL, so no connection is opened.
    EXPECT_EQ(curl.easy_setopt(easy, CURLOPT_URL, "http://127.0.0.1/"), CURLE_OK);
    char *url = nullptr;
    EXPECT_EQ(curl.easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url), CURLE_OK);
    curl_slist *list = curl.slist_append(nullptr, "A: b");
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->data, "A: b");
    curl.slist_free_all(list);
    curl_mime *mime = curl.mime_init(easy);
    EXPECT_NE(curl.mime_addpart(mime), nullptr);
    curl.mime_free(mime);
    curl.easy_cleanup(easy);
    EXPECT_STREQ(curl.easy_strerror(CURLE_OK), "No error");
}

} // namespace
