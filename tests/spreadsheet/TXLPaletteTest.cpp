/*
 * Checks the colour tables: the standard palette, looked up by nearest colour, by index and by
 * file number. It also checks a TXLPalette that each workbook owns, which starts as the standard
 * colours and can be edited without touching other palettes. Colours are 0x00BBGGRR; indexes start
 * at 1, while palette positions start at 0.
 */
#include "TXLPalette.h"
#include "XLSError.h"

#include <gtest/gtest.h>

namespace {

// The two cases with high byte 0xFF are system colours; they resolve to black and white entries.
TEST(StandardColors, NearestEntryOfTheDefaultPalette)
{
    const struct
    {
        TColor color;
        TXLColorIndex index;
        const char *what;
    } cases[] = {
        {0x000000, 1, "black"},
        {0xFFFFFF, 2, "white"},
        {0x0000FF, 3, "red (0x00BBGGRR)"},
        {0x00FF00, 4, "green"},
        {0xFF0000, 5, "blue"},
        {0x00FFFF, 6, "yellow"},
        {0x808080, 16, "grey 50%"},
        {0x000080, 9, "dark red, the first of its two entries"},
        {0x333333, 56, "the last default entry"},
        {0x0101FE, 3, "nearly red"},
        {0xFF000008, 1, "the system window-text colour is black"},
        {0xFF000005, 2, "the system window colour is white"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NearestStandardColorIndex(c.color), c.index) << c.what;
}

TEST(StandardColors, EntriesAndFileNumbers)
{
    EXPECT_EQ(StandardColorOfIndex(1), 0x000000u);
    EXPECT_EQ(StandardColorOfIndex(3), 0x0000FFu);
    EXPECT_EQ(StandardColorOfIndex(56), 0x333333u);
    EXPECT_EQ(StandardColorOfIndex(57), 0u);
    EXPECT_EQ(StandardColorOfIndex(58), 0u);
    EXPECT_EQ(StandardColorOfIndex(0x80 | 3), 0x0000FFu); // the high bit is ignored

    // A file number is the index plus 7, so 1 is 8 and 58 is 65. The shown numbers outside 8 to 65
    // read back as index 1.
    EXPECT_EQ(ColorIndexToBIFF(1), 8);
    EXPECT_EQ(ColorIndexToBIFF(57), 64);
    EXPECT_EQ(ColorIndexToBIFF(58), 65);
    const struct
    {
        int biff;
        TXLColorIndex index;
    } numbers[] = {{8, 1}, {64, 57}, {65, 58}, {0, 1}, {7, 1}, {66, 1}, {0x7FFF, 1}};
    for (const auto &n : numbers)
        EXPECT_EQ(BIFFToColorIndex(n.biff), n.index) << n.biff;
}

// Position p holds standard index p + 1, so position 57 is past the end.
TEST(TXLPalette, StartsWithTheStandardColors)
{
    const TXLPalette palette;
    ASSERT_EQ(palette.ColorCount(), 57);
    for (int p = 0; p < palette.ColorCount(); ++p)
        EXPECT_EQ(palette.Colors(p), StandardColorOfIndex(p + 1)) << p;
    EXPECT_THROW(palette.Colors(57), EListError);
    EXPECT_EQ(palette.ColorToXLSColorIndex(0x0000FF), 3);
    EXPECT_EQ(palette.XLSColorIndexToColorRGB(5), 0xFF0000u);
    EXPECT_EQ(palette.XLSColorIndexToColorRGB(57), 0x000000u); // window text
    EXPECT_EQ(palette.XLSColorIndexToColorRGB(58), 0xFFFFFFu); // window background
    try {
        palette.XLSColorIndexToColorRGB(0);
        FAIL() << "index 0 answered a colour";
    } catch (const EListError &e) {
        // Index 0 is looked up as position -1, which the message shows.
        EXPECT_STREQ(e.what(), "List index (-1) out of bounds");
    }
}

TEST(TXLPalette, AWorkbooksColorsStayInItsPalette)
{
    TXLPalette first;
    first.SetColors(2, 0x123456); // index 3, red in the default palette
    EXPECT_EQ(first.XLSColorIndexToColorRGB(3), 0x123456u);
    EXPECT_EQ(first.ColorToXLSColorIndex(0x123456), 3);
    EXPECT_NE(first.ColorToXLSColorIndex(0x0000FF), 3); // red now finds another entry

    // Neither the standard table nor the next workbook's palette sees the change.
    EXPECT_EQ(StandardColorOfIndex(3), 0x0000FFu);
    EXPECT_EQ(NearestStandardColorIndex(0x0000FF), 3);
    const TXLPalette next;
    EXPECT_EQ(next.XLSColorIndexToColorRGB(3), 0x0000FFu);

    // SetDefault brings the changed entry back to its standard colour.
    first.SetDefault();
    EXPECT_EQ(first.XLSColorIndexToColorRGB(3), 0x0000FFu);
    // A negative position is refused.
    EXPECT_THROW(first.SetColors(-1, 0), EListError);
}

TEST(TXLPalette, TiesGoToTheLowestPosition)
{
    // Yellow 0x00FFFF is entry 6 and again entry 27: the first wins.
    const TXLPalette palette;
    EXPECT_EQ(palette.Colors(5), palette.Colors(26));
    EXPECT_EQ(palette.ColorToXLSColorIndex(palette.Colors(26)), 6);
}

} // namespace
