/*
 * Tests the A1-style reference helpers and the rectangle lists built on them: column letters both
 * ways, cell and area parsing, area lists split by the list separator, list operations with their
 * index errors, and how rectangles follow a block of cells or a run of lines that is moved or
 * copied. Most tests are table-driven: each case row goes through one call and is checked with its
 * text or name as the failure message, so a failing row names itself.
 */
#include "RangeRects.h"

#include "XLSError.h"
#include "XLSStrings.h"

#include <gtest/gtest.h>

namespace {

// A 0-based column index and its letters, checked in both directions.
struct ColumnCase
{
    int index;
    const char *letters;
};

// The cases sit where the letters roll over (25 is Z, 26 is AA) and at 255, IV, the last column
// parsing accepts.
const ColumnCase columnCases[] = {
    {0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {255, "IV"},
};

TEST(ColumnLetters, BothWays)
{
    for (const ColumnCase &c : columnCases) {
        EXPECT_EQ(ColumnIndexToLetters(c.index), QLatin1String(c.letters)) << c.index;
        int index = -1;
        ASSERT_TRUE(ColumnLettersToIndex(QLatin1String(c.letters), index)) << c.letters;
        EXPECT_EQ(index, c.index) << c.letters;
        ASSERT_TRUE(ColumnLettersToIndex(QString::fromLatin1(c.letters).toLower(), index)) << c.letters;
        EXPECT_EQ(index, c.index) << c.letters;
    }
    // Formatting is not capped at IV: 701 = 26 × 26 + 26 − 1 gives ZZ, though parsing rejects ZZ
    // below.
    EXPECT_EQ(ColumnIndexToLetters(701), QStringLiteral("ZZ"));
    EXPECT_EQ(ColumnIndexToLetters(-1), QString());
}

TEST(ColumnLetters, BeyondTheLastColumnIsAnError)
{
    // Past IV, mixed with digits, a non-ASCII letter, a '$' prefix and empty text must all fail.
    const char *bad[] = {"", "IW", "ZZ", "AAA", "XFD", "ZZZZZZZZZZZZZZZZ", "A1", "Ä", "$A"};
    for (const char *letters : bad) {
        // The output starts at 77 so the check below shows that a failed parse leaves it
        // unwritten.
        int index = 77;
        EXPECT_FALSE(ColumnLettersToIndex(QString::fromUtf8(letters), index)) << letters;
        EXPECT_EQ(index, 77) << letters;
    }
}

// Row and column are 0-based; flags bit 0 marks a '$' before the column and bit 1 a '$' before the
// row, as "$b3" (1) and "c$10" (2) show.
struct CellCase
{
    const char *text;
    bool ok;
    quint16 row;
    quint8 column;
    quint8 flags;
};

const CellCase cellCases[] = {
    {"A1", true, 0, 0, 0},
    {"$B$3", true, 2, 1, 3},
    {"$b3", true, 2, 1, 1},
    {"c$10", true, 9, 2, 2},
    {"IV65536", true, 65535, 255, 0},
    {"A01", true, 0, 0, 0},
    {"IW1", false, 0, 0, 0},      // column past IV
    {"A65537", false, 0, 0, 0},   // row past the last
    {"A0", false, 0, 0, 0},       // rows start at 1
    {"A99999999999", false, 0, 0, 0},
    {"A", false, 0, 0, 0},
    {"1", false, 0, 0, 0},
    {"$1", false, 0, 0, 0},
    {"A-1", false, 0, 0, 0},
    {"A+1", false, 0, 0, 0},
    {"A 1", false, 0, 0, 0},
    {"A1$", false, 0, 0, 0},
    {"$$A1", false, 0, 0, 0},
    {"", false, 0, 0, 0},
    {"Sheet1!A1", false, 0, 0, 0},
};

TEST(ParseCellRef, Cases)
{
    for (const CellCase &c : cellCases) {
        // Starting at 7 shows whether a failed parse wrote anything; only the row is checked then.
        TCellCoord cell{7, 7, 7};
        EXPECT_EQ(ParseCellRef(QLatin1String(c.text), cell), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(cell.Row, c.row) << c.text;
            EXPECT_EQ(cell.Column, c.column) << c.text;
            EXPECT_EQ(cell.RelativeFlags, c.flags) << c.text;
        } else {
            EXPECT_EQ(cell.Row, 7) << c.text;
        }
    }
}

// Rect fields are row from, row to, column from, column to, flags; the first corner's flags use
// bits 0 and 1 and the second's the same bits shifted left by 2. So "B2:$D4" gives 4, and a single
// cell "B$2" fills both corners with 2 + 2 × 4 = 10.
TEST(ParseAreaRef, KeepsCornersAsWritten)
{
    TRangeRect rect;
    ASSERT_TRUE(ParseAreaRef(QStringLiteral("$C$5:A1"), rect));
    EXPECT_EQ(rect, (TRangeRect{4, 0, 2, 0, 3}));
    ASSERT_TRUE(ParseAreaRef(QStringLiteral("B2:$D4"), rect));
    EXPECT_EQ(rect, (TRangeRect{1, 3, 1, 3, 4}));
    ASSERT_TRUE(ParseAreaRef(QStringLiteral("B$2"), rect));
    EXPECT_EQ(rect, (TRangeRect{1, 1, 1, 1, 2 * 4 + 2}));
    for (const char *bad : {"A1:", ":A1", "A1:B2:C3", "A:A", "1:1", "A1:IW2"})
        EXPECT_FALSE(ParseAreaRef(QLatin1String(bad), rect)) << bad;
}

// Sets ';' as the list separator for each test and restores the previous one afterwards, so other
// tests see the separator they expect.
class AreaLists : public testing::Test
{
protected:
    void SetUp() override
    {
        m_separator = XLSListSeparator();
        SetXLSListSeparator(';');
    }
    void TearDown() override { SetXLSListSeparator(m_separator); }
    char m_separator = 0;
};

TEST_F(AreaLists, PiecesFollowTheListSeparator)
{
    TRangeRects rects;
    ASSERT_TRUE(ParseAreaList(QStringLiteral("A1:C3"), rects));
    ASSERT_EQ(rects.RectsCount(), 1);
    EXPECT_EQ(rects.Rects(0), (TRangeRect{0, 2, 0, 2, 0}));
    // The list holds 2 rectangles after this call, not 3: a successful parse replaces the earlier
    // content rather than appending to it.
    ASSERT_TRUE(ParseAreaList(QStringLiteral("a1:b2;$D$4"), rects));
    ASSERT_EQ(rects.RectsCount(), 2);
    EXPECT_EQ(rects.Rects(1), (TRangeRect{3, 3, 3, 3, 0})); // added without flags
    EXPECT_FALSE(ParseAreaList(QStringLiteral("A1;X"), rects));
    EXPECT_EQ(rects.RectsCount(), 2); // untouched on failure
    // A trailing separator and empty text both fail.
    EXPECT_FALSE(ParseAreaList(QStringLiteral("A1;"), rects));
    EXPECT_FALSE(ParseAreaList(QString(), rects));
    // The throwing form reports the same bad list as an EXLSError with EXLS_BADROWCOL instead of
    // answering false.
    try {
        AreaListFromA1(QStringLiteral("A1;X"));
        FAIL() << "accepted a bad list";
    } catch (const EXLSError &e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_BADROWCOL);
    }
    EXPECT_EQ(AreaListFromA1(QStringLiteral("A1;B2:C3;D4")).RectsCount(), 3);
}

// AddCellCoords appends a copy of each entry, so adding the same list twice gives 4; Remove shifts
// the rest down, and an index out of range throws EListError.
TEST(TCellCoords, ListOperations)
{
    TCellCoords coords;
    coords.Add(3, 4);
    coords.Add(5, 6);
    TCellCoords more;
    more.AddCellCoords(coords);
    more.AddCellCoords(coords);
    EXPECT_EQ(more.ItemsCount(), 4);
    more.Remove(0);
    EXPECT_EQ(more.Items(0).Row, 5);
    EXPECT_EQ(more.Items(0).Column, 6);
    EXPECT_EQ(more.Items(0).RelativeFlags, 0);
    EXPECT_THROW(more.Remove(3), EListError);
    EXPECT_THROW(more.Items(-1), EListError);
}

// SetRect keeps the rectangle's flags (15 stays), while DeleteRect ignores an index out of range
// where SetRect and Rects throw.
TEST(TRangeRects, ListOperations)
{
    TRangeRects rects;
    rects.AddRect(5, 1, 9, 2); // kept as given
    rects.AddRectRec(TRangeRect{1, 2, 3, 4, 15});
    EXPECT_EQ(rects.Rects(0), (TRangeRect{5, 1, 9, 2, 0}));
    rects.SetRect(1, 10, 20, 30, 40);
    EXPECT_EQ(rects.Rects(1), (TRangeRect{10, 20, 30, 40, 15}));
    EXPECT_THROW(rects.SetRect(2, 0, 0, 0, 0), EListError);
    TRangeRects copy;
    copy.AddRangeRects(rects);
    EXPECT_EQ(copy.RectsCount(), 2);
    copy.DeleteRect(5);
    copy.DeleteRect(-1);
    EXPECT_EQ(copy.RectsCount(), 2);
    copy.DeleteRect(0);
    EXPECT_EQ(copy.Rects(0), (TRangeRect{10, 20, 30, 40, 15}));
    EXPECT_THROW(copy.Rects(1), EListError);
}

// (5, 5) lies in both of the first two rectangles and the later one is answered; (15, 0) falls in
// the gap between rows 10 and 20.
TEST(TRangeRects, FindReturnsTheLastRectangleHoldingTheCell)
{
    TRangeRects rects;
    rects.AddRect(0, 10, 0, 10);
    rects.AddRect(5, 6, 5, 6);
    rects.AddRect(20, 30, 0, 0);
    TRangeRect found;
    ASSERT_TRUE(rects.FindRectContainingCellCoord(5, 5, found));
    EXPECT_EQ(found, (TRangeRect{5, 6, 5, 6, 0}));
    ASSERT_TRUE(rects.FindRectContainingCellCoord(1, 1, found));
    EXPECT_EQ(found, (TRangeRect{0, 10, 0, 10, 0}));
    EXPECT_FALSE(rects.FindRectContainingCellCoord(15, 0, found));
}

// A rectangle, where the block's top-left corner goes, whether the rectangle survives and where it
// ends up.
struct ShiftCase
{
    const char *name;
    TRangeRect rect;
    int destTopRow, destLeftColumn;
    bool kept;
    TRangeRect moved;
};

// block rows 10..20, columns 2..5
const ShiftCase shiftCases[] = {
    {"inside moves", {10, 12, 2, 3, 5}, 30, 4, true, {30, 32, 4, 5, 5}},
    {"start clamps at row 0", {10, 12, 2, 3, 0}, 0, 2, true, {0, 2, 2, 3, 0}},
    {"end clamps at the last row", {15, 20, 2, 2, 0}, 65530, 2, true, {65535, 65535, 2, 2, 0}},
    {"start past the last row drops", {20, 20, 2, 2, 0}, 65540, 2, false, {}},
    {"end clamps at the last column", {10, 10, 2, 5, 0}, 10, 253, true, {10, 10, 253, 255, 0}},
    {"start past the last column drops", {10, 10, 5, 5, 0}, 10, 254, false, {}},
};

TEST(TRangeRects, InternalShiftMovesRectanglesInsideTheBlock)
{
    // Rectangles inside the block move by the destination minus the block's corner: to (30, 4)
    // that is +20 rows and +2 columns, so {10, 12, 2, 3} becomes {30, 32, 4, 5}. An end past 65535
    // or 255 is clamped; a start past them drops the rectangle.
    for (const ShiftCase &c : shiftCases) {
        TRangeRects rects;
        rects.AddRectRec(TRangeRect{0, 30, 0, 9, 0}); // not wholly inside: stays
        rects.AddRectRec(c.rect);
        rects.InternalShift(10, 20, 2, 5, c.destTopRow, c.destLeftColumn, true);
        ASSERT_EQ(rects.RectsCount(), c.kept ? 2 : 1) << c.name;
        EXPECT_EQ(rects.Rects(0), (TRangeRect{0, 30, 0, 9, 0})) << c.name;
        if (c.kept)
            EXPECT_EQ(rects.Rects(1), c.moved) << c.name;
    }
}

// With false the originals stay and copies are appended from the last rectangle to the first: +90
// rows puts row 20 at 110 first.
TEST(TRangeRects, InternalShiftCopiesAppendInReverseOrder)
{
    TRangeRects rects;
    rects.AddRect(10, 10, 2, 2);
    rects.AddRect(11, 11, 3, 3);
    rects.AddRect(20, 20, 5, 5);
    rects.InternalShift(10, 20, 2, 5, 100, 2, false);
    ASSERT_EQ(rects.RectsCount(), 6);
    EXPECT_EQ(rects.Rects(3), (TRangeRect{110, 110, 5, 5, 0}));
    EXPECT_EQ(rects.Rects(4), (TRangeRect{101, 101, 3, 3, 0}));
    EXPECT_EQ(rects.Rects(5), (TRangeRect{100, 100, 2, 2, 0}));
    // The second copy shifts by +65520: rows 10 and 11 land at 65530 and 65531, row 20 would reach
    // 65540, so only 2 are added.
    rects.InternalShift(10, 20, 2, 5, 65530, 2, false); // the ones that fall off are not copied
    EXPECT_EQ(rects.RectsCount(), 8);
}

struct MoveCase
{
    const char *name;
    int from, to;
    bool kept;
    int newFrom, newTo;
};

// lines 5..9 moved to 20
const MoveCase moveCases[] = {
    {"inside moves with them", 6, 8, true, 21, 23},
    {"before stays", 0, 3, true, 0, 3},
    {"after stays", 30, 40, true, 30, 40},
    {"end inside moves the end", 0, 7, true, 0, 22},
    {"destination inside cuts the end", 3, 25, true, 3, 19},
    {"between source and destination drops", 15, 18, false, 0, 0},
    {"cut then between drops", 10, 30, false, 0, 0},
    {"start moved past the end drops", 7, 12, false, 0, 0},
};

TEST(MoveRects, RowsAndColumnsFollowTheMove)
{
    // Each case runs once on rows and once on columns; the other axis and the flags (9) must come
    // through unchanged. A line in 5..9 moves by 20 − 5 = 15, so 6..8 becomes 21..23.
    for (const MoveCase &c : moveCases) {
        TRangeRects rows;
        rows.AddRectRec(TRangeRect{quint16(c.from), quint16(c.to), 1, 2, 9});
        MoveRectRows(rows, 5, 9, 20);
        ASSERT_EQ(rows.RectsCount(), c.kept ? 1 : 0) << c.name;
        if (c.kept)
            EXPECT_EQ(rows.Rects(0), (TRangeRect{quint16(c.newFrom), quint16(c.newTo), 1, 2, 9})) << c.name;

        TRangeRects columns;
        columns.AddRectRec(TRangeRect{1, 2, quint8(c.from), quint8(c.to), 9});
        MoveRectColumns(columns, 5, 9, 20);
        ASSERT_EQ(columns.RectsCount(), c.kept ? 1 : 0) << c.name;
        if (c.kept)
            EXPECT_EQ(columns.Rects(0), (TRangeRect{1, 2, quint8(c.newFrom), quint8(c.newTo), 9})) << c.name;
    }
}

TEST(MoveRects, EdgesOfTheSheet)
{
    // Moving 65530..65533 to 65534 is a shift of +4.
    TRangeRects rows;
    rows.AddRect(65530, 65535, 0, 0); // end moves past the last row: clamped
    rows.AddRect(65533, 65533, 0, 0); // start moves past the last row: dropped
    MoveRectRows(rows, 65530, 65533, 65534);
    ASSERT_EQ(rows.RectsCount(), 1);
    EXPECT_EQ(rows.Rects(0), (TRangeRect{65534, 65535, 0, 0, 0}));

    TRangeRects columns;
    columns.AddRect(0, 0, 250, 255);
    columns.AddRect(0, 0, 0, 3); // the moved columns land on column 0: nothing before them is left
    MoveRectColumns(columns, 10, 12, 0);
    ASSERT_EQ(columns.RectsCount(), 1);
    EXPECT_EQ(columns.Rects(0), (TRangeRect{0, 0, 250, 255, 0}));
}

} // namespace
