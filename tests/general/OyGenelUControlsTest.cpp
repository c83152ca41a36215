/*
 * Checks that TOyGenelCmp's caption and text-folding helpers give the same answers when called
 * directly and through its IOyGenelServices interface. The application is created before each
 * TOyGenelCmp.
 */
#include "OyGenelU.h"

#include "AppTestSupport.h"
#include "OyGenelServices.h"

#include <gtest/gtest.h>

struct CaptionCase
{
    const char *what;
    const char *caption;
    const char *clean;
};

class AccellTemizle : public ::testing::TestWithParam<CaptionCase>
{
};

// Every ampersand is dropped, doubled ones included. For example "A&&B &C&" becomes "AB C", so
// "&&" is not kept as a literal ampersand.
TEST_P(AccellTemizle, RemovesEveryAmpersand)
{
    testsupport::Application();
    const CaptionCase &c = GetParam();
    TOyGenelCmp genel;
    EXPECT_EQ(genel.AccellTemizle(QString::fromUtf8(c.caption)), QString::fromUtf8(c.clean)) << c.what;
    // The controls reach the same answer through their interface.
    const IOyGenelServices &services = genel;
    EXPECT_EQ(services.AccellTemizle(QString::fromUtf8(c.caption)), QString::fromUtf8(c.clean)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, AccellTemizle,
                         ::testing::Values(CaptionCase{"an accelerator", "&Stok Kartı", "Stok Kartı"},
                                           CaptionCase{"several, doubled ones too", "A&&B &C&", "AB C"},
                                           CaptionCase{"nothing to remove", "Mizan", "Mizan"},
                                           CaptionCase{"empty", "", ""}));

TEST(OyGenelUControls, SearchFoldingThroughTheControlsInterface)
{
    testsupport::Application();
    TOyGenelCmp genel;
    const IOyGenelServices &services = genel;
    // Turkish letters fold to plain ASCII capitals: "çığır şölen" becomes "CIGIR SOLEN".
    EXPECT_EQ(services.FUPEngText(QStringLiteral("çığır şölen")), QStringLiteral("CIGIR SOLEN"));
    EXPECT_EQ(services.OyUpperCaseText(QStringLiteral("sk")), QStringLiteral("SK"));
    EXPECT_EQ(services.KisayolDizini(), genel.KisayolDizini());
    // The shortcut folder path ends in a slash, so a file name can be appended to it directly.
    EXPECT_TRUE(services.KisayolDizini().endsWith(QStringLiteral("ShortCuts/")));
}
