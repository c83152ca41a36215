/*
 * Exercises TRange on a one-sheet TWorkbook. The RangeTest fixture builds ranges from A1
 * references through the sheet's range list and reads back what each operation left in the sheet's
 * cell store, where an absent cell means nothing was written. Tests cover values and formats on
 * plain and merged ranges, outline and single-edge borders, colours matched to the palette,
 * clearing, naming rules, reference lists with a changeable separator, reversed rectangles,
 * copying one range into another, and errors passed up from cells. A ScopedMeasurer fixes the
 * screen at 96 pixels per inch throughout.
 */
#include "TRange.h"

#include "SheetModelTestSupport.h"
#include "TWorkbook.h"
#include "XLSError.h"
#include "XLSStrings.h"

#include <QPoint>

#include <gtest/gtest.h>

namespace {

/// A workbook of one sheet, measured on a fixed screen.
struct RangeTest : ::testing::Test
{
    sheettest::ScopedMeasurer measurer{96};
    TWorkbook workbook{1};
    // Member initialisers run in declaration order, so this reference is bound only after workbook
    // has been constructed above it.
    TSheet &sheet = workbook.Sheets().Items(0);

    // Returns a reference into the sheet's range list; the range is held by the sheet, not by the
    // test.
    TRange &Range(const char *a1) { return sheet.Ranges().AddFromA1Ref(QString::fromLatin1(a1)); }
    // Rows and columns are zero-based, so A1 is (0,0) and C3 is (2,2); a cell that was never
    // created comes back as null.
    TCell *Stored(int row, int column) { return sheet.Cells().FindCell(quint16(row), quint16(column)); }
    QVariant ValueAt(int row, int column)
    {
        const TCell *cell = Stored(row, column);
        // An absent cell reads as an invalid QVariant, the same as a stored cell that holds no
        // value.
        return cell ? cell->Value() : QVariant();
    }
};

/// Puts the library's list separator in place for one test.
class ScopedListSeparator
{
public:
    // Saves the current separator before replacing it, so the destructor restores it even when an
    // ASSERT ends the test early.
    explicit ScopedListSeparator(char separator) : m_previous(XLSListSeparator()) { SetXLSListSeparator(separator); }
    ~ScopedListSeparator() { SetXLSListSeparator(m_previous); }

private:
    char m_previous;
};

} // namespace

TEST_F(RangeTest, SetsAValueOnEveryCellOrOnlyTheFirstOfAMergedRange)
{
    TRange &range = Range("A1:C3");
    range.SetValue(7);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(ValueAt(row, column), QVariant(7)) << row << ',' << column;

    TRange &merged = Range("E1:G3");
    merged.MergeCells();
    EXPECT_TRUE(merged.Merged());
    // A merged range stores its value only in its first cell, E1 at row 0 and column 4; the loop
    // below checks that the other eight cells hold no value.
    merged.SetValue(QStringLiteral("title"));
    merged.SetFontBold(true);
    EXPECT_EQ(ValueAt(0, 4), QVariant(QStringLiteral("title")));
    for (int row = 0; row < 3; ++row) {
        for (int column = 4; column < 7; ++column) {
            SCOPED_TRACE(QStringLiteral("%1,%2").arg(row).arg(column).toStdString());
            ASSERT_NE(Stored(row, column), nullptr);
            EXPECT_TRUE(Stored(row, column)->Merged());
            EXPECT_TRUE(Stored(row, column)->FontBold()); // formats reach every cell
            if (row || column != 4)
                EXPECT_FALSE(Stored(row, column)->Value().isValid());
        }
    }
    // Unmerging clears the flag on the range and on its cells, checked here at G3, row 2 and
    // column 6.
    merged.UnMergeCells();
    EXPECT_FALSE(merged.Merged());
    EXPECT_FALSE(Stored(2, 6)->Merged());
}

TEST_F(RangeTest, OutlinesEachRectangle)
{
    // Only the outer edges of the rectangle are drawn: corner cells get two sides, edge cells one,
    // each thin with colour index 10.
    Range("A1:C3").BordersOutline(10, bsThin);
    const struct
    {
        const char *cell;
        int row, column;
        bool top, bottom, left, right;
    } cases[] = {
        {"A1", 0, 0, true, false, true, false},  {"B1", 0, 1, true, false, false, false},
        {"C1", 0, 2, true, false, false, true},  {"A2", 1, 0, false, false, true, false},
        {"C3", 2, 2, false, true, false, true},  {"B3", 2, 1, false, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cell);
        const TCell *cell = Stored(c.row, c.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->GetBorderStyle(xlBorderTop), c.top ? bsThin : bsNone);
        EXPECT_EQ(cell->GetBorderStyle(xlBorderBottom), c.bottom ? bsThin : bsNone);
        EXPECT_EQ(cell->GetBorderStyle(xlBorderLeft), c.left ? bsThin : bsNone);
        EXPECT_EQ(cell->GetBorderStyle(xlBorderRight), c.right ? bsThin : bsNone);
        if (c.top)
            EXPECT_EQ(cell->GetBorderColorIndex(xlBorderTop), 10);
    }
    EXPECT_EQ(Stored(1, 1), nullptr); // the inner cell gets nothing
}

TEST_F(RangeTest, BordersOneEdge)
{
    const struct
    {
        const char *what;
        TCellBorderIndex edge;
        QList<std::pair<int, int>> cells;
    } cases[] = {
        {"top", xlBorderTop, {{0, 0}, {0, 1}, {0, 2}}},
        {"bottom", xlBorderBottom, {{2, 0}, {2, 1}, {2, 2}}},
        {"left", xlBorderLeft, {{0, 0}, {1, 0}, {2, 0}}},
        {"right", xlBorderRight, {{0, 2}, {1, 2}, {2, 2}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each edge gets a fresh workbook, so the count of 3 reflects only the cells along that
        // edge.
        TWorkbook book(1);
        TSheet &own = book.Sheets().Items(0);
        own.Ranges().AddFromA1Ref(QStringLiteral("A1:C3")).BordersEdge(12, bsDouble, c.edge);
        EXPECT_EQ(own.Cells().Count(), 3);
        for (const auto &[row, column] : c.cells) {
            const TCell *cell = own.Cells().FindCell(quint16(row), quint16(column));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->GetBorderStyle(c.edge), bsDouble);
            EXPECT_EQ(cell->GetBorderColorIndex(c.edge), 12);
        }
    }
}

TEST_F(RangeTest, MapsBorderColoursToTheWorkbooksPalette)
{
    // Slot 20 is set to one colour, and the border asks for a colour differing by 1 in the last
    // byte. Both this near colour and the exact one below come back as colour index 21, so the
    // nearest palette colour is taken.
    workbook.Palette().SetColors(20, 0x123456);
    Range("B2:C3").BordersOutlineRGB(0x123457, bsMedium);
    EXPECT_EQ(Stored(1, 1)->GetBorderColorIndex(xlBorderTop), 21);
    // xlBorderAll sets all four edges of the single cell E5 at once.
    Range("E5").BordersEdgeRGB(0x123456, bsThin, xlBorderAll);
    EXPECT_EQ(Stored(4, 4)->GetBorderColorIndex(xlBorderRight), 21);
    EXPECT_EQ(Stored(4, 4)->GetBorderStyle(xlBorderBottom), bsThin);
}

TEST_F(RangeTest, ClearsItsCellsButStays)
{
    TRange &range = Range("A1:B2");
    range.SetValue(3.5);
    range.SetFillPattern(xlPatternSolid);
    sheet.Cells().Items(5, 5).SetValue(1);
    range.SetName(QStringLiteral("Block"));
    // Clear removes the range's cells from the store, not the range itself: the cell at (5,5)
    // outside the range survives, and the range keeps its rectangle and name.
    range.Clear();
    EXPECT_EQ(sheet.Cells().Count(), 1);
    EXPECT_EQ(range.RectsCount(), 1);
    EXPECT_EQ(range.Name(), QStringLiteral("Block"));
    EXPECT_FALSE(range.Empty());
}

TEST_F(RangeTest, RefusesNamesWithASpace)
{
    TRange &range = Range("A1");
    range.SetName(QStringLiteral("Totals"));
    try {
        // The earlier name survives the rejected one, so SetName checks the name before assigning
        // it.
        range.SetName(QStringLiteral("my range"));
        ADD_FAILURE() << "no error";
    } catch (const EXLSError &e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_INVALIDNAME);
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid range name: my range."));
    }
    EXPECT_EQ(range.Name(), QStringLiteral("Totals"));
}

TEST_F(RangeTest, ReadsA1ReferenceLists)
{
    // With ; as separator the text splits into three rectangles. A TRangeRect holds first row,
    // last row, first column, last column and a fifth field, 0 here. So $D$4 is {3,3,3,3}, and
    // lowercase c7:e9 covers rows 6 to 8 and columns 2 to 4.
    ScopedListSeparator separator(';');
    TRange &range = Range("A1:B2;$D$4;c7:e9");
    ASSERT_EQ(range.RectsCount(), 3);
    EXPECT_EQ(range.Rects(1), (TRangeRect{3, 3, 3, 3, 0}));
    EXPECT_EQ(range.Rects(2), (TRangeRect{6, 8, 2, 4, 0}));
    EXPECT_EQ(range.Sheet(), &sheet);

    try {
        // One bad part refuses the whole list and adds nothing, so the list keeps only the first
        // range and index 1 throws.
        sheet.Ranges().AddFromA1Ref(QStringLiteral("A1;ZZ9"));
        ADD_FAILURE() << "no error";
    } catch (const EXLSError &e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_BADROWCOL);
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid row or column number."));
    }
    EXPECT_EQ(sheet.Ranges().RangesCount(), 1);
    EXPECT_THROW(sheet.Ranges().Items(1), EListError);
}

TEST_F(RangeTest, PassesOverRectanglesTurnedInsideOut)
{
    TRange &range = sheet.Ranges().Add();
    EXPECT_TRUE(range.Empty());
    // Both rectangles run backwards, rows 4 to 2 and then columns 3 to 1, so every operation below
    // passes over them and no cell is created.
    range.AddRect(4, 2, 0, 0);
    range.AddRect(0, 0, 3, 1);
    range.SetValue(1);
    range.BordersOutline(8, bsThin);
    range.BordersEdge(8, bsThin, xlBorderLeft);
    EXPECT_EQ(sheet.Cells().Count(), 0);
}

TEST_F(RangeTest, TakesAnotherRangesNameFlagAndRectangles)
{
    TRange &source = Range("A1:B2");
    source.SetName(QStringLiteral("Src"));
    source.MergeCells();
    TRange &target = Range("D4");
    // The source's name and merged flag are copied, and its rectangles are appended after the
    // target's own, so D4 stays at index 0 and A1:B2 becomes index 1.
    target.AssignFrom(source);
    EXPECT_EQ(target.Name(), QStringLiteral("Src"));
    EXPECT_TRUE(target.Merged());
    ASSERT_EQ(target.RectsCount(), 2);
    EXPECT_EQ(target.Rects(1), source.Rects(0));
}

TEST_F(RangeTest, PassesCellErrorsOn)
{
    TRange &range = Range("A1:B1");
    // Cell errors reach the caller unchanged: format index 9999 raises EListError, and a QPoint
    // value raises EXLSError.
    EXPECT_THROW(range.SetFormatStringIndex(9999), EListError);
    EXPECT_THROW(range.SetValue(QVariant::fromValue(QPoint(1, 2))), EXLSError);
    // Hyperlink and formula are set on every cell; B1 is checked for the first and A1 for the
    // second.
    range.SetHyperlink(QStringLiteral("https://example.com/"));
    EXPECT_EQ(Stored(0, 1)->Hyperlink(), QStringLiteral("https://example.com/"));
    range.SetFormula(QStringLiteral("SUM(C1:C3)"));
    EXPECT_EQ(Stored(0, 0)->Formula(), QStringLiteral("SUM(C1:C3)"));
}
