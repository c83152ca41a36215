/*
 * Checks the page setup each worksheet of a TWorkbook owns: its starting values, how title rows
 * and columns are set, and how AssignFrom carries settings from one sheet's setup to another's.
 * Each test reaches the setup through Sheets().Items(i).PageSetup(), so the setup under test
 * always belongs to a sheet.
 */
#include "TPageSetup.h"

#include "TWorkbook.h"

#include <gtest/gtest.h>

TEST(TPageSetup, StartsPortraitAtFullSizeWithoutPrintArea)
{
    // One sheet is enough here, and the const reference means the test only reads the starting
    // state.
    TWorkbook workbook(1);
    const TPageSetup &setup = workbook.Sheets().Items(0).PageSetup();
    // The setup keeps a pointer back to the sheet that owns it, compared here by address.
    EXPECT_EQ(setup.Sheet(), &workbook.Sheets().Items(0));
    EXPECT_EQ(setup.PaperSize, xlPaperDefault);
    EXPECT_TRUE(setup.Zoom);
    EXPECT_EQ(setup.Scale, 100);
    EXPECT_EQ(setup.StartPageNum, 65535);
    EXPECT_EQ(setup.FitPagesWidth, 1);
    EXPECT_EQ(setup.FitPagesHeight, 1);
    EXPECT_EQ(setup.PrintPagesOrder, xlDownOver);
    EXPECT_EQ(setup.Orientation, xlPortrait);
    // Labelled rows let a failing margin name itself in the output, which a bare loop index would
    // not.
    const struct
    {
        const char *what;
        double value;
        double expected;
    } margins[] = {{"left", setup.LeftMargin, 0.8},   {"right", setup.RightMargin, 0.8},
                   {"top", setup.TopMargin, 1.0},     {"bottom", setup.BottomMargin, 1.0},
                   {"header", setup.HeaderMargin, 0.5}, {"footer", setup.FooterMargin, 0.5}};
    for (const auto &m : margins)
        EXPECT_DOUBLE_EQ(m.value, m.expected) << m.what;
    // All eight flags start off; one OR keeps the check short, but a failure does not say which
    // flag was set.
    EXPECT_FALSE(setup.BlackAndWhite || setup.Draft || setup.PrintGrid || setup.PrintRowColLabels ||
                 setup.CenterHorizontally || setup.CenterVertically || setup.RowGroupAtTop ||
                 setup.ColumnGroupAtLeft);
    EXPECT_TRUE(setup.HeaderText.isEmpty() && setup.FooterTextLeft.isEmpty());
    EXPECT_TRUE(setup.PrintArea().Empty());
    // -1 at both ends of rows and of columns means no titles repeat on each page.
    EXPECT_EQ(setup.PrintRowsOnEachPageFrom(), -1);
    EXPECT_EQ(setup.PrintRowsOnEachPageTo(), -1);
    EXPECT_EQ(setup.PrintColumnsOnEachPageFrom(), -1);
    EXPECT_EQ(setup.PrintColumnsOnEachPageTo(), -1);
}

TEST(TPageSetup, SetsTitleRowsAndColumns)
{
    TWorkbook workbook(1);
    TPageSetup &setup = workbook.Sheets().Items(0).PageSetup();
    setup.PrintTitleRows(0, 2);
    setup.PrintTitleColumns(1, 1);
    EXPECT_EQ(setup.PrintRowsOnEachPageFrom(), 0);
    EXPECT_EQ(setup.PrintRowsOnEachPageTo(), 2);
    EXPECT_EQ(setup.PrintColumnsOnEachPageFrom(), 1);
    EXPECT_EQ(setup.PrintColumnsOnEachPageTo(), 1);
    // The setter moves only the end of the title rows, from 2 to 4.
    setup.SetPrintRowsOnEachPageTo(4);
    EXPECT_EQ(setup.PrintRowsOnEachPageTo(), 4);
}

TEST(TPageSetup, CopiesEverySettingAndAddsThePrintArea)
{
    TWorkbook workbook(2);
    TPageSetup &source = workbook.Sheets().Items(0).PageSetup();
    source.PaperSize = xlPaperA4;
    source.Zoom = false;
    source.Scale = 75;
    source.StartPageNum = 3;
    source.FitPagesWidth = 2;
    source.FitPagesHeight = 5;
    source.PrintPagesOrder = xlOverDown;
    source.Orientation = xlLandscape;
    source.LeftMargin = 0.25;
    source.FooterMargin = 0.1;
    source.PrintGrid = true;
    source.CenterVertically = true;
    source.HeaderText = QStringLiteral("&P of &N");
    source.FooterTextRight = QStringLiteral("\u00e7\u011f");
    source.RowGroupAtTop = true;
    source.PrintTitleRows(0, 1);
    source.PrintTitleColumns(2, 3);
    source.PrintArea().AddRect(0, 9, 0, 4);
    source.PrintArea().SetName(QStringLiteral("Area"));

    TPageSetup &target = workbook.Sheets().Items(1).PageSetup();
    // The target already holds a rect of its own, so after AssignFrom its area has two: its own at
    // index 0 and the copied one at index 1. The area is added to, not replaced, while its name
    // comes across.
    target.PrintArea().AddRect(20, 21, 0, 0);
    target.AssignFrom(source);
    EXPECT_EQ(target.PaperSize, xlPaperA4);
    EXPECT_FALSE(target.Zoom);
    EXPECT_EQ(target.Scale, 75);
    EXPECT_EQ(target.StartPageNum, 3);
    EXPECT_EQ(target.FitPagesWidth, 2);
    EXPECT_EQ(target.FitPagesHeight, 5);
    EXPECT_EQ(target.PrintPagesOrder, xlOverDown);
    EXPECT_EQ(target.Orientation, xlLandscape);
    EXPECT_DOUBLE_EQ(target.LeftMargin, 0.25);
    EXPECT_DOUBLE_EQ(target.FooterMargin, 0.1);
    EXPECT_TRUE(target.PrintGrid);
    EXPECT_TRUE(target.CenterVertically);
    EXPECT_EQ(target.HeaderText, QStringLiteral("&P of &N"));
    EXPECT_EQ(target.FooterTextRight, QStringLiteral("\u00e7\u011f"));
    EXPECT_TRUE(target.RowGroupAtTop);
    EXPECT_EQ(target.PrintRowsOnEachPageTo(), 1);
    EXPECT_EQ(target.PrintColumnsOnEachPageFrom(), 2);
    ASSERT_EQ(target.PrintArea().RectsCount(), 2);
    EXPECT_EQ(target.PrintArea().Rects(1), source.PrintArea().Rects(0));
    EXPECT_EQ(target.PrintArea().Name(), QStringLiteral("Area"));
    // Copying settings leaves the setup tied to its own sheet, not the source's.
    EXPECT_EQ(target.Sheet(), &workbook.Sheets().Items(1));
}
