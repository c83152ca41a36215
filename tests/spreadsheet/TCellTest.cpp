/*
 * Checks the cell collection of a test sheet. Items(row, col) hands out a temporary cell that
 * joins the collection only once something is stored in it. Stored cells are then found through
 * FindCell, ItemByIndex and IndexOfItem. The tests cover which QVariant kinds SetValue takes or
 * refuses, how values, formulas, rich formats and hyperlinks pass through AssignFrom, how row and
 * column formats reach cells without storing them, and how ValueAsString follows the format index.
 * The last tests clear, move and allocate cells in bulk across sheets and threads, checking that
 * lookups, positions and values stay in agreement.
 */
#include "SheetModelTestSupport.h"
#include "TCustomRowCol.h"
#include "XLSError.h"
#include "XLSErrorValue.h"

#include <QDateTime>
#include <QPoint>

#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace sheettest;

namespace {

using Sheet = sheettest::TestSheet;

// A cell handed out but never written stays outside the collection. Its position and defaults read
// normally, but nothing can find it, and reading its formats adds no XF record.
TEST(TCells, AskedForButNotSetNeverJoins)
{
    Sheet sheet;
    TCell *first = &sheet.Cells().Items(2, 3);
    EXPECT_FALSE(first->Stored());
    EXPECT_EQ(first->Row(), 2);
    EXPECT_EQ(first->Col(), 3);
    EXPECT_FALSE(first->Value().isValid());
    EXPECT_EQ(first->ValueAsString(), QString());
    EXPECT_FALSE(first->FontBold());
    TCell *second = &sheet.Cells().Items(2, 3);
    EXPECT_NE(first, second); // a new temporary cell; the first one is gone
    EXPECT_EQ(sheet.Cells().Count(), 0);
    EXPECT_EQ(sheet.Cells().FindCell(2, 3), nullptr);

    // Storing a value is what makes the cell join, so from here on Items returns this same object
    // instead of making a new temporary cell.
    second->SetValue(5);
    EXPECT_TRUE(second->Stored());
    EXPECT_EQ(&sheet.Cells().Items(2, 3), second); // now found
    EXPECT_EQ(sheet.Cells().FindCell(2, 3), second);
    EXPECT_EQ(sheet.Cells().Count(), 1);
    EXPECT_EQ(sheet.data.XFTable.Count(), 1); // reading formats added nothing
}

// Row 65535 with column 255 is the highest address accepted. Column 256 must throw EXLSError with
// the bad-row-or-column code and this exact message.
TEST(TCells, ColumnsStopAt255)
{
    Sheet sheet;
    EXPECT_NO_THROW(sheet.Cells().Items(65535, 255));
    try {
        sheet.Cells().Items(0, 256);
        FAIL() << "column 256 was handed out";
    } catch (const EXLSError &e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_BADROWCOL);
        EXPECT_STREQ(e.what(), "Invalid row or column number.");
    }
}

// Each case runs on its own sheet, so Count starts from 0 and ItemByIndex(0) is the case's cell.
// An invalid QVariant stores a blank cell. A null-pointer value is taken without an exception but
// stores nothing.
TEST(TCell, AcceptedValues)
{
    const struct
    {
        QVariant value;
        bool stores;
        const char *what;
    } cases[] = {
        {QVariant(), true, "empty: a blank cell"},
        {QVariant::fromValue(nullptr), false, "null"},
        {true, true, "Boolean"},
        {QVariant::fromValue<qint8>(-5), true, "signed 8-bit"},
        {QVariant::fromValue<quint8>(200), true, "unsigned 8-bit"},
        {QVariant::fromValue<short>(-300), true, "16-bit"},
        {QVariant::fromValue<ushort>(60000), true, "unsigned 16-bit"},
        {42, true, "32-bit"},
        {4000000000u, true, "unsigned 32-bit"},
        {qint64(1) << 40, true, "64-bit"},
        {1.5f, true, "single"},
        {2.25, true, "double"},
        {u"text"_s, true, "UTF-16 text"},
        {QByteArray("code page"), true, "code-page text"},
        {QDate(2024, 2, 29), true, "date"},
        {QTime(8, 30), true, "time"},
        {QDateTime(QDate(2024, 2, 29), QTime(8, 30)), true, "date and time"},
    };
    for (const auto &c : cases) {
        Sheet sheet;
        sheet.Cells().Items(0, 0).SetValue(c.value);
        EXPECT_EQ(sheet.Cells().Count(), c.stores ? 1 : 0) << c.what;
        if (c.stores)
            EXPECT_EQ(sheet.Cells().ItemByIndex(0).Value(), c.value) << c.what;
    }
}

// A text is set first, so the value under test replaces an existing value rather than filling an
// empty cell.
TEST(TCell, ValuesKeepTheirKindWhereverTheCellHoldsThem)
{
    // A cell keeps a value in place, or apart with its texts once it has a formula;
    // either way the value comes back of the kind it was set as.
    const QVariant values[] = {
        QVariant::fromValue<qint8>(-5), QVariant::fromValue<ushort>(60000), 4000000000u, qint64(1) << 40,
        1.5f, 2.25, u"metin çğış"_s, QByteArray("code page"), QDate(2024, 2, 29), QTime(8, 30),
        QDateTime(QDate(2024, 2, 29), QTime(8, 30)), QVariant::fromValue(TXLSErrorValue{0x07}), true,
    };
    for (const QVariant &value : values) {
        const char *kind = value.typeName();
        Sheet sheet;
        TCell &cell = sheet.Cells().Items(1, 1);
        cell.SetValue(u"replaced"_s);
        cell.SetValue(value);
        EXPECT_EQ(cell.Value().typeId(), value.typeId()) << kind;
        EXPECT_EQ(cell.Value(), value) << kind;
        // Adding a formula must leave both the value and its type id as they were.
        cell.SetFormula(u"A1+1"_s);
        EXPECT_EQ(cell.Value().typeId(), value.typeId()) << kind;
        EXPECT_EQ(cell.Value(), value) << kind;
        EXPECT_EQ(cell.Formula(), u"A1+1"_s) << kind;

        // AssignFrom from a cell that has a formula carries over both the value's kind and the
        // formula text.
        TCell &copy = sheet.Cells().Items(2, 2);
        copy.AssignFrom(*sheet.Cells().FindCell(1, 1));
        EXPECT_EQ(copy.Value().typeId(), value.typeId()) << kind;
        EXPECT_EQ(copy.Formula(), u"A1+1"_s) << kind;
        TCell &plain = sheet.Cells().Items(3, 3);
        plain.SetValue(value);
        sheet.Cells().FindCell(2, 2)->AssignFrom(*sheet.Cells().FindCell(3, 3)); // drops the texts
        EXPECT_EQ(sheet.Cells().FindCell(2, 2)->Formula(), QString()) << kind;
        EXPECT_EQ(sheet.Cells().FindCell(2, 2)->Value(), value) << kind;
        // An invalid QVariant blanks the value. The cell stays stored, which is why FindCell still
        // returns it here.
        sheet.Cells().FindCell(2, 2)->SetValue(QVariant());
        EXPECT_FALSE(sheet.Cells().FindCell(2, 2)->Value().isValid()) << kind;
    }
}

// Every refused value throws the bad-cell-value error and must leave the earlier value 7 and
// format index 2 in place. The final check accepts a text of 65535 units, so the length limit
// falls exactly between 65535 and 65536.
TEST(TCell, RefusedValuesChangeNothing)
{
    const QVariant refused[] = {
        QVariant::fromValue<quint64>(1),      // unsigned 64-bit
        QVariantList{1, 2},                   // an array
        QVariant::fromValue(QPoint(1, 2)),    // anything else
        QString(65536, u'x'),                 // too long
        QByteArray(65536, 'x'),
    };
    for (const QVariant &value : refused) {
        Sheet sheet;
        TCell &cell = sheet.Cells().Items(0, 0);
        // A value and a format are set first so that the test can see a refused value disturbs
        // neither of them.
        cell.SetValue(7);
        cell.SetFormatStringIndex(2);
        try {
            cell.SetValue(value);
            ADD_FAILURE() << value.typeName() << " was taken";
        } catch (const EXLSError &e) {
            EXPECT_EQ(e.ErrorCode(), EXLS_BADCELLVALUE);
            EXPECT_STREQ(e.what(), "Invalid cell value or type.");
        }
        EXPECT_EQ(cell.Value(), QVariant(7)) << value.typeName();
        EXPECT_EQ(cell.FormatStringIndex(), 2) << value.typeName();
    }
    Sheet sheet;
    EXPECT_NO_THROW(sheet.Cells().Items(0, 0).SetValue(QString(65535, u'x')));
}

// A date on a cell with format index 0 moves the cell to index 13, but only when the cell did not
// already hold a date.
TEST(TCell, DatesSwitchGeneralCellsToADateFormat)
{
    // English regional settings fix the date and currency forms that the expected strings use, for
    // the duration of this test.
    const ScopedRegionalSettings english;
    Sheet sheet;
    TCell &cell = sheet.Cells().Items(0, 0);
    cell.SetValue(QDate(2024, 1, 5));
    EXPECT_EQ(cell.FormatStringIndex(), 13);
    EXPECT_EQ(cell.ValueAsString(), u"1/5/2024"_s); // built-in 14 in the regional form
    cell.SetFormatStringIndex(0);
    cell.SetValue(QDate(2024, 1, 6)); // it held a date already: the format stays
    EXPECT_EQ(cell.FormatStringIndex(), 0);

    // A cell that already has a non-general format keeps it when it gets a date and time, and
    // ValueAsString still renders the value as a date.
    TCell &number = sheet.Cells().Items(1, 0);
    number.SetFormatStringIndex(2);
    number.SetValue(QDateTime(QDate(2024, 1, 5), QTime(6, 0)));
    EXPECT_EQ(number.FormatStringIndex(), 2);
    EXPECT_EQ(number.ValueAsString(), u"1/5/2024"_s); // shown as a date all the same
}

// A hyperlink on an empty cell stores the cell, copies the link text in as its value, and gives it
// font color index 5, underline and type hltAuto. A cell that already has a value keeps that value
// but still gets the link look.
TEST(TCell, Hyperlinks)
{
    Sheet sheet;
    TCell &empty = sheet.Cells().Items(0, 0);
    empty.SetHyperlink(u"https://example.org/ğ"_s);
    EXPECT_TRUE(empty.Stored());
    EXPECT_EQ(empty.Hyperlink(), u"https://example.org/ğ"_s);
    EXPECT_EQ(empty.Value(), QVariant(u"https://example.org/ğ"_s));
    EXPECT_EQ(empty.FontColorIndex(), 5);
    EXPECT_TRUE(empty.FontUnderline());
    EXPECT_EQ(empty.HyperlinkType(), hltAuto);

    TCell &valued = sheet.Cells().Items(1, 0);
    valued.SetValue(u"Home"_s);
    valued.SetHyperlink(u"Sheet2!A1"_s);
    EXPECT_EQ(valued.Value(), QVariant(u"Home"_s));
    EXPECT_EQ(valued.FontColorIndex(), 5);

    // The same link again changes nothing, even a look changed since.
    valued.SetFontColorIndex(3);
    valued.SetHyperlink(u"Sheet2!A1"_s);
    EXPECT_EQ(valued.FontColorIndex(), 3);

    // The kind stores nothing by itself.
    sheet.Cells().Items(5, 5).SetHyperlinkType(hltFile);
    // The count is 2 because the two linked cells are stored. The cell at (5, 5), which was only
    // given a type, is not.
    EXPECT_EQ(sheet.Cells().Count(), 2);
    valued.SetHyperlinkType(hltCurrentWorkbook);
    EXPECT_EQ(valued.HyperlinkType(), hltCurrentWorkbook);
}

TEST(TCell, FormulaAndRichFormat)
{
    Sheet sheet;
    sheet.Cells().Items(0, 0).SetFormula(QString());
    EXPECT_EQ(sheet.Cells().Count(), 0); // the same (empty) text: nothing happens
    TCell &cell = sheet.Cells().Items(0, 0);
    cell.SetFormula(u"SUM(A2:A9)*\"ş\""_s);
    EXPECT_TRUE(cell.Stored());
    EXPECT_EQ(cell.Formula(), u"SUM(A2:A9)*\"ş\""_s);
    // The rich format is kept apart from the formula, so clearing the formula afterwards leaves
    // the rich format untouched.
    cell.SetRichFormat(u"1-3(style:b;);"_s);
    EXPECT_EQ(cell.RichFormat(), u"1-3(style:b;);"_s);
    cell.SetFormula(QString());
    EXPECT_EQ(cell.Formula(), QString());
    EXPECT_EQ(cell.RichFormat(), u"1-3(style:b;);"_s);

    TCell &rich = sheet.Cells().Items(3, 0);
    // A rich format on its own is enough to store a cell.
    rich.SetRichFormat(u"2-2(color:FF0000;);"_s);
    EXPECT_TRUE(rich.Stored());
}

TEST(TCell, ValueAsStringUsesTheCellsFormat)
{
    const ScopedRegionalSettings english;
    Sheet sheet;
    TCell &cell = sheet.Cells().Items(0, 0);
    // Under the general format index 0, the double is shown unrounded with a plain minus sign.
    cell.SetValue(-1234.5);
    EXPECT_EQ(cell.ValueAsString(), u"-1234.5"_s);
    cell.SetFormatStringIndex(4); // format number 5: the regional currency form here
    // The currency form rounds -1234.5 to a whole 1,235, adds a thousands separator and puts a
    // negative amount in parentheses.
    EXPECT_EQ(cell.ValueAsString(), u"($1,235)"_s);
    // AddFormat returns the new format's index, which is used as is. The format 0.0 keeps one
    // decimal and appends the quoted unit.
    cell.SetFormatStringIndex(sheet.data.FormatStringsTable.AddFormat(u"0.0 \"kg\""_s));
    EXPECT_EQ(cell.ValueAsString(), u"-1234.5 kg"_s);

    // A file's workbook shows its built-in codes as the file gave them.
    sheet.data.FormatStringsTable.AddFormatAndIfmt(u"0.000"_s, 5);
    // Index 4 is format number 5. Once the workbook counts as read from a file, the "0.000"
    // registered for number 5 replaces the built-in form, and the value shows three decimals.
    sheet.data.ProcessingState = psDataFromFile;
    cell.SetFormatStringIndex(4);
    EXPECT_EQ(cell.ValueAsString(), u"-1234.500"_s);

    TCell &flag = sheet.Cells().Items(1, 0);
    flag.SetValue(true);
    EXPECT_EQ(flag.ValueAsString(), u"TRUE"_s);
}

// Formats set on row 4 and on column 2 must show through cells handed out there, even though those
// cells are never stored.
TEST(TCell, NewCellsInheritRowAndColumnFormats)
{
    Sheet sheet;
    sheet.items.Rows().Items(4).SetFontBold(true);
    sheet.items.Columns().Items(2).SetFontColorIndex(3); // red
    sheet.items.Columns().Items(2).SetFillPattern(xlPatternSolid);

    TCell &crossing = sheet.Cells().Items(4, 2);
    EXPECT_FALSE(crossing.Stored()); // inheriting stores nothing
    EXPECT_TRUE(crossing.FontBold());
    EXPECT_EQ(crossing.FontColorIndex(), 3);
    EXPECT_EQ(crossing.FillPattern(), xlPatternSolid);
    EXPECT_EQ(sheet.Cells().Count(), 0);

    // Only the row formatted: the row's record as it is.
    TCell &inRow = sheet.Cells().Items(4, 7);
    // A cell in only the formatted row takes the row's XF index unchanged, and likewise for the
    // column. A cell in neither gets 0.
    EXPECT_EQ(inRow.XFTableIndex(), sheet.items.Rows().FindItem(4)->XFTableIndex());
    TCell &inColumn = sheet.Cells().Items(9, 2);
    EXPECT_EQ(inColumn.XFTableIndex(), sheet.items.Columns().FindItem(2)->XFTableIndex());
    EXPECT_EQ(sheet.Cells().Items(9, 9).XFTableIndex(), 0);

    // The row's value wins where it is not the default.
    sheet.items.Rows().Items(4).SetFontColorIndex(5);
    // The row's color 5 now beats the column's red 3 because it is no longer the default. The
    // row's bold still holds.
    EXPECT_EQ(sheet.Cells().Items(4, 2).FontColorIndex(), 5);
    EXPECT_TRUE(sheet.Cells().Items(4, 2).FontBold());

    // While a file is read, the reader sets formats itself.
    sheet.data.ProcessingState = psReading;
    // In the psReading state even the crossing cell gets XF index 0, with nothing inherited.
    EXPECT_EQ(sheet.Cells().Items(4, 2).XFTableIndex(), 0);
}

TEST(TCells, ClearingAndMovingCells)
{
    Sheet sheet;
    // The 4x4 block is inserted row by row with values row*10+col, so the collection's index order
    // follows that filling order.
    for (quint16 row = 0; row < 4; ++row)
        for (quint16 col = 0; col < 4; ++col)
            sheet.Cells().Items(row, col).SetValue(row * 10 + col);
    // The arguments are row from, row to, column from, column to. This removes (1,1), (1,2), (2,1)
    // and (2,2), so 16 cells become 12.
    sheet.Cells().ClearCellsRange(1, 2, 1, 2);
    EXPECT_EQ(sheet.Cells().Count(), 12);
    EXPECT_EQ(sheet.Cells().FindCell(1, 1), nullptr);
    EXPECT_EQ(sheet.Cells().FindCell(2, 2), nullptr);
    EXPECT_NE(sheet.Cells().FindCell(3, 3), nullptr);
    // Positions follow insertion order without the removed cells.
    EXPECT_EQ(sheet.Cells().ItemByIndex(5).Value(), QVariant(13));
    // Cell (3,3) was inserted 16th, at index 15. Four removed cells came before it, so its index
    // is now 15 - 4 = 11. Likewise index 5 now holds (1,3), with value 13.
    EXPECT_EQ(sheet.Cells().IndexOfItem(*sheet.Cells().FindCell(3, 3)), 11);

    // Clear on a stored cell removes it from the collection and from lookups.
    sheet.Cells().FindCell(0, 0)->Clear();
    EXPECT_EQ(sheet.Cells().FindCell(0, 0), nullptr);
    EXPECT_EQ(sheet.Cells().Count(), 11);
    sheet.Cells().Items(8, 8).Clear(); // a temporary cell: nothing happens
    EXPECT_EQ(sheet.Cells().Count(), 11);

    // ChangeCellKey re-files the cell at index at under (100, 50). The old key finds nothing, the
    // value 33 goes with the cell, and its index stays the same.
    const qsizetype at = sheet.Cells().IndexOfItem(*sheet.Cells().FindCell(3, 3));
    sheet.Cells().ChangeCellKey(at, 100, 50);
    EXPECT_EQ(sheet.Cells().FindCell(3, 3), nullptr);
    ASSERT_NE(sheet.Cells().FindCell(100, 50), nullptr);
    EXPECT_EQ(sheet.Cells().FindCell(100, 50)->Value(), QVariant(33));
    EXPECT_EQ(sheet.Cells().IndexOfItem(*sheet.Cells().FindCell(100, 50)), at);
}

TEST(TCells, CellsSetInAnyOrderAreFoundWhereTheyAre)
{
    Sheet sheet;
    TCells &cells = sheet.Cells();
    // Columns right to left, rows out of order, the last row and column, a gap.
    std::map<std::pair<int, int>, int> expected;
    // Row 7 appears twice, so its second pass overwrites the same 16 cells. The expected map
    // overwrites them in the same way.
    const int rows[] = {7, 0, 65535, 3, 7, 40000};
    int value = 0;
    for (const int row : rows) {
        // Columns 255, 238, … down to 0 in steps of 17 give 16 columns per row, and both ends are
        // included.
        for (int col = 255; col >= 0; col -= 17) {
            cells.Items(quint16(row), quint16(col)).SetValue(++value);
            expected[{row, col}] = value;
        }
    }
    // A cell handed out but never set must not show up in Count or in FindCell.
    cells.Items(5, 5); // handed out, never set
    cells.Items(7, 1).SetValue(-1); // between stored cells of its row
    expected[{7, 1}] = -1;
    cells.FindCell(3, 0)->Clear();
    expected.erase({3, 0});
    // On the last row, columns 100 to 200 hold 102, 119, 136, 153, 170 and 187, so six cells go.
    // The count works out as 5 distinct rows × 16 = 80, plus (7,1), less (3,0), less 6, giving 74.
    cells.ClearCellsRange(65535, 65535, 100, 200);
    std::erase_if(expected, [](const auto &entry) {
        return entry.first.first == 65535 && entry.first.second >= 100 && entry.first.second <= 200;
    });

    EXPECT_EQ(cells.Count(), qsizetype(expected.size()));
    // The probe rows include neighbours that hold nothing (1, 6, 8, 39999) and row 5, whose cell
    // was only handed out. Every column of each row is checked both ways.
    for (int row : {0, 1, 3, 5, 6, 7, 8, 39999, 40000, 65535}) {
        for (int col = 0; col < 256; ++col) {
            const TCell *cell = cells.FindCell(quint16(row), quint16(col));
            const auto it = expected.find({row, col});
            ASSERT_EQ(cell != nullptr, it != expected.end()) << row << "," << col;
            if (cell) {
                EXPECT_EQ(cell->Value(), QVariant(it->second)) << row << "," << col;
                EXPECT_EQ(cell->Row(), row);
                EXPECT_EQ(cell->Col(), col);
            }
        }
    }
    // The collection's order and its lookups agree on every stored cell.
    for (qsizetype i = 0; i < cells.Count(); ++i) {
        TCell &cell = cells.ItemByIndex(i);
        EXPECT_EQ(cells.FindCell(cell.Row(), cell.Col()), &cell);
        EXPECT_EQ(cells.IndexOfItem(cell), i);
    }
}

TEST(TCells, MovedBlocksAreFoundAtTheirNewPlaces)
{
    // Moving a block down by one row lands each cell where another still is.
    Sheet sheet;
    TCells &cells = sheet.Cells();
    for (quint16 row = 0; row < 5; ++row)
        for (quint16 col = 0; col < 3; ++col)
            cells.Items(row, col).SetValue(row * 10 + col);
    // The 5x3 block at rows 0..4, columns 0..2 moves to start at row 1, column 1. Most target
    // places are still occupied by source cells that have not moved yet.
    cells.MoveCellsRange(0, 4, 0, 2, 1, 1);
    EXPECT_EQ(cells.Count(), 15);
    for (quint16 row = 0; row < 6; ++row) {
        for (quint16 col = 0; col < 4; ++col) {
            const TCell *cell = cells.FindCell(row, col);
            if (row == 0 || col == 0) {
                EXPECT_EQ(cell, nullptr) << row << "," << col;
                continue;
            }
            ASSERT_NE(cell, nullptr) << row << "," << col;
            // For example, (3,2) must now hold what (2,1) held: 21.
            EXPECT_EQ(cell->Value(), QVariant((row - 1) * 10 + col - 1));
        }
    }
}

// A sheet freed while a temporary cell is still outstanding must release that cell as well. A
// sheet made afterwards must store and find its cells normally.
TEST(TCells, ASheetFreedWhileACellIsHandedOutFreesIt)
{
    auto sheet = std::make_unique<Sheet>();
    sheet->Cells().Items(1, 1).SetValue(1);
    sheet->Cells().Items(2, 2); // the temporary cell, still unset when the sheet goes
    sheet.reset();
    auto other = std::make_unique<Sheet>();
    other->Cells().Items(3, 3).SetValue(2);
    EXPECT_EQ(other->Cells().FindCell(3, 3)->Value(), QVariant(2));
}

/// Fills rows from..to of a sheet with cells of 16 columns, value row * 16 + col
/// (every third cell a text of it).
void FillRows(TCells &cells, int from, int to)
{
    // Rows go in order and columns 0..15 within each row. For example, row 2, column 3 gets the
    // text "35" because 3 divides by 3, and column 4 gets the integer 36.
    for (int row = from; row <= to; ++row)
        for (int col = 0; col < 16; ++col) {
            const int value = row * 16 + col;
            TCell &cell = cells.Items(quint16(row), quint16(col));
            if (col % 3 == 0)
                cell.SetValue(QString::number(value));
            else
                cell.SetValue(value);
        }
}

/// Whether rows from..to hold what FillRows put there (odd columns too unless
/// they were cleared).
::testing::AssertionResult HoldsRows(TCells &cells, int from, int to, bool oddColumns)
{
    for (int row = from; row <= to; ++row)
        for (int col = 0; col < 16; ++col) {
            const TCell *cell = cells.FindCell(quint16(row), quint16(col));
            // When odd columns were cleared, finding any cell there is a failure.
            if (col % 2 == 1 && !oddColumns) {
                if (cell)
                    return ::testing::AssertionFailure() << "a cleared cell at " << row << "," << col;
                continue;
            }
            const int value = row * 16 + col;
            // The expected value mirrors FillRows. Row and column are compared too, so a cell
            // filed under the wrong key also fails. The first mismatch ends the check.
            const QVariant expected = col % 3 == 0 ? QVariant(QString::number(value)) : QVariant(value);
            if (!cell || cell->Value() != expected || cell->Row() != row || cell->Col() != col)
                return ::testing::AssertionFailure() << "cell " << row << "," << col << " is wrong";
        }
    return ::testing::AssertionSuccess();
}

TEST(TCells, CellsMadeAndFreedByTheTensOfThousandsKeepTheirValues)
{
    // Enough cells for many allocation blocks; freeing scattered cells and whole
    // sheets, then making new ones in their room, must never touch a live cell.
    auto first = std::make_unique<Sheet>();
    Sheet second;
    FillRows(first->Cells(), 0, 4999);
    FillRows(second.Cells(), 0, 1999);
    // Clearing the eight odd columns of every row leaves 8 cells per row, 40000 in all, while
    // freed room is scattered through the blocks.
    for (int row = 0; row < 5000; ++row)
        for (int col = 1; col < 16; col += 2)
            first->Cells().FindCell(quint16(row), quint16(col))->Clear();
    // The second sheet grows while the first sheet's freed cells still exist, so new cells may
    // land in that room.
    FillRows(second.Cells(), 2000, 6999);
    EXPECT_TRUE(HoldsRows(first->Cells(), 0, 4999, false));
    EXPECT_EQ(first->Cells().Count(), 5000 * 8);
    // The whole first sheet is freed before the second sheet takes more rows. Its final count is
    // 10000 × 16 = 160000.
    first.reset();
    FillRows(second.Cells(), 7000, 9999);
    EXPECT_TRUE(HoldsRows(second.Cells(), 0, 9999, true));
    EXPECT_EQ(second.Cells().Count(), 10000 * 16);
}

// Each thread builds, thins out and refills its own sheets three times. Failures go into the
// thread's own slot, so no two threads write the same int, and the slots are read only after every
// join.
TEST(TCells, SheetsOfSeveralThreadsMakeAndFreeCellsSideBySide)
{
    constexpr int threads = 4;
    std::vector<std::thread> workers;
    std::vector<int> failures(threads, 0);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &failures] {
            for (int round = 0; round < 3; ++round) {
                Sheet sheet;
                FillRows(sheet.Cells(), 0, 1499);
                for (int row = 0; row < 1500; ++row)
                    for (int col = 1; col < 16; col += 2)
                        sheet.Cells().FindCell(quint16(row), quint16(col))->Clear();
                FillRows(sheet.Cells(), 1500, 2999);
                if (!HoldsRows(sheet.Cells(), 0, 1499, false) || !HoldsRows(sheet.Cells(), 1500, 2999, true))
                    ++failures[size_t(t)];
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(failures[size_t(t)], 0) << "thread " << t;
}

TEST(TCell, AssignFromKeepsThePosition)
{
    Sheet sheet;
    // AssignFrom copies the value, the formula and the font. The target keeps its own row 5 and
    // column 6 and becomes stored.
    TCell &source = sheet.Cells().Items(0, 0);
    source.SetValue(u"x"_s);
    source.SetFormula(u"A2"_s);
    source.SetFontItalic(true);
    TCell &target = sheet.Cells().Items(5, 6);
    target.AssignFrom(*sheet.Cells().FindCell(0, 0));
    EXPECT_TRUE(target.Stored());
    EXPECT_EQ(target.Row(), 5);
    EXPECT_EQ(target.Col(), 6);
    EXPECT_EQ(target.Value(), QVariant(u"x"_s));
    EXPECT_EQ(target.Formula(), u"A2"_s);
    EXPECT_TRUE(target.FontItalic());

    // A temporary source stores nothing.
    Sheet other;
    // The source is a temporary cell of another sheet. The count stays at the two cells stored
    // above.
    sheet.Cells().Items(8, 8).AssignFrom(other.Cells().Items(9, 9));
    EXPECT_EQ(sheet.Cells().Count(), 2);
}

} // namespace
