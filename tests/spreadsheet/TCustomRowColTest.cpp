/*
 * Tests row and column records of a test sheet: default and explicit sizes in points, characters
 * and pixels at a pinned screen resolution, hidden state and outline levels, formats that flow
 * from a row or column into its stored cells, clearing, copying and column auto-fit. Each test
 * builds a fresh TestSheet, usually under a ScopedMeasurer that fixes pixels per inch while it
 * lives. Items(i) hands back a row or column without storing it. The checks on Count(), Stored()
 * and FindItem show which calls store one and which leave the collection empty.
 */
#include "SheetModelTestSupport.h"
#include "TCustomRowCol.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace sheettest;

namespace {

using Sheet = sheettest::TestSheet;

// Each screen pairs a resolution with the sizes expected there. 12.75 points is 12.75 × 96 / 72 =
// 17 px at 96 ppi, and 22 px at 120 ppi reads back as 22 × 72 / 120 = 13.2 points.
TEST(TCustomRowCol, DefaultSizesFollowTheScreen)
{
    const struct
    {
        int ppi;
        int rowPx;
        double rowPoints;
        int columnPx;
        double columnChars;
    } screens[] = {{96, 17, 12.75, 64, 59.0 / 7}, {120, 22, 13.2, 80, 73.0 / 9}};
    // The measurer is scoped inside the loop, so each resolution is pinned only for its own sheet.
    for (const auto &s : screens) {
        const ScopedMeasurer screen(s.ppi);
        Sheet sheet;
        const TRow &row = sheet.Rows().Items(3);
        EXPECT_EQ(row.HeightPx(), s.rowPx) << s.ppi;
        EXPECT_DOUBLE_EQ(row.Height(), s.rowPoints) << s.ppi;
        EXPECT_FALSE(row.Changed());
        EXPECT_FALSE(row.SizeChanged());
        const TColumn &column = sheet.Columns().Items(3);
        // The column numbers fit characters = (px − 5) / 7 at 96 ppi and (px − 7) / 9 at 120 ppi:
        // 64 px gives 59/7 and 80 px gives 73/9.
        EXPECT_EQ(column.WidthPx(), s.columnPx) << s.ppi;
        EXPECT_DOUBLE_EQ(column.Width(), s.columnChars) << s.ppi;
        // Only reading sizes stored nothing in either collection.
        EXPECT_EQ(sheet.Rows().Count() + sheet.Columns().Count(), 0);
    }
}

TEST(TCustomRowCol, SizesInBothUnits)
{
    const ScopedMeasurer screen(96);
    Sheet sheet;
    sheet.Rows().Items(0).SetHeight(12.75); // the default: nothing changes
    EXPECT_EQ(sheet.Rows().Count(), 0);

    TRow &row = sheet.Rows().Items(1);
    // 15 points at 96 ppi is 15 × 96 / 72 = 20 px. A size other than the default stores the row
    // and sets both change flags.
    row.SetHeight(15);
    EXPECT_TRUE(row.Stored());
    EXPECT_EQ(row.HeightPx(), 20);
    EXPECT_TRUE(row.Changed());
    EXPECT_TRUE(row.SizeChanged());
    TRow &other = sheet.Rows().Items(2);
    // The pixel setter runs the same conversion backwards, so 20 px reads as 15 points.
    other.SetHeightPx(20);
    EXPECT_DOUBLE_EQ(other.Height(), 15);
    other.SetHeight(12.5); // 16.67 pixels round to 17
    EXPECT_EQ(other.HeightPx(), 17);
    // AutoFit clears SizeChanged, but Changed stays set.
    other.AutoFit();
    EXPECT_FALSE(other.SizeChanged());
    EXPECT_TRUE(other.Changed());

    TColumn &column = sheet.Columns().Items(4);
    // At 96 ppi, 10 characters become 10 × 7 + 5 = 75 px, and 100 px reads back as (100 − 5) / 7.
    column.SetWidth(10);
    EXPECT_EQ(column.WidthPx(), 75);
    column.SetWidthPx(100);
    EXPECT_DOUBLE_EQ(column.Width(), 95.0 / 7);
    // Column 4 is stored once, however many times its width changed.
    EXPECT_EQ(sheet.Columns().Count(), 1);
}

TEST(TCustomRowCol, HiddenAndOutlineLevels)
{
    const ScopedMeasurer screen(96);
    Sheet sheet;
    // Setting the default hidden state and lowering a level already at 0 change nothing, so no row
    // is stored.
    sheet.Rows().Items(5).SetHidden(false);
    sheet.Rows().Items(5).DecOutlineLevel();
    EXPECT_EQ(sheet.Rows().Count(), 0); // nothing changed

    TRow &row = sheet.Rows().Items(5);
    row.SetHidden(true);
    EXPECT_TRUE(row.Stored());
    // A hidden row keeps its height, but its visible height is 0 in both units. Showing it again
    // gives the default 17 px back.
    EXPECT_EQ(row.VisibleHeightPx(), 0);
    EXPECT_EQ(row.VisibleHeight(), 0);
    row.SetHidden(false);
    EXPECT_EQ(row.VisibleHeightPx(), 17);

    TColumn &column = sheet.Columns().Items(1);
    // Eight increments stop at 7 and nine decrements stop at 0, so the level stays within 0 to 7.
    for (int i = 0; i < 8; ++i)
        column.IncOutlineLevel();
    EXPECT_EQ(column.OutlineLevel(), 7);
    column.SetHidden(true);
    EXPECT_EQ(column.VisibleWidthPx(), 0);
    EXPECT_EQ(column.VisibleWidth(), 0);
    for (int i = 0; i < 9; ++i)
        column.DecOutlineLevel();
    EXPECT_EQ(column.OutlineLevel(), 0);
}

TEST(TCustomRowCol, FormatsReachTheStoredCells)
{
    // Three cells are stored before any row or column format is set: two in row 2 and one in row
    // 3.
    Sheet sheet;
    sheet.Cells().Items(2, 0).SetValue(1);
    sheet.Cells().Items(2, 5).SetValue(2);
    sheet.Cells().Items(3, 0).SetValue(3);

    // A row format is written into each stored cell of that row only, so row 3 keeps its plain
    // font.
    sheet.Rows().Items(2).SetFontBold(true);
    EXPECT_TRUE(sheet.Cells().FindCell(2, 0)->FontBold());
    EXPECT_TRUE(sheet.Cells().FindCell(2, 5)->FontBold());
    EXPECT_FALSE(sheet.Cells().FindCell(3, 0)->FontBold());

    sheet.Columns().Items(0).SetFillPatternBGColorRGB(0x00FFFF);
    sheet.Columns().Items(0).SetBorderStyle(xlBorderBottom, bsThick);
    // A column format reaches the cells of that column in every row. Cell (2, 5) keeps the default
    // background index 58.
    for (const quint16 row : {2, 3}) {
        EXPECT_EQ(sheet.Cells().FindCell(row, 0)->FillPatternBGColorIndex(), 6) << row;
        EXPECT_EQ(sheet.Cells().FindCell(row, 0)->GetBorderStyle(xlBorderBottom), bsThick) << row;
    }
    EXPECT_EQ(sheet.Cells().FindCell(2, 5)->FillPatternBGColorIndex(), 58);

    // Merged and Locked stay with the row itself.
    sheet.Rows().Items(2).SetLocked(false);
    // Locked and Merged change the row's own record but are not copied to its cells.
    sheet.Rows().Items(2).SetMerged(true);
    EXPECT_TRUE(sheet.Cells().FindCell(2, 0)->Locked());
    EXPECT_FALSE(sheet.Cells().FindCell(2, 0)->Merged());
    EXPECT_FALSE(sheet.Rows().FindItem(2)->Locked());

    // Cells made later take the format over.
    EXPECT_TRUE(sheet.Cells().Items(2, 9).FontBold());
    // Items(2, 9) reads the inherited bold without storing the cell, so the count is still 3.
    EXPECT_EQ(sheet.Cells().Count(), 3);
}

TEST(TCustomRowCol, ClearingResetsSizeAndFormatButNotTheLevel)
{
    const ScopedMeasurer screen(96);
    Sheet sheet;
    TRow &row = sheet.Rows().Items(1);
    row.SetHeight(30);
    row.SetFontItalic(true);
    row.IncOutlineLevel();
    row.SetHidden(true);
    sheet.Cells().Items(1, 3).SetValue(1);
    sheet.Cells().Items(2, 3).SetValue(2);

    // Clear resets height, font and hidden state and drops the row's cells. The outline level
    // stays at 1, and cell (2, 3) in the next row survives.
    sheet.Rows().FindItem(1)->Clear();
    const TRow *cleared = sheet.Rows().FindItem(1);
    ASSERT_NE(cleared, nullptr); // rows stay stored
    EXPECT_EQ(cleared->HeightPx(), 17);
    EXPECT_FALSE(cleared->FontItalic());
    EXPECT_FALSE(cleared->Hidden());
    EXPECT_EQ(cleared->OutlineLevel(), 1);
    EXPECT_EQ(sheet.Cells().FindCell(1, 3), nullptr);
    EXPECT_NE(sheet.Cells().FindCell(2, 3), nullptr);

    sheet.Columns().Items(3).SetWidth(20);
    // ClearColumns(3, 3) resets the width to the default 64 px and removes column 3's cells, which
    // by now are the last stored cells.
    sheet.Columns().ClearColumns(3, 3);
    EXPECT_EQ(sheet.Columns().FindItem(3)->WidthPx(), 64);
    EXPECT_EQ(sheet.Cells().Count(), 0);
    sheet.Rows().ClearRows(5, 4); // an empty range: nothing
    EXPECT_TRUE(sheet.Rows().Exists(1));
    // Only RemoveItem takes the row out of the collection.
    sheet.Rows().RemoveItem(*sheet.Rows().FindItem(1));
    EXPECT_FALSE(sheet.Rows().Exists(1));
}

TEST(TCustomRowCol, AssignFrom)
{
    const ScopedMeasurer screen(96);
    Sheet sheet;
    TRow &source = sheet.Rows().Items(0);
    source.SetHeight(24);
    source.SetHidden(true);
    source.IncOutlineLevel();
    source.SetFontBold(true);
    TRow &target = sheet.Rows().Items(9);
    // AssignFrom copies size, hidden state and format and stores the target, but not the outline
    // level. 24 points is 32 px at 96 ppi.
    target.AssignFrom(*sheet.Rows().FindItem(0));
    EXPECT_TRUE(target.Stored());
    EXPECT_EQ(target.HeightPx(), 32);
    EXPECT_TRUE(target.Hidden());
    EXPECT_TRUE(target.FontBold());
    EXPECT_EQ(target.OutlineLevel(), 0);

    TColumn &wide = sheet.Columns().Items(0);
    wide.SetWidth(12);
    TColumn &copy = sheet.Columns().Items(1);
    copy.AssignFrom(*sheet.Columns().FindItem(0));
    EXPECT_EQ(copy.WidthPx(), sheet.Columns().FindItem(0)->WidthPx());
}

// A fixed screen: Arial 10 is 13 pixels, 6 per character (7 in bold), 15 high.
// n plain characters need Round(6n * 1.035466 + 3.6) pixels.
class AutoFitTest : public testing::Test
{
protected:
    // Members are built in declaration order, so the measurer pins 96 ppi before the sheet exists.
    ScopedMeasurer screen{96};
    Sheet sheet;

    void Put(quint16 row, quint16 col, const QVariant &value) { sheet.Cells().Items(row, col).SetValue(value); }
    // Reads through Items, so asking for a column's width never stores that column.
    int Width(quint16 col) { return sheet.Columns().Items(col).WidthPx(); }
};

TEST_F(AutoFitTest, NoCellsNoChange)
{
    // With no cells there is nothing to measure, and no column is stored.
    sheet.Columns().AutoFit();
    EXPECT_EQ(sheet.Columns().Count(), 0);
}

TEST_F(AutoFitTest, WidestTextOfEachColumn)
{
    Put(0, 1, u"abcdefghij"_s);           // 66
    Put(1, 1, u"abc"_s);                  // narrower: does not count
    Put(0, 2, u"ab"_s);                   // 16: the column narrows
    Put(0, 3, 1234.5);
    sheet.Cells().Items(0, 3).SetFormatStringIndex(26); // "#,##0.00": 1,234.50 is 8 characters, 53
    Put(0, 4, u"abcdefghij"_s);
    sheet.Cells().Items(0, 4).SetFontBold(true); // 7 per character: Round(72.49 + 4.2) = 77
    // Each column takes the width of its widest text by the formula above. Ten plain characters
    // give Round(60 × 1.035466 + 3.6) = 66, and two give Round(12.43 + 3.6) = 16, which is
    // narrower than the default.
    sheet.Columns().AutoFit();
    EXPECT_EQ(Width(1), 66);
    EXPECT_EQ(Width(2), 16);
    EXPECT_EQ(Width(3), 53);
    EXPECT_EQ(Width(4), 77);
    EXPECT_EQ(Width(0), 64); // no cells: as it was
    EXPECT_TRUE(sheet.Columns().FindItem(1)->SizeChanged());
    // Column 0 had no cells, so auto-fit did not store it.
    EXPECT_EQ(sheet.Columns().FindItem(0), nullptr);
}

TEST_F(AutoFitTest, MergedWrappedAndLimits)
{
    Put(0, 1, u"abcdefghijklmnopqrst"_s);
    sheet.Cells().Items(0, 1).SetMerged(true); // merged cells do not widen
    Put(0, 2, u"abcdefghijklmnopqrst"_s);
    sheet.Cells().Items(0, 2).SetWrap(true);   // wrapped and wider than the column
    Put(0, 3, u"abc"_s);
    sheet.Cells().Items(0, 3).SetWrap(true);   // wrapped but narrower: counts
    Put(0, 4, u"abcdefghijklmnopqrst"_s);      // 128, limited to 100
    Put(9, 5, u"abcdefghij"_s);                // outside the rows
    sheet.Columns().AutoFit(0, 255, 0, 5, 100);
    // A merged cell, or a wrapped cell wider than its column, leaves the column at the default 64
    // px.
    EXPECT_EQ(Width(1), 64);
    EXPECT_EQ(Width(2), 64);
    EXPECT_EQ(Width(3), 22); // Round(18 * 1.035466 + 3.6)
    EXPECT_EQ(Width(4), 100);
    EXPECT_EQ(Width(5), 64);
    // Two arguments fit columns 5 to 5 over all rows, so the text in row 9 now gives 66 px.
    sheet.Columns().AutoFit(5, 5);
    EXPECT_EQ(Width(5), 66);
    // The 20-character text needs 128 px, so the expected 80 comes from the third argument.
    sheet.Columns().AutoFit(4, 4, 80);
    EXPECT_EQ(Width(4), 80);
}

TEST_F(AutoFitTest, RichRunsAndRotation)
{
    Put(0, 1, u"abcdefghij"_s);
    // Six plain characters at 6 px and four bold ones at 7 px make 64 px, and Round(64 × 1.035466
    // + 3.6) = 70.
    sheet.Cells().Items(0, 1).SetRichFormat(u"3-6(style:b;);"_s); // four bold characters: 70
    Put(0, 2, u"abcdefghij"_s);
    sheet.Cells().Items(0, 2).SetRotation(90); // the line height: 22
    sheet.Columns().AutoFit();
    EXPECT_EQ(Width(1), 70);
    EXPECT_EQ(Width(2), 22);
}

} // namespace
