/*
 * Checks block moves and copies of a sheet's cells, rows, columns and ranges, each test on a new
 * one-sheet workbook. Fill writes cells from a compact "A1=x" text, the operation runs, and
 * Describe writes the stored cells back in the same form, so the expected text can be compared as
 * one string. Most cases are struct tables fed to parameterized suites, each test named by its
 * case's name field. Other tests check that hyperlinks, bold, formulas, row heights, column widths
 * and merged or named ranges travel with the block. They also check that anything pushed past row
 * 65536 or column IV is dropped rather than wrapped to the top or left.
 */
#include "XLSMoveCopy.h"

#include "SheetModelTestSupport.h"
#include "TWorkbook.h"

#include <QStringList>

#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace {

// A sheet's cells written as "A1=x B2=y" (values without blanks).
void Fill(TSheet &sheet, const QString &cells)
{
    // Entries are split on single spaces with empty pieces skipped, so doubled spaces are
    // harmless; only the parts before and after the first '=' are used.
    for (const QString &entry : cells.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(u'=');
        TCellCoord coord;
        // ASSERT_TRUE inside a void helper returns only from Fill on a bad reference, and the
        // message names the reference.
        ASSERT_TRUE(ParseCellRef(parts.at(0), coord)) << parts.at(0).toStdString();
        // Coordinates are zero-based, so "A1" fills row 0, column 0.
        sheet.Cells().Items(coord.Row, coord.Column).SetValue(parts.at(1));
    }
}

// The stored cells in the same form, by row, then column.
QString Describe(TSheet &sheet)
{
    // Keyed by (row, column), so the text comes out by row, then column, whatever order the
    // collection stores its cells in.
    std::map<std::pair<int, int>, QString> sorted;
    for (qsizetype i = 0; i < sheet.Cells().Count(); ++i) {
        const TCell &cell = sheet.Cells().ItemByIndex(i);
        // When a second stored cell has a position already seen, its entry replaces the first one
        // and is marked "(twice)". Duplicates therefore show in the compared text, and the
        // large-copy test counts these markers.
        const bool duplicate = sorted.count({cell.Row(), cell.Col()}) != 0;
        // Row 0, column 2, value x becomes "C1=x": column letters, then the row plus one.
        sorted[{cell.Row(), cell.Col()}] =
            ColumnIndexToLetters(cell.Col()) + QString::number(cell.Row() + 1) + u'=' + cell.Value().toString()
            + (duplicate ? QStringLiteral("(twice)") : QString());
    }
    QStringList parts;
    for (const auto &[position, text] : sorted)
        parts.append(text);
    // An empty sheet gives an empty string.
    return parts.join(u' ');
}

// Writes each rectangle of a range as "A1:B2", joined by spaces in stored order; a range with no
// rectangles gives an empty string, which the drop tests expect.
QString DescribeRects(const TRangeRects &rects)
{
    QStringList parts;
    for (qsizetype i = 0; i < rects.RectsCount(); ++i) {
        const TRangeRect r = rects.Rects(i);
        parts.append(ColumnIndexToLetters(r.ColumnFrom) + QString::number(r.RowFrom + 1) + u':'
                     + ColumnIndexToLetters(r.ColumnTo) + QString::number(r.RowTo + 1));
    }
    return parts.join(u' ');
}

// One table row: the cells before, the operation on the sheet, and the expected Describe text
// after.
struct CellsCase
{
    const char *name;
    const char *before;
    std::function<void(TSheet &)> operation;
    const char *after;
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const CellsCase &c, std::ostream *os)
{
    *os << c.name;
}

// As the cases show, the range calls take first row, last row, first column, last column, then the
// destination row and column of the top-left corner: (0, 2, 0, 0, 1, 0) moves A1:A3 to start at
// A2. The whole landing area is replaced, so moving B1:D1 to A1 leaves B1 empty where C1 was empty
// and removes z. DeleteRows(5, 5) removes only the sixth row, lifting A7 to A6 and B9 to B8.
// InsertRows(65533, 1) shifts A65535 to A65536 and pushes A65536 out.
const CellsCase cellsCases[] = {
    {"MovingA1A3OneRowDownLeavesA1Empty", "A1=a A2=b A3=c",
     [](TSheet &s) { s.Cells().MoveCellsRange(0, 2, 0, 0, 1, 0); }, "A2=a A3=b A4=c"},
    {"CopyingA1A3OneRowDownKeepsA1", "A1=a A2=b A3=c",
     [](TSheet &s) { s.Cells().CopyCellsRange(0, 2, 0, 0, 1, 0); }, "A1=a A2=a A3=b A4=c"},
    {"CopyingUpOverTheBlockItself", "A2=a A3=b A4=c",
     [](TSheet &s) { s.Cells().CopyCellsRange(1, 3, 0, 0, 0, 0); }, "A1=a A2=b A3=c A4=c"},
    {"MovingRightOverTheBlockItself", "A1=a B1=b C1=c",
     [](TSheet &s) { s.Cells().MoveCellsRange(0, 0, 0, 2, 0, 1); }, "B1=a C1=b D1=c"},
    {"MovingLeftOverTheBlockItselfWithGaps", "B1=a D1=c A1=z",
     [](TSheet &s) { s.Cells().MoveCellsRange(0, 0, 1, 3, 0, 0); }, "A1=a C1=c"},
    {"MovingOntoAnOutsideCellReplacesIt", "A1=x C1=y",
     [](TSheet &s) { s.Cells().MoveCellsRange(0, 0, 0, 0, 0, 2); }, "C1=x"},
    {"MovingClearsTheLandingAreaWhereTheSourceHasNoCell", "A1=x C1=y D2=w",
     [](TSheet &s) { s.Cells().MoveCellsRange(0, 1, 0, 1, 0, 2); }, "C1=x"},
    {"CopyReplacesButKeepsCellsWithoutASource", "A1=x C1=y D2=w",
     [](TSheet &s) { s.Cells().CopyCellsRange(0, 1, 0, 1, 0, 2); }, "A1=x C1=x D2=w"},
    {"MovingOntoItselfChangesNothing", "A1=a B2=b",
     [](TSheet &s) { s.Cells().MoveCellsRange(0, 1, 0, 1, 0, 0); }, "A1=a B2=b"},
    {"MovingPastTheLastRowDropsTheCell", "A65535=a A65536=b",
     [](TSheet &s) { s.Cells().MoveCellsRange(65534, 65535, 0, 0, 65535, 0); }, "A65536=a"},
    {"CopyingPastTheLastColumnDropsTheCopy", "IU1=a IV1=b",
     [](TSheet &s) { s.Cells().CopyCellsRange(0, 0, 254, 255, 0, 255); }, "IU1=a IV1=a"},
    {"AnEmptyBlockChangesNothing", "A1=a",
     [](TSheet &s) { s.Cells().MoveCellsRange(1, 0, 0, 0, 5, 0); }, "A1=a"},
    {"InsertingRowsMovesTheRowsBelow", "A1=a A2=b C3=c",
     [](TSheet &s) { s.Rows().InsertRows(0, 2); }, "A1=a A4=b C5=c"},
    {"InsertingAfterTheLastRowChangesNothing", "A1=a A65536=z",
     [](TSheet &s) { s.Rows().InsertRows(65535, 1); }, "A1=a A65536=z"},
    {"InsertingRowsDropsWhatPassesTheLastRow", "A65535=a A65536=b",
     [](TSheet &s) { s.Rows().InsertRows(65533, 1); }, "A65536=a"},
    {"InsertingManyRowsNeverWrapsToTheTop", "A1=a A12=b A65536=c",
     [](TSheet &s) { s.Rows().InsertRows(10, 65535); }, "A1=a"},
    {"DeletingARowMovesTheRowsBelowUp", "A5=a A6=b A7=c B9=d",
     [](TSheet &s) { s.Rows().DeleteRows(5, 5); }, "A5=a A6=c B8=d"},
    {"DeletingUpToTheLastRowOnlyClears", "A1=a A65535=b A65536=c",
     [](TSheet &s) { s.Rows().DeleteRows(65534, 65535); }, "A1=a"},
    {"MovingRowsDownOverThemselves", "A1=a A2=b A3=c",
     [](TSheet &s) { s.Rows().MoveRows(0, 1, 1); }, "A2=a A3=b"},
    {"MovingRowsPastTheLastRowDropsThem", "A1=a A2=b",
     [](TSheet &s) { s.Rows().MoveRows(0, 1, 65535); }, "A65536=a"},
    {"CopyingRowsKeepsTheSource", "A1=a B2=b",
     [](TSheet &s) { s.Rows().CopyRows(0, 1, 4); }, "A1=a B2=b A5=a B6=b"},
    {"InsertingColumnsMovesTheColumnsRight", "A1=a B1=b C7=c",
     [](TSheet &s) { s.Columns().InsertColumns(0, 3); }, "A1=a E1=b F7=c"},
    {"InsertingManyColumnsNeverWrapsToTheLeft", "A1=a C1=b",
     [](TSheet &s) { s.Columns().InsertColumns(1, 300); }, "A1=a"},
    {"DeletingColumnsMovesTheColumnsLeft", "A1=a B1=b C1=c D2=d",
     [](TSheet &s) { s.Columns().DeleteColumns(1, 2); }, "A1=a B2=d"},
    {"DeletingTheLastColumnOnlyClears", "A1=a IV1=b",
     [](TSheet &s) { s.Columns().DeleteColumns(255, 255); }, "A1=a"},
    {"MovingColumnsLeft", "A1=x C1=a D1=b",
     [](TSheet &s) { s.Columns().MoveColumns(2, 3, 0); }, "A1=a B1=b"},
    {"CopyingColumnsOverThemselves", "A1=a B1=b",
     [](TSheet &s) { s.Columns().CopyColumns(0, 1, 1); }, "A1=a B1=a C1=b"},
};

// An empty fixture: each parameter builds its own workbook in the test body.
class BlockMoveCells : public testing::TestWithParam<CellsCase>
{
};

TEST_P(BlockMoveCells, LeaveEachCellWhereItBelongs)
{
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    Fill(sheet, QString::fromLatin1(GetParam().before));
    // The operation runs on the filled sheet. Comparing the Describe text shows misplaced and
    // leftover cells in one failure message.
    GetParam().operation(sheet);
    EXPECT_EQ(Describe(sheet), QString::fromLatin1(GetParam().after));
}

// The lambda turns each case's name into the test name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BlockMoveCells, testing::ValuesIn(cellsCases),
                         [](const testing::TestParamInfo<CellsCase> &info) { return std::string(info.param.name); });

// Copies A1:B1 to D4 (row 3, column 2), then moves that copy to A11, checking that hyperlink, bold
// and formula go along with the cell.
TEST(BlockMoves, CarryValuesTextsAndFormatsWithTheCell)
{
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    TCell &cell = sheet.Cells().Items(0, 0);
    cell.SetValue(QStringLiteral("link"));
    cell.SetHyperlink(QStringLiteral("http://example.com/"));
    cell.SetFontBold(true);
    sheet.Cells().Items(0, 1).SetFormula(QStringLiteral("A1*2"));

    sheet.Cells().CopyCellsRange(0, 0, 0, 1, 3, 2);
    const TCell *copied = sheet.Cells().FindCell(3, 2);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->Hyperlink(), QStringLiteral("http://example.com/"));
    EXPECT_TRUE(copied->FontBold());
    ASSERT_NE(sheet.Cells().FindCell(3, 3), nullptr);
    // The formula text is expected unchanged after the copy, so references inside it are not
    // shifted.
    EXPECT_EQ(sheet.Cells().FindCell(3, 3)->Formula(), QStringLiteral("A1*2"));

    // Moves rows 3..3, columns 2..3 to row 10, column 0: D4 must be gone afterwards, and E4's
    // formula lands in B11.
    sheet.Cells().MoveCellsRange(3, 3, 2, 3, 10, 0);
    EXPECT_EQ(sheet.Cells().FindCell(3, 2), nullptr);
    ASSERT_NE(sheet.Cells().FindCell(10, 0), nullptr);
    EXPECT_EQ(sheet.Cells().FindCell(10, 0)->Hyperlink(), QStringLiteral("http://example.com/"));
    EXPECT_EQ(sheet.Cells().FindCell(10, 1)->Formula(), QStringLiteral("A1*2"));
}

TEST(BlockMoves, RowsAndColumnsCarryTheirSizes)
{
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    // Row 1 gets a height, row 2 is hidden and column 3 gets a width, all zero-based.
    sheet.Rows().Items(1).SetHeightPx(40);
    sheet.Rows().Items(2).SetHidden(true);
    sheet.Columns().Items(3).SetWidthPx(100);

    // Inserting two rows at 0 shifts row 1 to 3 and row 2 to 4. Exists(1) being false shows that
    // the row records themselves moved, not only their values.
    sheet.Rows().InsertRows(0, 2);
    EXPECT_FALSE(sheet.Rows().Exists(1));
    ASSERT_TRUE(sheet.Rows().Exists(3));
    EXPECT_EQ(sheet.Rows().Items(3).HeightPx(), 40);
    EXPECT_TRUE(sheet.Rows().Items(4).Hidden());

    // Deleting row 3 removes the 40-pixel row, so the hidden row rises from 4 to 3 and nothing is
    // left at 4.
    sheet.Rows().DeleteRows(3, 3);
    EXPECT_TRUE(sheet.Rows().Items(3).Hidden());
    EXPECT_FALSE(sheet.Rows().Exists(4));

    // Deleting columns 0..1 shifts column 3's width two places left, to column 1.
    sheet.Columns().DeleteColumns(0, 1);
    ASSERT_TRUE(sheet.Columns().Exists(1));
    EXPECT_EQ(sheet.Columns().Items(1).WidthPx(), 100);
    EXPECT_FALSE(sheet.Columns().Exists(3));

    // A copy keeps the source column's width and gives the same width to column 5.
    sheet.Columns().CopyColumns(1, 1, 5);
    EXPECT_EQ(sheet.Columns().Items(1).WidthPx(), 100);
    EXPECT_EQ(sheet.Columns().Items(5).WidthPx(), 100);
}

// A2:B3 is merged and C5:D6 only named. Inserting three rows at the top shifts both, to A5:B6 and
// C8:D9, while the merge stays with its own range and the cells' Merged flags follow it.
TEST(BlockMoves, MergedRangeInsideMovedRowsMovesAndStaysMerged)
{
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    TRange &merged = sheet.Ranges().AddFromA1Ref(QStringLiteral("A2:B3"));
    merged.MergeCells();
    TRange &named = sheet.Ranges().AddFromA1Ref(QStringLiteral("C5:D6"));
    named.SetName(QStringLiteral("Totals"));

    sheet.Rows().InsertRows(0, 3);

    EXPECT_EQ(DescribeRects(merged), QStringLiteral("A5:B6"));
    EXPECT_TRUE(merged.Merged());
    EXPECT_TRUE(sheet.Cells().Items(4, 0).Merged());
    EXPECT_TRUE(sheet.Cells().Items(5, 1).Merged());
    // The merge's old top-left cell, row 1, is no longer merged.
    EXPECT_FALSE(sheet.Cells().Items(1, 0).Merged());
    EXPECT_EQ(DescribeRects(named), QStringLiteral("C8:D9"));
    EXPECT_FALSE(named.Merged());
}

// Copying A1:B2 four columns right duplicates the merged range inside the block: the same range
// gains a second rectangle, E1:F2, rather than a new range being made.
TEST(BlockMoves, MergedRangeInsideACopiedBlockIsDuplicated)
{
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    TRange &merged = sheet.Ranges().AddFromA1Ref(QStringLiteral("A1:B2"));
    merged.MergeCells();
    sheet.Cells().Items(0, 0).SetValue(QStringLiteral("title"));

    sheet.Cells().CopyCellsRange(0, 1, 0, 1, 0, 4);

    EXPECT_EQ(DescribeRects(merged), QStringLiteral("A1:B2 E1:F2"));
    EXPECT_TRUE(sheet.Cells().Items(0, 0).Merged());
    EXPECT_TRUE(sheet.Cells().Items(1, 5).Merged());
    TRangeRect found;
    // Row comes before column: F2 is (1, 5) and lies in the copy, whose rectangle starts at column
    // 4.
    ASSERT_TRUE(sheet.FindMergedRectContainingCellCoord(1, 5, found));
    EXPECT_EQ(found.ColumnFrom, 4);
    EXPECT_EQ(sheet.Cells().Items(0, 4).Value().toString(), QStringLiteral("title"));
}

// Moving A1:D4 ten rows and ten columns moves B2:C2 to L12:M12 (row 11, columns 11..12), and no
// merge is left at its old place.
TEST(BlockMoves, MergedRangeFollowsAMovedBlock)
{
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    TRange &merged = sheet.Ranges().AddFromA1Ref(QStringLiteral("B2:C2"));
    merged.MergeCells();

    sheet.Cells().MoveCellsRange(0, 3, 0, 3, 10, 10);

    EXPECT_EQ(DescribeRects(merged), QStringLiteral("L12:M12"));
    TRangeRect found;
    EXPECT_FALSE(sheet.FindMergedRectContainingCellCoord(1, 1, found));
    EXPECT_TRUE(sheet.FindMergedRectContainingCellCoord(11, 12, found));
}

TEST(BlockMoves, RangesPushedPastTheLastRowAreDroppedNeverWrapped)
{
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    TRange &inside = sheet.Ranges().AddFromA1Ref(QStringLiteral("A20:B21"));
    TRange &across = sheet.Ranges().AddFromA1Ref(QStringLiteral("C5:C30"));
    TRange &above = sheet.Ranges().AddFromA1Ref(QStringLiteral("D1:D3"));
    TRange &mergedInside = sheet.Ranges().AddFromA1Ref(QStringLiteral("E12:F12"));
    mergedInside.MergeCells();

    // Inserting 65535 rows at index 9 pushes everything from the tenth row down past the last row.
    // Ranges wholly below are emptied, a range reaching across is cut at row 65536, and a range
    // above stays as it is.
    sheet.Rows().InsertRows(9, 65535);

    EXPECT_EQ(DescribeRects(inside), QString());
    EXPECT_EQ(DescribeRects(across), QStringLiteral("C5:C65536"));
    EXPECT_EQ(DescribeRects(above), QStringLiteral("D1:D3"));
    EXPECT_TRUE(mergedInside.Empty());
    TRangeRect found;
    // No merge is found at row 10, column 4, inside the pushed area.
    EXPECT_FALSE(sheet.FindMergedRectContainingCellCoord(10, 4, found));
}

// rows picks FollowMovedRows or FollowMovedColumns; first..last are the moved lines, dest is where
// first goes, and expected is the DescribeRects text, empty when dropped.
struct FollowCase
{
    const char *name;
    bool rows;
    const char *rect;
    int first, last, dest;
    const char *expected;
};

const FollowCase followCases[] = {
    {"RowsInsideTheMovedLinesMove", true, "A5:B6", 4, 65535, 7, "A8:B9"},
    {"RowsPushedPastTheEndAreDropped", true, "A5:B6", 4, 65535, 70000, ""},
    {"RowsReachingIntoPushedLinesEndAtTheLastRow", true, "A2:B6", 4, 65535, 70000, "A2:B65536"},
    {"RowsAboveStay", true, "A1:B3", 4, 65535, 70000, "A1:B3"},
    {"ColumnsPushedPastTheEndAreDropped", false, "C1:D1", 2, 255, 300, ""},
    {"ColumnsReachingIntoPushedLinesEndAtTheLastColumn", false, "A1:D1", 2, 255, 300, "A1:IV1"},
    {"ColumnsInsideMove", false, "C1:D1", 2, 255, 4, "E1:F1"},
};

class FollowMovedLinesTest : public testing::TestWithParam<FollowCase>
{
};

TEST_P(FollowMovedLinesTest, CutsOrDropsWithoutWrapping)
{
    const FollowCase &c = GetParam();
    // AreaListFromA1 parses the A1 text into rectangles, which the Follow functions adjust in
    // place.
    TRangeRects rects = AreaListFromA1(QString::fromLatin1(c.rect));
    if (c.rows)
        FollowMovedRows(rects, c.first, c.last, c.dest);
    else
        FollowMovedColumns(rects, c.first, c.last, c.dest);
    EXPECT_EQ(DescribeRects(rects), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowMovedLinesTest, testing::ValuesIn(followCases),
                         [](const testing::TestParamInfo<FollowCase> &info) { return std::string(info.param.name); });

TEST(BlockMoves, StoreEachPositionOnceInALargeOverlappingCopy)
{
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    // Fills A1:J200 with distinct values row * 100 + column, so each cell's origin can be checked
    // after the copy.
    for (int row = 0; row < 200; ++row)
        for (int column = 0; column < 10; ++column)
            sheet.Cells().Items(quint16(row), quint16(column)).SetValue(row * 100 + column);

    // Copies the block three rows down and two columns right, so source and destination overlap in
    // 197 by 8 cells. Destination values must be the original ones, not values the copy has
    // already overwritten.
    sheet.Cells().CopyCellsRange(0, 199, 0, 9, 3, 2);

    // The two blocks' cells, those where they overlap counted once, each stored once.
    EXPECT_EQ(sheet.Cells().Count(), 2 * 200 * 10 - (200 - 3) * (10 - 2));
    // No position may be stored twice; Describe marks any such position with "(twice)".
    EXPECT_EQ(Describe(sheet).count(QStringLiteral("(twice)")), 0);
    for (int row = 0; row < 200; ++row)
        for (int column = 0; column < 10; ++column) {
            const TCell *cell = sheet.Cells().FindCell(quint16(row + 3), quint16(column + 2));
            ASSERT_NE(cell, nullptr);
            ASSERT_EQ(cell->Value().toInt(), row * 100 + column) << row << "," << column;
        }
    // A1 lies outside the destination and keeps its own value, 0.
    EXPECT_EQ(sheet.Cells().FindCell(0, 0)->Value().toInt(), 0);
}

} // namespace
