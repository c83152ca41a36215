/*
 * Exercises the workbook model: a TWorkbook built with n sheets, and its TSheets list that names,
 * checks, moves, copies and reindexes them. It also covers the per-sheet outline, used-area,
 * merge, pane and protection calls. After each change to the list the test checks that names stay
 * in order and that Index() runs 0, 1, 2 without gaps. After each refused change it checks that
 * the list is untouched. Workbook and sheet protection are shown to be separate. Clear empties the
 * sheets and resets the shared font, XF, format and link tables, while the palette and processing
 * state are kept.
 */
#include "TWorkbook.h"

#include "SheetModelTestSupport.h"
#include "TBIFFStream.h"
#include "TCellComment.h"
#include "TCellValidation.h"
#include "XLSError.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Collects names in list order, so a test can compare the whole order in one assertion.
QStringList SheetNames(const TWorkbook &workbook)
{
    QStringList names;
    for (qsizetype i = 0; i < workbook.Sheets().Count(); ++i)
        names.append(workbook.Sheets().Items(i).Name());
    return names;
}

// Collects each sheet's stored Index(); after any insert, move or delete these must equal the list
// positions.
QList<qint32> SheetIndexes(const TWorkbook &workbook)
{
    QList<qint32> indexes;
    for (qsizetype i = 0; i < workbook.Sheets().Count(); ++i)
        indexes.append(workbook.Sheets().Items(i).Index());
    return indexes;
}

// Fails the test if action returns normally; otherwise it checks both the code and the exact text
// of the EXLSError. Any other exception type escapes to gtest, which reports the test as failed.
template <typename Action>
void ExpectXLSError(Action action, TXLSErrorCode code, const QString &message)
{
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const EXLSError &e) {
        EXPECT_EQ(e.ErrorCode(), code);
        EXPECT_EQ(e.Message(), message);
    }
}

} // namespace

// The constructor argument is the number of sheets, and only the first is selected. SheetByName
// matches case-sensitively, so sheet2 finds nothing.
TEST(TWorkbook, NamesItsFirstSheetsAndSelectsTheFirst)
{
    TWorkbook three(3);
    EXPECT_EQ(SheetNames(three), (QStringList{"Sheet1", "Sheet2", "Sheet3"}));
    EXPECT_EQ(SheetIndexes(three), (QList<qint32>{0, 1, 2}));
    EXPECT_TRUE(three.Sheets().Items(0).Selected());
    EXPECT_FALSE(three.Sheets().Items(1).Selected());
    EXPECT_TRUE(three.Sheets().Items(2).Visible());
    EXPECT_EQ(three.SheetByName(QStringLiteral("Sheet2")), &three.Sheets().Items(1));
    EXPECT_EQ(three.SheetByName(QStringLiteral("sheet2")), nullptr);
    EXPECT_EQ(three.ProcessingState(), psNothing);
    EXPECT_FALSE(three.IsProtected());

    // Zero sheets is allowed and gives an empty list.
    TWorkbook none(0);
    EXPECT_EQ(none.Sheets().Count(), 0);
}

// The duplicate check is case-sensitive, since SHEET1 passes beside Sheet1, and punctuation such
// as / * [ ] ? : is accepted. A name of only a blank or of control characters is refused, and the
// length must be 1 to 255. Add raises the same code that CheckSheetName returns.
TEST(TSheets, ChecksSheetNames)
{
    TWorkbook workbook(1);
    const struct
    {
        const char *what;
        QString name;
        TXLSErrorCode code;
    } cases[] = {
        {"another letter case", QStringLiteral("SHEET1"), EXLS_NOERROR},
        {"255 characters", QString(255, u'x'), EXLS_NOERROR},
        {"inner blanks", QStringLiteral(" a b "), EXLS_NOERROR},
        {"any character", QStringLiteral("a/b*[c]?:\u011f"), EXLS_NOERROR},
        {"the same name", QStringLiteral("Sheet1"), EXLS_BADSHEETNAME},
        {"a blank", QStringLiteral(" "), EXLS_BADSHEETNAME},
        {"control characters", QStringLiteral("\t\n"), EXLS_BADSHEETNAME},
        {"empty", QString(), EXLS_BADSHEETNAMELENGTH},
        {"256 characters", QString(256, u'x'), EXLS_BADSHEETNAMELENGTH},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(workbook.Sheets().CheckSheetName(c.name), c.code);
        // An accepted name is added and deleted again, so every case starts from the single sheet
        // Sheet1.
        if (c.code == EXLS_NOERROR) {
            TSheet &added = workbook.Sheets().Add(c.name);
            EXPECT_EQ(added.Name(), c.name);
            EXPECT_EQ(added.Index(), workbook.Sheets().Count() - 1);
            workbook.Sheets().DeleteByName(c.name);
        } else {
            ExpectXLSError([&] { workbook.Sheets().Add(c.name); }, c.code, EXLSError::MessageOf(c.code));
        }
        EXPECT_EQ(workbook.Sheets().Count(), 1);
    }
    EXPECT_EQ(EXLSError::MessageOf(EXLS_BADSHEETNAME), QStringLiteral("Invalid or duplicated sheet name."));
    EXPECT_EQ(EXLSError::MessageOf(EXLS_BADSHEETNAMELENGTH), QStringLiteral("Sheet name must have a length 1..255."));
}

// Move(0, 2) takes Sheet1 out and puts it at position 2. AddTo(1) inserts before the sheet at
// position 1. After each step Index() is renumbered to match the positions.
TEST(TSheets, ReordersAndReindexes)
{
    TWorkbook workbook(3);
    TSheets &sheets = workbook.Sheets();
    sheets.Move(0, 2);
    EXPECT_EQ(SheetNames(workbook), (QStringList{"Sheet2", "Sheet3", "Sheet1"}));
    EXPECT_EQ(SheetIndexes(workbook), (QList<qint32>{0, 1, 2}));
    TSheet &inserted = sheets.AddTo(1, QStringLiteral("New"));
    EXPECT_EQ(SheetNames(workbook), (QStringList{"Sheet2", "New", "Sheet3", "Sheet1"}));
    EXPECT_EQ(inserted.Index(), 1);
    sheets.Delete(0);
    EXPECT_EQ(SheetIndexes(workbook), (QList<qint32>{0, 1, 2}));
    // Deleting an unknown name does nothing and throws nothing.
    sheets.DeleteByName(QStringLiteral("nothing"));
    sheets.DeleteByName(QStringLiteral("Sheet3"));
    EXPECT_EQ(SheetNames(workbook), (QStringList{"New", "Sheet1"}));
    EXPECT_EQ(sheets.Items(1).Index(), 1);

    // With two sheets left, the shown cases are Items, Move and Delete with positions past 1 or
    // below 0, and AddTo(3). Each throws std::out_of_range with the index in its message, and the
    // list is unchanged afterwards.
    const struct
    {
        const char *what;
        std::function<void()> action;
        const char *message;
    } bad[] = {
        {"an item past the end", [&] { sheets.Items(2); }, "List index (2) out of bounds !"},
        {"a negative item", [&] { sheets.Items(-1); }, "List index (-1) out of bounds !"},
        {"moving from outside", [&] { sheets.Move(5, 0); }, "List index (5) out of bounds !"},
        {"moving to outside", [&] { sheets.Move(0, 2); }, "List index (2) out of bounds !"},
        {"deleting outside", [&] { sheets.Delete(7); }, "List index (7) out of bounds !"},
        {"adding to outside", [&] { sheets.AddTo(3, QStringLiteral("X")); }, "List index (3) out of bounds !"},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.what);
        try {
            b.action();
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range &e) {
            EXPECT_STREQ(e.what(), b.message);
        }
        EXPECT_EQ(SheetNames(workbook), (QStringList{"New", "Sheet1"}));
    }
    // Deleting down to zero sheets is allowed.
    sheets.Delete(1);
    sheets.Delete(0);
    EXPECT_EQ(sheets.Count(), 0);
}

// SetName applies the same checks as Add but does not count the sheet itself, so renaming a sheet
// to its own name is not a duplicate. A refused rename keeps the old name.
TEST(TSheet, RenamesWithTheWorkbooksChecks)
{
    TWorkbook workbook(2);
    TSheet &sheet = workbook.Sheets().Items(0);
    sheet.SetName(QStringLiteral("Sheet1")); // its own name again changes nothing
    sheet.SetName(QStringLiteral("Data"));
    EXPECT_EQ(sheet.Name(), QStringLiteral("Data"));
    ExpectXLSError([&] { sheet.SetName(QStringLiteral("Sheet2")); }, EXLS_BADSHEETNAME,
                   QStringLiteral("Invalid or duplicated sheet name."));
    ExpectXLSError([&] { sheet.SetName(QString()); }, EXLS_BADSHEETNAMELENGTH,
                   QStringLiteral("Sheet name must have a length 1..255."));
    EXPECT_EQ(sheet.Name(), QStringLiteral("Data"));
}

// Copy(source, dest, name) inserts the copy at dest and renumbers the list. These come along:
// cells with their formats, merges, row and column sizes, ranges, page setup, print area, page
// breaks, images and window options. Comments, validations, protection, hidden state and selection
// do not.
TEST(TSheets, CopiesASheetsContentButNotItsOwnSettings)
{
    sheettest::ScopedMeasurer measurer(96);
    TWorkbook workbook(2);
    TSheet &source = workbook.Sheets().Items(0);
    source.Cells().Items(0, 0).SetValue(QStringLiteral("head"));
    source.Cells().Items(0, 0).SetFontBold(true);
    source.Cells().Items(4, 3).SetValue(2.5);
    source.Rows().Items(4).SetHeight(30);
    source.Columns().Items(3).SetWidth(20);
    TRange &merged = source.Ranges().AddFromA1Ref(QStringLiteral("A1:B1"));
    merged.MergeCells();
    source.PageSetup().Orientation = xlLandscape;
    source.PageSetup().PrintArea().AddRect(0, 4, 0, 3);
    source.PageBreaks().Add(10, 0);
    source.Images().AddStretch(QStringLiteral("logo.png"), 1, 1, 3, 4);
    TEasyStream picture(QByteArray("picture bytes"));
    source.Images().AddFromStreamPx(picture, 0, 0, 5, 6, 7, 8);
    source.WindowOptions.DisplayGrids = false;
    source.Freeze(2, 1);
    source.CellComments().Items(0, 0).SetText(QStringLiteral("note"));
    source.CellValidations().AddValidation(cvtIsInteger, cvoBetween, QStringLiteral("1"), QStringLiteral("9"), true,
                                           true, true, cveStop, {}, {}, {}, {}, 0, 0, 0, 0);
    source.Protect("secret");
    source.SetVisible(false);

    TSheet &copy = workbook.Sheets().Copy(0, 1, QStringLiteral("Copy"));
    EXPECT_EQ(SheetNames(workbook), (QStringList{"Sheet1", "Copy", "Sheet2"}));
    EXPECT_EQ(SheetIndexes(workbook), (QList<qint32>{0, 1, 2}));
    ASSERT_EQ(copy.Cells().Count(), 3); // B1 is stored by its merge
    EXPECT_TRUE(copy.Cells().FindCell(0, 1)->Merged());
    EXPECT_EQ(copy.Cells().FindCell(0, 0)->Value(), QVariant(QStringLiteral("head")));
    EXPECT_TRUE(copy.Cells().FindCell(0, 0)->FontBold());
    EXPECT_TRUE(copy.Cells().FindCell(0, 0)->Merged());
    EXPECT_EQ(copy.Cells().FindCell(4, 3)->Value(), QVariant(2.5));
    EXPECT_DOUBLE_EQ(copy.Rows().Items(4).Height(), 30);
    EXPECT_DOUBLE_EQ(copy.Columns().Items(3).Width(), 20);
    ASSERT_EQ(copy.Ranges().RangesCount(), 1);
    EXPECT_TRUE(copy.Ranges().Items(0).Merged());
    // The copied range belongs to the copy, not to the source sheet.
    EXPECT_EQ(copy.Ranges().Items(0).Sheet(), &copy);
    EXPECT_EQ(copy.PageSetup().Orientation, xlLandscape);
    EXPECT_EQ(copy.PageSetup().PrintArea().RectsCount(), 1);
    EXPECT_EQ(copy.PageBreaks().ItemsCount(), 1);
    ASSERT_EQ(copy.Images().Count(), 2);
    EXPECT_EQ(copy.Images().Items(0).FileName(), QStringLiteral("logo.png"));
    EXPECT_EQ(copy.Images().Items(0).BottomRow(), 4);
    // a picture held in memory and placed by pixels comes along whole
    ASSERT_NE(copy.Images().Items(1).ImageData(), nullptr);
    EXPECT_EQ(copy.Images().Items(1).ImageData()->Data(), QByteArray("picture bytes"));
    EXPECT_EQ(copy.Images().Items(1).LeftColumnOffsetPx(), 7);
    EXPECT_FALSE(copy.WindowOptions.DisplayGrids);
    EXPECT_EQ(copy.WindowOptions.FreezePoint.Row, 2);
    EXPECT_EQ(copy.CellComments().Count(), 0);
    EXPECT_EQ(copy.CellValidations().Count(), 0);
    EXPECT_FALSE(copy.IsProtected());
    EXPECT_TRUE(copy.Visible());
    EXPECT_FALSE(copy.Selected());

    // a refused copy leaves the list as it was
    const struct
    {
        const char *what;
        qsizetype source;
        qsizetype dest;
        QString name;
    } refused[] = {
        {"a used name", 0, 0, QStringLiteral("Copy")},
        {"no such sheet", 5, 0, QStringLiteral("X")},
        {"a place outside the list", 0, 4, QStringLiteral("X")},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_ANY_THROW(workbook.Sheets().Copy(r.source, r.dest, r.name));
        EXPECT_EQ(SheetNames(workbook), (QStringList{"Sheet1", "Copy", "Sheet2"}));
    }
    // dest may equal Count, 3 here, which appends; 4 was refused above.
    workbook.Sheets().Copy(2, 3, QStringLiteral("Last"));
    EXPECT_EQ(workbook.Sheets().Items(3).Name(), QStringLiteral("Last"));
}

// GroupRows raises the outline level of every row in the range by one, so row 3, grouped twice,
// ends at level 2. UnGroup lowers each level by one. Only rows 2 to 4 get row entries, and a range
// given backwards adds none.
TEST(TSheet, GroupsRowsAndColumns)
{
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    sheet.GroupRows(2, 4);
    sheet.GroupRows(3, 3);
    sheet.GroupColumns(1, 2);
    sheet.GroupRows(9, 8); // backwards: nothing
    EXPECT_EQ(sheet.Rows().Count(), 3);
    EXPECT_EQ(sheet.Rows().Items(2).OutlineLevel(), 1);
    EXPECT_EQ(sheet.Rows().Items(3).OutlineLevel(), 2);
    EXPECT_EQ(sheet.Columns().Items(2).OutlineLevel(), 1);
    sheet.UnGroupRows(3, 4);
    // Ungrouping a span much wider than the grouped columns raises no error and brings column 1
    // back to level 0.
    sheet.UnGroupColumns(0, 255);
    EXPECT_EQ(sheet.Rows().Items(3).OutlineLevel(), 1);
    EXPECT_EQ(sheet.Rows().Items(4).OutlineLevel(), 0);
    EXPECT_EQ(sheet.Columns().Items(1).OutlineLevel(), 0);
    // The last two row numbers, 65534 and 65535, are accepted.
    sheet.GroupRows(65534, 65535);
    EXPECT_EQ(sheet.Rows().Items(65535).OutlineLevel(), 1);
}

// TRangeRect is written as row from, row to, column from, column to, and a fifth field. With no
// cells, GetUsedRect answers false and leaves rect as it was. With B3 and D2 the bounds are rows 1
// to 2 and columns 1 to 3, and the fifth field keeps the 3 passed in.
TEST(TSheet, FindsUsedAndMergedRectangles)
{
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    TRangeRect rect{9, 9, 9, 9, 3};
    EXPECT_FALSE(sheet.GetUsedRect(rect));
    EXPECT_EQ(rect, (TRangeRect{9, 9, 9, 9, 3}));
    sheet.Cells().Items(2, 1).SetValue(1); // B3
    sheet.Cells().Items(1, 3).SetValue(2); // D2
    ASSERT_TRUE(sheet.GetUsedRect(rect));
    EXPECT_EQ(rect, (TRangeRect{1, 2, 1, 3, 3}));

    sheet.Ranges().AddFromA1Ref(QStringLiteral("A1:C2"));
    sheet.Ranges().AddFromA1Ref(QStringLiteral("B2:D4")).MergeCells();
    // A1:C2 is a range but not merged, so A1 lies in no merged rectangle. B2 lies in B2:D4, which
    // is rows 1 to 3 and columns 1 to 3, and this lookup sets the fifth field to 0.
    EXPECT_FALSE(sheet.FindMergedRectContainingCellCoord(0, 0, rect));
    ASSERT_TRUE(sheet.FindMergedRectContainingCellCoord(1, 1, rect));
    EXPECT_EQ(rect, (TRangeRect{1, 3, 1, 3, 0}));
    ASSERT_TRUE(sheet.FindMergedRectContainingCell(sheet.Cells().Items(3, 3), rect));
    EXPECT_EQ(rect.RowTo, 3);
}

TEST(TSheet, FreezesPanesAndKeepsWindowOptions)
{
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    // A reference, so it shows each later change made through Freeze and UnFreeze.
    const TSheetWindowOptions &options = sheet.WindowOptions;
    EXPECT_TRUE(options.DisplayGrids);
    EXPECT_FALSE(options.DisplayRightToLeft);
    EXPECT_TRUE(options.DisplayRowColHeaders);
    EXPECT_TRUE(options.DisplayZero);
    EXPECT_EQ(options.ZoomPercent, 100);
    EXPECT_FALSE(options.PageBreakPreview);
    EXPECT_EQ(options.FreezePoint.Row, 0);
    // Freeze takes the row first, then the column.
    sheet.Freeze(3, 2);
    EXPECT_EQ(options.FreezePoint.Row, 3);
    EXPECT_EQ(options.FreezePoint.Column, 2);
    sheet.UnFreeze();
    EXPECT_EQ(options.FreezePoint.Row, 0);
    EXPECT_EQ(options.FreezePoint.Column, 0);
}

// An empty password still protects, and the stored hash is BIFF8PasswordHash of the password. A
// wrong or overlong password makes UnProtect return false and keeps the protection. Protect
// refuses 16 or more characters by throwing, and keeps the earlier hash and mode. A successful
// UnProtect puts the mode back to 0x4400.
TEST(TSheet, ProtectsWithAPassword)
{
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    EXPECT_EQ(sheet.ProtectMode(), 0x4400);
    sheet.Protect("");
    EXPECT_TRUE(sheet.IsProtected());
    EXPECT_EQ(sheet.ProtectPasswordHash(), BIFF8PasswordHash(""));
    EXPECT_TRUE(sheet.UnProtect(""));
    sheet.ProtectWithMode("abc", 0x0003);
    EXPECT_EQ(sheet.ProtectMode(), 0x0003);
    EXPECT_FALSE(sheet.UnProtect("abd"));
    EXPECT_FALSE(sheet.UnProtect("a password far too long"));
    EXPECT_TRUE(sheet.IsProtected());
    try {
        sheet.Protect("sixteen chars!!!");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Sheet protection password must have 0-15 characters.");
    }
    EXPECT_EQ(sheet.ProtectPasswordHash(), BIFF8PasswordHash("abc"));
    EXPECT_EQ(sheet.ProtectMode(), 0x0003);
    EXPECT_TRUE(sheet.UnProtect("abc"));
    EXPECT_FALSE(sheet.IsProtected());
    EXPECT_EQ(sheet.ProtectMode(), 0x4400);
    // UnProtectWithoutPassword lifts protection without checking any password.
    sheet.Protect("x");
    sheet.UnProtectWithoutPassword();
    EXPECT_FALSE(sheet.IsProtected());
}

// Workbook protection follows the same rules but is stored apart from each sheet's. Setting a hash
// directly, here 0x1234, also turns it on.
TEST(TWorkbook, ProtectsWithAPassword)
{
    TWorkbook workbook(1);
    workbook.Protect("");
    EXPECT_TRUE(workbook.IsProtected());
    EXPECT_FALSE(workbook.UnProtect("x"));
    EXPECT_TRUE(workbook.UnProtect(""));
    workbook.Protect("pw");
    EXPECT_THROW(workbook.Protect("0123456789abcdef"), std::runtime_error);
    EXPECT_EQ(workbook.ProtectPasswordHash(), BIFF8PasswordHash("pw"));
    EXPECT_FALSE(workbook.Sheets().Items(0).IsProtected()); // the two protections are apart
    workbook.UnProtectWithoutPassword();
    EXPECT_FALSE(workbook.IsProtected());
    workbook.SetProtectPasswordHash(0x1234);
    EXPECT_TRUE(workbook.IsProtected());
}

// Clear drops every sheet and rebuilds the font, XF, format-string and link tables in place. The
// palette colour set here and the processing state are kept.
TEST(TWorkbook, ClearsToNoSheetsAndFreshTables)
{
    sheettest::ScopedMeasurer measurer(96);
    TWorkbook workbook(2);
    TSheet &sheet = workbook.Sheets().Items(0);
    sheet.Cells().Items(0, 0).SetFontItalic(true);
    sheet.Cells().Items(0, 1).SetFormatStringIndex(workbook.FormatStrings().AddFormat(QStringLiteral("0.000")));
    workbook.LinkTable().FindOrAddDocument(QStringLiteral("other.xls"));
    workbook.Palette().SetColors(3, 0x010203);
    workbook.SetProcessingState(psDataFromFile);
    workbook.Protect("pw");
    // Keeps the table's address, to show that Clear resets the table in place rather than
    // replacing it.
    const TVirtualFontTable *fonts = &workbook.FontTable();
    ASSERT_GT(workbook.FontTable().Count(), 1);

    workbook.Clear();
    EXPECT_EQ(workbook.Sheets().Count(), 0);
    EXPECT_EQ(&workbook.FontTable(), fonts);
    EXPECT_EQ(workbook.FontTable().Count(), 1);
    EXPECT_EQ(workbook.XFTable().Count(), 1);
    EXPECT_EQ(workbook.FormatStrings().FormatsCount(), TFormatStrings().FormatsCount());
    EXPECT_EQ(workbook.LinkTable().DocumentsCount(), TXLSLinkTable().DocumentsCount());
    EXPECT_FALSE(workbook.IsProtected());
    EXPECT_EQ(workbook.Palette().Colors(3), 0x010203u);
    EXPECT_EQ(workbook.ProcessingState(), psDataFromFile);

    // Formatting a cell after Clear still interns a new font, which brings the table back to two
    // entries.
    TSheet &again = workbook.Sheets().Add(QStringLiteral("Sheet1"));
    again.Cells().Items(1, 1).SetFontBold(true);
    EXPECT_TRUE(again.Cells().Items(1, 1).FontBold());
    EXPECT_EQ(workbook.FontTable().Count(), 2);
}
