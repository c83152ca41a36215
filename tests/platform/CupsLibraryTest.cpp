#include "CupsLibrary.h"

#include <gtest/gtest.h>

namespace {

// libcups opened on first use: its functions found, and a few of them called.
TEST(CupsLibrary, FunctionsWork)
{
    const platform::CupsLibrary &cups = platform::Cups();
    EXPECT_GT(cups.IppPort(), 0);
    ASSERT_NE(cups.Server(), nullptr);
    cups_option_t *options = nullptr;
    const int count = cups.AddOption("raw", "true", 0, &options);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(options[0].name, "raw");
    EXPECT_STREQ(options[0].value, "true");
    cups.FreeOptions(count, options);
}

} // namespace
