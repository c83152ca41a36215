/*
 * Checks two HttpText helpers with table-driven cases, and each row's label or timeout is streamed
 * into its failure message. PercentEncode codes every byte outside letters, digits and a keep list
 * as %XX. ApplyTimeout turns one millisecond timeout into a request's connect limit and stall
 * limit.
 */
#include "HttpText.h"

#include "HttpClient.h"

#include <gtest/gtest.h>

namespace {

TEST(HttpTextTest, PercentEncodeKeepsLettersDigitsAndTheGivenCharacters)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *keep;
        bool plus, upper;
        const char *expected;
    } const cases[] = {
        {"blank as plus, lower-case hex", "a b/\xF0", "", true, false, "a+b%2f%f0"},
        {"blank coded, upper-case hex", "a b/\xF0", "", false, true, "a%20b%2F%F0"},
        {"kept characters", "a-b.c_d", "-.", false, true, "a-b.c%5Fd"},
        {"a NUL byte is coded", QByteArray("a\0b", 3), "", false, true, "a%00b"},
        {"empty", "", ".", true, true, ""},
    };
    // Traced from the first row: the blank becomes '+', '/' becomes %2f and the byte 0xF0 becomes
    // %f0, while 'a' and 'b' pass. The third row keeps '-' and '.' but still codes '_' because it
    // is not in the keep list.
    for (const auto &c : cases)
        EXPECT_EQ(HttpText::PercentEncode(c.bytes, c.keep, c.plus, c.upper), QLatin1String(c.expected)) << c.what;
}

TEST(HttpTextTest, ApplyTimeoutLimitsConnectionAndStalls)
{
    struct Case
    {
        int timeoutMs;
        long long connectMs;
        long long stallSeconds;
    } const cases[] = {
        {1000, 1000, 1}, {1500, 1500, 2}, {250, 250, 1}, {0, HttpText::kDefaultTimeoutMs, HttpText::kDefaultTimeoutMs / 1000},
        {-5, HttpText::kDefaultTimeoutMs, HttpText::kDefaultTimeoutMs / 1000},
    };
    // The connect limit keeps the milliseconds as given, but the stall time is whole seconds
    // rounded up: 1500 gives 2, 250 gives 1. Zero and negative values fall back to
    // kDefaultTimeoutMs.
    for (const auto &c : cases) {
        platform::HttpRequest request = platform::HttpRequest::Get(QStringLiteral("http://127.0.0.1/"));
        HttpText::ApplyTimeout(request, c.timeoutMs);
        EXPECT_EQ(request.connectTimeout.count(), c.connectMs) << c.timeoutMs;
        EXPECT_EQ(request.lowSpeedTime.count(), c.stallSeconds) << c.timeoutMs;
        // The stall threshold stays at one byte whatever the timeout.
        EXPECT_EQ(request.lowSpeedBytes, 1) << c.timeoutMs;
    }
}

} // namespace
